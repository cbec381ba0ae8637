#pragma once
// The tests' PostgreSQL server: MERVANE_TEST_POSTGRES is the URL of a
// database on a server where the tests may create databases of their own
// (scripts/start-postgres.sh starts one). Without it the server's cases
// skip, unless MERVANE_REQUIRE_POSTGRES says they must run.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>

#include "register/PostgresBackend.h"

namespace mervane::testing {

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info)
{
    return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The server's URL, or none; a test on the server calls this in SetUp and
// returns when it skipped or failed.
inline std::optional<std::string> TestServer()
{
    const QByteArray url = qgetenv("MERVANE_TEST_POSTGRES");
    if (!url.isEmpty())
        return url.toStdString();
    if (qEnvironmentVariableIsSet("MERVANE_REQUIRE_POSTGRES"))
        [] { FAIL() << "MERVANE_TEST_POSTGRES is not set, and MERVANE_REQUIRE_POSTGRES asks for the server"; }();
    else
        [] { GTEST_SKIP() << "no PostgreSQL server (set MERVANE_TEST_POSTGRES, see scripts/start-postgres.sh)"; }();
    return std::nullopt;
}

// A raw connection to a database of the server, as another program holds one.
class ServerConnection {
public:
    explicit ServerConnection(const std::string& url)
    {
        static std::atomic<int> count{0};
        name_ = QString("test-server-%1").arg(++count);
        const PostgresUrl parsed = ParsePostgresUrl(url);
        QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
        db.setHostName(QString::fromStdString(parsed.host));
        if (parsed.port != 0)
            db.setPort(parsed.port);
        db.setUserName(QString::fromStdString(parsed.user));
        if (parsed.password)
            db.setPassword(QString::fromStdString(*parsed.password));
        db.setDatabaseName(QString::fromStdString(parsed.database));
        db.setConnectOptions("connect_timeout=5");
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~ServerConnection()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        const bool ok = q.exec(sql);
        EXPECT_TRUE(ok) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return ok;
    }
    // The first column of every row.
    QStringList column(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList values;
        while (q.next())
            values << (q.value(0).isNull() ? QString("NULL") : q.value(0).toString());
        return values;
    }

private:
    QString name_;
};

// A database of its own on the server for one test, dropped after it.
class ServerDatabase {
public:
    explicit ServerDatabase(std::string serverUrl) : server_(std::move(serverUrl))
    {
        static std::atomic<int> count{0};
        name_ = "mervane_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        ServerConnection(server_).exec(QString("CREATE DATABASE %1").arg(QString::fromStdString(name_)));
    }
    ~ServerDatabase()
    {
        ServerConnection(server_).exec(
            QString("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(QString::fromStdString(name_)));
    }
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    // The database's URL: the server's, another database.
    std::string url() const
    {
        PostgresUrl parsed = ParsePostgresUrl(server_);
        parsed.database = name_;
        std::string text = parsed.shown();
        if (parsed.password)
            text.insert(text.find('@'), ":" + *parsed.password);
        return text;
    }
    const std::string& name() const { return name_; }

    // Empty again, as if just made.
    void recreate()
    {
        ServerConnection admin(server_);
        admin.exec(QString("DROP DATABASE %1 WITH (FORCE)").arg(QString::fromStdString(name_)));
        admin.exec(QString("CREATE DATABASE %1").arg(QString::fromStdString(name_)));
    }

private:
    std::string server_;
    std::string name_;
};

} // namespace mervane::testing
