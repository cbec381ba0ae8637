/*
 * Checks the plain functions of the certificate model: the page element names and evaluation order
 * of the numbered slots, how a date is written in short form under a DateFormat, how a locale's
 * short date pattern becomes a numeric one, how strictly an ISO date is parsed, and how a typed
 * two-digit year is widened. Most tests are tables of cases run under SCOPED_TRACE, so a failure
 * names the case it came from.
 */
#include <gtest/gtest.h>

#include <set>

#include "model/Certificate.h"
#include "model/Dates.h"
#include "page/Elements.h"

using namespace mervane;
using namespace std::chrono;

TEST(SlotTable, ElementNamesAndEvaluationOrder)
{
    // Element names join a fixed prefix to the slot number padded to two digits, so slot 7 gives
    // 07, and SlotKey gives the same two digits alone.
    EXPECT_EQ(element::SlotDateElement(1), "ppDate01");
    EXPECT_EQ(element::SlotAmountElement(14), "ppAmount14");
    EXPECT_EQ(element::SlotTaxElement(7), "ppTaxAmount07");
    EXPECT_EQ(SlotKey(15), "15");
    // A description element exists exactly for the slots whose slotInfo has hasDesp, and
    // SlotDespElement gives nullptr for every other slot.
    for (int n = 1; n <= kSlotCount; ++n)
        EXPECT_EQ(element::SlotDespElement(n) != nullptr, slotInfo(n).hasDesp) << "slot " << n;
    // kEvaluationOrder must name 15 distinct slots, and slots 14 and 15 must come fifth and sixth.
    std::set<int> seen(kEvaluationOrder.begin(), kEvaluationOrder.end());
    EXPECT_EQ(seen.size(), 15u);
    EXPECT_EQ(kEvaluationOrder[4], 14);
    EXPECT_EQ(kEvaluationOrder[5], 15);
}

TEST(Dates, ShortText)
{
    // With ThaiDateFormat the expected text shows 2026 as 2569, which is 543 higher. A yy pattern
    // still prints all four digits, and year 987 is padded to 0987.
    const DateValue d = year_month_day{year{2026}, December, day{10}};
    const DateValue early = year_month_day{year{2027}, January, day{5}};
    struct Case {
        const char* name;
        DateValue date;
        DateFormat format;
        const char* text;
    } cases[] = {
        {"thai buddhist era", d, ThaiDateFormat(), "10/12/2569"},
        {"thai single digits", early, ThaiDateFormat(), "5/1/2570"},
        {"empty date", std::nullopt, ThaiDateFormat(), ""},
        {"us two-digit year widened", d, DateFormatFromPattern("M/d/yy"), "12/10/2026"},
        {"german", early, DateFormatFromPattern("dd.MM.yy"), "05.01.2027"},
        {"iso-like", early, DateFormatFromPattern("yyyy-MM-dd"), "2027-01-05"},
        {"literals of several characters", d, DateFormat{"d. M. yyyy.", 0}, "10. 12. 2026."},
        {"a year of fewer digits widened", year_month_day{year{987}, March, day{4}}, DateFormat{"dd/MM/yy", 0},
         "04/03/0987"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShortDateText(c.date, c.format), c.text);
    }
}

// A date field takes digits and the separator only, so a locale's short form
// becomes numeric, in the locale's order.
TEST(Dates, NumericPatternFromALocalesShortForm)
{
    struct Case {
        const char* name;
        const char* locale;
        const char* pattern;
    } cases[] = {
        {"C: month name", "d MMM yyyy", "d/M/yyyy"},
        {"month name, two-digit day", "dd MMM yyyy", "dd/MM/yyyy"},
        {"month name first", "MMM d, yyyy", "M/d/yyyy"},
        {"weekday and long month", "dddd, d MMMM yyyy", "d/M/yyyy"},
        {"us", "M/d/yy", "M/d/yyyy"},
        {"german", "dd.MM.yy", "dd.MM.yyyy"},
        {"dutch", "dd-MM-yyyy", "dd-MM-yyyy"},
        {"japanese", "yyyy/MM/dd", "yyyy/MM/dd"},
        {"hungarian: blanks after the points", "yyyy. MM. dd.", "yyyy.MM.dd"},
        {"bulgarian: quoted suffix", "d.MM.yy '\xD0\xB3'.", "d.MM.yyyy"},
        {"arabic: marks around the slash", "d\xE2\x80\x8F/M\xE2\x80\x8F/yyyy", "d/M/yyyy"},
        {"only blanks between", "d MM yyyy", "d/MM/yyyy"},
        {"nothing between", "yyyyMMdd", "yyyy/MM/dd"},
        {"mixed separators", "dd.MM/yyyy", "dd/MM/yyyy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pattern taken from a locale always has yearOffset 0. Month names become numbers, yy
        // becomes yyyy, and the separators shrink to one, with a slash wherever the case gives
        // none, only blanks, or mixed ones.
        const DateFormat format = DateFormatFromPattern(c.locale);
        EXPECT_EQ(format.pattern, c.pattern);
        EXPECT_EQ(format.yearOffset, 0);
    }
}

TEST(Dates, ParseIsoDateIsStrict)
{
    EXPECT_EQ(ParseIsoDate("2026-12-10"), (year_month_day{year{2026}, December, day{10}}));
    // Each of these inputs must give nullopt rather than a nearby date: an impossible day, month
    // 13, a one-digit month, no dashes, and trailing text.
    for (const char* bad : {"2026-02-30", "2026-13-01", "2026-1-01", "20261210", "2026-12-10x", ""})
        EXPECT_EQ(ParseIsoDate(bad), std::nullopt) << bad;
}

TEST(Dates, TwoDigitYearsLieWithinHalfACenturyOfNow)
{
    struct Case {
        int typed;
        int current;
        int year;
    } cases[] = {
        {69, 2569, 2569}, {67, 2569, 2567}, {99, 2569, 2599}, {19, 2569, 2519}, {18, 2569, 2618},
        {0, 2569, 2600},  {1, 2598, 2601},  {99, 2601, 2599}, {26, 2026, 2026}, {80, 2026, 1980},
    };
    // The result is the year ending in the typed two digits that lies from 50 years before the
    // current year to 49 after it. In 2569, 19 gives 2519, 50 back, and 18 gives 2618, 49 ahead.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.typed) + " in " + std::to_string(c.current));
        EXPECT_EQ(ExpandTwoDigitYear(c.typed, c.current), c.year);
    }
}
