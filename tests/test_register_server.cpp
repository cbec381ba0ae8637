// The register on a PostgreSQL server: its URL, the choice of the register,
// the faults of a server and a network, and copying a register between a
// file and a server.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "register/PostgresBackend.h"
#include "register/Register.h"
#include "register_certificates.h"
#include "register_server.h"
#include "test_support.h"

namespace mervane {
namespace {

using testing::ErrorText;
using testing::FullIssued;
using testing::ServerConnection;
using testing::ServerDatabase;
using testing::SmallIssued;
using testing::Ymd;

TEST(PostgresUrl, ReadsEachPartAndShowsItWithoutThePassword)
{
    struct Case {
        const char* name;
        const char* url;
        PostgresUrl parsed;
        const char* shown;
    };
    const Case cases[] = {
        {"every part",
         "postgresql://clerk:s3cret@db.office:5433/mervane",
         {"clerk", "s3cret", "db.office", 5433, "mervane"},
         "postgresql://clerk@db.office:5433/mervane"},
        {"libpq's defaults", "postgresql:///mervane", {"", std::nullopt, "", 0, "mervane"}, "postgresql:///mervane"},
        {"the short scheme", "postgres://clerk@db/m", {"clerk", std::nullopt, "db", 0, "m"}, "postgresql://clerk@db/m"},
        {"percent-encoded",
         "postgresql://cl%40rk:p%3Ass%2Fw@db/my%20db",
         {"cl@rk", "p:ss/w", "db", 0, "my db"},
         "postgresql://cl%40rk@db/my%20db"},
        {"an empty password", "postgresql://clerk:@db/m", {"clerk", "", "db", 0, "m"}, "postgresql://clerk@db/m"},
        {"IPv6",
         "postgresql://clerk@[::1]:5432/m",
         {"clerk", std::nullopt, "::1", 5432, "m"},
         "postgresql://clerk@[::1]:5432/m"},
        {"IPv6 without a port",
         "postgresql://[fe80::2]/m",
         {"", std::nullopt, "fe80::2", 0, "m"},
         "postgresql://[fe80::2]/m"},
        {"a socket's folder, encoded",
         "postgresql://clerk@%2Frun%2Fpostgresql/m",
         {"clerk", std::nullopt, "/run/postgresql", 0, "m"},
         "postgresql://clerk@%2Frun%2Fpostgresql/m"},
        {"a socket's folder as a parameter",
         "postgresql://clerk@/m?host=/tmp/pg&port=6543",
         {"clerk", std::nullopt, "/tmp/pg", 6543, "m"},
         "postgresql://clerk@%2Ftmp%2Fpg:6543/m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PostgresUrl parsed = ParsePostgresUrl(c.url);
        EXPECT_EQ(c.parsed.user, parsed.user);
        EXPECT_EQ(c.parsed.password, parsed.password);
        EXPECT_EQ(c.parsed.host, parsed.host);
        EXPECT_EQ(c.parsed.port, parsed.port);
        EXPECT_EQ(c.parsed.database, parsed.database);
        EXPECT_EQ(c.shown, parsed.shown());
        EXPECT_TRUE(IsServerRegister(c.url));
    }
}

TEST(PostgresUrl, AMalformedOneIsAClearErrorWithoutItsPassword)
{
    struct Case {
        const char* name;
        const char* url;
        const char* message;
    };
    const Case cases[] = {
        {"a port that is no number", "postgresql://clerk:s3cret@db:54x2/m",
         "The register's URL \"postgresql://clerk@db:54x2/m\" has a port that is not a number."},
        {"a port out of range", "postgresql://clerk:s3cret@db:70000/m",
         "The register's URL \"postgresql://clerk@db:70000/m\" has no port from 1 to 65535."},
        {"an empty port", "postgresql://db:/m",
         "The register's URL \"postgresql://db:/m\" has no port from 1 to 65535."},
        {"an open bracket", "postgresql://clerk:s3cret@[::1/m",
         "The register's URL \"postgresql://clerk@[::1/m\" opens an IPv6 address with [ and does not close it."},
        {"another parameter", "postgresql://clerk:s3cret@db/m?sslmode=disable",
         "The register's URL \"postgresql://clerk@db/m?sslmode=disable\" has the parameter \"sslmode\"; only host "
         "and port are read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, ErrorText([&] { ParsePostgresUrl(c.url); }));
    }
    EXPECT_FALSE(IsServerRegister("/home/clerk/register.sqlite"));
    EXPECT_FALSE(IsServerRegister("postgresql.sqlite"));
}

// The register's choice, each in turn: the command line's, the environment's,
// the setting's, the file at its usual place.
class RegisterChoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "MERVANE_REGISTER"})
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv("XDG_CONFIG_HOME", dir_.path().toUtf8());
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
        qunsetenv("MERVANE_REGISTER");
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
    }
    QTemporaryDir dir_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(RegisterChoice, CommandLineThenEnvironmentThenSettingThenTheFile)
{
    const std::string file = dir_.path().toStdString() + "/mervane/register.sqlite";
    EXPECT_EQ(file, ChosenRegister());
    SaveRegisterUrl("postgresql://clerk@setting/m");
    EXPECT_EQ("postgresql://clerk@setting/m", ChosenRegister());
    qputenv("MERVANE_REGISTER", "postgresql://clerk@environment/m");
    EXPECT_EQ("postgresql://clerk@environment/m", ChosenRegister());
    EXPECT_EQ("/srv/given.sqlite", ChosenRegister("/srv/given.sqlite"));
    qunsetenv("MERVANE_REGISTER");
    SaveRegisterUrl("");
    EXPECT_EQ(file, ChosenRegister());
    EXPECT_EQ("", SavedRegisterUrl());
}

TEST_F(RegisterChoice, ASettingNeverHoldsAPassword)
{
    SaveRegisterUrl("postgresql://clerk@db/m");
    EXPECT_EQ("The register's URL \"postgresql://clerk@db/m\" holds a password; it is not kept in the settings. Put "
              "the password in ~/.pgpass (host:port:database:user:password) and give the URL without it.",
              ErrorText([] { SaveRegisterUrl("postgresql://clerk:s3cret@db/m"); }));
    EXPECT_EQ("postgresql://clerk@db/m", SavedRegisterUrl()) << "the setting before stays";
    QFile conf(QString::fromStdString(RegisterSettingsPath()));
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly));
    const QByteArray text = conf.readAll();
    EXPECT_EQ(-1, text.indexOf("s3cret"));
    EXPECT_EQ("[register]\nurl=postgresql://clerk@db/m\n", text.toStdString());
    EXPECT_NE("(no error)", ErrorText([] { SaveRegisterUrl("/home/clerk/register.sqlite"); }))
        << "only a server's URL is a setting";
}

// A fresh database on the test server for each test.
class RegisterServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = testing::TestServer();
        if (!server_)
            return;
        database_.emplace(*server_);
        ASSERT_TRUE(dir_.isValid());
    }
    std::string url() const { return database_->url(); }
    ServerConnection raw() const { return ServerConnection(url()); }

    std::optional<std::string> server_;
    std::optional<ServerDatabase> database_;
    QTemporaryDir dir_;
};

TEST_F(RegisterServer, MakesTheSchemaWithItsTrigramIndex)
{
    CertificateRegister reg(url());
    ServerConnection db(url());
    EXPECT_EQ(QStringList{QString::number(CertificateRegister::currentSchemaVersion())},
              db.column("SELECT max(version) FROM register_schema"));
    EXPECT_EQ(QStringList{"pg_trgm"}, db.column("SELECT extname FROM pg_extension WHERE extname = 'pg_trgm'"));
    EXPECT_EQ((QStringList{"certificate_search_name", "certificate_search_tax_no"}),
              db.column("SELECT indexname FROM pg_indexes WHERE indexdef LIKE '%gin_trgm_ops%' ORDER BY 1"));
    // Opening again takes no step twice.
    CertificateRegister again(url());
    EXPECT_EQ(QStringList{QString::number(CertificateRegister::currentSchemaVersion())},
              db.column("SELECT count(*) FROM register_schema"));
}

TEST_F(RegisterServer, RefusesARegisterOfANewerSchema)
{
    CertificateRegister(url()).record(SmallIssued(1, 1));
    raw().exec("INSERT INTO register_schema (version) VALUES (99)");
    EXPECT_EQ("The register \"" + ParsePostgresUrl(url()).shown()
                  + "\" was written by a newer Mervane (schema 99); this one reads up to schema "
                  + std::to_string(CertificateRegister::currentSchemaVersion()) + ".",
              ErrorText([&] { CertificateRegister reg(url()); }));
    EXPECT_EQ(QStringList{"1"}, raw().column("SELECT count(*) FROM certificates"));
}

TEST_F(RegisterServer, FaultsNameTheRegisterWithoutItsPassword)
{
    CertificateRegister(url()).record(SmallIssued(1, 1));
    ServerConnection admin(*server_);
    admin.exec("DROP ROLE IF EXISTS mervane_reader");
    admin.exec("CREATE ROLE mervane_reader LOGIN PASSWORD 'reader-pw'");
    PostgresUrl reader = ParsePostgresUrl(url());
    reader.user = "mervane_reader";
    const std::string readerShown = reader.shown();
    const std::string readerUrl =
        "postgresql://mervane_reader:reader-pw@" + readerShown.substr(readerShown.find('@') + 1);
    PostgresUrl down = ParsePostgresUrl(url());
    down.port = 1; // nothing listens there
    const std::string downShown = down.shown();
    const std::string downUrl = "postgresql://" + down.user + ":down-pw@" + downShown.substr(downShown.find('@') + 1);

    PostgresUrl missing = ParsePostgresUrl(url());
    missing.database = "mervane_no_such_database";
    const std::string missingShown = missing.shown();
    const std::string missingUrl =
        "postgresql://" + missing.user + ":missing-pw@" + missingShown.substr(missingShown.find('@') + 1);
    struct Case {
        const char* name;
        std::string url;
        std::string start;
        std::string reason;
        const char* password;
    };
    const Case cases[] = {
        {"a server that is down", downUrl, "Cannot read the register \"" + downShown + "\". ",
         "The server cannot be reached (", "down-pw"},
        {"permission refused", readerUrl, "Cannot read the register \"" + readerShown + "\". ",
         "The server refuses permission (", "reader-pw"},
        {"no such database", missingUrl, "Cannot read the register \"" + missingShown + "\". ",
         "The server holds no such database or user (", "missing-pw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = ErrorText([&] { CertificateRegister(c.url).search({}); });
        EXPECT_EQ(0u, message.find(c.start)) << message;
        EXPECT_NE(std::string::npos, message.find(c.reason)) << message;
        EXPECT_EQ(std::string::npos, message.find(c.password)) << message;
    }
    EXPECT_EQ(QStringList{"1"}, raw().column("SELECT count(*) FROM certificates"));
    admin.exec("DROP OWNED BY mervane_reader");
    admin.exec("DROP ROLE mervane_reader");
}

// A password comes from the URL or from the password file libpq reads
// (~/.pgpass, or PGPASSFILE); no message shows it. The tests' cluster asks
// the role mervane_password for one (scripts/start-postgres.sh).
TEST_F(RegisterServer, APasswordFromTheUrlOrThePasswordFileNeverShown)
{
    ServerConnection admin(*server_);
    admin.exec("DROP ROLE IF EXISTS mervane_password");
    admin.exec("CREATE ROLE mervane_password LOGIN PASSWORD 'pw-s3cret'");
    admin.exec(QString("ALTER DATABASE %1 OWNER TO mervane_password").arg(QString::fromStdString(database_->name())));
    PostgresUrl role = ParsePostgresUrl(url());
    role.user = "mervane_password";
    role.password.reset();
    const std::string shown = role.shown();
    const std::string hostAndDb = shown.substr(shown.find('@') + 1);
    const QString passFile = dir_.filePath("pgpass");
    const QByteArray oldPassFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", passFile.toUtf8());

    const std::string asked = ErrorText([&] { CertificateRegister reg(shown); });
    if (asked == "(no error)") {
        admin.exec("DROP OWNED BY mervane_password");
        GTEST_SKIP() << "the server does not ask mervane_password for a password (see scripts/start-postgres.sh)";
    }
    EXPECT_EQ(0u, asked.find("Cannot read the register \"" + shown + "\". The server refused the login (")) << asked;
    EXPECT_NE(std::string::npos, asked.find("A password belongs in ~/.pgpass")) << asked;

    const std::string wrong =
        ErrorText([&] { CertificateRegister reg("postgresql://mervane_password:wrong-pw@" + hostAndDb); });
    EXPECT_EQ(0u, wrong.find("Cannot read the register \"" + shown + "\". The server refused the login (")) << wrong;
    EXPECT_EQ(std::string::npos, wrong.find("wrong-pw")) << wrong;

    {
        CertificateRegister reg("postgresql://mervane_password:pw-s3cret@" + hostAndDb);
        EXPECT_EQ(shown, reg.path());
        reg.record(SmallIssued(1, 1));
    }
    QFile pgpass(passFile);
    ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
    pgpass.write(QString("%1:%2:%3:mervane_password:pw-s3cret\n")
                     .arg(QString::fromStdString(role.host))
                     .arg(role.port)
                     .arg(QString::fromStdString(role.database))
                     .toUtf8());
    pgpass.close();
    pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    {
        CertificateRegister reg(shown);
        EXPECT_EQ(1u, reg.search({}).size()) << "logged in with the file's password";
    }
    qputenv("PGPASSFILE", oldPassFile);
    if (oldPassFile.isEmpty())
        qunsetenv("PGPASSFILE");
    admin.exec(QString("ALTER DATABASE %1 OWNER TO CURRENT_USER").arg(QString::fromStdString(database_->name())));
    admin.exec(QString("REASSIGN OWNED BY mervane_password TO CURRENT_USER"));
}

// A writer waits for another one as long as its busy timeout, as on a file,
// and then says who holds the register.
TEST_F(RegisterServer, ALockedRegisterIsAClearErrorAfterTheBusyTimeout)
{
    CertificateRegister reg(url(), std::chrono::milliseconds(300));
    ServerConnection other(url());
    other.exec("BEGIN");
    other.exec("SELECT pg_advisory_xact_lock(" + QString::number(0x6d657276616e65LL) + ")");
    EXPECT_EQ("Cannot write to the register \"" + reg.path()
                  + "\". Another program holds it locked; try again in a moment.",
              ErrorText([&] { reg.record(SmallIssued(1, 1)); }));
    other.exec("COMMIT");
    EXPECT_TRUE(reg.record(SmallIssued(1, 1)).recorded) << "recorded once the other one is done";
}

// A server that drops the connection: the clear message, nothing of the
// transaction kept, and the next operation connects again.
TEST_F(RegisterServer, ADroppedConnectionKeepsNothingHalfDoneAndReconnects)
{
    CertificateRegister reg(url());
    reg.record(SmallIssued(1, 1));
    ServerConnection admin(*server_);
    const std::string shown = ParsePostgresUrl(url()).shown();
    const std::string message = ErrorText([&] {
        reg.recordEach([&](const CertificateRegister::IssuedSink& record) {
            record(SmallIssued(1, 2));
            admin.exec(QString("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' AND "
                               "application_name = 'mervane'")
                           .arg(QString::fromStdString(database_->name())));
            record(SmallIssued(1, 3));
        });
    });
    EXPECT_EQ(0u, message.find("Cannot write to the register \"" + shown + "\". The server cannot be reached ("))
        << message;
    EXPECT_EQ(QStringList{"1"}, raw().column("SELECT count(*) FROM certificates"));
    EXPECT_EQ(1u, reg.search({}).size()) << "connected again";
    EXPECT_TRUE(reg.record(SmallIssued(1, 2)).recorded);
    EXPECT_EQ(QStringList{"2"}, raw().column("SELECT count(*) FROM certificates"));
}

// mervane-print --record of a batch whose server connection ends while the
// batch is being recorded (a slow server, made so by a trigger of the
// test's): one clear message, exit 1, nothing of the batch in the register;
// printed again, the batch is recorded whole.
TEST_F(RegisterServer, APrintWhoseServerGoesAwayMidBatchRecordsNothing)
{
    CertificateRegister(url()).record(SmallIssued(1, 1));
    raw().exec("CREATE FUNCTION slow() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_sleep(0.2); "
               "RETURN NULL; END $$");
    raw().exec("CREATE TRIGGER slow AFTER INSERT ON certificates FOR EACH ROW EXECUTE FUNCTION slow()");
    QString json = "{\"certificates\": [";
    for (int run = 1; run <= 30; ++run)
        json += QString("%1{\"PayeeName\": \"ผู้รับ %2\", \"BookNo\": 2, \"RunNo\": %2, "
                        "\"Slots\": {\"01\": {\"Amount\": 100, \"TaxAmount\": 3}}}")
                    .arg(run == 1 ? "" : ", ")
                    .arg(run);
    json += "]}";
    const QString input = dir_.path() + "/batch.json";
    QFile f(input);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json.toUtf8());
    f.close();

    QProcess print;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", dir_.path());
    env.insert("XDG_DATA_HOME", dir_.path());
    env.insert("MERVANE_REGISTER", QString::fromStdString(url()));
    print.setProcessEnvironment(env);
    const QStringList args{"--profile", TEST_DATA_DIR "/print/COMP.TXT", "--record",
                           "--pdf",     dir_.path() + "/out.pdf",        input};
    print.start(MERVANE_PRINT_EXE, args);
    ASSERT_TRUE(print.waitForStarted());
    // Once its inserts are under way, its connection is ended.
    ServerConnection admin(*server_);
    const QString mine = QString("FROM pg_stat_activity WHERE datname = '%1' AND application_name = 'mervane' AND "
                                 "wait_event = 'PgSleep'")
                             .arg(QString::fromStdString(database_->name()));
    QElapsedTimer waited;
    waited.start();
    while (admin.column("SELECT count(*) " + mine) == QStringList{"0"} && waited.elapsed() < 30000)
        QThread::msleep(20);
    EXPECT_EQ(QStringList{"true"}, admin.column("SELECT pg_terminate_backend(pid) " + mine));
    ASSERT_TRUE(print.waitForFinished(30000));
    EXPECT_EQ(1, print.exitCode());
    const std::string err = QString::fromUtf8(print.readAllStandardError()).toStdString();
    // Whether the check's trial of the batch or its record was cut short.
    EXPECT_NE(std::string::npos, err.find("Cannot write to the register \"" + ParsePostgresUrl(url()).shown()
                                          + "\". The server cannot be reached ("))
        << err;
    EXPECT_EQ(1, QString::fromStdString(err).count('\n')) << "one line: " << err;
    EXPECT_EQ(QStringList{"1"}, raw().column("SELECT count(*) FROM certificates")) << "nothing half-recorded";

    raw().exec("DROP TRIGGER slow ON certificates");
    print.start(MERVANE_PRINT_EXE, args);
    ASSERT_TRUE(print.waitForFinished(60000));
    EXPECT_EQ(0, print.exitCode()) << print.readAllStandardError().toStdString();
    EXPECT_EQ(QStringList{"31"}, raw().column("SELECT count(*) FROM certificates"));
}

// Every table's rows, as text, in a fixed order: what two registers must
// hold alike.
QStringList Contents(const std::string& location)
{
    const bool server = IsServerRegister(location);
    std::optional<ServerConnection> pg;
    QString name;
    if (server) {
        pg.emplace(location);
    } else {
        name = "contents-" + QString::fromStdString(location);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(QString::fromStdString(location));
        EXPECT_TRUE(db.open());
    }
    const char* const tables[][2] = {
        {"certificates", "id"},
        {"certificate_lines", "certificate_id, Slot"},
        {"payees", "PayeeName, PayeeTaxNo"},
        {"payee_corrections", "PayeeNo"},
        {"return_settings", "PayerNo"},
        {"drafts", "owner"},
        {"number_counters", "PayerTaxNo, BookNo"},
    };
    QStringList rows;
    for (const auto& table : tables) {
        if (server) {
            for (const QString& row :
                 pg->column(QString("SELECT concat_ws('|', %1.*) FROM %1 ORDER BY %2").arg(table[0], table[1])))
                rows << QString(table[0]) + ": " + row;
            continue;
        }
        QSqlQuery q(QSqlDatabase::database(name));
        EXPECT_TRUE(q.exec(QString("SELECT * FROM %1 ORDER BY %2").arg(table[0], table[1])));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                if (!q.value(i).isNull())
                    values << q.value(i).toString();
            rows << QString(table[0]) + ": " + values.join('|');
        }
    }
    if (!server) {
        QSqlDatabase::database(name).close();
        QSqlDatabase::removeDatabase(name);
    }
    return rows;
}

TEST_F(RegisterServer, CopiesAFileToTheServerAndBackAlike)
{
    const std::string first = dir_.path().toStdString() + "/first.sqlite";
    const std::string back = dir_.path().toStdString() + "/back.sqlite";
    {
        CertificateRegister reg(first);
        reg.record(FullIssued());
        const auto replaced = reg.record(SmallIssued(1, 1, "นาย ก")).id;
        reg.record(SmallIssued(1, 1, "นาย ข"), NumberReuse::Replace);
        reg.markVoid(reg.record(SmallIssued(1, 2, "นาย ค")).id);
        IssuedCertificate undated = SmallIssued(1, 3, "ไม่มีวันที่");
        undated.certificate.DateOut = std::nullopt;
        undated.amountTotal = std::nullopt;
        reg.record(undated);
        reg.saveDraft("/home/clerk/COMP.TXT", SmallIssued(9, 9, "ร่าง").certificate);
        reg.savePayeeCorrection("1234567890123", PayeeParts{{"นาย", "ก", "ข"}, {}});
        ReturnSettings settings;
        settings.branch = "000001";
        settings.sections = {true, false, true};
        reg.saveReturnSettings("0105500000001", settings);
        reg.takeRunNos("0105500000001", 7, 3, 40);
        ASSERT_EQ(RegisterStatus::Replaced, reg.load(replaced).row.status);
    }
    RegisterCounts toServer;
    {
        const CertificateRegister from(first);
        CertificateRegister to(url());
        toServer = from.copyTo(to);
        // The copy goes on numbering after the ids it took.
        EXPECT_EQ(6, to.record(SmallIssued(5, 5)).id);
    }
    EXPECT_EQ(5, toServer.certificates);
    EXPECT_EQ(5, toServer.payees);
    EXPECT_EQ(1, toServer.payeeCorrections);
    EXPECT_EQ(1, toServer.returnSettings);
    EXPECT_EQ(1, toServer.drafts);
    EXPECT_EQ(1, toServer.numberCounters);
    raw().exec("DELETE FROM certificate_lines WHERE certificate_id = 6");
    raw().exec("DELETE FROM certificates WHERE id = 6");
    raw().exec("DELETE FROM payees WHERE PayeeName NOT IN (SELECT PayeeName FROM certificates)");
    {
        const CertificateRegister from(url());
        CertificateRegister to(back);
        EXPECT_EQ(toServer, from.copyTo(to));
    }
    EXPECT_EQ(Contents(first), Contents(back));
    EXPECT_EQ(Contents(first).size(), Contents(url()).size());
    // And the register reads the same through the program.
    const CertificateRegister a(first);
    const CertificateRegister b(back);
    RegisterFilter all;
    all.limit = 0;
    EXPECT_EQ(a.search(all), b.search(all));
    EXPECT_EQ(a.load(1).issued, b.load(1).issued);
}

TEST_F(RegisterServer, ACopyIntoARegisterThatHoldsAnythingWritesNothing)
{
    const std::string from = dir_.path().toStdString() + "/from.sqlite";
    CertificateRegister(from).record(SmallIssued(1, 1));
    CertificateRegister target(url());
    target.saveDraft("someone", SmallIssued(2, 2).certificate);
    EXPECT_EQ("The register \"" + target.path()
                  + "\" is not empty (0 certificate versions, 0 lines, 0 payees, 0 payee corrections, 0 return "
                    "settings, 1 draft, 0 number counters); a register is copied only into an empty one.",
              ErrorText([&] { CertificateRegister(from).copyTo(target); }));
    EXPECT_EQ(QStringList{"0"}, raw().column("SELECT count(*) FROM certificates"));
}

// mervane-print --copy-register reports the counts, and a failed copy leaves
// no register file behind.
TEST_F(RegisterServer, CopyRegisterCommand)
{
    const QString from = dir_.path() + "/from.sqlite";
    CertificateRegister(from.toStdString()).recordAll({SmallIssued(1, 1), SmallIssued(1, 2)});
    auto run = [&](const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(MERVANE_PRINT_EXE, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::tuple(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()).toStdString(),
                          QString::fromUtf8(p.readAllStandardError()).toStdString());
    };
    const std::string shown = ParsePostgresUrl(url()).shown();
    EXPECT_EQ(std::tuple(0,
                         "Copied \"" + from.toStdString() + "\" to \"" + shown
                             + "\": 2 certificate versions, 2 lines, 1 payee, 0 payee corrections, 0 return "
                               "settings, 0 drafts, 0 number counters.\n",
                         std::string()),
              run({"--copy-register", from, QString::fromStdString(url())}));
    const QString into = dir_.path() + "/into.sqlite";
    const auto [code, out, err] = run({"--copy-register", QString::fromStdString(url()), from});
    EXPECT_EQ(1, code);
    EXPECT_EQ(0u, err.find("mervane-print: The register \"" + from.toStdString() + "\" is not empty")) << err;
    const auto [missingCode, missingOut, missingErr] = run({"--copy-register", dir_.path() + "/none.sqlite", into});
    EXPECT_EQ(1, missingCode);
    EXPECT_FALSE(QFile::exists(into));
}

} // namespace
} // namespace mervane
