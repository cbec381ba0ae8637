/*
 * Checks three pieces of date handling: the date-pattern tokenizer, the short-date scanner and the
 * guess of the date a clerk meant. Each test walks a table of named rows under SCOPED_TRACE, so a
 * failure names its row. Describe flattens TokenizeDatePattern results into one string for
 * comparison. Check compares both the entry state and the date of each ScanShortDate result.
 * Two-digit years are read against the fixed kCurrentYear, so the expectations do not depend on
 * the clock.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/DateEntry.h"
#include "model/Dates.h"

namespace mervane {
namespace {

using namespace std::chrono;
using Kind = DatePatternToken::Kind;

// The tokens as "{dd}" for a field and "'.'" for a literal, so a failure
// shows the split at a glance.
std::string Describe(const std::vector<DatePatternToken>& tokens)
{
    std::string out;
    // Fields are wrapped in braces and literals in quotes. That keeps two adjacent fields
    // ("{dd}{MM}") and a literal run of several characters ("'. '") apart in the flattened text.
    for (const DatePatternToken& t : tokens)
        out += t.isField() ? "{" + t.text + "}" : "'" + t.text + "'";
    return out;
}

TEST(TokenizeDatePattern, FieldsAndTheLiteralsBetweenThem)
{
    // A run of the same field letter makes one field. Any other characters between fields,
    // lower-case m included, join into one literal: "d/m" gives {d} then '/m'. An empty pattern
    // gives no tokens.
    const struct {
        const char* name;
        const char* pattern;
        const char* tokens;
    } cases[] = {
        {"Thai", "d/M/yyyy", "{d}'/'{M}'/'{yyyy}"},
        {"US", "M/d/yy", "{M}'/'{d}'/'{yy}"},
        {"German", "dd.MM.yyyy", "{dd}'.'{MM}'.'{yyyy}"},
        {"ISO-like", "yyyy-MM-dd", "{yyyy}'-'{MM}'-'{dd}"},
        {"fields side by side", "ddMMyyyy", "{dd}{MM}{yyyy}"},
        {"literal of several characters", "d. M. yyyy", "{d}'. '{M}'. '{yyyy}"},
        {"literals at both ends", "(d/M)", "'('{d}'/'{M}')'"},
        {"UTF-8 literals", "yyyy\u5E74M\u6708d\u65E5", "{yyyy}'\u5E74'{M}'\u6708'{d}'\u65E5'"},
        {"long run is one field", "ddd MMMM", "{ddd}' '{MMMM}"},
        {"lower-case m is a literal", "d/m", "{d}'/m'"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tokens, Describe(TokenizeDatePattern(c.pattern)));
    }
    // The flattened text does not show each token's kind, so the Thai pattern is checked again
    // token by token. It has five tokens: day, literal, month, literal, year.
    const std::vector<DatePatternToken> thai = TokenizeDatePattern("d/M/yyyy");
    ASSERT_EQ(5u, thai.size());
    EXPECT_EQ(Kind::Day, thai[0].kind);
    EXPECT_EQ(Kind::Literal, thai[1].kind);
    EXPECT_EQ(Kind::Month, thai[2].kind);
    EXPECT_EQ(Kind::Year, thai[4].kind);
}

// Tests read two-digit years as if it were 2026 (2569 in the Buddhist era).
constexpr int kCurrentYear = 2026;

// Rows under kThai read years in the Buddhist era, 543 above the Christian one, so "1/4/2567" is
// expected as 1 April 2024.
const DateFormat kThai = ThaiDateFormat();
const DateFormat kUs{"M/d/yy", 0};
const DateFormat kGerman{"dd.MM.yyyy", 0};
const DateFormat kIso{"yyyy-MM-dd", 0};
const DateFormat kNoSeparators{"ddMMyyyy", 0};

// date defaults to no date, so rows that expect none, such as empty or partial text, can leave it
// out.
struct Case {
    const char* name;
    DateFormat format;
    const char* text;
    EntryState state;
    DateValue date = std::nullopt;
};

// Both the state and the date are compared, so an Acceptable state with the wrong date still
// fails.
void Check(const Case& c)
{
    SCOPED_TRACE(c.name);
    const DateEntry entry = ScanShortDate(c.text, c.format, kCurrentYear);
    EXPECT_EQ(c.state, entry.state);
    EXPECT_EQ(c.date, entry.date);
}

TEST(ScanShortDate, RealDatesAreAcceptable)
{
    // Two-digit years are completed from kCurrentYear. Under kUs, 24 gives 2024 and 80 gives 1980;
    // under kThai, 67 gives 2567, that is 2024. A four-digit year is taken though the pattern says
    // yy, and a one-digit day or month is taken though it says dd or MM.
    const Case cases[] = {
        {"Thai", kThai, "1/4/2567", EntryState::Acceptable, year{2024} / April / day{1}},
        {"Thai, two-digit day and month", kThai, "05/09/2566", EntryState::Acceptable, year{2023} / September / day{5}},
        {"Thai, short year in the Buddhist era", kThai, "15/3/67", EntryState::Acceptable,
         year{2024} / March / day{15}},
        {"Thai, leap day", kThai, "29/2/2567", EntryState::Acceptable, year{2024} / February / day{29}},
        {"US, short year", kUs, "3/15/24", EntryState::Acceptable, year{2024} / March / day{15}},
        {"US, short year of the last century", kUs, "3/15/80", EntryState::Acceptable, year{1980} / March / day{15}},
        {"US, four digits though the pattern has two", kUs, "3/15/2024", EntryState::Acceptable,
         year{2024} / March / day{15}},
        {"German", kGerman, "05.01.2027", EntryState::Acceptable, year{2027} / January / day{5}},
        {"German, one-digit day and month", kGerman, "5.1.2027", EntryState::Acceptable, year{2027} / January / day{5}},
        {"ISO-like", kIso, "2027-01-05", EntryState::Acceptable, year{2027} / January / day{5}},
        {"ISO-like, one-digit month", kIso, "2027-1-05", EntryState::Acceptable, year{2027} / January / day{5}},
        {"no separators", kNoSeparators, "15032024", EntryState::Acceptable, year{2024} / March / day{15}},
        {"empty is no date", kThai, "", EntryState::Acceptable},
    };
    for (const Case& c : cases)
        Check(c);
}

// Intermediate: typing on can still make a date. Invalid: it never can.
TEST(ScanShortDate, PartialTextIsIntermediateAndImpossibleTextInvalid)
{
    // A row is Invalid once no further keys could complete a date: "0" may become "05" but "00"
    // cannot, and under kNoSeparators "51" is already a day above 31. The one-digit day in
    // "2027-1-5" stays Intermediate since a second digit may follow. "150324" ends in a short year
    // and is Acceptable.
    const Case cases[] = {
        {"day typed", kThai, "15", EntryState::Intermediate},
        {"zero may start a day", kThai, "0", EntryState::Intermediate},
        {"day zero", kThai, "00", EntryState::Invalid},
        {"day zero before a separator", kThai, "0/", EntryState::Invalid},
        {"separator typed", kThai, "15/", EntryState::Intermediate},
        {"one-digit year", kThai, "15/3/6", EntryState::Intermediate},
        {"three-digit year", kThai, "15/3/256", EntryState::Intermediate},
        {"day 32", kThai, "32", EntryState::Invalid},
        {"month 13", kThai, "1/13", EntryState::Invalid},
        {"fifth year digit", kThai, "1/1/25670", EntryState::Invalid},
        {"other separator", kThai, "1-2", EntryState::Invalid},
        {"separator first", kThai, "/", EntryState::Invalid},
        {"letter", kThai, "1a", EntryState::Invalid},
        {"Thai digit", kThai, "\u0E51", EntryState::Invalid},
        {"US, month 13", kUs, "13/", EntryState::Invalid},
        {"German, comma for the point", kGerman, "5,1", EntryState::Invalid},
        {"German, year to come", kGerman, "05.01.", EntryState::Intermediate},
        {"ISO-like, year typed", kIso, "2027", EntryState::Intermediate},
        {"ISO-like, a last field of one digit waits for a second", kIso, "2027-1-5", EntryState::Intermediate},
        {"ISO-like, short year is only for the end", kIso, "27-01-05", EntryState::Invalid},
        {"ISO-like, month 13", kIso, "2027-13", EntryState::Invalid},
        {"no separators, month to come", kNoSeparators, "1503", EntryState::Intermediate},
        {"no separators, day 51", kNoSeparators, "51", EntryState::Invalid},
        {"no separators, short year", kNoSeparators, "150324", EntryState::Acceptable, year{2024} / March / day{15}},
    };
    for (const Case& c : cases)
        Check(c);
}

// Fields that each could exist but make no date together: the clerk may
// still be correcting the day, so they are not refused key by key, yet they
// give no date.
TEST(ScanShortDate, NonDatesAreIntermediate)
{
    // Each field is in range by itself and only the combination fails, so the state stays
    // Intermediate with no date. For example, "1/1/0543" is Buddhist 543, which is year 0 once the
    // 543-year offset is taken off.
    const Case cases[] = {
        {"31/2", kThai, "31/2/2567", EntryState::Intermediate},
        {"29/2 of a common year", kThai, "29/2/2566", EntryState::Intermediate},
        {"31 April", kGerman, "31.04.2027", EntryState::Intermediate},
        {"US, 30 February", kUs, "2/30/24", EntryState::Intermediate},
        {"before the first year", kThai, "1/1/0543", EntryState::Intermediate},
        {"no separators, 31 February", kNoSeparators, "31022024", EntryState::Intermediate},
    };
    for (const Case& c : cases)
        Check(c);
}

// "31/1/2026" typed under Thai settings is the Buddhist year 2026, the
// Christian 1483: almost surely 2026 was meant, that is 2569.
TEST(LikelyMeantDate, TakesABuddhistYearBelow2400AsTheChristianOne)
{
    // This format is built from a plain day-first pattern rather than from ThaiDateFormat, and its
    // row expects no meant date.
    const DateFormat gregorian = DateFormatFromPattern("dd/MM/yyyy");
    // Buddhist 2026 typed as such is Christian 1483, and the meant date adds 543 back: 1483 + 543
    // = 2026. Christian 1856 is Buddhist 2399, the last year below 2400, and moves to 2399. 1857
    // is Buddhist 2400 and stays. 29 February 1480 would land in 2023, which has no such day, so
    // nothing is meant.
    const struct {
        const char* name;
        DateFormat format;
        DateValue date;
        DateValue meant;
    } cases[] = {
        {"Christian year typed", kThai, year{1483} / 1 / 31, year{2026} / 1 / 31},
        {"last year below 2400", kThai, year{1856} / 12 / 31, year{2399} / 12 / 31},
        {"2400 is likely", kThai, year{1857} / 1 / 1, std::nullopt},
        {"a Buddhist year of today", kThai, year{2026} / 1 / 31, std::nullopt},
        {"Gregorian settings", gregorian, year{1483} / 1 / 31, std::nullopt},
        {"no date", kThai, std::nullopt, std::nullopt},
        {"29 February has no meant date", kThai, year{1480} / 2 / 29, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LikelyMeantDate(c.date, c.format), c.meant);
    }
}

} // namespace
} // namespace mervane
