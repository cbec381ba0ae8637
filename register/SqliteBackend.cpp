#include "register/SqliteBackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "model/Error.h"

namespace mervane {

namespace {

// SQLite's primary result codes, as the Qt driver reports them.
constexpr int kSqliteError = 1;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCannotOpen = 14;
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

RegisterBackend::Dialect SqliteBackend::dialect() const { return Dialect::Sqlite; }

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
    // Root may write any file; one without a single write bit is read-only
    // on purpose all the same, as the company profile is.
    struct stat st {};
    const bool readOnly = ::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;

    db = QSqlDatabase::addDatabase("QSQLITE", connection);
    if (!db.isValid())
        throw Error("Cannot open the register " + Quoted(path)
                    + ". Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite).");
    db.setDatabaseName(file);
    db.setConnectOptions(
        QString("QSQLITE_BUSY_TIMEOUT=%1%2").arg(busyTimeout.count()).arg(readOnly ? ";QSQLITE_OPEN_READONLY" : ""));
    if (!db.open())
        fail(db, path, db.lastError(), false);
}

void SqliteBackend::setUp(QSqlDatabase& db, const std::string& path) const
{
    auto run = [&](const char* sql, bool writing) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            fail(db, path, q.lastError(), writing);
    };
    // Programs that open a new register at the same moment each ask for WAL
    // on a file still in rollback mode, and SQLite breaks the deadlock by
    // answering one of them "locked" at once, without its busy timeout. The
    // other is done in moments: ask again for as long as the timeout allows.
    int timeout = 0;
    {
        QSqlQuery q(db);
        if (q.exec("PRAGMA busy_timeout") && q.next())
            timeout = q.value(0).toInt();
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    for (;;) {
        QSqlQuery q(db);
        if (q.exec("PRAGMA journal_mode = WAL"))
            break;
        if (failure(q.lastError()) != Failure::Locked || std::chrono::steady_clock::now() >= until)
            fail(db, path, q.lastError(), true);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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
    case kSqliteIoError:
    case kSqliteCannotOpen:
        return Failure::FileSystem;
    case kSqliteError:
        // The program made every table it reads: one that is gone was taken
        // from the file.
        if (error.databaseText().startsWith(QStringLiteral("no such table")))
            return Failure::Damaged;
        return Failure::Other;
    default:
        return Failure::Other;
    }
}

std::string SqliteBackend::integrityProblems(const QSqlDatabase& db) const
{
    QSqlQuery check(db);
    if (!check.exec("PRAGMA quick_check"))
        return {};
    std::string problems;
    while (check.next()) {
        const std::string line = check.value(0).toString().toStdString();
        if (line != "ok")
            problems += (problems.empty() ? "" : "; ") + line;
    }
    return problems.size() > 200 ? problems.substr(0, 200) + " …" : problems;
}

QString SqliteBackend::schemaVersionQuery(const QSqlDatabase&) const { return "PRAGMA user_version"; }

QString SqliteBackend::schemaVersionUpdate(int version) const
{
    return QString("PRAGMA user_version = %1").arg(version);
}

QStringList SqliteBackend::beginWrite() const { return {"BEGIN IMMEDIATE"}; }

// A reading transaction of the write-ahead log keeps the moment of its first
// reading.
QString SqliteBackend::beginSnapshot() const { return "BEGIN"; }

QString SqliteBackend::insertedIdQuery() const { return {}; }

// An INTEGER PRIMARY KEY goes on from the largest id there is.
QStringList SqliteBackend::afterIdsCopied() const { return {}; }

bool SqliteBackend::isServer() const { return false; }

std::vector<const char*> SqliteBackend::schemaStepStart(int version) const
{
    if (version != 5)
        return {};
    // SQLite drops no constraint: the certificates table is made again
    // without its register-wide (BookNo, RunNo, version) key, under its ids,
    // which the text index and the lines go on by. The lines wait aside
    // meanwhile, since a certificate with lines cannot be dropped; what
    // dropping the old table takes with it is made again.
    return {
        R"(CREATE TABLE certificates_rebuilt (
              id INTEGER PRIMARY KEY,
              BookNo INTEGER NOT NULL,
              RunNo INTEGER NOT NULL,
              version INTEGER NOT NULL CHECK (version >= 1),
              status TEXT NOT NULL CHECK (status IN ('issued', 'void', 'replaced')),
              printed_at TEXT NOT NULL,
              PayeeName TEXT NOT NULL,
              PayeeAddress TEXT NOT NULL,
              PayeeTaxNo TEXT NOT NULL,
              PayeeIdNo TEXT NOT NULL,
              DateOut TEXT,
              TaxType INTEGER,
              PayerCondition INTEGER,
              ConditionText TEXT NOT NULL,
              PayerName TEXT NOT NULL,
              PayerAddress TEXT NOT NULL,
              PayerTaxNo TEXT NOT NULL,
              PayerIdNo TEXT NOT NULL,
              AmountTotal TEXT,
              TaxTotal TEXT,
              TaxInWords TEXT NOT NULL,
              PayeeNameKey AS (replace(replace(PayeeName, ' ', ''), '-', '')),
              PayeeTaxNoKey AS (replace(replace(PayeeTaxNo, ' ', ''), '-', ''))
            ))",
        R"(INSERT INTO certificates_rebuilt (id, BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress,
              PayeeTaxNo, PayeeIdNo, DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress,
              PayerTaxNo, PayerIdNo, AmountTotal, TaxTotal, TaxInWords)
            SELECT id, BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo,
              DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo,
              AmountTotal, TaxTotal, TaxInWords
            FROM certificates)",
        "CREATE TEMP TABLE certificate_lines_aside AS SELECT * FROM certificate_lines",
        "DROP TABLE certificate_lines",
        "DROP TABLE certificates",
        "ALTER TABLE certificates_rebuilt RENAME TO certificates",
        R"(CREATE TABLE certificate_lines (
              certificate_id INTEGER NOT NULL REFERENCES certificates (id),
              Slot TEXT NOT NULL CHECK (length(Slot) = 2 AND Slot BETWEEN '01' AND '15'),
              Date TEXT,
              Amount TEXT,
              TaxAmount TEXT,
              Desp TEXT NOT NULL,
              PRIMARY KEY (certificate_id, Slot)
            ) WITHOUT ROWID)",
        R"(INSERT INTO certificate_lines (certificate_id, Slot, Date, Amount, TaxAmount, Desp)
            SELECT certificate_id, Slot, Date, Amount, TaxAmount, Desp FROM temp.certificate_lines_aside)",
        "DROP TABLE temp.certificate_lines_aside",
        "CREATE INDEX certificates_payee ON certificates (PayeeName, PayeeTaxNo)",
        "CREATE INDEX certificates_date_out ON certificates (DateOut)",
        "CREATE INDEX certificates_tax_type ON certificates (TaxType, DateOut)",
        "CREATE INDEX certificates_status ON certificates (status)",
        "CREATE INDEX certificate_lines_date ON certificate_lines (Date) WHERE Date IS NOT NULL",
        R"(CREATE TRIGGER certificates_payees_insert AFTER INSERT ON certificates BEGIN
              INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
            END)",
        R"(CREATE TRIGGER certificates_payees_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
              INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
            END)",
        R"(CREATE TRIGGER certificates_search_insert AFTER INSERT ON certificates BEGIN
              INSERT INTO certificate_search (rowid, PayeeNameKey, PayeeTaxNoKey)
                VALUES (new.id, new.PayeeNameKey, new.PayeeTaxNoKey);
            END)",
        R"(CREATE TRIGGER certificates_search_delete AFTER DELETE ON certificates BEGIN
              INSERT INTO certificate_search (certificate_search, rowid, PayeeNameKey, PayeeTaxNoKey)
                VALUES ('delete', old.id, old.PayeeNameKey, old.PayeeTaxNoKey);
            END)",
        R"(CREATE TRIGGER certificates_search_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
              INSERT INTO certificate_search (certificate_search, rowid, PayeeNameKey, PayeeTaxNoKey)
                VALUES ('delete', old.id, old.PayeeNameKey, old.PayeeTaxNoKey);
              INSERT INTO certificate_search (rowid, PayeeNameKey, PayeeTaxNoKey)
                VALUES (new.id, new.PayeeNameKey, new.PayeeTaxNoKey);
            END)",
    };
}

std::vector<const char*> SqliteBackend::textIndexStatements(int version) const
{
    if (version == 1) {
        // Any part of a payee's name or tax number, found without reading
        // every certificate: trigrams of the two columns, kept in step with
        // the table by its triggers.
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
    if (version == 2) {
        // The same index, of the texts without their spaces and dashes, so
        // that a tax number typed in groups or a name typed without its gap
        // finds them; built again from the table once.
        return {
            "DROP TRIGGER certificates_search_insert",
            "DROP TRIGGER certificates_search_delete",
            "DROP TRIGGER certificates_search_update",
            "DROP TABLE certificate_search",
            R"(CREATE VIRTUAL TABLE certificate_search USING fts5 (
                  PayeeNameKey, PayeeTaxNoKey, content = 'certificates', content_rowid = 'id', tokenize = 'trigram'))",
            R"(CREATE TRIGGER certificates_search_insert AFTER INSERT ON certificates BEGIN
                  INSERT INTO certificate_search (rowid, PayeeNameKey, PayeeTaxNoKey)
                    VALUES (new.id, new.PayeeNameKey, new.PayeeTaxNoKey);
                END)",
            R"(CREATE TRIGGER certificates_search_delete AFTER DELETE ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeNameKey, PayeeTaxNoKey)
                    VALUES ('delete', old.id, old.PayeeNameKey, old.PayeeTaxNoKey);
                END)",
            R"(CREATE TRIGGER certificates_search_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeNameKey, PayeeTaxNoKey)
                    VALUES ('delete', old.id, old.PayeeNameKey, old.PayeeTaxNoKey);
                  INSERT INTO certificate_search (rowid, PayeeNameKey, PayeeTaxNoKey)
                    VALUES (new.id, new.PayeeNameKey, new.PayeeTaxNoKey);
                END)",
            "INSERT INTO certificate_search (certificate_search) VALUES ('rebuild')",
        };
    }
    return {};
}

RegisterBackend::TextIndexReading SqliteBackend::textIndexReading(const std::string& key) const
{
    // CROSS JOIN keeps the index first: FTS5 gives its matches newest first
    // itself, and the certificates are looked up one by one.
    return {"certificate_search CROSS JOIN certificates ON certificates.id = certificate_search.rowid",
            "certificate_search MATCH ?", TrigramPhrase(key), "certificate_search.rowid DESC"};
}

QString SqliteBackend::payeeIndexHint() const { return "INDEXED BY certificates_payee"; }

QString SqliteBackend::orderedJoin() const { return "CROSS JOIN"; }

// SQLite's LIKE folds ASCII's case and no other script's.
QString SqliteBackend::like() const { return "LIKE"; }

} // namespace mervane
