/*
 * Runs the mervane-print executable as a child process and checks three things: its exit code, the
 * exact text it writes to standard error, and which files it leaves behind. Each test builds a
 * command line from the shared print test data, or from JSON written into a temporary folder, and
 * runs it through runPrint or runPrintWithData. Runs with --record point XDG_DATA_HOME at a
 * temporary folder so the register is created there. PrintRegister then reads that register back
 * through CertificateRegister as rows, oldest first. Printed PDFs are read back with PdfText and
 * matched through looseThai, so where text extraction places Thai marks does not matter.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRawFont>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "model/Cp874.h"
#include "model/OneLineText.h"
#include "qt_test_support.h"
#include "register/Register.h"
#include "render/PageFonts.h"

namespace {

// TEST_DATA_DIR is a compile-time string literal and kData ends in a slash, so a fixture name such
// as "COMP.TXT" can be appended directly to form its full path.
const QString kData = QStringLiteral(TEST_DATA_DIR "/print/");

// Holds what one run of the tool left behind. exitCode starts at -1 so that a value which was
// never filled in cannot pass for success (0) or for the refusal code (1) that the tests expect.
struct Outcome {
    int exitCode = -1;
    QString err;
    QString out;
};

// Starts the built executable named by MERVANE_PRINT_EXE with the given arguments and waits up to
// 60 seconds. It reads both streams only after that wait, so a finished run's whole output is
// compared. Both streams are decoded as UTF-8, which is what lets the Thai payee names and
// messages compare as QStrings.
Outcome runPrint(const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(MERVANE_PRINT_EXE));
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(p.readAllStandardOutput())};
}

// Text extraction from a PDF places Thai marks above and below the line as
// separate glyphs, sometimes out of order; compare base letters only.
QString looseThai(const QString& text)
{
    QString out;
    for (QChar c : text) {
        // Each QChar is one UTF-16 unit. The private-use range U+F700..U+F71F therefore compares
        // unit by unit, and a character outside the BMP passes through as two surrogate units,
        // neither of which is dropped.
        const char16_t u = c.unicode();
        // U+F700..U+F71F: the fonts' private shifted forms of the same marks.
        if (c.isSpace() || u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E)
            || (u >= 0xF700 && u <= 0xF71F))
            continue;
        // U+0E33 becomes U+0E32. Extraction may split U+0E33 into U+0E4D followed by U+0E32; the
        // range above drops U+0E4D, so both spellings reduce to the single U+0E32 and still
        // compare equal.
        out += u == 0x0E33 ? QChar(0x0E32) : c;
    }
    return out;
}

// Loosens the page and the expected text in the same way, so the expectation may be written with
// its marks and spaces. For example, "201.00" still matches when the -layout output puts wide gaps
// inside a line, because spaces are removed on both sides.
bool shows(const QString& page, const QString& text) { return looseThai(page).contains(looseThai(text)); }

} // namespace

// Each fixture file must be refused with exit code 1 and one line on stderr, and must leave the
// output folder empty.
TEST(MervanePrint, BadInputGivesOneLineAndNoOutput)
{
    struct Case {
        const char* file;
        // The message is appended straight after the input path. Syntax faults therefore read
        // ":line:column: ...", and field faults read ": certificate N: " followed by the dotted
        // key path, with slots written as two-digit keys.
        const char* message; // after "mervane-print: <path>"
    } cases[] = {
        {"bad-syntax.json", ":3:33: unterminated object\n"},
        {"bad-type.json", ": certificate 2: PayeeName: expected text\n"},
        {"bad-unknown-key.json", ": certificate 1: Colour: unknown key\n"},
        {"bad-range.json", ": certificate 1: TaxType: out of range (1 to 7)\n"},
        {"bad-slot.json", ": certificate 1: Slots.16: unknown slot (slots are \"01\" to \"15\")\n"},
        {"bad-decimals.json", ": certificate 1: Slots.03.TaxAmount: has more than two decimals\n"},
        {"bad-decimals-large.json", ": certificate 1: Slots.02.Amount: has more than two decimals\n"},
        {"bad-too-large.json", ": certificate 1: Slots.01.Amount: has more than 13 digits before the decimal point\n"},
        {"bad-desp.json",
         ": certificate 1: Slots.01.Desp: this line has no description (only slots 08, 13, 14 and 15 have one)\n"},
        {"bad-control.json", ": certificate 1: PayeeAddress: contains U+000A, a line break or control character; texts "
                             "print on one line\n"},
        {"bad-chinese.json", ": certificate 2: PayeeName: contains U+4E2D, a character outside code page 874; the "
                             "page cannot print it\n"},
        {"bad-accent.json", ": certificate 1: PayeeAddress: contains U+00E9, a character outside code page 874; the "
                            "page cannot print it\n"},
        {"bad-emoji.json", ": certificate 1: Slots.13.Desp: contains U+1F600, a character outside code page 874; the "
                           "page cannot print it\n"},
        {"bad-private-use.json", ": certificate 1: ConditionText: contains U+F781, a character outside code page 874; "
                                 "the page cannot print it\n"},
        {"bad-empty-tax.json",
         ": certificate 2: Slots.04.TaxAmount: Could not convert variant of type (Null) into type (String)\n"},
        {"bad-date.json", ": certificate 1: DateOut: \"2026-02-30\" is not a date \"YYYY-MM-DD\"\n"},
        {"bad-runno.json", ": certificate 1: RunNo: out of range (-2147483648 to 2147483647)\n"},
    };
    // One output folder serves every case. Each case checks that the folder is still empty, so a
    // file left by an earlier case would also fail every case after it.
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString input = kData + c.file;
        // Every case asks for the same PDF path, so a refused run that still created it would show
        // up in the listing below.
        const QString pdf = out.filePath(QStringLiteral("out.pdf"));
        // The profile is always the shared COMP.TXT, so any fault reported comes from the JSON
        // file alone.
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", pdf, input});
        EXPECT_EQ(r.exitCode, 1);
        // The whole of stderr is compared, trailing newline included, so a second line or a
        // changed word fails the case.
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input + c.message).toStdString());
        // QDir::Hidden is included so that a temporary file with a dot-prefixed name, left behind
        // by an abandoned write, would also be caught.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "");
    }
}

// Faults in the profile or on the command line. Only the first line of stderr is compared, because
// these messages may be followed by more lines.
TEST(MervanePrint, ProfileAndCommandLineErrors)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    const QString good = kData + "good-one.json";
    struct Case {
        const char* name;
        QStringList args;
        // The expected first line without its trailing newline, since section('\n', 0, 0) below
        // removes the newline before comparing.
        QString firstLine;
    } cases[] = {
        {"missing profile",
         {"--profile", out.filePath("none.txt"), "--pdf", pdf, good},
         "mervane-print: Cannot open file \"" + out.filePath("none.txt") + "\". No such file or directory"},
        {"bad counter",
         {"--profile", kData + "COMP-bad.TXT", "--pdf", pdf, good},
         "mervane-print: '5x' is not a valid integer value"},
        {"no output chosen",
         {"--profile", kData + "COMP.TXT", good},
         "mervane-print: give exactly one of --pdf and --png"},
        {"unknown option", {"--pdf", pdf, "--colour", good}, "mervane-print: unknown option --colour"},
        {"unknown locale",
         {"--locale", "thai", "--pdf", pdf, good},
         "mervane-print: unknown locale \"thai\" (try th_TH or en_US)"},
        {"missing input",
         {"--profile", kData + "COMP.TXT", "--pdf", pdf, out.filePath("no.json")},
         "mervane-print: Cannot open file \"" + out.filePath("no.json") + "\". No such file or directory"},
    };
    // The "unknown option" and "unknown locale" cases give no --profile at all, yet their expected
    // first line still names the option or locale fault.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runPrint(c.args);
        EXPECT_EQ(r.exitCode, 1);
        // section('\n', 0, 0) keeps the text before the first line break, or the whole text if
        // there is none.
        EXPECT_EQ(r.err.section('\n', 0, 0).toStdString(), c.firstLine.toStdString());
        // The PDF must not exist afterwards, which means a refusal leaves no partly written output
        // at the asked path.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// A batch of two certificates, printed under Thai settings to one PDF, must give two pages that
// carry the input's texts.
TEST(MervanePrint, BatchToOnePdfWithTheTextsOnIt)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("batch.pdf"));
    const Outcome r =
        runPrint({"--profile", kData + "COMP.TXT", "--locale", "th_TH", "--pdf", pdf, kData + "good-batch.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // -layout keeps the page's columns in place. PdfText ends each page with a form feed, so
    // splitting on '\f' and skipping empty parts yields one string per page.
    const QStringList pages =
        mervane::testing::PdfText(pdf, QStringLiteral("-layout")).split(QChar('\f'), Qt::SkipEmptyParts);
    // Two certificates in good-batch.json give exactly two pages; one page per certificate is the
    // rule the index checks below rely on.
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(shows(pages[0], QStringLiteral("ผู้รับเงินคนแรก"))) << pages[0].toStdString();
    EXPECT_TRUE(shows(pages[0], QStringLiteral("ห้าสิบบาทถ้วน")));
    // The first certificate's own running number. The register tests record this same certificate
    // as 9/101.
    EXPECT_TRUE(shows(pages[0], QStringLiteral("101")));
    // The second certificate takes the profile's counters and shows its dividend lines.
    EXPECT_TRUE(shows(pages[1], QStringLiteral("ผู้รับเงินคนที่สอง")));
    EXPECT_TRUE(shows(pages[1], QStringLiteral("เหตุอื่น")));
    // The amount is printed with two decimals; dots and digits pass through looseThai unchanged.
    EXPECT_TRUE(shows(pages[1], QStringLiteral("201.00")));
    // 27 is the profile's running number, which the second certificate takes because it gives none
    // of its own.
    EXPECT_TRUE(shows(pages[1], QStringLiteral("27")));
}

// PNG output writes one file per page, named from the prefix with "-1.png", "-2.png" and so on.
TEST(MervanePrint, PngPagesAtTheAskedResolution)
{
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    const Outcome r =
        runPrint({"--profile", kData + "COMP.TXT", "--png", prefix, "--dpi", "72", kData + "good-batch.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The folder holds exactly the two page files, in QDir's name order, so no temporary or extra
    // file may remain.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).join(' ').toStdString(), "page-1.png page-2.png");
    const QImage page(prefix + "-1.png");
    // At 72 dpi one pixel is one point, so the expected 595 by 842 pixels are the page's size in
    // points.
    EXPECT_EQ(page.width(), 595);
    EXPECT_EQ(page.height(), 842);
}

namespace {

// ASSERT_* inside a void helper returns from this helper only. A failed open or a short write
// marks the test as failed, but the calling test still goes on to run the tool.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly on a QFile truncates, so writing a shorter input over an earlier case's file
    // leaves none of the old bytes behind.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Returns an empty array when the file cannot be opened. A missing file therefore fails a
// comparison with the expected contents instead of stopping the test.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString listing(const QString& dir)
{
    // Lists every entry: hidden files, and system entries such as FIFOs or sockets, but without
    // "." and "..". Names are joined by single spaces in QDir's default name order, so an empty
    // folder gives "".
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(' ');
}

} // namespace

// Inputs that parse as JSON but carry keys, numbers, dates or texts the tool refuses. Each case is
// written to the same input file and must leave the output folder empty.
TEST(MervanePrint, InputTheWindowsWouldNotTake)
{
    // 32768 ASCII letters, one more than the 32767 the expected message allows, so the length
    // check is hit by exactly one character.
    const QByteArray longName = "{\"PayeeName\": \"" + QByteArray(32768, 'a') + "\"}";
    // Builds a ConditionText of 16384 escaped surrogate pairs. Each pair is one code point but two
    // UTF-16 units, 32768 units in all. The expected message reports 32768 characters, so the
    // length is counted in UTF-16 units. It also means the length fault is reported before the
    // code page fault that a single emoji would give.
    QByteArray pairs = "{\"ConditionText\": \"";
    for (int i = 0; i < 16384; ++i)
        pairs += "\\ud83d\\ude00";
    pairs += "\"}";
    struct Case {
        const char* name;
        QByteArray json;
        const char* message; // after "mervane-print: <path>"
    } cases[] = {
        {"sign before a slot number", R"({"Slots": {"+1": {"Amount": 1}}})",
         ": certificate 1: Slots.+1: unknown slot (slots are \"01\" to \"15\")\n"},
        {"space before a slot number", R"({"Slots": {" 2": {"Amount": 1}}})",
         ": certificate 1: Slots. 2: unknown slot (slots are \"01\" to \"15\")\n"},
        {"one digit", R"({"Slots": {"1": {}}})",
         ": certificate 1: Slots.1: unknown slot (slots are \"01\" to \"15\")\n"},
        {"three digits", R"({"Slots": {"001": {}}})",
         ": certificate 1: Slots.001: unknown slot (slots are \"01\" to \"15\")\n"},
        {"slot given twice", R"({"Slots": {"02": {"Amount": 1}, "02": {"Amount": 2}}})",
         ": certificate 1: Slots.02: appears twice; give each key once\n"},
        {"slot given twice, once escaped", R"({"Slots": {"02": {}, "0\u0032": {}}})",
         ": certificate 1: Slots.02: appears twice; give each key once\n"},
        {"field given twice in a batch", R"({"certificates": [{}, {"PayeeName": "a", "PayeeName": "b"}]})",
         ": certificate 2: PayeeName: appears twice; give each key once\n"},
        {"year 0", R"({"DateOut": "0000-01-01"})",
         ": certificate 1: DateOut: \"0000-01-01\" has a year outside 1000 to 9999\n"},
        {"year 999", R"({"Slots": {"01": {"Date": "0999-12-31"}}})",
         ": certificate 1: Slots.01.Date: \"0999-12-31\" has a year outside 1000 to 9999\n"},
        {"lone high surrogate", R"({"PayeeName": "a\ud800b"})",
         ": certificate 1: PayeeName: contains \\ud800, half of a UTF-16 surrogate pair without the other half\n"},
        {"high surrogate at the end", R"({"PayeeAddress": "a\uD83D"})",
         ": certificate 1: PayeeAddress: contains \\ud83d, half of a UTF-16 surrogate pair without the other half\n"},
        {"lone low surrogate", R"({"certificates": [{}, {"Slots": {"13": {"Desp": "\udc00"}}}]})",
         ": certificate 2: Slots.13.Desp: contains \\udc00, half of a UTF-16 surrogate pair without the other half\n"},
        {"pair in the wrong order", R"({"PayeeName": "\ude00\ud83d"})",
         ": certificate 1: PayeeName: contains \\ude00, half of a UTF-16 surrogate pair without the other half\n"},
        {"escaped pair", R"({"PayeeName": "\ud83d\ude00"})",
         ": certificate 1: PayeeName: contains U+1F600, a character outside code page 874; the page cannot print it\n"},
        {"line break in a key", R"({"Pay\neeName": "a"})", ": certificate 1: Pay\\neeName: unknown key\n"},
        {"escape sequence in a key", R"({"Slots": {"01": {"\u001b[31mX": 1}}})",
         ": certificate 1: Slots.01.\\x1b[31mX: unknown key\n"},
        {"line break in a slot key", R"({"Slots": {"0\n": {}}})",
         ": certificate 1: Slots.0\\n: unknown slot (slots are \"01\" to \"15\")\n"},
        {"tab in a date", R"({"DateOut": "2026\t01-01"})",
         ": certificate 1: DateOut: \"2026\\t01-01\" is not a date \"YYYY-MM-DD\"\n"},
        {"text longer than the windows take", longName,
         ": certificate 1: PayeeName: is 32768 characters long; the windows take at most 32767\n"},
        {"length in UTF-16 units", pairs,
         ": certificate 1: ConditionText: is 32768 characters long; the windows take at most 32767\n"},
    };
    // Separate input and output folders, so the listing of the output folder is not disturbed by
    // the input file written into the other one.
    QTemporaryDir in;
    QTemporaryDir out;
    const QString input = in.filePath(QStringLiteral("in.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same input path is rewritten for each case, so the expected message, which starts
        // with that path, is built the same way every time.
        writeFile(input, c.json);
        // Only --pdf is given, so each case also proves that nothing appears in the output folder
        // after the refusal.
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", out.filePath("out.pdf"), input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input + c.message).toStdString());
        EXPECT_EQ(listing(out.path()).toStdString(), "");
    }
}

// Under Thai settings the dates print in the Buddhist era; one before 2400 is
// a Christian year taken for a Buddhist one on its way into the input.
TEST(MervanePrint, ABuddhistYearBefore2400IsRefusedUnderThaiSettings)
{
    // Under th_TH a year prints as the Christian year plus 543. For example, 1483 prints as 2026,
    // and the hint shows that "2026-01-31" would print as 31/1/2569.
    struct Case {
        const char* name;
        const char* locale;
        QByteArray json;
        // A null message marks a case that must print. The loop then checks exit code 0 and that
        // the PDF exists, instead of comparing a message.
        const char* message; // after "mervane-print: <path>"; nullptr: printed
    } cases[] = {
        {"date of issue", "th_TH", R"({"DateOut": "1483-01-31"})",
         ": certificate 1: DateOut: \"1483-01-31\" prints as the Buddhist year 2026, before 2400; the input's dates "
         "are Christian (\"2026-01-31\" prints as 31/1/2569)\n"},
        {"a line's date, second certificate", "th_TH",
         R"({"certificates": [{}, {"Slots": {"13": {"Date": "1856-12-31"}}}]})",
         ": certificate 2: Slots.13.Date: \"1856-12-31\" prints as the Buddhist year 2399, before 2400; the input's "
         "dates are Christian (\"2399-12-31\" prints as 31/12/2942)\n"},
        {"a leap day with no Christian twin", "th_TH", R"({"DateOut": "1480-02-29"})",
         ": certificate 1: DateOut: \"1480-02-29\" prints as the Buddhist year 2023, before 2400; the input's dates "
         "are Christian\n"},
        {"2400 is a Buddhist year", "th_TH", R"({"DateOut": "1857-01-01"})", nullptr},
        {"Christian settings", "en_US", R"({"DateOut": "1483-01-31"})", nullptr},
    };
    // The input and the PDF each live in their own folder, so listing the output folder checks for
    // the PDF and any temporary file together.
    QTemporaryDir in;
    QTemporaryDir out;
    const QString input = in.filePath(QStringLiteral("in.json"));
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's PDF. The printing cases leave one behind, and a refusing
        // case that followed would otherwise fail its empty-folder check.
        QFile::remove(pdf);
        writeFile(input, c.json);
        // The locale comes from each case. The "Christian settings" case prints the same 1483 date
        // under en_US and must succeed.
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--locale", c.locale, "--pdf", pdf, input});
        // Cases that print: 1857 plus 543 is 2400, the first year accepted, and en_US applies no
        // Buddhist conversion at all.
        if (!c.message) {
            EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
            EXPECT_TRUE(QFile::exists(pdf));
            continue;
        }
        // For the leap-day case the expected message has no "prints as" hint. 1480 is a leap year,
        // but the Buddhist year 2023 is not, so "2023-02-29" is not a date to suggest.
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input + c.message).toStdString());
        EXPECT_EQ(listing(out.path()).toStdString(), "");
    }
}

// Inputs that are not a regular file of at most 64 MiB must be refused with "Cannot open file" and
// a reason, and must write no output.
TEST(MervanePrint, InputThatIsNoFileOfBoundedSize)
{
    QTemporaryDir in;
    QTemporaryDir out;
    const QString fifo = in.filePath(QStringLiteral("pipe.json"));
    // The FIFO is never opened for writing. A reader that opened it in the ordinary blocking way
    // would wait for a writer, so the expected message shows the tool turns it away instead of
    // hanging until the 60-second wait runs out.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = in.filePath(QStringLiteral("big.json"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 64 MiB plus one byte, exactly one past the limit in the expected message. Resizing only
        // sets the file's length, so the file is sparse and costs no disk space for its zeros.
        ASSERT_TRUE(f.resize((qint64(64) << 20) + 1)); // sparse
    }
    struct Case {
        const char* name;
        QString input;
        const char* reason;
    } cases[] = {
        {"folder", in.path(), "It is a folder; give a JSON file"},
        {"device without end", "/dev/zero", "It is not a regular file (a device, pipe or socket); give a JSON file"},
        {"pipe without a writer", fifo, "It is not a regular file (a device, pipe or socket); give a JSON file"},
        {"over 64 MiB", big, "It is larger than 64 MiB, the most mervane-print reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gives its path as the input, so the "Cannot open file" line is expected to
        // quote the path exactly as given.
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", out.filePath("out.pdf"), c.input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(),
                  ("mervane-print: Cannot open file \"" + c.input + "\". " + c.reason + "\n").toStdString());
        EXPECT_EQ(listing(out.path()).toStdString(), "");
    }
}

// Output paths that lead back to the input or the profile must be refused before anything is
// written. The input, the profile and the folder must come out exactly as they were.
TEST(MervanePrint, NeverWritesOverItsInputOrProfile)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.json"));
    // A JSON file named page-1.png, so that a PNG batch with the prefix "page" would write its
    // first page onto its own input.
    const QString pageInput = dir.filePath(QStringLiteral("page-1.png"));
    const QString profile = dir.filePath(QStringLiteral("comp.txt"));
    const QByteArray json = readFile(kData + "good-one.json");
    const QByteArray comp = readFile(kData + "COMP.TXT");
    writeFile(input, json);
    writeFile(pageInput, json);
    writeFile(profile, comp);
    // link.pdf is a symbolic link and hard.pdf a hard link to in.json. The hard link shares the
    // inode, so only comparing the files themselves, not their paths, tells that it is the input.
    ASSERT_TRUE(QFile::link(input, dir.filePath(QStringLiteral("link.pdf"))));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(dir.filePath("hard.pdf")).constData()), 0);
    // Taken after both links exist. Every case must leave this listing unchanged, which rules out
    // stray temporary files as well as new outputs.
    const QString before = listing(dir.path());
    // Shared tail of the message for outputs that resolve to the input. It quotes the input path,
    // even when the output was named by a link or by a different spelling of the path.
    const QString isInput = "\". It is the input file \"" + input + "\"; choose another output\n";
    struct Case {
        const char* name;
        QStringList args;
        QString message;
    } cases[] = {
        {"the input itself", {"--pdf", input, input}, "Cannot create file \"" + input + isInput},
        {"a symbolic link to the input",
         {"--pdf", dir.filePath("link.pdf"), input},
         "Cannot create file \"" + dir.filePath("link.pdf") + isInput},
        {"a hard link to the input",
         {"--pdf", dir.filePath("hard.pdf"), input},
         "Cannot create file \"" + dir.filePath("hard.pdf") + isInput},
        {"the input by another path",
         {"--pdf", dir.path() + "/./in.json", input},
         "Cannot create file \"" + dir.path() + "/./in.json" + isInput},
        {"the profile",
         {"--pdf", profile, input},
         "Cannot create file \"" + profile + "\". It is the profile file \"" + profile + "\"; choose another output\n"},
        {"a page of the batch",
         {"--png", dir.filePath("page"), pageInput},
         "Cannot create file \"" + pageInput + "\". It is the input file \"" + pageInput
             + "\"; choose another output\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writable copy of the profile is given in front of each case's arguments, so the "the
        // profile" case can aim the output at it.
        const Outcome r = runPrint(QStringList{"--profile", profile} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + c.message).toStdString());
        // The contents are compared as well as the listing, so a truncation or a partial write
        // that kept the file's name would still be caught.
        EXPECT_EQ(readFile(input), json);
        EXPECT_EQ(readFile(pageInput), json);
        EXPECT_EQ(readFile(profile), comp);
        EXPECT_EQ(listing(dir.path()), before);
    }
}

// Writing a PNG batch must replace its pages only when all of them succeed. Pages beyond the
// batch's length, left by a longer earlier batch, must remain.
TEST(MervanePrint, PngBatchIsAllOrNothing)
{
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    // 72 dpi keeps the pages small; good-batch.json gives two pages.
    const QStringList args = {"--profile", kData + "COMP.TXT",       "--png", prefix, "--dpi",
                              "72",        kData + "good-batch.json"};

    // A second page that cannot be written leaves no first page behind.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("page-2.png")));
    Outcome r = runPrint(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(),
              ("mervane-print: Cannot create file \"" + prefix + "-2.png\". Is a directory\n").toStdString());
    // Only the folder itself remains, so page 1 was not kept anywhere under its final name or
    // under a temporary one.
    EXPECT_EQ(listing(out.path()).toStdString(), "page-2.png");
    // Removes the folder so the next step starts from an empty output folder.
    ASSERT_TRUE(QDir(out.path()).rmdir(QStringLiteral("page-2.png")));

    // A write that fails names its cause, and the older pages stay as they were.
    writeFile(prefix + "-1.png", "older page");
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    // The shell ignores SIGXFSZ and caps file size with ulimit -f 8. A write past the cap then
    // fails with EFBIG ("File too large") instead of the signal killing the process. exec "$0"
    // "$@" replaces the shell with the tool, with MERVANE_PRINT_EXE as $0 and the batch arguments
    // as $@, so the exit code and stderr are the tool's own.
    p.setArguments(QStringList{"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", MERVANE_PRINT_EXE} + args);
    p.start();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              ("mervane-print: Cannot create file \"" + prefix + "-1.png\". File too large\n").toStdString());
    // No second page and no temporary file remain, and page-1.png still holds the older bytes.
    EXPECT_EQ(listing(out.path()).toStdString(), "page-1.png");
    EXPECT_EQ(readFile(prefix + "-1.png"), "older page");

    // A shorter batch replaces its own pages and leaves a longer one's last page.
    writeFile(prefix + "-3.png", "older page");
    r = runPrint(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The two-page batch replaced pages 1 and 2 and left page 3 alone.
    EXPECT_EQ(listing(out.path()).toStdString(), "page-1.png page-2.png page-3.png");
    EXPECT_FALSE(QImage(prefix + "-1.png").isNull());
    EXPECT_EQ(readFile(prefix + "-3.png"), "older page");
}

TEST(MervanePrint, OutOfMemoryIsOneLine)
{
#ifdef __SANITIZE_ADDRESS__
    // GTEST_SKIP returns from the test body, so the ulimit run below never starts under ASan.
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A plain batch is read one certificate at a time and never runs out;
    // a list whose key is written with an escape is read whole, and three
    // million certificates, each a full record, exceed a limit of 600 MB of
    // address space that the tool itself starts well within.
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("many.json"));
    QByteArray json = "{\"\\u0063ertificates\": [{}";
    // One "{}" plus 2,999,999 ", {}" make exactly 3,000,000 empty certificates, about 12 MB of
    // JSON.
    json += QByteArray(", {}").repeated(3'000'000 - 1) + "]}";
    writeFile(input, json);
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    // ulimit -v caps the process's virtual address space at 600000 KiB. exec hands that limit to
    // the tool itself, not to a shell waiting around it.
    p.setArguments({"-c", "ulimit -v 600000; exec \"$0\" \"$@\"", MERVANE_PRINT_EXE, "--profile", kData + "COMP.TXT",
                    "--pdf", dir.filePath("out.pdf"), input});
    p.start();
    p.waitForFinished(60000);
    // NormalExit means the tool ended by returning, not by a signal, so it reported the shortage
    // itself with the one line below.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              "mervane-print: out of memory; the input is too large to print at once\n");
    // No PDF appears, so running out of memory leaves nothing half written.
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pdf")));
}

TEST(MervanePrint, BatchReadOneAtATimeStillNamesTheFirstFault)
{
    // The batch is read one certificate at a time, yet faults are named as
    // if it had been read whole first: malformed JSON anywhere before any
    // certificate that cannot be filled, the first bad certificate before a
    // later one, and a repeated key with its certificate's number.
    struct Case {
        const char* name;
        QByteArray json;
        std::string message; // after "mervane-print: <path>"
    } cases[] = {
        {"syntax after a certificate that cannot be filled",
         R"({"certificates": [{"Slots": {"04": {"Amount": 100}}}, {"PayeeName": "a"},)", ":1:74: unterminated array\n"},
        {"unfillable before a bad field",
         R"({"certificates": [{"PayeeName": "a"}, {"Slots": {"04": {"Amount": 100}}}, {"TaxType": 9}]})",
         ": certificate 3: TaxType: out of range (1 to 7)\n"},
        {"a repeated key in the second",
         R"({"certificates": [{"PayeeName": "a"}, {"PayeeName": "b", "PayeeName": "c"}]})",
         ": certificate 2: PayeeName: appears twice; give each key once\n"},
        {"text after the list", R"({"certificates": [{"PayeeName": "a"}]} x)",
         ":1:40: garbage at the end of the document\n"},
        {"another key after the list", R"({"certificates": [{"PayeeName": "a"}], "x": 1})",
         ": beside \"certificates\" no other key is allowed\n"},
    };
    QTemporaryDir dir;
    // Every case writes the same in.json and asks for the same out.pdf in one folder. The PDF
    // check after each case therefore relies on no earlier case having made one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = dir.filePath(QStringLiteral("in.json"));
        writeFile(input, c.json);
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", pdf, input});
        EXPECT_EQ(r.exitCode, 1);
        // input.toStdString() is joined with a std::string message, so the expected text is built
        // in std::string rather than QString.
        EXPECT_EQ(r.err.toStdString(), "mervane-print: " + input.toStdString() + c.message);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

namespace {

// mervane-print with its XDG_DATA_HOME, where the register lives, in `dataHome`.
Outcome runPrintWithData(const QStringList& args, const QString& dataHome)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    p.setProcessEnvironment(env);
    p.setProgram(QStringLiteral(MERVANE_PRINT_EXE));
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()), QString::fromUtf8(p.readAllStandardOutput())};
}

} // namespace

// A batch printed with --record must be stored in the register with its texts and totals. A second
// identical run must add only the certificate that has no number of its own.
TEST(MervanePrint, RecordKeepsTheBatchInTheRegister)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("batch.pdf"));
    const QStringList args{"--profile", kData + "COMP.TXT",       "--locale", "th_TH", "--record", "--pdf",
                           pdf,         kData + "good-batch.json"};
    Outcome r = runPrintWithData(args, out.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const std::string registerPath = out.filePath("mervane/register.sqlite").toStdString();
    {
        mervane::CertificateRegister reg(registerPath);
        // search({}) lists newest first: rows[0] is the second certificate and rows[1] the first.
        const auto rows = reg.search({});
        ASSERT_EQ(2u, rows.size());
        EXPECT_EQ("ผู้รับเงินคนที่สอง", rows[0].payeeName);
        EXPECT_EQ("ผู้รับเงินคนแรก", rows[1].payeeName);
        const mervane::IssuedCertificate first = reg.load(rows[1].id).issued;
        EXPECT_EQ("ห้าสิบบาทถ้วน", first.taxInWords);
        // 5000 satang is fifty baht, the total the wording in taxInWords spells out.
        EXPECT_EQ(mervane::SatangTotal(mervane::Satang{5000}), first.taxTotal);
        // Checks that the payer block was filled in from COMP.TXT, since the JSON carries only the
        // payee side.
        EXPECT_FALSE(first.payer.Name.empty()) << "the payer block comes from the profile";
    }
    // The same batch again: the certificate with its own number is already
    // there, the one without takes the next number.
    r = runPrintWithData(args, out.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The first run's second certificate took 27 from the profile. The rerun gives its numberless
    // copy 28, newest first, while 9/101 with the same contents is only reprinted, so three rows
    // in all.
    const auto again = mervane::CertificateRegister(registerPath).search({});
    ASSERT_EQ(3u, again.size());
    EXPECT_EQ(28, again[0].runNo);
}

TEST(MervanePrint, WithoutRecordTheRegisterIsNotTouched)
{
    QTemporaryDir out;
    const Outcome r = runPrintWithData(
        {"--profile", kData + "COMP.TXT", "--pdf", out.filePath("one.pdf"), kData + "good-one.json"}, out.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Not even the mervane folder under XDG_DATA_HOME is created when --record is absent.
    EXPECT_FALSE(QFile::exists(out.filePath("mervane")));
}

TEST(MervanePrint, ARegisterThatCannotBeReadLeavesNoOutput)
{
    QTemporaryDir out;
    // Creates the folder where the tool looks for its register, so the plain text file below is
    // found at the register's path.
    QDir().mkpath(out.filePath("mervane"));
    const QString registerPath = out.filePath("mervane/register.sqlite");
    {
        QFile damaged(registerPath);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // Plain text where the register should be. The tool must refuse it, leave it as it is, and
        // print nothing.
        damaged.write("not a register at all, but someone's notes\n");
    }
    const QString pdf = out.filePath(QStringLiteral("one.pdf"));
    const Outcome r = runPrintWithData(
        {"--profile", kData + "COMP.TXT", "--record", "--pdf", pdf, kData + "good-one.json"}, out.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(("mervane-print: The register \"" + registerPath
               + "\" is damaged (it is not an SQLite database). It is left as it is; move it aside to start a new "
                 "register.\n")
                  .toStdString(),
              r.err.toStdString());
    // Reading the register comes before any page is written, so the refusal leaves no PDF.
    EXPECT_FALSE(QFile::exists(pdf));
}

namespace {

// A register in a folder of its own, and mervane-print run against it.
class PrintRegister {
public:
    QString path() const { return dir_.filePath(QStringLiteral("mervane/register.sqlite")); }
    QString file(const QString& name) const { return dir_.filePath(name); }

    // Writes the JSON under the given name in the folder and returns its full path, ready to pass
    // as the input.
    QString input(const QString& name, const QByteArray& json) const
    {
        writeFile(file(name), json);
        return file(name);
    }

    // Always adds the shared COMP.TXT profile in front and "--pdf <folder>/<pdf> <input>" after
    // the caller's options. The pdf argument is a file name inside the folder, not a path.
    Outcome print(const QStringList& options, const QString& input, const QString& pdf = "out.pdf") const
    {
        return runPrintWithData(QStringList{"--profile", kData + "COMP.TXT"} + options
                                    + QStringList{"--pdf", file(pdf), input},
                                dir_.path());
    }
    // Passes the arguments as given, for runs with no profile or output, such as --void or a PNG
    // batch.
    Outcome run(const QStringList& args) const { return runPrintWithData(args, dir_.path()); }

    // "BOOK/RUN vVERSION status payee", oldest first.
    QStringList rows() const
    {
        QStringList out;
        // An absent register reads as no rows, without opening a database at that path.
        if (!QFile::exists(path()))
            return out;
        for (const mervane::RegisterRow& row : mervane::CertificateRegister(path().toStdString()).search({}))
            out.prepend(QString("%1/%2 v%3 %4 %5")
                            .arg(row.bookNo)
                            .arg(row.runNo)
                            .arg(row.version)
                            .arg(mervane::StatusName(row.status), QString::fromStdString(row.payeeName)));
        return out;
    }

private:
    // Each PrintRegister gets its own folder, so its register starts empty and unshared.
    QTemporaryDir dir_;
};

} // namespace

TEST(MervanePrint, RecordRefusesANumberIssuedWithOtherContentsUnlessReplacing)
{
    // A register holding the two certificates of good-batch.json, 9/101 and 5/27.
    PrintRegister reg;
    ASSERT_EQ(reg.print({"--record"}, kData + "good-batch.json").exitCode, 0);
    const QStringList before{"9/101 v1 issued ผู้รับเงินคนแรก", "5/27 v1 issued ผู้รับเงินคนที่สอง"};
    ASSERT_EQ(reg.rows(), before);

    const QString input = reg.input("other.json", R"({"certificates": [{"PayeeName": "ใหม่", "BookNo": 1, "RunNo": 1},
        {"PayeeName": "คนอื่น", "BookNo": 9, "RunNo": 101}]})");
    Outcome r = reg.print({"--record"}, input, "other.pdf");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input
                                    + ": certificate 2: Certificate 9/101 is already issued to \"ผู้รับเงินคนแรก\" "
                                      "with other contents. Give --replace to print the new one over it.\n")
                                       .toStdString());
    EXPECT_FALSE(QFile::exists(reg.file("other.pdf")));
    // Refusal is all or nothing: certificate 1, though valid, is not recorded either.
    EXPECT_EQ(reg.rows(), before) << "nothing of the batch is recorded";

    // With --replace the old 9/101 turns to "replaced", the new one is stored as version 2, and
    // 1/1 is added as v1.
    const QStringList replaced{"9/101 v1 replaced ผู้รับเงินคนแรก", "5/27 v1 issued ผู้รับเงินคนที่สอง", "1/1 v1 issued ใหม่",
                               "9/101 v2 issued คนอื่น"};
    r = reg.print({"--record", "--replace"}, input, "other.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(reg.file("other.pdf")));
    EXPECT_EQ(reg.rows(), replaced);

    // The same contents again are a reprint, with or without --replace.
    for (const QStringList& options : {QStringList{"--record"}, QStringList{"--record", "--replace"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        r = reg.print(options, input, "again.pdf");
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(reg.rows(), replaced);
    }
}

TEST(MervanePrint, AVoidNumberIsNeverPrintedAgain)
{
    PrintRegister reg;
    ASSERT_EQ(reg.print({"--record"}, kData + "good-batch.json").exitCode, 0);
    // --void takes "book/run" and needs no profile, input or output; on success it prints nothing
    // to either stream.
    Outcome r = reg.run({"--void", "9/101"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.toStdString(), "");
    EXPECT_EQ(r.out.toStdString(), "");
    const QStringList voided{"9/101 v1 void ผู้รับเงินคนแรก", "5/27 v1 issued ผู้รับเงินคนที่สอง"};
    EXPECT_EQ(reg.rows(), voided);

    // Once void, 9/101 is refused for the unchanged batch even with --replace, and the batch's
    // 5/27 is not reprinted either.
    for (const QStringList& options : {QStringList{"--record"}, QStringList{"--record", "--replace"}}) {
        SCOPED_TRACE(options.join(' ').toStdString());
        r = reg.print(options, kData + "good-batch.json", "again.pdf");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(),
                  ("mervane-print: " + kData
                   + "good-batch.json: certificate 1: Certificate 9/101 is void; it cannot be issued again.\n")
                      .toStdString());
        EXPECT_FALSE(QFile::exists(reg.file("again.pdf")));
        EXPECT_EQ(reg.rows(), voided);
    }
}

TEST(MervanePrint, VoidNamesWhatItCannotVoid)
{
    PrintRegister reg;
    const std::string registerPath = reg.path().toStdString();
    // Each case's firstLine is compared with the first line of stderr only, so it carries no
    // newline here, unlike the held cases below.
    struct Case {
        const char* name;
        QStringList args;
        std::string firstLine;
    } cases[] = {
        {"no register yet",
         {"--void", "9/101"},
         "mervane-print: The register \"" + registerPath + "\" holds no certificate 9/101."},
        {"not a number",
         {"--void", "9-101"},
         "mervane-print: --void takes a book and running number such as 5/27, not \"9-101\""},
        {"with an input",
         {"--void", "9/101", kData + "good-one.json"},
         "mervane-print: --void takes no input file, output, --record, --replace or --export"},
        {"replace without record",
         {"--replace", "--pdf", reg.file("x.pdf"), kData + "good-one.json"},
         "mervane-print: --replace applies to --record only"},
    };
    // These refusals happen while no register exists, and none of them creates one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = reg.run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.section('\n', 0, 0).toStdString(), c.firstLine);
        EXPECT_FALSE(QFile::exists(reg.path())) << "no register is made";
    }

    // Now a register exists holding 9/101 as void and 5/27 as issued; the next refusals must leave
    // those rows as they are.
    ASSERT_EQ(reg.print({"--record"}, kData + "good-batch.json").exitCode, 0);
    ASSERT_EQ(reg.run({"--void", "9/101"}).exitCode, 0);
    const QStringList voided = reg.rows();
    const Case held[] = {
        {"a number never issued",
         {"--void", "9/102"},
         "mervane-print: The register \"" + registerPath + "\" holds no certificate 9/102.\n"},
        {"a void number", {"--void", "9/101"}, "mervane-print: Certificate 9/101 is void already.\n"},
    };
    // The held cases compare the whole of stderr, which is why their expected text ends in a
    // newline.
    for (const Case& c : held) {
        SCOPED_TRACE(c.name);
        const Outcome r = reg.run(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), c.firstLine);
        EXPECT_EQ(reg.rows(), voided);
    }
}

// Certificates without a running number take one from the register. The register's next number for
// a book comes after the highest it already holds in that book and after any number the same batch
// gives.
TEST(MervanePrint, CertificatesWithoutARunningNumberTakeTheirsFromTheRegister)
{
    PrintRegister reg;
    // H1 and H2 take book 5 from the profile and hold 5/28 and 5/30; H3 holds 9/27.
    const QString held = reg.input("held.json", R"({"certificates": [{"PayeeName": "H1", "RunNo": 28},
        {"PayeeName": "H2", "RunNo": 30}, {"PayeeName": "H3", "BookNo": 9, "RunNo": 27}]})");
    ASSERT_EQ(reg.print({"--record"}, held).exitCode, 0);
    // The profile gives book 5 and running number 27: the register's first
    // numbers come after the highest it holds in each book, and after the
    // batch's own (9/1).
    const QString batch = reg.input("batch.json", R"({"certificates": [{"PayeeName": "A"},
        {"PayeeName": "B", "BookNo": 9, "RunNo": 1}, {"PayeeName": "C"}, {"PayeeName": "D"},
        {"PayeeName": "E", "BookNo": 9}]})");
    // The highest in book 5 is 30, so A, C and D take 31, 32 and 33. In book 9 the highest is 27
    // (above the batch's own 9/1), so E takes 28.
    QStringList numbered{"5/28 v1 issued H1", "5/30 v1 issued H2", "9/27 v1 issued H3", "5/31 v1 issued A",
                         "9/1 v1 issued B",   "5/32 v1 issued C",  "5/33 v1 issued D",  "9/28 v1 issued E"};
    Outcome r = reg.print({"--record"}, batch);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(reg.rows(), numbered);

    // The same batch again is new certificates under new numbers; the one
    // with its own number is a reprint.
    r = reg.print({"--record"}, batch, "again.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The rerun reprints B at 9/1 and gives A, C and D 34 to 36, and E 9/29.
    numbered << "5/34 v1 issued A"
             << "5/35 v1 issued C"
             << "5/36 v1 issued D"
             << "9/29 v1 issued E";
    EXPECT_EQ(reg.rows(), numbered);

    // Numbers taken for a print that then fails are not given again.
    const QString one = reg.input("one.json", R"({"certificates": [{"PayeeName": "F"}]})");
    // The folder "missing" does not exist, so the PNG pages cannot be written. The expected next
    // row shows that 5/37 was taken for F and then given up.
    r = reg.run({"--profile", kData + "COMP.TXT", "--record", "--png", reg.file("missing/page"), one});
    ASSERT_EQ(r.exitCode, 1);
    EXPECT_EQ(reg.rows(), numbered);
    r = reg.print({"--record"}, one, "one.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // F takes 5/38, not 5/37: a number taken for a failed print is not handed out again.
    EXPECT_EQ(reg.rows(), numbered << "5/38 v1 issued F");

    // Without --record the register is not read: one after another from the profile's.
    r = reg.print({}, batch, "draft.pdf");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages = mervane::testing::PdfText(reg.file("draft.pdf"), QStringLiteral("-layout"))
                                  .split(QChar('\f'), Qt::SkipEmptyParts);
    // Five certificates, one page each, so pages[2] to pages[4] are C, D and E.
    ASSERT_EQ(pages.size(), 5);
    EXPECT_TRUE(shows(pages[2], QStringLiteral("28"))) << pages[2].toStdString();
    EXPECT_TRUE(shows(pages[3], QStringLiteral("29"))) << pages[3].toStdString();
    EXPECT_TRUE(shows(pages[4], QStringLiteral("27"))) << pages[4].toStdString();
}

// A batch that needs numbers is not printed when the register gives none.
TEST(MervanePrint, NoRunningNumberTakenNothingPrinted)
{
    // A register holding good-one.json's certificate. The numberless batch must then fail to get a
    // number, and nothing may be added.
    PrintRegister reg;
    ASSERT_EQ(reg.print({"--record"}, kData + "good-one.json").exitCode, 0);
    const QStringList before = reg.rows();
    const QString batch = reg.input("batch.json", R"({"certificates": [{"PayeeName": "A"}]})");
    struct Case {
        const char* name;
        const char* statement; // in the register, while the batch runs
        std::string message;   // after "mervane-print: "
    } cases[] = {
        {"the counters refuse to be written",
         "CREATE TRIGGER refuse BEFORE INSERT ON number_counters BEGIN SELECT RAISE(ABORT, 'not permitted'); END",
         "No running number could be taken from the register; nothing is printed. "},
        {"another program holds the register locked", "BEGIN EXCLUSIVE",
         "Cannot write to the register \"" + reg.path().toStdString()
             + "\". Another program holds it locked; try again in a moment.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // A second connection to the same register, named "refusing", kept open while the tool
            // runs so that its trigger or lock is in force.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "refusing");
            db.setDatabaseName(reg.path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // BEGIN EXCLUSIVE leaves this connection holding the write lock until the ROLLBACK
            // below, so the tool meets the lock for its whole run.
            ASSERT_TRUE(q.exec(c.statement)) << q.lastError().text().toStdString();
            const Outcome r = reg.print({"--record"}, batch, "refused.pdf");
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(0, r.err.toStdString().find("mervane-print: " + c.message)) << r.err.toStdString();
            EXPECT_FALSE(QFile::exists(reg.file("refused.pdf")));
            // Ends the exclusive transaction and drops the trigger, so that reg.rows() below, and
            // the next case, meet an unlocked register with no trigger.
            q.exec("ROLLBACK");
            q.exec("DROP TRIGGER IF EXISTS refuse");
        }
        // The query and database objects went out of scope at the closing brace. Qt's
        // removeDatabase expects no object to still use the connection.
        QSqlDatabase::removeDatabase("refusing");
        // Neither refusal added a row or changed the one already there.
        EXPECT_EQ(reg.rows(), before);
    }
}

// Each payer numbers its own certificates: two companies' same book and
// number are two certificates, and --void says whose it voids.
TEST(MervanePrint, EachPayerNumbersItsOwn)
{
    PrintRegister reg;
    const QString other = reg.file("OTHER.TXT");
    // A second profile with book 5 and running number 27, as the two "5/27" rows below confirm. A
    // different payer can therefore hold the same number.
    writeFile(other, ",Other Co, ,1 Road, ,0994000111222, ,, ,5, ,27,\r\n");
    const QString batch = reg.input("batch.json", R"({"certificates": [{"PayeeName": "A"}]})");
    ASSERT_EQ(reg.print({"--record"}, batch).exitCode, 0);
    Outcome r = reg.run({"--profile", other, "--record", "--pdf", reg.file("other.pdf"), batch});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Both payers' certificates are 5/27 with payee A; the register keeps them as two rows.
    EXPECT_EQ(reg.rows(), (QStringList{"5/27 v1 issued A", "5/27 v1 issued A"}));

    // Without --profile the tool cannot tell which payer's 5/27 is meant, so it refuses and counts
    // the payers.
    r = reg.run({"--void", "5/27"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(),
              "mervane-print: Certificate 5/27 is held for 2 payers; give --profile to name whose to void.\n");
    r = reg.run({"--profile", other, "--void", "5/27"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Only the other payer's certificate, the newer row, turns void.
    EXPECT_EQ(reg.rows(), (QStringList{"5/27 v1 issued A", "5/27 v1 void A"}));
}

namespace {

// Where the printing processes keep their register: a SQLite file in a
// folder of their own, or the server MERVANE_TEST_POSTGRES names (a URL
// such as postgresql://user@host:5432/db), which they are sent to through
// MERVANE_REGISTER.
struct RegisterLocation {
    // Used as the instance's name, so the instances are reported as
    // TakingNumbersAtOnce/GivesEveryCertificateItsOwnNumber/sqlite and .../postgres.
    const char* name;
    // The environment variable whose value becomes MERVANE_REGISTER; null keeps the SQLite file
    // under XDG_DATA_HOME.
    const char* serverVariable; // none for the file
};

class TakingNumbersAtOnce : public ::testing::TestWithParam<RegisterLocation> {};

// One run's certificates by payee name: "BOOK/RUN" each.
std::map<QString, QString> RegisterNumbers(const QProcessEnvironment& env, const QString& csv)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MERVANE_PRINT_EXE), {"--export", csv});
    p.waitForFinished(60000);
    EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
    QFile file(csv);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QString> numbers;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Starts at 1 to skip the header line. Splitting on plain commas is enough here because the
    // payee names are built from letters, digits and dashes.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(QChar(','));
        // Field 4 is the payee name and fields 0 and 1 are the book and running number. A payee
        // name seen twice keeps its last row, so the names built below are made unique per run.
        numbers[fields[4]] = fields[0] + "/" + fields[1];
    }
    return numbers;
}

} // namespace

// Four batches printed at the same moment, each on a copy of one profile,
// none giving its numbers: every certificate has one of its own, each
// batch's in one run.
TEST_P(TakingNumbersAtOnce, GivesEveryCertificateItsOwnNumber)
{
    const RegisterLocation& location = GetParam();
    QTemporaryDir dir;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
    if (location.serverVariable) {
        // An unset or empty variable skips the server instance; GTEST_SKIP returns from the test
        // body.
        const QString url = qEnvironmentVariable(location.serverVariable);
        if (url.isEmpty())
            GTEST_SKIP() << location.serverVariable << " names no server";
        env.insert(QStringLiteral("MERVANE_REGISTER"), url);
    }
    // A server keeps earlier runs' certificates: this run's are told by their
    // payees' names.
    const QString run = QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
    constexpr int kProcesses = 4;
    constexpr int kEach = 50;
    std::vector<std::unique_ptr<QProcess>> processes;
    // Each process gets its own copy of COMP.TXT, so no two runs share a profile file, while all
    // of them start from book 5 and number 27.
    QStringList arguments[kProcesses];
    for (int i = 0; i < kProcesses; ++i) {
        const QString profile = dir.filePath(QString("COMP-%1.TXT").arg(i));
        ASSERT_TRUE(QFile::copy(kData + "COMP.TXT", profile));
        QByteArray json = R"({"certificates": [)";
        for (int k = 0; k < kEach; ++k)
            json += QString(R"(%1{"PayeeName": "N%2-%3-%4"})").arg(k ? "," : "").arg(run).arg(i).arg(k).toUtf8();
        json += "]}";
        const QString input = dir.filePath(QString("batch-%1.json").arg(i));
        writeFile(input, json);
        arguments[i] = {"--profile", profile, "--record", "--pdf", dir.filePath(QString("out-%1.pdf").arg(i)), input};
        processes.push_back(std::make_unique<QProcess>());
        processes.back()->setProcessEnvironment(env);
    }
    // All four are started before any is waited for, so their requests for numbers overlap.
    for (int i = 0; i < kProcesses; ++i)
        processes[i]->start(QStringLiteral(MERVANE_PRINT_EXE), arguments[i]);
    for (int i = 0; i < kProcesses; ++i) {
        // The limit is twice runPrint's, because four batches of 50 share the register at once.
        ASSERT_TRUE(processes[i]->waitForFinished(120000));
        EXPECT_EQ(0, processes[i]->exitCode()) << processes[i]->readAllStandardError().toStdString();
    }

    const std::map<QString, QString> numbers = RegisterNumbers(env, dir.filePath("register.csv"));
    std::set<QString> distinct;
    std::set<int> runNos;
    for (int i = 0; i < kProcesses; ++i) {
        SCOPED_TRACE(i);
        int first = 0;
        for (int k = 0; k < kEach; ++k) {
            const auto found = numbers.find(QString("N%1-%2-%3").arg(run).arg(i).arg(k));
            ASSERT_NE(found, numbers.end()) << "certificate " << k << " is recorded";
            distinct.insert(found->second);
            // The running number is the part after the slash, for example 45 from "5/45".
            const int runNo = found->second.section('/', 1).toInt();
            runNos.insert(runNo);
            if (k == 0)
                first = runNo;
            // Each batch's numbers must be one unbroken run, the first plus k in book 5. So a
            // batch takes its numbers in one block, not interleaved with another batch's.
            EXPECT_EQ(QString("5/%1").arg(first + k), found->second) << "certificate " << k;
        }
    }
    // 200 certificates must hold 200 different numbers; one number given twice would shrink the
    // set.
    EXPECT_EQ(std::size_t{kProcesses * kEach}, distinct.size());
    // A server may already hold this profile's earlier numbers, so only the new SQLite register
    // has a known range.
    if (!location.serverVariable) {
        // A new register: the profile's number and the 199 after it.
        EXPECT_EQ(27, *runNos.begin());
        // 27 + 4 * 50 - 1 = 226: the 200 numbers fill 27 to 226 with no gap.
        EXPECT_EQ(27 + kProcesses * kEach - 1, *runNos.rbegin());
    }
}

INSTANTIATE_TEST_SUITE_P(MervanePrint, TakingNumbersAtOnce,
                         ::testing::Values(RegisterLocation{"sqlite", nullptr},
                                           RegisterLocation{"postgres", "MERVANE_TEST_POSTGRES"}),
                         [](const ::testing::TestParamInfo<RegisterLocation>& location) {
                             return location.param.name;
                         });

namespace {

// Whether the process holds a file in `dir` open.
bool writesInto(qint64 pid, const QString& dir)
{
    // /proc/<pid>/fd holds one symbolic link per open descriptor, naming the file it refers to.
    // Once the process is gone the folder lists nothing and the answer is false.
    const QDir fds(QString("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        // readlink does not end its result with a NUL, so only the n bytes it returns are used. n
        // of 0 or less, as for a descriptor closed after the listing, is skipped.
        const ssize_t n = ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        // The slash after dir keeps a sibling folder such as "out2" from counting as "out".
        if (n > 0 && QFile::decodeName(QByteArray(target, n)).startsWith(dir + "/"))
            return true;
    }
    return false;
}

} // namespace

TEST(MervanePrint, AnInputThatChangesWhileItIsReadIsNotRecorded)
{
    // A batch of many pages, padded so that it is read in several pieces:
    // the last certificate is read long after the first page is written.
    QByteArray json = R"({"certificates": [)";
    // 300 certificates, each after 700 spaces, about 220 KB of JSON. The input is therefore read
    // in several pieces, and the last name comes far from the first.
    const int count = 300;
    for (int i = 1; i <= count; ++i)
        json += QByteArray(i > 1 ? "," : "") + QByteArray(700, ' ') + R"({"PayeeName": "P)" + QByteArray::number(i)
                + R"(", "BookNo": 3, "RunNo": )" + QByteArray::number(i) + "}";
    json += "]}";
    // Points at the 'P' of the last payee name "P300", which is turned into 'Q' below.
    const qsizetype lastName = json.lastIndexOf("\"P" + QByteArray::number(count)) + 1;

    struct Case {
        const char* name;
        // In place: the same file's bytes are overwritten. Otherwise a new file is renamed over
        // the input's name, and the file the tool opened keeps the old bytes.
        bool inPlace;    // else a new file takes the input's name
        QString message; // after "mervane-print: "; %1 the input, %2 the first page
        // Whether the pages must exist afterwards. The message for the renamed case says they are
        // written but not recorded.
        bool written;
    } cases[] = {
        {"changed in place while the pages are written", true,
         "The input \"%1\" changed while it was being read; run again\n", false},
        {"replaced after the pages were read", false,
         "%2-*.png is written, but the batch is not recorded. The input \"%1\" changed while it was being read; run "
         "again\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintRegister reg;
        const QString input = reg.input("in.json", json);
        QDir().mkpath(reg.file("out"));
        const QString prefix = reg.file("out/page");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The register goes into this case's own PrintRegister folder, so each case starts with an
        // empty register.
        env.insert(QStringLiteral("XDG_DATA_HOME"), reg.file(""));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MERVANE_PRINT_EXE),
                {"--profile", kData + "COMP.TXT", "--record", "--png", prefix, "--dpi", "10", input});
        // The first page's temporary file (which may have no name yet): the
        // first reading is over, and the second has begun with the input open.
        while (!p.waitForFinished(1) && !writesInto(p.processId(), reg.file("out"))) {
        }
        // If the tool finished before the poll saw it writing, the change below would come too
        // late to test anything, so the case stops.
        ASSERT_EQ(p.state(), QProcess::Running) << "the batch ended before the change";
        QByteArray changed = json;
        changed[lastName] = 'Q';
        if (c.inPlace) {
            QFile f(input);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Overwrites the single byte at lastName, so the file keeps its length and only the
            // last name changes.
            ASSERT_TRUE(f.seek(lastName));
            ASSERT_EQ(f.write("Q"), 1);
        } else {
            writeFile(input + ".new", changed);
            // rename replaces the name in one step. The tool's open descriptor still reads the old
            // file, so only a later look at the path can see the new one.
            ASSERT_EQ(::rename(QFile::encodeName(input + ".new").constData(), QFile::encodeName(input).constData()), 0);
        }
        p.waitForFinished(120000);
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
                  ("mervane-print: " + QString(c.message).replace("%1", input).replace("%2", prefix)).toStdString());
        // Page 1 and page 300 must both exist or both be absent. A batch is kept or dropped as a
        // whole.
        EXPECT_EQ(QFile::exists(prefix + "-1.png"), c.written);
        EXPECT_EQ(QFile::exists(prefix + "-300.png"), c.written);
        // When no pages are kept, out/ must be empty, so the temporary page file seen by the poll
        // is removed as well.
        EXPECT_EQ(listing(reg.file("out")).isEmpty(), !c.written) << "no temporary file is left";
        // In both cases nothing reaches the register, even when every page was written.
        EXPECT_EQ(reg.rows(), QStringList()) << "nothing is recorded";
    }
}

TEST(MervanePrint, TheUsageNeedsNothingButTheStarter)
{
    // The starter alone, away from the module with the work: --help and
    // --version answer, anything else names what is missing and writes
    // nothing.
    QTemporaryDir dir;
    const QString starter = dir.filePath(QStringLiteral("mervane-print"));
    // Copies only the executable into an empty folder, so mervane-print-pdf.so, which the tool
    // loads from beside itself, is not there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(MERVANE_PRINT_EXE), starter));
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(starter, args);
        p.waitForFinished(60000);
        return Outcome{p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
                       QString::fromUtf8(p.readAllStandardOutput())};
    };
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.startsWith("usage: mervane-print")) << help.out.toStdString();
    // -h must print the same usage text as --help; the installed executable supplies the
    // comparison.
    EXPECT_EQ(help.out, runPrint({"-h"}).out);
    const Outcome version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // MERVANE_VERSION is a string literal joined at compile time with the name and the newline.
    EXPECT_EQ(version.out.toStdString(), "mervane-print " MERVANE_VERSION "\n");

    const Outcome work =
        run({"--profile", kData + "COMP.TXT", "--pdf", dir.filePath("out.pdf"), kData + "good-batch.json"});
    EXPECT_EQ(work.exitCode, 1);
    // Any real work needs the module, so the tool names the missing file instead of printing.
    EXPECT_TRUE(work.err.startsWith("mervane-print: the installation is incomplete: ")) << work.err.toStdString();
    EXPECT_TRUE(work.err.contains("mervane-print-pdf.so")) << work.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("out.pdf")));
}

TEST(MervanePrint, EveryCharacterItPrintsIsInThePageFonts)
{
    // A PDF is drawn with the page's fonts alone, no system font standing in:
    // every character the input takes must be in each face of the texts, and
    // the amounts' and dates' face must hold the ASCII signs a locale writes
    // them with.
    mervane::LoadPageFonts();
    // Builds the raw font that the page would use for a given face, weight and slant, at 12
    // points; the size does not affect which characters it holds.
    auto face = [](mervane::FontFace font, bool bold, bool italic) {
        mervane::PageElement element;
        element.font = font;
        element.bold = bold;
        element.italic = italic;
        return QRawFont(mervane::PageFontFile(element), 12);
    };
    const struct {
        const char* name;
        QRawFont font;
        bool thai;
    } faces[] = {
        {"texts", face(mervane::FontFace::Tahoma, false, false), true},
        {"bold texts", face(mervane::FontFace::Tahoma, true, false), true},
        {"oblique texts", face(mervane::FontFace::Tahoma, false, true), true},
        {"amounts and dates", face(mervane::FontFace::Arial, false, false), false},
    };
    for (const auto& f : faces) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(f.font.isValid());
        // The text faces are checked over all printable code page 874 bytes from 0x20 to 0xFF. The
        // amounts face is checked over ASCII 0x20 to 0x7E only.
        for (int byte = 0x20; byte <= (f.thai ? 0xFF : 0x7E); ++byte) {
            // Converts one code page 874 byte to UTF-8. For example, 0x41 gives "A", whose code
            // point U+0041 is then looked up in the face.
            const std::string utf8 = mervane::Cp874ToUtf8(std::string(1, static_cast<char>(byte)));
            // value(0) gives 0 when the conversion yields no character, so a byte with no mapping
            // is checked as code point 0.
            const char32_t c = QString::fromStdString(utf8).toUcs4().value(0);
            // Characters the tool refuses anyway, as unprintable or as breaking the one-line rule,
            // need not be in the fonts.
            if (!mervane::Cp874CanPrint(c) || mervane::OneLineTextFault(c) != mervane::OneLineFault::None)
                continue;
            // Reports the missing code point in hexadecimal, for example U+41.
            EXPECT_TRUE(f.font.supportsCharacter(c)) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

// A PDF is written without Qt Gui; an image, or Qt's own options, take the
// module with it. Both lay the page out from the same measures of the same
// font files, so the same input makes the same file, byte for byte.
TEST(MervanePrint, PdfWithoutQtGuiIsThePdfWithIt)
{
    // The module is expected beside the executable, the same place the starter test shows the tool
    // looking for it.
    const QString module = QFileInfo(QStringLiteral(MERVANE_PRINT_EXE)).dir().filePath("mervane-print-pdf.so");
    ASSERT_TRUE(QFileInfo::exists(module));
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {module});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains("libQt6Core")) << libraries.toStdString();
    // The module links Qt Core but not Qt Gui, so plain PDF output needs no windowing libraries.
    EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();

    struct Case {
        const char* profile;
        const char* input;
    } cases[] = {
        {"COMP.TXT", "good-batch.json"}, {"COMP-hardest.TXT", "hardest-names.json"}, // texts narrowed and cut
    };
    QTemporaryDir dir;
    // Set in this process, which QProcess children inherit. Both runs then take the same fixed
    // time for the PDF, and their bytes can be compared.
    qputenv("SOURCE_DATE_EPOCH", "1796000000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // Two output names, so the run without Qt Gui and the run with it write separate files in
        // the same folder.
        const QString lean = dir.filePath("lean.pdf"), full = dir.filePath("full.pdf");
        const QStringList args{"--profile", kData + c.profile, "--pdf"};
        const Outcome a = runPrint(args + QStringList{lean, kData + c.input});
        // Qt's own -platform option makes the tool load Qt Gui, which, as the comment above says,
        // takes the module with it.
        const Outcome b =
            runPrint(QStringList{"-platform", "minimal:enable_fonts"} + args + QStringList{full, kData + c.input});
        ASSERT_EQ(a.exitCode, 0) << a.err.toStdString();
        ASSERT_EQ(b.exitCode, 0) << b.err.toStdString();
        EXPECT_EQ(a.err, b.err);
        QFile leanFile(lean), fullFile(full);
        ASSERT_TRUE(leanFile.open(QIODevice::ReadOnly) && fullFile.open(QIODevice::ReadOnly));
        const QByteArray leanBytes = leanFile.readAll();
        // A floor on the size, so that two empty or trivially short files cannot pass the equality
        // below.
        EXPECT_GT(leanBytes.size(), 10000);
        // EXPECT_TRUE on == rather than EXPECT_EQ, so a mismatch does not print two whole PDFs
        // into the test log.
        EXPECT_TRUE(leanBytes == fullFile.readAll());
    }
    // Removes the fixed time, so tests that run later in this process do not inherit it.
    qunsetenv("SOURCE_DATE_EPOCH");
}
