// The register's exports read back as a spreadsheet reads them (Gnumeric's
// ssconvert) and as another program reads the CSV; written by the register,
// by mervane-print --export; from a register file and from one on the tests'
// PostgreSQL server alike.
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "register/Register.h"
#include "register_certificates.h"
#include "register_server.h"
#include "test_support.h"

namespace mervane {
namespace {

using testing::Backend;
using testing::ErrorText;
using testing::SmallIssued;
using testing::Ymd;

// Returns the file's bytes undecoded. Callers decode UTF-8 themselves and, for a CSV export, drop
// its first three bytes first.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// A spreadsheet's day number: days since 30 December 1899.
QString SerialDay(int y, int m, int d) { return QString::number(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

// A sheet as rows of cells, found by the heading over their column.
struct Sheet {
    // Row 0 holds the headings. Data rows follow from row 1, in the order the export wrote them.
    std::vector<QStringList> rows;
    // Finds the heading's column in row 0 and returns that column of the given row. An unknown
    // heading, a row past the end or a row too short for the column returns the marker "(no
    // cell)", so a failed comparison shows a readable value instead of indexing out of range.
    QString cell(int row, const QString& heading) const
    {
        // An empty sheet has no heading row, so every lookup falls through to the marker.
        const qsizetype column = rows.empty() ? -1 : rows[0].indexOf(heading);
        if (column < 0 || row >= static_cast<int>(rows.size()) || column >= rows[row].size())
            return QStringLiteral("(no cell)");
        return rows[row][column];
    }
};

// Whether ssconvert is there; when it is not, the test is skipped, unless
// MERVANE_REQUIRE_SSCONVERT says it must run.
bool HaveSsconvert() { return !QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty(); }

// The do/while(false) makes the macro one statement, even after an if. FAIL and GTEST_SKIP both
// return from the enclosing function, so the macro only works written directly in a test body.
// When the variable is set, the FAIL returns before the skip is reached.
#define REQUIRE_SSCONVERT()                                                                                            \
    do {                                                                                                               \
        if (!HaveSsconvert()) {                                                                                        \
            if (!qEnvironmentVariableIsEmpty("MERVANE_REQUIRE_SSCONVERT"))                                             \
                FAIL() << "ssconvert is not installed and MERVANE_REQUIRE_SSCONVERT is set";                           \
            GTEST_SKIP() << "ssconvert (gnumeric) is not installed: the exports are not read as a spreadsheet";        \
        }                                                                                                              \
    } while (false)

// The cells as Gnumeric reads the file. Raw: each value itself (a number in
// full, a date as its day number, a text as it is); otherwise as the cell's
// format shows it.
Sheet ReadAsSpreadsheet(const QString& file, bool raw)
{
    // Each reading mode writes beside the input with its own suffix, so the raw and shown readings
    // of one file don't overwrite each other. The text file is removed once read.
    const QString out = file + (raw ? ".raw.txt" : ".shown.txt");
    // Gnumeric's text exporter joins cells with ';', never quotes and ends lines with '\n', so a
    // plain split recovers the cells. This relies on no fixture text holding ';' or a line break.
    QStringList args;
    args << "-T"
         << "Gnumeric_stf:stf_assistant"
         << "-O" << QStringLiteral("format=%1 separator=; quoting-mode=never eol=unix").arg(raw ? "raw" : "preserve")
         << file << out;
    QProcess p;
    p.start(QStringLiteral("ssconvert"), args);
    p.waitForFinished(60000);
    // The exit code is checked with EXPECT rather than ASSERT, so a failed conversion still goes
    // on to compare cells, with ssconvert's stderr in the failure message.
    EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
    Sheet sheet;
    // SkipEmptyParts drops the empty piece after the final '\n'. The row count is thus the heading
    // row plus one row per exported version.
    for (const QString& line : QString::fromUtf8(ReadAll(out)).split('\n', Qt::SkipEmptyParts))
        sheet.rows.push_back(line.split(';'));
    QFile::remove(out);
    return sheet;
}

// Fields that a spreadsheet would take for formulas or numbers, each kind in
// a column of its own, and every status; exported in this order.
class RegisterExports : public ::testing::Test {
protected:
    // Sqlite by default, and RegisterExport overrides it with the test parameter. SetUp calls this
    // after construction, so the override is the one reached.
    virtual Backend backend() const { return Backend::Sqlite; }
    // Records five versions whose ids go into ids_ in recording order. Exporting ids_ therefore
    // puts ids_[n-1] in row n. The second argument of SmallIssued is the running number the CSV
    // export shows: here 1, 2, 3, 3 and 4.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        if (backend() == Backend::Postgres) {
            const std::optional<std::string> server = testing::TestServer();
            // With no server given, SetUp returns before any register is opened.
            if (!server)
                return;
            database_.emplace(*server);
        }
        // location() reads database_, so for Postgres the database must be in place before the
        // register is opened.
        reg_.emplace(location());
        IssuedCertificate formula = SmallIssued(1, 1, "=1+1");
        // -123450 satang is the negative total a sheet reads raw as -1234.5 and the CSV writes as
        // -1234.50.
        formula.amountTotal = Satang{-123450};
        ids_.push_back(reg_->record(formula).id);

        // Run 2 carries the '@' name, an address beginning with '-', the whole ID number, a
        // different TaxType and a February date. It is then voided, which makes row 2's status
        // void and puts it alone in the February export.
        IssuedCertificate at = SmallIssued(1, 2, "@SUM(A1)");
        at.certificate.PayeeAddress = "-5 ซอยหนึ่ง";
        at.certificate.PayeeTaxNo = "0994000165510";
        at.certificate.PayeeIdNo = "3100900123456";
        at.certificate.TaxType = 3;
        at.certificate.DateOut = Ymd(2026, 2, 1);
        ids_.push_back(reg_->record(at).id);
        reg_->markVoid(ids_.back());

        // The second record reuses running number 3 with NumberReuse::Replace. The first becomes
        // replaced (row 3), and the second is its version 2 (row 4).
        ids_.push_back(reg_->record(SmallIssued(1, 3, "+1+1")).id);
        ids_.push_back(reg_->record(SmallIssued(1, 3, "-1+1"), NumberReuse::Replace).id);

        // Run 4 leaves every optional field empty: tax number, date, form and both amounts. Its
        // name begins with an apostrophe of its own, which the CSV guard doubles.
        IssuedCertificate bare = SmallIssued(1, 4, "'ร้าน ข");
        bare.certificate.PayeeTaxNo.clear();
        bare.certificate.DateOut = std::nullopt;
        bare.certificate.TaxType = 0;
        bare.amountTotal = std::nullopt;
        bare.taxTotal = std::nullopt;
        ids_.push_back(reg_->record(bare).id);
    }
    // Every path lives in the temporary directory, so it all goes with the fixture, and the
    // failed-export test can compare its full listing.
    QString file(const QString& name) const { return dir_.filePath(name); }
    // The register's file, or its database's URL.
    std::string location() const
    {
        // The SQLite file sits at mervane/register.sqlite under the temporary directory. That is
        // the same path mervane-print uses under XDG_DATA_HOME, so RunPrint finds it with dataHome
        // alone.
        return database_ ? database_->url() : (dir_.path() + "/mervane/register.sqlite").toStdString();
    }

    QTemporaryDir dir_;
    // Set only for the Postgres backend; location() chooses the URL by whether it is set.
    std::optional<testing::ServerDatabase> database_;
    std::optional<CertificateRegister> reg_;
    std::vector<std::int64_t> ids_;
};

// Runs every TEST_P once per backend, with the parameter reaching SetUp through backend().
class RegisterExport : public RegisterExports, public ::testing::WithParamInterface<Backend> {
protected:
    Backend backend() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Backends, RegisterExport, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         testing::BackendName);

struct CellCase {
    const char* what;
    int row; // 1 for the first exported version
    const char* heading;
    // The expected raw value from ssconvert, or the field as split from the CSV text.
    QString raw;
    // Only a null QString, written {}, skips the check. An empty "" is not null and requires the
    // cell itself to be empty.
    QString shown; // none: not checked
};

// Each case runs under its own trace. The raw sheet is always compared; the shown sheet only when
// one is given and the case's shown value is not null.
void ExpectCells(const Sheet& raw, const std::optional<Sheet>& shown, const std::vector<CellCase>& cases)
{
    for (const CellCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.raw.toStdString(), raw.cell(c.row, QString::fromUtf8(c.heading)).toStdString());
        if (shown && !c.shown.isNull()) {
            EXPECT_EQ(c.shown.toStdString(), shown->cell(c.row, QString::fromUtf8(c.heading)).toStdString());
        }
    }
}

// Reads the workbook twice: raw to see each cell's stored type, shown to see its display format.
TEST_P(RegisterExport, XlsxCellsAreTypedUnderThaiHeadings)
{
    REQUIRE_SSCONVERT();
    const QString xlsx = file("register.xlsx");
    reg_->exportXlsx(ids_, xlsx.toStdString());
    const Sheet raw = ReadAsSpreadsheet(xlsx, true);
    const Sheet shown = ReadAsSpreadsheet(xlsx, false);
    // One heading row plus the five recorded versions.
    ASSERT_EQ(6u, raw.rows.size());
    // Text beginning with =, @, + or - reads back unchanged in both modes, so it was stored as
    // text, not as a formula. Amounts read raw without trailing zeros and shown with two decimals;
    // for example, -123450 satang is raw -1234.5 and shown as −1,234.50.
    const std::vector<CellCase> cases{
        {"a tax number keeps its leading zero", 1, "เลขประจำตัวผู้เสียภาษีอากร", "0105512345678", "0105512345678"},
        {"an ID number stays whole", 2, "เลขประจำตัวประชาชน", "3100900123456", "3100900123456"},
        {"= stays text", 1, "ผู้ถูกหักภาษี ณ ที่จ่าย", "=1+1", "=1+1"},
        {"@ stays text", 2, "ผู้ถูกหักภาษี ณ ที่จ่าย", "@SUM(A1)", "@SUM(A1)"},
        {"+ stays text", 3, "ผู้ถูกหักภาษี ณ ที่จ่าย", "+1+1", "+1+1"},
        {"- stays text", 4, "ผู้ถูกหักภาษี ณ ที่จ่าย", "-1+1", "-1+1"},
        {"an apostrophe is part of the text", 5, "ผู้ถูกหักภาษี ณ ที่จ่าย", "'ร้าน ข", "'ร้าน ข"},
        {"an address beginning with -", 2, "ที่อยู่", "-5 ซอยหนึ่ง", "-5 ซอยหนึ่ง"},
        // Gnumeric shows the minus sign as U+2212.
        {"a negative amount is a number", 1, "จำนวนเงิน", "-1234.5", QStringLiteral("\u22121,234.50")},
        {"an amount with two decimals", 1, "ภาษีที่หัก", "450", "450.00"},
        {"no amount, no cell", 5, "จำนวนเงิน", "", ""},
        {"a date is a date", 1, "วันที่ออก", SerialDay(2026, 1, 31), "31/01/2026"},
        {"no date, no cell", 5, "วันที่ออก", "", ""},
        {"numbers are numbers", 4, "ฉบับที่", "2", "2"},
        {"issued", 1, "สถานะ", "ออกแล้ว", "ออกแล้ว"},
        {"void", 2, "สถานะ", "ยกเลิก", "ยกเลิก"},
        {"replaced", 3, "สถานะ", "ถูกแทนที่", "ถูกแทนที่"},
        {"the return form by its name", 1, "แบบ", "ภงด.53", "ภงด.53"},
        {"another form", 2, "แบบ", "ภงด.2", "ภงด.2"},
        {"no form chosen", 5, "แบบ", "", ""},
        {"the tax in words", 1, "ภาษีที่หัก (ตัวอักษร)", "สี่ร้อยห้าสิบบาทถ้วน", {}},
    };
    ExpectCells(raw, shown, cases);
    // The moment of printing is a date and time: a day number and its fraction.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"))
                    .match(raw.cell(1, QStringLiteral("พิมพ์เมื่อ")))
                    .hasMatch())
        << raw.cell(1, QStringLiteral("พิมพ์เมื่อ")).toStdString();
}

// The spreadsheet consumes the CSV's guard apostrophes. Guarded numbers and formula-like names
// read back as plain text, and the doubled apostrophe of row 5 reads back as one.
TEST_P(RegisterExport, CsvTextsStayTextAndNumbersNumbersInASpreadsheet)
{
    REQUIRE_SSCONVERT();
    const QString csv = file("register.csv");
    reg_->exportCsv(ids_, csv.toStdString());
    const Sheet raw = ReadAsSpreadsheet(csv, true);
    ASSERT_EQ(6u, raw.rows.size());
    const std::vector<CellCase> cases{
        {"a tax number keeps its leading zero", 1, "PayeeTaxNo", "0105512345678", {}},
        {"an ID number stays whole", 2, "PayeeIdNo", "3100900123456", {}},
        {"= stays text", 1, "PayeeName", "=1+1", {}},
        {"@ stays text", 2, "PayeeName", "@SUM(A1)", {}},
        {"+ stays text", 3, "PayeeName", "+1+1", {}},
        {"- stays text", 4, "PayeeName", "-1+1", {}},
        {"an apostrophe is part of the text", 5, "PayeeName", "'ร้าน ข", {}},
        {"an address beginning with -", 2, "PayeeAddress", "-5 ซอยหนึ่ง", {}},
        {"a negative amount is a number", 1, "AmountTotal", "-1234.5", {}},
        {"a date is a date", 1, "DateOut", SerialDay(2026, 1, 31), {}},
        {"the status in the field's words", 2, "status", "void", {}},
    };
    ExpectCells(raw, std::nullopt, cases);
}

// Another program splits the lines and drops the apostrophe that begins a
// text field; the amounts and dates are as the register keeps them.
TEST_P(RegisterExport, CsvFieldsForOtherPrograms)
{
    const QString csv = file("register.csv");
    reg_->exportCsv(ids_, csv.toStdString());
    // Drops the first three bytes, then splits on CRLF and each line on ','. This works because no
    // field here holds a comma, a quote or a line break.
    const QStringList lines = QString::fromUtf8(ReadAll(csv).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(6, lines.size());
    Sheet sheet;
    for (const QString& line : lines)
        sheet.rows.push_back(line.split(','));
    // The guard is one apostrophe before the tax and ID numbers, before any text beginning with =,
    // @, + or -, and before an apostrophe, which doubles it. Plain text, empty fields and amounts
    // get none. Amounts keep two decimals here, so -123450 satang is -1234.50.
    const std::vector<CellCase> cases{
        {"a tax number", 1, "PayeeTaxNo", "'0105512345678", {}},
        {"no tax number", 5, "PayeeTaxNo", "", {}},
        {"an ID number", 2, "PayeeIdNo", "'3100900123456", {}},
        {"=", 1, "PayeeName", "'=1+1", {}},
        {"@", 2, "PayeeName", "'@SUM(A1)", {}},
        {"+", 3, "PayeeName", "'+1+1", {}},
        {"-", 4, "PayeeName", "'-1+1", {}},
        {"an apostrophe of the text's own", 5, "PayeeName", "''ร้าน ข", {}},
        {"an address beginning with -", 2, "PayeeAddress", "'-5 ซอยหนึ่ง", {}},
        {"a plain text", 1, "PayeeAddress", "99 ถนนสุขุมวิท กรุงเทพมหานคร", {}},
        {"a negative amount is never guarded", 1, "AmountTotal", "-1234.50", {}},
        {"an amount", 1, "TaxTotal", "450.00", {}},
        {"a date", 1, "DateOut", "2026-01-31", {}},
        {"the return form's number", 1, "TaxType", "7", {}},
    };
    ExpectCells(sheet, std::nullopt, cases);
}

TEST_P(RegisterExport, AFailedExportLeavesNothingBehind)
{
    const QString existing = file("kept.xlsx");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier export");
    }
    // A directory with an .xlsx name passes the extension check, so the failure comes from
    // creating the file.
    QDir().mkpath(file("folder.xlsx"));
    struct Case {
        const char* name;
        std::string target;
        std::vector<std::int64_t> ids;
        std::string error;
    };
    // An empty expected error only requires that the export fails. The first case mixes a recorded
    // id with 999, so nothing may be written even though some versions exist.
    const Case cases[] = {
        {"an unknown version, to a new file", file("new.xlsx").toStdString(), {ids_[0], 999}, ""},
        {"an unknown version, over an earlier export", existing.toStdString(), {999}, ""},
        {"a folder",
         file("folder.xlsx").toStdString(),
         {ids_[0]},
         "Cannot create file \"" + file("folder.xlsx").toStdString() + "\". Is a directory"},
        {"neither xlsx nor csv",
         file("register.txt").toStdString(),
         {ids_[0]},
         "Cannot create file \"" + file("register.txt").toStdString() + "\". Its name must end in .xlsx or .csv"},
    };
    // Hidden entries are listed too, so a leftover temporary file from a failed write would change
    // the listing.
    const QStringList before = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "(no error)" is what ErrorText gives when the call returns normally, as the next check
        // shows.
        const std::string error = ErrorText([&] { reg_->exportFile(c.ids, c.target); });
        EXPECT_NE("(no error)", error);
        if (!c.error.empty()) {
            EXPECT_EQ(c.error, error);
        }
        EXPECT_EQ(before, QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        EXPECT_EQ(QByteArray("an earlier export"), ReadAll(existing));
    }
    // The same target, with every id, now succeeds and replaces the earlier bytes. The unchanged
    // listing shows the write left nothing beside the file.
    reg_->exportFile(ids_, existing.toStdString());
    EXPECT_TRUE(ReadAll(existing).startsWith("PK\x03\x04")) << "a zip file, as every XLSX is";
    EXPECT_EQ(before, QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// Only the final extension counts, in any case. A name without a dot, ".xls", and a further
// extension after ".csv" all give no format.
TEST(ExportFormat, ByTheExtensionInAnyCase)
{
    struct Case {
        const char* file;
        std::optional<ExportFormat> format;
    };
    const Case cases[] = {
        {"register.xlsx", ExportFormat::Xlsx},
        {"/tmp/ทะเบียน.XLSX", ExportFormat::Xlsx},
        {"register.csv", ExportFormat::Csv},
        {"a.b.Csv", ExportFormat::Csv},
        {"register", std::nullopt},
        {"register.xls", std::nullopt},
        {"xlsx", std::nullopt},
        {"register.csv.txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(c.format, ExportFormatOf(c.file));
    }
}

// ---- mervane-print --export ------------------------------------------------

struct Outcome {
    int exitCode = -1;
    std::string err;
};

// A register `location` other than the file under `dataHome` is given as
// MERVANE_REGISTER.
Outcome RunPrint(const QStringList& args, const QString& dataHome, const std::string& location = {})
{
    // XDG_DATA_HOME points the program at dataHome, where the SQLite register lives as
    // mervane/register.sqlite. Only a server location is passed through MERVANE_REGISTER; an empty
    // or file location sets nothing more.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    if (IsServerRegister(location))
        env.insert(QStringLiteral("MERVANE_REGISTER"), QString::fromStdString(location));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MERVANE_PRINT_EXE), args);
    p.waitForFinished(60000);
    // Only stderr is kept; each test reads the exports from their files.
    return {p.exitCode(), p.readAllStandardError().toStdString()};
}

// The running numbers in a CSV export, in its order.
std::vector<int> CsvRuns(const QString& csv)
{
    // Skips the heading line and takes each data line's second comma-separated field as an int.
    std::vector<int> runs;
    const QStringList lines = QString::fromUtf8(ReadAll(csv).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i)
        runs.push_back(lines[i].section(',', 1, 1).toInt());
    return runs;
}

// mervane-print lists versions newest first. A month keeps only versions dated in it, so January
// drops run 2 (February) and run 4 (no date), giving {3, 3, 1}. Buddhist-era 2569 minus 543 is
// 2026, so 1/2569 selects the same month.
TEST_P(RegisterExport, MervanePrintWritesTheRegisterOrAMonthOfIt)
{
    struct Case {
        const char* name;
        QStringList args;
        std::vector<int> runs; // newest first
    };
    const Case cases[] = {
        {"every version", {"--export", file("all.csv")}, {4, 3, 3, 2, 1}},
        {"a month", {"--export", file("jan.csv"), "--month", "01/2026"}, {3, 3, 1}},
        {"a month in the Buddhist era", {"--month", "1/2569", "--export", file("jan-be.csv")}, {3, 3, 1}},
        {"a month without certificates", {"--export", file("none.csv"), "--month", "03/2026"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunPrint(c.args, dir_.path(), location());
        ASSERT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ("", r.err);
        // The output path is the argument after --export, wherever that flag stands.
        EXPECT_EQ(c.runs, CsvRuns(c.args[c.args.indexOf("--export") + 1]));
    }
    // February holds only the voided run 2, so the sheet has a heading row and one data row. The
    // uppercase .XLSX still yields a zip file.
    const Outcome r = RunPrint({"--export", file("feb.XLSX"), "--month", "02/2026"}, dir_.path(), location());
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_TRUE(ReadAll(file("feb.XLSX")).startsWith("PK\x03\x04"));
    // Without ssconvert this reading is skipped, and the zip signature above is the only content
    // check.
    if (HaveSsconvert()) {
        const Sheet sheet = ReadAsSpreadsheet(file("feb.XLSX"), true);
        ASSERT_EQ(2u, sheet.rows.size());
        EXPECT_EQ("@SUM(A1)", sheet.cell(1, QStringLiteral("ผู้ถูกหักภาษี ณ ที่จ่าย")).toStdString());
    }
}

// Uses the unparameterised fixture, so only SQLite. Each bad command line must exit 1, give its
// message as the first stderr line and leave out.csv unwritten.
TEST_F(RegisterExports, MervanePrintExportCommandLineErrors)
{
    const QString out = file("out.csv");
    struct Case {
        const char* name;
        QStringList args;
        std::string firstLine;
    };
    const Case cases[] = {
        {"neither xlsx nor csv",
         {"--export", file("out.pdf")},
         "mervane-print: --export writes FILE.xlsx or FILE.csv, not \"" + file("out.pdf").toStdString() + "\""},
        {"an input besides",
         {"--export", out, "batch.json"},
         "mervane-print: --export writes the register and nothing else; it takes only --month"},
        {"a PDF besides",
         {"--export", out, "--pdf", file("out.pdf")},
         "mervane-print: --export writes the register and nothing else; it takes only --month"},
        {"a profile besides",
         {"--profile", file("COMP.TXT"), "--export", out},
         "mervane-print: --export writes the register and nothing else; it takes only --month"},
        {"no such month",
         {"--export", out, "--month", "13/2026"},
         "mervane-print: --month takes MM/YYYY, such as 01/2026, not \"13/2026\""},
        {"a month as a date",
         {"--export", out, "--month", "2026-01"},
         "mervane-print: --month takes MM/YYYY, such as 01/2026, not \"2026-01\""},
        {"a month without --export",
         {"--month", "01/2026", "--pdf", file("out.pdf"), "batch.json"},
         "mervane-print: --month applies to --export only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = RunPrint(c.args, dir_.path());
        EXPECT_EQ(1, r.exitCode);
        // Compares stderr only up to its first newline.
        EXPECT_EQ(c.firstLine, r.err.substr(0, r.err.find('\n')));
        EXPECT_FALSE(QFile::exists(out));
    }
    // A register that was never made is not made by asking for it.
    QTemporaryDir empty;
    const Outcome r = RunPrint({"--export", out}, empty.path());
    EXPECT_EQ(1, r.exitCode);
    EXPECT_EQ("mervane-print: Cannot open the register \"" + empty.path().toStdString()
                  + "/mervane/register.sqlite\". Nothing has been recorded yet\n",
              r.err);
    EXPECT_FALSE(QFile::exists(empty.filePath("mervane")));
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace
} // namespace mervane
