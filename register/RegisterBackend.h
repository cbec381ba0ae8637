#pragma once
// The seam between the register and the database it lives in. Qt SQL runs
// the register's statements alike on every driver; what differs between the
// databases is here: making and setting up the connection, what their errors
// mean, where the schema's version is kept, how a writer takes the lock, and
// the index that finds any part of a payee's name or tax number.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <string>
#include <vector>

namespace mervane {

class RegisterBackend {
public:
    // The SQL each database speaks, where a schema step's statement is
    // written once for each.
    enum class Dialect { Sqlite, Postgres };

    // What went wrong, in the terms the clerk is told. FileSystem is a file
    // that could not be made, opened, read or written, for a reason only the
    // file system tells (see fail).
    enum class Failure { Other, DiskFull, Locked, ReadOnly, Damaged, FileSystem };

    // Reading certificates through the text index: what stands for "FROM
    // certificates" (the table's own columns keep their names), a condition
    // with one `?` and the value bound to it, and the order of the newest
    // first, in which the index stops reading at a LIMIT.
    // An empty condition: the text's own LIKE finds the rows through the
    // index, and nothing more is needed.
    struct TextIndexReading {
        QString from;
        QString condition;
        QVariant value;
        QString newestFirst;
    };

    virtual ~RegisterBackend() = default;

    virtual Dialect dialect() const = 0;

    // Makes `db` Qt SQL's connection `connection` to the register at `path`,
    // where a writer waits up to `busyTimeout` for another one, and checks
    // that what is there is the back end's file. Writes nothing, and reads no
    // more than the file's start: a register of a million certificates opens
    // as fast as an empty one. A file without a single write bit is opened
    // read-only, even for root.
    virtual void connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                         std::chrono::milliseconds busyTimeout) const = 0;
    // Sets the connection up for recording, once its register is known to be
    // one this program may write.
    virtual void setUp(QSqlDatabase& db, const std::string& path) const = 0;
    // A connection that the server or the network dropped is opened again
    // before the next reading or transaction; false when it cannot be.
    virtual bool reconnect(QSqlDatabase& db) const;
    virtual Failure failure(const QSqlError& error) const = 0;
    // The problems a check of the whole file finds, empty when it is sound.
    // It reads every page: it runs only once something has gone wrong.
    virtual std::string integrityProblems(const QSqlDatabase& db) const = 0;

    // Reads the version of the register's schema on `db`: one row of one
    // number.
    virtual QString schemaVersionQuery(const QSqlDatabase& db) const = 0;
    virtual QString schemaVersionUpdate(int version) const = 0;
    // Starts a transaction that holds the write lock from its start.
    virtual QStringList beginWrite() const = 0;
    // Starts a transaction that reads one moment of the register throughout.
    virtual QString beginSnapshot() const = 0;
    // Reads the id that the last insert gave its row; none where the
    // driver's lastInsertId has it.
    virtual QString insertedIdQuery() const = 0;
    // What makes the next id follow the ids a copy wrote into certificates.
    virtual QStringList afterIdsCopied() const = 0;

    // Whether the register is on a server that other computers write at the
    // same time.
    virtual bool isServer() const = 0;

    // What step `version` of the schema does first, where the databases
    // change a table each in its own way.
    virtual std::vector<const char*> schemaStepStart(int version) const = 0;
    // What step `version` of the schema adds to the text index.
    virtual std::vector<const char*> textIndexStatements(int version) const = 0;
    // The certificates whose payee name or tax number may contain `key`, of
    // three characters or more. Both sides are without spaces and dashes (the
    // columns PayeeNameKey and PayeeTaxNoKey).
    virtual TextIndexReading textIndexReading(const std::string& key) const = 0;
    // What follows "FROM certificates" to read through the index of payee
    // names and tax numbers.
    virtual QString payeeIndexHint() const = 0;
    // The join that reads its left side first, by the index of its right.
    virtual QString orderedJoin() const = 0;
    // The LIKE that folds the case of ASCII letters.
    virtual QString like() const = 0;

    // What the clerk reads when the register cannot be written or read: what
    // the file system says decides between a full disk, a read-only file or
    // folder and the database's own error, and damage is confirmed and
    // described by a check of the whole file on `db`.
    [[noreturn]] void fail(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const;

protected:
    // Throws what fail() says; the file's way, unless the back end has its own.
    virtual void raise(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const;

public:
};

// The path as every message of the register shows it.
std::string Quoted(const std::string& path);

// A damaged register is reported, never repaired: the clerk decides.
[[noreturn]] void ThrowDamaged(const std::string& path, const std::string& detail);

} // namespace mervane
