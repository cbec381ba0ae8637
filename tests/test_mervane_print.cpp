#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include "qt_test_support.h"

namespace {

const QString kData = QStringLiteral(TEST_DATA_DIR "/print/");

struct Outcome {
    int exitCode = -1;
    QString err;
};

Outcome runPrint(const QStringList& args)
{
    QProcess p;
    p.setProgram(QStringLiteral(MERVANE_PRINT_EXE));
    p.setArguments(args);
    p.start();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// Text extraction from a PDF places Thai marks above and below the line as
// separate glyphs, sometimes out of order; compare base letters only.
QString looseThai(const QString& text)
{
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // U+F700..U+F71F: the fonts' private shifted forms of the same marks.
        if (c.isSpace() || u == 0x0E31 || (u >= 0x0E34 && u <= 0x0E3A) || (u >= 0x0E47 && u <= 0x0E4E)
            || (u >= 0xF700 && u <= 0xF71F))
            continue;
        out += u == 0x0E33 ? QChar(0x0E32) : c;
    }
    return out;
}

bool shows(const QString& page, const QString& text) { return looseThai(page).contains(looseThai(text)); }

} // namespace

TEST(MervanePrint, BadInputGivesOneLineAndNoOutput)
{
    struct Case {
        const char* file;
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
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString input = kData + c.file;
        const QString pdf = out.filePath(QStringLiteral("out.pdf"));
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", pdf, input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input + c.message).toStdString());
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(), "");
    }
}

TEST(MervanePrint, ProfileAndCommandLineErrors)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    const QString good = kData + "good-one.json";
    struct Case {
        const char* name;
        QStringList args;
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = runPrint(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.section('\n', 0, 0).toStdString(), c.firstLine.toStdString());
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST(MervanePrint, BatchToOnePdfWithTheTextsOnIt)
{
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("batch.pdf"));
    const Outcome r =
        runPrint({"--profile", kData + "COMP.TXT", "--locale", "th_TH", "--pdf", pdf, kData + "good-batch.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList pages =
        mervane::testing::PdfText(pdf, QStringLiteral("-layout")).split(QChar('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(shows(pages[0], QStringLiteral("ผู้รับเงินคนแรก"))) << pages[0].toStdString();
    EXPECT_TRUE(shows(pages[0], QStringLiteral("ห้าสิบบาทถ้วน")));
    EXPECT_TRUE(shows(pages[0], QStringLiteral("101")));
    // The second certificate takes the profile's counters and shows its dividend lines.
    EXPECT_TRUE(shows(pages[1], QStringLiteral("ผู้รับเงินคนที่สอง")));
    EXPECT_TRUE(shows(pages[1], QStringLiteral("เหตุอื่น")));
    EXPECT_TRUE(shows(pages[1], QStringLiteral("201.00")));
    EXPECT_TRUE(shows(pages[1], QStringLiteral("27")));
}

TEST(MervanePrint, PngPagesAtTheAskedResolution)
{
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    const Outcome r =
        runPrint({"--profile", kData + "COMP.TXT", "--png", prefix, "--dpi", "72", kData + "good-batch.json"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).join(' ').toStdString(), "page-1.png page-2.png");
    const QImage page(prefix + "-1.png");
    EXPECT_EQ(page.width(), 595);
    EXPECT_EQ(page.height(), 842);
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString listing(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).join(' ');
}

} // namespace

TEST(MervanePrint, InputTheWindowsWouldNotTake)
{
    const QByteArray longName = "{\"PayeeName\": \"" + QByteArray(32768, 'a') + "\"}";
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
    QTemporaryDir in;
    QTemporaryDir out;
    const QString input = in.filePath(QStringLiteral("in.json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(input, c.json);
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", out.filePath("out.pdf"), input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + input + c.message).toStdString());
        EXPECT_EQ(listing(out.path()).toStdString(), "");
    }
}

TEST(MervanePrint, InputThatIsNoFileOfBoundedSize)
{
    QTemporaryDir in;
    QTemporaryDir out;
    const QString fifo = in.filePath(QStringLiteral("pipe.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = in.filePath(QStringLiteral("big.json"));
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", out.filePath("out.pdf"), c.input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(),
                  ("mervane-print: Cannot open file \"" + c.input + "\". " + c.reason + "\n").toStdString());
        EXPECT_EQ(listing(out.path()).toStdString(), "");
    }
}

TEST(MervanePrint, NeverWritesOverItsInputOrProfile)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.json"));
    const QString pageInput = dir.filePath(QStringLiteral("page-1.png"));
    const QString profile = dir.filePath(QStringLiteral("comp.txt"));
    const QByteArray json = readFile(kData + "good-one.json");
    const QByteArray comp = readFile(kData + "COMP.TXT");
    writeFile(input, json);
    writeFile(pageInput, json);
    writeFile(profile, comp);
    ASSERT_TRUE(QFile::link(input, dir.filePath(QStringLiteral("link.pdf"))));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(), QFile::encodeName(dir.filePath("hard.pdf")).constData()), 0);
    const QString before = listing(dir.path());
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
        const Outcome r = runPrint(QStringList{"--profile", profile} + c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), ("mervane-print: " + c.message).toStdString());
        EXPECT_EQ(readFile(input), json);
        EXPECT_EQ(readFile(pageInput), json);
        EXPECT_EQ(readFile(profile), comp);
        EXPECT_EQ(listing(dir.path()), before);
    }
}

TEST(MervanePrint, PngBatchIsAllOrNothing)
{
    QTemporaryDir out;
    const QString prefix = out.filePath(QStringLiteral("page"));
    const QStringList args = {"--profile", kData + "COMP.TXT",       "--png", prefix, "--dpi",
                              "72",        kData + "good-batch.json"};

    // A second page that cannot be written leaves no first page behind.
    ASSERT_TRUE(QDir(out.path()).mkdir(QStringLiteral("page-2.png")));
    Outcome r = runPrint(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.toStdString(),
              ("mervane-print: Cannot create file \"" + prefix + "-2.png\". Is a directory\n").toStdString());
    EXPECT_EQ(listing(out.path()).toStdString(), "page-2.png");
    ASSERT_TRUE(QDir(out.path()).rmdir(QStringLiteral("page-2.png")));

    // A write that fails names its cause, and the older pages stay as they were.
    writeFile(prefix + "-1.png", "older page");
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments(QStringList{"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"", MERVANE_PRINT_EXE} + args);
    p.start();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              ("mervane-print: Cannot create file \"" + prefix + "-1.png\". File too large\n").toStdString());
    EXPECT_EQ(listing(out.path()).toStdString(), "page-1.png");
    EXPECT_EQ(readFile(prefix + "-1.png"), "older page");

    // A shorter batch replaces its own pages and leaves a longer one's last page.
    writeFile(prefix + "-3.png", "older page");
    r = runPrint(args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(listing(out.path()).toStdString(), "page-1.png page-2.png page-3.png");
    EXPECT_FALSE(QImage(prefix + "-1.png").isNull());
    EXPECT_EQ(readFile(prefix + "-3.png"), "older page");
}

TEST(MervanePrint, OutOfMemoryIsOneLine)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A plain batch is read one certificate at a time and never runs out;
    // a list whose key is written with an escape is read whole, and three
    // million certificates, each a full record, exceed a limit of 600 MB of
    // address space that the tool itself starts well within.
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("many.json"));
    QByteArray json = "{\"\\u0063ertificates\": [{}";
    json += QByteArray(", {}").repeated(3'000'000 - 1) + "]}";
    writeFile(input, json);
    QProcess p;
    p.setProgram(QStringLiteral("/bin/sh"));
    p.setArguments({"-c", "ulimit -v 600000; exec \"$0\" \"$@\"", MERVANE_PRINT_EXE, "--profile", kData + "COMP.TXT",
                    "--pdf", dir.filePath("out.pdf"), input});
    p.start();
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()).toStdString(),
              "mervane-print: out of memory; the input is too large to print at once\n");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString input = dir.filePath(QStringLiteral("in.json"));
        writeFile(input, c.json);
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        const Outcome r = runPrint({"--profile", kData + "COMP.TXT", "--pdf", pdf, input});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.toStdString(), "mervane-print: " + input.toStdString() + c.message);
        EXPECT_FALSE(QFile::exists(pdf));
    }
}
