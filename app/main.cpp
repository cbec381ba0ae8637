#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "model/Companies.h"
#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "render/PageFonts.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/SingleInstance.h"
#include "ui/ThaiTranslation.h"

namespace {

constexpr const char* kUsage = "usage: mervane [--profile FILE]\n"
                               "       mervane --help | --version\n"
                               "Opens the window that prepares and prints the withholding-tax certificate. Its one\n"
                               "setting is the company profile,\n"
                               "  $XDG_CONFIG_HOME/mervane/COMP.TXT (~/.config/mervane/COMP.TXT),\n"
                               "and the certificates it issues are kept in the register,\n"
                               "  $XDG_DATA_HOME/mervane/register.sqlite (~/.local/share/mervane/register.sqlite),\n"
                               "which the companies share.\n"
                               "  --profile FILE  start on the company whose profile is FILE instead; further\n"
                               "                  companies are kept in $XDG_CONFIG_HOME/mervane/companies/*.TXT,\n"
                               "                  and the window's company button chooses among them\n"
                               "A second start on the same profile says so and ends with status 1; so does a start\n"
                               "without the page fonts. Qt's own options, such as -platform NAME, are taken.\n";

} // namespace

int main(int argc, char** argv)
{
    // Answered before Qt starts, so that they need no display.
    const mervane::StartArguments start = mervane::ParseStartArguments(std::vector<std::string>(argv + 1, argv + argc));
    switch (start.action) {
    case mervane::StartArguments::Action::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case mervane::StartArguments::Action::Version:
        std::puts("mervane " MERVANE_VERSION);
        return 0;
    case mervane::StartArguments::Action::Refuse:
        std::fprintf(stderr, "mervane: %s\n", start.error.c_str());
        std::fputs(kUsage, stderr);
        return 2;
    case mervane::StartArguments::Action::Run:
        break;
    }
    const std::string profile = start.profile.empty() ? mervane::DefaultProfilePath() : start.profile;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mervane"));
    // Ties the windows to the desktop entry, whose icon the shell shows.
    QApplication::setDesktopFileName(QStringLiteral("mervane"));
    // Before any window or box: Qt's dialogs take their words when built.
    mervane::InstallQtTranslation(QLocale());

    // Held while the program works with this profile; a second start on the
    // same profile says so and ends before it could overwrite this one's
    // counters.
    mervane::ProfileClaim claim = mervane::ClaimProfile(profile);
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

    // The window holds the profile's lock from here on: choosing another
    // company hands it over.
    mervane::MainWindow mainWindow(profile);
    mainWindow.keepClaim(std::move(claim));
    mainWindow.show();
    return QApplication::exec();
}
