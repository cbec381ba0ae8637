#include "register/PostgresBackend.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QUrl>

#include "model/Error.h"

namespace mervane {

namespace {

// The key of the advisory lock that every writer of a register takes for
// its transaction: the database is the register, so one key is enough.
constexpr qlonglong kWriteLock = 0x6d65727661'6e65;

// A server that does not answer is told within this; a network that drops
// an open connection, within the keepalive's probes and the TCP timeout.
constexpr int kConnectTimeoutSeconds = 5;
constexpr int kTcpUserTimeoutMs = 9000;
// The server's own bound on one statement, far above the slowest reading
// (a month's return of thousands of certificates takes well under a second).
constexpr int kStatementTimeoutMs = 60000;

std::string Decoded(std::string_view text)
{
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), static_cast<qsizetype>(text.size()))).toStdString();
}

std::string Encoded(const std::string& text)
{
    return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

// The URL as given, its password taken out, for a message about a URL that
// could not be read.
std::string WithoutPassword(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string(url);
    const std::size_t start = scheme + 3;
    const std::size_t end = std::min(url.find('/', start), url.find('?', start));
    const std::size_t at = url.substr(0, end).rfind('@');
    if (at == std::string_view::npos || at < start)
        return std::string(url);
    const std::size_t colon = url.substr(start, at - start).find(':');
    if (colon == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, start + colon)) + std::string(url.substr(at));
}

int PortNumber(std::string_view text, std::string_view url)
{
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || port > 65535)
            throw Error("The register's URL " + Quoted(WithoutPassword(url)) + " has a port that is not a number.");
        port = port * 10 + (c - '0');
    }
    if (text.empty() || port < 1 || port > 65535)
        throw Error("The register's URL " + Quoted(WithoutPassword(url)) + " has no port from 1 to 65535.");
    return port;
}

std::string Detail(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    return text.simplified().toStdString();
}

bool Contains(const QSqlError& error, const char* words)
{
    return error.databaseText().contains(QLatin1String(words), Qt::CaseInsensitive)
           || error.driverText().contains(QLatin1String(words), Qt::CaseInsensitive);
}

// The server or the network is gone: libpq says so in its words, without a
// state of the server's.
bool ConnectionLost(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError || code.startsWith(QLatin1String("08"))
        || code.startsWith(QLatin1String("57P0")))
        return true;
    return code.isEmpty()
           && (Contains(error, "server closed the connection") || Contains(error, "no connection to the server")
               || Contains(error, "could not receive data") || Contains(error, "could not send data")
               || Contains(error, "connection") || Contains(error, "timeout"));
}

} // namespace

bool IsServerRegister(std::string_view location)
{
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

PostgresUrl ParsePostgresUrl(std::string_view url)
{
    if (!IsServerRegister(url))
        throw Error("The register " + Quoted(WithoutPassword(url)) + " is not a postgresql:// URL.");
    std::string_view rest = url.substr(url.find("://") + 3);
    std::string_view query;
    if (const std::size_t q = rest.find('?'); q != std::string_view::npos) {
        query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    PostgresUrl parsed;
    if (slash != std::string_view::npos)
        parsed.database = Decoded(rest.substr(slash + 1));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        const std::size_t colon = userInfo.find(':');
        parsed.user = Decoded(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            parsed.password = Decoded(userInfo.substr(colon + 1));
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            throw Error("The register's URL " + Quoted(WithoutPassword(url)) + " opens an IPv6 address with [ "
                        + "and does not close it.");
        parsed.host = std::string(authority.substr(1, close - 1));
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            throw Error("The register's URL " + Quoted(WithoutPassword(url)) + " has something after its host.");
        if (!after.empty())
            portText = after.substr(1);
    } else {
        const std::size_t colon = authority.find(':');
        parsed.host = Decoded(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
    }
    if (!portText.empty() || authority.ends_with(':'))
        parsed.port = PortNumber(portText, url);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        const std::string value = eq == std::string_view::npos ? std::string() : Decoded(pair.substr(eq + 1));
        if (key == "host")
            parsed.host = value;
        else if (key == "port")
            parsed.port = PortNumber(value, url);
        else
            throw Error("The register's URL " + Quoted(WithoutPassword(url)) + " has the parameter \""
                        + std::string(key) + "\"; only host and port are read.");
    }
    return parsed;
}

std::string PostgresUrl::shown() const
{
    std::string text = "postgresql://";
    if (!user.empty())
        text += Encoded(user) + "@";
    if (host.find(':') != std::string::npos)
        text += "[" + host + "]";
    else
        text += Encoded(host);
    if (port != 0)
        text += ":" + std::to_string(port);
    return text + "/" + Encoded(database);
}

PostgresBackend::PostgresBackend(PostgresUrl url) : url_(std::move(url)) {}

RegisterBackend::Dialect PostgresBackend::dialect() const { return Dialect::Postgres; }

void PostgresBackend::connect(QSqlDatabase& db, const QString& connection, const std::string& path,
                              std::chrono::milliseconds busyTimeout) const
{
    db = QSqlDatabase::addDatabase("QPSQL", connection);
    if (!db.isValid())
        throw Error("Cannot open the register " + Quoted(path)
                    + ". Qt's PostgreSQL driver is missing (Debian package libqt6sql6-psql).");
    if (!url_.host.empty())
        db.setHostName(QString::fromStdString(url_.host));
    if (url_.port != 0)
        db.setPort(url_.port);
    if (!url_.user.empty())
        db.setUserName(QString::fromStdString(url_.user));
    // Without one, libpq reads ~/.pgpass, as every PostgreSQL client does.
    if (url_.password)
        db.setPassword(QString::fromStdString(*url_.password));
    if (!url_.database.empty())
        db.setDatabaseName(QString::fromStdString(url_.database));
    db.setConnectOptions(QString("connect_timeout=%1;keepalives=1;keepalives_idle=5;keepalives_interval=2;"
                                 "keepalives_count=2;tcp_user_timeout=%2;application_name=mervane")
                             .arg(kConnectTimeoutSeconds)
                             .arg(kTcpUserTimeoutMs));
    // The satang sums are exact whole numbers, not doubles.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    busyTimeout_ = busyTimeout;
    if (!db.open() || !setSession(db))
        fail(db, path, db.lastError(), false);
}

bool PostgresBackend::setSession(QSqlDatabase& db) const
{
    // A writer waits for another one as long as on SQLite; the notices of
    // statements that find their work done already are no one's business.
    // Every prepared reading is planned for its values: a generic plan of a
    // search cannot know whether its text is rare, and reads the whole
    // table newest first for a payee of a few certificates.
    for (const QString& sql :
         {QString("SET lock_timeout = %1").arg(busyTimeout_.count()),
          QString("SET statement_timeout = %1").arg(kStatementTimeoutMs), QString("SET client_min_messages = warning"),
          QString("SET plan_cache_mode = force_custom_plan")}) {
        QSqlQuery q(db);
        if (!q.exec(sql))
            return false;
    }
    return true;
}

void PostgresBackend::setUp(QSqlDatabase&, const std::string&) const {}

bool PostgresBackend::reconnect(QSqlDatabase& db) const
{
    if (!dropped_)
        return db.isOpen();
    db.close();
    if (!db.open() || !setSession(db))
        return false;
    dropped_ = false;
    return true;
}

RegisterBackend::Failure PostgresBackend::failure(const QSqlError& error) const
{
    const QString code = error.nativeErrorCode();
    if (code == "53100")
        return Failure::DiskFull;
    if (code == "55P03" || code == "40P01" || code == "40001")
        return Failure::Locked;
    if (code == "42501" || code == "25006")
        return Failure::ReadOnly;
    if (code == "XX001" || code == "XX002")
        return Failure::Damaged;
    return Failure::Other;
}

std::string PostgresBackend::integrityProblems(const QSqlDatabase&) const
{
    // The server checks its own pages; nothing of ours reads them.
    return {};
}

void PostgresBackend::raise(const QSqlDatabase& db, const std::string& path, const QSqlError& error, bool writing) const
{
    const std::string what = (writing ? "Cannot write to the register " : "Cannot read the register ") + Quoted(path);
    const std::string detail = Detail(error);
    if (Contains(error, "password") || error.nativeErrorCode().startsWith(QLatin1String("28")))
        throw Error(what + ". The server refused the login (" + detail
                    + "). A password belongs in ~/.pgpass or the URL given on the command line.");
    if (!db.isOpen() && error.type() == QSqlError::ConnectionError && Contains(error, "does not exist"))
        throw Error(what + ". The server holds no such database or user (" + detail
                    + "); its administrator makes them.");
    if (ConnectionLost(error) || !db.isOpen()) {
        dropped_ = true;
        throw Error(what + ". The server cannot be reached (" + detail + ").");
    }
    if (error.nativeErrorCode() == "57014")
        throw Error(what + ". The server took too long to answer (" + detail + ").");
    switch (failure(error)) {
    case Failure::DiskFull:
        throw Error(what + ". The server's disk is full.");
    case Failure::Locked:
        throw Error(what + ". Another program holds it locked; try again in a moment.");
    case Failure::ReadOnly:
        throw Error(what + ". The server refuses permission (" + detail + ").");
    case Failure::Damaged:
        ThrowDamaged(path, detail);
    case Failure::Other:
    case Failure::FileSystem:
        break;
    }
    throw Error(what + ". " + detail + ".");
}

QString PostgresBackend::schemaVersionQuery(const QSqlDatabase& db) const
{
    // Read from the catalog's table itself, under the statement's snapshot:
    // a name lookup (to_regclass) goes through the session's catalog cache,
    // which a lock of our own (the writers' advisory lock) does not bring up
    // to date, so a program that waited while another made the register
    // would not see its tables and try to make them again.
    QSqlQuery q(db);
    if (q.exec("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = "
               "c.relnamespace WHERE c.relname = 'register_schema' AND n.nspname = current_schema())")
        && q.next() && q.value(0).toBool())
        return "SELECT max(version) FROM register_schema";
    // A database without the table holds no register yet, or is not
    // reachable: the query tells which.
    return "SELECT 0";
}

QString PostgresBackend::schemaVersionUpdate(int version) const
{
    return QString("INSERT INTO register_schema (version) VALUES (%1)").arg(version);
}

QStringList PostgresBackend::beginWrite() const
{
    // One writer at a time, as on SQLite: a writer reads what the one before
    // it committed (the latest version of a number) before writing.
    return {"BEGIN", QString("SELECT pg_advisory_xact_lock(%1)").arg(kWriteLock)};
}

QString PostgresBackend::beginSnapshot() const { return "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"; }

QString PostgresBackend::insertedIdQuery() const { return "SELECT lastval()"; }

QStringList PostgresBackend::afterIdsCopied() const
{
    return {"SELECT setval(pg_get_serial_sequence('certificates', 'id'), max(id)) FROM certificates "
            "HAVING max(id) IS NOT NULL"};
}

bool PostgresBackend::isServer() const { return true; }

std::vector<const char*> PostgresBackend::schemaStepStart(int version) const
{
    // The register-wide key of book, number and version goes: each payer
    // numbers its own books (step 5). The name is the one the server gave
    // the table's UNIQUE clause.
    if (version == 5)
        return {"ALTER TABLE certificates DROP CONSTRAINT certificates_bookno_runno_version_key"};
    return {};
}

std::vector<const char*> PostgresBackend::textIndexStatements(int version) const
{
    if (version == 1) {
        // pg_trgm is a trusted extension: the database's owner may add it.
        return {
            "CREATE EXTENSION IF NOT EXISTS pg_trgm",
            "CREATE INDEX certificate_search_name ON certificates USING gin (PayeeName gin_trgm_ops)",
            "CREATE INDEX certificate_search_tax_no ON certificates USING gin (PayeeTaxNo gin_trgm_ops)",
        };
    }
    if (version == 2) {
        return {
            "DROP INDEX certificate_search_name",
            "DROP INDEX certificate_search_tax_no",
            "CREATE INDEX certificate_search_name ON certificates USING gin (PayeeNameKey gin_trgm_ops)",
            "CREATE INDEX certificate_search_tax_no ON certificates USING gin (PayeeTaxNoKey gin_trgm_ops)",
        };
    }
    return {};
}

RegisterBackend::TextIndexReading PostgresBackend::textIndexReading(const std::string&) const
{
    // The trigram indexes serve the text's ILIKE itself.
    return {"certificates", {}, {}, "id DESC"};
}

QString PostgresBackend::payeeIndexHint() const { return {}; }

QString PostgresBackend::orderedJoin() const { return "JOIN"; }

// In the server's C or UTF-8 collation, ILIKE folds ASCII as SQLite's LIKE
// does, and Thai has no case to fold.
QString PostgresBackend::like() const { return "ILIKE"; }

} // namespace mervane
