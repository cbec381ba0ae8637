/*
 * Decides which register the program opens, and keeps a chosen one in an INI settings file under
 * the user's configuration folder. ChosenRegister tries, in turn, a non-empty given path or URL,
 * the trimmed MERVANE_REGISTER environment variable, the URL saved in the settings and, last, the
 * default path. SaveRegisterUrl writes the URL that SavedRegisterUrl reads back, or removes it
 * when the URL is empty.
 */
#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "model/UserFolders.h"
#include "register/PostgresBackend.h"
#include "register/Register.h"

namespace mervane {

namespace {

const QString kUrlKey = QStringLiteral("register/url");

} // namespace

std::string RegisterSettingsPath() { return XdgFolder("XDG_CONFIG_HOME", ".config") + "/mervane/mervane.conf"; }

std::string SavedRegisterUrl()
{
    const QSettings settings(QString::fromStdString(RegisterSettingsPath()), QSettings::IniFormat);
    return settings.value(kUrlKey).toString().trimmed().toStdString();
}

std::string ChosenRegister(const std::optional<std::string>& given)
{
    if (given && !given->empty())
        return *given;
    if (const QByteArray env = qgetenv("MERVANE_REGISTER"); !env.trimmed().isEmpty())
        return env.trimmed().toStdString();
    if (std::string saved = SavedRegisterUrl(); !saved.empty())
        return saved;
    return DefaultRegisterPath();
}

void SaveRegisterUrl(const std::string& url)
{
    // An empty URL skips the parse and only clears the saved choice.
    if (!url.empty()) {
        const PostgresUrl parsed = ParsePostgresUrl(url);
        // A URL that holds a password is refused before the settings are touched, so the file
        // never keeps one.
        if (parsed.password)
            throw Error("The register's URL " + Quoted(parsed.shown())
                        + " holds a password; it is not kept in the settings. Put the password in ~/.pgpass "
                          "(host:port:database:user:password) and give the URL without it.");
    }
    const QString file = QString::fromStdString(RegisterSettingsPath());
    // On a first save the settings folder may not exist yet.
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        throw Error("Cannot write the settings " + Quoted(RegisterSettingsPath()) + ". Its folder cannot be created.");
    QSettings settings(file, QSettings::IniFormat);
    if (url.empty())
        settings.remove(kUrlKey);
    else
        settings.setValue(kUrlKey, QString::fromStdString(url));
    // sync writes now, so that status can report a failed write here rather than leave it unseen.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Error("Cannot write the settings " + Quoted(RegisterSettingsPath()) + ".");
}

} // namespace mervane
