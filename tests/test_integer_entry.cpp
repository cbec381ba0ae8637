/*
 * Tests two integer readers. ParseInt32 takes a whole string as an optionally signed run of ASCII
 * decimal digits within the 32-bit signed range, and returns no value for anything else.
 * ScanInt32Entry grades a partly typed field as Acceptable, Intermediate or Invalid and returns
 * its value alongside.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "model/IntegerEntry.h"

namespace mervane {
namespace {

// The range ends are 2147483647 and -2147483648; the rows probe one step past each.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(ParseInt32, SignedDecimalWithinThe32BitRange)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<std::int32_t> value;
    } const cases[] = {
        {"zero", "0", 0},
        {"plus sign", "+5", 5},
        {"minus zero", "-0", 0},
        {"leading zeros", "0002147483647", kMax},
        {"top of the range", "2147483647", kMax},
        {"bottom of the range", "-2147483648", kMin},
        {"one above the top", "2147483648", std::nullopt},
        {"plus one above the top", "+2147483648", std::nullopt},
        {"one below the bottom", "-2147483649", std::nullopt},
        {"far too many digits", "99999999999999999999", std::nullopt},
        {"empty", "", std::nullopt},
        {"sign alone", "-", std::nullopt},
        {"two signs", "+-1", std::nullopt},
        {"blank around", " 5", std::nullopt},
        {"grouped", "1,000", std::nullopt},
        {"hexadecimal", "0x1F", std::nullopt},
        {"exponent", "1e3", std::nullopt},
        {"Thai digit", "\xE0\xB9\x95", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Leading zeros are allowed, so thirteen characters can still give the top value. Blanks,
        // grouping, hexadecimal, exponents and non-ASCII digits all give no value.
        EXPECT_EQ(c.value, ParseInt32(c.text));
    }
}

// The spin edit asks key by key; the empty field is allowed and stands for
// no number.
TEST(ScanInt32Entry, TypingStates)
{
    struct Case {
        const char* name;
        const char* text;
        EntryState state;
        std::optional<std::int32_t> value;
    } const cases[] = {
        {"empty field", "", EntryState::Acceptable, std::nullopt},
        {"minus on the way to a number", "-", EntryState::Intermediate, std::nullopt},
        {"plus on the way to a number", "+", EntryState::Intermediate, std::nullopt},
        {"number", "-15", EntryState::Acceptable, -15},
        {"leading zeros", "007", EntryState::Acceptable, 7},
        {"bottom of the range", "-2147483648", EntryState::Acceptable, kMin},
        {"out of range refused as typed", "2147483648", EntryState::Invalid, std::nullopt},
        {"second sign", "--7", EntryState::Invalid, std::nullopt},
        {"sign after a digit", "1-", EntryState::Invalid, std::nullopt},
        {"letter", "12a", EntryState::Invalid, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A lone sign is Intermediate, but digits out of range or a misplaced sign or letter are
        // Invalid with no value. An empty field is Acceptable and holds no value.
        const Int32Entry entry = ScanInt32Entry(c.text);
        EXPECT_EQ(c.state, entry.state);
        EXPECT_EQ(c.value, entry.value);
    }
}

} // namespace
} // namespace mervane
