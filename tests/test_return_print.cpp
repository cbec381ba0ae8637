// mervane-print --return: the profile's monthly return from the register at
// its usual place, refused with a message, exit status 1 and no file while
// anything is wrong, and byte for byte the golden file when all is right.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/CompanyProfileFile.h"
#include "qt_test_support.h"
#include "return_register_fixture.h"

namespace mervane::testing {
namespace {

struct Outcome {
    // -1 is only the starting value; run always overwrites it with the process's exit code.
    int exitCode = -1;
    std::string err;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // An unreadable file yields "<missing>", so it compares unequal to any real content, including
    // an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class ReturnPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary tree holds the data home with the register's directory, an output
        // directory that must stay empty after refusals, and the profile file.
        ASSERT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("data/mervane"));
        QDir(dir_.path()).mkpath(QStringLiteral("out"));
        profile_ = dir_.filePath(QStringLiteral("COMP.TXT"));
        WriteProfileFile(profile_.toStdString(), {kPayer.Name, kPayer.Address, kPayer.TaxNo, kPayer.IdNo, "1", "1"});
        CertificateRegister reg(dir_.filePath(QStringLiteral("data/mervane/register.sqlite")).toStdString());
        // The shared fixture fills the register with the certificates behind the golden files
        // before the extra line is added.
        FillReturnRegister(reg);
        // A November line whose condition has no code in the return.
        IssuedCertificate other =
            Issued(3, 1, 4, "นายอื่น ใด", "1112034563562", "5 ถนนสาทร เขตสาทร กรุงเทพมหานคร 10120", 4);
        // The date and the income put this certificate only into the eleventh month, so only
        // --month 11/2569 meets its check failure.
        other.certificate.DateOut = Ymd(2026, 11, 3);
        other.certificate.slot(14) = {Ymd(2026, 11, 3), 1000.0, 30.0, "ค่าบริการ"};
        reg.record(other);
    }

    // --profile is prepended ahead of every case's arguments. XDG_DATA_HOME points at the
    // temporary data directory unless the case names another, and the program looks there for
    // mervane/register.sqlite.
    Outcome run(QStringList args, const QString& dataHome = {})
    {
        args.prepend(profile_);
        args.prepend(QStringLiteral("--profile"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"),
                   dataHome.isEmpty() ? dir_.filePath(QStringLiteral("data")) : dataHome);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(MERVANE_PRINT_EXE), args);
        // The wait is up to 60 s. Only the exit status and stderr are kept, and stdout is not
        // read.
        p.waitForFinished(60000);
        return {p.exitCode(), p.readAllStandardError().toStdString()};
    }

    QString out(const char* name) const { return dir_.filePath(QStringLiteral("out/") + QString::fromUtf8(name)); }
    std::string outFiles() const
    {
        // Hidden files are listed too, so an empty string means no file at all, not even a hidden
        // leftover, stayed in the output directory.
        return QDir(dir_.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }

    QTemporaryDir dir_;
    QString profile_;
};

TEST_F(ReturnPrint, RefusesWithAMessageAndWritesNoFile)
{
    // Argument errors are expected to follow their message with a second line starting with this
    // usage text.
    const std::string usage = "usage: mervane-print";
    struct Case {
        const char* name;
        QStringList args;
        std::string firstLine;
        std::string secondLine; // its start; empty for the usage or nothing
        bool otherRegister = false;
    };
    const QString text = out("r.txt");
    // The year check refuses years before 2400 and suggests adding 543. A refusal found after
    // reading the register has no usage line.
    const Case cases[] = {
        {"a Christian year",
         {"--return", "pnd3", "--month", "09/2026", "--text", text},
         "mervane-print: --month 09/2026: the return's year is Buddhist (B.E.); 2026 is before 2400. Add 543: 09/2569",
         usage},
        {"month 13",
         {"--return", "pnd3", "--month", "13/2569", "--text", text},
         "mervane-print: --month 13/2569: the month must be 01 to 12",
         usage},
        {"month 00",
         {"--return", "pnd53", "--month", "00/2569", "--text", text},
         "mervane-print: --month 00/2569: the month must be 01 to 12",
         usage},
        {"no month",
         {"--return", "pnd3", "--text", text},
         "mervane-print: --return needs --month MM/YYYY, the year Buddhist",
         usage},
        {"another form",
         {"--return", "pnd1", "--month", "09/2569", "--text", text},
         "mervane-print: --return takes pnd3 or pnd53, not \"pnd1\"",
         usage},
        {"no output",
         {"--return", "pnd3", "--month", "09/2569"},
         "mervane-print: --return writes --text FILE, --pdf FILE or both; give at least one",
         usage},
        {"a branch of five digits",
         {"--return", "pnd3", "--month", "09/2569", "--branch", "00001", "--text", text},
         "mervane-print: --branch takes the branch's 6 digits, such as 000000 for the head office, not \"00001\"",
         usage},
        {"additional filing 100",
         {"--return", "pnd3", "--month", "09/2569", "--additional", "100", "--text", text},
         "mervane-print: --additional takes the additional filing's number, 1 to 99, not \"100\"",
         usage},
        {"a certificate's input",
         {"--return", "pnd3", "--month", "09/2569", "--text", text, "batch.json"},
         "mervane-print: --return takes only --profile, --month, --branch, --additional, --surcharge, --text and --pdf",
         usage},
        {"a surcharge that is no amount",
         {"--return", "pnd3", "--month", "09/2569", "--surcharge", "12.5.0", "--text", text},
         "mervane-print: --surcharge takes the surcharge in baht, such as 12.50, not \"12.5.0\"",
         usage},
        {"a month without the form",
         {"--return", "pnd53", "--month", "10/2569", "--text", text},
         "mervane-print: The register holds no certificate of ภ.ง.ด.53 10/2569 for the payer 0105561000003; nothing is "
         "written",
         ""},
        {"no register yet",
         {"--return", "pnd3", "--month", "09/2569", "--text", text},
         "mervane-print: The register \"" + dir_.filePath("none/mervane/register.sqlite").toStdString()
             + "\" holds no certificate of ภ.ง.ด.3 09/2569; nothing is written",
         "",
         true},
        {"a failed check",
         {"--return", "pnd3", "--month", "11/2569", "--text", text},
         "mervane-print: ภ.ง.ด.3 11/2569 fails 1 check; nothing is written:",
         "mervane-print: 3/1 นายอื่น ใด: PAY_CON1 (เงื่อนไข บรรทัด 14) เงื่อนไข (4) อื่นๆ ไม่มีรหัสในแบบ"},
        {"a PDF that cannot be made takes the text file with it",
         {"--return", "pnd3", "--month", "09/2569", "--text", text, "--pdf", out("gone/r.pdf")},
         "mervane-print: Cannot create file \"" + out("gone/r.pdf").toStdString() + "\".",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For "no register yet" the data home moves to a "none" directory where no register
        // exists.
        const Outcome r = run(c.args, c.otherRegister ? dir_.filePath(QStringLiteral("none")) : QString());
        EXPECT_EQ(1, r.exitCode);
        const QStringList lines = QString::fromStdString(r.err).split('\n');
        const std::string first = lines.value(0).toStdString();
        // An expected first line ending in '.' is compared as a prefix, so the program may add
        // more text after it on that line.
        if (c.firstLine.back() == '.')
            EXPECT_EQ(c.firstLine, first.substr(0, c.firstLine.size()));
        else
            EXPECT_EQ(c.firstLine, first);
        // Only the start of the second line is compared. An empty expectation compares zero
        // characters and so checks nothing there.
        EXPECT_EQ(
            c.secondLine,
            lines.value(1).left(static_cast<qsizetype>(QString::fromStdString(c.secondLine).size())).toStdString());
        // Even the case where the text file could have been written must leave the output
        // directory empty.
        EXPECT_EQ("", outFiles());
    }
}

TEST_F(ReturnPrint, WritesTheGoldenFileWithTheStoredCorrections)
{
    // An earlier file is replaced whole; a refused run leaves it as it was.
    const QString text = out("PND3.txt");
    {
        // The earlier content lets the test see whether a later run replaced the file or left it.
        QFile earlier(text);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier return");
    }
    // The eleventh month fails its check, so the earlier file must survive unchanged.
    const Outcome refused = run({"--return", "pnd3", "--month", "11/2569", "--text", text});
    EXPECT_EQ(1, refused.exitCode);
    EXPECT_EQ(QByteArray("an earlier return"), ReadAll(text));

    const Outcome r = run({"--return", "pnd3", "--month", "09/2569", "--text", text});
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.exitCode);
    // 1103700456121's house number is the clerk's: written as the certificate
    // has it ("99/1"), it would fail its check.
    EXPECT_EQ(ReadAll(QStringLiteral(TEST_DATA_DIR "/returns/pnd3.txt")), ReadAll(text));
    // Only the named file remains, so no temporary or side file is left beside it.
    EXPECT_EQ("PND3.txt", outFiles());

    // The branch on the command line goes into the header and every record,
    // the surcharge into the header's totals.
    const Outcome branch = run({"--return", "pnd3", "--month", "9/2569", "--branch", "000002", "--additional", "2",
                                "--surcharge", "1,250.5", "--text", out("branch.txt")});
    EXPECT_EQ(0, branch.exitCode) << branch.err;
    const QByteArray written = ReadAll(out("branch.txt"));
    // The text file starts with the UTF-8 byte order mark. The branch appears twice in the
    // header's pipe-separated fields.
    EXPECT_TRUE(written.startsWith("\xEF\xBB\xBFH|0000|0105561000003|000002|1|PND3|0105561000003|000002|"));
    EXPECT_TRUE(written.contains("|09|2569||02|5|44500.50|1525.02|1250.50|2775.52|"));
    // Records start on CRLF-separated lines, and each carries the branch after its sequence
    // number.
    EXPECT_TRUE(written.contains("\r\nD|1|000002|1103700123458|"));
}

TEST_F(ReturnPrint, WritesTheFrontPageAndTheAttachmentBesideTheTextFile)
{
    const QString pdf = out("PND3.pdf");
    const Outcome r = run({"--return", "pnd3", "--month", "09/2569", "--text", out("PND3.txt"), "--pdf", pdf});
    EXPECT_EQ("", r.err);
    ASSERT_EQ(0, r.exitCode);
    // Asking for a PDF as well must not change the text file.
    EXPECT_EQ(ReadAll(QStringLiteral(TEST_DATA_DIR "/returns/pnd3.txt")), ReadAll(out("PND3.txt")));

    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // Without pdfinfo the PDF cannot be inspected, so the test skips rather than fails.
    if (!info.waitForFinished(30000) || info.exitCode() != 0)
        GTEST_SKIP() << "pdfinfo (poppler-utils) is not here to read the attachment";
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Title: +ภ.ง.ด.3 เดือนกันยายน 2569\n"))))
        << text.toStdString();
    // The front page comes first, upright; the ใบแนบ sheet follows across.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n")))) << text.toStdString();
    // pdfinfo reports the first page's size, and 595.276 × 841.89 pts is A4 standing upright.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+595.276 x 841.89 pts"))))
        << text.toStdString();
    // The front page sums what the golden file's header does: five payees,
    // 44,500.50 baht of income and 1,525.02 of tax.
    const QStringList pages = PdfText(pdf, QStringLiteral("-layout")).split(QLatin1Char('\f'));
    // Page texts are split at form feeds, so at least the front page and one sheet must be
    // present.
    ASSERT_GE(pages.size(), 2);
    for (const char* shown : {"สรุปรายการภาษีที่นำส่ง", "44,500", "1,525", "ใบแนบ ภ.ง.ด.3 ที่แนบมาพร้อมนี้"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(shown))) << shown << "\n" << pages[0].toStdString();
    // The summary heading belongs to the front page alone.
    EXPECT_FALSE(pages[1].contains(QStringLiteral("สรุปรายการภาษีที่นำส่ง")));
}

TEST_F(ReturnPrint, AnAttachmentWhoseTextFileFailsGoesBackToWhatItWas)
{
    const QString pdf = out("r.pdf");
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier attachment");
    }
    // The text file's directory does not exist, so the text fails after the PDF is made. The PDF
    // must then be put back to its earlier bytes.
    const Outcome kept = run({"--return", "pnd3", "--month", "09/2569", "--text", out("gone/r.txt"), "--pdf", pdf});
    EXPECT_EQ(1, kept.exitCode);
    EXPECT_EQ(QByteArray("an earlier attachment"), ReadAll(pdf));

    QFile::remove(pdf);
    // With no earlier PDF to restore, the failed run must leave nothing behind in the output
    // directory.
    const Outcome gone = run({"--return", "pnd3", "--month", "09/2569", "--text", out("gone/r.txt"), "--pdf", pdf});
    EXPECT_EQ(1, gone.exitCode);
    EXPECT_EQ("", outFiles());
}

} // namespace
} // namespace mervane::testing
