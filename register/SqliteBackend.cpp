#include "register/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include "model/Error.h"

namespace mervane {

namespace {

// SQLite's primary result codes, as the Qt driver reports them.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

int NativeCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

// The text as one FTS5 phrase: in quotes, its own quotes doubled.
QString TrigramPhrase(const std::string& text)
{
    QString phrase = QString::fromStdString(text);
    phrase.replace(u'"', QStringLiteral("\"\""));
    return "\"" + phrase + "\"";
}

} // namespace

void SqliteBackend::connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                            std::chrono::milliseconds busyTimeout) const
{
    const QString file = QFile::decodeName(path.c_str());
    const QFileInfo info(file);
    if (info.isDir())
        throw Error("Cannot open the register " + Quoted(path) + ". It is a folder.");
    if (!QDir().mkpath(info.absolutePath()))
        throw Error("Cannot create the register " + Quoted(path) + ". Its folder cannot be created.");
    // SQLite writes its header on the first change; a file that has
    // something else there belongs to someone else, and must stay theirs.
    if (info.exists() && info.size() > 0) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw Error("Cannot open the register " + Quoted(path) + ". " + f.errorString().toStdString());
        if (f.read(16) != QByteArray("SQLite format 3", 16))
            ThrowDamaged(path, "it is not an SQLite database");
    }

    db = QSqlDatabase::addDatabase("QSQLITE", connection);
    if (!db.isValid())
        throw Error("Cannot open the register " + Quoted(path)
                    + ". Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite).");
    db.setDatabaseName(file);
    db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout.count()));
    if (!db.open())
        fail(path, db.lastError(), false);

    // Checked before anything is written: even the switch to the
    // write-ahead log writes to the file.
    QSqlQuery check(db);
    if (!check.exec("PRAGMA quick_check"))
        fail(path, check.lastError(), false);
    std::string problems;
    while (check.next()) {
        const std::string line = check.value(0).toString().toStdString();
        if (line != "ok")
            problems += (problems.empty() ? "" : "; ") + line;
    }
    if (!problems.empty())
        ThrowDamaged(path, problems.size() > 200 ? problems.substr(0, 200) + " …" : problems);
}

void SqliteBackend::setUp(QSqlDatabase& db, const std::string& path) const
{
    auto run = [&](const char* sql, bool writing) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            fail(path, q.lastError(), writing);
    };
    run("PRAGMA journal_mode = WAL", true);
    // A printed certificate is on paper: its record must survive a power
    // cut, not only a crash of the program.
    run("PRAGMA synchronous = FULL", true);
    run("PRAGMA foreign_keys = ON", true);
    // Room for the search's index pages, so that a keystroke after the
    // first one reads no file.
    run("PRAGMA cache_size = -16384", false);
}

RegisterBackend::Failure SqliteBackend::failure(const QSqlError& error) const
{
    switch (NativeCode(error)) {
    case kSqliteFull:
        return Failure::DiskFull;
    case kSqliteBusy:
    case kSqliteLocked:
        return Failure::Locked;
    case kSqliteReadOnly:
        return Failure::ReadOnly;
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        return Failure::Damaged;
    default:
        return Failure::Other;
    }
}

QString SqliteBackend::schemaVersionQuery() const { return "PRAGMA user_version"; }

QString SqliteBackend::schemaVersionUpdate(int version) const
{
    return QString("PRAGMA user_version = %1").arg(version);
}

QString SqliteBackend::beginWrite() const { return "BEGIN IMMEDIATE"; }

std::vector<const char*> SqliteBackend::textIndexStatements(int version) const
{
    if (version != 1)
        return {};
    // Any part of a payee's name or tax number, found without reading every
    // certificate: trigrams of the two columns, kept in step with the table
    // by its triggers.
    return {
        R"(CREATE VIRTUAL TABLE certificate_search USING fts5 (
                  PayeeName, PayeeTaxNo, content = 'certificates', content_rowid = 'id', tokenize = 'trigram'))",
        R"(CREATE TRIGGER certificates_search_insert AFTER INSERT ON certificates BEGIN
                  INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo)
                    VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
                END)",
        R"(CREATE TRIGGER certificates_search_delete AFTER DELETE ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
                    VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
                END)",
        R"(CREATE TRIGGER certificates_search_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
                    VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
                  INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo)
                    VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
                END)",
    };
}

RegisterBackend::Match SqliteBackend::textIndexMatch(const std::string& text, bool nameOnly) const
{
    return {QString("id IN (SELECT rowid FROM certificate_search WHERE %1 MATCH ?)")
                .arg(nameOnly ? "PayeeName" : "certificate_search"),
            TrigramPhrase(text)};
}

QString SqliteBackend::payeeIndexHint() const { return "INDEXED BY certificates_payee"; }

} // namespace mervane
