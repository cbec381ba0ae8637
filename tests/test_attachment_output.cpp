// The printed ใบแนบ as the renderer and the PDF writer draw it: its sheets on
// A4 landscape, every text it carries found again by the readers, and its
// rules where the department's own form has them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <array>
#include <filesystem>

#include "model/Error.h"
#include "pdf_readers.h"
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#include "returns/ReturnAttachment.h"
#include "ui/PrintPreview.h"

using namespace mervane;
using mervane::testing::ExtractedByEachReader;
using mervane::testing::GaveBack;
using mervane::testing::RunTool;

namespace {

std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// A payee as the rows carry it: the name's parts, then the address's
// building, village, house number, moo, soi, road, tambon, amphur, province
// and postal code.
struct Payee {
    PayeeName name;
    std::array<const char*, 10> address;

    PayeeAddress parts() const
    {
        const auto& a = address;
        return {a[0], "", "", a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]};
    }
};

// Names and addresses with what Thai text makes hard for a reader: marks
// stacked over a tone, SARA AM under a tone mark, ฐ ญ ฎ ฏ and lower vowels.
const std::vector<Payee>& Payees()
{
    static const std::vector<Payee> payees = {
        {{"นาย", "สมชาย", "ใจดี"}, {"", "", "12", "", "", "บางนา-ตราด", "บางนา", "บางนา", "กรุงเทพมหานคร", "10260"}},
        {{"นางสาว", "น้ำผึ้ง", "สตางค์ทอง"},
         {"", "", "99", "", "สุขุมวิท 55", "สุขุมวิท", "คลองตันเหนือ", "วัฒนา", "กรุงเทพมหานคร", "10110"}},
        {{"นาย", "ญาณพัฒน์", "ฐานะวุฒิกุล"}, {"", "", "7", "3", "", "", "บ้านกุ่ม", "เมืองเพชรบุรี", "เพชรบุรี", "76000"}},
        {{"นาง", "ปิ่นฤดี", "ศรีสุขใจ"},
         {"ศาลฎีกา", "", "1", "", "", "", "พระบรมมหาราชวัง", "พระนคร", "กรุงเทพมหานคร", "10200"}},
        {{"นาย", "ปั้นคุ้ม", "ผู้ใหญ่ยิ่ง"}, {"", "ฎีกาวิลล์", "45", "", "", "", "หนองปรือ", "บางละมุง", "ชลบุรี", "20150"}},
    };
    return payees;
}

const std::vector<std::string>& IncomeTypes()
{
    static const std::vector<std::string> types = {"ค่าจ้างทำของ", "ค่าเช่าเครื่องปั้นจั่น", "ค่าโฆษณา", "ค่าขนส่งสินค้า",
                                                   "ค่าบริการซ่อมบำรุงปั๊มน้ำ"};
    return types;
}

// `payees` records of one to three incomes each, of every payee and income
// type in turn, on the given form.
ReturnRows Rows(ReturnForm form, int payees)
{
    ReturnRows rows;
    rows.filing.form = form;
    rows.filing.month = std::chrono::year{2026} / std::chrono::month{9};
    rows.payerNumber = "0105561000003";
    rows.settings.branch = "000012";
    for (int i = 1; i <= payees; ++i) {
        const Payee& payee = Payees()[std::size_t(i - 1) % Payees().size()];
        ReturnRecord record;
        record.seq = i;
        record.bookNo = 1;
        record.runNo = i;
        record.payeeNumber = form == ReturnForm::Pnd3 ? "1103700123458" : "0105556012345";
        record.payee.name = payee.name;
        if (form == ReturnForm::Pnd53) {
            record.payee.name = {"บริษัท", payee.name.firstName + "การช่าง จำกัด", ""};
        }
        record.payee.address = payee.parts();
        record.payerCondition = 1 + i % 2;
        for (int k = 0; k < 1 + i % 3; ++k) {
            ReturnIncome income;
            income.slot = 14;
            income.paidDate = Ymd(2026, 9, unsigned(1 + (i + k) % 28));
            income.amount = Satang{123456789 * i + 100 * k};
            income.tax = TaxAtRate(income.amount, 300);
            income.rate = 300;
            income.incomeType = IncomeTypes()[std::size_t(i + k) % IncomeTypes().size()];
            record.incomes.push_back(income);
        }
        rows.records.push_back(record);
    }
    return rows;
}

const CompanyProfile kPayer{"บริษัท ทองไทยการพิมพ์ จำกัด",
                            "อาคารศรีจุลทรัพย์ ชั้น 12 เลขที่ 195 ถนนพระราม 1 แขวงรองเมือง เขตปทุมวัน กรุงเทพฯ 10330",
                            "0105561000003", ""};

AttachmentSignature Signature() { return {"(นางสาวน้ำผึ้ง สตางค์ทอง)", "ผู้จัดการฝ่ายบัญชี", Ymd(2026, 10, 7)}; }

struct FormCase {
    const char* name;
    ReturnForm form;
    const char* officialPdf;
    const char* title;
};

const FormCase kForms[] = {
    {"ใบแนบ ภ.ง.ด.3", ReturnForm::Pnd3, "pnd3-attachment.pdf", "ใบแนบ ภ.ง.ด.3 เดือน กันยายน 2569"},
    {"ใบแนบ ภ.ง.ด.53", ReturnForm::Pnd53, "pnd53-attachment.pdf", "ใบแนบ ภ.ง.ด.53 เดือน กันยายน 2569"},
};

// The front page as the department's print has it: each form's own, A4
// portrait, whatever the bleed around the department's page.
struct FrontCase {
    const char* name;
    ReturnForm form;
    const char* officialPdf;
};

const FrontCase kFronts[] = {
    {"ภ.ง.ด.3", ReturnForm::Pnd3, "pnd3-return.pdf"},
    {"ภ.ง.ด.53", ReturnForm::Pnd53, "pnd53-return.pdf"},
};

// Every text of `pages` prints whole, so that all of it is there to find,
// and comes back from each reader of `file` exactly; more than `atLeast`
// distinct texts, or the check would hold an empty page.
void ExpectEveryTextBack(const QString& file, std::span<const Page> pages, qsizetype atLeast)
{
    QStringList texts;
    for (const Page& page : pages) {
        EXPECT_EQ(CutTexts(page), std::vector<std::string_view>());
        for (std::size_t i = 0; i < page.elements().size(); ++i)
            if (const QString text = QString::fromStdString(page.textAt(i)).trimmed(); !text.isEmpty())
                texts.append(text);
    }
    texts.removeDuplicates();
    const auto readers = ExtractedByEachReader(file, texts);
    for (const auto& [reader, extracted] : readers)
        for (const QString& text : std::as_const(texts))
            EXPECT_TRUE(GaveBack(reader, extracted, text)) << reader << " lacks \"" << text.toStdString() << "\"";
    EXPECT_GT(texts.size(), atLeast);
}

class AttachmentOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadPageFonts();
        ASSERT_TRUE(dir.isValid());
    }
    QString save(const QString& name, std::span<const Page> sheets, const QString& title)
    {
        const QString file = dir.filePath(name);
        SaveSheetsPdf(file, sheets, title);
        if (!qEnvironmentVariableIsEmpty("MERVANE_KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("MERVANE_KEEP_PDF") + QLatin1Char('/') + name);
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(AttachmentOutput, ThirteenPayeesMakeThreeLandscapeSheetsInOneValidFile)
{
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(f.name);
        const std::vector<Page> sheets = AttachmentSheets(Rows(f.form, 13), Signature());
        ASSERT_EQ(sheets.size(), 3u);
        const QString file = save(QString::fromUtf8(f.name) + ".pdf", sheets, QString::fromUtf8(f.title));

        const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                 QStringLiteral("-l"), QStringLiteral("3"), file});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +3\n")))) << info.toStdString();
        EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("Page +\\d size: +841.89 x 595.276 pts \\(A4\\)"))), 3)
            << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title: +") + QString::fromUtf8(f.title) + "\n")))
            << info.toStdString();

        int status = -1;
        QString errors;
        const QString check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), file}, &status, &errors);
        EXPECT_EQ(status, 0) << check.toStdString() << errors.toStdString();
        EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors found"))) << check.toStdString();
        EXPECT_EQ(errors.toStdString(), "");
    }
}

TEST_F(AttachmentOutput, EveryTextOfAFilledSheetComesBackExactly)
{
    // What the fill wrote into each element, and every label of the form,
    // comes back from each reader exactly: a clerk who searches the file
    // for a payee, an amount or a sheet's total finds it.
    for (const FormCase& f : kForms) {
        SCOPED_TRACE(f.name);
        const std::vector<Page> sheets = AttachmentSheets(Rows(f.form, 13), Signature());
        const QString file =
            save(QStringLiteral("text-") + QString::fromUtf8(f.name) + ".pdf", sheets, QString::fromUtf8(f.title));
        ExpectEveryTextBack(file, sheets, 150);
    }
}

TEST_F(AttachmentOutput, EveryLongRuleOfTheOfficialFormsIsDrawnWithinAMillimetre)
{
    // Both rasterised: every rule of the department's form 15 mm long or
    // more must be in our drawing of the empty page, within 1 mm across it,
    // along its whole length. The other form's page must fail, or the check
    // would hold anything.
    const QString forms = QStringLiteral(MERVANE_FORMS_DIR);
    const QString python = mervane::testing::SystemPython();
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    struct Case {
        const char* name;
        PageLayout drawn;
        const char* officialPdf;
        bool holds;
        int atLeast; // rules checked: the frames, the rows and the columns at the least
    };
    const Case cases[] = {
        {"ใบแนบ ภ.ง.ด.3", AttachmentLayout(ReturnForm::Pnd3), kForms[0].officialPdf, true, 30},
        {"ใบแนบ ภ.ง.ด.53", AttachmentLayout(ReturnForm::Pnd53), kForms[1].officialPdf, true, 30},
        {"ใบแนบ ภ.ง.ด.53 against the ภ.ง.ด.3 form", AttachmentLayout(ReturnForm::Pnd53), kForms[0].officialPdf, false,
         30},
        {"ภ.ง.ด.3", FrontPageLayout(ReturnForm::Pnd3), kFronts[0].officialPdf, true, 15},
        {"ภ.ง.ด.53, printed with bleed", FrontPageLayout(ReturnForm::Pnd53), kFronts[1].officialPdf, true, 15},
        {"ภ.ง.ด.3 against the ภ.ง.ด.53 form", FrontPageLayout(ReturnForm::Pnd3), kFronts[1].officialPdf, false, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString official = forms + QLatin1Char('/') + QString::fromLatin1(c.officialPdf);
        if (!QFileInfo::exists(official))
            GTEST_SKIP() << "the department's form is not at " << official.toStdString();
        const Page empty(c.drawn);
        const QString file = save(QStringLiteral("rules-") + QString::fromUtf8(c.name) + ".pdf",
                                  std::span<const Page>(&empty, 1), QString::fromUtf8(c.name));
        int status = -1;
        QString errors;
        const QString report =
            RunTool(python, {QStringLiteral(TEST_SOURCE_DIR "/attachment_rules.py"), official, file}, &status, &errors);
        if (status == 2)
            GTEST_SKIP() << errors.toStdString();
        EXPECT_EQ(status, c.holds ? 0 : 1) << report.toStdString() << errors.toStdString();
        const QRegularExpressionMatch checked = QRegularExpression(QStringLiteral("checked (\\d+)")).match(report);
        ASSERT_TRUE(checked.hasMatch()) << report.toStdString();
        EXPECT_GT(checked.captured(1).toInt(), c.atLeast);
    }
}

// Ink along a line through the image from `from` to `to` (pixels), as the runs
// of dark pixels met on the way: their starts and ends in pixels from `from`.
std::vector<std::pair<int, int>> InkRuns(const QImage& image, QPoint from, QPoint to)
{
    std::vector<std::pair<int, int>> runs;
    const int length = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    bool inside = false;
    for (int i = 0; i <= length; ++i) {
        const QPoint at = from + (to - from) * i / std::max(length, 1);
        const bool dark = qGray(image.pixel(at)) < 128;
        if (dark && !inside)
            runs.push_back({i, i});
        if (dark)
            runs.back().second = i;
        inside = dark;
    }
    return runs;
}

TEST_F(AttachmentOutput, BothBackEndsDrawTheRulesDashesDotsAndMarksAlike)
{
    // The QPainter road (preview, printer, PNG) and the PDF writer draw the
    // same scene: a solid rule in one stroke, a box divider in dashes that
    // start and end the rule, a writing line in dots, the numbered marks as
    // black discs, the seal as an empty ring.
    constexpr int kDpi = 300;
    const Page sheet(AttachmentLayout(ReturnForm::Pnd53));
    const QString file = save(QStringLiteral("backends.pdf"), std::span<const Page>(&sheet, 1), QStringLiteral("x"));
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(kDpi), QStringLiteral("-png"),
                                         QStringLiteral("-singlefile"), file, dir.filePath(QStringLiteral("pdf"))});
    const QImage fromPdf(dir.filePath(QStringLiteral("pdf.png")));
    ASSERT_FALSE(fromPdf.isNull());
    const QImage fromPainter = PageImage(sheet, kDpi);
    // A4 landscape at 300 per inch; poppler rounds the height up.
    EXPECT_EQ(fromPainter.size(), QSize(3508, 2480));
    EXPECT_EQ(fromPdf.width(), 3508);
    EXPECT_NEAR(fromPdf.height(), 2480, 1);

    const double px = kDpi / 25400.0;
    const PageLayout& layout = sheet.layout();
    const auto element = [&](const char* name) -> const PageElement& { return sheet.elements()[sheet.indexOf(name)]; };
    struct Rule {
        const char* name;
        std::size_t least, most; // ink runs along it
    };
    const Rule rules[] = {
        {"rule.h5", 1, 1},
        {"payer.number.group3.divider1", 3, 8},
        {"sheet.number.line", 10, 20},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        const PageElement& e = element(rule.name);
        ASSERT_EQ(e.kind, ElementKind::Line);
        const double thickness = std::max(1.0, e.weight / 72 * kDpi);
        const double left = layout.paperLeft(e) * px, top = layout.paperTop(e) * px;
        const double right = left + e.width * px, bottom = top + e.height * px;
        const bool across = e.edge == LineEdge::Right;
        const QPoint from =
            across ? QPoint(int(right - thickness / 2), int(top) - 4) : QPoint(int(left) - 4, int(top + thickness / 2));
        const QPoint to = across ? QPoint(int(right - thickness / 2), int(bottom) + 4)
                                 : QPoint(int(right) + 4, int(top + thickness / 2));
        const auto painted = InkRuns(fromPainter, from, to);
        const auto written = InkRuns(fromPdf, from, to);
        EXPECT_GE(painted.size(), rule.least);
        EXPECT_LE(painted.size(), rule.most);
        ASSERT_FALSE(painted.empty());
        ASSERT_FALSE(written.empty());
        // Within a pixel or two of each other, and of the rule's own ends.
        EXPECT_NEAR(double(painted.size()), double(written.size()), 1);
        EXPECT_NEAR(painted.front().first, written.front().first, 2);
        EXPECT_NEAR(painted.back().second, written.back().second, 2);
        EXPECT_NEAR(painted.front().first, 4, 2);
        EXPECT_NEAR(painted.back().second, (across ? bottom - top : right - left) + 4, 2);
    }

    struct Disc {
        const char* name;
        bool black;
    };
    for (const Disc& disc :
         {Disc{"heading.incomeType.mark", true}, Disc{"notes.condition.mark", true}, Disc{"seal", false}}) {
        SCOPED_TRACE(disc.name);
        const PageElement& e = element(disc.name);
        const double radius = std::min(e.width, e.height) * px / 2;
        const QPoint centre(int((layout.paperLeft(e) + e.width / 2.0) * px),
                            int((layout.paperTop(e) + e.height / 2.0) * px));
        // Halfway between the centre and the rim: black in a mark (around its
        // white number), paper in the seal; on the rim, ink in both.
        const QPoint half = centre + QPoint(int(radius * 0.6), 0);
        const QPoint rim = centre + QPoint(int(radius - 1), 0);
        for (const QImage* image : {&fromPainter, &fromPdf}) {
            SCOPED_TRACE(image == &fromPainter ? "QPainter" : "PDF");
            EXPECT_EQ(qGray(image->pixel(half)) < 128, disc.black);
            EXPECT_LT(qGray(image->pixel(rim)), 160);
        }
    }
}

// A long address and the largest amount a return takes: the address narrows
// on its line, the amount in its cell, and nothing is cut; only an address far
// past its room is cut, and that is told (CutTexts), never silent.
TEST_F(AttachmentOutput, LongAddressesNarrowAndAmountsStayWhole)
{
    for (const FormCase& c : kForms) {
        SCOPED_TRACE(c.name);
        ReturnRows rows = Rows(c.form, 1);
        ReturnRecord& record = rows.records[0];
        record.payeeName = "นายสมชาย ใจดี";
        record.payee.address = {"อาคารสาธรซิตี้ทาวเวอร์", "",       "",         "หมู่บ้านสัมมากร", "175",          "",
                                "สาทร 11 แยก 9",      "สาทรใต้", "ทุ่งมหาเมฆ", "สาทร",        "กรุงเทพมหานคร", "10120"};
        record.incomes[0].amount = Satang{99999999999999999};
        record.incomes[0].tax = Satang{2999999999999999};
        Page sheet = AttachmentSheets(rows, Signature()).front();
        EXPECT_EQ(std::vector<std::string_view>{}, CutTexts(sheet));

        const std::string address = sheet.text("payee1.address");
        sheet.setText("payee1.address", address + " " + address + " " + address);
        EXPECT_EQ(std::vector<std::string_view>{"payee1.address"}, CutTexts(sheet));
        EXPECT_EQ(std::vector<std::string>{"1/1 นายสมชาย ใจดี: ที่อยู่ยาวเกินช่องในใบแนบ พิมพ์ได้เพียงส่วนต้น"},
                  CutAttachmentLines(rows, 0, CutTexts(sheet)));
    }
}

TEST_F(AttachmentOutput, SheetsPrintAndPreviewOnLandscapePaper)
{
    // The printer road the preview's print job takes: one job, a landscape
    // A4 page for each sheet.
    const std::vector<Page> sheets = AttachmentSheets(Rows(ReturnForm::Pnd53, 13), Signature());
    const QString title = QStringLiteral("ใบแนบ ภ.ง.ด.53 เดือน กันยายน 2569");
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        SetUpSheetsPrinter(printer, sheets, title);
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_EQ(printer.docName(), title);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        PrintSheets(printer, sheets);
    }
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("3"), file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +3\n")))) << info.toStdString();
    EXPECT_EQ(
        info.count(QRegularExpression(QStringLiteral("Page +\\d size: +84[12][.0-9]* x 595[.0-9]* pts \\(A4\\)"))), 3)
        << info.toStdString();

    // The preview shows the three sheets, with the PDF button beside Qt's.
    bool seen = false;
    mervane::testing::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), title);
        EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        view->updatePreview();
        EXPECT_EQ(view->pageCount(), 3);
        bool pdfButton = false;
        for (QAction* action : dialog->findChild<QToolBar*>()->actions())
            pdfButton = pdfButton || action->text() == QStringLiteral("PDF");
        EXPECT_TRUE(pdfButton);
        dialog->reject();
    });
    std::vector<std::string> errors;
    PreviewSheets(nullptr, sheets, title, [&](const QString& error) { errors.push_back(error.toStdString()); });
    EXPECT_TRUE(seen);
    EXPECT_EQ(errors, std::vector<std::string>());
}

TEST_F(AttachmentOutput, TheFrontPageComesFirstOnPortraitPaperThenTheSheets)
{
    for (const FrontCase& f : kFronts) {
        SCOPED_TRACE(f.name);
        const std::vector<Page> pages = ReturnPages(Rows(f.form, 13), kPayer, Signature());
        ASSERT_EQ(pages.size(), 4u);
        const QString file =
            save(QStringLiteral("return-") + QString::fromUtf8(f.name) + ".pdf", pages, QString::fromUtf8(f.name));
        const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                 QStringLiteral("-l"), QStringLiteral("4"), file});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +4\n")))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595.276 x 841.89 pts \\(A4\\)"))))
            << info.toStdString();
        EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("Page +[234] size: +841.89 x 595.276 pts \\(A4\\)"))), 3)
            << info.toStdString();
        // The front page prints whole: nothing of the payer is cut.
        EXPECT_EQ(CutTexts(pages.front()), std::vector<std::string_view>());
    }
}

TEST_F(AttachmentOutput, EveryTextOfTheFilledFrontPageComesBackExactly)
{
    for (const FrontCase& f : kFronts) {
        SCOPED_TRACE(f.name);
        ReturnRows rows = Rows(f.form, 13);
        rows.filing.additional = 2;
        rows.filing.surcharge = Satang{123456};
        const Page front = FrontPage(rows, kPayer, Signature());
        const QString file = save(QStringLiteral("front-text-") + QString::fromUtf8(f.name) + ".pdf",
                                  std::span<const Page>(&front, 1), QString::fromUtf8(f.name));
        ExpectEveryTextBack(file, std::span<const Page>(&front, 1), 60);
    }
}

TEST_F(AttachmentOutput, APrintedReturnTurnsThePaperForTheSheets)
{
    // One print job: the front page upright, the sheets across.
    const std::vector<Page> pages = ReturnPages(Rows(ReturnForm::Pnd3, 7), kPayer, Signature());
    ASSERT_EQ(pages.size(), 3u);
    const QString file = dir.filePath(QStringLiteral("printed-return.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        SetUpSheetsPrinter(printer, pages, QStringLiteral("ภ.ง.ด.3"));
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        PrintSheets(printer, pages);
    }
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("3"), file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +3\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +595[.0-9]* x 84[12][.0-9]* pts"))))
        << info.toStdString();
    EXPECT_EQ(info.count(QRegularExpression(QStringLiteral("Page +[23] size: +84[12][.0-9]* x 595[.0-9]* pts"))), 2)
        << info.toStdString();

    // The preview has one paper for every page: that of most of them, the
    // sheets' across, with the front page shown turned on it.
    bool seen = false;
    mervane::testing::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(view, nullptr);
        view->updatePreview();
        EXPECT_EQ(view->pageCount(), 3);
        EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
        dialog->reject();
    });
    std::vector<std::string> errors;
    PreviewSheets(nullptr, pages, QStringLiteral("ภ.ง.ด.3"),
                  [&](const QString& error) { errors.push_back(error.toStdString()); });
    EXPECT_TRUE(seen);
    EXPECT_EQ(errors, std::vector<std::string>());
}

// The sheets' preview searches every sheet: the count names the matches of
// them all, and Enter steps through them into the sheet that holds each.
TEST_F(AttachmentOutput, PreviewSearchFindsTextsOnEverySheet)
{
    // Payee 3 comes back as 8 and 13: on the first, second and third sheet.
    const std::vector<Page> sheets = AttachmentSheets(Rows(ReturnForm::Pnd3, 13), Signature());
    ASSERT_EQ(sheets.size(), 3u);
    bool seen = false;
    mervane::testing::WhenModalShows([&](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        seen = true;
        auto* view = dialog->findChild<QPrintPreviewWidget*>();
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("previewSearch"));
        auto* count = dialog->findChild<QLabel*>(QStringLiteral("previewSearchCount"));
        ASSERT_NE(view, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(count, nullptr);
        view->updatePreview();
        dialog->showNormal();
        dialog->resize(820, 560);
        QApplication::processEvents();
        auto* graphics = view->findChild<QGraphicsView*>();
        ASSERT_NE(graphics, nullptr);

        // The marks tint the screen; the sheet itself is black, white and grey.
        const auto tinted = [graphics] {
            const QImage shown = graphics->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    n += qRed(shown.pixel(x, y)) - qBlue(shown.pixel(x, y)) > 40;
            return n;
        };
        box->setText(QStringLiteral("ไม่มีบนแผ่นใด"));
        EXPECT_EQ(count->text(), QStringLiteral("ไม่พบ"));
        EXPECT_EQ(tinted(), 0);
        box->setText(QStringLiteral("ญาณพัฒน์"));
        EXPECT_EQ(count->text(), QStringLiteral("1/3"));
        EXPECT_GT(tinted(), 100);
        int scrolled = graphics->verticalScrollBar()->value();
        for (const char* step : {"2/3", "3/3"}) {
            SCOPED_TRACE(step);
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_EQ(count->text(), QString::fromUtf8(step));
            EXPECT_GT(graphics->verticalScrollBar()->value(), scrolled);
            scrolled = graphics->verticalScrollBar()->value();
        }
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(count->text(), QStringLiteral("1/3"));
        EXPECT_LT(graphics->verticalScrollBar()->value(), scrolled);
        dialog->reject();
    });
    PreviewSheets(nullptr, sheets, QStringLiteral("ใบแนบ ภ.ง.ด.3 เดือน กันยายน 2569"), {});
    EXPECT_TRUE(seen);
}

} // namespace
