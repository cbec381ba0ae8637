// The register of issued certificates, on real SQLite files in a temporary
// folder, and what is the same on both back ends on the tests' PostgreSQL
// server too.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <latch>
#include <limits>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "register/Register.h"
#include "register_certificates.h"
#include "register_server.h"
#include "test_support.h"

namespace mervane {
namespace {

using testing::Backend;
using testing::ErrorText;
using testing::FullIssued;
using testing::SmallIssued;
using testing::Ymd;

// SmallIssued's payer.
const std::string kPayer = "0105500000001";

// Reads the whole file, so a test can compare a register's bytes before and after a step that must
// leave it as it was.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Truncate so that a shorter damaged copy takes the place of all of the previous file's bytes.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write fails the test here, so no case runs on a file that holds only part of its
    // bytes.
    ASSERT_EQ(bytes.size(), f.write(bytes));
}

// A connection of the test's own, as another program would hold one.
class RawConnection {
public:
    // Opens a second connection beside the register's own: a server URL becomes a QPSQL
    // connection, and any other location is a SQLite file.
    explicit RawConnection(const QString& path)
    {
        // The static counter gives each connection its own name in Qt's list of connections, so
        // several can be open at once and none takes another's place.
        static int count = 0;
        name_ = QString("test-raw-%1").arg(++count);
        // The same location string the register takes decides the driver, so a test can pass
        // location() unchanged.
        if (IsServerRegister(path.toStdString())) {
            const PostgresUrl url = ParsePostgresUrl(path.toStdString());
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name_);
            db.setHostName(QString::fromStdString(url.host));
            db.setPort(url.port);
            db.setUserName(QString::fromStdString(url.user));
            db.setDatabaseName(QString::fromStdString(url.database));
            // A failed open is reported but does not end the test, so later queries fail with the
            // driver's own message.
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            return;
        }
        {
            // The handle is local; the connection lives on under name_ in Qt's list until the
            // destructor removes it.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name_);
            db.setDatabaseName(path);
            // With a five-second busy timeout, the raw connection waits for the register's lock to
            // be released instead of failing at the first conflict.
            db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
            EXPECT_TRUE(db.open());
        }
    }
    // Each handle is a temporary that is gone by the end of its statement, so no copy is still
    // alive when removeDatabase drops the name.
    ~RawConnection()
    {
        QSqlDatabase::database(name_).close();
        QSqlDatabase::removeDatabase(name_);
    }
    // Runs one statement whose result is not read; a failure is reported with the SQL text and the
    // driver's message, and the test goes on.
    void exec(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }
    // The first column of every row.
    QStringList column(const QString& sql)
    {
        QSqlQuery q(QSqlDatabase::database(name_));
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        QStringList values;
        // A NULL becomes the text "NULL", so an absent value and an empty text compare differently
        // in the expectations.
        while (q.next())
            values << (q.value(0).isNull() ? QString("NULL") : q.value(0).toString());
        return values;
    }

private:
    // The key of this connection in Qt's list; it stays unique within the process.
    QString name_;
};

// Fixture that points XDG_DATA_HOME at a fresh temporary folder, so a register opened with no
// location lands in that folder and not in the user's data.
class Register : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a temporary folder, every path below would be meaningless, so the test stops
        // here.
        ASSERT_TRUE(dir_.isValid());
        // Both the old value and whether it was set at all are kept, because an unset variable and
        // an empty one are different cases for the default path.
        oldXdg_ = qgetenv("XDG_DATA_HOME");
        hadXdg_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        // Set before any register is made, so the default constructor resolves its location inside
        // dir_.
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    // Puts the environment back as it was, unsetting the variable when it had not been set before
    // the test.
    void TearDown() override
    {
        if (hadXdg_)
            qputenv("XDG_DATA_HOME", oldXdg_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    // The location a default-constructed register takes under this fixture, following the layout
    // that DefaultPathFollowsXdgDataHome checks.
    QString path() const { return dir_.path() + "/mervane/register.sqlite"; }
    // A file directly in the temporary folder, for registers and exports opened by an explicit
    // name.
    std::string file(const QString& name) const { return (dir_.path() + "/" + name).toStdString(); }

    // Removed with everything in it when the fixture ends.
    QTemporaryDir dir_;
    QByteArray oldXdg_;
    bool hadXdg_ = false;
};

// The same register operations on either back end: a file under the
// temporary XDG_DATA_HOME, or a database of its own on the test server.
class RegisterOn : public Register, public ::testing::WithParamInterface<Backend> {
protected:
    // The base SetUp runs first, so even the PostgreSQL run has XDG_DATA_HOME redirected.
    void SetUp() override
    {
        Register::SetUp();
        // database_ is filled only for the PostgreSQL parameter when testing::TestServer names a
        // server; otherwise location() falls back to the SQLite path.
        if (GetParam() == Backend::Postgres) {
            const std::optional<std::string> server = testing::TestServer();
            if (!server)
                return;
            // A database of this test's own on the server, so cases do not see each other's rows.
            database_.emplace(*server);
        }
    }
    // What names the register: its file, or its URL.
    std::string location() const { return database_ ? database_->url() : path().toStdString(); }
    // The same location as a QString, for RawConnection.
    QString raw() const { return QString::fromStdString(location()); }
    // An empty register again.
    void reset()
    {
        // Recreating the server database or deleting the file leaves the next CertificateRegister
        // to build an empty register from nothing, so versions and numbers start again.
        if (database_)
            database_->recreate();
        else
            QFile::remove(path());
    }

    // Empty when the register is a SQLite file.
    std::optional<testing::ServerDatabase> database_;
};

// Each TEST_P of RegisterOn runs once per back end, with BackendName giving each instance its
// name.
INSTANTIATE_TEST_SUITE_P(Backends, RegisterOn, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing::BackendName);

// A default-constructed register makes its file at once and leaves it in WAL mode, stamped with
// the current schema version.
TEST_F(Register, CreatesItsFileUnderXdgDataHome)
{
    CertificateRegister reg;
    // reg.path() reports the file it resolved, which is the XDG location set up by the fixture.
    EXPECT_EQ(path().toStdString(), reg.path());
    EXPECT_TRUE(QFile::exists(path()));
    RawConnection raw(path());
    EXPECT_EQ(QStringList{"wal"}, raw.column("PRAGMA journal_mode"));
    EXPECT_EQ(QStringList{QString::number(CertificateRegister::currentSchemaVersion())},
              raw.column("PRAGMA user_version"));
}

// Each XDG_DATA_HOME value is tried with HOME fixed, so the fallback location can be compared as a
// literal.
TEST_F(Register, DefaultPathFollowsXdgDataHome)
{
    // xdg is nullopt for an unset variable, which differs from the empty string of the second
    // case.
    struct Case {
        const char* name;
        std::optional<std::string> xdg;
        std::string expected;
    };
    // An empty or relative XDG_DATA_HOME is treated as if unset, as the XDG base directory rules
    // require, giving HOME/.local/share.
    const Case cases[] = {
        {"absolute", "/srv/data", "/srv/data/mervane/register.sqlite"},
        {"empty", "", "/home/clerk/.local/share/mervane/register.sqlite"},
        {"relative is ignored", "data", "/home/clerk/.local/share/mervane/register.sqlite"},
        {"unset", std::nullopt, "/home/clerk/.local/share/mervane/register.sqlite"},
    };
    // HOME is saved and put back by hand; TearDown restores only XDG_DATA_HOME.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", "/home/clerk");
    for (const Case& c : cases) {
        // Each case sets or unsets the variable itself, so no case depends on the one before.
        if (c.xdg)
            qputenv("XDG_DATA_HOME", QByteArray::fromStdString(*c.xdg));
        else
            qunsetenv("XDG_DATA_HOME");
        // The case's name is printed with a failure, so a mismatch shows which setting produced
        // it.
        EXPECT_EQ(c.expected, DefaultRegisterPath()) << c.name;
    }
    qputenv("HOME", oldHome);
}

// What is read back through a new connection equals what was recorded, field for field, on both
// back ends.
TEST_P(RegisterOn, ReopensExactlyWhatWasRecorded)
{
    // FullIssued fills every field, so any field that storage loses shows up in the comparison.
    const IssuedCertificate full = FullIssued();
    // The fixture's amounts already have at most two decimals, so any difference found below comes
    // from storage and not from rounding.
    ASSERT_EQ(full, RoundedToSatang(full)) << "the fixture holds only amounts a field takes";
    std::int64_t id = 0;
    {
        // The first register is closed at the end of this scope, so the read below goes through a
        // fresh connection.
        CertificateRegister reg(location());
        const RecordResult r = reg.record(full);
        EXPECT_TRUE(r.recorded);
        EXPECT_EQ(1, r.version);
        // A first record of a number is version 1 and reports recorded as true.
        id = r.id;
    }
    // Reopening the same location must find the same row by its id.
    CertificateRegister reg(location());
    const RegisterEntry e = reg.load(id);
    EXPECT_EQ(full, e.issued);
    // Checked apart from the whole entry so that a mismatch shows the certificate's own fields.
    EXPECT_EQ(full.certificate, e.issued.certificate);
    EXPECT_EQ(RegisterStatus::Issued, e.row.status);
    EXPECT_EQ(12, e.row.bookNo);
    EXPECT_EQ(345, e.row.runNo);
    EXPECT_EQ(full.amountTotal, e.row.amountTotal);
    // The row's tax total is empty here, matching a FullIssued whose tax total is absent; it is
    // not read as zero.
    EXPECT_EQ(std::nullopt, e.row.taxTotal);
}

// Each amount is rounded half away from zero to the satang before it is stored, and it is written
// as text on both back ends, never as a float.
TEST_P(RegisterOn, AmountsAreStoredAsTheSatangThePageShows)
{
    IssuedCertificate i = SmallIssued(1, 1);
    i.certificate.slot(1).Amount = 0.1 + 0.2; // 0.30000000000000004
    i.certificate.slot(1).TaxAmount = 2.675;  // just below the tie: 2.67
    i.certificate.slot(2).Amount = 1.005;     // just below the tie: 1.00
    i.certificate.slot(2).TaxAmount = -0.005; // the tie goes up in magnitude: -0.01
    // The register takes the unrounded values; the rounding happens when it records them.
    CertificateRegister reg(location());
    const auto id = reg.record(i).id;
    const Certificate back = reg.load(id).issued.certificate;
    EXPECT_EQ(0.3, back.slot(1).Amount);
    EXPECT_EQ(2.67, back.slot(1).TaxAmount);
    EXPECT_EQ(1.0, back.slot(2).Amount);
    EXPECT_EQ(RoundedToSatang(i).certificate, back);

    // A raw connection shows the stored text itself, not the value after the register parses it.
    RawConnection rawConnection(raw());
    // Two decimals are kept even when they are zeros, as in 1.00.
    EXPECT_EQ((QStringList{"0.30", "1.00"}),
              rawConnection.column("SELECT Amount FROM certificate_lines ORDER BY Slot"));
    EXPECT_EQ((QStringList{"2.67", "-0.01"}),
              rawConnection.column("SELECT TaxAmount FROM certificate_lines ORDER BY Slot"));
    // SQLite's typeof and PostgreSQL's pg_typeof both answer text for a text column, so one
    // expectation covers both back ends.
    const QString typeOf = GetParam() == Backend::Sqlite ? "typeof" : "pg_typeof";
    EXPECT_EQ(QStringList{"text"},
              rawConnection.column("SELECT DISTINCT " + typeOf + "(Amount) FROM certificate_lines"));
}

// The file can be read with the plain sqlite3 tool, with no part of this program: the columns hold
// plain numbers, texts and NULLs.
TEST_F(Register, ColumnsReadWithTheSqliteTool)
{
    IssuedCertificate i = FullIssued();
    // An absent DateOut is stored as NULL, which quote() prints as the bare word NULL.
    i.certificate.DateOut = std::nullopt;
    // TaxType 0 comes out as NULL in the expected output, so 0 is stored as no value.
    i.certificate.TaxType = 0;
    i.taxTotal = Satang{123450};
    i.taxInWords = "หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์";
    // A temporary register writes the row and is closed at the end of the statement, before the
    // tool opens the file.
    CertificateRegister(path().toStdString()).record(i);

    // Runs the sqlite3 command-line tool, whose default list mode separates columns with a bar and
    // rows with newlines.
    QProcess sqlite;
    // The GLOB gives 1 when printed_at has the form YYYY-MM-DDT…Z, which is a UTC timestamp.
    sqlite.start("sqlite3", {path(), "SELECT BookNo, RunNo, version, status, quote(DateOut), quote(TaxType), "
                                     "PayerCondition, AmountTotal, TaxTotal, TaxInWords, PayerName, "
                                     "printed_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T*Z' "
                                     "FROM certificates; "
                                     "SELECT group_concat(Slot, ' ') FROM certificate_lines; "
                                     "SELECT Date, Amount, TaxAmount, Desp FROM certificate_lines WHERE Slot = '01';"});
    // Thirty seconds is the bound on the tool's run; a timeout fails the test rather than hanging
    // it.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(0, sqlite.exitCode()) << sqlite.readAllStandardError().toStdString();
    // Totals appear as plain decimals such as 1234.50 for Satang 123450, and the slot list shows
    // which slots of FullIssued are stored.
    EXPECT_EQ("12|345|1|issued|NULL|NULL|4|10000000000999.99|1234.50|หนึ่งพันสองร้อยสามสิบสี่บาทห้าสิบสตางค์|"
              "บริษัท เมอร์เวน จำกัด|1\n"
              "01 02 03 04 05 07 08 09 10 11 12 13 14 15\n"
              "2026-01-01|9999999999999.99|999999999999.99|\n",
              QString::fromUtf8(sqlite.readAllStandardOutput()).toStdString());
}

// Recording identical contents a second time is a reprint: it returns the earlier id and version,
// and it adds no row.
TEST_P(RegisterOn, SameContentsAgainRecordNothing)
{
    CertificateRegister reg(location());
    const RecordResult first = reg.record(FullIssued());
    // No NumberReuse is given, so the default applies; it does not stand in the way of equal
    // contents.
    const RecordResult again = reg.record(FullIssued());
    EXPECT_FALSE(again.recorded);
    EXPECT_EQ(first.id, again.id);
    EXPECT_EQ(1, again.version);
    // An empty filter lists every row, so one row means that the reprint wrote nothing.
    EXPECT_EQ(1u, reg.search({}).size());
}

// Any change to the contents (a line, the date, the payer, the words or a total) makes version 2
// under Replace, and the earlier version becomes Replaced.
TEST_P(RegisterOn, OtherContentsMakeANewVersionAndReplaceTheOld)
{
    struct Case {
        const char* name;
        // A lambda without captures converts to this plain function pointer.
        void (*change)(IssuedCertificate&);
    };
    // Each case changes exactly one part of the certificate, so each part is shown to count toward
    // being the same or different.
    const Case cases[] = {
        {"an amount", [](IssuedCertificate& i) { i.certificate.slot(9).Amount = 1.0; }},
        {"a description", [](IssuedCertificate& i) { i.certificate.slot(15).Desp += " "; }},
        {"the date", [](IssuedCertificate& i) { i.certificate.DateOut = std::nullopt; }},
        {"the payer block", [](IssuedCertificate& i) { i.payer.Address = "ที่อยู่ใหม่"; }},
        {"the words", [](IssuedCertificate& i) { i.taxInWords = "ศูนย์บาทถ้วน"; }},
        {"a total", [](IssuedCertificate& i) { i.taxTotal = Satang{0}; }},
    };
    for (const Case& c : cases) {
        // Every case starts from an empty register, so version numbers begin again at 1.
        reset();
        CertificateRegister reg(location());
        const RecordResult first = reg.record(FullIssued());
        IssuedCertificate changed = FullIssued();
        c.change(changed);
        // Replace is needed here; the default refuses to record new contents over an issued
        // number.
        const RecordResult second = reg.record(changed, NumberReuse::Replace);
        EXPECT_TRUE(second.recorded) << c.name;
        EXPECT_EQ(2, second.version) << c.name;
        EXPECT_EQ(RegisterStatus::Replaced, reg.load(first.id).row.status) << c.name;
        EXPECT_EQ(RegisterStatus::Issued, reg.load(second.id).row.status) << c.name;
        EXPECT_EQ(changed, reg.load(second.id).issued) << c.name;
        // Printing the first contents again is a third version, not a return
        // to the first.
        EXPECT_EQ(3, reg.record(FullIssued(), NumberReuse::Replace).version) << c.name;
    }
}

// recordAll and recordEach are each all or nothing: one failure, from bad data or from the
// caller's producer, leaves no row of the batch.
TEST_P(RegisterOn, ABatchIsOneTransaction)
{
    CertificateRegister reg(location());
    IssuedCertificate bad = SmallIssued(1, 3);
    // A NaN amount cannot be recorded, so the third certificate fails after the first two were
    // accepted.
    bad.certificate.slot(2).Amount = std::numeric_limits<double>::quiet_NaN();
    // The exact message is not checked, only that there was an error.
    EXPECT_NE("(no error)", ErrorText([&] { reg.recordAll({SmallIssued(1, 1), SmallIssued(1, 2), bad}); }));
    EXPECT_TRUE(reg.search({}).empty());
    // Handed over one at a time, and the producer fails half-way (an input
    // that changed while it was read again, say).
    EXPECT_EQ("the input changed", ErrorText([&] {
                  // recordEach hands a sink to the producer; whatever the producer throws passes
                  // out of recordEach unchanged, as the message shows.
                  reg.recordEach([](const CertificateRegister::IssuedSink& record) {
                      record(SmallIssued(1, 1));
                      record(SmallIssued(1, 2));
                      throw Error("the input changed");
                  });
              }));
    // The two certificates handed to the sink before the throw are gone too.
    EXPECT_TRUE(reg.search({}).empty());
    // One batch may hold the same number twice: the second contents replace the first within that
    // same batch.
    const auto results =
        reg.recordAll({SmallIssued(1, 1), SmallIssued(1, 1, "อื่น"), SmallIssued(1, 2)}, NumberReuse::Replace);
    ASSERT_EQ(3u, results.size());
    // The batch's own first certificate is the version that the second one replaces.
    EXPECT_EQ(2, results[1].version);
    // Search counts the replaced version as well: run 1 in versions 1 and 2, and run 2.
    EXPECT_EQ(3u, reg.search({}).size());
}

// A number already issued with other contents is refused by default, with the earlier record
// attached; Replace records over it.
TEST_P(RegisterOn, ANumberIssuedWithOtherContentsIsReplacedOnlyWhenAskedTo)
{
    CertificateRegister reg(location());
    const RecordResult first = reg.record(SmallIssued(1, 1, "นาย ก"));
    // Same payee and contents: a reprint, which records nothing and does not throw.
    EXPECT_FALSE(reg.record(SmallIssued(1, 1, "นาย ก")).recorded) << "the same contents are a reprint";
    try {
        // Only another payee name differs, which is enough to count as other contents.
        reg.record(SmallIssued(1, 1, "นาย ข"));
        ADD_FAILURE() << "recorded over an issued number";
    } catch (const NumberInUse& refused) {
        // The message names book/run and the earlier payee, and refused.earlier identifies the row
        // that stands in the way.
        EXPECT_EQ(std::string("Certificate 1/1 is already issued to \"นาย ก\" with other contents."), refused.what());
        EXPECT_EQ(first.id, refused.earlier.id);
    }
    // Nothing of a refused batch is recorded.
    EXPECT_NE("(no error)", ErrorText([&] { reg.recordAll({SmallIssued(1, 2), SmallIssued(1, 1, "นาย ข")}); }));
    // The batch's certificate with a free number (run 2) was rolled back with the refused one.
    EXPECT_EQ(1u, reg.search({}).size());
    EXPECT_EQ(RegisterStatus::Issued, reg.load(first.id).row.status);
    // The earlier refusal left nothing behind, so this replacement is version 2, not 3.
    EXPECT_EQ(2, reg.record(SmallIssued(1, 1, "นาย ข"), NumberReuse::Replace).version);
}

// firstFreeRunNo finds the first number from a starting point that this payer's book does not
// hold; current returns the issued version of a number, if there is one.
TEST_P(RegisterOn, FirstFreeRunNoAndTheCurrentVersion)
{
    CertificateRegister reg(location());
    // Book 1 holds 5, 6 and 8; book 2 holds 7.
    for (const int run : {5, 6, 8})
        reg.record(SmallIssued(1, run));
    reg.record(SmallIssued(2, 7));
    // Worked example: from 5, numbers 5 and 6 are held and 7 is free, so the answer is 7; from 8
    // the answer is 9.
    struct Case {
        const char* name;
        int book, from, free;
    } cases[] = {
        {"a free number is itself", 1, 4, 4},
        {"held numbers are skipped", 1, 5, 7},
        {"a gap of one", 1, 7, 7},
        {"after the last held", 1, 8, 9},
        {"another book's numbers are its own", 2, 5, 5},
        {"an empty book", 3, 1, 1},
    };
    // The payer is passed as kPayer, the payer of SmallIssued.
    for (const Case& c : cases)
        EXPECT_EQ(c.free, reg.firstFreeRunNo(kPayer, c.book, c.from)) << c.name;

    // Book 1 has no certificate 7, so current has nothing to return.
    EXPECT_EQ(std::nullopt, reg.current(kPayer, 1, 7));
    // Replacing run 6 makes version 2, and current must return it rather than version 1.
    const auto id = reg.record(SmallIssued(1, 6, "อื่น"), NumberReuse::Replace).id;
    const std::optional<RegisterEntry> current = reg.current(kPayer, 1, 6);
    ASSERT_TRUE(current.has_value());
    EXPECT_EQ(id, current->row.id);
    EXPECT_EQ("อื่น", current->issued.certificate.PayeeName);
}

// Only the issued version of a number can be voided, and a void number is closed to any new
// recording.
TEST_P(RegisterOn, VoidsOnlyAnIssuedVersion)
{
    CertificateRegister reg(location());
    const auto first = reg.record(SmallIssued(1, 1)).id;
    const auto second = reg.record(SmallIssued(1, 1, "อื่น"), NumberReuse::Replace).id;
    // Version 1 was replaced by the recording above, so voiding it is refused; the message names
    // the version and its status.
    EXPECT_EQ("Certificate 1/1 version 1 is replaced; only an issued certificate can be voided.",
              ErrorText([&] { reg.markVoid(first); }));
    // The issued version 2 can be voided.
    reg.markVoid(second);
    EXPECT_EQ(RegisterStatus::Void, reg.load(second).row.status);
    EXPECT_EQ("Certificate 1/1 version 2 is void; only an issued certificate can be voided.",
              ErrorText([&] { reg.markVoid(second); }));
    // An id the register does not hold is an error naming the register's path.
    EXPECT_EQ("The register \"" + reg.path() + "\" holds no certificate number 99.",
              ErrorText([&] { reg.markVoid(99); }));

    // A voided number is never issued again, as it was or replaced.
    for (const NumberReuse reuse : {NumberReuse::Refuse, NumberReuse::Replace})
        EXPECT_EQ("Certificate 1/1 is void; it cannot be issued again.",
                  ErrorText([&] { reg.record(SmallIssued(1, 1, "อื่น"), reuse); }));
    // The refused recordings left the void row as it was.
    EXPECT_EQ(RegisterStatus::Void, reg.load(second).row.status);
    EXPECT_EQ(2u, reg.search({}).size()) << "nothing recorded over the void number";
}

// A filter from its conditions in order (designated initialisers would be
// clearer, but GCC 12 warns about the members they leave out).
RegisterFilter Filter(std::string text = {}, std::optional<std::chrono::year_month> month = {}, int taxType = 0,
                      std::vector<RegisterStatus> statuses = {}, int limit = 500)
{
    // Each argument goes to its field; beforeId and payerNumber keep the defaults of a
    // default-built RegisterFilter.
    RegisterFilter f;
    f.text = std::move(text);
    f.month = month;
    f.taxType = taxType;
    f.statuses = std::move(statuses);
    // The default limit is 500 rows; other tests pass 0 to list every row.
    f.limit = limit;
    return f;
}

// The same filter, continued after a row: beforeId is a register id, and the page holds rows older
// than it.
RegisterFilter Paged(RegisterFilter f, std::int64_t beforeId)
{
    // The filter arrives by value, so the caller's copy is left unchanged.
    f.beforeId = beforeId;
    return f;
}

// Five certificates of book 3 with distinct names, tax numbers, months and forms, one void and one
// undated, for the search cases to pick from.
class RegisterSearch : public RegisterOn {
protected:
    void SetUp() override
    {
        RegisterOn::SetUp();
        // When the base SetUp skipped or failed, no register is opened and nothing is recorded.
        if (IsSkipped() || HasFailure())
            return;
        // A register that all the search tests of one run share, held in an optional so it is
        // opened only after the base SetUp.
        reg_.emplace(location());
        // Each certificate is dated the 15th of its month and given its form; the lambda returns
        // the new row's id.
        auto add = [&](int run, const std::string& name, const std::string& taxNo, int y, unsigned m, int form) {
            IssuedCertificate i = SmallIssued(3, run, name);
            i.certificate.PayeeTaxNo = taxNo;
            i.certificate.DateOut = Ymd(y, m, 15);
            i.certificate.TaxType = form;
            return reg_->record(i).id;
        };
        // Runs 1 and 4 share a payee and tax number but are dated in different months.
        ids_.push_back(add(1, "บริษัท สยามการค้า จำกัด", "0105511111111", 2026, 1, 7));
        ids_.push_back(add(2, "ACME Trading 100%_Co", "0105522222222", 2026, 1, 3));
        ids_.push_back(add(3, "นาย สมชาย ใจดี", "3100900123456", 2026, 2, 1));
        ids_.push_back(add(4, "บริษัท สยามการค้า จำกัด", "0105511111111", 2025, 12, 7));
        // Run 5 has no DateOut, so no month filter can find it.
        IssuedCertificate undated = SmallIssued(3, 5, "ไม่มีวันที่");
        undated.certificate.DateOut = std::nullopt;
        ids_.push_back(reg_->record(undated).id);
        // Run 3 is voided after it is recorded, so its status differs from the others.
        reg_->markVoid(ids_[2]);
    }
    // Turns a search into run numbers in the order the rows come back, which is the order the
    // cases expect.
    std::vector<int> runs(const RegisterFilter& filter)
    {
        std::vector<int> r;
        for (const RegisterRow& row : reg_->search(filter))
            r.push_back(row.runNo);
        return r;
    }
    // Empty until SetUp has run without a skip or failure.
    std::optional<CertificateRegister> reg_;
    // Ids in run order: ids_[2] is run 3, the void one.
    std::vector<std::int64_t> ids_;
};

// The search cases run once on each back end.
INSTANTIATE_TEST_SUITE_P(Backends, RegisterSearch, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing::BackendName);

// Each filter condition alone and combined, with limits and pages, gives the expected runs, newest
// first.
TEST_P(RegisterSearch, Filters)
{
    using std::chrono::December;
    using std::chrono::January;
    // runs lists the run numbers in the order the search must return them.
    struct Case {
        const char* name;
        RegisterFilter filter;
        std::vector<int> runs;
    };
    // "a return form" 7 finds runs 1 and 4 and also the undated run 5, which keeps SmallIssued's
    // own form; a text shorter than three letters still finds its rows.
    const std::vector<Case> cases{
        {"everything, newest first", Filter(), {5, 4, 3, 2, 1}},
        {"a part of a Thai name", Filter("สยาม"), {4, 1}},
        {"two letters, too few for the trigram index", Filter("ใจ"), {3}},
        {"ASCII in any case", Filter("acme"), {2}},
        {"two ASCII letters in any case", Filter("aC"), {2}},
        {"LIKE's own characters are literal", Filter("100%_"), {2}},
        {"a percent sign alone matches only itself", Filter("%"), {2}},
        {"a part of a tax number", Filter("2222"), {2}},
        {"a month", Filter("", std::chrono::year{2026} / January), {2, 1}},
        {"the month before", Filter("", std::chrono::year{2025} / December), {4}},
        {"a return form", Filter("", {}, 7), {5, 4, 1}},
        {"a status", Filter("", {}, 0, {RegisterStatus::Void}), {3}},
        {"two statuses", Filter("", {}, 0, {RegisterStatus::Void, RegisterStatus::Issued}), {5, 4, 3, 2, 1}},
        {"every condition at once", Filter("สยาม", std::chrono::year{2026} / January, 7), {1}},
        {"nothing matches", Filter("ไม่มีใคร"), {}},
        {"a limit keeps the newest", Filter("", {}, 0, {}, 2), {5, 4}},
        {"the page after a row", Paged(Filter("", {}, 0, {}, 2), 4), {3, 2}},
        {"the page after a row, filtered", Paged(Filter("สยาม"), 4), {1}},
        {"two letters filling the list from the newest", Filter("สย", {}, 0, {}, 1), {4}},
        {"two letters, the page after a row", Paged(Filter("สย"), 4), {1}},
    };
    // The case name is printed with a failure, so one broken filter does not hide the others.
    for (const Case& c : cases)
        EXPECT_EQ(c.runs, runs(c.filter)) << c.name;
}

// A search row carries the fields that a list shows, without loading the whole certificate.
TEST_P(RegisterSearch, RowsCarryWhatTheListShows)
{
    // The text picks out run 3, which the fixture voided.
    const auto rows = reg_->search(Filter("สมชาย"));
    ASSERT_EQ(1u, rows.size());
    const RegisterRow& r = rows[0];
    EXPECT_EQ(ids_[2], r.id);
    EXPECT_EQ(3, r.bookNo);
    EXPECT_EQ(3, r.runNo);
    EXPECT_EQ(1, r.version);
    // dateOut holds the 15 February 2026 given by the fixture's add lambda.
    EXPECT_EQ(DateValue(Ymd(2026, 2, 15)), r.dateOut);
    EXPECT_EQ("3100900123456", r.payeeTaxNo);
    EXPECT_EQ(1, r.taxType);
    // Satang 1500000 is 15,000.00 baht, the amount that SmallIssued records.
    EXPECT_EQ(SatangTotal(Satang{1500000}), r.amountTotal);
    EXPECT_EQ(SatangTotal(Satang{45000}), r.taxTotal);
    EXPECT_EQ(RegisterStatus::Void, r.status);
    // Twenty characters fit a timestamp such as 2026-01-31T03:04:05Z.
    EXPECT_EQ(20u, r.printedAt.size());
}

// payees lists each payee once, with the address and numbers from the latest certificate that
// named that payee.
TEST_P(RegisterSearch, PayeesWithTheirLatestParticulars)
{
    // Same name and tax number as fixture run 3, with a new address.
    IssuedCertificate moved = SmallIssued(3, 9, "นาย สมชาย ใจดี");
    moved.certificate.PayeeAddress = "ที่อยู่ใหม่";
    moved.certificate.PayeeTaxNo = "3100900123456";
    moved.certificate.PayeeIdNo = "3100900123456";
    // Recorded after the fixture's certificates, so this is the latest one for that payee.
    reg_->record(moved);
    const auto all = reg_->payees();
    // Two fixture runs share a payee, and the new certificate repeats another, so five
    // certificates plus one give four payees.
    ASSERT_EQ(4u, all.size());
    const auto somchai = reg_->payees("สมชาย");
    ASSERT_EQ(1u, somchai.size());
    // The new address is the one reported; the earlier certificate's address is not.
    EXPECT_EQ((KnownPayee{"นาย สมชาย ใจดี", "ที่อยู่ใหม่", "3100900123456", "3100900123456"}), somchai[0]);
    // The second argument caps how many payees come back.
    EXPECT_EQ(2u, reg_->payees("", 2).size());
}

// The register is shared by the companies: every reading can keep to one
// payer's certificates, the payer told by its tax number, or its citizen
// number where it has none, spaces and dashes aside.
TEST_P(RegisterSearch, KeepsToOnePayer)
{
    // Records a certificate for the given payee under another payer profile, with an address of
    // its own.
    auto add = [&](std::int32_t book, std::int32_t run, const std::string& payee, const CompanyProfile& payer,
                   const std::string& address) {
        IssuedCertificate i = SmallIssued(book, run, payee);
        i.payer = payer;
        i.certificate.PayeeAddress = address;
        reg_->record(i);
    };
    // A tax number written with dashes; the register matches it as 0105500000020.
    const CompanyProfile second{"บริษัท ที่สอง จำกัด", "2 ถนนสาทร", "0-1055-00000-02-0", ""};
    // No tax number, so the citizen number identifies this payer, matched with its spaces removed
    // as 1100100200300.
    const CompanyProfile person{"นาย ผู้จ่าย", "3 ถนนพระราม", "", "1 1001 00200 30 0"};
    // A payer with no number at all is found by an empty payerNumber.
    const CompanyProfile unnumbered{"ร้าน ไม่มีเลข", "", "", ""};
    add(8, 1, "บริษัท สยามการค้า จำกัด", second, "ที่อยู่ของที่สอง");
    add(8, 2, "นาง บี", second, "ที่อยู่ บี");
    add(9, 1, "นาง บี", person, "ที่อยู่ บี ใหม่");
    add(10, 1, "นาง ซี", unnumbered, "ที่อยู่ ซี");

    using Number = std::pair<int, int>;
    struct Case {
        const char* name;
        std::optional<std::string> payer;
        std::string text;
        std::vector<Number> numbers;
    };
    // "every payer" is nullopt, not an empty string; the empty string is the case of the payer
    // with no number.
    const Case cases[] = {
        {"every payer", std::nullopt, "", {{10, 1}, {9, 1}, {8, 2}, {8, 1}, {3, 5}, {3, 4}, {3, 3}, {3, 2}, {3, 1}}},
        {"the first payer", "0105500000001", "", {{3, 5}, {3, 4}, {3, 3}, {3, 2}, {3, 1}}},
        {"a tax number written with dashes", "0105500000020", "", {{8, 2}, {8, 1}}},
        {"a citizen number where there is no tax number", "1100100200300", "", {{9, 1}}},
        {"a payer with no number", "", "", {{10, 1}}},
        {"a number no payer has", "0999999999999", "", {}},
        {"with a text the trigrams find", "0105500000020", "สยาม", {{8, 1}}},
        {"with a short text", "0105500000001", "ส", {{3, 4}, {3, 3}, {3, 1}}},
    };
    // SCOPED_TRACE adds the case name to every failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterFilter filter;
        // payerNumber is the digits alone, compared with each payer's number after its spaces and
        // dashes are removed.
        filter.payerNumber = c.payer;
        filter.text = c.text;
        std::vector<Number> numbers;
        for (const RegisterRow& row : reg_->search(filter))
            numbers.emplace_back(row.bookNo, row.runNo);
        EXPECT_EQ(c.numbers, numbers);
        // The summary applies the same payer and text conditions as the list, so its count equals
        // the number of rows listed.
        EXPECT_EQ(static_cast<std::int64_t>(c.numbers.size()), reg_->summarize(filter).count);
    }

    // A filter built in place to read the one row of the person payer.
    const std::vector<RegisterRow> person9 = reg_->search([] {
        RegisterFilter f;
        f.payerNumber = "1100100200300";
        return f;
    }());
    // Book 9 holds one certificate, the only one of this payer.
    ASSERT_EQ(1u, person9.size());
    EXPECT_EQ("นาย ผู้จ่าย", person9[0].payerName);
    // The row carries the payer's number in its compact form, without spaces.
    EXPECT_EQ("1100100200300", person9[0].payerNumber);

    // The completion: a payer's own payees, with what that payer last printed.
    std::vector<KnownPayee> ofSecond = reg_->payees({}, 0, std::string("0105500000020"));
    // Only this payer's two payees come back, though the fixture's first payer has certificates
    // too.
    ASSERT_EQ(2u, ofSecond.size());
    EXPECT_EQ("นาง บี", ofSecond[0].name);
    EXPECT_EQ("ที่อยู่ บี", ofSecond[0].address);
    // Each address is the one that this payer printed, not what another payer printed later.
    EXPECT_EQ("บริษัท สยามการค้า จำกัด", ofSecond[1].name);
    EXPECT_EQ("ที่อยู่ของที่สอง", ofSecond[1].address);
    // A text and a payer number apply together.
    EXPECT_EQ(1u, reg_->payees("สยาม", 0, std::string("0105500000020")).size());
    EXPECT_EQ(0u, reg_->payees("สมชาย", 0, std::string("0105500000020")).size());
    // A payer number with no certificates gives no payees.
    EXPECT_EQ(0u, reg_->payees({}, 0, std::string("0999999999999")).size());
    // Every payer's: นาง บี as the person last printed her.
    for (const KnownPayee& payee : reg_->payees()) {
        // Across every payer, the person payer's later certificate gives this payee's latest
        // address.
        if (payee.name == "นาง บี") {
            EXPECT_EQ("ที่อยู่ บี ใหม่", payee.address);
        }
    }
}

// The CSV export is UTF-8 with a byte order mark and CRLF line ends, quotes fields that need it,
// and writes nothing if any id is unknown.
TEST_P(RegisterSearch, ExportsCsv)
{
    // The name holds a double quote and a comma, so the field must be quoted and its quotes
    // doubled.
    IssuedCertificate quoted = SmallIssued(4, 1, "ร้าน \"ดี\", สาขา 2");
    // A newline inside a field keeps it within quotes, so one record spans two lines of the file.
    quoted.certificate.PayeeAddress = "บรรทัดหนึ่ง\nบรรทัดสอง";
    const auto id = reg_->record(quoted).id;
    const std::string out = file("export.csv");
    // Rows come out in the order of the ids given: the new certificate first, then the void run 3.
    reg_->exportCsv({id, ids_[2]}, out);
    const QByteArray csv = ReadAll(QString::fromStdString(out));
    // EF BB BF is the UTF-8 byte order mark.
    ASSERT_TRUE(csv.startsWith("\xEF\xBB\xBF"));
    // Splitting on \n leaves each \r at the end of its line, which shows the CRLF line ends.
    const QList<QByteArray> lines = csv.mid(3).split('\n');
    // The header uses the register's column names.
    EXPECT_EQ("BookNo,RunNo,version,DateOut,PayeeName,PayeeAddress,PayeeTaxNo,PayeeIdNo,TaxType,AmountTotal,"
              "TaxTotal,TaxInWords,status,printed_at\r",
              lines[0].toStdString());
    // The quoted name has its inner quotes doubled, and the address field opens a quote that the
    // next line closes.
    EXPECT_TRUE(lines[1].startsWith("4,1,1,2026-01-31,\"ร้าน \"\"ดี\"\", สาขา 2\",\"บรรทัดหนึ่ง")) << lines[1].toStdString();
    // The payee tax number is written with a leading apostrophe, and totals are plain decimals
    // such as 15000.00 and 450.00.
    EXPECT_TRUE(lines[2].startsWith("บรรทัดสอง\",'0105512345678,,7,15000.00,450.00,สี่ร้อยห้าสิบบาทถ้วน,issued,"))
        << lines[2].toStdString();
    // Run 3's line is unquoted because its fields hold no comma, quote or newline.
    EXPECT_TRUE(lines[3].startsWith("3,3,1,2026-02-15,นาย สมชาย ใจดี,")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(",void,"));
    // Header, two physical lines of the first record, one line for the second, and an empty piece
    // after the final CRLF make five.
    EXPECT_EQ(5, lines.size()); // the last line ends with CRLF too
    // Hidden files are listed too, so the export leaves no temporary file beside it; the register
    // sits in a subfolder that a file listing does not show.
    EXPECT_EQ(QStringList{"export.csv"}, QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden));

    const std::string unknown = file("unknown.csv");
    // The unknown id 999 comes after a known one, so the whole export fails rather than writing a
    // partial file.
    EXPECT_NE("(no error)", ErrorText([&] { reg_->exportCsv({ids_[0], 999}, unknown); }));
    // No file at all appears for a failed export.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(unknown))) << "no half-written export";
}

// Spaces and dashes count for nothing on either side: a tax number typed in
// its printed groups, a name typed with or without the gap after its title.
TEST_P(RegisterOn, SearchIgnoresSpacesAndDashes)
{
    // Spaces and dashes are dropped from both the search text and the stored names and tax numbers
    // before they are compared.
    CertificateRegister reg(location());
    // Records a certificate of book 1 with the given payee name and tax number.
    auto add = [&](int run, const std::string& name, const std::string& taxNo) {
        IssuedCertificate i = SmallIssued(1, run, name);
        i.certificate.PayeeTaxNo = taxNo;
        reg.record(i);
    };
    // The name has no gap after its title and the tax number has no dashes.
    add(1, "นางสาวพิมพ์ชนก ใจดี", "0105537001232");
    // The name has a gap after its title and the tax number is stored in its dashed groups.
    add(2, "นางสาว พิมพ์ชนก รักไทย", "3-1009-00123-45-6");
    add(3, "บริษัท อื่น จำกัด", "0105599999999");
    struct Case {
        const char* name;
        std::string text;
        std::vector<int> runs;
    };
    // "900-12" becomes 90012, which falls across a dash in the stored 3-1009-00123-45-6.
    const Case cases[] = {
        {"a tax number in its groups", "0-1055-37001-23-2", {1}},
        {"a tax number stored in groups, typed without", "3100900123456", {2}},
        {"a part across a group's dash", "900-12", {2}},
        {"a name typed with the gap", "นางสาว พิมพ์ชนก", {2, 1}},
        {"a name typed without it", "นางสาวพิมพ์ชนก", {2, 1}},
        {"two letters across the gap", "ว พ", {2, 1}},
        {"spaces and dashes alone are no condition", " - ", {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs with no limit (0) and with 500, and must give the same rows both ways.
        for (const int limit : {0, 500}) {
            std::vector<int> runs;
            for (const RegisterRow& row : reg.search(Filter(c.text, {}, 0, {}, limit)))
                runs.push_back(row.runNo);
            // The limit is printed with a failure, so it shows which of the two runs went wrong.
            EXPECT_EQ(c.runs, runs) << "limit " << limit;
        }
    }
    // The payee search drops spaces the same way, finding both payees whether the gap is typed or
    // not.
    EXPECT_EQ(2u, reg.payees("นางสาว พิมพ์").size());
    EXPECT_EQ(2u, reg.payees("นางสาวพิมพ์").size());
}

// summarize adds up every row a filter finds, ignoring the filter's limit and beforeId, and counts
// a missing total as zero.
TEST_P(RegisterSearch, SummarizesEveryRowAFilterFinds)
{
    IssuedCertificate large = SmallIssued(3, 6, "บริษัท สยามการค้า จำกัด");
    // Satang 123456789 is 1,234,567.89 baht.
    large.amountTotal = Satang{123456789};
    // A negative tax total must be carried into the sum with its sign.
    large.taxTotal = Satang{-5};
    reg_->record(large);
    IssuedCertificate withoutTotals = SmallIssued(3, 7, "ไม่มียอด");
    // Both totals absent: the row is counted, with nothing added to either sum.
    withoutTotals.amountTotal = std::nullopt;
    withoutTotals.taxTotal = std::nullopt;
    reg_->record(withoutTotals);

    // What the whole list adds up to, read row by row.
    auto listed = [&](RegisterFilter filter) {
        // limit 0 and beforeId 0 list every row, which is what the summary must cover.
        filter.limit = 0;
        filter.beforeId = 0;
        // The sum read row by row, to compare with the register's own summary.
        RegisterSummary sum;
        for (const RegisterRow& row : reg_->search(filter)) {
            ++sum.count;
            // An absent total adds Satang{} to the sum, which this test takes as zero.
            sum.amountTotal.value += row.amountTotal.value_or(Satang{}).value;
            sum.taxTotal.value += row.taxTotal.value_or(Satang{}).value;
        }
        return sum;
    };
    using std::chrono::January;
    // Each case reuses a filter from the list cases, including page sizes and pages that the
    // summary must ignore.
    const struct {
        const char* name;
        RegisterFilter filter;
    } cases[] = {
        {"everything", Filter()},
        {"a part of a name, by the trigram index", Filter("สยาม")},
        {"two letters", Filter("ใจ")},
        {"a part of a tax number", Filter("0105511")},
        {"a tax number as it is written, with dashes", Filter("0105-511")},
        {"a month", Filter("", std::chrono::year{2026} / January)},
        {"a return form", Filter("", {}, 7)},
        {"a status", Filter("", {}, 0, {RegisterStatus::Void})},
        {"nothing matches", Filter("ไม่มีใคร")},
        {"the list's page size is not the summary's", Filter("", {}, 0, {}, 2)},
        {"nor is the page it starts after", Paged(Filter("สยาม"), 4)},
    };
    // SCOPED_TRACE names the case on failure, since both sides of the comparison are summaries.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two sides agree when summarize applies the filter's conditions and ignores its
        // paging.
        EXPECT_EQ(listed(c.filter), reg_->summarize(c.filter));
    }
    // Two fixture rows plus the large one: 1500000×2+123456789 = 126456789 satang, and 45000×2−5 =
    // 89995 satang of tax.
    EXPECT_EQ((RegisterSummary{3, Satang{1500000 * 2 + 123456789}, Satang{45000 * 2 - 5}}),
              reg_->summarize(Filter("สยาม")));
    // A row without totals is counted once and adds zero to both totals.
    EXPECT_EQ((RegisterSummary{1, Satang{0}, Satang{0}}), reg_->summarize(Filter("ไม่มียอด")));
}

// Drafts are kept by owner key, one per owner, unrounded, and no query over the issued
// certificates sees them.
TEST_P(RegisterOn, KeepsOneDraftForEachOwnerApartFromTheIssuedCertificates)
{
    CertificateRegister reg(location());
    const std::int64_t issued = reg.record(SmallIssued(1, 1, "บริษัท ออกแล้ว จำกัด")).id;
    Certificate typed = FullIssued().certificate;
    // Book 1 run 2 is not issued; the draft must not take it.
    typed.BookNo = 1;
    typed.RunNo = 2;
    // As typed, not rounded to the satang as a printed one is.
    typed.slot(2).Amount = 0.1 + 0.2;
    typed.slot(3).Amount = 1234.5678;
    // Two owners' keys, so each draft can be shown to be apart from the other.
    const std::string a = "/home/clerk/a/COMP.TXT";
    const std::string b = "/home/clerk/b/COMP.TXT";
    // An owner with no saved draft gets nullopt, not an empty certificate.
    EXPECT_EQ(std::nullopt, reg.draft(a));
    reg.saveDraft(a, typed);
    const Certificate other = SmallIssued(9, 9, "ร่าง อีกราย").certificate;
    reg.saveDraft(b, other);
    // The unrounded amounts come back equal, so a draft is stored exactly.
    EXPECT_EQ(typed, reg.draft(a));
    // A second register on the same location reads owner b's draft, so saveDraft has committed it.
    EXPECT_EQ(other, CertificateRegister(location()).draft(b)) << "committed, as another program reads it";

    // The next save takes the place of the one before.
    typed.PayeeName = "นางสาว ฐิติรัตน์ ศรีสุข (แก้)";
    // A second save under the same owner replaces the first, not adding a row beside it.
    reg.saveDraft(a, typed);
    EXPECT_EQ(typed, reg.draft(a));
    // Owners a and b: two rows, however often a was saved.
    EXPECT_EQ(QStringList{"2"}, RawConnection(raw()).column("SELECT count(*) FROM drafts"));

    // Nothing of the issued certificates' sees a draft.
    RegisterFilter everything;
    // limit 0 lists every row, so a draft cannot hide behind a page size.
    everything.limit = 0;
    const std::vector<RegisterRow> rows = reg.search(everything);
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(issued, rows[0].id);
    // This text occurs only in the draft's payee name.
    everything.text = "ฐิติรัตน์";
    EXPECT_EQ(0u, reg.search(everything).size());
    EXPECT_EQ(0, reg.summarize(everything).count);
    // Only the issued certificate's payee is known; the draft's payee is not.
    EXPECT_EQ(1u, reg.payees().size());
    EXPECT_EQ(0u, reg.payees("ร่าง").size());
    EXPECT_EQ(std::nullopt, reg.current(kPayer, 1, 2));
    // Run 2 is free, as only a draft holds it.
    EXPECT_EQ(2, reg.firstFreeRunNo(kPayer, 1, 1));
    reg.exportCsv({issued}, file("export.csv"));
    // Two newlines: the header and the one issued row.
    EXPECT_EQ(2, ReadAll(QString::fromStdString(file("export.csv"))).count('\n')) << "the header and the issued one";

    // Clearing one owner's draft leaves the other's in place.
    reg.clearDraft(a);
    EXPECT_EQ(std::nullopt, reg.draft(a));
    EXPECT_EQ(other, reg.draft(b));
    // Clearing again finds nothing and does not throw.
    reg.clearDraft(a); // nothing there: nothing to do
}

// A stored draft that cannot be read as a certificate gives a damage error naming the register,
// not a crash or an empty draft.
TEST_P(RegisterOn, ADamagedDraftIsAClearError)
{
    CertificateRegister reg(location());
    // A valid draft first, so the raw UPDATE has a row to overwrite.
    reg.saveDraft("owner", SmallIssued(1, 1).certificate);
    // Damage of three kinds: broken JSON, a field of the wrong type, and a date that does not
    // exist.
    const struct {
        const char* name;
        const char* json;
    } cases[] = {
        {"not JSON", "{"},
        {"a text that is a number", R"({"PayeeName": 5})"},
        {"a date that is no date", R"({"PayeeName": "", "PayeeAddress": "", "PayeeTaxNo": "", "PayeeIdNo": "",
             "DateOut": "2026-02-30"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new raw connection per case, closed before the next case opens its own.
        RawConnection rawConnection(raw());
        // The UPDATE changes every draft row; there is only the one for owner.
        rawConnection.exec(QString("UPDATE drafts SET certificate = '%1'").arg(QString::fromUtf8(c.json)));
        const std::string message = ErrorText([&] { reg.draft("owner"); });
        // find returning 0 means the message begins with this text; what follows names the draft's
        // own fault.
        EXPECT_EQ(0u, message.find("The register \"" + reg.path() + "\" is damaged (a draft: ")) << message;
    }
}

// The first schema as version 1 wrote it, kept here word for word: registers
// made by that version must open in every later one.
const char* const kSchemaVersion1[] = {
    R"(CREATE TABLE certificates (
         id INTEGER PRIMARY KEY, BookNo INTEGER NOT NULL, RunNo INTEGER NOT NULL,
         version INTEGER NOT NULL CHECK (version >= 1),
         status TEXT NOT NULL CHECK (status IN ('issued', 'void', 'replaced')),
         printed_at TEXT NOT NULL, PayeeName TEXT NOT NULL, PayeeAddress TEXT NOT NULL,
         PayeeTaxNo TEXT NOT NULL, PayeeIdNo TEXT NOT NULL, DateOut TEXT, TaxType INTEGER,
         PayerCondition INTEGER, ConditionText TEXT NOT NULL, PayerName TEXT NOT NULL,
         PayerAddress TEXT NOT NULL, PayerTaxNo TEXT NOT NULL, PayerIdNo TEXT NOT NULL,
         AmountTotal TEXT, TaxTotal TEXT, TaxInWords TEXT NOT NULL, UNIQUE (BookNo, RunNo, version)))",
    R"(CREATE TABLE certificate_lines (
         certificate_id INTEGER NOT NULL REFERENCES certificates (id),
         Slot TEXT NOT NULL CHECK (length(Slot) = 2 AND Slot BETWEEN '01' AND '15'),
         Date TEXT, Amount TEXT, TaxAmount TEXT, Desp TEXT NOT NULL,
         PRIMARY KEY (certificate_id, Slot)) WITHOUT ROWID)",
    "CREATE INDEX certificates_payee ON certificates (PayeeName, PayeeTaxNo)",
    "CREATE INDEX certificates_date_out ON certificates (DateOut)",
    "CREATE INDEX certificates_tax_type ON certificates (TaxType, DateOut)",
    "CREATE INDEX certificates_status ON certificates (status)",
    R"(CREATE VIRTUAL TABLE certificate_search USING fts5 (
         PayeeName, PayeeTaxNo, content = 'certificates', content_rowid = 'id', tokenize = 'trigram'))",
    R"(CREATE TRIGGER certificates_search_insert AFTER INSERT ON certificates BEGIN
         INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo) VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
       END)",
    R"(CREATE TRIGGER certificates_search_delete AFTER DELETE ON certificates BEGIN
         INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
           VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
       END)",
    R"(CREATE TRIGGER certificates_search_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
         INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
           VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
         INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo) VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
       END)",
    "INSERT INTO certificates VALUES (7, 2, 50, 1, 'replaced', '2026-01-02T03:04:05Z', 'นาย ก', 'ที่อยู่', "
    "'1234567890123', '', '2026-01-02', 2, NULL, '', 'ผู้จ่าย', 'ที่อยู่ผู้จ่าย', '0105500000001', '', "
    "'100.00', '3.00', 'สามบาทถ้วน')",
    "INSERT INTO certificates VALUES (8, 2, 50, 2, 'issued', '2026-01-03T03:04:05Z', 'นาย ก', 'ที่อยู่', "
    "'1234567890123', '', '2026-01-03', 2, NULL, '', 'ผู้จ่าย', 'ที่อยู่ผู้จ่าย', '0105500000001', '', "
    "'1234567890123.45', '0.50', 'ห้าสิบสตางค์')",
    "INSERT INTO certificate_lines VALUES (8, '02', '2026-01-03', '1234567890123.45', '0.50', '')",
    "INSERT INTO certificate_lines VALUES (8, '15', NULL, NULL, NULL, 'ค่าบริการ')",
    "PRAGMA user_version = 1",
};

// A register written by schema 1 opens, is raised to the current schema, and goes on numbering
// versions where it stopped.
TEST_F(Register, OpensARegisterOfTheFirstSchema)
{
    // RawConnection makes only the file, so the folder must exist beforehand.
    QDir().mkpath(dir_.path() + "/mervane");
    {
        // The raw connection is closed at the end of this block, before the register opens the
        // file.
        RawConnection raw(path());
        for (const char* statement : kSchemaVersion1)
            raw.exec(statement);
    }
    CertificateRegister reg;
    // Row 8 is the issued version 2 of book 2 run 50; row 7 is its replaced version 1.
    const RegisterEntry e = reg.load(8);
    EXPECT_EQ(RegisterStatus::Issued, e.row.status);
    // The version stored by the old schema is kept as it was.
    EXPECT_EQ(2, e.row.version);
    Certificate expected;
    expected.BookNo = 2;
    expected.RunNo = 50;
    expected.PayeeName = "นาย ก";
    expected.PayeeAddress = "ที่อยู่";
    expected.PayeeTaxNo = "1234567890123";
    expected.DateOut = Ymd(2026, 1, 3);
    expected.TaxType = 2;
    // The line's text amounts are parsed into doubles, and the description is empty.
    expected.slot(2) = {Ymd(2026, 1, 3), 1234567890123.45, 0.5, {}};
    expected.slot(15).Desp = "ค่าบริการ";
    EXPECT_EQ(expected, e.issued.certificate);
    // The text 1234567890123.45 becomes satang 123456789012345, with no loss through a double.
    EXPECT_EQ(SatangTotal(Satang{123456789012345}), e.issued.amountTotal);
    // It goes on from where the old one stopped.
    IssuedCertificate reprint = e.issued;
    // A different address makes this a new version, not a reprint.
    reprint.certificate.PayeeAddress = "ที่อยู่ใหม่";
    // Versions 1 and 2 exist, so the replacement is version 3.
    EXPECT_EQ(3, reg.record(reprint, NumberReuse::Replace).version);
    EXPECT_EQ(RegisterStatus::Replaced, reg.load(8).row.status);
    // Opening has raised user_version from 1 to the current schema.
    EXPECT_EQ(CertificateRegister::currentSchemaVersion(),
              RawConnection(path()).column("PRAGMA user_version").value(0).toInt());
}

// A register of the first schema is searched as a new one is, its payees'
// texts without spaces and dashes included.
TEST_F(Register, SearchesARegisterOfTheFirstSchema)
{
    // Sets up the schema 1 file as the test above does.
    QDir().mkpath(dir_.path() + "/mervane");
    {
        RawConnection raw(path());
        for (const char* statement : kSchemaVersion1)
            raw.exec(statement);
    }
    // Opening upgrades the file before any search runs.
    CertificateRegister reg;
    struct Case {
        const char* name;
        std::string text;
        std::size_t rows;
    };
    // Rows 7 and 8 share one payee, so each matching text finds two rows, replaced or not.
    const Case cases[] = {
        {"a tax number in groups", "1-2345-67890-12-3", 2},
        {"a name without its space", "นายก", 2},
        {"two letters across the space", "ยก", 2},
        {"nothing", "ไม่มี", 0},
    };
    // Each text runs with no limit and with 500, the two ways that SearchIgnoresSpacesAndDashes
    // checks.
    for (const Case& c : cases)
        for (const int limit : {0, 500})
            EXPECT_EQ(c.rows, reg.search(Filter(c.text, {}, 0, {}, limit)).size()) << c.name << ", limit " << limit;
    // What is recorded after the change is found alike.
    IssuedCertificate later = SmallIssued(2, 51, "นาย ข");
    // A tax number one digit away from the old payee's, so the dashed search below finds only this
    // certificate.
    later.certificate.PayeeTaxNo = "1234567890124";
    reg.record(later);
    // Two letters that meet across the space in the new payee's name.
    EXPECT_EQ(1u, reg.search(Filter("ยข", {}, 0, {}, 0)).size());
    // The dashed form matches the new certificate and not the old payee.
    EXPECT_EQ(1u, reg.search(Filter("1-2345-67890-12-4")).size());
}

// A schema 1 register takes and returns drafts, and they do not add to its search rows.
TEST_F(Register, ARegisterOfTheFirstSchemaTakesDrafts)
{
    QDir().mkpath(dir_.path() + "/mervane");
    {
        RawConnection raw(path());
        for (const char* statement : kSchemaVersion1)
            raw.exec(statement);
    }
    CertificateRegister reg;
    const Certificate typed = SmallIssued(2, 51, "นาย ข").certificate;
    // The draft is saved into the upgraded file.
    reg.saveDraft("owner", typed);
    EXPECT_EQ(typed, reg.draft("owner"));
    // Only rows 7 and 8 are listed; the draft is not.
    EXPECT_EQ(2u, reg.search({}).size());
}

// A register of the first schema gives its months to the return and keeps
// the clerk's corrections and settings, as a new one does.
TEST_F(Register, ARegisterOfTheFirstSchemaServesTheReturn)
{
    // Sets up the schema 1 file as in the tests above.
    QDir().mkpath(dir_.path() + "/mervane");
    {
        RawConnection raw(path());
        for (const char* statement : kSchemaVersion1)
            raw.exec(statement);
    }
    // Opening adds whatever the return's readings and settings need.
    CertificateRegister reg;
    // Form 2, January 2026: rows 7 and 8 both match, but only the issued row 8 is returned; the
    // replaced row 7 is not.
    const auto found = reg.returnCertificates("0105500000001", 2, std::chrono::year{2026} / std::chrono::January);
    ASSERT_EQ(1u, found.size());
    // The certificate given to the return equals what load reads for the same row.
    EXPECT_EQ(reg.load(8).issued, found[0]);
    // A correction keyed by the payee's tax number.
    const PayeeParts parts{{"นาย", "ก", ""}, {}};
    // The correction is stored and read back under the same key.
    reg.savePayeeCorrection("1234567890123", parts);
    EXPECT_EQ(parts, reg.payeeCorrections().at("1234567890123"));
    ReturnSettings settings;
    settings.userId = "REG0001";
    // Return settings are kept per payer number.
    reg.saveReturnSettings("0105500000001", settings);
    // What was saved is what comes back.
    EXPECT_EQ(settings, reg.returnSettings("0105500000001"));
}

// What the schema's steps 2 to 4 added to a register of the first schema,
// as the program of schema 4 wrote it, and what that program recorded.
const char* const kSchemaVersion4[] = {
    "ALTER TABLE certificates ADD COLUMN PayeeNameKey AS (replace(replace(PayeeName, ' ', ''), '-', ''))",
    "ALTER TABLE certificates ADD COLUMN PayeeTaxNoKey AS (replace(replace(PayeeTaxNo, ' ', ''), '-', ''))",
    R"(CREATE TABLE payees (
         PayeeName TEXT NOT NULL, PayeeTaxNo TEXT NOT NULL,
         PayeeNameKey AS (replace(replace(PayeeName, ' ', ''), '-', '')),
         PayeeTaxNoKey AS (replace(replace(PayeeTaxNo, ' ', ''), '-', '')),
         PRIMARY KEY (PayeeName, PayeeTaxNo)) WITHOUT ROWID)",
    "INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) SELECT PayeeName, PayeeTaxNo FROM certificates",
    R"(CREATE TRIGGER certificates_payees_insert AFTER INSERT ON certificates BEGIN
         INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
       END)",
    R"(CREATE TRIGGER certificates_payees_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
         INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
       END)",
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
    "CREATE TABLE drafts (owner TEXT PRIMARY KEY, saved_at TEXT NOT NULL, certificate TEXT NOT NULL)",
    "CREATE INDEX certificate_lines_date ON certificate_lines (Date) WHERE Date IS NOT NULL",
    R"(CREATE TABLE payee_corrections (
         PayeeNo TEXT PRIMARY KEY, saved_at TEXT NOT NULL, Title TEXT NOT NULL, FirstName TEXT NOT NULL,
         Surname TEXT NOT NULL, Building TEXT NOT NULL, Room TEXT NOT NULL, Floor TEXT NOT NULL,
         Village TEXT NOT NULL, HouseNo TEXT NOT NULL, Moo TEXT NOT NULL, Soi TEXT NOT NULL, Street TEXT NOT NULL,
         Tambon TEXT NOT NULL, Amphur TEXT NOT NULL, Province TEXT NOT NULL, PostalCode TEXT NOT NULL) WITHOUT ROWID)",
    R"(CREATE TABLE return_settings (
         PayerNo TEXT PRIMARY KEY, saved_at TEXT NOT NULL, Branch TEXT NOT NULL, Department TEXT NOT NULL,
         Section1 INTEGER NOT NULL CHECK (Section1 IN (0, 1)), Section2 INTEGER NOT NULL CHECK (Section2 IN (0, 1)),
         Section3 INTEGER NOT NULL CHECK (Section3 IN (0, 1)),
         LargeTaxpayer INTEGER NOT NULL CHECK (LargeTaxpayer IN (0, 1)),
         BranchType TEXT NOT NULL, UserId TEXT NOT NULL) WITHOUT ROWID)",
    // The payer's tax number in groups, as a profile may hold it.
    "INSERT INTO certificates (id, BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, PayeeTaxNo, "
    "PayeeIdNo, DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo, "
    "AmountTotal, TaxTotal, TaxInWords) VALUES (9, 2, 57, 1, 'issued', '2026-02-01T03:04:05Z', 'นาง ค', 'ที่อยู่', "
    "'3-4012-00345-67-8', '', '2026-02-01', 2, NULL, '', 'ผู้จ่าย', 'ที่อยู่ผู้จ่าย', '0-1055-00000-00-1', '', "
    "'200.00', '6.00', 'หกบาทถ้วน')",
    "INSERT INTO certificate_lines VALUES (9, '01', '2026-02-01', '200.00', '6.00', '')",
    "INSERT INTO return_settings VALUES ('0105500000001', '2026-02-01T03:04:05Z', '000001', 'บัญชี', 1, 0, 1, 0, "
    "'V', 'REG9')",
    "PRAGMA user_version = 4",
};

// Builds a schema 4 file: the schema 1 statements, then the steps that led to schema 4, on one
// connection that closes when the function returns.
void WriteSchemaVersion4(const QString& path)
{
    // The folder may not exist yet; RawConnection makes only the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The raw connection writes the tables directly, not through the register.
    RawConnection raw(path);
    for (const char* statement : kSchemaVersion1)
        raw.exec(statement);
    // Order matters: the schema 4 steps alter tables that the schema 1 statements created.
    for (const char* statement : kSchemaVersion4)
        raw.exec(statement);
}

// A register of schema 4 keyed the numbers by book alone: opened, its
// certificates keep their numbers, lines, search and payees, each payer's
// numbers become its own, and the first number taken comes after its
// highest.
TEST_F(Register, ARegisterOfSchema4KeepsItsCertificatesAndNumbersGoOnAboveThem)
{
    // The schema 4 file exists before the register opens it.
    WriteSchemaVersion4(path());
    CertificateRegister reg;
    // Opening raises the schema 4 file to the current version.
    EXPECT_EQ(QStringList{QString::number(CertificateRegister::currentSchemaVersion())},
              RawConnection(path()).column("PRAGMA user_version"));
    // The upgrade leaves SQLite's own integrity check with nothing to report.
    EXPECT_EQ(QStringList{"ok"}, RawConnection(path()).column("PRAGMA integrity_check"));
    const RegisterEntry e = reg.load(9);
    // Row 9, recorded by the schema 4 program, keeps its run number 57.
    EXPECT_EQ(57, e.row.runNo);
    EXPECT_EQ((IncomeSlot{Ymd(2026, 2, 1), 200.0, 6.0, {}}), e.issued.certificate.slot(1));
    EXPECT_EQ("ค่าบริการ", reg.load(8).issued.certificate.slot(15).Desp);
    // The dashed 3-4012-00345-67-8 is found by its digits alone, so the rebuilt search index
    // covers rows written before the upgrade.
    EXPECT_EQ(1u, reg.search(Filter("3401200345678")).size()) << "the search index stays in step";
    // Rows 7, 8 and 9 are all listed.
    EXPECT_EQ(3u, reg.search({}).size());

    // Both of the old program's spellings of the payer's number are one payer.
    EXPECT_EQ(58, reg.nextRunNo("0105500000001", 2, 1));
    // The first number taken is the same 58 that nextRunNo reported.
    EXPECT_EQ(58, reg.takeRunNos("0105500000001", 2, 1, 1));
    // The dashed spelling names the same payer, so it continues at 59 and does not start over.
    EXPECT_EQ(59, reg.takeRunNos("0-1055-00000-00-1", 2, 1, 1));
    // Row 8 was recorded under the undashed payer number, and current finds it under that number.
    ASSERT_TRUE(reg.current("0105500000001", 2, 50).has_value());
    // current returns the issued version 2 of book 2 run 50, which is row 8.
    EXPECT_EQ(8, reg.current("0105500000001", 2, 50)->row.id);

    // Another payer's book 2 is its own, from number 50 on too.
    IssuedCertificate other = SmallIssued(2, 50, "นาย ง");
    // A payer with no certificates in the old file.
    other.payer.TaxNo = "0994000111222";
    // Book 2 run 50 is held by another payer, so this one's is a first version and not a conflict.
    EXPECT_EQ(1, reg.record(other).version);
    // Both payers now hold book 2 run 50, listed by payer number.
    EXPECT_EQ(std::vector<std::string>({"0105500000001", "0994000111222"}), reg.payersHolding(2, 50));
    // The payees table takes in the new certificate's payee.
    EXPECT_EQ(1u, reg.payees("นาย ง").size()) << "the payees follow the certificates";
    // The search index takes in the new row too.
    EXPECT_EQ(1u, reg.search(Filter("นายง")).size());
    // This payer's book 3 is empty, so the seed 1 is the first number.
    EXPECT_EQ(1, reg.takeRunNos("0994000111222", 3, 1, 1));

    // The return's settings keep what they held, with no signer's position.
    ReturnSettings settings;
    // The expected settings are those of the return_settings row that the schema 4 file inserted.
    settings.branch = "000001";
    settings.department = "บัญชี";
    // Section1, Section2 and Section3 were stored as 1, 0 and 1.
    settings.sections = {true, false, true};
    settings.branchType = "V";
    settings.userId = "REG9";
    // The stored row reads back as these settings.
    EXPECT_EQ(settings, reg.returnSettings("0105500000001"));
}

// Where a payer's first number of a book comes from, and the ones after it.
TEST_P(RegisterOn, TakingRunningNumbers)
{
    // A certificate already recorded for a payer, book and run.
    struct Held {
        std::string payer;
        std::int32_t book, run;
    };
    // One call of takeRunNos: the profile's number as seed, how many to take, and an optional
    // floor.
    struct Take {
        std::int32_t seed, count;
        // The lowest int32 stands for "no floor"; such takes leave the floor argument out.
        std::int32_t floor = std::numeric_limits<std::int32_t>::min();
    };
    // held and earlier are set up before the take, and first is the number the take must return.
    struct Case {
        const char* name;
        std::vector<Held> held;
        std::vector<Take> earlier;
        Take take;
        std::int32_t first;
    };
    // A second payer whose counter of the same book must not move kPayer's.
    const std::string other = "0994000111222";
    // Worked example: held 28 and 30 with seed 27 give 31; an earlier take of 3 from 27 gives
    // 27–29, so the next is 30 whatever the seed.
    const Case cases[] = {
        {"an empty book starts at the profile's number", {}, {}, {27, 1}, 27},
        {"above the highest number held", {{kPayer, 5, 28}, {kPayer, 5, 30}}, {}, {27, 2}, 31},
        {"the profile's number above the held ones", {{kPayer, 5, 3}}, {}, {27, 1}, 27},
        {"another payer's numbers are not held", {{other, 5, 40}}, {}, {27, 1}, 27},
        {"another book's numbers are not held", {{kPayer, 9, 40}}, {}, {27, 1}, 27},
        {"after the last taken, whatever the profile says", {}, {{27, 3}}, {1, 1}, 30},
        {"after the last taken, a higher profile's number too", {}, {{27, 3}}, {100, 1}, 30},
        {"above a number recorded after the last taken", {{kPayer, 5, 40}}, {{27, 3}}, {1, 1}, 41},
        {"at the floor the batch's own numbers set", {}, {{27, 1}}, {27, 1, 50}, 50},
        {"a negative profile's number", {}, {}, {-3, 2}, -3},
    };
    // SCOPED_TRACE names the case; the register is reset so each case starts empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        CertificateRegister reg(location());
        // Another payer's counter of the same book is its own.
        reg.takeRunNos(other, 5, 7, 900);
        // Earlier takes of kPayer in book 5, before the certificates are recorded.
        for (const Take& t : c.earlier)
            reg.takeRunNos(kPayer, 5, t.count, t.seed, t.floor);
        // Certificates recorded after those takes, so held numbers can lie above the last number
        // taken.
        for (const Held& h : c.held) {
            IssuedCertificate held = SmallIssued(h.book, h.run);
            held.payer.TaxNo = h.payer;
            reg.record(held);
        }
        // nextRunNo takes no floor, so it is compared only in cases without one.
        if (c.take.floor == std::numeric_limits<std::int32_t>::min()) {
            // nextRunNo reports the number that the following take returns, so it does not use
            // that number up.
            EXPECT_EQ(c.first, reg.nextRunNo(kPayer, 5, c.take.seed));
        }
        // takeRunNos returns the first of count consecutive numbers.
        EXPECT_EQ(c.first, reg.takeRunNos(kPayer, 5, c.take.count, c.take.seed, c.take.floor));
        // The next take starts right after the block just taken.
        EXPECT_EQ(c.first + c.take.count, reg.takeRunNos(kPayer, 5, 1, c.take.seed)) << "never given twice";
    }
}

// Taking numbers that would pass the largest int32 is refused, and a refused take leaves the
// counter where it was.
TEST_P(RegisterOn, NoRunningNumberPastTheLastOne)
{
    CertificateRegister reg(location());
    // 2147483647, the largest running number there is.
    const std::int32_t last = std::numeric_limits<std::int32_t>::max();
    // Three numbers from 2147483646 would need 2147483648, so the take is refused.
    EXPECT_EQ("Book 5 has no free running number from 2147483646 on.",
              ErrorText([&] { reg.takeRunNos(kPayer, 5, 3, last - 1); }));
    // Two numbers from 2147483646 fit exactly: 2147483646 and 2147483647.
    EXPECT_EQ(last - 1, reg.takeRunNos(kPayer, 5, 2, last - 1));
    // The next number would be 2147483648; the seed 1 is below the last one taken and does not
    // count.
    EXPECT_EQ("Book 5 has no free running number from 2147483648 on.",
              ErrorText([&] { reg.takeRunNos(kPayer, 5, 1, 1); }));
    // number_counters holds the last number taken, which the refused take did not move.
    EXPECT_EQ(QStringList{QString::number(last)}, RawConnection(raw()).column("SELECT RunNo FROM number_counters"))
        << "a refused take moves nothing";
}

// Two payers in one register each number their own certificates: the same
// book and running number is one certificate of each, and recording,
// replacing and voiding one leaves the other's as it is.
TEST_P(RegisterOn, EachPayerNumbersItsOwnCertificates)
{
    // Both certificates carry the same book 1, run 1 and payer fixture, apart from the payer
    // number set below.
    CertificateRegister reg(location());
    IssuedCertificate a = SmallIssued(1, 1, "นาย ก");
    IssuedCertificate b = SmallIssued(1, 1, "นาย ข");
    // A dashed tax number, which the register keys as 0994000111222.
    b.payer.TaxNo = "0-9940-00111-22-2";
    const RecordResult ra = reg.record(a);
    const RecordResult rb = reg.record(b);
    // Version 1 shows that the number belongs to this payer alone, so no earlier contents stand in
    // the way.
    EXPECT_EQ(1, rb.version) << "not a question of a different payee";
    EXPECT_EQ(ra.id, reg.current(kPayer, 1, 1)->row.id);
    EXPECT_EQ(rb.id, reg.current("0994000111222", 1, 1)->row.id);
    EXPECT_EQ(std::nullopt, reg.current("0105500000002", 1, 1));
    // kPayer holds run 1 of book 1, so its first free number is 2.
    EXPECT_EQ(2, reg.firstFreeRunNo(kPayer, 1, 1));
    // A payer with no certificates starts at 1.
    EXPECT_EQ(1, reg.firstFreeRunNo("0105500000002", 1, 1));

    a.certificate.PayeeAddress = "ที่อยู่ใหม่";
    // Replacing the first payer's certificate leaves the second payer's issued.
    EXPECT_EQ(2, reg.record(a, NumberReuse::Replace).version);
    EXPECT_EQ(RegisterStatus::Issued, reg.load(rb.id).row.status);
    // Voiding the second payer's certificate leaves the first payer's issued version 2 as it is.
    reg.markVoid(rb.id);
    EXPECT_EQ(RegisterStatus::Issued, reg.current(kPayer, 1, 1)->row.status);
    // The void number stays closed to the payer that voided it.
    EXPECT_EQ("Certificate 1/1 is void; it cannot be issued again.", ErrorText([&] { reg.record(b); }));
}

// A file stamped with a schema above the current one is refused on opening, without a single byte
// of it changed.
TEST_F(Register, RefusesARegisterOfANewerSchema)
{
    QDir().mkpath(dir_.path() + "/mervane");
    // A temporary raw connection writes only the version stamp and is closed at the end of the
    // statement.
    RawConnection(path()).exec("PRAGMA user_version = 99");
    // The bytes are read after the raw connection closes, to compare with the bytes after the
    // refusal.
    const QByteArray before = ReadAll(path());
    EXPECT_EQ("The register \"" + path().toStdString()
                  + "\" was written by a newer Mervane (schema 99); this one reads up to schema "
                  + std::to_string(CertificateRegister::currentSchemaVersion()) + ".",
              ErrorText([] { CertificateRegister reg; }));
    // The refusal wrote nothing, not even an upgrade of the stamp.
    EXPECT_EQ(before, ReadAll(path()));
}

// A register whose file is not what SQLite wrote is never written to. Opening
// reads no more than the file's start; damage further in is found by the
// first reading or writing that reaches it, and the whole file is checked
// then to say what it is.
TEST_F(Register, LeavesADamagedFileAsItIs)
{
    // Forty thousand bytes: as many as the whole file below must at least exceed.
    QByteArray randomBytes(40000, '\0');
    // A fixed seed makes the same bytes on every run.
    std::mt19937 random(7);
    for (char& c : randomBytes)
        c = static_cast<char>(random());

    // A real register file of 300 certificates, large enough that damage past its start lies
    // beyond what opening reads.
    QByteArray whole;
    {
        // The register is closed at the end of this block, before the file's bytes are read.
        CertificateRegister reg(file("whole.sqlite"));
        std::vector<IssuedCertificate> batch;
        // Distinct payee names so that each certificate adds its own data.
        for (int run = 1; run <= 300; ++run)
            batch.push_back(SmallIssued(1, run, "ผู้รับเงินคนที่ " + std::to_string(run)));
        reg.recordAll(batch);
    }
    whole = ReadAll(QString::fromStdString(file("whole.sqlite")));
    // Ensures that the cut in half and the overwritten page both fall inside the file.
    ASSERT_GT(whole.size(), 40000);
    // SQLite's database header takes the first 100 bytes.
    QByteArray header = whole.left(100);

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The overwrite replaces bytes 8192 to 12287 with 4096 random bytes and keeps the rest.
    const Case cases[] = {
        {"random bytes", randomBytes},
        {"a text file", "BookNo,RunNo\n1,2\n"},
        {"a database cut in half", whole.left(whole.size() / 2)},
        {"a database with a page overwritten", whole.left(8192) + randomBytes.left(4096) + whole.mid(12288)},
        {"the header alone", header},
    };
    for (const Case& c : cases) {
        // One damaged file is reused, and WriteAll truncates it for each case.
        const std::string damaged = file("damaged.sqlite");
        // The damaged bytes go in place before any register opens the file.
        WriteAll(QString::fromStdString(damaged), c.bytes);
        // Opening, reading and writing in turn, so damage is met by whichever step first reaches
        // it.
        const std::string error = ErrorText([&] {
            CertificateRegister reg(damaged);
            reg.search({});
            reg.record(SmallIssued(2, 1));
        });
        EXPECT_TRUE(error.starts_with("The register \"" + damaged + "\" is damaged (")) << c.name << ": " << error;
        EXPECT_TRUE(error.ends_with("). It is left as it is; move it aside to start a new register."))
            << c.name << ": " << error;
        // Not one byte changed, whatever step found the damage.
        EXPECT_EQ(c.bytes, ReadAll(QString::fromStdString(damaged))) << c.name;
        // No WAL file was created beside the damaged file either.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(damaged + "-wal"))) << c.name;
    }
}

// Programs started together on a register that does not exist yet (an
// office's first morning) all open it: SQLite answers one of two programs
// that ask for its journal at once "locked" without waiting, which used to
// fail that program's whole run now and then.
TEST_F(Register, ProgramsOpeningANewRegisterTogetherAllOpenIt)
{
    // Forty rounds of six threads make a rare clash on a new file likely to show.
    constexpr int kTrials = 40;
    constexpr int kPrograms = 6;
    // Each trial uses a new file that does not exist yet.
    for (int trial = 0; trial < kTrials; ++trial) {
        // A name of its own per trial, so no trial finds the file made by the one before.
        const std::string file = this->file(QString("together-%1.sqlite").arg(trial));
        // The latch releases all six threads at once, so their openings overlap.
        std::latch start(kPrograms);
        std::vector<std::string> errors(kPrograms);
        std::vector<std::thread> programs;
        for (int i = 0; i < kPrograms; ++i)
            programs.emplace_back([&, i] {
                // Waits until every thread has arrived, then opens.
                start.arrive_and_wait();
                errors[std::size_t(i)] = ErrorText([&] { CertificateRegister reg(file); });
            });
        for (std::thread& program : programs)
            program.join();
        for (int i = 0; i < kPrograms; ++i)
            EXPECT_EQ("(no error)", errors[std::size_t(i)]) << "trial " << trial << ", program " << i;
        // The first failing trial ends the loop, keeping the output short.
        if (::testing::Test::HasFailure())
            break;
    }
}

// A write blocked by another connection's lock fails once the busy timeout ends, with a message;
// reading goes on meanwhile.
TEST_F(Register, ALockedRegisterIsAClearErrorAfterTheBusyTimeout)
{
    // A busy timeout of 300 ms, so the blocked write gives up quickly.
    CertificateRegister reg(path().toStdString(), std::chrono::milliseconds(300));
    reg.record(SmallIssued(1, 1));
    RawConnection other(path());
    // The raw connection takes an exclusive lock, which blocks every other writer.
    other.exec("BEGIN EXCLUSIVE");
    // A write inside the open transaction, so the register sees a writer holding the file.
    other.exec("UPDATE certificates SET PayeeName = PayeeName");
    // Time taken by the refused write, checked against a bound below.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ("Cannot write to the register \"" + path().toStdString()
                  + "\". Another program holds it locked; try again in a moment.",
              ErrorText([&] { reg.record(SmallIssued(1, 2)); }));
    // The bound is far above 300 ms, so only a wait without end fails it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "it must not wait for ever";
    // Reading goes on beside the writer, from before its transaction.
    EXPECT_EQ(1u, reg.search({}).size());
    // Rolling back releases the lock, and the retried write succeeds.
    other.exec("ROLLBACK");
    // The register is not left broken by the refused write.
    EXPECT_TRUE(reg.record(SmallIssued(1, 2)).recorded);
}

// Needs root for the mount; CI runs as root. MERVANE_REQUIRE_TMPFS turns the
// skip into a failure.
class RegisterOnFullDisk : public Register {
protected:
    // Mounts a tmpfs of 256 KiB, so the disk fills after a few hundred KiB of writes.
    void SetUp() override
    {
        Register::SetUp();
        mountPoint_ = dir_.path() + "/small";
        QDir().mkpath(mountPoint_);
        // Without root the mount fails, and the test is skipped.
        if (::geteuid() != 0 || ::mount("tmpfs", mountPoint_.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0) {
            // With MERVANE_REQUIRE_TMPFS set, the missing mount fails the test instead of skipping
            // it.
            if (std::getenv("MERVANE_REQUIRE_TMPFS"))
                FAIL() << "cannot mount a small tmpfs (needs root)";
            // GTEST_SKIP ends SetUp, so mounted_ stays false and TearDown does not unmount.
            GTEST_SKIP() << "cannot mount a small tmpfs (needs root); set MERVANE_REQUIRE_TMPFS to fail instead";
        }
        mounted_ = true;
    }
    // A detaching unmount goes ahead even if a file on the mount is still open.
    void TearDown() override
    {
        // Only a mount that this fixture made is taken down.
        if (mounted_)
            ::umount2(mountPoint_.toUtf8().constData(), MNT_DETACH);
        Register::TearDown();
    }
    // Writes 1 KiB blocks to a filler file until a write comes up short, leaving the tmpfs full.
    void FillTheDisk()
    {
        QFile filler(mountPoint_ + "/filler");
        // Unbuffered, so each write reaches the file system at once and reports a full disk when
        // it happens.
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        // The loop ends on the first short or failed write.
        while (filler.write(block) == block.size()) {
        }
    }
    QString mountPoint_;
    bool mounted_ = false;
};

// Certificates are recorded until the disk fills; the failure reads as a full disk, and every
// certificate recorded before stays readable and intact.
TEST_F(RegisterOnFullDisk, FullDiskIsAClearErrorAndKeepsWhatWasRecorded)
{
    // The register lives on the small tmpfs.
    const std::string file = (mountPoint_ + "/register.sqlite").toStdString();
    std::vector<std::int64_t> recorded;
    std::string error;
    {
        CertificateRegister reg(file);
        // The 10000 bound stops the loop if the disk never fills; the first error ends it.
        for (int run = 1; run < 10000 && error.empty(); ++run) {
            try {
                IssuedCertificate i = FullIssued();
                i.certificate.RunNo = run;
                recorded.push_back(reg.record(i).id);
            } catch (const Error& e) {
                error = e.what();
            }
        }
        // At least one certificate fits before the disk is full.
        ASSERT_FALSE(recorded.empty());
        // The error names the disk as full, not as a bare I/O failure.
        EXPECT_EQ("Cannot write to the register \"" + file + "\". The disk is full.", error);
        // What was recorded before stays readable through the same connection.
        EXPECT_EQ(recorded.size(), reg.search(Filter("", {}, 0, {}, 0)).size());
    }
    // The failed write left no trace in the file.
    RawConnection raw(QString::fromStdString(file));
    // SQLite's integrity check passes on the file after the failed write.
    EXPECT_EQ(QStringList{"ok"}, raw.column("PRAGMA integrity_check"));
    // The file holds exactly the certificates whose record calls returned.
    EXPECT_EQ(QString::number(recorded.size()), raw.column("SELECT count(*) FROM certificates").value(0));
}

// With the disk already full, creating the register fails as a full disk.
TEST_F(RegisterOnFullDisk, NoRoomToCreateTheRegister)
{
    // Buffered writes here, so each write must be flushed to find out whether it fit.
    QFile filler(mountPoint_ + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // A buffered write can succeed into memory; flush fails when the disk has no room for the
    // bytes.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // Closed so no buffered bytes are left to write later.
    filler.close();
    const std::string file = (mountPoint_ + "/register.sqlite").toStdString();
    // The register is opened on a file that does not exist on the full disk.
    const std::string error = ErrorText([&] { CertificateRegister reg(file); });
    EXPECT_EQ("Cannot write to the register \"" + file + "\". The disk is full.", error);
}

// Reading the register needs room too: the log's shared index is made again
// when it is missing (a copied register, a program that ended before it
// made it), and on a full disk that fails as an I/O error of SQLite's.
TEST_F(RegisterOnFullDisk, AFullDiskIsNamedWhenReading)
{
    // The register is made and written while there is room.
    const std::string file = (mountPoint_ + "/register.sqlite").toStdString();
    {
        CertificateRegister reg(file);
        reg.record(SmallIssued(1, 1));
    }
    // Removing the -shm file makes the next opening build the shared index again.
    QFile::remove(QString::fromStdString(file + "-shm"));
    // Fills the disk, so that rebuild has no room.
    FillTheDisk();
    // Opening only for reading fails, and the message says the disk is full.
    EXPECT_EQ("Cannot read the register \"" + file + "\". The disk is full.",
              ErrorText([&] { CertificateRegister reg(file); }));
}

// A register whose folder takes no new files: its permissions, or for root
// (whom permissions do not stop) a file system mounted read-only.
class RegisterInReadOnlyFolder : public Register {
protected:
    // Makes a register in a folder, then takes away the folder's write access: a read-only remount
    // as root, or permissions otherwise.
    void SetUp() override
    {
        Register::SetUp();
        folder_ = dir_.path() + "/readonly";
        QDir().mkpath(folder_);
        const QByteArray mountPoint = folder_.toUtf8();
        // Root passes permission checks, so for root only a read-only mount stops writing.
        if (::geteuid() == 0) {
            // Without a tmpfs mount the root case cannot be shown, and the test is skipped.
            if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=1m") != 0)
                GTEST_SKIP() << "cannot mount a tmpfs";
            mounted_ = true;
        }
        {
            // Written while the folder is still writable, then closed at the end of the block.
            CertificateRegister reg(file());
            reg.record(SmallIssued(1, 1));
        }
        // Bytes of the register before the folder turns read-only, for the comparison after the
        // test.
        before_ = ReadAll(QString::fromStdString(file()));
        // Remounting read-only keeps the file that was written.
        if (mounted_)
            ASSERT_EQ(0, ::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"));
        else
            ASSERT_TRUE(QFile::setPermissions(folder_, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Restores write access, so the temporary folder can be deleted; a mount is detached instead.
    void TearDown() override
    {
        // Undoes whichever of the two SetUp applied.
        if (mounted_)
            ::umount2(folder_.toUtf8().constData(), MNT_DETACH);
        else
            QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        Register::TearDown();
    }
    // The register's path inside the read-only folder.
    std::string file() const { return (folder_ + "/register.sqlite").toStdString(); }
    QString folder_;
    QByteArray before_;
    bool mounted_ = false;
};

// A register in a folder that takes no new files fails with a message naming the folder, and the
// file keeps every byte.
TEST_F(RegisterInReadOnlyFolder, SaysTheFolderIsReadOnly)
{
    const std::string error = ErrorText([&] {
        CertificateRegister reg(file());
        reg.search({});
        reg.record(SmallIssued(1, 2));
    });
    // Only the end is checked, since whether a read or the write fails first decides how the
    // message starts.
    EXPECT_TRUE(error.ends_with("the register \"" + file() + "\". The folder is read-only.")) << error;
    // The file is unchanged, whichever step failed.
    EXPECT_EQ(before_, ReadAll(QString::fromStdString(file())));
}

// Read-only on purpose: no write bit at all. Root, whom permissions do not
// stop, is refused all the same, and reads it as anyone does.
TEST_F(Register, AFileWithoutWriteBitsIsReadOnlyEvenForRoot)
{
    {
        // A default register with one certificate, closed before its permissions change.
        CertificateRegister reg;
        reg.record(SmallIssued(1, 1));
    }
    // No write bit for anyone: mode 0444.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // The bytes before the refused write, for the comparison at the end.
    const QByteArray before = ReadAll(path());
    CertificateRegister reg;
    // Reading works on the read-only file.
    EXPECT_EQ(1u, reg.search({}).size());
    // Writing is refused with a message about the file, not the folder.
    EXPECT_EQ("Cannot write to the register \"" + path().toStdString() + "\". The file is read-only.",
              ErrorText([&] { reg.record(SmallIssued(1, 2)); }));
    EXPECT_EQ(1u, reg.search({}).size());
    EXPECT_EQ(before, ReadAll(path()));
}

// The program made every table it reads; one that is gone was taken from the
// file, and the file is damaged, not merely unreadable.
TEST_F(Register, AMissingTableIsDamage)
{
    // Each table in turn: a fresh register, the table dropped, then a new opening.
    for (const char* table : {"certificates", "certificate_lines", "payees"}) {
        SCOPED_TRACE(table);
        // Removes the previous case's file, so each case begins from an empty register.
        QFile::remove(path());
        {
            CertificateRegister reg;
            reg.record(SmallIssued(1, 1));
        }
        // The raw connection drops the table and closes at the end of the statement.
        RawConnection(path()).exec(QString("DROP TABLE ") + table);
        // The error names the missing table and leaves the file as it is.
        EXPECT_EQ("The register \"" + path().toStdString() + "\" is damaged (its table " + table
                      + " is missing). It is left as it is; move it aside to start a new register.",
                  ErrorText([] { CertificateRegister reg; }));
    }
}

} // namespace
} // namespace mervane
