#pragma once
// The seam between the register and the database it lives in. Qt SQL runs
// the register's statements alike on every driver; what differs between the
// databases is here: making and setting up the connection, what their errors
// mean, where the schema's version is kept, how a writer takes the lock, and
// the index that finds any part of a payee's name or tax number.
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <chrono>
#include <string>
#include <vector>

namespace mervane {

class RegisterBackend {
public:
    // What went wrong, in the terms the clerk is told.
    enum class Failure { Other, DiskFull, Locked, ReadOnly, Damaged };

    // A condition with one `?`, and the value bound to it.
    struct Match {
        QString condition;
        QVariant value;
    };

    virtual ~RegisterBackend() = default;

    // Makes `db` Qt SQL's connection `connection` to the register at `path`,
    // where a writer waits up to `busyTimeout` for another one, and checks
    // that what is there is sound. Writes nothing.
    virtual void connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                         std::chrono::milliseconds busyTimeout) const = 0;
    // Sets the connection up for recording, once its register is known to be
    // one this program may write.
    virtual void setUp(QSqlDatabase& db, const std::string& path) const = 0;
    virtual Failure failure(const QSqlError& error) const = 0;

    // Reads the version of the register's schema: one row of one number.
    virtual QString schemaVersionQuery() const = 0;
    virtual QString schemaVersionUpdate(int version) const = 0;
    // Starts a transaction that holds the write lock from its start.
    virtual QString beginWrite() const = 0;

    // What step `version` of the schema adds to the text index.
    virtual std::vector<const char*> textIndexStatements(int version) const = 0;
    // The certificates whose payee name (or tax number, unless `nameOnly`)
    // may contain `text`, of three characters or more, by the text index.
    virtual Match textIndexMatch(const std::string& text, bool nameOnly) const = 0;
    // What follows "FROM certificates" to read through the index of payee
    // names and tax numbers.
    virtual QString payeeIndexHint() const = 0;

    // What the clerk reads when the register cannot be written or read.
    [[noreturn]] void fail(const std::string& path, const QSqlError& error, bool writing) const;
};

// The path as every message of the register shows it.
std::string Quoted(const std::string& path);

// A damaged register is reported, never repaired: the clerk decides.
[[noreturn]] void ThrowDamaged(const std::string& path, const std::string& detail);

} // namespace mervane
