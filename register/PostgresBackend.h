#pragma once
// The register on a PostgreSQL server, shared by every clerk who reaches it:
// transactions that take an advisory lock for writing, and a pg_trgm index
// for finding payees. Reached through Qt's QPSQL driver (libpq).
#include <optional>
#include <string>
#include <string_view>

#include "register/Register.h"
#include "register/RegisterBackend.h"

namespace mervane {

// postgresql://user[:password]@host[:port]/dbname, its parts decoded. Empty
// parts are libpq's defaults: the user's own name, the local socket, port
// 5432, the database named as the user. A host in brackets is an IPv6
// address; one that starts with a slash (percent-encoded, or as ?host=) is
// the folder of a local socket.
struct PostgresUrl {
    std::string user;
    std::optional<std::string> password;
    std::string host;
    int port = 0; // 0 for libpq's default
    std::string database;

    // The URL as every message and setting shows it: without its password.
    std::string shown() const;
    bool operator==(const PostgresUrl&) const = default;
};

// Reads a URL that IsServerRegister; a malformed one is an Error that shows
// it without its password.
PostgresUrl ParsePostgresUrl(std::string_view url);

class PostgresBackend final : public RegisterBackend {
public:
    explicit PostgresBackend(PostgresUrl url);

    Dialect dialect() const override;
    void connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                 std::chrono::milliseconds busyTimeout) const override;
    void setUp(QSqlDatabase& db, const std::string& path) const override;
    bool reconnect(QSqlDatabase& db) const override;
    Failure failure(const QSqlError& error) const override;
    std::string integrityProblems(const QSqlDatabase& db) const override;

    QString schemaVersionQuery(const QSqlDatabase& db) const override;
    QString schemaVersionUpdate(int version) const override;
    QStringList beginWrite() const override;
    QString beginSnapshot() const override;
    QString insertedIdQuery() const override;
    QStringList afterIdsCopied() const override;

    bool isServer() const override;
    std::vector<const char*> schemaStepStart(int version) const override;
    std::vector<const char*> textIndexStatements(int version) const override;
    TextIndexReading textIndexReading(const std::string& key) const override;
    QString payeeIndexHint() const override;
    QString orderedJoin() const override;
    QString like() const override;

protected:
    void raise(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const override;

private:
    bool setSession(QSqlDatabase& db) const;

    PostgresUrl url_;
    mutable std::chrono::milliseconds busyTimeout_{0};
    // The server or the network dropped the connection: it is opened again
    // before the next reading or transaction.
    mutable bool dropped_ = false;
};

} // namespace mervane
