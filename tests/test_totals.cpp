#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "amounts/AmountText.h"
#include "amounts/IncomeRows.h"
#include "amounts/ThaiAmountWords.h"
#include "model/Error.h"
#include "test_support.h"

using namespace mervane;
using mervane::testing::ErrorText;

namespace mervane {
inline void PrintTo(const Satang& s, std::ostream* os) { *os << s.value << " satang"; }
} // namespace mervane

namespace {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();

// The double an amount field holds for `satang` typed: the nearest one to
// satang / 100, which one correctly rounded division gives below 2^53.
double Typed(std::int64_t satang) { return static_cast<double>(satang) / 100.0; }

// The words of a whole-baht double with the trailing "exact" word cut off.
std::string BahtWordsOnly(double baht)
{
    const std::string exact = "ถ้วน";
    std::string words = AmountToThaiText(baht);
    words.resize(words.size() - exact.size());
    return words;
}

} // namespace

TEST(AmountToSatang, RoundsTheStoredValueHalfUp)
{
    struct Case {
        const char* name;
        double amount;
        std::int64_t satang;
    } const cases[] = {
        {"zero", 0.0, 0},
        {"negative zero", -0.0, 0},
        {"typed", 1234.56, 123456},
        {"typed negative", -1234.5, -123450},
        {"sum residue", 0.1 + 0.2, 30},
        {"exact tie goes up", 0.125, 13},
        {"stored above a tie", 0.005, 1},
        {"stored below a tie", 2.675, 267},
        {"stored below a tie, 1.005", 1.005, 100},
        {"negative below a tie", -2.675, -267},
        {"under half a satang", -0.004, 0},
        {"tiniest", 5e-324, 0},
        {"the fields' limit", 9999999999999.99, 999999999999999},
        {"largest counted", std::nextafter(0x1p56, 0.0), 7205759403792792800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AmountToSatang(c.amount), Satang{c.satang});
    }
    EXPECT_EQ(ErrorText([] { AmountToSatang(0x1p56); }), "The amount is too large to count in satang");
    EXPECT_EQ(ErrorText([] { AmountToSatang(-1e300); }), "The amount is too large to count in satang");
    EXPECT_EQ(ErrorText([] { AmountToSatang(std::numeric_limits<double>::quiet_NaN()); }),
              "The amount is not a finite number");
    EXPECT_EQ(ErrorText([] { AmountToSatang(std::numeric_limits<double>::infinity()); }),
              "The amount is not a finite number");
}

// What a line adds to its total is the amount the clerk typed, which is also
// what the line's own slot prints.
TEST(AmountToSatang, GivesBackEveryTypedAmount)
{
    std::mt19937_64 rng(50);
    std::uniform_int_distribution<int> wholeDigits(0, 13);
    for (int i = 0; i < 100000; ++i) {
        std::int64_t limit = 100;
        for (int d = wholeDigits(rng); d > 0; --d)
            limit *= 10;
        std::int64_t satang = std::uniform_int_distribution<std::int64_t>(0, limit - 1)(rng);
        if (i % 4 == 0)
            satang = -satang;
        const double amount = Typed(satang);
        ASSERT_EQ(AmountToSatang(amount), Satang{satang});
        ASSERT_EQ(AmountText(amount), AmountText(SatangTotal{Satang{satang}})) << satang;
    }
}

TEST(AmountText, OfASatangTotal)
{
    struct Case {
        const char* name;
        SatangTotal total;
        const char* text;
    } const cases[] = {
        {"empty", std::nullopt, ""},
        {"zero", Satang{0}, "0.00"},
        {"a satang", Satang{1}, "0.01"},
        {"less a satang", Satang{-1}, "-0.01"},
        {"tens of satang", Satang{50}, "0.50"},
        {"grouped", Satang{123450}, "1,234.50"},
        {"negative", Satang{-123450}, "-1,234.50"},
        {"fifteen lines at the limit", Satang{14999999999999985}, "149,999,999,999,999.85"},
        {"largest", Satang{kInt64Max}, "92,233,720,368,547,758.07"},
        {"most negative", Satang{kInt64Min}, "-92,233,720,368,547,758.08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AmountText(c.total), c.text);
    }
    EXPECT_EQ(AmountText(SatangTotal{Satang{123456750}}, NumberSeparators{".", ","}), "1.234.567,50");
    EXPECT_EQ(AmountText(SatangTotal{Satang{-123450}}, NumberSeparators{"\u2019", "."}), "-1\u2019234.50");
}

TEST(SatangToThaiText, ReadsExactAmountsADoubleCannotHold)
{
    const std::string nines = "เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้า";
    struct Case {
        const char* name;
        std::int64_t satang;
        std::string words;
    } const cases[] = {
        {"zero", 0, "ศูนย์บาท"},
        {"a satang", 1, "หนึ่งสตางค์"},
        {"less a satang", -1, "ลบหนึ่งสตางค์"},
        {"eleven satang", 11, "สิบเอ็ดสตางค์"},
        {"twenty-one baht", 2100, "ยี่สิบเอ็ดบาทถ้วน"},
        {"one and a satang", 101, "หนึ่งบาทหนึ่งสตางค์"},
        {"ten million million", 1000000000000000, "สิบล้านล้านบาทถ้วน"},
        {"two lines at the limit", 1999999999999998, "สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทเก้าสิบแปดสตางค์"},
        {"fifteen lines at the limit", 14999999999999985,
         "หนึ่งร้อยสี่สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทแปดสิบห้าสตางค์"},
        {"a thousand million million and a satang", 100000000000000001, "หนึ่งพันล้านล้านบาทหนึ่งสตางค์"},
        {"most negative", kInt64Min,
         "ลบเก้าหมื่นสองพันสองร้อยสามสิบสามล้านเจ็ดแสนสองหมื่นสามร้อยหกสิบแปดล้านห้าแสนสี่หมื่นเจ็ดพันเจ็ดร้อยห้าสิบแปด"
         "บาทแปดสตางค์"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SatangToThaiText(Satang{c.satang}), c.words);
    }
}

// The baht and the satang of a count are read as AmountToThaiText reads a
// whole-baht double and a satang-only one, up to the largest counts.
TEST(SatangToThaiText, AgreesWithTheWordsOfItsBahtAndSatang)
{
    // Whole baht below 2^53, where a double still holds every one; every other
    // draw spread over the lengths, the rest over the whole range.
    std::mt19937_64 rng(51);
    std::uniform_int_distribution<int> bahtDigits(1, 15);
    std::uniform_int_distribution<std::int64_t> anyBaht(1, (std::int64_t{1} << 53) - 1);
    for (int i = 0; i < 20000; ++i) {
        std::int64_t baht = anyBaht(rng);
        if (i % 2 == 0) {
            std::int64_t limit = 1;
            for (int d = bahtDigits(rng); d > 0; --d)
                limit *= 10;
            baht = std::uniform_int_distribution<std::int64_t>(1, limit - 1)(rng);
        }
        const std::int64_t satang = std::uniform_int_distribution<std::int64_t>(1, 99)(rng);
        const std::int64_t count = baht * 100 + satang;
        ASSERT_EQ(SatangToThaiText(Satang{count}),
                  BahtWordsOnly(static_cast<double>(baht)) + AmountToThaiText(Typed(satang)))
            << count;
        ASSERT_EQ(SatangToThaiText(Satang{baht * 100}), AmountToThaiText(static_cast<double>(baht))) << count;
        ASSERT_EQ(SatangToThaiText(Satang{-count}), "ลบ" + SatangToThaiText(Satang{count})) << count;
    }
}

namespace {

const char* const kEmptyTotalMessage = "Could not convert variant of type (Null) into type (String)";

std::string WordsOrError(const SatangTotal& taxTotal)
{
    try {
        return TaxTotalInWords(taxTotal);
    } catch (const Error& e) {
        return e.what();
    }
}

// The totals as the program made them before they were kept in satang: the
// lines added as doubles from the integer zero, the amount text of that sum,
// and for the words the sum written with 15 significant digits, read back and
// spelled.
struct OldTotals {
    std::string amountText;
    std::string taxText;
    std::string words; // or the error's message
};

// The old rule added the doubles, and empty absorbed.
Amount AddAmounts(const Amount& a, const Amount& b)
{
    if (!a || !b)
        return std::nullopt;
    return *a + *b;
}

OldTotals OldRule(const std::vector<IncomeSlot>& lines)
{
    Amount amount = 0.0;
    Amount tax = 0.0;
    for (const IncomeSlot& line : lines) {
        tax = AddAmounts(tax, line.TaxAmount);
        amount = AddAmounts(amount, line.Amount);
    }
    OldTotals old{AmountText(amount), AmountText(tax), kEmptyTotalMessage};
    if (tax) {
        char general[40];
        std::snprintf(general, sizeof general, "%.15g", *tax);
        old.words = AmountToThaiText(std::strtod(general, nullptr));
    }
    return old;
}

// The old sum strays from the exact one by at most u times the magnitudes of
// the lines and of the running sums after each addition (u = 2^-53). Below
// 0.004 that cannot reach half a satang, so both the 15-digit text and the
// words of the old rule round back to the exact total.
double OldErrorBound(const std::vector<double>& values)
{
    double magnitudes = 0;
    double running = 0;
    for (const double v : values) {
        magnitudes += std::fabs(v);
        running += v;
        magnitudes += std::fabs(running);
    }
    return std::ldexp(magnitudes, -53);
}

int WholeDigits(std::int64_t satang)
{
    std::uint64_t baht = static_cast<std::uint64_t>(satang < 0 ? -satang : satang) / 100;
    int digits = 1;
    while (baht >= 10) {
        baht /= 10;
        ++digits;
    }
    return digits;
}

// An amount as a clerk might type it: any length up to the fields' limit,
// now and then one of the values that trip floating-point sums, now and then
// negative.
std::int64_t RandomTypedSatang(std::mt19937_64& rng)
{
    static const std::int64_t awkward[] = {10, 20, 29, 30, 1, 100, 101, 267, 268, 1005, 999999999999999, 0};
    std::int64_t satang;
    if (rng() % 6 == 0) {
        satang = awkward[rng() % std::size(awkward)];
    } else {
        std::int64_t limit = 100;
        for (auto d = rng() % 14; d > 0; --d)
            limit *= 10;
        satang = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(limit));
    }
    return rng() % 10 == 0 ? -satang : satang;
}

} // namespace

// The old rule stays the reference wherever it was right: random certificates
// of 1 to 15 lines must print the same two totals and the same words as before
// whenever the old sum was provably within reach of the exact one, and always
// the exact sums of what was typed.
TEST(Totals, MatchTheOldRuleWhereverItWasRightAndAreAlwaysExact)
{
    std::mt19937_64 rng(2675);
    constexpr int kCertificates = 100000;
    int emptyTax = 0, withinReach = 0;
    // Per whole digits of a total: how many totals, how many print differently.
    std::vector<int> totalsByDigits(20), changedByDigits(20);
    std::int64_t smallestChanged = kInt64Max;
    const auto tally = [&](std::int64_t exact, bool changed) {
        const auto digits = static_cast<std::size_t>(WholeDigits(exact));
        ++totalsByDigits[digits];
        if (changed) {
            ++changedByDigits[digits];
            smallestChanged = std::min(smallestChanged, exact < 0 ? -exact : exact);
        }
    };

    for (int n = 0; n < kCertificates; ++n) {
        const auto lineCount = static_cast<int>(rng() % kSlotCount) + 1;
        std::vector<IncomeSlot> lines(static_cast<std::size_t>(lineCount));
        std::vector<double> amounts, taxes;
        std::int64_t exactAmount = 0, exactTax = 0;
        bool taxMissing = false;
        for (IncomeSlot& line : lines) {
            const std::int64_t amount = RandomTypedSatang(rng);
            const std::int64_t tax = RandomTypedSatang(rng);
            line.Amount = Typed(amount);
            exactAmount += amount;
            amounts.push_back(*line.Amount);
            if (rng() % 200 == 0) {
                taxMissing = true;
            } else {
                line.TaxAmount = Typed(tax);
                exactTax += tax;
                taxes.push_back(*line.TaxAmount);
            }
        }

        WorkingState state;
        state.TaxTotal = Satang{0};
        state.AmountTotal = Satang{0};
        for (const IncomeSlot& line : lines)
            AddRowToTotals(state, line);
        const std::string amountText = AmountText(state.AmountTotal);
        const std::string taxText = AmountText(state.TaxTotal);
        const std::string words = WordsOrError(state.TaxTotal);

        ASSERT_EQ(state.AmountTotal, Satang{exactAmount}) << "certificate " << n;
        ASSERT_EQ(amountText, AmountText(SatangTotal{Satang{exactAmount}})) << "certificate " << n;
        if (taxMissing) {
            ++emptyTax;
            ASSERT_EQ(state.TaxTotal, std::nullopt) << "certificate " << n;
            ASSERT_EQ(words, kEmptyTotalMessage);
        } else {
            ASSERT_EQ(state.TaxTotal, Satang{exactTax}) << "certificate " << n;
            ASSERT_EQ(words, SatangToThaiText(Satang{exactTax})) << "certificate " << n;
        }

        const OldTotals old = OldRule(lines);
        const bool amountSame = old.amountText == amountText;
        const bool taxSame = old.taxText == taxText && old.words == words;
        const bool amountsWithin = OldErrorBound(amounts) < 0.004 && WholeDigits(exactAmount) <= 13;
        const bool taxesWithin = taxMissing || (OldErrorBound(taxes) < 0.004 && WholeDigits(exactTax) <= 13);
        if (amountsWithin && taxesWithin) {
            ++withinReach;
            ASSERT_TRUE(amountSame && taxSame) << "certificate " << n << ": " << old.amountText << " / " << amountText
                                               << ", " << old.taxText << " / " << taxText;
        }
        // Lines of one sign never run past their total, so there the bound
        // holds for every total of up to 12 whole digits.
        const auto negative = [](double v) { return v < 0; };
        const bool oneSign = std::none_of(amounts.begin(), amounts.end(), negative)
                             && std::none_of(taxes.begin(), taxes.end(), negative);
        if (oneSign && WholeDigits(exactAmount) <= 12) {
            ASSERT_TRUE(amountSame) << "certificate " << n;
        }
        if (oneSign && WholeDigits(exactTax) <= 12) {
            ASSERT_TRUE(taxSame) << "certificate " << n;
        }
        tally(exactAmount, !amountSame);
        if (!taxMissing)
            tally(exactTax, !taxSame);
    }

    // The figures behind the change, for whoever revisits it.
    std::cout << kCertificates << " certificates, " << emptyTax << " with an empty tax total, " << withinReach
              << " within the old rule's reach (all unchanged)";
    if (smallestChanged != kInt64Max)
        std::cout << "; the smallest total that prints differently now: "
                  << AmountText(SatangTotal{Satang{smallestChanged}});
    std::cout << "\nwhole digits of a total: totals / printing differently now\n";
    for (std::size_t d = 1; d < totalsByDigits.size(); ++d)
        if (totalsByDigits[d])
            std::cout << "  " << d << ": " << totalsByDigits[d] << " / " << changedByDigits[d] << "\n";
}
