/*
 * Table tests for ScanAmountEntry and for ThousandsSpellings. ScanAmountEntry reads amount text
 * under a grammar (Editing or Display), a thousands option and a pair of group and decimal
 * separators, and returns an EntryState with an optional amount. ThousandsSpellings gives the
 * strings accepted for a group separator. Each table row is a Case, and Check scans it and
 * compares both the state and the amount. The tables cover the Thai separators with and without
 * the option, the text a field shows, keyboard spellings, a separator cut in half, exact rounding
 * and negative zero.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "amounts/AmountEntry.h"

namespace mervane {
namespace {

// The separators of the systems clerks use. Thai and English settings write
// the same ones.
const NumberSeparators kThai{",", "."};
const NumberSeparators kFrench{"\u202F", ","};       // narrow no-break space
const NumberSeparators kNoBreakSpace{"\u00A0", ","}; // as older French settings and others group
const NumberSeparators kSwiss{"\u2019", "."};        // typographic apostrophe
// Groups with a point and writes decimals with a comma, the reverse of kThai.
const NumberSeparators kGerman{".", ","};

// Short names for the arguments of each table row.
constexpr auto kEditing = AmountGrammar::Editing;
constexpr auto kDisplay = AmountGrammar::Display;
constexpr bool kOn = true;
constexpr bool kOff = false;

// One row: a name shown on failure, the scan's four inputs, and the state and amount expected; the
// amount is std::nullopt where the text holds no number.
struct Case {
    const char* name;
    NumberSeparators separators;
    AmountGrammar grammar;
    bool thousandsOption;
    const char* text;
    EntryState state;
    Amount amount;
};

// SCOPED_TRACE attaches the row's name to any failure inside the loops. Both fields are compared,
// so the empty text (Acceptable, no amount) and a lone minus (Intermediate, no amount) are told
// apart.
void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const AmountEntry entry = ScanAmountEntry(c.text, c.grammar, c.thousandsOption, c.separators);
    EXPECT_EQ(c.state, entry.state);
    EXPECT_EQ(c.amount, entry.amount);
}

TEST(AmountEntry, EditingWithTheThousandsOption)
{
    // With the option on, a group separator may stand anywhere after the first digit and before
    // the point, and it is dropped, so "1,2,,3" reads 123. Text that can still grow into a number,
    // such as "-" or ".", is Intermediate; text that cannot is Invalid. The limit is 13 whole
    // digits, counted without leading zeros or separators: "0000001234567890123" has 13 and
    // passes, while "12345678901234" has 14 and fails.
    const Case cases[] = {
        {"grouped number", kThai, kEditing, kOn, "1,234.5", EntryState::Acceptable, 1234.5},
        {"separators anywhere after the first digit", kThai, kEditing, kOn, "1,2,,3", EntryState::Acceptable, 123.0},
        {"separator before any digit", kThai, kEditing, kOn, ",5", EntryState::Invalid, std::nullopt},
        {"separator after the minus", kThai, kEditing, kOn, "-,5", EntryState::Invalid, std::nullopt},
        {"separator after the point", kThai, kEditing, kOn, "1.2,3", EntryState::Invalid, std::nullopt},
        {"second point", kThai, kEditing, kOn, "1.2.3", EntryState::Invalid, std::nullopt},
        {"third decimal", kThai, kEditing, kOn, "12.345", EntryState::Invalid, std::nullopt},
        {"nothing is empty, not zero", kThai, kEditing, kOn, "", EntryState::Acceptable, std::nullopt},
        {"zero", kThai, kEditing, kOn, "0", EntryState::Acceptable, 0.0},
        {"minus alone is on the way", kThai, kEditing, kOn, "-", EntryState::Intermediate, std::nullopt},
        {"point alone is on the way", kThai, kEditing, kOn, ".", EntryState::Intermediate, std::nullopt},
        {"minus and point", kThai, kEditing, kOn, "-.", EntryState::Intermediate, std::nullopt},
        {"point first", kThai, kEditing, kOn, ".5", EntryState::Acceptable, 0.5},
        {"trailing point", kThai, kEditing, kOn, "12.", EntryState::Acceptable, 12.0},
        {"negative", kThai, kEditing, kOn, "-1234.5", EntryState::Acceptable, -1234.5},
        {"minus only in front", kThai, kEditing, kOn, "5-2", EntryState::Invalid, std::nullopt},
        {"plus refused", kThai, kEditing, kOn, "+5", EntryState::Invalid, std::nullopt},
        {"letter", kThai, kEditing, kOn, "1a", EntryState::Invalid, std::nullopt},
        {"space is no separator here", kThai, kEditing, kOn, "1 234", EntryState::Invalid, std::nullopt},
        {"Thai digit", kThai, kEditing, kOn, "\u0E51", EntryState::Invalid, std::nullopt},
        {"13 whole digits", kThai, kEditing, kOn, "1234567890123.45", EntryState::Acceptable, 1234567890123.45},
        {"14 whole digits", kThai, kEditing, kOn, "12345678901234", EntryState::Invalid, std::nullopt},
        {"leading zeros not counted", kThai, kEditing, kOn, "0000001234567890123", EntryState::Acceptable,
         1234567890123.0},
        {"group separators not counted", kThai, kEditing, kOn, "1,234,567,890,123", EntryState::Acceptable,
         1234567890123.0},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST(AmountEntry, EditingWithoutTheThousandsOption)
{
    // Without the option, the Thai group separator acts as a second decimal point, so "1,234" has
    // three decimals and is Invalid. A point is still taken as a decimal point under kFrench and
    // kGerman, so "12.5" and "1.23" pass even though the point is kGerman's group separator.
    const Case cases[] = {
        {"comma is the point", kThai, kEditing, kOff, "12,5", EntryState::Acceptable, 12.5},
        {"point is the point", kThai, kEditing, kOff, "7.25", EntryState::Acceptable, 7.25},
        {"third decimal after a comma", kThai, kEditing, kOff, "1,234", EntryState::Invalid, std::nullopt},
        {"comma after a point", kThai, kEditing, kOff, "1.2,3", EntryState::Invalid, std::nullopt},
        {"comma alone is on the way", kThai, kEditing, kOff, ",", EntryState::Intermediate, std::nullopt},
        {"French: point still a decimal point", kFrench, kEditing, kOff, "12.5", EntryState::Acceptable, 12.5},
        {"French: space is nothing", kFrench, kEditing, kOff, "1 234", EntryState::Invalid, std::nullopt},
        {"German: point is the point", kGerman, kEditing, kOff, "1.23", EntryState::Acceptable, 1.23},
        {"German: a group of three is three decimals", kGerman, kEditing, kOff, "1.234", EntryState::Invalid,
         std::nullopt},
    };
    for (const Case& c : cases)
        Check(c);
}

// The amount text as the field shows it reads back whatever the option, so
// text set by the program is taken either way.
TEST(AmountEntry, DisplayedText)
{
    // The Display grammar groups with the separator whatever the option: "12,5" with the option
    // off reads 125, where Editing read 12.5.
    const Case cases[] = {
        {"Thai, option on", kThai, kDisplay, kOn, "1,234,567.50", EntryState::Acceptable, 1234567.5},
        {"Thai, option off: comma still groups", kThai, kDisplay, kOff, "12,5", EntryState::Acceptable, 125.0},
        {"negative", kThai, kDisplay, kOff, "-1,234.50", EntryState::Acceptable, -1234.5},
        {"French", kFrench, kDisplay, kOff, "1\u202F234,50", EntryState::Acceptable, 1234.5},
        {"Swiss", kSwiss, kDisplay, kOn, "1\u2019234.50", EntryState::Acceptable, 1234.5},
        {"German", kGerman, kDisplay, kOff, "1.234,50", EntryState::Acceptable, 1234.5},
        {"empty", kFrench, kDisplay, kOn, "", EntryState::Acceptable, std::nullopt},
    };
    for (const Case& c : cases)
        Check(c);
}

// What a keyboard can type for a separator it has no key for.
TEST(AmountEntry, KeyboardSpellingsOfTheGroupSeparator)
{
    // With the option on, kFrench takes an ordinary or a no-break space for its narrow one, but
    // now refuses a point, unlike the option-off row that read "12.5" as 12.5. A plain apostrophe
    // stands for kSwiss's typographic one but is refused under kThai.
    const Case cases[] = {
        {"French: ordinary space", kFrench, kEditing, kOn, "1 234,5", EntryState::Acceptable, 1234.5},
        {"French: the separator itself", kFrench, kEditing, kOn, "1\u202F234,5", EntryState::Acceptable, 1234.5},
        {"French: no-break space", kFrench, kEditing, kOn, "1\u00A0234,5", EntryState::Acceptable, 1234.5},
        {"French: point is neither separator", kFrench, kEditing, kOn, "12.5", EntryState::Invalid, std::nullopt},
        {"no-break space: narrow one too", kNoBreakSpace, kEditing, kOn, "1\u202F234,5", EntryState::Acceptable,
         1234.5},
        {"no-break space: ordinary one too", kNoBreakSpace, kEditing, kOn, "1 234", EntryState::Acceptable, 1234.0},
        {"Swiss: plain apostrophe", kSwiss, kEditing, kOn, "1'234.5", EntryState::Acceptable, 1234.5},
        {"Swiss: typographic apostrophe", kSwiss, kEditing, kOn, "1\u2019234.5", EntryState::Acceptable, 1234.5},
        {"Swiss: space is no separator", kSwiss, kEditing, kOn, "1 234.5", EntryState::Invalid, std::nullopt},
        {"Thai: apostrophe is no separator", kThai, kEditing, kOn, "1'234", EntryState::Invalid, std::nullopt},
        {"German: point groups", kGerman, kEditing, kOn, "1.234,5", EntryState::Acceptable, 1234.5},
    };
    for (const Case& c : cases)
        Check(c);
}

// A separator of several characters arrives one key at a time.
TEST(AmountEntry, TextMayStopInsideASeparator)
{
    // The group separator is two points and the decimal a comma, so "1." may still finish the
    // separator and is Intermediate, while "1.2" breaks it and is Invalid.
    const NumberSeparators twoCharacterGroup{"..", ","};
    const Case cases[] = {
        {"first half of the separator", twoCharacterGroup, kEditing, kOn, "1.", EntryState::Intermediate, std::nullopt},
        {"whole separator", twoCharacterGroup, kEditing, kOn, "1..2", EntryState::Acceptable, 12.0},
        {"something else after the first half", twoCharacterGroup, kEditing, kOn, "1.2", EntryState::Invalid,
         std::nullopt},
    };
    for (const Case& c : cases)
        Check(c);
}

// The value is the double nearest the decimal number typed, never one a
// binary sum of its digits would give, and zero has no sign.
TEST(AmountEntry, ValueIsTheNearestDouble)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"0.1", 0.1},
        {"0.29", 0.29},
        {"1234567890123.45", 1234567890123.45},
        {"9999999999999.99", 9999999999999.99},
        {"-0.07", -0.07},
        {"000.30", 0.3},
    };
    // EXPECT_EQ compares with == against the compiler's own rounding of the same decimal literal,
    // so a value one step off the nearest double fails; ASSERT_TRUE stops the row when the scan
    // gives no amount.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const AmountEntry entry = ScanAmountEntry(c.text, kEditing, kOn, kThai);
        ASSERT_TRUE(entry.amount.has_value());
        EXPECT_EQ(c.value, *entry.amount);
    }
    // 0.0 equals -0.0 under EXPECT_EQ, so only std::signbit shows a minus sign that survived.
    for (const char* zero : {"-0", "-0.00", "-.0", "-000"}) {
        SCOPED_TRACE(zero);
        const AmountEntry entry = ScanAmountEntry(zero, kEditing, kOn, kThai);
        ASSERT_TRUE(entry.amount.has_value());
        EXPECT_EQ(0.0, *entry.amount);
        EXPECT_FALSE(std::signbit(*entry.amount));
    }
}

TEST(ThousandsSpellings, BlankAndApostropheSeparatorsGetTheKeyboardsCharacters)
{
    // The expected lists compare as vectors, so order counts: the separator itself comes first,
    // then what a keyboard can type for it. An empty separator gives no spellings, and comma,
    // point and plain apostrophe give only themselves.
    const struct {
        const char* name;
        const char* separator;
        std::vector<std::string> spellings;
    } cases[] = {
        {"comma", ",", {","}},
        {"point", ".", {"."}},
        {"none", "", {}},
        {"narrow no-break space", "\u202F", {"\u202F", " ", "\u00A0"}},
        {"no-break space", "\u00A0", {"\u00A0", " ", "\u202F"}},
        {"thin space", "\u2009", {"\u2009", " ", "\u00A0", "\u202F"}},
        {"ordinary space", " ", {" ", "\u00A0", "\u202F"}},
        {"typographic apostrophe", "\u2019", {"\u2019", "'"}},
        {"plain apostrophe", "'", {"'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spellings, ThousandsSpellings(c.separator));
    }
}

} // namespace
} // namespace mervane
