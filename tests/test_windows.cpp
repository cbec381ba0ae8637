// The three windows driven as the clerk drives them: keys and mouse clicks on
// the real controls, the profile in a temporary folder, the error box and the
// preview replaced by recorders.
#include <array>

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "amounts/IncomeRows.h"
#include "model/Error.h"
#include "model/ProfileReading.h"
#include "page/Elements.h"
#include "ui/AmountEdit.h"
#include "ui/DateEdit.h"
#include "ui/RegisterWindow.h"
#include "ui/SpinEdit.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::year;

// Joins the six fields the way the profile file holds them and adds the CRLF ending, because every
// comparison is against ProfileLine's whole line, terminator included.
std::string profileLineOf(const ProfileFields& fields) { return JoinProfileLine(fields) + "\r\n"; }

// A message of the error table with the profile's path put in for "%1".
std::string withPath(const char* message, const std::string& path)
{
    // QString::replace swaps every "%1", not just the first, so a message can name the path more
    // than once; a message without "%1" passes through unchanged. Callers must not pass nullptr,
    // which is why StartUpTest checks c.message first.
    return QString::fromLatin1(message).replace(QLatin1String("%1"), QString::fromStdString(path)).toStdString();
}

// The profile writeSampleProfile leaves behind: book 5, running number 27. Tests compare the file
// against it to prove that nothing was written.
const ProfileFields kSampleFields{kSampleName, kSampleAddress, "1234567890", "1234567890123", "5", "27"};

// ---- start-up -------------------------------------------------------------

struct StartCase {
    // Also the row's test name: the instantiation's name generator returns it, so a failure reads
    // as, for example, ".../three_fields".
    const char* name;
    const char* file;    // nullptr: no profile file
    const char* message; // %1: the profile's path; nullptr: no error
    // What MainWindow::state().Profile must hold after start-up. Fields the reading never reached
    // stay empty strings.
    CompanyProfile profile;
    // std::nullopt where the reading stopped before the counter or failed on it.
    std::optional<std::int32_t> bookNo, runNo;
    // True only for the "good" row: the name label is set only after a whole read, never after a
    // partial one.
    bool labelSet;
};

// WindowTest supplies the temporary profile, the recorders and openMainWindow; the parameter
// supplies one start-up case.
class StartUpTest : public WindowTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartUpTest, AppliesWhatItCouldReadAndStillOpens)
{
    const StartCase& c = GetParam();
    // Without a file the start must report the missing profile, as the "missing" row expects.
    if (c.file)
        writeRawProfile(QByteArray(c.file));
    MainWindow& mainWindow = openMainWindow();

    // Empty unless the row names a message, so a clean start must record no error at all.
    std::vector<std::string> expectedErrors;
    if (c.message)
        expectedErrors.push_back(withPath(c.message, profilePath_));
    EXPECT_EQ(errors_, expectedErrors);
    // Lets queued events run, so a greeting posted after the window opened would already be
    // recorded before the next check.
    QTest::qWait(0);
    EXPECT_EQ(greetings_, std::vector<std::string>{}) << "a profile that went missing is no first start";
    EXPECT_EQ(mainWindow.state().ProfilePath, profilePath_);
    // A partial read still applies whatever fields it reached, as in "three_fields": name, address
    // and tax number, with an empty id.
    EXPECT_EQ(mainWindow.state().Profile, c.profile);
    EXPECT_EQ(mainWindow.bookNo()->value(), c.bookNo);
    EXPECT_EQ(mainWindow.runNo()->value(), c.runNo);
    // Without labelSet the label must be empty, even when the profile holds a name.
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), c.labelSet ? c.profile.Name : "");
    EXPECT_FALSE(mainWindow.state().DividendLinesExist);
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(mainWindow.isEnabled());
}

// In "bad_running_number" the reading gets through name, address, both numbers and book 5, then
// fails on "x": the profile is whole, bookNo is 5 and runNo is empty, yet the label stays empty
// because the read did not finish. In "empty" nothing is read, so index 0 is already out of
// bounds.
INSTANTIATE_TEST_SUITE_P(
    Profiles, StartUpTest,
    ::testing::Values(StartCase{"good",
                                ",Acme, ,1 Main Road, ,123, ,456, ,5, ,27,\r\n",
                                nullptr,
                                {"Acme", "1 Main Road", "123", "456"},
                                5,
                                27,
                                true},
                      StartCase{
                          "missing", nullptr, "Cannot open file \"%1\". No such file or directory", {}, {}, {}, false},
                      StartCase{"empty", "", "List index out of bounds (0)", {}, {}, {}, false},
                      StartCase{"three_fields",
                                ",Acme, ,1 Main Road, ,123,\r\n",
                                "List index out of bounds (3)",
                                {"Acme", "1 Main Road", "123", ""},
                                {},
                                {},
                                false},
                      StartCase{"bad_running_number",
                                ",Acme, ,1 Main Road, ,123, ,456, ,5, ,x,\r\n",
                                "'x' is not a valid integer value",
                                {"Acme", "1 Main Road", "123", "456"},
                                5,
                                {},
                                false}),
    [](const ::testing::TestParamInfo<StartCase>& row) { return std::string(row.param.name); });

// ---- a profile read part way ----------------------------------------------

// The windows show a field only when the reading reached it, so "reached" must
// not depend on what the field holds: an empty text, "-", 0 and 1 included.
TEST_F(WindowTest, ReadingAProfilePartlyTellsWhichFieldsItReached)
{
    // One file per case; each optional is empty exactly when the reading did not reach that field.
    struct Case {
        const char* label;
        const char* file;
        // The reading's stored failure text, the same text the windows show.
        const char* message; // nullptr: all six read
        std::optional<std::string> name, address, taxNo, idNo;
        std::optional<std::int32_t> bookNo, runNo;
    } const cases[] = {
        {"whole", ",-, ,, ,-, ,, ,1, ,0,\r\n", nullptr, "-", "", "-", "", 1, 0},
        {"one field", ",-,\r\n", "List index out of bounds (1)", "-", {}, {}, {}, {}, {}},
        {"bad book number",
         ",A, ,, ,C, ,D, ,x, ,0,\r\n",
         "'x' is not a valid integer value",
         "A",
         "",
         "C",
         "D",
         {},
         {}},
        {"bad running number",
         ",A, ,B, ,C, ,D, ,0, ,1x,\r\n",
         "'1x' is not a valid integer value",
         "A",
         "B",
         "C",
         "D",
         0,
         {}},
    };
    // The cases share one profile path; each one overwrites the file before reading.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        writeRawProfile(QByteArray(c.file));
        // Unlike start-up, nothing is shown here: the result records which fields were reached,
        // and the failure is kept for later rather than thrown.
        const ProfileReading reading = ReadProfilePartly(profilePath_);
        // The "whole" case holds "-", "", 1 and 0, so none of these values may be treated as "not
        // reached".
        EXPECT_EQ(reading.name, c.name);
        EXPECT_EQ(reading.address, c.address);
        EXPECT_EQ(reading.taxNo, c.taxNo);
        EXPECT_EQ(reading.idNo, c.idNo);
        EXPECT_EQ(reading.bookNo, c.bookNo);
        EXPECT_EQ(reading.runNo, c.runNo);
        std::string message;
        // The "whole" case expects an empty message, so a complete read has nothing to rethrow and
        // message stays "".
        try {
            reading.rethrowFailure();
        } catch (const Error& error) {
            message = error.what();
        }
        // In "bad book number" the failure comes at the fifth field, so bookNo and runNo are both
        // empty while the empty address still counts as reached.
        EXPECT_EQ(message, c.message ? c.message : "");
    }
}

TEST_F(WindowTest, ReadingAProfilePartlyThrowsWhenTheFileCannotBeRead)
{
    // A file that cannot be opened is thrown at once instead of recorded, so no partial reading
    // comes back.
    EXPECT_EQ(ErrorText([&] { ReadProfilePartly(profilePath_); }),
              "Cannot open file \"" + profilePath_ + "\". No such file or directory");
}

// ---- print ----------------------------------------------------------------

TEST_F(WindowTest, PrintPutsWhatTheClerkTypedOnThePageAndSavesTheProfileBeforeThePreview)
{
    // The profile gives book 5 and running number 27, which the retypes below replace.
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    // The date of issue is typed in the Buddhist era, which is how it comes back on the page.
    type(&mainWindow, "cxDateOut", "15/3/2567");
    // retype is used for the counters because they already hold the profile's values.
    retype(&mainWindow, "cxBookNo", "12");
    retype(&mainWindow, "cxRunNo", "345");
    type(&mainWindow, "Edit1", QString::fromStdString(kSampleName));
    type(&mainWindow, "Edit2", QString::fromStdString(kSampleAddress));
    // Edit3 reaches the page as the payee's tax number and Edit4 as the payee's id, as the
    // expected table below shows.
    type(&mainWindow, "Edit3", "0105551234567");
    type(&mainWindow, "Edit4", "3100500123456");
    type(&mainWindow, "cxDate01", "1/3/2567");
    // A comma in the main amount column separates thousands: this reads as 1234.5 and prints as
    // "1,234.50".
    type(&mainWindow, "cxAmount01", "1,234.5");
    type(&mainWindow, "cxTaxAmount01", "37.04");
    type(&mainWindow, "cxDesp06", "Consulting");
    // The main window's sixth line reaches the page in slot 15 (ppAmount15 and ppTaxAmount15), not
    // slot 6.
    type(&mainWindow, "cxAmount06", "500");
    type(&mainWindow, "cxTaxAmount06", "15");
    // The seventh tax-type button marks kTaxTypeCells[6] with "X"; every other cell, such as [0],
    // prints a space.
    click(&mainWindow, "cxTaxType07");
    // The fourth condition button marks kConditionCells[3], and the text typed next goes to
    // kConditionText.
    click(&mainWindow, "cxRadioButton4");
    type(&mainWindow, "cxTextEdit3", "by contract");

    // The dividend button opens the dividend window; its lines are entered there and then reach
    // the same page.
    click(&mainWindow, "cxButton1");
    DividendWindow* dividendWindow = mainWindow.dividendWindow();
    ASSERT_NE(dividendWindow, nullptr);
    type(dividendWindow, "cxAmount05", "100");
    type(dividendWindow, "cxTaxAmount05", "12,5"); // a comma is the decimal point in the tax column
    type(dividendWindow, "cxDesp7", "10%");
    // The dividend amount column treats the comma as a thousands separator: 2000, printed
    // "2,000.00".
    type(dividendWindow, "cxAmount08", "2,000");
    type(dividendWindow, "cxTaxAmount08", "200");
    // The back button hides the dividend window and keeps its entries for the print.
    click(dividendWindow, "cxButton1");

    // The PDF goes into the test's temporary folder, so nothing outside it is touched.
    const QString pdf = dir_.filePath(QStringLiteral("certificate.pdf"));
    // The preview recorder renders the page to a PDF instead of showing a dialog, so the print can
    // be checked as a file.
    onPreview_ = [&](Page& page, const PageStart& start) { SavePagePdf(pdf, page, start); };
    // cxButton2 is the print command: it saves the profile, then builds the page and previews it.
    click(&mainWindow, "cxButton2");

    EXPECT_EQ(errors_, std::vector<std::string>{});
    // Exactly one preview: the print did not stop on an error or run twice.
    EXPECT_EQ(previews_, 1);
    // The file at the moment of the preview already holds the typed 12 and 345, so the save comes
    // before the preview, not after it.
    EXPECT_EQ(profileAtPreview_,
              profileLineOf({kSampleName, kSampleAddress, "1234567890", "1234567890123", "12", "345"}));

    // Taken after the print, so it holds the page that was just previewed.
    const Page& page = mainWindow.page();
    const struct {
        const char* element;
        std::string text;
    } expected[] = {
        {element::kPayerName, kSampleName},
        {element::kPayerAddress, kSampleAddress},
        {element::kPayerTaxNo, "1234567890"},
        {element::kPayerIdNo, "1234567890123"},
        {element::kPayeeName, kSampleName},
        {element::kPayeeAddress, kSampleAddress},
        {element::kPayeeIdNo, "3100500123456"},
        {element::kPayeeTaxNo, "0105551234567"},
        {"ppBookNo", "12"},
        {"ppRunNo", "345"},
        {"ppDateOut", "15/3/2567"},
        {element::kTaxTypeCells[0], " "},
        {element::kTaxTypeCells[6], "X"},
        {element::kConditionCells[0], " "},
        {element::kConditionCells[3], "X"},
        {element::kConditionText, "by contract"},
        {"ppDate01", "1/3/2567"},
        {"ppAmount01", "1,234.50"},
        {"ppTaxAmount01", "37.04"},
        {"ppAmount05", "100.00"},
        {"ppTaxAmount05", "12.50"},
        {"ppAmount08", "2,000.00"},
        {"ppTaxAmount08", "200.00"},
        {"ppDesp7", "10%"},
        {"ppAmount15", "500.00"},
        {"ppTaxAmount15", "15.00"},
        {"ppDesp06", "Consulting"},
        {"ppAmount02", ""},
        {"ppAmountTotal", "3,834.50"},
        {"ppAmountTaxTotal", "264.54"},
        {"ppWordAmount", TaxTotalInWords(Satang{26454})},
    };
    // Totals traced: amounts 1234.50 + 100 + 2000 + 500 = 3834.50; taxes 37.04 + 12.50 + 200 + 15
    // = 264.54, that is 26454 satang, the value the words line is built from. ppAmount02 stays
    // empty: an untouched line prints nothing, not "0.00".
    for (const auto& e : expected)
        EXPECT_EQ(page.text(e.element), e.text) << e.element;

    QFile file(pdf);
    // The file must exist and be readable, so the PDF was really written.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A PDF file begins with the "%PDF" header, so five bytes are enough to tell that a PDF was
    // written.
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// Under Thai settings "31/1/2026" is the Buddhist 2026, the Christian 1483.
// The field shows a quiet sign, and the print asks one line first.
TEST_F(WindowTest, AChristianYearTypedInADateIsSignedAndAskedAboutBeforePrinting)
{
    // One run answers yes to the year question and one answers no.
    const struct {
        const char* name;
        bool yes;
        // With yes, 2026 + 543 = 2569 in both date fields; with no, the typed dates stay as they
        // were.
        const char* shown; // in the field and on the page, after the print
        // The sign stays only when the clerk keeps the Christian year.
        bool signAfter;
    } cases[] = {
        {"yes", true, "31/1/2569", false},
        {"no", false, "31/1/2026", true},
    };
    // Each case opens its own main window over a fresh profile.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Questions from the previous case are dropped, so the check below sees only this print's
        // question.
        questions_.clear();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        auto* dateOut = control<DateEdit>(&mainWindow, "cxDateOut");
        // "202" is no full year yet, so there is no sign; the sign should not flicker while the
        // clerk is still typing.
        type(&mainWindow, "cxDateOut", "31/1/202");
        EXPECT_FALSE(dateOut->christianYearSign()->isVisible());
        // Only the fourth digit makes the year 2026, and with it the sign appears.
        type(&mainWindow, "cxDateOut", "6");
        EXPECT_TRUE(dateOut->christianYearSign()->isVisible());
        // A second date in the same Christian year. The yes answer converts it too, while only one
        // question is asked.
        type(&mainWindow, "cxDate01", "15/1/2026");
        type(&mainWindow, "cxAmount01", "1000");
        type(&mainWindow, "cxTaxAmount01", "30");
        // Leaving the field commits the tax amount before the print reads it.
        leave(&mainWindow, "cxTaxAmount01");

        // The recorder answers the year question with this value.
        answer_ = c.yes;
        click(&mainWindow, "cxButton2");
        // Exactly one question for both fields that hold 2026.
        EXPECT_EQ(questions_, std::vector<std::string>{"ปี 2026 น่าจะเป็น ค.ศ. — ใช้ พ.ศ. 2569 หรือไม่"});
        // The print goes on whichever way the question is answered.
        EXPECT_EQ(previews_, 1);
        EXPECT_EQ(mainWindow.page().text(element::kDateOut), c.shown);
        EXPECT_EQ(dateOut->text().toStdString(), c.shown);
        EXPECT_EQ(control<DateEdit>(&mainWindow, "cxDate01")->text().toStdString(), c.yes ? "15/1/2569" : "15/1/2026");
        EXPECT_EQ(dateOut->christianYearSign()->isVisible(), c.signAfter);
        EXPECT_EQ(errors_, std::vector<std::string>{});
        // Reset for the next case: the preview count and the default answer are fixture state
        // shared by the loop.
        previews_ = 0;
        answer_ = true;
    }
}

// Both failures must leave the clerk with the window open and no preview.
TEST_F(WindowTest, PrintStopsBeforeThePreviewWhenALineHasNoTaxOrTheProfileCannotBeWritten)
{
    const struct {
        const char* name;
        bool blockFolder;
        const char* tax;
        const char* message;
    } cases[] = {
        {"empty tax", false, "", "Could not convert variant of type (Null) into type (String)"},
        {"profile not writable", true, "30", "Cannot create file \"%1\". Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors and the preview count start from zero in each case, because the loop shares the
        // fixture.
        errors_.clear();
        previews_ = 0;
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        // Book 9 would appear in the file if a save had happened, so the unchanged file proves it
        // did not.
        retype(&mainWindow, "cxBookNo", "9");
        type(&mainWindow, "cxAmount01", "1000");
        // An empty string types nothing, which leaves the tax field empty.
        type(&mainWindow, "cxTaxAmount01", c.tax);
        if (c.blockFolder)
            blockProfileFolder();
        click(&mainWindow, "cxButton2");

        // The extra parentheses keep the braced vector's commas from splitting the macro's
        // arguments.
        EXPECT_EQ(errors_, (std::vector<std::string>{withPath(c.message, profilePath_)}));
        EXPECT_EQ(previews_, 0);
        // Only the empty-tax case can be checked on disk; in the blocked case the profile's folder
        // is what was made unusable.
        if (!c.blockFolder) {
            EXPECT_EQ(ProfileLine(profilePath_), profileLineOf(kSampleFields));
        }
        EXPECT_TRUE(mainWindow.isVisible());
        // The window is destroyed before its profile folder is removed, and the next case opens a
        // new one.
        mainWindow_.reset();
        // The folder is removed as a directory and as a file, so whichever form the blocking took,
        // the next case can write the profile again.
        QDir(QFileInfo(QString::fromStdString(profilePath_)).absolutePath()).removeRecursively();
        QFile::remove(QFileInfo(QString::fromStdString(profilePath_)).absolutePath());
    }
}

// ---- clear ----------------------------------------------------------------

const char* const kMainTexts[] = {"Edit1", "Edit2", "Edit3", "Edit4", "cxTextEdit3", "cxDesp05", "cxDesp06"};
// cxDateOut and the first six line dates: every date of the main window.
const char* const kMainDates[] = {"cxDateOut", "cxDate01", "cxDate02", "cxDate03", "cxDate04", "cxDate05", "cxDate06"};
// The six lines' amount and tax fields.
const char* const kMainAmounts[] = {"cxAmount01",    "cxAmount02",    "cxAmount03",    "cxAmount04",
                                    "cxAmount05",    "cxAmount06",    "cxTaxAmount01", "cxTaxAmount02",
                                    "cxTaxAmount03", "cxTaxAmount04", "cxTaxAmount05", "cxTaxAmount06"};
// The two description fields of the dividend window.
const char* const kDividendTexts[] = {"cxDesp7", "cxDesp8"};
// The nine dividend rows 05 to 13, which match the page slots 5 to 13 checked after a clear.
const char* const kDividendRows[] = {"05", "06", "07", "08", "09", "10", "11", "12", "13"};

// Fills both windows completely, then checks that each field is back to its empty value.
class ClearTest : public WindowTest {
protected:
    // Every field gets a value, so a field the clear missed shows up in expectMainWindowEmpty.
    void fillMainWindow(MainWindow& mainWindow)
    {
        for (const char* name : kMainTexts)
            type(&mainWindow, name, "x");
        for (const char* name : kMainDates)
            type(&mainWindow, name, "2/1/2567");
        for (const char* name : kMainAmounts)
            type(&mainWindow, name, "7");
        // 99 and 98 differ from the profile's 5 and 27, so a clear that reloads the profile is
        // visible.
        retype(&mainWindow, "cxBookNo", "99");
        retype(&mainWindow, "cxRunNo", "98");
        // Radio choices that differ from a fresh window; the clear must keep them.
        click(&mainWindow, "cxTaxType07");
        click(&mainWindow, "cxRadioButton1");
    }

    // Control names are built from the row: "05" gives cxDate05, cxAmount05 and cxTaxAmount05.
    void fillDividendWindow(DividendWindow* dividendWindow)
    {
        for (const char* name : kDividendTexts)
            type(dividendWindow, name, "y");
        for (const char* row : kDividendRows) {
            // The temporary string lives until the end of the statement, so c_str() stays valid
            // for the call.
            type(dividendWindow, ("cxDate" + std::string(row)).c_str(), "3/1/2567");
            type(dividendWindow, ("cxAmount" + std::string(row)).c_str(), "8");
            type(dividendWindow, ("cxTaxAmount" + std::string(row)).c_str(), "1");
        }
    }

    // Empty means an empty text, DateValue{} and Amount{}; the counters are left out because a
    // clear reloads them.
    void expectMainWindowEmpty(MainWindow& mainWindow)
    {
        for (const char* name : kMainTexts)
            EXPECT_EQ(control<QLineEdit>(&mainWindow, name)->text().toStdString(), "") << name;
        for (const char* name : kMainDates)
            EXPECT_EQ(control<DateEdit>(&mainWindow, name)->date(), DateValue{}) << name;
        for (const char* name : kMainAmounts)
            EXPECT_EQ(control<AmountEdit>(&mainWindow, name)->value(), Amount{}) << name;
    }

    // The same check, applied to the nine dividend rows.
    void expectDividendWindowEmpty(DividendWindow* dividendWindow)
    {
        for (const char* name : kDividendTexts)
            EXPECT_EQ(control<QLineEdit>(dividendWindow, name)->text().toStdString(), "") << name;
        for (const char* row : kDividendRows) {
            EXPECT_EQ(control<DateEdit>(dividendWindow, ("cxDate" + std::string(row)).c_str())->date(), DateValue{})
                << row;
            EXPECT_EQ(control<AmountEdit>(dividendWindow, ("cxAmount" + std::string(row)).c_str())->value(), Amount{})
                << row;
            EXPECT_EQ(control<AmountEdit>(dividendWindow, ("cxTaxAmount" + std::string(row)).c_str())->value(),
                      Amount{})
                << row;
        }
    }
};

// Clear empties the fields, keeps the radio buttons and reloads counters and name from the
// profile.
TEST_F(ClearTest, EmptiesTheFieldsKeepsTheRadioButtonsAndReloadsTheProfile)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    fillMainWindow(mainWindow);
    // A label that no longer matches the profile; only a reload can bring back the sample name.
    mainWindow.companyNameLabel()->setText("stale");
    // cxButton4 is the clear command.
    click(&mainWindow, "cxButton4");

    EXPECT_EQ(errors_, std::vector<std::string>{});
    expectMainWindowEmpty(mainWindow);
    EXPECT_TRUE(control<QRadioButton>(&mainWindow, "cxTaxType07")->isChecked());
    EXPECT_TRUE(control<QRadioButton>(&mainWindow, "cxRadioButton1")->isChecked());
    // The 99 and 98 typed before are gone: the counters are the file's 5 and 27 again.
    EXPECT_EQ(mainWindow.bookNo()->value(), 5);
    EXPECT_EQ(mainWindow.runNo()->value(), 27);
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), kSampleName);
    // The dividend window was never opened in this test, and the clear does not create one.
    EXPECT_EQ(mainWindow.dividendWindow(), nullptr);

    // The dividend window made after a clear starts empty.
    click(&mainWindow, "cxButton1");
    // A dividend window first opened after a clear.
    ASSERT_NE(mainWindow.dividendWindow(), nullptr);
    expectDividendWindowEmpty(mainWindow.dividendWindow());
}

// A hidden dividend window still feeds the page, so a clear must empty it too.
TEST_F(ClearTest, EmptiesTheHiddenDividendWindowSoThatItsLinesLeaveThePage)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton1");
    DividendWindow* dividendWindow = mainWindow.dividendWindow();
    fillDividendWindow(dividendWindow);
    click(dividendWindow, "cxButton1");
    // The back button hides the window instead of destroying it; its entries are still there.
    ASSERT_TRUE(dividendWindow->isHidden());

    // The clear leaves the window hidden and empties it anyway.
    click(&mainWindow, "cxButton4");
    EXPECT_TRUE(dividendWindow->isHidden());
    expectDividendWindowEmpty(dividendWindow);

    // One small main line, so that the page has something to print.
    type(&mainWindow, "cxAmount01", "10");
    type(&mainWindow, "cxTaxAmount01", "1");
    click(&mainWindow, "cxButton2");
    EXPECT_EQ(previews_, 1);
    // Slots 5 to 13 are where the dividend rows land; none may keep a value from before the clear.
    for (int slot = 5; slot <= 13; ++slot) {
        EXPECT_EQ(mainWindow.page().text(element::SlotAmountElement(slot)), "") << slot;
        EXPECT_EQ(mainWindow.page().text(element::SlotDateElement(slot)), "") << slot;
    }
    // Trimmed, so that only whitespace may remain in the description.
    EXPECT_EQ(QString::fromStdString(mainWindow.page().text("ppDesp7")).trimmed().toStdString(), "");
    // Only the main line's 10 is left in the total.
    EXPECT_EQ(mainWindow.page().text("ppAmountTotal"), "10.00");

    click(&mainWindow, "cxButton1");
    // Opening the window again gives back the same window object, still empty.
    EXPECT_EQ(mainWindow.dividendWindow(), dividendWindow);
    expectDividendWindowEmpty(dividendWindow);
}

TEST_F(ClearTest, WithTheProfileGoneEmptiesTheFieldsAndKeepsTheNameAndWorkingState)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    fillMainWindow(mainWindow);
    // The profile file is removed after start-up, so only the clear's reload meets a missing file.
    QFile::remove(QString::fromStdString(profilePath_));
    click(&mainWindow, "cxButton4");

    // One error, from the reload.
    EXPECT_EQ(errors_,
              (std::vector<std::string>{"Cannot open file \"" + profilePath_ + "\". No such file or directory"}));
    expectMainWindowEmpty(mainWindow);
    // The counters cannot be reloaded, so they are left empty rather than keeping 99 and 98.
    EXPECT_EQ(mainWindow.bookNo()->value(), std::nullopt);
    EXPECT_EQ(mainWindow.runNo()->value(), std::nullopt);
    // The name is kept in the label and in the state, because the failed read replaces nothing.
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), kSampleName);
    EXPECT_EQ(mainWindow.state().Profile.Name, kSampleName);
}

// A profile that breaks off part way is applied up to the field that fails,
// over what the window already held; the name label waits for a whole read.
TEST_F(ClearTest, AProfileThatBreaksOffIsAppliedUpToTheFailingField)
{
    // Each case writes a broken profile after a clean start, then clears.
    struct Case {
        const char* name;
        const char* file;
        std::string message;
        // What the state must hold: each field the new file reached, and the old value for each
        // field it did not.
        CompanyProfile profile;
        // Set only when the reading got through the book number.
        std::optional<std::int32_t> bookNo;
    } const cases[] = {
        {"two fields",
         ",New Co, ,2 Side Road,\r\n",
         "List index out of bounds (2)",
         {"New Co", "2 Side Road", "1234567890", "1234567890123"},
         std::nullopt},
        {"bad running number",
         ",New Co, ,2 Side Road, ,111, ,222, ,7, ,x,\r\n",
         "'x' is not a valid integer value",
         {"New Co", "2 Side Road", "111", "222"},
         7},
    };
    // A new window per case, each over a fresh sample profile.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        // Written only after the window opened on the sample, so the start-up read is the clean
        // one.
        writeRawProfile(QByteArray(c.file));
        click(&mainWindow, "cxButton4");

        EXPECT_EQ(errors_, std::vector<std::string>{c.message});
        // For "two fields": New Co and 2 Side Road come from the new file, while tax 1234567890
        // and id 1234567890123 stay from the sample.
        EXPECT_EQ(mainWindow.state().Profile, c.profile);
        EXPECT_EQ(mainWindow.bookNo()->value(), c.bookNo);
        // In neither case does the reading reach a valid running number, so it is always empty.
        EXPECT_EQ(mainWindow.runNo()->value(), std::nullopt);
        // The label keeps the sample name, because neither read finished.
        EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), kSampleName);
    }
}

// ---- the dividend window --------------------------------------------------

TEST_F(WindowTest, DividendWindowIsMadeOnceKeepsItsEntriesAndDisablesTheMainWindowWhileItShows)
{
    // The dividend window is created on first use, shown over the main window and blocks it; later
    // openings reuse it.
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton1");
    DividendWindow* dividendWindow = mainWindow.dividendWindow();
    ASSERT_NE(dividendWindow, nullptr);
    // Once opened, the dividend lines count as existing.
    EXPECT_TRUE(mainWindow.state().DividendLinesExist);
    EXPECT_TRUE(dividendWindow->isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    // Centered over the main window, within 2 pixels of Manhattan distance.
    EXPECT_LE((dividendWindow->frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);

    // The main window takes no keys or clicks meanwhile, nor a close from
    // its title bar, which would end the program.
    QTest::keyClicks(control(&mainWindow, "Edit1"), "abc");
    // cxButton3 is the exit command; while the window is disabled the click must do nothing.
    click(&mainWindow, "cxButton3");
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString(), "");
    // close() returns false, so the close is refused and the program keeps running.
    EXPECT_FALSE(mainWindow.close());
    EXPECT_TRUE(mainWindow.isVisible());

    // Neither Enter nor Esc presses the back button.
    type(dividendWindow, "cxAmount07", "55");
    // Esc and Return both go to the amount field; neither may act as the back button.
    QTest::keyClick(control(dividendWindow, "cxAmount07"), Qt::Key_Escape);
    QTest::keyClick(control(dividendWindow, "cxAmount07"), Qt::Key_Return);
    EXPECT_TRUE(dividendWindow->isVisible());

    // Back re-enables the main window and hides the dividend window.
    click(dividendWindow, "cxButton1");
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(dividendWindow->isHidden());

    // The second opening disables the main window again.
    click(&mainWindow, "cxButton1");
    EXPECT_EQ(mainWindow.dividendWindow(), dividendWindow);
    EXPECT_TRUE(dividendWindow->isVisible());
    EXPECT_FALSE(mainWindow.isEnabled());
    // The 55 typed before the back button is still there.
    EXPECT_EQ(control<AmountEdit>(dividendWindow, "cxAmount07")->value(), Amount{55.0});

    // A close from the window manager has the back button's effect.
    dividendWindow->close();
    // A close from the title bar acts like the back button: the window is hidden and the main
    // window enabled again.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(dividendWindow->isHidden());
    click(&mainWindow, "cxButton1");
    // Still the same object after a close.
    EXPECT_EQ(mainWindow.dividendWindow(), dividendWindow);

    // Counts every top-level DividendWindow: three openings must have made one.
    int dividendWindows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        dividendWindows += qobject_cast<DividendWindow*>(window) ? 1 : 0;
    EXPECT_EQ(dividendWindows, 1);
}

// The innermost editor of a control: where its keys go.
QWidget* editorOf(QWidget* control)
{
    // Follows the focus proxies to the end of the chain, because a composite control sends its
    // keys to an inner editor.
    while (control->focusProxy())
        control = control->focusProxy();
    return control;
}

// Waits until the application has a focus widget in an active window.
QWidget* settledFocus(const QWidget* window)
{
    // Polls for up to 200 × 5 ms, about one second, then returns the focus widget anyway; if the
    // window never became active, the caller's comparison fails.
    for (int i = 0; i < 200 && QApplication::activeWindow() != window; ++i)
        QTest::qWait(5);
    return QApplication::focusWidget();
}

// The focus goes to the first date both when the window is created and when it is shown again.
TEST_F(WindowTest, DividendWindowOpensEveryTimeWithTheFocusInItsFirstDate)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton1");
    DividendWindow* dividendWindow = mainWindow.dividendWindow();
    ASSERT_NE(dividendWindow, nullptr);
    // Row 05 is the first row of the dividend window.
    QWidget* firstDate = editorOf(control(dividendWindow, "cxDate05"));
    EXPECT_EQ(settledFocus(dividendWindow), firstDate);

    // Left elsewhere before the back button, the focus still starts at the
    // first date the next time.
    type(dividendWindow, "cxAmount07", "55");
    // Back while the focus was in cxAmount07 on row 07.
    click(dividendWindow, "cxButton1");
    click(&mainWindow, "cxButton1");
    // The reopened window moves the focus back to the first date instead of where it was left.
    EXPECT_EQ(settledFocus(dividendWindow), firstDate);
}

// After the back button, keys must go to the dividend button and not to a field.
TEST_F(WindowTest, DividendBackButtonReturnsTheFocusToTheMainWindowsDividendButton)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    // An empty date of issue, so any digit that reached it would show.
    type(&mainWindow, "cxDateOut", "");
    click(&mainWindow, "cxButton1");
    DividendWindow* dividendWindow = mainWindow.dividendWindow();
    ASSERT_NE(dividendWindow, nullptr);
    // Waits until the dividend window is active before its back button is clicked.
    settledFocus(dividendWindow);

    click(dividendWindow, "cxButton1");
    QWidget* dividendButton = control(&mainWindow, "cxButton1");
    // The focus lands on the button that opened the dividend window.
    EXPECT_EQ(settledFocus(&mainWindow), dividendButton);
    // Digits typed next reach no field: above all not the date of issue.
    QTest::keyClicks(QApplication::focusWidget(), "55");
    // Still empty: the 55 typed next did not reach the date of issue.
    EXPECT_EQ(control<DateEdit>(&mainWindow, "cxDateOut")->text().toStdString(), "");
}

// The decimal separator depends on the column: the dividend window's tax column takes a comma as
// the decimal point, and every other column takes it as a thousands separator.
TEST_F(WindowTest, AmountFieldsReadASeparatorAsTheirColumnWants)
{
    // No profile is needed, because only the fields' parsing is tested.
    MainWindow& mainWindow = openMainWindow();
    const struct {
        bool dividend;
        const char* name;
        const char* typed;
        double value;
    } cases[] = {
        {false, "cxAmount01", "1,234.5", 1234.5}, {false, "cxTaxAmount06", "1,234.5", 1234.5},
        {true, "cxAmount05", "1,234.5", 1234.5},  {true, "cxAmount13", "2,000", 2000},
        {true, "cxTaxAmount05", "12,5", 12.5},    {true, "cxTaxAmount13", "7.25", 7.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dividend window is opened once, and the later dividend cases use it as it is.
        if (c.dividend && !mainWindow.dividendWindow())
            click(&mainWindow, "cxButton1");
        // The cast gives both branches of the ?: the common type QWidget*.
        QWidget* window = c.dividend ? static_cast<QWidget*>(mainWindow.dividendWindow()) : &mainWindow;
        type(window, c.name, c.typed);
        // "12,5" in cxTaxAmount05 is 12.5, and "7.25" there also reads with a point.
        EXPECT_EQ(control<AmountEdit>(window, c.name)->value(), Amount{c.value});
    }
}

// ---- defaults windows -----------------------------------------------------

TEST_F(WindowTest, TwoDefaultsWindowsSavedInTurnLeaveTheLastSaveEverywhere)
{
    // Two open defaults windows: each save writes the file and updates the main window; the last
    // save is the one that stays.
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    click(&mainWindow, "cxButton5");
    // Listed in the order they were opened.
    const QList<DefaultsWindow*> windows = mainWindow.defaultsWindows();
    ASSERT_EQ(windows.size(), 2);
    DefaultsWindow* first = windows[0];
    DefaultsWindow* second = windows[1];
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    // Defaults windows do not disable the main window, unlike the dividend window.
    EXPECT_TRUE(mainWindow.isEnabled());
    // The second window shows the name the file held when it opened.
    EXPECT_EQ(control<QLineEdit>(second, "cxTextEdit1")->text().toStdString(), kSampleName);

    retype(first, "cxTextEdit1", "First Co");
    retype(first, "cxBookNo", "12");
    retype(first, "cxRunNo", "345");
    // cxButton2 is the save button in the defaults window.
    click(first, "cxButton2");
    // The first save writes all six fields.
    EXPECT_EQ(ProfileLine(profilePath_),
              profileLineOf({"First Co", kSampleAddress, "1234567890", "1234567890123", "12", "345"}));
    EXPECT_EQ(mainWindow.state().Profile, (CompanyProfile{"First Co", kSampleAddress, "1234567890", "1234567890123"}));
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), "First Co");
    // The main window's counters follow the save at once.
    EXPECT_EQ(mainWindow.bookNo()->value(), 12);
    EXPECT_EQ(mainWindow.runNo()->value(), 345);
    // Saving does not close the window.
    EXPECT_TRUE(first->isVisible());

    // The second window still shows the file as it was when it opened; of
    // the counters, the one left untouched there is the file's as it is now.
    retype(second, "cxTextEdit1", "Second Co");
    // "12a3" is saved as "123", as the expected file line below shows.
    retype(second, "cxTaxNo", "12a3");
    // A cleared running number is saved as 0.
    control<SpinEdit>(second, "cxRunNo")->clear();
    // The book number was not touched in the second window, so the save takes the file's 12,
    // written by the first save, not the 5 the second window showed when it opened.
    click(second, "cxButton2");
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(ProfileLine(profilePath_),
              profileLineOf({"Second Co", kSampleAddress, "123", "1234567890123", "12", "0"}));
    EXPECT_EQ(mainWindow.state().Profile, (CompanyProfile{"Second Co", kSampleAddress, "123", "1234567890123"}));
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), "Second Co");
    EXPECT_EQ(mainWindow.bookNo()->value(), 12);
    // The main window shows the cleared running number as 0.
    EXPECT_EQ(mainWindow.runNo()->value(), 0);

    // The next print shows the saved particulars.
    click(&mainWindow, "cxButton2");
    // The next print puts the last saved payer on the page.
    EXPECT_EQ(mainWindow.page().text(element::kPayerName), "Second Co");
    EXPECT_EQ(mainWindow.page().text(element::kPayerTaxNo), "123");
}

// A print while a defaults window is open writes the counters on; a save
// there must not give the running number out again, unless the clerk typed
// it there.
TEST_F(WindowTest, DefaultsSaveTakesTheCountersOfTheFileAsItIsNowUnlessChangedThere)
{
    // Each case opens a defaults window, prints from the main window, then saves the defaults
    // window.
    const struct {
        const char* name;
        // nullptr means the counter is left as the window showed it.
        const char* bookTyped; // in the defaults window; nullptr: untouched
        const char* runTyped;
        const char* bookSaved;
        const char* runSaved;
    } cases[] = {
        {"both untouched", nullptr, nullptr, "5", "28"},
        {"running number typed", nullptr, "40", "5", "40"},
        {"book typed, running number the file's", "6", nullptr, "6", "28"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        click(&mainWindow, "cxButton5");
        // value(0) gives nullptr on an empty list, so the ASSERT catches a window that did not
        // open.
        DefaultsWindow* defaults = mainWindow.defaultsWindows().value(0);
        ASSERT_NE(defaults, nullptr);

        // The print below writes book 5 and running number 28 into the file.
        retype(&mainWindow, "cxRunNo", "28");
        click(&mainWindow, "cxButton2");
        // ASSERT, so a print that did not write stops the case before the save is judged.
        ASSERT_EQ(ProfileLine(profilePath_),
                  profileLineOf({kSampleName, kSampleAddress, "1234567890", "1234567890123", "5", "28"}));

        retype(defaults, "cxTextEdit1", "New Co");
        if (c.bookTyped)
            retype(defaults, "cxBookNo", c.bookTyped);
        if (c.runTyped)
            retype(defaults, "cxRunNo", c.runTyped);
        click(defaults, "cxButton2");
        // No error in any case.
        EXPECT_EQ(errors_, std::vector<std::string>{});
        EXPECT_EQ(ProfileLine(profilePath_),
                  profileLineOf({"New Co", kSampleAddress, "1234567890", "1234567890123", c.bookSaved, c.runSaved}));
        // The main window and the defaults window both show the counters that were saved.
        EXPECT_EQ(mainWindow.bookNo()->text().toStdString(), c.bookSaved);
        EXPECT_EQ(mainWindow.runNo()->text().toStdString(), c.runSaved);
        EXPECT_EQ(control<SpinEdit>(defaults, "cxRunNo")->text().toStdString(), c.runSaved);
    }
}

// Back destroys a defaults window; a title-bar close only hides it. Neither one saves.
TEST_F(WindowTest, DefaultsBackDestroysTheWindowAndTitleBarCloseOnlyHidesIt)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    click(&mainWindow, "cxButton5");
    // QPointer becomes null once the window is deleted, so destruction can be checked without a
    // dangling pointer.
    QPointer<DefaultsWindow> first = mainWindow.defaultsWindows().value(0);
    QPointer<DefaultsWindow> second = mainWindow.defaultsWindows().value(1);

    retype(first, "cxTextEdit1", "Unsaved");
    // Back while holding unsaved text.
    click(first, "cxButton1");
    // Runs deferred deletions before the pointer is checked.
    processDeletes();
    EXPECT_TRUE(first.isNull());
    // A destroyed window leaves the list.
    EXPECT_EQ(mainWindow.defaultsWindows().size(), 1);

    retype(second, "cxTextEdit1", "Unsaved");
    // The title-bar close on the other window.
    second->close();
    processDeletes();
    ASSERT_FALSE(second.isNull());
    EXPECT_TRUE(second->isHidden());
    // The hidden window is still listed: the count stays 1.
    EXPECT_EQ(mainWindow.defaultsWindows().size(), 1);

    // Neither of the "Unsaved" texts reached the file or the label.
    EXPECT_EQ(ProfileLine(profilePath_), profileLineOf(kSampleFields));
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), kSampleName);
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

// Opening a defaults window reloads the main window's counters at once, discarding the typed 99.
TEST_F(WindowTest, DefaultsCommandReloadsTheMainWindowsCountersAtOnce)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    retype(&mainWindow, "cxRunNo", "99");
    click(&mainWindow, "cxButton5");
    // Back to the file's 27.
    EXPECT_EQ(mainWindow.runNo()->value(), 27);
    ASSERT_EQ(mainWindow.defaultsWindows().size(), 1);
    const DefaultsWindow* defaults = mainWindow.defaultsWindows()[0];
    EXPECT_TRUE(defaults->isVisible());
    // Centered over the main window, like the dividend window.
    EXPECT_LE((defaults->frameGeometry().center() - mainWindow.frameGeometry().center()).manhattanLength(), 2);
}

// Closing a defaults window enables the main window even while the dividend window is still
// showing.
TEST_F(WindowTest, DefaultsBackEnablesTheMainWindowWhileTheDividendWindowShows)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    DefaultsWindow* defaults = mainWindow.defaultsWindows().value(0);
    // Called directly instead of through the button, and it disables the main window.
    mainWindow.openDividendWindow();
    ASSERT_FALSE(mainWindow.isEnabled());
    click(defaults, "cxButton1");
    // Enabled again by the defaults window's back button, with the dividend window still showing.
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(mainWindow.dividendWindow()->isVisible());
}

// A failed save reports the error and keeps everything else as it was.
TEST_F(WindowTest, DefaultsSaveThatCannotWriteChangesNothingElse)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    DefaultsWindow* defaults = mainWindow.defaultsWindows().value(0);
    retype(defaults, "cxTextEdit1", "New Co");
    retype(defaults, "cxBookNo", "77");
    blockProfileFolder();
    // The save cannot write, so the window keeps the typed text for another try.
    click(defaults, "cxButton2");

    EXPECT_EQ(errors_, (std::vector<std::string>{"Cannot create file \"" + profilePath_ + "\". Not a directory"}));
    // Neither the state, the label nor the book number takes the unsaved New Co or 77.
    EXPECT_EQ(mainWindow.state().Profile.Name, kSampleName);
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), kSampleName);
    EXPECT_EQ(mainWindow.bookNo()->value(), 5);
    EXPECT_TRUE(defaults->isVisible());
    EXPECT_EQ(control<QLineEdit>(defaults, "cxTextEdit1")->text().toStdString(), "New Co");
}

// A new clerk: no profile, not even its folder. One greeting in Thai and the
// defaults window to fill in, instead of the errors of a profile gone missing.
TEST_F(WindowTest, TheFirstStartGreetsTheClerkAndOpensTheDefaultsWindow)
{
    // The whole profile folder is removed, not just the file; that is what makes this a first
    // start.
    const QString folder = QFileInfo(QString::fromStdString(profilePath_)).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    MainWindow& mainWindow = openMainWindow();
    // The defaults window may appear only after the main window opens, hence the wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return mainWindow.defaultsWindows().size() == 1; }));
    EXPECT_EQ(errors_, std::vector<std::string>{});
    // One greeting, and no error for the missing profile.
    ASSERT_EQ(greetings_.size(), 1u);
    // Only the opening words of the greeting are checked.
    EXPECT_TRUE(greetings_[0].starts_with("ยินดีต้อนรับสู่ Mervane")) << greetings_[0];
    DefaultsWindow* defaults = mainWindow.defaultsWindows()[0];
    EXPECT_TRUE(defaults->isVisible());
    EXPECT_EQ(control<QLineEdit>(defaults, "cxTextEdit1")->text().toStdString(), "");
    // The running number is empty, not 0.
    EXPECT_EQ(control<SpinEdit>(defaults, "cxRunNo")->value(), std::nullopt);
    // The path is still set, so the defaults window has somewhere to save.
    EXPECT_EQ(mainWindow.state().ProfilePath, profilePath_);

    // The defaults command before the first save is no error either.
    click(&mainWindow, "cxButton5");
    // A second defaults window before the first save reports nothing either.
    EXPECT_EQ(errors_, std::vector<std::string>{});
    EXPECT_EQ(mainWindow.defaultsWindows().size(), 2);

    // type, because the name field starts empty.
    type(defaults, "cxTextEdit1", "Fresh Co");
    retype(defaults, "cxBookNo", "1");
    retype(defaults, "cxRunNo", "1");
    click(defaults, "cxButton2");
    EXPECT_EQ(errors_, std::vector<std::string>{});
    // Address, tax number and id were never filled, so they are saved empty.
    EXPECT_EQ(ProfileLine(profilePath_), profileLineOf({"Fresh Co", "", "", "", "1", "1"}));
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), "Fresh Co");
    EXPECT_EQ(mainWindow.runNo()->value(), 1);

    // The next start is no first one.
    QFile::remove(QString::fromStdString(profilePath_));
    // Only this start's greetings are counted.
    greetings_.clear();
    // Here only the file is gone and the folder remains, so this start reports the missing file
    // instead of greeting.
    MainWindow& again = openMainWindow();
    // Lets a queued greeting arrive before the check.
    QTest::qWait(20);
    EXPECT_EQ(greetings_, std::vector<std::string>{});
    EXPECT_EQ(errors_,
              std::vector<std::string>{"Cannot open file \"" + profilePath_ + "\". No such file or directory"});
    // No defaults window opens by itself.
    EXPECT_EQ(again.defaultsWindows().size(), 0);
}

TEST_F(WindowTest, DefaultsWithoutAProfileReportTwiceAndStillOpen)
{
    // No profile is written, so the start fails with the missing file.
    MainWindow& mainWindow = openMainWindow();
    // Drops the start-up error, so only the defaults command's errors are counted.
    errors_.clear();
    click(&mainWindow, "cxButton5");
    const std::string missing = "Cannot open file \"" + profilePath_ + "\". No such file or directory";
    // The same error twice for one command.
    EXPECT_EQ(errors_, (std::vector<std::string>{missing, missing}));
    ASSERT_EQ(mainWindow.defaultsWindows().size(), 1);
    DefaultsWindow* defaults = mainWindow.defaultsWindows()[0];
    EXPECT_TRUE(defaults->isVisible());
    // The window saves to the main window's profile path even though the file is missing.
    EXPECT_EQ(defaults->profilePath(), profilePath_);
    EXPECT_EQ(control<QLineEdit>(defaults, "cxTextEdit1")->text().toStdString(), "");

    // Saving from it creates the profile.
    type(defaults, "cxTextEdit1", "Fresh Co");
    // Untouched empty counters are saved as 0 and 0.
    click(defaults, "cxButton2");
    EXPECT_EQ(ProfileLine(profilePath_), profileLineOf({"Fresh Co", "", "", "", "0", "0"}));
    EXPECT_EQ(mainWindow.companyNameLabel()->text().toStdString(), "Fresh Co");
}

// A line that breaks off part way shows the fields before the break; a counter
// the reading never reached stays empty, one it reached shows even a 0.
TEST_F(WindowTest, DefaultsWindowShowsAProfileThatBreaksOffUpToTheFailingField)
{
    // The file is written after start-up and read again when the defaults window opens.
    struct Case {
        const char* name;
        const char* file;
        std::string message;
        std::array<std::string, 4> texts;
        // The book number as the window must show it: empty when the reading did not reach it or
        // failed on it.
        std::optional<std::int32_t> bookNo;
    } const cases[] = {
        {"two fields",
         ",New Co, ,2 Side Road,\r\n",
         "List index out of bounds (2)",
         {"New Co", "2 Side Road", "", ""},
         std::nullopt},
        {"bad book number",
         ",New Co, ,2 Side Road, ,111, ,222, ,x, ,9,\r\n",
         "'x' is not a valid integer value",
         {"New Co", "2 Side Road", "111", "222"},
         std::nullopt},
        {"bad running number",
         ",New Co, ,2 Side Road, ,111, ,222, ,0, ,x,\r\n",
         "'x' is not a valid integer value",
         {"New Co", "2 Side Road", "111", "222"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors_.clear();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        writeRawProfile(QByteArray(c.file));
        // The defaults command reads the file twice, once for its own window and once for the main
        // window's reload.
        click(&mainWindow, "cxButton5");

        // Once from the defaults window, once from the main window's reload.
        EXPECT_EQ(errors_, (std::vector<std::string>{c.message, c.message}));
        ASSERT_EQ(mainWindow.defaultsWindows().size(), 1);
        const DefaultsWindow* defaults = mainWindow.defaultsWindows()[0];
        // Ordered like Case::texts: name, address, tax number, id.
        const char* const texts[] = {"cxTextEdit1", "cxTextEdit2", "cxTaxNo", "cxIdNo"};
        for (std::size_t i = 0; i < std::size(texts); ++i)
            EXPECT_EQ(control<QLineEdit>(defaults, texts[i])->text().toStdString(), c.texts[i]) << texts[i];
        EXPECT_EQ(control<SpinEdit>(defaults, "cxBookNo")->value(), c.bookNo);
        // No case reaches a valid running number.
        EXPECT_EQ(control<SpinEdit>(defaults, "cxRunNo")->value(), std::nullopt);
    }
}

// The defaults window needs no main window: it says what it saved, and only
// once the file holds it.
TEST_F(WindowTest, DefaultsWindowAnnouncesASaveOnlyOnceTheFileHoldsIt)
{
    writeSampleProfile();
    // A bare widget as the owner: no MainWindow exists in this test.
    QWidget over;
    DefaultsWindow defaults(&over, profilePath_);
    std::vector<ProfileRecord> saved;
    // Records every profileSaved the window emits.
    QObject::connect(&defaults, &DefaultsWindow::profileSaved,
                     [&saved](const ProfileRecord& record) { saved.push_back(record); });
    defaults.show();
    // Clicks reach the window only once it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&defaults));
    retype(&defaults, "cxTextEdit1", "New Co");
    retype(&defaults, "cxRunNo", "28");
    click(&defaults, "cxButton2");

    // New Co and 28 were typed; book 5 and the other fields come from the file.
    const ProfileRecord expected{{"New Co", kSampleAddress, "1234567890", "1234567890123"}, 5, 28};
    EXPECT_EQ(saved, std::vector<ProfileRecord>{expected});
    // The file already holds the record when the signal is checked.
    EXPECT_EQ(LoadProfileRecord(profilePath_), expected);

    // From here on the second save fails.
    blockProfileFolder();
    click(&defaults, "cxButton2");
    EXPECT_EQ(errors_, (std::vector<std::string>{"Cannot create file \"" + profilePath_ + "\". Not a directory"}));
    // The failed save emits nothing: still one record.
    EXPECT_EQ(saved.size(), 1u);
}

// ---- exit -----------------------------------------------------------------

TEST_F(WindowTest, EscRunsTheExitCommandWhichSavesTheCountersAndCloses)
{
    // Whichever editor has the focus, Esc reaches the cancel button.
    for (const char* focus : {"Edit1", "cxBookNo", "cxDate01", "cxAmount01", "cxButton2"}) {
        // The same checks run once per focused control, each with a new window over a fresh
        // profile.
        SCOPED_TRACE(focus);
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        // Book 8 makes the exit's save visible in the file.
        retype(&mainWindow, "cxBookNo", "8");
        // Follows the focus proxies down to the editor that receives the key, as editorOf does.
        QWidget* target = control(&mainWindow, focus);
        while (target->focusProxy())
            target = target->focusProxy();
        target->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_EQ(errors_, std::vector<std::string>{});
        // The exit saves the counters, book 8 and running number 27, then hides the window.
        EXPECT_EQ(ProfileLine(profilePath_),
                  profileLineOf({kSampleName, kSampleAddress, "1234567890", "1234567890123", "8", "27"}));
        EXPECT_FALSE(mainWindow.isVisible());
    }
}

TEST_F(WindowTest, EscInThePayeeCompletionClosesTheListAndTheProgramGoesOn)
{
    {
        // One issued certificate is recorded before the window opens, so the payee completion has
        // something to offer.
        IssuedCertificate issued;
        issued.certificate.BookNo = 1;
        // The numbers are needed only for the record itself.
        issued.certificate.RunNo = 1;
        issued.certificate.PayeeName = "บริษัท ลูกค้า จำกัด";
        // The completion offers the current company's payees.
        issued.payer = SamplePayer();
        // The register file lives at the fixture's registerPath_.
        CertificateRegister(registerPath_).record(issued);
    }
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    // Book 8: an exit save would change the file, which is checked below.
    retype(&mainWindow, "cxBookNo", "8");
    // Part of the recorded payee's name, enough to open the completion list.
    type(&mainWindow, "Edit1", "ลูกค้า");
    QAbstractItemView* popup = control<QLineEdit>(&mainWindow, "Edit1")->completer()->popup();
    // The completion popup is showing before Esc.
    ASSERT_TRUE(popup->isVisible());

    // Esc on the popup closes only the popup.
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(mainWindow.isVisible());
    // The partly typed name stays as it was.
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit1")->text().toStdString(), "ลูกค้า");
    EXPECT_EQ(ProfileLine(profilePath_), profileLineOf(kSampleFields)) << "the exit command did not run";

    // With the list gone, Esc is the exit command again.
    QTest::keyClick(control(&mainWindow, "Edit1"), Qt::Key_Escape);
    // Now Esc ends the program and saves book 8.
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(ProfileLine(profilePath_),
              profileLineOf({kSampleName, kSampleAddress, "1234567890", "1234567890123", "8", "27"}));
    EXPECT_EQ(errors_, std::vector<std::string>{});
}

TEST_F(WindowTest, ClosingTheMainWindowEndsTheProgramWhateverElseIsOpen)
{
    // Leaves a destroyed defaults window, a hidden one, a hidden dividend window and one defaults
    // window showing, then closes the main window.
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    click(&mainWindow, "cxButton5");
    click(&mainWindow, "cxButton5");
    // Back destroys the second window.
    click(mainWindow.defaultsWindows().value(1), "cxButton1");
    mainWindow.defaultsWindows().value(0)->close(); // hidden, not destroyed
    click(&mainWindow, "cxButton1");
    // Opened and hidden again, so the dividend window exists but is hidden.
    click(mainWindow.dividendWindow(), "cxButton1");
    click(&mainWindow, "cxButton5"); // one left showing

    // Lets the application quit when its last window closes, for this test only.
    QApplication::setQuitOnLastWindowClosed(true);
    // Posted so that the close runs inside the event loop started below.
    QTimer::singleShot(0, &mainWindow, [&mainWindow] { mainWindow.close(); });
    // Fails the test instead of hanging it if something keeps the program alive.
    QTimer::singleShot(2000, qApp, [] { QCoreApplication::exit(1); });
    // 0 when the program ends normally; 1 when the two-second guard ends it.
    EXPECT_EQ(QApplication::exec(), 0);
    // Restored so that later tests are not ended by closing a window.
    QApplication::setQuitOnLastWindowClosed(false);
}

TEST_F(WindowTest, ExitWhoseSaveFailsLeavesTheWindowOpen)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    // With the profile folder blocked, the exit command's save fails.
    blockProfileFolder();
    click(&mainWindow, "cxButton3");
    EXPECT_EQ(errors_, (std::vector<std::string>{"Cannot create file \"" + profilePath_ + "\". Not a directory"}));
    // The window stays open so the clerk keeps the counters.
    EXPECT_TRUE(mainWindow.isVisible());
}

TEST_F(WindowTest, ClosingTheMainWindowFromItsTitleBarDoesNotSave)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    retype(&mainWindow, "cxBookNo", "8");
    // The title-bar close succeeds without saving.
    EXPECT_TRUE(mainWindow.close());
    EXPECT_FALSE(mainWindow.isVisible());
    // The typed book 8 is not in the file.
    EXPECT_EQ(ProfileLine(profilePath_), profileLineOf(kSampleFields));
}

// ---- nothing typed is lost ------------------------------------------------

class DraftTest : public WindowTest {
protected:
    // The draft the register holds for this profile path, or nullopt.
    std::optional<Certificate> storedDraft() { return CertificateRegister(registerPath_).draft(profilePath_); }

    // The button that offers a kept draft.
    QPushButton* offer(const MainWindow& mainWindow) { return control<QPushButton>(&mainWindow, "draftRestore"); }

    // Until the start has had its moment to look for a draft (0.3 s after
    // the window is made).
    bool offered(const MainWindow& mainWindow, int waitMs = 2000)
    {
        // waitMs is shortened by a caller that expects no offer and does not want to wait the full
        // two seconds.
        return QTest::qWaitFor([&] { return offer(mainWindow)->isVisible(); }, waitMs);
    }

    // A certificate in both windows, as the clerk types it.
    void typeCertificate(MainWindow& mainWindow)
    {
        // Fills fields in both windows, including a dividend line, so that a draft must carry
        // both.
        type(&mainWindow, "cxDateOut", "15/3/2567");
        type(&mainWindow, "Edit1", "นายสมชาย ใจดี");
        type(&mainWindow, "Edit2", "12 ถนนพหลโยธิน");
        type(&mainWindow, "cxAmount01", "1,234.5");
        type(&mainWindow, "cxTaxAmount01", "37.04");
        click(&mainWindow, "cxTaxType07");
        type(&mainWindow, "cxDesp06", "ค่าบริการ");
        click(&mainWindow, "cxButton1");
        // Row 08 of the dividend window, which the draft must also keep.
        type(mainWindow.dividendWindow(), "cxAmount08", "2,000");
        type(mainWindow.dividendWindow(), "cxTaxAmount08", "200");
        // Back hides the dividend window, with its entries kept.
        click(mainWindow.dividendWindow(), "cxButton1");
    }
};

TEST_F(DraftTest, ACertificateIsKeptAsTheClerkTypesAndOfferedQuietlyAtTheNextStart)
{
    writeSampleProfile();
    MainWindow& mainWindow = openMainWindow();
    typeCertificate(mainWindow);
    // The whole certificate as the windows hold it, to compare with the stored draft.
    const Certificate typed = mainWindow.readCertificate();
    // Found by object name; it runs while the clerk types.
    auto* timer = mainWindow.findChild<QTimer*>(QStringLiteral("draftTimer"));
    ASSERT_NE(timer, nullptr);
    // Still active right after the last key, so the save has not happened yet.
    EXPECT_TRUE(timer->isActive());

    // A moment after the last key it is in the register, with the window
    // still open: a program killed now loses nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 5000));
    // Once the timer has stopped, the draft equals what was typed.
    EXPECT_EQ(storedDraft(), typed);
    // It is no issued certificate: neither listed nor offered as a payee.
    mainWindow.openRegisterWindow();
    // Drafts are not listed as issued certificates.
    EXPECT_EQ(mainWindow.registerWindow()->model().rowCount(), 0);
    mainWindow.registerWindow()->close();
    // The payee field gets the focus before its completion rows are counted.
    focusEditor(&mainWindow, "Edit1");
    EXPECT_EQ(control<QLineEdit>(&mainWindow, "Edit1")->completer()->model()->rowCount(), 0);
    // Destroys the window, like the end of a program.
    mainWindow_.reset();

    MainWindow& next = openMainWindow();
    // A new start finds the draft and shows the offer.
    ASSERT_TRUE(offered(next));
    EXPECT_EQ(offer(next)->text().toStdString(), "มีฉบับร่างที่ยังไม่ได้พิมพ์ — เรียกคืน");
    // No dialog and no question: the offer is quiet.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(questions_, std::vector<std::string>{});
    EXPECT_EQ(errors_, std::vector<std::string>{});
    // Nothing is filled in until the offer is taken.
    EXPECT_EQ(control<QLineEdit>(&next, "Edit1")->text().toStdString(), "");
    // The button never takes the focus from the fields.
    EXPECT_EQ(offer(next)->focusPolicy(), Qt::NoFocus);

    click(&next, "draftRestore");
    // Taking the offer brings back the whole typed certificate.
    EXPECT_EQ(next.readCertificate(), typed);
    EXPECT_FALSE(offer(next)->isVisible());
    ASSERT_NE(next.dividendWindow(), nullptr);
    // The dividend window is created to hold row 08 but stays hidden.
    EXPECT_FALSE(next.dividendWindow()->isVisible());
    EXPECT_EQ(questions_, std::vector<std::string>{});
}

TEST_F(DraftTest, WhateverEndsTheWindowKeepsTheLastKeys)
{
    const struct {
        const char* name;
        std::function<void(MainWindow&)> end;
    } ends[] = {
        {"Esc", [&](MainWindow& w) { QTest::keyClick(control(&w, "Edit2"), Qt::Key_Escape); }},
        {"the title bar", [](MainWindow& w) { w.close(); }},
        {"the program's end without a close", [&](MainWindow&) { mainWindow_.reset(); }},
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        // Each end starts with the data folder removed and a fresh profile, so the draft checked
        // comes from this case.
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        type(&mainWindow, "Edit1", "นายสมชาย ใจดี");
        type(&mainWindow, "Edit2", "12 ถนนพหลโยธิน");
        // Read before the end, because the window may be gone afterwards.
        const Certificate typed = mainWindow.readCertificate();
        e.end(mainWindow);
        // The draft matches the keys typed last.
        EXPECT_EQ(storedDraft(), typed);
    }
}

TEST_F(DraftTest, NothingIsKeptOfAFormWithNothingTypedOrOnceItIsPrintedOrCleared)
{
    const struct {
        const char* name;
        std::function<void(MainWindow&)> work;
    } cases[] = {
        {"the counters and choices only",
         [this](MainWindow& w) {
             // Counters and choices alone keep no draft.
             retype(&w, "cxRunNo", "30");
             click(&w, "cxTaxType03");
         }},
        {"printed",
         [this](MainWindow& w) {
             typeCertificate(w);
             // Writes the draft at once instead of waiting for the timer.
             w.syncDraft();
             // An ASSERT inside the lambda ends only the lambda; the checks after c.work still
             // run.
             ASSERT_NE(storedDraft(), std::nullopt);
             printsFromPreview_ = 1; // a preview closed unprinted keeps the draft
             click(&w, "cxButton2");
             // Reset so that later previews close unprinted again.
             printsFromPreview_ = 0;
         }},
        {"cleared",
         [this](MainWindow& w) {
             typeCertificate(w);
             w.syncDraft();
             ASSERT_NE(storedDraft(), std::nullopt);
             // A clear drops the draft at once.
             click(&w, "cxButton4");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dir_.filePath(QStringLiteral("data"))).removeRecursively();
        writeSampleProfile();
        MainWindow& mainWindow = openMainWindow();
        c.work(mainWindow);
        // Right after the work, before any close.
        EXPECT_EQ(storedDraft(), std::nullopt) << "at once";
        // The close must not write a draft either.
        mainWindow.close();
        EXPECT_EQ(storedDraft(), std::nullopt);
        MainWindow& next = openMainWindow();
        // 800 ms is well past the start's 0.3 s look for a draft, and no offer appears.
        EXPECT_FALSE(offered(next, 800));
        EXPECT_EQ(errors_, std::vector<std::string>{});
    }
}

TEST_F(DraftTest, TheOfferNeverStandsInTheWayOfEsc)
{
    writeSampleProfile();
    Certificate left;
    left.PayeeName = "นาย ร่าง";
    // Stored straight into the register, with no window involved.
    CertificateRegister(registerPath_).saveDraft(profilePath_, left);
    MainWindow& mainWindow = openMainWindow();
    // The offer shows, and Esc still reaches the exit command.
    ASSERT_TRUE(offered(mainWindow));
    QTest::keyClick(control(&mainWindow, "Edit1"), Qt::Key_Escape);
    EXPECT_FALSE(mainWindow.isVisible());
    EXPECT_EQ(storedDraft(), left) << "an offer not taken stays for the next start";
}

TEST_F(DraftTest, TakingTheOfferOverATypedCertificateAsksFirst)
{
    writeSampleProfile();
    Certificate left;
    left.PayeeName = "นาย ร่าง";
    // The same 5 and 27 the profile holds.
    left.BookNo = 5;
    left.RunNo = 27;
    CertificateRegister(registerPath_).saveDraft(profilePath_, left);
    MainWindow& mainWindow = openMainWindow();
    ASSERT_TRUE(offered(mainWindow));
    // A typed field makes the form worth keeping, so taking the offer must ask first.
    type(&mainWindow, "Edit2", "ที่อยู่ใหม่");
    const Certificate typed = mainWindow.readCertificate();

    // The recorder answers no to the replacement question.
    answer_ = false;
    click(&mainWindow, "draftRestore");
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "หนังสือรับรองที่กรอกไว้ยังไม่ได้พิมพ์\nแทนที่ด้วยฉบับร่างหรือไม่?");
    // The typed certificate stays as it was.
    EXPECT_EQ(mainWindow.readCertificate(), typed);
    // The offer stays, so the clerk can take it later.
    EXPECT_TRUE(offer(mainWindow)->isVisible());

    // This time yes.
    answer_ = true;
    click(&mainWindow, "draftRestore");
    // The draft replaces the form.
    EXPECT_EQ(mainWindow.readCertificate(), left);
    // The stored draft remains after it is taken.
    EXPECT_EQ(storedDraft(), left);
}

} // namespace
} // namespace mervane::testing
