// Several companies on one desk: the company button and its chooser, the
// switch from one company's profile to another's with their locks, a new
// company, and the register, the completion and the return following the
// current payer.
#include <functional>

#include <QCheckBox>
#include <QCompleter>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QPushButton>
#include <QStringListModel>
#include <QTableView>
#include <QTableWidget>

#include "model/Companies.h"
#include "register_certificates.h"
#include "ui/CompanyChooser.h"
#include "ui/RegisterWindow.h"
#include "ui/ReturnWindow.h"
#include "ui/SingleInstance.h"
#include "ui/SpinEdit.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

// The second company's name. It is used both in its profile file and as the payer of the
// certificates recorded for it, so the two match.
const std::string kSecondName = "บริษัท ที่สอง จำกัด";

// Points XDG_CONFIG_HOME at the test's folder, so that the program's default profile is the
// fixture's profilePath_ and its companies folder lies beside it. A second profile, COMP001.TXT,
// is written there, with book 8 and run 40 as its counters.
class CompanyChooserTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The default profile is the test's: the companies folder lies beside it.
        configHomeBefore_ = qgetenv("XDG_CONFIG_HOME");
        // This must be set before DefaultProfilePath and CompaniesFolder are asked, because both
        // are worked out from this variable.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
        ASSERT_EQ(profilePath_, DefaultProfilePath());
        second_ = CompaniesFolder() + "/COMP001.TXT";
        writeSampleProfile();
        QDir().mkpath(QString::fromStdString(CompaniesFolder()));
        WriteProfileFile(second_, {kSecondName, "2 ถนนสาทร", "0105500000020", "", "8", "40"});
    }

    // The base teardown runs before the variable is restored.
    void TearDown() override
    {
        WindowTest::TearDown();
        qputenv("XDG_CONFIG_HOME", configHomeBefore_);
    }

    // The main window as the program starts it: holding its profile's lock.
    MainWindow& start()
    {
        MainWindow& mainWindow = openMainWindow();
        // The window keeps the lock that ClaimProfile takes, as at program start. The tests then
        // check where that lock goes on each switch.
        mainWindow.keepClaim(ClaimProfile(profilePath_));
        return mainWindow;
    }

    // ASSERT_* can only be used in functions returning void, so a null chooser is reported with
    // EXPECT_NE and callers assert on the result.
    CompanyChooser* openChooser(MainWindow& mainWindow)
    {
        click(&mainWindow, "companyButton");
        CompanyChooser* chooser = mainWindow.companyChooser();
        EXPECT_NE(chooser, nullptr);
        return chooser;
    }

    // Chooses the chooser's row of `path`, as the clerk does.
    void choose(CompanyChooser* chooser, const std::string& path)
    {
        // select fails when the path is not among the rows. An ASSERT in a void helper ends only
        // this helper, not the test that called it.
        ASSERT_TRUE(chooser->select(path));
        click(chooser, "companyOpen");
    }

    // Whether some program (this one included) holds the profile's lock.
    static bool locked(const std::string& profile)
    {
        // tryLock(0) does not wait. A lock held by any live process, this one included, makes it
        // fail at once.
        QLockFile probe(QString::fromStdString(profile + ".lock"));
        if (!probe.tryLock(0))
            return true;
        // The probe's own lock is let go at once, so asking does not leave the profile locked.
        probe.unlock();
        return false;
    }

    static std::vector<std::string> cells(CompanyChooser* chooser, int column)
    {
        // Reads one column over every row, top to bottom, so a test sees the chooser's order.
        auto* list = Child<QTableWidget>(chooser, "companyList");
        std::vector<std::string> texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts.push_back(list->item(row, column)->text().toStdString());
        return texts;
    }

    // The register at registerPath_ is opened on first use and the same object is reused after
    // that.
    CertificateRegister& storage()
    {
        if (!storage_)
            storage_ = std::make_unique<CertificateRegister>(registerPath_);
        return *storage_;
    }

    // A certificate of the sample company's (the default profile) or of the
    // second one's.
    void record(std::int32_t book, std::int32_t run, const std::string& payee, bool second)
    {
        // Every certificate is dated 10 March 2026. This puts all of them in the month the return
        // test picks, so only the payer tells them apart.
        IssuedCertificate issued = SmallIssued(book, run, payee);
        issued.payer = second ? CompanyProfile{kSecondName, "2 ถนนสาทร", "0105500000020", ""} : SamplePayer();
        issued.certificate.DateOut = Ymd(2026, 3, 10);
        issued.certificate.slot(1).Date = Ymd(2026, 3, 10);
        issued.certificate.TaxType = 7;
        storage().record(issued);
    }

    static std::vector<std::string> payeesListed(RegisterWindow* window)
    {
        std::vector<std::string> names;
        for (const RegisterRow& row : window->model().rows())
            names.push_back(row.payeeName);
        return names;
    }

    static QStringList completions(MainWindow& mainWindow)
    {
        auto* completer = Child<QLineEdit>(&mainWindow, "Edit1")->completer();
        // The cast assumes the completer's model is a QStringListModel.
        return static_cast<QStringListModel*>(completer->model())->stringList();
    }

    QByteArray configHomeBefore_;
    std::string second_;
    std::unique_ptr<CertificateRegister> storage_;
};

TEST_F(CompanyChooserTest, TheButtonSitsInAFreeCornerOutOfTheKeyboardsWay)
{
    MainWindow& mainWindow = start();
    auto* button = control<QPushButton>(&mainWindow, "companyButton");
    // With no focus, the button is never reached by Tab and never takes the keyboard from the
    // form.
    EXPECT_EQ(Qt::NoFocus, button->focusPolicy());
    EXPECT_TRUE(button->isVisible());
    EXPECT_TRUE(mainWindow.rect().contains(button->geometry()));
    for (QWidget* other : mainWindow.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Hidden children and unnamed ones are skipped, so only the named, visible controls must
        // stay clear of the button.
        if (other == button || !other->isVisibleTo(&mainWindow) || other->objectName().isEmpty())
            continue;
        SCOPED_TRACE(other->objectName().toStdString());
        EXPECT_FALSE(button->geometry().intersects(other->geometry()));
    }
    // Its word fits.
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 8, button->width());
}

// The chooser builds a row from every listed profile. A file it cannot read shows the reader's
// error text in the name column and a blank number. The rows keep the listing order: the default
// profile, then the folder by file name.
TEST_F(CompanyChooserTest, ListsEveryProfileByNameAndNumberAndTheUnreadableWithTheirError)
{
    const std::string broken = CompaniesFolder() + "/BROKEN.TXT";
    const std::string empty = CompaniesFolder() + "/EMPTY.TXT";
    {
        QFile file(QString::fromStdString(broken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(",Half, ,way,\r\n");
    }
    {
        QFile file(QString::fromStdString(empty));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    MainWindow& mainWindow = start();
    CompanyChooser* chooser = openChooser(mainWindow);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ("CompanyChooser", chooser->objectName().toStdString());
    EXPECT_TRUE(chooser->isVisible());

    const std::vector<std::string> names = {kSampleName, "List index out of bounds (2)", kSecondName,
                                            "List index out of bounds (0)"};
    const std::vector<std::string> numbers = {"1234567890", "", "0105500000020", ""};
    const std::vector<std::string> files = {"COMP.TXT", "BROKEN.TXT", "COMP001.TXT", "EMPTY.TXT"};
    EXPECT_EQ(names, cells(chooser, 0));
    EXPECT_EQ(numbers, cells(chooser, 1));
    EXPECT_EQ(files, cells(chooser, 2));
    // The company the window works with is marked and chosen.
    auto* list = Child<QTableWidget>(chooser, "companyList");
    // The company the window has open is set in bold and is the single selected row.
    EXPECT_TRUE(list->item(0, 0)->font().bold());
    EXPECT_FALSE(list->item(2, 0)->font().bold());
    ASSERT_EQ(1, list->selectionModel()->selectedRows().size());
    EXPECT_EQ(0, list->selectionModel()->selectedRows().first().row());
    // Unreadable profiles are shown only in the list; they raise no error dialog.
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// The window is built directly on a profile outside the companies folder, without start(), so no
// lock is taken. That profile is added after the listed ones and marked as current.
TEST_F(CompanyChooserTest, AProfileGivenElsewhereIsListedToo)
{
    const std::string elsewhere = dir_.filePath(QStringLiteral("elsewhere/OTHER.TXT")).toStdString();
    QDir().mkpath(dir_.filePath(QStringLiteral("elsewhere")));
    WriteProfileFile(elsewhere, {"ร้าน อื่น", "", "3100900123456", "", "1", "1"});
    mainWindow_ = std::make_unique<MainWindow>(elsewhere);
    mainWindow_->show();
    CompanyChooser* chooser = openChooser(*mainWindow_);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ((std::vector<std::string>{kSampleName, kSecondName, "ร้าน อื่น"}), cells(chooser, 0));
    EXPECT_TRUE(Child<QTableWidget>(chooser, "companyList")->item(2, 0)->font().bold());
}

TEST_F(CompanyChooserTest, SwitchingTakesTheNewLockReleasesTheOldAndReloadsAsAtStart)
{
    MainWindow& mainWindow = start();
    EXPECT_TRUE(locked(profilePath_));
    EXPECT_FALSE(locked(second_));
    // Typed and not printed, and the next number moved on.
    type(&mainWindow, "Edit1", "นาย ยังไม่พิมพ์");
    // The run number is moved to 31, so the test can check that the old profile's counters are
    // written back on the switch.
    mainWindow.runNo()->setValue(31);
    // The typed form is captured before the switch, to compare with the draft kept for the old
    // company.
    const Certificate typed = mainWindow.readCertificate();

    CompanyChooser* chooser = openChooser(mainWindow);
    ASSERT_NE(chooser, nullptr);
    choose(chooser, second_);

    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(questions_, std::vector<std::string>{});
    EXPECT_FALSE(chooser->isVisible());
    EXPECT_EQ(second_, mainWindow.profileLocation());
    EXPECT_EQ(second_, mainWindow.state().ProfilePath);
    EXPECT_TRUE(locked(second_));
    EXPECT_FALSE(locked(profilePath_));
    // The window as a start on the second profile shows it.
    EXPECT_EQ((CompanyProfile{kSecondName, "2 ถนนสาทร", "0105500000020", ""}), mainWindow.state().Profile);
    EXPECT_EQ(kSecondName, mainWindow.companyNameLabel()->text().toStdString());
    EXPECT_EQ(8, mainWindow.bookNo()->valueOrZero());
    EXPECT_EQ(40, mainWindow.runNo()->valueOrZero());
    EXPECT_EQ("", control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString());
    // The old company keeps its counters, as at exit, and the typed
    // certificate as its draft.
    EXPECT_EQ("," + kSampleName + ", ," + kSampleAddress + ", ,1234567890, ,1234567890123, ,5, ,31,\r\n",
              ProfileLine(profilePath_));
    // The draft is stored under the old profile's path; the second company has none.
    EXPECT_EQ(std::optional<Certificate>(typed), storage().draft(profilePath_));
    EXPECT_EQ(std::nullopt, storage().draft(second_));

    // And back: the draft is offered again.
    chooser = openChooser(mainWindow);
    choose(chooser, profilePath_);
    EXPECT_EQ(profilePath_, mainWindow.profileLocation());
    EXPECT_TRUE(locked(profilePath_));
    EXPECT_FALSE(locked(second_));
    // Coming back reloads run 31 from the file written at the switch. The draft is offered but is
    // not restored until draftRestore is clicked.
    EXPECT_EQ(31, mainWindow.runNo()->valueOrZero());
    EXPECT_TRUE(control(&mainWindow, "draftRestore")->isVisible());
    click(&mainWindow, "draftRestore");
    EXPECT_EQ("นาย ยังไม่พิมพ์", control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString());
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// Each case arranges one obstacle after the chooser is open, then calls switchProfile directly.
// Each expects one message, the chooser still showing, and the old lock, name, typed text and
// profile file all left unchanged.
TEST_F(CompanyChooserTest, ARefusedSwitchSaysWhyAndLeavesEverythingAsItWas)
{
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> arrange;
        std::function<std::string()> message;
    };
    std::unique_ptr<QLockFile> other;
    const Case cases[] = {
        {"the profile is in use elsewhere",
         [&](MainWindow&) {
             // A second QLockFile in this process stands for another program holding the second
             // profile. It stays held until the next case resets it.
             other = std::make_unique<QLockFile>(QString::fromStdString(second_ + ".lock"));
             ASSERT_TRUE(other->tryLock(0));
         },
         [&] { return "Mervane is already open with the company profile \"" + second_ + "\"."; }},
        {"the dividend window is open", [&](MainWindow& mainWindow) { click(&mainWindow, "cxButton1"); },
         [] { return std::string("กรุณากลับจากหน้าต่างเงินปันผลก่อนเปลี่ยนบริษัท"); }},
        // Written by no one, root included: the counters could not be kept.
        {"the old profile cannot be saved",
         [&](MainWindow&) { QFile::setPermissions(QString::fromStdString(profilePath_), QFile::ReadOwner); },
         [&] { return "Cannot create file \"" + profilePath_ + "\". Permission denied"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        // The previous case's window is destroyed first, so its lock is released before start()
        // claims the profile again.
        mainWindow_.reset();
        other.reset();
        // Write permission is given back in case the previous case took it away.
        QFile::setPermissions(QString::fromStdString(profilePath_), QFile::ReadOwner | QFile::WriteOwner);
        MainWindow& mainWindow = start();
        type(&mainWindow, "Edit1", "นาย ยังไม่พิมพ์");
        // The profile's line is captured before the switch, to prove a refused switch does not
        // rewrite it.
        const std::string before = ProfileLine(profilePath_);
        CompanyChooser* chooser = openChooser(mainWindow);
        c.arrange(mainWindow);

        EXPECT_FALSE(mainWindow.switchProfile(second_));
        EXPECT_EQ(errors_, std::vector<std::string>{c.message()});
        EXPECT_TRUE(chooser->isVisible());
        EXPECT_EQ(profilePath_, mainWindow.profileLocation());
        EXPECT_TRUE(locked(profilePath_));
        EXPECT_EQ(kSampleName, mainWindow.companyNameLabel()->text().toStdString());
        EXPECT_EQ("นาย ยังไม่พิมพ์", control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString());
        EXPECT_EQ(before, ProfileLine(profilePath_));
        // When nobody else holds the second profile, a refused switch must leave it unlocked. This
        // holds even if its lock was taken during the attempt.
        if (!other) {
            EXPECT_FALSE(locked(second_)) << "the new profile's lock is let go again";
        }
    }
    // The last case leaves the profile read-only, so its permissions are set back here.
    QFile::setPermissions(QString::fromStdString(profilePath_), QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(CompanyChooserTest, AnOpenDefaultsWindowOfTheOldCompanyHoldsTheSwitch)
{
    MainWindow& mainWindow = start();
    click(&mainWindow, "cxButton5");
    ASSERT_EQ(1, mainWindow.defaultsWindows().size());
    CompanyChooser* chooser = openChooser(mainWindow);
    choose(chooser, second_);
    // While the old company's defaults window is open, the switch is refused with this message,
    // and the second profile is not locked.
    EXPECT_EQ(errors_, std::vector<std::string>{"กรุณาปิดหน้าต่างตั้งค่าเริ่มต้นก่อนเปลี่ยนบริษัท"});
    EXPECT_EQ(profilePath_, mainWindow.profileLocation());
    EXPECT_FALSE(locked(second_));

    // Closed from its title bar it is only hidden, out of the clerk's reach:
    // it no longer holds the switch, and goes with it.
    errors_.clear();
    // Once closed, the window no longer blocks the switch. It is then deleted through the event
    // loop, which processDeletes runs before the count is checked.
    mainWindow.defaultsWindows().first()->close();
    choose(chooser, second_);
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(second_, mainWindow.profileLocation());
    processDeletes();
    EXPECT_EQ(0, mainWindow.defaultsWindows().size());
}

TEST_F(CompanyChooserTest, AddingACompanyMakesANewProfileAndOpensItsDefaultsWindow)
{
    MainWindow& mainWindow = start();
    CompanyChooser* chooser = openChooser(mainWindow);
    click(chooser, "companyAdd");

    // COMP002 because the fixture's second company already holds COMP001.
    const std::string added = CompaniesFolder() + "/COMP002.TXT";
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(added, mainWindow.profileLocation());
    EXPECT_TRUE(locked(added));
    EXPECT_FALSE(locked(profilePath_));
    // The other company's file is untouched.
    EXPECT_EQ(",บริษัท ที่สอง จำกัด, ,2 ถนนสาทร, ,0105500000020, ,, ,8, ,40,\r\n", ProfileLine(second_));
    ASSERT_EQ(1, mainWindow.defaultsWindows().size());
    DefaultsWindow* defaults = mainWindow.defaultsWindows().first();
    EXPECT_EQ(added, defaults->profilePath());
    EXPECT_TRUE(defaults->isVisible());
    // The new profile is blank, so the company name label is empty until the defaults are saved.
    EXPECT_EQ("", mainWindow.companyNameLabel()->text().toStdString());

    type(defaults, "cxTextEdit1", "ร้าน ใหม่");
    type(defaults, "cxTaxNo", "0105500000038");
    click(defaults, "cxButton2");
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ("ร้าน ใหม่", mainWindow.companyNameLabel()->text().toStdString());
    // Only the typed name and number are saved; the new profile's counters stay 0 and 0.
    EXPECT_EQ(",ร้าน ใหม่, ,, ,0105500000038, ,, ,0, ,0,\r\n", ProfileLine(added));
    click(defaults, "cxButton1");
    processDeletes();

    chooser = openChooser(mainWindow);
    // The new company is listed under its saved name, after COMP001 in file-name order.
    EXPECT_EQ((std::vector<std::string>{kSampleName, kSecondName, "ร้าน ใหม่"}), cells(chooser, 0));
}

// One certificate for the default company and two for the second. The register, the return and the
// name completion must each show only the open company's certificates, before and after the
// switch.
TEST_F(CompanyChooserTest, TheRegisterTheCompletionAndTheReturnFollowTheCurrentPayer)
{
    record(3, 1, "นาย ของตัวอย่าง", false);
    record(8, 1, "นาง ของที่สอง", true);
    record(8, 2, "ร้าน ของที่สอง", true);

    MainWindow& mainWindow = start();
    mainWindow.openRegisterWindow();
    RegisterWindow* registerWindow = mainWindow.registerWindow();
    ASSERT_NE(registerWindow, nullptr);
    auto* all = control<QCheckBox>(registerWindow, "registerAllCompanies");
    auto* view = control<QTableView>(registerWindow, "registerList");
    EXPECT_FALSE(all->isChecked());
    // By default the register lists only the current payer's certificates, with the Payer column
    // hidden.
    EXPECT_EQ(std::vector<std::string>{"นาย ของตัวอย่าง"}, payeesListed(registerWindow));
    EXPECT_TRUE(view->isColumnHidden(RegisterTableModel::Payer));

    all->setChecked(true);
    EXPECT_EQ((std::vector<std::string>{"ร้าน ของที่สอง", "นาง ของที่สอง", "นาย ของตัวอย่าง"}), payeesListed(registerWindow));
    // With every company shown, the Payer column appears, so the rows can be told apart.
    EXPECT_FALSE(view->isColumnHidden(RegisterTableModel::Payer));
    EXPECT_EQ(QString::fromStdString(kSecondName),
              registerWindow->model().data(registerWindow->model().index(0, RegisterTableModel::Payer)).toString());
    // The box is cleared again, so the switch below is checked against the filtered list.
    all->setChecked(false);

    mainWindow.openReturnWindow();
    ReturnWindow* returnWindow = mainWindow.returnWindow();
    ASSERT_NE(returnWindow, nullptr);
    // The March 2026 PND53 return counts only the default company's one certificate here, and the
    // second company's two after the switch.
    returnWindow->choose(ReturnForm::Pnd53, std::chrono::year{2026} / std::chrono::March);
    EXPECT_EQ(1u, returnWindow->rows().records.size());

    focusEditor(&mainWindow, "Edit1");
    // Focusing the payee editor fills its completion from the current payer's payees only.
    EXPECT_EQ(QStringList{QStringLiteral("นาย ของตัวอย่าง")}, completions(mainWindow));

    CompanyChooser* chooser = openChooser(mainWindow);
    choose(chooser, second_);
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ((std::vector<std::string>{"ร้าน ของที่สอง", "นาง ของที่สอง"}), payeesListed(registerWindow));
    EXPECT_EQ(2u, returnWindow->rows().records.size());
    EXPECT_EQ((QStringList{QStringLiteral("นาง ของที่สอง"), QStringLiteral("ร้าน ของที่สอง")}), completions(mainWindow));
}

// A tax number changed in the defaults window makes another payer of the
// same profile: the register window follows it at once.
TEST_F(CompanyChooserTest, ATaxNumberSavedInTheDefaultsWindowIsTheNewPayer)
{
    // Changing the default profile's tax number to the second company's makes the register list
    // the second company's certificate. This happens although the profile's name and address still
    // differ from that payer's.
    record(3, 1, "นาย ของตัวอย่าง", false);
    record(8, 1, "นาง ของที่สอง", true);
    MainWindow& mainWindow = start();
    mainWindow.openRegisterWindow();
    EXPECT_EQ(std::vector<std::string>{"นาย ของตัวอย่าง"}, payeesListed(mainWindow.registerWindow()));

    click(&mainWindow, "cxButton5");
    ASSERT_EQ(1, mainWindow.defaultsWindows().size());
    DefaultsWindow* defaults = mainWindow.defaultsWindows().first();
    retype(defaults, "cxTaxNo", "0105500000020");
    // Clearing cxIdNo too is part of making the profile's numbers match the second company's
    // certificates; cxButton2 saves, and the register follows without being reopened.
    retype(defaults, "cxIdNo", "");
    click(defaults, "cxButton2");
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(std::vector<std::string>{"นาง ของที่สอง"}, payeesListed(mainWindow.registerWindow()));
}

// Certificates recorded before there were several companies carry their
// payer as every certificate always has: they stay the current company's.
TEST_F(CompanyChooserTest, ASinglePayersRegisterListsAsBefore)
{
    // Both certificates carry the default company's payer, so both are listed with the filter left
    // at its default.
    record(3, 1, "นาย หนึ่ง", false);
    record(3, 2, "นาย สอง", false);
    MainWindow& mainWindow = start();
    mainWindow.openRegisterWindow();
    EXPECT_EQ((std::vector<std::string>{"นาย สอง", "นาย หนึ่ง"}), payeesListed(mainWindow.registerWindow()));
}

} // namespace
} // namespace mervane::testing
