// The monthly return window over a small register: the form and month
// chosen, the rows, totals and failed checks seen, the clerk's corrections
// kept per payee, the payer's settings kept per payer, and the files saved.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTableView>

#include <fstream>
#include <sstream>

#include "return_register_fixture.h"
#include "returns/ReturnFile.h"
#include "ui/AttachmentOutput.h"
#include "ui/ReturnWindow.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

// Reads a whole file in binary mode so the golden comparison is byte for byte, line endings
// included; a file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Collects the list's item texts top to bottom, so the failures the window shows can be compared
// as one vector with what it reports.
std::vector<std::string> Lines(const QListWidget* list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i)
        lines.push_back(list->item(i)->text().toStdString());
    return lines;
}

// Each test starts from a written payer profile and a register filled by FillReturnRegister. It
// swaps the save dialog and the attachment output for hooks that only record what the window asked
// for.
class ReturnWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writeProfile({kPayer.Name, kPayer.Address, kPayer.TaxNo, kPayer.IdNo, "1", "1"});
        // The register's folder must exist before CertificateRegister opens the path.
        QDir().mkpath(QFileInfo(QString::fromStdString(registerPath_)).absolutePath());
        // This register object lives only for SetUp; the window and the checks below open the same
        // path anew.
        CertificateRegister reg(registerPath_);
        FillReturnRegister(reg);
        // Stands in for the save dialog: it records the suggested name without its folder and
        // answers with saveAs_, so each test picks the path before clicking.
        SetSaveFileHook([this](const QString& caption, const QString& suggested) {
            suggestions_.push_back(QFileInfo(suggested).fileName().toStdString());
            static_cast<void>(caption);
            return saveAs_;
        });
        // Records the target path and page count of each preview or PDF, and the signer position
        // on every page, without producing any output.
        SetAttachmentOutputHook([this](const QString& path, std::vector<Page>& sheets) {
            outputs_.emplace_back(path.toStdString(), sheets.size());
            for (const Page& sheet : sheets)
                signerPositions_.push_back(sheet.text("signature.position"));
        });
    }

    // Both hooks capture this, so they are cleared before the fixture goes away and a later test
    // cannot call into it.
    void TearDown() override
    {
        SetSaveFileHook({});
        SetAttachmentOutputHook({});
        WindowTest::TearDown();
    }

    // The return window as F4 opens it, on September's return of the form.
    ReturnWindow& openReturn(ReturnForm form)
    {
        // Checks use EXPECT rather than ASSERT because gtest's ASSERT macros only work in
        // functions returning void.
        MainWindow& main = openMainWindow();
        // The key press below reaches the main window only once it is active.
        EXPECT_TRUE(activate(&main));
        QTest::keyClick(&main, Qt::Key_F4);
        ReturnWindow* window = main.returnWindow();
        EXPECT_NE(nullptr, window);
        EXPECT_TRUE(window->isVisible());
        // Tests start from the September return; a case that needs another month or form chooses
        // it again.
        window->choose(form, kSeptember);
        return *window;
    }

    // Cells are read and edited through the view's model, so the window's own editing code runs
    // without a cell editor.
    QAbstractItemModel* table(const ReturnWindow& w) { return control<QTableView>(&w, "returnRows")->model(); }

    // What a cell of the table shows.
    std::string cell(const ReturnWindow& w, int row, int column)
    {
        // data() without a role asks for Qt::DisplayRole, the formatted text; for example, a rate
        // typed as 10 reads back as "10.00".
        return table(w)->index(row, column).data().toString().toStdString();
    }

    // Types into a cell of the table, as the clerk's edit ends.
    void edit(ReturnWindow& w, int row, int column, const QString& text)
    {
        // setData without a role uses Qt::EditRole, the same call a committed cell editor makes.
        table(w)->setData(table(w)->index(row, column), text);
    }

    // The path the save hook answers with; a test sets it before clicking a save button.
    QString saveAs_;
    // One suggested name per dialog the window opened; staying empty means the window refused
    // before asking.
    std::vector<std::string> suggestions_;
    std::vector<std::pair<std::string, std::size_t>> outputs_; // path (empty: the preview), sheets
    std::vector<std::string> signerPositions_;                 // on each page handed out
};

TEST_F(ReturnWindowTest, OpensFromTheMainWindowBesideItsButtons)
{
    MainWindow& main = openMainWindow();
    click(&main, "returnButton");
    ReturnWindow* window = main.returnWindow();
    ASSERT_NE(nullptr, window);
    EXPECT_TRUE(window->isVisible());
    // The return window's transient parent is the main window, so it stays above it.
    EXPECT_EQ(main.windowHandle(), window->windowHandle()->transientParent());
    // In the corner left free: clear of every control the layout places.
    const QRect button = control(&main, "returnButton")->geometry();
    // No named control may overlap the button; SCOPED_TRACE names the one that does.
    for (const char* name : {"cxLabel11", "cxLabel13", "Panel5", "registerButton"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(button.intersects(control(&main, name)->geometry()));
    }
}

TEST_F(ReturnWindowTest, ShowsTheRowsTotalsAndSavesTheGoldenFiles)
{
    // Each case covers one form: the additional filing number, the surcharge as typed, the table's
    // row count, the totals label, the golden file under TEST_DATA_DIR/returns and the name the
    // dialog should suggest.
    struct Case {
        const char* name;
        ReturnForm form;
        int additional;
        const char* surcharge;
        int tableRows;
        const char* totals;
        const char* golden;
        const char* fileName;
    };
    const Case cases[] = {
        {"ภ.ง.ด.3", ReturnForm::Pnd3, 0, "", 7, "รวม 5 ราย  เงินได้ 44,500.50 บาท  ภาษีที่นำส่ง 1,525.02 บาท", "pnd3.txt",
         "PND3_0105561000003_000000_2569_09_00_00.txt"},
        {"ภ.ง.ด.53, additional filing 1 with a surcharge", ReturnForm::Pnd53, 1, "12.50", 4,
         "รวม 3 ราย  เงินได้ 44,000.00 บาท  ภาษีที่นำส่ง 1,090.00 บาท", "pnd53.txt",
         "PND53_0105561000003_000000_2569_09_01_00.txt"},
    };
    ReturnWindow& w = openReturn(ReturnForm::Pnd3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.choose(c.form, kSeptember);
        // The additional filing number shows in the suggested name: 1 gives "_01_" in the second
        // case.
        control<QSpinBox>(&w, "returnAdditional")->setValue(c.additional);
        auto* surcharge = control<QLineEdit>(&w, "returnSurcharge");
        surcharge->setText(QString::fromUtf8(c.surcharge));
        // setText does not emit editingFinished, so the test emits it, as leaving the field would,
        // for the window to read the surcharge.
        emit surcharge->editingFinished();
        // The table has a row per income line, so it can have more rows than records.
        EXPECT_EQ(c.tableRows, table(w)->rowCount());
        EXPECT_EQ(c.totals, control<QLabel>(&w, "returnTotals")->text().toStdString());
        // The save below is refused while any failure is listed, so this list must be empty.
        EXPECT_EQ(std::vector<std::string>{}, Lines(control<QListWidget>(&w, "returnFailures")));
        saveAs_ = dir_.filePath(QString::fromUtf8(c.golden));
        // Cleared so each case sees only its own suggestion.
        suggestions_.clear();
        click(&w, "returnSaveText");
        EXPECT_EQ(std::vector<std::string>{c.fileName}, suggestions_);
        // The saved bytes must match the golden file exactly.
        EXPECT_EQ(ReadBytes(std::string(TEST_DATA_DIR) + "/returns/" + c.golden), ReadBytes(saveAs_.toStdString()));
    }
    // The certificate of four incomes fills two records, its payee on each line.
    w.choose(ReturnForm::Pnd3, kSeptember);
    // Rows 1 and 4 come from the same certificate, shown as book/run; row 4's Seq of 3 shows that
    // the fourth income opens a new record.
    EXPECT_EQ("1/2", cell(w, 1, ReturnWindow::Certificate));
    EXPECT_EQ("1/2", cell(w, 4, ReturnWindow::Certificate));
    EXPECT_EQ("3", cell(w, 4, ReturnWindow::Seq));
    // No message box was raised at any step.
    EXPECT_EQ(std::vector<std::string>{}, errors_);
}

TEST_F(ReturnWindowTest, KeepsTheClerksCorrectionOfAPayeeForNextMonth)
{
    ReturnWindow& w = openReturn(ReturnForm::Pnd3);
    // Guards that row 0 is the payee whose correction is checked below.
    ASSERT_EQ("1103700123458", cell(w, 0, ReturnWindow::PayeeNumber));
    edit(w, 0, ReturnWindow::FirstName, QStringLiteral("  สมชาย   ศักดิ์ "));
    edit(w, 0, ReturnWindow::HouseNo, QStringLiteral("12/3"));
    // Leading, trailing and repeated spaces collapse to single ones before the name is kept.
    EXPECT_EQ("สมชาย ศักดิ์", w.rows().records.at(0).payee.name.firstName);
    EXPECT_EQ("สมชาย ศักดิ์", cell(w, 0, ReturnWindow::FirstName));

    PayeeParts stored;
    {
        // A separate register object, closed at the end of the block, reads what the window
        // stored.
        const CertificateRegister reg(registerPath_);
        stored = reg.payeeCorrections().at("1103700123458");
    }
    // The correction is keyed by payee number and holds every part of the payee: the surname and
    // district come from the split and were never edited.
    EXPECT_EQ("สมชาย ศักดิ์", stored.name.firstName);
    EXPECT_EQ("ใจดี", stored.name.surname);
    EXPECT_EQ("12/3", stored.address.houseNo);
    EXPECT_EQ("บางนา", stored.address.amphur);

    // The slash fails its check; nothing is saved while it does.
    const std::vector<std::string> failures{"1/1 นายสมชาย ใจดี: ADD_NO (เลขที่) มีอักขระต้องห้าม \"/\""};
    // The prefix is the certificate's book/run and the payee's name.
    EXPECT_EQ(failures, w.failures());
    EXPECT_EQ(failures, Lines(control<QListWidget>(&w, "returnFailures")));
    saveAs_ = dir_.filePath(QStringLiteral("refused.txt"));
    // All three outputs go through the same check: the three clicks raise three boxes, and none
    // reaches the dialog or the output hook.
    click(&w, "returnSaveText");
    click(&w, "returnSavePdf");
    click(&w, "returnPreview");
    ASSERT_EQ(3u, errors_.size());
    // The box starts with the count of failures, then lists them one per line.
    EXPECT_EQ("ยังบันทึกไม่ได้ ไม่ผ่านการตรวจ 1 ข้อ:\n" + failures[0], errors_[0]);
    EXPECT_TRUE(suggestions_.empty());
    EXPECT_TRUE(outputs_.empty());
    EXPECT_FALSE(QFile::exists(saveAs_));

    // The next month, or the next window, starts from the correction.
    edit(w, 0, ReturnWindow::HouseNo, QStringLiteral("12"));
    // A house number without the slash clears the only failure.
    EXPECT_EQ(std::vector<std::string>{}, w.failures());
    // Choosing another month and coming back rebuilds the rows, so what returns here is read from
    // the stored correction, not left over in the table.
    w.choose(ReturnForm::Pnd3, std::chrono::year{2026} / std::chrono::month{10});
    w.choose(ReturnForm::Pnd3, kSeptember);
    EXPECT_EQ("สมชาย ศักดิ์", w.rows().records.at(0).payee.name.firstName);
    EXPECT_EQ("12", w.rows().records.at(0).payee.address.houseNo);
}

TEST_F(ReturnWindowTest, CorrectsIncomeTypesAndRates)
{
    ReturnWindow& w = openReturn(ReturnForm::Pnd3);
    struct Case {
        const char* name;
        int column;
        const char* text;
        const char* shown; // what the cell shows after
        const char* error; // the box, or empty
    };
    // Cases run in order on the same cell, so a refused value leaves the one from the case before:
    // after "10", a refused rate still shows "10.00".
    const Case cases[] = {
        {"a rate", ReturnWindow::Rate, "4.5", "4.50", ""},
        {"a whole rate", ReturnWindow::Rate, "10", "10.00", ""},
        {"no rate", ReturnWindow::Rate, "สาม", "10.00", "อัตราภาษี \"สาม\" ไม่ใช่ร้อยละ เช่น 3 หรือ 1.5"},
        {"above 100", ReturnWindow::Rate, "150", "10.00", "อัตราภาษี \"150\" ไม่ใช่ร้อยละ เช่น 3 หรือ 1.5"},
        {"an income type", ReturnWindow::IncomeType, "ค่าเช่าอาคาร", "ค่าเช่าอาคาร", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case so that case's box is checked alone.
        errors_.clear();
        edit(w, 0, c.column, QString::fromUtf8(c.text));
        EXPECT_EQ(c.shown, cell(w, 0, c.column));
        // An empty error string means no box is expected.
        EXPECT_EQ(*c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{}, errors_);
    }
    const ReturnIncome& income = w.rows().records.at(0).incomes.at(0);
    // Rates are kept in hundredths of a percent: 10 becomes 1000.
    EXPECT_EQ(std::optional<int>(1000), income.rate);
    EXPECT_EQ("ค่าเช่าอาคาร", income.incomeType);
    // Only the row's own line changed.
    EXPECT_EQ(std::optional<int>(300), w.rows().records.at(1).incomes.at(0).rate);
}

TEST_F(ReturnWindowTest, KeepsThePayersSettingsAndChecksThem)
{
    ReturnWindow& w = openReturn(ReturnForm::Pnd53);
    // The payer's registration reference is filled from the register when the window opens.
    EXPECT_EQ("REG0001", control<QLineEdit>(&w, "returnUserId")->text().toStdString());
    // Box labels follow the form; the same box reads differently for ภ.ง.ด.3 below.
    EXPECT_EQ("(2) มาตรา 65 จัตวา", control<QCheckBox>(&w, "returnSection2")->text().toStdString());

    auto* userId = control<QLineEdit>(&w, "returnUserId");
    userId->clear();
    // Clearing the field and emitting editingFinished makes the window store an empty reference.
    emit userId->editingFinished();
    auto* branch = control<QLineEdit>(&w, "returnBranch");
    branch->setText(QStringLiteral("000012"));
    emit branch->editingFinished();
    // setChecked emits toggled, so no further signal is needed here.
    control<QCheckBox>(&w, "returnSection2")->setChecked(true);
    // Only the empty reference fails; the branch and the section boxes pass.
    EXPECT_EQ(std::vector<std::string>{"ผู้จ่ายเงิน: USER_ID (เลขอ้างอิงการลงทะเบียน) ว่างอยู่ ต้องกรอก"}, w.failures());
    // The branch goes into the file name in place of "000000".
    EXPECT_EQ("PND53_0105561000003_000012_2569_09_00_00.txt", ReturnFileName(w.rows()));

    auto* position = control<QLineEdit>(&w, "returnSignerPosition");
    position->setText(QStringLiteral("  กรรมการ   ผู้จัดการ "));
    emit position->editingFinished();

    // userId stays empty, as cleared above; the first section box is true although the test never
    // touched it.
    ReturnSettings expected;
    expected.branch = "000012";
    expected.sections = {true, true, false};
    expected.signerPosition = "กรรมการ ผู้จัดการ";
    {
        const CertificateRegister reg(registerPath_);
        // Settings are stored per payer, under the payer's number.
        EXPECT_EQ(std::optional(expected), reg.returnSettings(kPayerNumber));
    }
    // ภ.ง.ด.3 names its boxes by its own sections, with the payer's settings.
    w.choose(ReturnForm::Pnd3, kSeptember);
    // Switching form relabels the boxes but keeps the payer's branch and signer position.
    EXPECT_EQ("(2) มาตรา 48 ทวิ", control<QCheckBox>(&w, "returnSection2")->text().toStdString());
    EXPECT_EQ("000012", branch->text().toStdString());
    EXPECT_EQ("กรรมการ ผู้จัดการ", position->text().toStdString());
    // The front page and the sheet carry the position under the payer's name.
    userId->setText(QStringLiteral("REG0001"));
    // The reference is put back so the checks pass and the preview is allowed.
    emit userId->editingFinished();
    click(&w, "returnPreview");
    EXPECT_EQ(std::vector<std::string>{}, errors_);
    // One position per page: on the front page and on the single sheet.
    EXPECT_EQ((std::vector<std::string>{"กรรมการ ผู้จัดการ", "กรรมการ ผู้จัดการ"}), signerPositions_);
}

TEST_F(ReturnWindowTest, AMonthWithoutCertificatesSavesNothing)
{
    ReturnWindow& w = openReturn(ReturnForm::Pnd53);
    w.choose(ReturnForm::Pnd53, std::chrono::year{2026} / std::chrono::month{10});
    // October has no certificate of this form in the register, so the table stays empty.
    EXPECT_EQ(0, table(w)->rowCount());
    const std::string none = "ไม่มีหนังสือรับรองแบบ ภ.ง.ด.53 เดือน 10/2569 ในทะเบียน";
    EXPECT_EQ(none, control<QLabel>(&w, "returnStatus")->text().toStdString());
    click(&w, "returnSaveText");
    // The save is refused with the status text, before any dialog is shown.
    EXPECT_EQ(std::vector<std::string>{none}, errors_);
    EXPECT_TRUE(suggestions_.empty());
}

TEST_F(ReturnWindowTest, HandsTheFrontPageAndTheFilledSheetsToThePreviewAndThePdf)
{
    ReturnWindow& w = openReturn(ReturnForm::Pnd3);
    saveAs_ = dir_.filePath(QStringLiteral("pnd3.pdf"));
    // The preview is handed over with an empty path, the PDF with saveAs_.
    click(&w, "returnPreview");
    click(&w, "returnSavePdf");
    // The front page, then the one ใบแนบ sheet.
    const std::vector<std::pair<std::string, std::size_t>> expected{{"", 2u}, {saveAs_.toStdString(), 2u}};
    EXPECT_EQ(expected, outputs_);
    // Only the PDF opens a save dialog; its suggested name is the text file's name with .pdf.
    EXPECT_EQ(std::vector<std::string>{"PND3_0105561000003_000000_2569_09_00_00.pdf"}, suggestions_);
    EXPECT_EQ(std::vector<std::string>{}, errors_);
}

} // namespace
} // namespace mervane::testing
