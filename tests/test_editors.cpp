/*
 * Drives the application's input widgets through real key, mouse and wheel events, then checks
 * their values and shown texts. Host places each editor in an active window beside a QLineEdit, so
 * the keyboard focus can move in and out of it. EditorTest pins the default locale to US English
 * for each test and restores it afterwards; tests that need another locale set it before building
 * their widgets. Most tests loop over a case table and build a fresh Host per row, so nothing
 * carries between rows. Later tests cover digit-only and code-page-limited fields, the Thai
 * translation of Qt's own texts, the error box, the window font and the icons.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "qt_test_support.h"
#include "ui/AmountEdit.h"
#include "ui/DateEdit.h"
#include "ui/DigitsEdit.h"
#include "ui/ErrorBox.h"
#include "ui/Icons.h"
#include "ui/OneLineEdit.h"
#include "ui/ProfileTextEdit.h"
#include "ui/SpinEdit.h"
#include "ui/ThaiTranslation.h"
#include "ui/UiFont.h"

using namespace mervane;
using namespace std::chrono;

namespace {

// Types a text key by key, also characters QTest::keyClicks cannot send
// (it only knows Latin-1).
void typeText(QWidget* widget, const QString& text)
{
    // Each code point goes as its own key event carrying the character as text, with
    // Qt::Key_unknown as the key code. A character outside the BMP, such as an emoji, goes as one
    // event holding its surrogate pair.
    for (char32_t c : text.toUcs4())
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString::fromUcs4(&c, 1), Qt::NoModifier);
}

// A shown, active window holding the editor under test and one more field, so
// that the editor can really gain and lose the keyboard focus.
template <class Editor>
class Host {
public:
    // window owns the editor and the other field as children and deletes them when the Host goes
    // out of scope. The wait for the window to become active lets later setFocus calls take
    // effect; a failed wait is reported, but the test carries on.
    Host()
    {
        auto* layout = new QVBoxLayout(&window);
        editor = new Editor(&window);
        other = new QLineEdit(&window);
        layout->addWidget(editor);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Focus moves with TabFocusReason both ways, as when a clerk tabs between fields. leave() is
    // what makes the editors rewrite their text in the shown form.
    void enter() { editor->setFocus(Qt::TabFocusReason); }
    void leave() { other->setFocus(Qt::TabFocusReason); }

    QWidget window;
    // Pointers to children of window, valid as long as the Host lives.
    Editor* editor;
    QLineEdit* other;
};

// Every test runs in a known locale and leaves the default as it found it.
class EditorTest : public ::testing::Test {
protected:
    // saved_ is built with the fixture, before SetUp changes the default, so it holds the locale
    // that was in force before the test.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

// ---- amount edit ----

struct AmountCase {
    const char* name;
    bool thousandsOption;
    const char* typed;
    Amount value;
    const char* whileEditing;
    const char* afterLeaving;
};

class AmountEditTest : public EditorTest {};

TEST_F(AmountEditTest, TypedKeysGiveValueAndTexts)
{
    // With the thousands option on, a comma is a group separator and is dropped wherever typed;
    // with it off, a comma is the decimal point. Keys that would add a second point, a third
    // decimal, a fourteenth whole digit or a minus after the start are refused and never appear. A
    // lone minus stays in the text but gives no value, and it is gone after leaving.
    const AmountCase cases[] = {
        {"grouped number", true, "1,234.5", 1234.5, "1,234.5", "1,234.50"},
        {"separator ignored wherever typed", true, "1,2,3", 123.0, "1,2,3", "123.00"},
        {"third decimal refused", true, "12.345", 12.34, "12.34", "12.34"},
        {"option off: comma is the point", false, "12,5", 12.5, "12,5", "12.50"},
        {"option off: third decimal after comma", false, "1,234", 1.23, "1,23", "1.23"},
        {"option off: point is the point", false, "7.25", 7.25, "7.25", "7.25"},
        {"option off: second point refused", false, "1.2,3", 1.23, "1.23", "1.23"},
        {"option on: second point refused", true, "1.2.3", 1.23, "1.23", "1.23"},
        {"option on: separator after the point refused", true, "1.2,3", 1.23, "1.23", "1.23"},
        {"separator before any digit refused", true, ",5", 5.0, "5", "5.00"},
        {"nothing typed stays empty", true, "", std::nullopt, "", ""},
        {"zero is not empty", true, "0", 0.0, "0", "0.00"},
        {"negative", true, "-1234.5", -1234.5, "-1234.5", "-1,234.50"},
        {"minus only in front", true, "5-2", 52.0, "52", "52.00"},
        {"minus alone is empty", true, "-", std::nullopt, "-", ""},
        {"point first", true, ".5", 0.5, ".5", "0.50"},
        {"trailing point", true, "12.", 12.0, "12.", "12.00"},
        {"letters and spaces refused", true, "1a2 3", 123.0, "123", "123.00"},
        {"leading zeros", true, "007", 7.0, "007", "7.00"},
        {"13 whole digits at most", true, "12345678901234", 1234567890123.0, "1234567890123", "1,234,567,890,123.00"},
    };
    for (const AmountCase& c : cases) {
        SCOPED_TRACE(c.name);
        Host<AmountEdit> host;
        host.editor->setThousandsSeparatorOption(c.thousandsOption);
        host.enter();
        // The amount rows are plain ASCII, so keyClicks can send them directly.
        QTest::keyClicks(host.editor, QString::fromLatin1(c.typed));
        EXPECT_EQ(c.value, host.editor->value());
        EXPECT_EQ(c.whileEditing, host.editor->text().toStdString());
        host.leave();
        EXPECT_EQ(c.afterLeaving, host.editor->text().toStdString());
        // The value is checked again after leaving, so reformatting the text must not change it.
        EXPECT_EQ(c.value, host.editor->value());
    }
}

TEST_F(AmountEditTest, ShowsPlainNumberOnlyWhileEditing)
{
    Host<AmountEdit> host;
    // Amounts are right-aligned; only the horizontal part of the alignment flags is compared.
    EXPECT_EQ(Qt::AlignRight, host.editor->alignment() & Qt::AlignHorizontal_Mask);
    host.leave();
    // Set while focus is elsewhere, so the amount shows grouped and with two decimals. Entering
    // switches to the plain form, with no grouping and no trailing zero.
    host.editor->setValue(1234567.5);
    EXPECT_EQ("1,234,567.50", host.editor->text().toStdString());
    host.enter();
    EXPECT_EQ("1234567.5", host.editor->text().toStdString());
    // Tab focus selects the whole number, so typing replaces it.
    QTest::keyClicks(host.editor, "-2");
    EXPECT_EQ(Amount(-2.0), host.editor->value());
    host.leave();
    EXPECT_EQ("-2.00", host.editor->text().toStdString());
    host.enter();
    EXPECT_EQ("-2", host.editor->text().toStdString());
}

TEST_F(AmountEditTest, LeavingWithoutTypingKeepsAValueWithMoreDecimals)
{
    Host<AmountEdit> host;
    // 0.125 shown with two decimals is 0.13, but with no key typed, leaving keeps the value at
    // 0.125.
    host.editor->setValue(0.125);
    host.enter();
    host.leave();
    EXPECT_EQ(Amount(0.125), host.editor->value());
    EXPECT_EQ("0.13", host.editor->text().toStdString());
}

TEST_F(AmountEditTest, ProgramSetsAndEmptiesTheField)
{
    // A bare AmountEdit, neither hosted nor focused. setValue writes the grouped two-decimal form
    // at once, and setText("") and clear empty the value along with the text.
    AmountEdit edit;
    edit.setValue(0.0);
    EXPECT_EQ("0.00", edit.text().toStdString());
    edit.setText("");
    EXPECT_EQ(std::nullopt, edit.value());
    edit.setValue(-0.5);
    EXPECT_EQ("-0.50", edit.text().toStdString());
    edit.clear();
    EXPECT_EQ(std::nullopt, edit.value());
    EXPECT_EQ("", edit.text().toStdString());
    edit.setText("2,500.75");
    EXPECT_EQ(Amount(2500.75), edit.value());
    EXPECT_EQ("2,500.75", edit.text().toStdString());
    edit.setValue(std::nullopt);
    EXPECT_EQ("", edit.text().toStdString());
}

// The program may put the amount text into a field the clerk is editing; it
// is read in whichever form it is written.
TEST_F(AmountEditTest, ProgramTextIsReadInEitherFormWhileEditing)
{
    struct Case {
        const char* name;
        bool option;
        const char* text;
        Amount value;
    } const cases[] = {
        {"amount text, option off", false, "1,234.50", 1234.5},
        {"amount text, option on", true, "1,234.50", 1234.5},
        {"plain number, option off", false, "12,5", 12.5},
        {"neither form keeps the value", false, "12x", 7.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host<AmountEdit> host;
        host.editor->setThousandsSeparatorOption(c.option);
        // Each row starts from 7 with focus in the field. The last row therefore shows that text
        // readable in neither form leaves 7 in place. Under option off, "1,234.50" is still read
        // as an amount, while "12,5" is read as a plain number with a decimal comma.
        host.editor->setValue(7.0);
        host.enter();
        host.editor->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(c.value, host.editor->value());
    }
}

TEST_F(AmountEditTest, TakesTheSeparatorsOfTheSystem)
{
    // French groups with a narrow no-break space and writes a decimal comma;
    // the keyboard's ordinary space stands for the group separator.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // group is read from the locale after the default is set, so the expected texts use that
    // locale's own character rather than the typed space.
    const QString group = QLocale().groupSeparator();
    // With the option on, a point under French is neither separator and is dropped, so "12.5"
    // reads as 125. With the option off, it is taken as the decimal point, giving 12.5, which is
    // shown with the locale's comma after leaving.
    struct Case {
        const char* name;
        bool option;
        QString typed;
        Amount value;
        QString afterLeaving;
    } const cases[] = {
        {"space for the group separator", true, QStringLiteral("1 234,5"), 1234.5, "1" + group + "234,50"},
        {"the separator itself", true, "1" + group + "234,5", 1234.5, "1" + group + "234,50"},
        {"point is neither separator here", true, QStringLiteral("12.5"), 125.0, QStringLiteral("125,00")},
        {"option off: point still a decimal point", false, QStringLiteral("12.5"), 12.5, QStringLiteral("12,50")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host<AmountEdit> host;
        host.editor->setThousandsSeparatorOption(c.option);
        host.enter();
        typeText(host.editor, c.typed);
        EXPECT_EQ(c.value, host.editor->value());
        host.leave();
        EXPECT_EQ(c.afterLeaving.toStdString(), host.editor->text().toStdString());
    }
    // Entering a field that holds a value shows the plain form, with the locale's decimal comma
    // and no group separator.
    Host<AmountEdit> host;
    host.editor->setValue(1234.5);
    host.enter();
    EXPECT_EQ("1234,5", host.editor->text().toStdString());
}

// ---- spin edit ----

class SpinEditTest : public EditorTest {};

// The int32 limits, used to check that typing and stepping stop there.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST_F(SpinEditTest, TakesDigitsAndSignsOnly)
{
    // A sign counts only as the first character: "1-2+3" keeps its digits, and "--7" refuses the
    // second minus. A digit that would pass the int32 range is refused, so "2147483648" keeps
    // 214748364, and eleven nines keep nine. A plus sign or leading zeros stay while editing and
    // are dropped after leaving.
    struct Case {
        const char* typed;
        std::optional<std::int32_t> value;
        const char* whileEditing;
        const char* afterLeaving;
    } const cases[] = {
        {"", std::nullopt, "", ""},
        {"0", 0, "0", "0"},
        {"12a3.4", 1234, "1234", "1234"},
        {"-15", -15, "-15", "-15"},
        {"+15", 15, "+15", "15"},
        {"1-2+3", 123, "123", "123"},
        {"--7", -7, "-7", "-7"},
        {"-", std::nullopt, "-", ""},
        {"007", 7, "007", "7"},
        {"2147483647", kMax, "2147483647", "2147483647"},
        {"2147483648", 214748364, "214748364", "214748364"},
        {"-2147483648", kMin, "-2147483648", "-2147483648"},
        {"-2147483649", -214748364, "-214748364", "-214748364"},
        {"99999999999", 999999999, "999999999", "999999999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Host<SpinEdit> host;
        host.enter();
        QTest::keyClicks(host.editor, c.typed);
        EXPECT_EQ(c.value, host.editor->value());
        EXPECT_EQ(c.whileEditing, host.editor->text().toStdString());
        host.leave();
        EXPECT_EQ(c.afterLeaving, host.editor->text().toStdString());
        EXPECT_EQ(c.value, host.editor->value());
    }
}

TEST_F(SpinEditTest, StepsByOneAndStopsAtTheEndsOfTheRange)
{
    // Rows with no start begin from an empty field, which one step takes to 1 or -1. Near either
    // end the keys are pressed more times than there is room for, and a page key jumps more than
    // 3. In each case the value stops at kMax or kMin instead of wrapping.
    struct Case {
        const char* name;
        std::optional<std::int32_t> start;
        Qt::Key key;
        int presses;
        std::int32_t expected;
    } const cases[] = {
        {"empty up", std::nullopt, Qt::Key_Up, 1, 1},
        {"empty down", std::nullopt, Qt::Key_Down, 1, -1},
        {"up", 41, Qt::Key_Up, 1, 42},
        {"down through zero", 1, Qt::Key_Down, 3, -2},
        {"no wrap at the top", kMax - 1, Qt::Key_Up, 3, kMax},
        {"no wrap at the bottom", kMin + 1, Qt::Key_Down, 3, kMin},
        {"page up stops at the top", kMax - 3, Qt::Key_PageUp, 1, kMax},
        {"page down stops at the bottom", kMin + 3, Qt::Key_PageDown, 1, kMin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host<SpinEdit> host;
        host.editor->setValue(c.start);
        host.enter();
        for (int i = 0; i < c.presses; ++i)
            QTest::keyClick(host.editor, c.key);
        EXPECT_EQ(std::optional<std::int32_t>(c.expected), host.editor->value());
        // The text is checked too, so the shown number must follow each step.
        EXPECT_EQ(std::to_string(c.expected), host.editor->text().toStdString());
    }
}

TEST_F(SpinEditTest, EmptyCountsAsZero)
{
    SpinEdit spin;
    // A bare SpinEdit with no focus. valueOrZero reads an empty field as 0, while value() stays
    // empty.
    EXPECT_EQ(Qt::AlignRight, spin.alignment() & Qt::AlignHorizontal_Mask);
    EXPECT_EQ(std::nullopt, spin.value());
    EXPECT_EQ(0, spin.valueOrZero());
    spin.setValue(25);
    EXPECT_EQ("25", spin.text().toStdString());
    EXPECT_EQ(25, spin.valueOrZero());
    spin.clear();
    EXPECT_EQ(std::nullopt, spin.value());
    EXPECT_EQ("", spin.text().toStdString());
    EXPECT_EQ(0, spin.valueOrZero());
}

TEST_F(SpinEditTest, ArrowButtonsStep)
{
    Host<SpinEdit> host;
    // A fixed size gives the style a known frame to lay out the arrows in. The up arrow's
    // rectangle is asked of the editor's own style, with both arrows present and enabled, and the
    // click lands at its centre. From an empty field that step gives 1.
    host.editor->resize(81, 21);
    QStyleOptionSpinBox option;
    option.initFrom(host.editor);
    option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    const QRect up =
        host.editor->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, host.editor);
    QTest::mouseClick(host.editor, Qt::LeftButton, Qt::NoModifier, up.center());
    EXPECT_EQ(std::optional<std::int32_t>(1), host.editor->value());
}

// Notches of a mouse wheel over the edit, delivered as the application
// delivers them (the application also hands the focus to a wheel-focus widget).
void turnWheel(QWidget* widget, int notches)
{
    // Each notch is an upward angle delta of 120 eighths of a degree with no pixel delta. It is
    // sent at the widget's centre through QApplication::sendEvent.
    const QPointF centre = QRectF(widget->rect()).center();
    for (int i = 0; i < notches; ++i) {
        QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
}

TEST_F(SpinEditTest, WheelStepsOnlyTheFocusedEdit)
{
    struct Case {
        const char* name;
        bool focused;
        std::int32_t expected;
    } const cases[] = {
        {"passing over leaves the number and the focus alone", false, 27},
        {"the focused edit steps", true, 29},
    };
    // Two notches from 27 take the focused edit to 29. The unfocused edit keeps 27, and hasFocus
    // shows the wheel did not pull the focus in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host<SpinEdit> host;
        host.editor->setValue(27);
        if (c.focused)
            host.enter();
        else
            host.leave();
        turnWheel(host.editor, 2);
        EXPECT_EQ(std::optional<std::int32_t>(c.expected), host.editor->value());
        EXPECT_EQ(c.focused, host.editor->hasFocus());
    }
}

// ---- date edit ----

class DateEditTest : public EditorTest {
protected:
    // The locale whose dates these tests expect in the Buddhist era.
    static QLocale thai() { return QLocale(QLocale::Thai, QLocale::Thailand); }
};

TEST_F(DateEditTest, ShowsTheShortTextOfTheSystem)
{
    // Each row sets the default locale before building the Host, so the editor takes that locale's
    // short date format. The text is read both from the editor and from its focus proxy, the
    // QLineEdit the clerk types in.
    struct Case {
        const char* name;
        QLocale locale;
        const char* text;
    } const cases[] = {
        {"Thai: Buddhist era, day first", thai(), "15/3/2567"},
        {"English: month first", QLocale(QLocale::English, QLocale::UnitedStates), "3/15/2024"},
        // The locale writes "15 Mar 2024"; a field typed in digits cannot.
        {"C: month name becomes a number", QLocale::c(), "15/3/2024"},
        {"German: its own separator", QLocale(QLocale::German, QLocale::Germany), "15.03.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        Host<DateEdit> host;
        EXPECT_EQ("", host.editor->text().toStdString());
        // 15 March 2024 in each locale's short form; the Thai row adds 543 to the year.
        host.editor->setDate(year{2024} / March / day{15});
        EXPECT_EQ(c.text, host.editor->text().toStdString());
        auto* line = qobject_cast<QLineEdit*>(host.editor->focusProxy());
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(c.text, line->text().toStdString());
        host.editor->clear();
        EXPECT_FALSE(host.editor->date().has_value());
        EXPECT_EQ("", line->text().toStdString());
    }
}

TEST_F(DateEditTest, TypedDates)
{
    // 2 January 2023, shown as 2/1/2566 in Thai. A row's text falls back to this date after
    // leaving when it does not scan as a whole date.
    const DateValue before = year{2023} / January / day{2};
    // Keys that would make a field impossible are refused one by one. In "13/13/2567", the month's
    // second 3 would make 13; in "32/1/2567", the day's 2 would make 32. Both keys drop out and
    // the rest is taken. After leaving, the text is rewritten without leading zeros and with a
    // four-digit year.
    struct Case {
        const char* name;
        const char* typed;
        const char* whileEditing;
        DateValue date;
        const char* afterLeaving;
    } const cases[] = {
        {"a date", "1/4/2567", "1/4/2567", year{2024} / April / day{1}, "1/4/2567"},
        {"two-digit day and month", "05/09/2566", "05/09/2566", year{2023} / September / day{5}, "5/9/2566"},
        {"month 13 refused as typed", "13/13/2567", "13/1/2567", year{2024} / January / day{13}, "13/1/2567"},
        {"day 32 refused as typed", "32/1/2567", "3/1/2567", year{2024} / January / day{3}, "3/1/2567"},
        {"letters and other separators refused", "1a-2/3/2567", "12/3/2567", year{2024} / March / day{12}, "12/3/2567"},
        {"fifth year digit refused", "1/1/25670", "1/1/2567", year{2024} / January / day{1}, "1/1/2567"},
        {"two-digit year read in the era shown", "15/3/67", "15/3/67", year{2024} / March / day{15}, "15/3/2567"},
        {"one-digit year put back", "15/3/6", "15/3/6", before, "2/1/2566"},
        {"impossible day put back", "30/2/2567", "30/2/2567", before, "2/1/2566"},
        {"emptied", "", "", std::nullopt, ""},
    };
    QLocale::setDefault(thai());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host<DateEdit> host;
        host.editor->setDate(before);
        host.enter();
        auto* line = qobject_cast<QLineEdit*>(host.editor->focusProxy());
        ASSERT_NE(nullptr, line);
        // The old text is selected and erased first, so the typed keys start from an empty line.
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, c.typed);
        EXPECT_EQ(c.whileEditing, line->text().toStdString());
        host.leave();
        EXPECT_EQ(c.date, host.editor->date());
        EXPECT_EQ(c.afterLeaving, line->text().toStdString());
        EXPECT_EQ(c.afterLeaving, host.editor->text().toStdString());
    }
}

TEST_F(DateEditTest, CalendarButtonsPickTodayAndClear)
{
    QLocale::setDefault(thai());
    Host<DateEdit> host;
    // The popup, its buttons and the calendar are found by object name, so these names are part of
    // what the tests depend on.
    auto* drop = host.editor->findChild<QToolButton*>("dropDownButton");
    ASSERT_NE(nullptr, drop);

    QTest::mouseClick(drop, Qt::LeftButton);
    auto* popup = host.editor->findChild<QWidget*>("calendarPopup");
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->isVisible());
    auto* today = popup->findChild<QPushButton*>("todayButton");
    ASSERT_NE(nullptr, today);
    QTest::mouseClick(today, Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    // Expected from QDate::currentDate and shown as day/month/Buddhist year, 543 above the
    // Christian.
    const QDate now = QDate::currentDate();
    const DateValue expected =
        year{now.year()} / month{static_cast<unsigned>(now.month())} / day{static_cast<unsigned>(now.day())};
    EXPECT_EQ(expected, host.editor->date());
    EXPECT_EQ(QStringLiteral("%1/%2/%3").arg(now.day()).arg(now.month()).arg(now.year() + 543).toStdString(),
              host.editor->text().toStdString());

    // The same popup object opens again. Clear closes it and empties both the date and the text.
    QTest::mouseClick(drop, Qt::LeftButton);
    EXPECT_TRUE(popup->isVisible());
    QTest::mouseClick(popup->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(host.editor->date().has_value());
    EXPECT_EQ("", host.editor->text().toStdString());
}

// Where the locale names the month, the clerk types the month's number and
// slashes, as in any other numeric date, and no spaces.
TEST_F(DateEditTest, MonthNamesOfTheLocaleAreTypedAsNumbers)
{
    // The C locale's short date names the month, yet the field takes the day, month and year in
    // digits, day first.
    QLocale::setDefault(QLocale::c());
    Host<DateEdit> host;
    host.enter();
    QTest::keyClicks(host.editor->focusProxy(), "7/11/2025");
    host.leave();
    EXPECT_EQ(DateValue(year{2025} / November / day{7}), host.editor->date());
    EXPECT_EQ("7/11/2025", host.editor->text().toStdString());
}

TEST_F(DateEditTest, CalendarButtonsSpeakTheLocalesLanguage)
{
    // Each row sets its locale before the Host is built and compares the two button labels as
    // exact strings.
    struct Case {
        const char* name;
        QLocale locale;
        const char* today;
        const char* clear;
    } const cases[] = {
        {"Thai", thai(), "\u0E27\u0E31\u0E19\u0E19\u0E35\u0E49", "\u0E25\u0E49\u0E32\u0E07"},
        {"English", QLocale(QLocale::English, QLocale::UnitedStates), "Today", "Clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLocale::setDefault(c.locale);
        Host<DateEdit> host;
        QTest::mouseClick(host.editor->findChild<QToolButton*>("dropDownButton"), Qt::LeftButton);
        auto* popup = host.editor->findChild<QWidget*>("calendarPopup");
        ASSERT_NE(nullptr, popup);
        EXPECT_EQ(c.today, popup->findChild<QPushButton*>("todayButton")->text().toStdString());
        EXPECT_EQ(c.clear, popup->findChild<QPushButton*>("clearButton")->text().toStdString());
        popup->hide();
    }
}

// The field shows 2569 for 2026; the calendar's header must say the same,
// through the arrows and when the year is typed into the header.
TEST_F(DateEditTest, CalendarHeaderShowsTheFieldsYear)
{
    // 10 December 2026 is Buddhist 2569, and one month on, January 2027, is 2570. yearShown stays
    // Christian while the header button shows the Buddhist year.
    QLocale::setDefault(thai());
    Host<DateEdit> host;
    host.editor->setDate(year{2026} / December / day{10});
    QTest::mouseClick(host.editor->findChild<QToolButton*>("dropDownButton"), Qt::LeftButton);
    auto* calendar = host.editor->findChild<QCalendarWidget*>("calendar");
    ASSERT_NE(nullptr, calendar);
    // qt_calendar_yearbutton, qt_calendar_nextmonth and qt_calendar_yearedit are object names of
    // QCalendarWidget's own navigation children.
    auto* yearButton = calendar->findChild<QToolButton*>("qt_calendar_yearbutton");
    ASSERT_NE(nullptr, yearButton);
    EXPECT_EQ("2569", yearButton->text().toStdString());

    QTest::mouseClick(calendar->findChild<QToolButton*>("qt_calendar_nextmonth"), Qt::LeftButton);
    EXPECT_EQ(2027, calendar->yearShown());
    EXPECT_EQ("2570", yearButton->text().toStdString());

    // Typed in the era the header shows: 2571 is 2028.
    QTest::mouseClick(yearButton, Qt::LeftButton);
    // The year button opens the editor's own spin box, yearEdit, starting at the shown 2570. After
    // 2571 and Return, it hides and moves the calendar to 2028.
    auto* yearEdit = calendar->findChild<QSpinBox*>("yearEdit");
    ASSERT_NE(nullptr, yearEdit);
    ASSERT_TRUE(yearEdit->isVisible());
    EXPECT_FALSE(calendar->findChild<QSpinBox*>("qt_calendar_yearedit")->isVisible()); // Qt's, in 2027
    EXPECT_EQ(2570, yearEdit->value());
    yearEdit->selectAll();
    QTest::keyClicks(yearEdit, "2571");
    QTest::keyClick(yearEdit, Qt::Key_Return);
    EXPECT_FALSE(yearEdit->isVisible());
    EXPECT_EQ(2028, calendar->yearShown());
    EXPECT_EQ("2571", yearButton->text().toStdString());

    // A day picked there is a day of 2028, which the field shows as 2571.
    auto* grid = calendar->findChild<QTableView*>();
    ASSERT_NE(nullptr, grid);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(host.editor->date().has_value());
    EXPECT_EQ(year{2028}, host.editor->date()->year());
    EXPECT_EQ(January, host.editor->date()->month());
    EXPECT_TRUE(host.editor->text().endsWith(QStringLiteral("/1/2571")));
}

TEST_F(DateEditTest, CalendarHeaderKeepsTheChristianYearElsewhere)
{
    // No locale is set here, so the fixture's US English applies and the header keeps the
    // Christian 2026.
    Host<DateEdit> host;
    host.editor->setDate(year{2026} / December / day{10});
    QTest::mouseClick(host.editor->findChild<QToolButton*>("dropDownButton"), Qt::LeftButton);
    auto* calendar = host.editor->findChild<QCalendarWidget*>("calendar");
    ASSERT_NE(nullptr, calendar);
    EXPECT_EQ("2026", calendar->findChild<QToolButton*>("qt_calendar_yearbutton")->text().toStdString());
}

// The fixture's US English locale applies, so the text is month first. Alt+Down from the line edit
// opens the popup with the field's date selected.
TEST_F(DateEditTest, CalendarPicksADay)
{
    Host<DateEdit> host;
    host.editor->setDate(year{2024} / February / day{10});
    auto* line = qobject_cast<QLineEdit*>(host.editor->focusProxy());
    host.enter();
    QTest::keyClick(line, Qt::Key_Down, Qt::AltModifier);
    auto* popup = host.editor->findChild<QWidget*>("calendarPopup");
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(popup->isVisible());
    auto* calendar = popup->findChild<QCalendarWidget*>("calendar");
    ASSERT_NE(nullptr, calendar);
    EXPECT_EQ(QDate(2024, 2, 10), calendar->selectedDate());
    // A week on, then Enter, as the clerk does it from the keyboard.
    auto* grid = calendar->findChild<QTableView*>();
    ASSERT_NE(nullptr, grid);
    QTest::keyClick(grid, Qt::Key_Down);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(DateValue(year{2024} / February / day{17}), host.editor->date());
    // 17 February, a week after the 10th, written month first.
    EXPECT_EQ("2/17/2024", host.editor->text().toStdString());
}

// ---- digits and profile text ----

TEST(DigitsEdit, TakesAsciiDigitsOnly)
{
    // Typed keys keep only ASCII digits and drop letters, the space, the minus, the point and the
    // digit of another script. Inserted text holding any non-digit is not taken at all, so the
    // field stays empty.
    DigitsEdit edit;
    typeText(&edit, QStringLiteral("12a 3-4\u0E51.5"));
    EXPECT_EQ("12345", edit.text().toStdString());
    edit.clear();
    edit.insert(QStringLiteral("0105x"));
    EXPECT_EQ("", edit.text().toStdString());
}

TEST(ProfileTextEdit, RefusesWhatCodePage874CannotHold)
{
    struct Case {
        const char* name;
        QString typed;
        QString kept;
    } const cases[] = {
        {"Thai", QStringLiteral("\u0E1A\u0E23\u0E34\u0E29\u0E31\u0E17 \u0E01\u0E02"),
         QStringLiteral("\u0E1A\u0E23\u0E34\u0E29\u0E31\u0E17 \u0E01\u0E02")},
        {"euro sign is 0x80", QStringLiteral("100\u20AC"), QStringLiteral("100\u20AC")},
        {"copyright sign refused", QStringLiteral("A\u00A9B"), QStringLiteral("AB")},
        {"e acute refused", QStringLiteral("caf\u00E9"), QStringLiteral("caf")},
        {"emoji refused", QStringLiteral("x\U0001F600y"), QStringLiteral("xy")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileTextEdit edit;
        typeText(&edit, c.typed);
        EXPECT_EQ(c.kept.toStdString(), edit.text().toStdString());
    }
    // Inserting is all or nothing: one character outside the code page refuses the whole text. In
    // accepted text, a CR LF pair becomes a single space.
    ProfileTextEdit pasted;
    pasted.insert(QStringLiteral("\u0E01 \u00A9"));
    EXPECT_EQ("", pasted.text().toStdString());
    pasted.insert(QStringLiteral("12 \u0E21.3\r\n\u0E01\u0E17\u0E21."));
    EXPECT_EQ("12 \u0E21.3 \u0E01\u0E17\u0E21.", pasted.text().toStdString());
}

// An address copied from a letter or a spreadsheet spans lines; pasted into a
// one-line field it must arrive whole, or part of it would be missing on paper.
TEST(OneLineEdit, PastedLineBreaksBecomeOneSpaceAndOtherControlsAreRefused)
{
    // A line break, with any spaces or tabs around it, becomes one space, including U+2028 and
    // U+2029. Breaks at either end are dropped. Any other control character refuses the whole
    // paste, leaving the field empty with the cursor at 0. In the address row the cursor ends
    // after the joined text: 5+2+8+1+7+1+5 = 29.
    struct Case {
        const char* name;
        QString pasted;
        QString kept;
        int cursor;
    } const cases[] = {
        {"address over three lines",
         QStringLiteral(
             "99/1 "
             "\u0E16."
             "\u0E2A\u0E38\u0E02\u0E38\u0E21\u0E27\u0E34\u0E17\r\n\u0E04\u0E25\u0E2D\u0E07\u0E40\u0E15\u0E22\n10110"),
         QStringLiteral("99/1 \u0E16.\u0E2A\u0E38\u0E02\u0E38\u0E21\u0E27\u0E34\u0E17 "
                        "\u0E04\u0E25\u0E2D\u0E07\u0E40\u0E15\u0E22 10110"),
         29},
        {"padded break and tab", QStringLiteral("A  \n\t  B"), QStringLiteral("A B"), 3},
        {"line and paragraph separators", QStringLiteral("A\u2028B\u2029C"), QStringLiteral("A B C"), 5},
        {"breaks at either end dropped", QStringLiteral("\n\nA B\r\n"), QStringLiteral("A B"), 3},
        {"bell refused", QStringLiteral("A\u0007B"), QString(), 0},
        {"escape refused", QStringLiteral("A\u001BB"), QString(), 0},
        // Code page 874 has no byte for it, so the page could not carry it.
        {"zero-width space refused", QStringLiteral("\u0E01\u200B\u0E02"), QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneLineEdit edit;
        edit.insert(c.pasted);
        EXPECT_EQ(c.kept.toStdString(), edit.text().toStdString());
        EXPECT_EQ(c.cursor, edit.cursorPosition());
    }
    // Typing around existing text keeps the cursor where the clerk put it.
    OneLineEdit edit;
    edit.setText(QStringLiteral("AB"));
    edit.setCursorPosition(1);
    edit.insert(QStringLiteral("x\ny"));
    EXPECT_EQ("Ax yB", edit.text().toStdString());
    EXPECT_EQ(4, edit.cursorPosition());
}

// The payee's and the certificate's texts print in code page 874: what it has
// no byte for would print as an empty box, so the field refuses it, typed or
// pasted, and keeps what it had. The profile's own fields keep the stand-ins
// for the file's undefined bytes, so that such a name can be edited and saved.
TEST(OneLineEdit, RefusesWhatThePageCannotPrint)
{
    const QString thai = QStringLiteral("\u0E1A\u0E23\u0E34\u0E29\u0E31\u0E17 \u0E01\u0E02");
    const QString dashes = QStringLiteral("100\u20AC \u2013 \u201Cx\u201D");
    // Each row is tried three ways from the same starting text. Typed key by key into a
    // OneLineEdit, characters are dropped singly. Pasted with a trailing break, the text is taken
    // or refused whole. It is also pasted into a ProfileTextEdit. The two pastes differ only on
    // U+F781, which ProfileTextEdit takes and OneLineEdit refuses; U+F7A1 is refused by both.
    struct Case {
        const char* name;
        QString entered;
        QString typedKeeps; // of the entered text, key by key
        bool pasteTaken;
        bool profilePasteTaken;
    } const cases[] = {
        {"Thai", thai, thai, true, true},
        {"ASCII", QStringLiteral("99/1 Moo 3, A-B (C)"), QStringLiteral("99/1 Moo 3, A-B (C)"), true, true},
        {"euro sign, dashes and quotes of the code page", dashes, dashes, true, true},
        {"Chinese", QStringLiteral("\u4E2D"), QString(), false, false},
        {"e acute", QStringLiteral("caf\u00E9"), QStringLiteral("caf"), false, false},
        {"emoji", QStringLiteral("x\U0001F600y"), QStringLiteral("xy"), false, false},
        {"private use of an undefined byte", QStringLiteral("\uF781"), QString(), false, true},
        {"private use of a defined byte", QStringLiteral("\uF7A1"), QString(), false, false},
    };
    // Text already in each field, so a refused entry visibly leaves it as it was.
    const QString before = QStringLiteral("\u0E01 ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OneLineEdit typed;
        typed.setText(before);
        typeText(&typed, c.entered);
        EXPECT_EQ((before + c.typedKeeps).toStdString(), typed.text().toStdString());

        // A paste is taken whole or not at all, its line break joined as ever.
        OneLineEdit pasted;
        pasted.setText(before);
        pasted.insert(c.entered + QStringLiteral("\n\u0E02"));
        EXPECT_EQ((c.pasteTaken ? before + c.entered + QStringLiteral(" \u0E02") : before).toStdString(),
                  pasted.text().toStdString());

        ProfileTextEdit profile;
        profile.setText(before);
        profile.insert(c.entered);
        EXPECT_EQ((c.profilePasteTaken ? before + c.entered : before).toStdString(), profile.text().toStdString());
    }
}

// ---- Qt's own words ----

namespace {

// Texts supplied by Qt itself, read to see whether an installed translation reaches them.
struct QtWords {
    QString ok, cancel;
    QStringList previewTips; // of the preview's toolbar buttons
};

// The words as a freshly built button box and preview window show them.
QtWords qtWordsNow()
{
    // Fresh widgets are built on each call, so their texts reflect whatever translator is
    // installed at that moment. The preview's tool tips come from the default actions of its tool
    // buttons.
    QtWords words;
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    words.ok = box.button(QDialogButtonBox::Ok)->text();
    words.cancel = box.button(QDialogButtonBox::Cancel)->text();
    QPrinter printer;
    QPrintPreviewDialog preview(&printer);
    for (const QToolButton* button : preview.findChildren<QToolButton*>())
        if (button->defaultAction())
            words.previewTips << button->defaultAction()->toolTip();
    return words;
}

} // namespace

TEST(ThaiTranslation, QtsOwnWordsAreThaiOnlyUnderAThaiLocale)
{
    const QString next = QStringLiteral("\u0E2B\u0E19\u0E49\u0E32\u0E16\u0E31\u0E14\u0E44\u0E1B");
    const QString zoomIn = QStringLiteral("\u0E02\u0E22\u0E32\u0E22");
    const QString setup = QStringLiteral("\u0E15\u0E31\u0E49\u0E07\u0E04\u0E48\u0E32\u0E2B\u0E19\u0E49\u0E32"
                                         "\u0E01\u0E23\u0E30\u0E14\u0E32\u0E29");

    // InstallQtTranslation returns false under English, and the texts stay Qt's English ones.
    EXPECT_FALSE(InstallQtTranslation(QLocale(QLocale::English, QLocale::UnitedStates)));
    const QtWords english = qtWordsNow();
    EXPECT_EQ("OK", english.ok.toStdString());
    EXPECT_EQ("Cancel", english.cancel.toStdString());
    EXPECT_TRUE(english.previewTips.contains("Next page")) << english.previewTips.join(", ").toStdString();
    EXPECT_TRUE(english.previewTips.contains("Zoom in"));
    EXPECT_FALSE(english.previewTips.contains(next));

    // Under Thai a translator is installed as a child of the application object. The texts are
    // read first and the translator is then deleted, so the last check expects the English texts
    // back.
    ASSERT_TRUE(InstallQtTranslation(QLocale(QLocale::Thai, QLocale::Thailand)));
    const QtWords thai = qtWordsNow();
    delete qApp->findChild<ThaiQtTranslator*>();
    EXPECT_EQ("\u0E15\u0E01\u0E25\u0E07", thai.ok.toStdString());
    EXPECT_EQ("\u0E22\u0E01\u0E40\u0E25\u0E34\u0E01", thai.cancel.toStdString());
    EXPECT_TRUE(thai.previewTips.contains(next)) << thai.previewTips.join(", ").toStdString();
    EXPECT_TRUE(thai.previewTips.contains(zoomIn));
    EXPECT_TRUE(thai.previewTips.contains(setup));
    EXPECT_FALSE(thai.previewTips.contains("Next page"));

    // Gone with the translator.
    EXPECT_EQ("OK", qtWordsNow().ok.toStdString());
}

// ---- error box ----

TEST(ErrorBox, HookSeesTheMessage)
{
    std::vector<QString> seen;
    // The hook takes the message in place of the box. It is removed before the assertions, so a
    // failing check cannot leave it set for later tests.
    SetErrorBoxHook([&](const QString& message) { seen.push_back(message); });
    ShowErrorBox(nullptr, QStringLiteral("'12x' is not a valid integer value"));
    SetErrorBoxHook({});
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("'12x' is not a valid integer value", seen[0].toStdString());
}

TEST(ErrorBox, WithoutHookShowsACriticalBox)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The lambda is handed the modal widget, copies out its title, text and icon, and accepts it.
    // That closes the box, so ShowErrorBox can return and the values are checked afterwards.
    mervane::testing::WhenModalShows([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(nullptr, box);
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->accept();
    });
    ShowErrorBox(nullptr, QStringLiteral("Cannot open file C:\\x"));
    EXPECT_EQ("Mervane", title.toStdString());
    EXPECT_EQ("Cannot open file C:\\x", text.toStdString());
    EXPECT_EQ(QMessageBox::Critical, icon);
}

// ---- window font ----

TEST(WindowFont, IsTheNarrowedWareeAtEightPoints)
{
    // QFontInfo reports the family actually matched, so this fails if the requested family is not
    // installed and a fallback is used. Stretch 94 is 94 percent of normal width.
    const QFont font = WindowFont();
    EXPECT_EQ(8, font.pointSize());
    EXPECT_EQ(94, font.stretch());
    EXPECT_EQ("Waree", QFontInfo(font).family().toStdString());
}

// ---- icons ----

TEST(Icons, EveryIconIsShippedAndDrawn)
{
    // Each name must give a non-null icon with a 24 by 24 size. In that pixmap, pixels with alpha
    // above 200 are counted as drawn.
    for (const char* name : {"gear", "printer", "refresh", "exit", "back", "save", "app"}) {
        SCOPED_TRACE(name);
        const QIcon icon = MervaneIcon(name);
        ASSERT_FALSE(icon.isNull());
        EXPECT_TRUE(icon.availableSizes().contains(QSize(24, 24)));
        const QImage image = icon.pixmap(QSize(24, 24)).toImage();
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 200;
        // A drawing, not an empty square nor a filled one.
        EXPECT_GT(opaque, 24 * 24 / 5);
        // 24 * 24 / 5 is 115 in integer division. Staying below 576 means at least one of the 576
        // pixels is not drawn.
        EXPECT_LT(opaque, 24 * 24);
    }
    // Only "app" must also carry a 256 by 256 size, and an unknown name gives a null icon.
    EXPECT_TRUE(MervaneIcon("app").availableSizes().contains(QSize(256, 256)));
    EXPECT_TRUE(MervaneIcon("no such icon").isNull());
}

} // namespace
