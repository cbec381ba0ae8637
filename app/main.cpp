#include <QApplication>

#include <cstdio>
#include <cstring>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "render/PageFonts.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/SingleInstance.h"
#include "ui/ThaiTranslation.h"

namespace {

constexpr const char* kUsage =
    "usage: mervane\n"
    "       mervane --help | --version\n"
    "Opens the window that prepares and prints the withholding-tax certificate. The program\n"
    "takes no other argument: its one setting is the company profile,\n"
    "  $XDG_CONFIG_HOME/mervane/COMP.TXT (~/.config/mervane/COMP.TXT),\n"
    "and the certificates it issues are kept in the register,\n"
    "  $XDG_DATA_HOME/mervane/register.sqlite (~/.local/share/mervane/register.sqlite).\n"
    "A second start on the same profile says so and ends with status 1; so does a start\n"
    "without the page fonts. Qt's own options, such as -platform NAME, are taken.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("mervane " MERVANE_VERSION);
        return 0;
    }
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

    // Beyond --help and --version the command line is not read: the profile
    // file is the only setting.
    mervane::MainWindow mainWindow;
    mainWindow.show();
    return QApplication::exec();
}
