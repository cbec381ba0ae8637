// The register as the clerk meets it: the page that leaves the preview is
// recorded, a number in use is a question, a register that cannot be written
// is reported and the print goes on;
// the register window lists, filters, voids, exports and reopens; the stamp on
// reprints and replacements; payee completion; the check-digit warnings.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolBar>

#include "page/Elements.h"
#include "register_certificates.h"
#include "ui/CheckDigitWarning.h"
#include "ui/RegisterWindow.h"
#include "ui/SpinEdit.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

class RegisterWindowTest : public WindowTest {
protected:
    // The register takes a certificate when its page leaves: the clerk prints
    // from each preview, unless a test says otherwise.
    RegisterWindowTest() { printsFromPreview_ = 1; }

    // The register as a second program would see it.
    CertificateRegister& storage()
    {
        if (!storage_)
            storage_ = std::make_unique<CertificateRegister>(registerPath_);
        return *storage_;
    }

    std::vector<RegisterRow> allRows()
    {
        RegisterFilter everything;
        everything.limit = 0;
        return storage().search(everything);
    }

    // A certificate typed in both windows, with a dividend line, as the clerk does.
    void typeCertificate(MainWindow& mainWindow, const QString& payee = QStringLiteral("นายสมชาย ใจดี"))
    {
        type(&mainWindow, "cxDateOut", "15/3/2567");
        type(&mainWindow, "Edit1", payee);
        type(&mainWindow, "Edit2", "12 ถนนพหลโยธิน");
        type(&mainWindow, "Edit3", "0105551234567");
        type(&mainWindow, "Edit4", "3100500123458");
        type(&mainWindow, "cxDate01", "1/3/2567");
        type(&mainWindow, "cxAmount01", "1,234.5");
        type(&mainWindow, "cxTaxAmount01", "37.04");
        type(&mainWindow, "cxDesp06", "ค่าบริการ");
        type(&mainWindow, "cxAmount06", "500");
        type(&mainWindow, "cxTaxAmount06", "15");
        click(&mainWindow, "cxTaxType07");
        click(&mainWindow, "cxRadioButton4");
        type(&mainWindow, "cxTextEdit3", "ตามสัญญา");
        click(&mainWindow, "cxButton1");
        DividendWindow* dividendWindow = mainWindow.dividendWindow();
        type(dividendWindow, "cxDate08", "2/3/2567");
        type(dividendWindow, "cxAmount08", "2,000");
        type(dividendWindow, "cxTaxAmount08", "200");
        type(dividendWindow, "cxDesp7", "10%");
        click(dividendWindow, "cxButton1");
    }

    RegisterWindow* openRegister(MainWindow& mainWindow)
    {
        mainWindow.openRegisterWindow();
        RegisterWindow* window = mainWindow.registerWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }

    static QTableView* list(RegisterWindow* window) { return Child<QTableView>(window, "registerList"); }

    static void selectRow(RegisterWindow* window, int row)
    {
        QTableView* view = list(window);
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    static QString cell(RegisterWindow* window, int row, int column)
    {
        return window->model().data(window->model().index(row, column)).toString();
    }

    static std::vector<std::string> payeesListed(RegisterWindow* window)
    {
        std::vector<std::string> names;
        for (int row = 0; row < window->model().rowCount(); ++row)
            names.push_back(cell(window, row, RegisterTableModel::Payee).toStdString());
        return names;
    }

    // The list's row of the version of this payee.
    static int rowOf(RegisterWindow* window, const std::string& payee)
    {
        const std::vector<RegisterRow>& rows = window->model().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].payeeName == payee)
                return static_cast<int>(i);
        ADD_FAILURE() << payee << " is not listed";
        return 0;
    }

    static std::string text(RegisterWindow* window, const char* label)
    {
        return Child<QLabel>(window, label)->text().toStdString();
    }

    std::unique_ptr<CertificateRegister> storage_;
};

IssuedCertificate issuedTo(std::int32_t book, std::int32_t run, const std::string& payee, const std::string& taxNo,
                           int taxType, unsigned month)
{
    IssuedCertificate issued = SmallIssued(book, run, payee);
    // The register window lists the current company's certificates: the
    // sample profile's.
    issued.payer = SamplePayer();
    issued.certificate.PayeeTaxNo = taxNo;
    issued.certificate.TaxType = taxType;
    issued.certificate.DateOut = Ymd(2026, month, 10);
    return issued;
}

// The same, printed by another company that shares the register.
IssuedCertificate ofAnotherPayer(IssuedCertificate issued)
{
    issued.payer = {"บริษัท ผู้จ่ายอื่น จำกัด", "1 ถนนสีลม กรุงเทพมหานคร 10500", "", "0105500000111"};
    return issued;
}

// ---- the print records ------------------------------------------------------

TEST_F(RegisterWindowTest, PrintRecordsWhatThePageShows)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    const Certificate typed = mainWindow.readCertificate();
    click(&mainWindow, "cxButton2");

    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(questions_, std::vector<std::string>{});
    const std::vector<RegisterRow> rows = allRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].bookNo, 5);
    EXPECT_EQ(rows[0].runNo, 27);
    EXPECT_EQ(rows[0].version, 1);
    const IssuedCertificate stored = storage().load(rows[0].id).issued;
    EXPECT_EQ(stored.certificate, typed);
    EXPECT_EQ(stored.payer, mainWindow.state().Profile);
    EXPECT_EQ(stored.amountTotal, SatangTotal{Satang{373450}});
    EXPECT_EQ(stored.taxTotal, SatangTotal{Satang{25204}});
    EXPECT_EQ(stored.taxInWords, mainWindow.page().text(element::kTaxInWords));
    EXPECT_EQ(mainWindow.page().text(element::kStamp), "");
}

// A preview is not an issue: the register takes the certificate when its page
// leaves the real preview, printed or saved as a PDF, and once however often
// it leaves; the preview's own layouts of the page record nothing.
TEST_F(RegisterWindowTest, TheRegisterTakesTheCertificateWhenThePageLeavesThePreview)
{
    enum class Leaving { None, PrintedTwice, SavedAsPdf };
    const struct {
        const char* name;
        bool typed;
        Leaving leaving;
        std::size_t rows;
    } cases[] = {
        {"closed without printing", true, Leaving::None, 0},
        {"an empty form, closed", false, Leaving::None, 0},
        {"printed twice", true, Leaving::PrintedTwice, 1},
        {"saved as a PDF", true, Leaving::SavedAsPdf, 1},
    };
    SetPrintPreviewHook({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow_.reset();
        storage_.reset();
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        if (c.typed)
            typeCertificate(mainWindow);
        const QString file = dir_.filePath(QStringLiteral("left.pdf"));
        QFile::remove(file);

        bool seen = false;
        WhenModalShows([&](QWidget* modal) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen = true;
            auto* view = dialog->findChild<QPrintPreviewWidget*>();
            ASSERT_NE(view, nullptr);
            view->updatePreview();
            view->updatePreview();
            EXPECT_EQ(allRows().size(), 0u);
            if (c.leaving == Leaving::PrintedTwice) {
                dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
                dialog->printer()->setOutputFileName(file);
                view->print(); // what the print dialog's OK does
                view->print();
            } else if (c.leaving == Leaving::SavedAsPdf) {
                QAction* savePdf = nullptr;
                for (QAction* action : dialog->findChild<QToolBar*>()->actions())
                    if (action->text() == QStringLiteral("PDF"))
                        savePdf = action;
                ASSERT_NE(savePdf, nullptr);
                WhenModalShows([&](QWidget* fileDialog) {
                    auto* files = qobject_cast<QFileDialog*>(fileDialog);
                    ASSERT_NE(files, nullptr);
                    files->selectFile(file);
                    static_cast<QDialog*>(files)->accept();
                });
                savePdf->trigger();
            }
            dialog->reject();
        });
        click(&mainWindow, "cxButton2");

        EXPECT_TRUE(seen);
        EXPECT_EQ(errors_, std::vector<std::string>{});
        EXPECT_EQ(QFile::exists(file), c.leaving != Leaving::None);
        EXPECT_EQ(allRows().size(), c.rows);
    }
}

// A number issued with other contents is a question, never a replacement by
// itself: the next free number (the default), a replacement, or no print.
TEST_F(RegisterWindowTest, ANumberIssuedWithOtherContentsAsksHowToPrint)
{
    struct Row {
        std::int32_t runNo;
        int version;
        RegisterStatus status;
        std::string payee;
        bool operator==(const Row&) const = default;
    };
    const struct {
        const char* name;
        int choice;
        int previews;
        int runNoShown;
        const char* stamp;
        std::vector<Row> rows; // newest first
    } cases[] = {
        {"the next free number",
         0,
         1,
         29,
         "",
         {{29, 1, RegisterStatus::Issued, "นายสมชาย ใจดี"},
          {28, 1, RegisterStatus::Issued, "นาง สอง"},
          {27, 1, RegisterStatus::Issued, "บริษัท เดิม จำกัด"}}},
        {"a replacement",
         1,
         1,
         27,
         "ใบแทน",
         {{27, 2, RegisterStatus::Issued, "นายสมชาย ใจดี"},
          {28, 1, RegisterStatus::Issued, "นาง สอง"},
          {27, 1, RegisterStatus::Replaced, "บริษัท เดิม จำกัด"}}},
        {"no print",
         2,
         0,
         27,
         "",
         {{28, 1, RegisterStatus::Issued, "นาง สอง"}, {27, 1, RegisterStatus::Issued, "บริษัท เดิม จำกัด"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mainWindow_.reset();
        storage_.reset();
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        questions_.clear();
        answersOffered_.clear();
        previews_ = 0;
        storage().record(issuedTo(5, 27, "บริษัท เดิม จำกัด", "0105500000099", 7, 3));
        storage().record(issuedTo(5, 28, "นาง สอง", "", 7, 3));
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        typeCertificate(mainWindow);

        choice_ = c.choice;
        click(&mainWindow, "cxButton2");
        choice_.reset();

        ASSERT_EQ(questions_.size(), 1u);
        for (const char* named : {"เล่มที่ 5 เลขที่ 27", "บริษัท เดิม จำกัด", "10/3/2569", "15,000.00", "29"})
            EXPECT_NE(questions_[0].find(named), std::string::npos) << named << " in " << questions_[0];
        EXPECT_EQ(answersOffered_[0], (std::vector<std::string>{"ใช้เลขที่ 29", "พิมพ์เป็นใบแทน", "ไม่พิมพ์"}));
        EXPECT_EQ(previews_, c.previews);
        EXPECT_EQ(mainWindow.runNo()->value(), c.runNoShown);
        EXPECT_EQ(ProfileLine(profilePath_), JoinProfileLine({kSampleName, kSampleAddress, "1234567890",
                                                              "1234567890123", "5", std::to_string(c.runNoShown)})
                                                 + "\r\n");
        if (c.previews) {
            EXPECT_EQ(mainWindow.page().text(element::kStamp), c.stamp);
        }
        std::vector<Row> rows;
        for (const RegisterRow& row : allRows())
            rows.push_back({row.runNo, row.version, row.status, row.payeeName});
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

// Each payer numbers its own certificates: another company's book 5 number
// 27 in the same register is no question.
TEST_F(RegisterWindowTest, AnotherPayersNumberIsNoQuestion)
{
    storage().record(ofAnotherPayer(issuedTo(5, 27, "บริษัท เดิม จำกัด", "0105500000099", 7, 3)));
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    click(&mainWindow, "cxButton2");

    EXPECT_EQ(questions_, std::vector<std::string>{});
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(errors_, std::vector<std::string>{});
    const std::vector<RegisterRow> rows = allRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].runNo, 27);
    EXPECT_EQ(rows[0].payeeName, mainWindow.readCertificate().PayeeName);
    EXPECT_EQ(rows[1].runNo, 27);
}

// Void stays void: its number is offered no replacement.
TEST_F(RegisterWindowTest, AVoidNumberOffersOnlyTheNextFreeNumber)
{
    storage().record(issuedTo(5, 27, "บริษัท เดิม จำกัด", "0105500000099", 7, 3));
    storage().markVoid(allRows().at(0).id);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    click(&mainWindow, "cxButton2");

    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("ยกเลิก"), std::string::npos) << questions_[0];
    EXPECT_NE(questions_[0].find("บริษัท เดิม จำกัด"), std::string::npos) << questions_[0];
    EXPECT_EQ(answersOffered_[0], (std::vector<std::string>{"ใช้เลขที่ 28", "ไม่พิมพ์"}));
    EXPECT_EQ(mainWindow.runNo()->value(), 28);
    EXPECT_EQ(mainWindow.page().text(element::kStamp), "");
    const std::vector<RegisterRow> rows = allRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].runNo, 28);
    EXPECT_EQ(rows[0].status, RegisterStatus::Issued);
    EXPECT_EQ(rows[1].status, RegisterStatus::Void);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(RegisterWindowTest, ARegisterThatCannotBeWrittenIsReportedAndThePrintGoesAhead)
{
    const struct {
        const char* name;
        std::function<void(const std::string& registerPath)> spoil;
    } cases[] = {
        {"folder is a file",
         [](const std::string& path) {
             const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
             QDir().mkpath(QFileInfo(folder).absolutePath());
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         }},
        {"not a database",
         [](const std::string& path) {
             QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
             QFile file(QString::fromStdString(path));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("COMP.TXT, not a register\n");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        previews_ = 0;
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        QFile::remove(dir_.filePath(QStringLiteral("data/mervane")));
        c.spoil(registerPath_);
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        type(&mainWindow, "cxAmount01", "1000");
        type(&mainWindow, "cxTaxAmount01", "30");
        click(&mainWindow, "cxButton2");

        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].rfind("หนังสือรับรองฉบับนี้ไม่ได้บันทึกลงทะเบียน\n", 0), 0u) << errors_[0];
        EXPECT_NE(errors_[0].find("\"" + registerPath_ + "\""), std::string::npos) << errors_[0];
        EXPECT_EQ(previews_, 1);
        EXPECT_EQ(mainWindow.page().text("ppAmountTotal"), "1,000.00");
        mainWindow_.reset();
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        QFile::remove(dir_.filePath(QStringLiteral("data/mervane")));
    }
}

// ---- the register window ----------------------------------------------------

TEST_F(RegisterWindowTest, F3AndTheButtonOpenOneRegisterWindow)
{
    MainWindow& mainWindow = openMainWindow();
    ASSERT_TRUE(activate(&mainWindow));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &mainWindow, Qt::Key_F3);
    RegisterWindow* window = mainWindow.registerWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->objectName().toStdString(), "RegisterWindow");
    EXPECT_EQ(window->windowTitle().toStdString(), "ทะเบียนหนังสือรับรอง");
    EXPECT_TRUE(mainWindow.isEnabled());

    window->close();
    click(&mainWindow, "registerButton");
    EXPECT_EQ(mainWindow.registerWindow(), window);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(RegisterWindowTest, ListsNewestFirstWithTheColumnsTheClerkReads)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "0105500000011", 7, 1));
    IssuedCertificate second = issuedTo(1, 2, "นางสาว สอง", "3100500123458", 3, 2);
    second.certificate.slot(1).Amount = 1234567.5;
    second.amountTotal = Satang{123456750};
    second.taxTotal = Satang{3703704};
    storage().record(second);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);

    EXPECT_EQ(payeesListed(window), (std::vector<std::string>{"นางสาว สอง", "บริษัท แรก จำกัด"}));
    const struct {
        int column;
        const char* text;
    } cells[] = {
        {RegisterTableModel::Number, "1/2"},         {RegisterTableModel::Date, "10/2/2569"},
        {RegisterTableModel::Payee, "นางสาว สอง"},   {RegisterTableModel::Form, "ภงด.2"},
        {RegisterTableModel::Total, "1,234,567.50"}, {RegisterTableModel::Tax, "37,037.04"},
        {RegisterTableModel::Status, "ออกแล้ว"},
    };
    for (const auto& c : cells)
        EXPECT_EQ(cell(window, 0, c.column).toStdString(), c.text) << c.column;
    EXPECT_EQ(Child<QLabel>(window, "registerCount")->text().toStdString(), "2 รายการ");

    // A certificate printed meanwhile is there the next time the window opens.
    window->close();
    storage().record(issuedTo(1, 3, "ร้าน สาม", "", 1, 3));
    openRegister(mainWindow);
    EXPECT_EQ(payeesListed(window).front(), "ร้าน สาม");
}

TEST_F(RegisterWindowTest, ALongListIsReadAPageAtATimeAsItScrollsAndExportedWhole)
{
    const int count = RegisterTableModel::kPageSize + 50;
    std::vector<IssuedCertificate> batch;
    for (int run = 1; run <= count; ++run)
        batch.push_back(issuedTo(1, run, "ลูกค้า " + std::to_string(run), "", 7, 1));
    storage().recordAll(batch);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    EXPECT_EQ(window->model().rowCount(), RegisterTableModel::kPageSize);
    EXPECT_EQ(Child<QLabel>(window, "registerCount")->text().toStdString(), "มากกว่า 200 รายการ");

    QTableView* view = list(window);
    for (int i = 0; i < 10 && window->model().rowCount() < count; ++i) {
        view->scrollToBottom();
        QApplication::processEvents();
    }
    ASSERT_EQ(window->model().rowCount(), count);
    EXPECT_EQ(Child<QLabel>(window, "registerCount")->text().toStdString(), "250 รายการ");
    const std::vector<RegisterRow>& rows = window->model().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].runNo, count - static_cast<int>(i)) << i;

    // The export takes every listed row, read or not.
    const QString csv = dir_.filePath(QStringLiteral("all.csv"));
    SetSaveFileHook([&](const QString&, const QString&) { return csv; });
    window->refresh();
    ASSERT_EQ(window->model().rowCount(), RegisterTableModel::kPageSize);
    click(window, "registerExport");
    SetSaveFileHook({});
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), count + 1);
}

TEST_F(RegisterWindowTest, FiltersAsTheClerkTypesAndChooses)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "0105500000011", 7, 1));
    storage().record(issuedTo(1, 2, "นางสาว สอง", "3100500123458", 3, 2));
    storage().record(issuedTo(1, 3, "บริษัท สาม จำกัด", "0105500000033", 7, 2));
    const std::int64_t voided = storage().record(issuedTo(1, 4, "Acme Trading", "0105500000044", 3, 1)).id;
    storage().markVoid(voided);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    ASSERT_EQ(window->model().rowCount(), 4);

    auto choose = [&](const char* box, const QVariant& data) {
        QComboBox* combo = Child<QComboBox>(window, box);
        const int index = data.isValid() ? combo->findData(data) : 0;
        ASSERT_GE(index, 0) << box;
        combo->setCurrentIndex(index);
    };
    const QVariant february2026 = QVariant::fromValue(2026 * 12 + 1);
    const struct {
        const char* name;
        const char* typed;
        QVariant month, form, status;
        std::vector<std::string> listed;
    } cases[] = {
        {"part of a name", "บริษัท", {}, {}, {}, {"บริษัท สาม จำกัด", "บริษัท แรก จำกัด"}},
        {"a name in another case", "acme", {}, {}, {}, {"Acme Trading"}},
        {"part of a tax number", "00000033", {}, {}, {}, {"บริษัท สาม จำกัด"}},
        {"nothing matches", "ไม่มีใคร", {}, {}, {}, {}},
        {"a month", "", february2026, {}, {}, {"บริษัท สาม จำกัด", "นางสาว สอง"}},
        {"a return form", "", {}, 3, {}, {"Acme Trading", "นางสาว สอง"}},
        {"void ones", "", {}, {}, static_cast<int>(RegisterStatus::Void), {"Acme Trading"}},
        {"all at once", "บริษัท", february2026, 7, static_cast<int>(RegisterStatus::Issued), {"บริษัท สาม จำกัด"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        choose("registerMonth", c.month);
        choose("registerForm", c.form);
        choose("registerStatus", c.status);
        retype(window, "registerSearch", QString::fromUtf8(c.typed));
        EXPECT_EQ(payeesListed(window), c.listed);
    }
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(RegisterWindowTest, ShowsHowManyRowsTheFiltersFindAndWhatTheyAddUpTo)
{
    // More than a page, so that the list has not read them all.
    const int count = RegisterTableModel::kPageSize + 50;
    std::vector<IssuedCertificate> batch;
    for (int run = 1; run <= count; ++run) {
        IssuedCertificate issued = issuedTo(1, run, "ลูกค้า " + std::to_string(run), "", run % 2 ? 7 : 3, 1);
        issued.amountTotal = Satang{100 * run + 1};
        issued.taxTotal = Satang{run};
        batch.push_back(issued);
    }
    storage().recordAll(batch);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    ASSERT_EQ(window->model().rowCount(), RegisterTableModel::kPageSize);

    const struct {
        const char* name;
        const char* typed;
        int form;
        const char* count;
        const char* totals;
    } cases[] = {
        // 100 × (1 + … + 250) + 250 satang, and 1 + … + 250.
        {"every row, read or not", "", 0, "250 รายการ", "จำนวนเงินรวม 31,377.50   ภาษีที่หักรวม 313.75"},
        // Runs 2, 4, … 250.
        {"a return form", "", 3, "125 รายการ", "จำนวนเงินรวม 15,751.25   ภาษีที่หักรวม 157.50"},
        // Runs 1, 10 to 19 and 100 to 199, all read.
        {"a name", "ลูกค้า 1", 0, "111 รายการ", "จำนวนเงินรวม 15,097.11   ภาษีที่หักรวม 150.96"},
        {"nothing", "ไม่มีใคร", 0, "0 รายการ", "จำนวนเงินรวม 0.00   ภาษีที่หักรวม 0.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox* form = Child<QComboBox>(window, "registerForm");
        form->setCurrentIndex(form->findData(c.form));
        retype(window, "registerSearch", QString::fromUtf8(c.typed));
        // A list longer than a page adds up once the typing stops.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->summary().has_value(); }));
        EXPECT_EQ(text(window, "registerCount"), c.count);
        EXPECT_EQ(text(window, "registerTotals"), c.totals);
    }
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(RegisterWindowTest, TheStatusColumnFitsItsWords)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "", 7, 1));
    storage().record(issuedTo(1, 2, "บริษัท สอง จำกัด", "", 7, 1));
    storage().record(issuedTo(1, 2, "บริษัท สอง จำกัด (แก้)", "", 7, 1), NumberReuse::Replace);
    storage().markVoid(storage().record(issuedTo(1, 3, "บริษัท สาม จำกัด", "", 7, 1)).id);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    ASSERT_EQ(window->model().rowCount(), 4);

    // Wholly in view as the window opens, without scrolling sideways.
    QTableView* view = list(window);
    const int status = RegisterTableModel::Status;
    EXPECT_GE(view->columnWidth(status), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(status));
    EXPECT_GE(view->columnWidth(status), view->horizontalHeader()->sectionSizeHint(status));
    EXPECT_LE(view->columnViewportPosition(status) + view->columnWidth(status), view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 0);
}

TEST_F(RegisterWindowTest, APastedPageInTheSearchIsCutToTheBoxsLength)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "", 7, 1));
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    QApplication::clipboard()->setText(QString(30000, QChar(0x0E01)));
    QWidget* search = focusEditor(window, "registerSearch");
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);

    EXPECT_EQ(control<QLineEdit>(window, "registerSearch")->text(),
              QString(RegisterWindow::kSearchLength, QChar(0x0E01)));
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(window->model().rowCount(), 0);
}

TEST_F(RegisterWindowTest, VoidsTheSelectedCertificateOnlyAfterTheQuestion)
{
    storage().record(issuedTo(3, 9, "บริษัท แรก จำกัด", "", 7, 1));
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    selectRow(window, 0);

    answer_ = false;
    click(window, "registerVoid");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("เล่มที่ 3 เลขที่ 9"), std::string::npos) << questions_[0];
    EXPECT_EQ(allRows().at(0).status, RegisterStatus::Issued);

    answer_ = true;
    click(window, "registerVoid");
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_EQ(allRows().at(0).status, RegisterStatus::Void);
    EXPECT_EQ(cell(window, 0, RegisterTableModel::Status).toStdString(), "ยกเลิก");
    // A void certificate cannot be voided again.
    selectRow(window, 0);
    EXPECT_FALSE(Child<QPushButton>(window, "registerVoid")->isEnabled());
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(RegisterWindowTest, ExportsTheListedRowsToCsvWithAByteOrderMark)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "", 7, 1));
    storage().record(issuedTo(1, 2, "นางสาว สอง", "", 3, 2));
    storage().record(issuedTo(1, 3, "บริษัท สาม จำกัด", "", 7, 2));
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    type(window, "registerSearch", "บริษัท");
    ASSERT_EQ(window->model().rowCount(), 2);

    const QString csv = dir_.filePath(QStringLiteral("export.csv"));
    SetSaveFileHook([&](const QString&, const QString&) { return csv; });
    click(window, "registerExport");
    SetSaveFileHook({});

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString text = QString::fromUtf8(bytes.mid(3));
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3); // the header and the two listed
    EXPECT_TRUE(lines[1].contains(QStringLiteral("บริษัท สาม จำกัด")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("บริษัท แรก จำกัด")));
    EXPECT_FALSE(text.contains(QStringLiteral("นางสาว สอง")));

    // A cancelled dialog writes nothing.
    QFile::remove(csv);
    SetSaveFileHook([](const QString&, const QString&) { return QString(); });
    click(window, "registerExport");
    SetSaveFileHook({});
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(RegisterWindowTest, ExportsXlsxOrCsvByTheNamesExtension)
{
    storage().record(issuedTo(1, 1, "บริษัท แรก จำกัด", "", 7, 1));
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    RegisterWindow* window = openRegister(mainWindow);
    struct Case {
        const char* name;
        QString typed;
        QString written;
        QByteArray start;
    };
    const Case cases[] = {
        {"xlsx", QStringLiteral("a.xlsx"), QStringLiteral("a.xlsx"), "PK\x03\x04"},
        {"csv in capitals", QStringLiteral("b.CSV"), QStringLiteral("b.CSV"), "\xEF\xBB\xBF"},
        {"no extension: the filter offered first", QStringLiteral("c"), QStringLiteral("c.xlsx"), "PK\x03\x04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetSaveFileHook([&](const QString&, const QString&) { return dir_.filePath(c.typed); });
        click(window, "registerExport");
        SetSaveFileHook({});
        QFile file(dir_.filePath(c.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(4).startsWith(c.start));
    }
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("c"))));
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// ---- reopen, reprint, the stamp ---------------------------------------------

TEST_F(RegisterWindowTest, ReopenPutsTheCertificateBackInBothWindowsExactlyAsPrinted)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    const Certificate printed = mainWindow.readCertificate();
    click(&mainWindow, "cxButton2");
    ASSERT_EQ(allRows().size(), 1u);

    const struct {
        const char* name;
        bool freshWindow; // a main window that never made its dividend window
    } cases[] = {{"after the clear command", false}, {"in a new main window", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.freshWindow)
            openMainWindow();
        else
            click(mainWindow_.get(), "cxButton4");
        MainWindow& window = *mainWindow_;
        ASSERT_NE(window.readCertificate(), printed);
        RegisterWindow* list = openRegister(window);
        selectRow(list, 0);
        click(list, "registerReopen");

        EXPECT_EQ(errors_, std::vector<std::string>{});
        EXPECT_EQ(window.readCertificate(), printed);
        ASSERT_NE(window.dividendWindow(), nullptr);
        EXPECT_FALSE(window.dividendWindow()->isVisible());
        EXPECT_TRUE(window.isEnabled());

        // Printed again unchanged, it is the same certificate: nothing new is
        // recorded and the page carries no stamp.
        click(&window, "cxButton2");
        EXPECT_EQ(allRows().size(), 1u);
        EXPECT_EQ(window.page().text(element::kStamp), "");
    }
}

TEST_F(RegisterWindowTest, EnterOnARowReopensItInTheMainWindowInFront)
{
    storage().record(issuedTo(9, 1, "บริษัท ในทะเบียน จำกัด", "", 7, 1));
    writeSampleProfile();
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Enter");
        MainWindow& mainWindow = openMainWindow();
        RegisterWindow* window = openRegister(mainWindow);
        ASSERT_TRUE(activate(window));
        QTableView* view = list(window);
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(view->model()->index(0, 0));
        QTest::keyClick(view, key);

        EXPECT_EQ(mainWindow.readCertificate().PayeeName, "บริษัท ในทะเบียน จำกัด");
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &mainWindow; }));
        EXPECT_EQ(questions_, std::vector<std::string>{});
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

TEST_F(RegisterWindowTest, ReopenAsksBeforeItReplacesACertificateTypedAndNotPrinted)
{
    const std::string listed = "บริษัท ในทะเบียน จำกัด";
    const Certificate inRegister = issuedTo(9, 1, listed, "", 7, 1).certificate;
    storage().record(issuedTo(9, 1, listed, "", 7, 1));
    writeSampleProfile();
    auto reopen = [&](MainWindow& mainWindow) {
        RegisterWindow* window = openRegister(mainWindow);
        selectRow(window, rowOf(window, listed));
        click(window, "registerReopen");
    };
    const struct {
        const char* name;
        std::function<void(MainWindow&)> before;
        bool asked;
    } cases[] = {
        {"an empty form", [](MainWindow&) {}, false},
        {"the counters and the choices the clear keeps",
         [&](MainWindow& w) {
             retype(&w, "cxRunNo", "30");
             click(&w, "cxTaxType03");
             click(&w, "cxRadioButton2");
         },
         false},
        {"a payee typed", [&](MainWindow& w) { type(&w, "Edit1", "นาย พิมพ์ค้าง"); }, true},
        {"a dividend line typed",
         [&](MainWindow& w) {
             click(&w, "cxButton1");
             type(w.dividendWindow(), "cxAmount08", "2,000");
             click(w.dividendWindow(), "cxButton1");
         },
         true},
        {"printed",
         [&](MainWindow& w) {
             typeCertificate(w);
             click(&w, "cxButton2");
         },
         false},
        {"printed, and the running number moved on",
         [&](MainWindow& w) {
             typeCertificate(w);
             click(&w, "cxButton2");
             retype(&w, "cxRunNo", "28");
         },
         false},
        {"reopened before", [&](MainWindow& w) { reopen(w); }, false},
        {"reopened and changed",
         [&](MainWindow& w) {
             reopen(w);
             retype(&w, "Edit2", "99 ถนนใหม่");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindow& mainWindow = openMainWindow();
        c.before(mainWindow);
        const Certificate before = mainWindow.readCertificate();
        questions_.clear();
        answer_ = false;
        reopen(mainWindow);
        if (c.asked) {
            ASSERT_EQ(questions_.size(), 1u);
            EXPECT_EQ(questions_[0], "หนังสือรับรองที่กรอกไว้ยังไม่ได้พิมพ์\nแทนที่ด้วยเล่มที่ 9 เลขที่ 1 จากทะเบียนหรือไม่?");
            EXPECT_EQ(mainWindow.readCertificate(), before) << "No keeps what was typed";
            answer_ = true;
            reopen(mainWindow);
            EXPECT_EQ(questions_.size(), 2u);
        } else {
            EXPECT_EQ(questions_, std::vector<std::string>{});
        }
        EXPECT_EQ(mainWindow.readCertificate(), inRegister);
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

TEST_F(RegisterWindowTest, AReopenedCertificateWithoutDividendLinesMakesNoDividendWindow)
{
    writeSampleProfile();
    IssuedCertificate issued = issuedTo(5, 27, "บริษัท แรก จำกัด", "", 7, 1);
    issued.certificate.PayerCondition = 0;
    issued.certificate.TaxType = 0;
    storage().record(issued);
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxTaxType03");
    click(&mainWindow, "cxRadioButton2");
    RegisterWindow* list = openRegister(mainWindow);
    selectRow(list, 0);
    click(list, "registerReopen");

    EXPECT_EQ(mainWindow.readCertificate(), issued.certificate);
    EXPECT_EQ(mainWindow.dividendWindow(), nullptr);
}

TEST_F(RegisterWindowTest, ACorrectedReprintIsRecordedAsTheReplacementAndStamped)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    click(&mainWindow, "cxButton2");
    click(&mainWindow, "cxButton4");
    RegisterWindow* list = openRegister(mainWindow);
    selectRow(list, 0);
    click(list, "registerReopen");

    retype(&mainWindow, "Edit2", "99 ถนนใหม่");
    Page* shown = nullptr;
    std::string stampInPreview;
    onPreview_ = [&](Page& page, const PageStart& start) {
        // The preview's own generations run the fill again; the stamp stays.
        PreparePage(page, start);
        shown = &page;
        stampInPreview = page.text(element::kStamp);
    };
    click(&mainWindow, "cxButton2");
    onPreview_ = {};

    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(questions_, std::vector<std::string>{});
    const std::vector<RegisterRow> rows = allRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].version, 2);
    EXPECT_EQ(rows[1].status, RegisterStatus::Replaced);
    EXPECT_EQ(storage().load(rows[0].id).issued.certificate.PayeeAddress, "99 ถนนใหม่");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(stampInPreview, "ใบแทน");

    // The next, unrelated certificate has no stamp.
    click(&mainWindow, "cxButton4");
    retype(&mainWindow, "cxRunNo", "28");
    type(&mainWindow, "cxAmount01", "10");
    type(&mainWindow, "cxTaxAmount01", "1");
    click(&mainWindow, "cxButton2");
    EXPECT_EQ(mainWindow.page().text(element::kStamp), "");
}

TEST_F(RegisterWindowTest, AVoidCertificateReprintedAsItWasIsStampedVoidAndStaysVoid)
{
    for (const bool voidFirst : {true, false}) {
        SCOPED_TRACE(voidFirst ? "voided, then reopened" : "reopened, then voided");
        mainWindow_.reset();
        storage_.reset();
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        typeCertificate(mainWindow);
        click(&mainWindow, "cxButton2");
        click(&mainWindow, "cxButton4");
        RegisterWindow* list = openRegister(mainWindow);
        const auto voidIt = [&] {
            selectRow(list, 0);
            click(list, "registerVoid");
            ASSERT_EQ(allRows().at(0).status, RegisterStatus::Void);
        };
        if (voidFirst)
            voidIt();
        selectRow(list, 0);
        click(list, "registerReopen");
        if (!voidFirst)
            voidIt();

        std::string stampInPreview;
        onPreview_ = [&](Page& page, const PageStart& start) {
            PreparePage(page, start);
            stampInPreview = page.text(element::kStamp);
        };
        click(&mainWindow, "cxButton2");
        onPreview_ = {};

        EXPECT_EQ(stampInPreview, "ยกเลิก");
        const std::vector<RegisterRow> rows = allRows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].status, RegisterStatus::Void);
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

// ---- payees -------------------------------------------------------------------

TEST_F(RegisterWindowTest, APayeePrintedBeforeCompletesTheNameAndFillsTheirParticulars)
{
    IssuedCertificate older = issuedTo(1, 1, "บริษัท ลูกค้า จำกัด", "0105500000011", 7, 1);
    older.certificate.PayeeAddress = "ที่อยู่เก่า";
    storage().record(older);
    IssuedCertificate latest = issuedTo(1, 2, "บริษัท ลูกค้า จำกัด", "0105500000022", 7, 2);
    latest.certificate.PayeeAddress = "ที่อยู่ใหม่";
    latest.certificate.PayeeIdNo = "3100500123458";
    storage().record(latest);
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();

    type(&mainWindow, "Edit1", "ลูกค้า");
    QCompleter* completer = control<QLineEdit>(&mainWindow, "Edit1")->completer();
    ASSERT_NE(completer, nullptr);
    QAbstractItemView* popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(completer->completionCount(), 1);
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Return);

    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString(), "บริษัท ลูกค้า จำกัด");
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit2")->text().toStdString(), "ที่อยู่ใหม่");
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit3")->text().toStdString(), "0105500000022");
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit4")->text().toStdString(), "3100500123458");
}

TEST_F(RegisterWindowTest, ANewPayeeIsOfferedOnceTheirFirstCertificateIsPrinted)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    type(&mainWindow, "Edit1", "x");
    QCompleter* completer = control<QLineEdit>(&mainWindow, "Edit1")->completer();
    EXPECT_EQ(completer->model()->rowCount(), 0);
    click(&mainWindow, "cxButton4");
    typeCertificate(mainWindow, QStringLiteral("ห้าง ใหม่"));
    click(&mainWindow, "cxButton2");
    ASSERT_EQ(completer->model()->rowCount(), 1);
    EXPECT_EQ(completer->model()->index(0, 0).data().toString().toStdString(), "ห้าง ใหม่");
}

// ---- check digits -------------------------------------------------------------

TEST_F(RegisterWindowTest, TheCheckDigitWarningShowsBesideAWrongNumberAndNeverBlocks)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    DefaultsWindow* defaults = mainWindow.defaultsWindows().value(0);
    ASSERT_NE(defaults, nullptr);
    const struct {
        QWidget* window;
        const char* field;
        const char* warning;
    } fields[] = {
        {&mainWindow, "Edit3", "payeeTaxNoWarning"},
        {&mainWindow, "Edit4", "payeeIdNoWarning"},
        {defaults, "cxTaxNo", "taxNoWarning"},
        {defaults, "cxIdNo", "idNoWarning"},
    };
    const struct {
        const char* typed;
        bool shown;
    } numbers[] = {
        {"1234567890123", true},  {"1234567890121", false}, {"123456789012", false},
        {"0105551234567", false}, {"0105551234568", true},  {"", false},
    };
    for (const auto& f : fields) {
        for (const auto& n : numbers) {
            SCOPED_TRACE(std::string(f.field) + " " + n.typed);
            retype(f.window, f.field, QString::fromLatin1(n.typed));
            EXPECT_EQ(control<QLineEdit>(f.window, f.field)->text().toStdString(), n.typed);
            auto* warning = control<CheckDigitWarning>(f.window, f.warning);
            EXPECT_EQ(warning->isVisibleTo(f.window), n.shown);
            EXPECT_EQ(warning->toolTip(), CheckDigitWarning::message());
        }
    }
    // A wrong number still prints as typed.
    retype(&mainWindow, "Edit3", "1234567890123");
    type(&mainWindow, "cxAmount01", "10");
    type(&mainWindow, "cxTaxAmount01", "1");
    click(&mainWindow, "cxButton2");
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(mainWindow.page().text(element::kPayeeTaxNo), "1234567890123");
}

} // namespace
} // namespace mervane::testing
