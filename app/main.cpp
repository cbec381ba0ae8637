#include <QApplication>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "render/PageFonts.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/SingleInstance.h"
#include "ui/ThaiTranslation.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mervane"));
    // Ties the windows to the desktop entry, whose icon the shell shows.
    QApplication::setDesktopFileName(QStringLiteral("mervane"));
    // Before any window or box: Qt's dialogs take their words when built.
    mervane::InstallQtTranslation(QLocale());

    // Held until the program ends; a second start on the same profile says
    // so and ends before it could overwrite this one's counters.
    const mervane::ProfileClaim claim = mervane::ClaimProfile(mervane::DefaultProfilePath());
    if (claim.heldElsewhere)
        return 1;

    // Without its fonts the page would print in faces that lack Thai or sit
    // off the form's lines; better to say so and stop.
    try {
        mervane::LoadPageFonts();
    } catch (const mervane::Error& error) {
        mervane::ShowErrorBox(nullptr, QString::fromStdString(error.what()));
        return 1;
    }
    QApplication::setWindowIcon(mervane::MervaneIcon("app"));

    // The command line is not read: the profile file is the only setting.
    mervane::MainWindow mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
