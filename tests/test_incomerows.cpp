/*
 * Tests how amounts become page text and how income slots are filled and totalled. FillIncomeSlots
 * reads a Certificate's slots and writes each slot's tax, date, amount and description texts
 * through a SetElementText callback. It adds each counted amount and tax into WorkingState as
 * whole satang. AmountText, DecimalPlaces and TaxTotalInWords are also checked on their own.
 * Recorder collects the callback's writes, keeping the last text per name and every write in
 * order, and evaluate runs one fill from zero totals.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "amounts/AmountText.h"
#include "amounts/IncomeRows.h"
#include "amounts/ThaiAmountWords.h"
#include "model/Error.h"
#include "page/Elements.h"
#include "page/PageFill.h"
#include "test_support.h"

using namespace mervane;
using mervane::testing::ErrorText;
using namespace std::chrono;

namespace mervane {
// Lets gtest print a Satang in failure messages as its raw count, e.g. 50100 satang for 501 baht.
inline void PrintTo(const Satang& s, std::ostream* os) { *os << s.value << " satang"; }
} // namespace mervane

namespace {

struct Recorder {
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<std::string> order;
    // The callback captures this, so it may only be called while this Recorder stays in place;
    // evaluate uses it only inside its FillIncomeSlots call.
    SetElementText sink()
    {
        return [this](std::string_view name, const std::string& text) {
            texts[std::string(name)] = text;
            order.emplace_back(name);
        };
    }
    bool has(const std::string& name) const { return texts.count(name) != 0; }
};

struct Evaluated {
    Recorder page;
    WorkingState state;
};

// Both totals start at zero satang so each counted line adds into them; dividendWindow decides
// whether the dividend slots are filled and counted at all.
Evaluated evaluate(const Certificate& c, bool dividendWindow)
{
    Evaluated e;
    e.state.DividendLinesExist = dividendWindow;
    e.state.TaxTotal = Satang{0};
    e.state.AmountTotal = Satang{0};
    FillIncomeSlots(c, e.state, NumberSeparators{}, ThaiDateFormat(), e.page.sink());
    return e;
}

} // namespace

TEST(AmountText, DisplayFormat)
{
    // Rounding goes in two steps, as the tie rows show: first to fifteen significant digits with
    // ties to even, then to hundredths half up. So 2.675, stored just below, becomes
    // 2.67500000000000 and then 2.68, and -0.001 rounds to 0.00 with no sign.
    struct Case {
        const char* name;
        Amount amount;
        const char* text;
    } cases[] = {
        {"empty", std::nullopt, ""},
        {"zero", 0.0, "0.00"},
        {"half", 0.5, "0.50"},
        {"grouped", 1234.5, "1,234.50"},
        {"million", 1000000.0, "1,000,000.00"},
        {"negative", -1234.5, "-1,234.50"},
        {"sum residue", 0.1 + 0.2, "0.30"},
        {"below a thousand", 999.994, "999.99"},
        {"carry into a new group", 999999.995, "1,000,000.00"},
        {"negative below a cent", -0.001, "0.00"},
        {"large", 123456789012.34, "123,456,789,012.34"},
        {"beyond 15 digits", 1e16, "10,000,000,000,000,000.00"},
        // Fifteen significant digits, an exact tie between two rounded to
        // the even one, then the hundredths half up.
        {"tie at the fifteenth digit stays even", 12345678901234.25, "12,345,678,901,234.20"},
        {"tie at the fifteenth digit goes up to even", 12345678901234.75, "12,345,678,901,234.80"},
        {"tie at the fifteenth digit of fifteen whole ones", 100000000000001.5, "100,000,000,000,002.00"},
        {"fifteen nines carry into a new power of ten", 99999999999999.99, "100,000,000,000,000.00"},
        {"stored just below its half", 2.675, "2.68"},
        {"below one baht", 0.015, "0.02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AmountText(c.amount), c.text);
    }
}

TEST(AmountText, UsesTheGivenSeparators)
{
    // The first separator groups thousands and the second marks the decimals; both are strings, so
    // the multi-byte right single quote below works as a group mark.
    const NumberSeparators german{".", ","};
    EXPECT_EQ(AmountText(1234567.5, german), "1.234.567,50");
    const NumberSeparators swiss{"\u2019", "."};
    EXPECT_EQ(AmountText(-1234.5, swiss), "-1\u2019234.50");
}

// What was written decides, not the binary value: 5000.005 has three decimals
// however close its double lies to a whole number of cents.
TEST(AmountText, DecimalPlacesOfWhatWasWritten)
{
    // 0.1 + 0.2 has 17 places because its shortest round-trip form is 0.30000000000000004; a value
    // with no written fraction, even 1e20, has 0.
    struct Case {
        double value;
        int places;
    } cases[] = {
        {0.0, 0},        {100.0, 0},    {1e20, 0},      {0.1, 1},
        {0.1 + 0.2, 17}, {12.34, 2},    {-0.05, 2},     {9999999999999.99, 2},
        {0.125, 3},      {5000.005, 3}, {12345.678, 3}, {1e-7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DecimalPlaces(c.value), c.places);
    }
    // A value with no finite decimal form is refused with the program's Error instead of a count.
    EXPECT_THROW(DecimalPlaces(std::numeric_limits<double>::infinity()), Error);
}

TEST(IncomeRows, RowTestCountsAnyNumberAndIgnoresTaxAndDate)
{
    Certificate c;
    c.slot(1).Amount = 0.0;     // zero counts
    c.slot(2).TaxAmount = 50.0; // tax without amount does not
    c.slot(3).Amount = -1234.5; // negative counts
    c.slot(3).TaxAmount = -10.0;
    c.slot(4).Amount = 100.0; // no tax, no date: counted
    c.slot(4).TaxAmount = std::nullopt;
    c.slot(1).Date = year_month_day{year{2026}, December, day{10}};

    // Slot 2 holds only a tax amount, so it writes and counts nothing. Slot 1's empty tax gives an
    // empty tax text. The amount total is 0 - 1234.50 + 100.00 baht = -113450 satang.
    const Evaluated e = evaluate(c, false);
    EXPECT_EQ(e.page.texts.at("ppAmount01"), "0.00");
    EXPECT_EQ(e.page.texts.at("ppDate01"), "10/12/2569");
    EXPECT_EQ(e.page.texts.at("ppTaxAmount01"), "");
    EXPECT_FALSE(e.page.has("ppAmount02"));
    EXPECT_FALSE(e.page.has("ppTaxAmount02"));
    EXPECT_FALSE(e.page.has("ppDate02"));
    EXPECT_EQ(e.page.texts.at("ppAmount03"), "-1,234.50");
    EXPECT_EQ(e.page.texts.at("ppTaxAmount04"), "");
    EXPECT_EQ(e.page.texts.at("ppDate04"), "");
    // Slot 01 has an empty tax amount, so the tax total is empty for good.
    EXPECT_FALSE(e.state.TaxTotal.has_value());
    EXPECT_EQ(e.state.AmountTotal, Satang{0 - 123450 + 10000});
}

TEST(IncomeRows, EvaluationOrderAndWhatEachLineWrites)
{
    Certificate c;
    // Slot n carries n * 100 baht and n baht of tax. Since 1 + 2 + ... + 15 = 120, the totals are
    // 12000 baht = 1200000 satang and 120 baht = 12000 satang.
    for (int n = 1; n <= kSlotCount; ++n) {
        c.slot(n).Amount = n * 100.0;
        c.slot(n).TaxAmount = n * 1.0;
    }
    const Evaluated e = evaluate(c, true);
    std::vector<std::string> expected;
    // Slots 14 and 15 are evaluated right after slot 4, before 5 to 13. Within a slot the tax text
    // comes first, then the date, the amount and any description element.
    for (int n : {1, 2, 3, 4, 14, 15, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        expected.push_back(element::SlotTaxElement(n));
        expected.push_back(element::SlotDateElement(n));
        expected.push_back(element::SlotAmountElement(n));
        if (const char* desp = element::SlotDespElement(n))
            expected.emplace_back(desp);
    }
    EXPECT_EQ(e.page.order, expected);
    EXPECT_EQ(e.state.AmountTotal, Satang{100 * 120 * 100});
    EXPECT_EQ(e.state.TaxTotal, Satang{120 * 100});
}

TEST(IncomeRows, DividendLinesOnlyOnceTheWindowExists)
{
    Certificate c;
    c.slot(5).Amount = 500.0;
    c.slot(5).TaxAmount = 50.0;
    c.slot(8).Desp = "15%";
    c.slot(8).Amount = 1.0;
    c.slot(8).TaxAmount = 0.0;

    // With the window closed neither slot 5 nor slot 8 is written or counted, so both totals stay
    // zero. With it open they add 500 + 1 baht and 50 + 0 baht of tax.
    const Evaluated closed = evaluate(c, false);
    EXPECT_FALSE(closed.page.has("ppAmount05"));
    EXPECT_FALSE(closed.page.has("ppDesp7"));
    EXPECT_FALSE(closed.page.has("ppdesp8"));
    EXPECT_EQ(closed.state.AmountTotal, Satang{0});
    EXPECT_EQ(closed.state.TaxTotal, Satang{0});

    const Evaluated open = evaluate(c, true);
    EXPECT_EQ(open.page.texts.at("ppAmount05"), "500.00");
    EXPECT_EQ(open.page.texts.at("ppDesp7"), "15%");
    // Slot 13 has no amount, so its description field gets a single space.
    EXPECT_EQ(open.page.texts.at("ppdesp8"), " ");
    EXPECT_EQ(open.state.AmountTotal, Satang{50100});
    EXPECT_EQ(open.state.TaxTotal, Satang{5000});
}

TEST(IncomeRows, DescriptionRules)
{
    struct Case {
        const char* name;
        int slot;
        bool amount;
        const char* desp;
        const char* element;
        const char* printed;
    } cases[] = {
        {"line 5 without amount prints", 14, false, "รางวัล", "ppDesp05", "รางวัล"},
        {"line 5 empty empties", 14, true, "", "ppDesp05", ""},
        {"line 6 without amount prints", 15, false, "ค่าบริการ", "ppDesp06", "ค่าบริการ"},
        {"rate 1.4 without amount is a space", 8, false, "10", "ppDesp7", " "},
        {"rate 1.4 with amount", 8, true, "10", "ppDesp7", "10"},
        {"2.5 without amount is a space", 13, false, "อื่น", "ppdesp8", " "},
        {"2.5 with amount, empty text", 13, true, "", "ppdesp8", ""},
    };
    // Slots 14 and 15 print their text whatever the amount. Slots 8 and 13 print a single space
    // when no amount is set, and otherwise their text as given, even when empty.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Certificate c;
        c.slot(k.slot).Desp = k.desp;
        if (k.amount) {
            c.slot(k.slot).Amount = 1.0;
            c.slot(k.slot).TaxAmount = 0.0;
        }
        EXPECT_EQ(evaluate(c, true).page.texts.at(k.element), k.printed);
    }
}

TEST(IncomeRows, SumsHaveNoResidue)
{
    Certificate c;
    c.slot(1).Amount = 0.10;
    c.slot(1).TaxAmount = 0.10;
    c.slot(2).Amount = 0.20;
    c.slot(2).TaxAmount = 0.20;
    // 0.10 and 0.20 are counted as 10 and 20 satang, so the total is exactly 30 rather than the
    // double sum 0.30000000000000004.
    const Evaluated e = evaluate(c, false);
    EXPECT_EQ(e.state.AmountTotal, Satang{30});
    EXPECT_EQ(AmountText(e.state.AmountTotal), "0.30");
    EXPECT_EQ(TaxTotalInWords(e.state.TaxTotal), "สามสิบสตางค์");
}

TEST(IncomeRows, TaxTotalInWords)
{
    // A single line's tax is counted in whole satang first, as the totals count it.
    const auto words = [](double tax) { return TaxTotalInWords(SatangTotal{AmountToSatang(tax)}); };
    EXPECT_EQ(words(0.0), "ศูนย์บาท");
    EXPECT_EQ(words(1234567.89), "หนึ่งล้านสองแสนสามหมื่นสี่พันห้าร้อยหกสิบเจ็ดบาทแปดสิบเก้าสตางค์");
    // 12 + 0.1 + 0.2 carries a residue that counting in satang drops.
    EXPECT_EQ(words(12.0 + 0.1 + 0.2), "สิบสองบาทสามสิบสตางค์");
    EXPECT_EQ(TaxTotalInWords(SatangTotal{Satang{0}}), "ศูนย์บาท");
    EXPECT_EQ(TaxTotalInWords(SatangTotal{Satang{123456789}}), "หนึ่งล้านสองแสนสามหมื่นสี่พันห้าร้อยหกสิบเจ็ดบาทแปดสิบเก้าสตางค์");
    // An empty SatangTotal cannot be put in words and is refused with this conversion error.
    EXPECT_EQ(ErrorText([] { TaxTotalInWords(SatangTotal{}); }),
              "Could not convert variant of type (Null) into type (String)");
}

// Fifteen lines at the fields' limit need 17 significant digits, more than
// a double holds; the totals and the words must still come out to the satang.
TEST(IncomeRows, TotalsAtTheFieldsLimitKeepTheirSatang)
{
    const std::string nines = "เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้า";
    // Each line at the limit is 999999999999999 satang. Fifteen of them make 14999999999999985,
    // more digits than a double keeps exactly, yet a count in whole satang keeps them all.
    struct Case {
        const char* name;
        std::vector<double> lines;
        std::int64_t satang;
        const char* text;
        std::string words;
    } const cases[] = {
        {"two lines at the limit",
         {9999999999999.99, 9999999999999.99},
         1999999999999998,
         "19,999,999,999,999.98",
         "สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทเก้าสิบแปดสตางค์"},
        {"fifteen lines at the limit", std::vector<double>(15, 9999999999999.99), 14999999999999985,
         "149,999,999,999,999.85", "หนึ่งร้อยสี่สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทแปดสิบห้าสตางค์"},
        {"a satang over the limit",
         {9999999999999.99, 0.01},
         1000000000000000,
         "10,000,000,000,000.00",
         "สิบล้านล้านบาทถ้วน"},
        {"large lines that cancel", {9999999999999.99, -9999999999999.98}, 1, "0.01", "หนึ่งสตางค์"},
        {"a negative total",
         {-9999999999999.99, -9999999999999.99, 0.03},
         -1999999999999995,
         "-19,999,999,999,999.95",
         "ลบสิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทเก้าสิบห้าสตางค์"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Certificate c;
        // Lines are placed on slots in kEvaluationOrder, and the window is open so dividend slots
        // count as well.
        for (std::size_t i = 0; i < k.lines.size(); ++i) {
            IncomeSlot& slot = c.slot(kEvaluationOrder[i]);
            slot.Amount = k.lines[i];
            slot.TaxAmount = k.lines[i];
        }
        const Evaluated e = evaluate(c, true);
        EXPECT_EQ(e.state.AmountTotal, Satang{k.satang});
        EXPECT_EQ(e.state.TaxTotal, Satang{k.satang});
        EXPECT_EQ(AmountText(e.state.AmountTotal), k.text);
        EXPECT_EQ(TaxTotalInWords(e.state.TaxTotal), k.words);
    }
}

TEST(IncomeRows, EachLineCountsItsStoredValueHalfUp)
{
    // Stored just below (2.675), just above (2.665) or exactly on (0.125) a
    // tie: amounts the fields never hold, whose words a one-line total keeps.
    // Typed amounts sit a long way from any tie.
    struct Case {
        const char* name;
        double amount;
        std::int64_t satang;
    } const cases[] = {
        {"typed", 1234.56, 123456},
        {"below a tie", 2.675, 267},
        {"above a tie", 2.665, 267},
        {"on a tie", 0.125, 13},
        {"negative below a tie", -2.675, -267},
        {"under half a satang", -0.004, 0},
    };
    // Each line is rounded from its stored double half up to a satang, so 2.675, stored just below
    // the tie, counts as 267 even though AmountText shows 2.68. The words of a one-line total must
    // equal AmountToThaiText of the amount itself.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Certificate c;
        c.slot(1).Amount = k.amount;
        c.slot(1).TaxAmount = k.amount;
        const Evaluated e = evaluate(c, false);
        EXPECT_EQ(e.state.AmountTotal, Satang{k.satang});
        EXPECT_EQ(TaxTotalInWords(e.state.TaxTotal), AmountToThaiText(k.amount));
    }
}

TEST(IncomeRows, TotalsBeyondSixtyFourBitsOfSatangAreRefused)
{
    // Only lines far beyond what the fields take get here: three of 2^55 baht
    // overflow the count, one of 1e300 baht cannot be counted at all.
    Certificate c;
    // 2^55 baht is about 3.6e18 satang. Two such lines fit in a signed 64-bit count, but three,
    // about 1.08e19, pass its limit of about 9.22e18 in either sign. The certificate is not reset
    // between signs because all three slots are overwritten.
    for (const double line : {0x1p55, -0x1p55}) {
        SCOPED_TRACE(line);
        for (const int n : {1, 2, 3})
            c.slot(n).Amount = c.slot(n).TaxAmount = line;
        EXPECT_EQ(ErrorText([&] { evaluate(c, false); }), "The amounts add up to more than a total can hold");
    }
    c = Certificate{};
    // 1e300 baht fails earlier, when the single line is turned into satang.
    c.slot(1).Amount = c.slot(1).TaxAmount = 1e300;
    EXPECT_EQ(ErrorText([&] { evaluate(c, false); }), "The amount is too large to count in satang");
}
