/*
 * Checks the thirteen-digit identity check digit. IdCheckDigit computes the digit from exactly
 * twelve ASCII digits and throws std::invalid_argument for anything else. HasWrongCheckDigit
 * returns true only for a thirteen-digit string whose last digit differs from the computed one,
 * and false for every other input, however malformed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "model/IdNumber.h"

namespace mervane {
namespace {

struct CheckCase {
    const char* name;
    std::string number;
    // This is the expected result of HasWrongCheckDigit, not a validity test, so malformed numbers
    // expect false.
    bool wrong;
};

class CheckDigitTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckDigitTest, WarnsOnlyAboutThirteenDigitsWithAWrongLastDigit)
{
    // The number is streamed so a failure shows its row. For 1234567890121, weights 13 down to 2
    // give 13+24+33+40+45+48+49+48+45+0+3+4 = 352, which is 0 modulo 11, so the digit is (11 - 0)
    // % 10 = 1, matching the last digit.
    EXPECT_EQ(HasWrongCheckDigit(GetParam().number), GetParam().wrong) << GetParam().number;
}

// The final lambda turns each row's name into the test's name suffix, so the names must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Numbers, CheckDigitTest,
    ::testing::Values(
        CheckCase{"valid", "1234567890121", false}, CheckCase{"last_digit_off", "1234567890123", true},
        CheckCase{"company_number", "0105551234567", false}, CheckCase{"citizen_number", "3100500123458", false},
        CheckCase{"neighbours_swapped", "3100500123548", true},
        // A sum of 0 modulo 11 gives 11, whose check digit is 1.
        CheckCase{"sum_divisible_by_eleven", "0000000000001", false},
        CheckCase{"sum_divisible_by_eleven_wrong", "0000000000000", true},
        // A sum of 1 modulo 11 gives 10, whose check digit is 0.
        CheckCase{"remainder_one", "0000000000060", false}, CheckCase{"remainder_one_wrong", "0000000000061", true},
        CheckCase{"empty", "", false}, CheckCase{"ten_digit_tax_number", "1234567890", false},
        CheckCase{"twelve_digits", "123456789012", false}, CheckCase{"fourteen_digits", "12345678901210", false},
        CheckCase{"letter_inside", "12345678901a1", false}, CheckCase{"space_inside", "123456789012 ", false},
        // Thai digits are not ASCII digits: another rule refuses them.
        CheckCase{"thai_digits", "\u0E51\u0E52\u0E53\u0E54\u0E55\u0E56\u0E57\u0E58\u0E59\u0E50\u0E51\u0E52\u0E51",
                  false}),
    [](const ::testing::TestParamInfo<CheckCase>& row) { return std::string(row.param.name); });

TEST(CheckDigit, WeightsThirteenDownToTwo)
{
    // Each position alone: a 1 there sums to its weight.
    for (int position = 0; position < 12; ++position) {
        std::string twelve(12, '0');
        twelve[static_cast<std::size_t>(position)] = '1';
        const int weight = 13 - position;
        // A 1 at position 11 weighs 2, so the digit is (11 - 2) % 10 = 9; at position 2 it weighs
        // 11, giving (11 - 0) % 10 = 1.
        EXPECT_EQ(IdCheckDigit(twelve), (11 - weight % 11) % 10) << twelve;
    }
}

TEST(CheckDigit, RefusesAnythingButTwelveDigits)
{
    // A thirteen-digit string is refused here too, since IdCheckDigit takes only the digits before
    // the check digit.
    for (const char* bad : {"", "12345678901", "1234567890123", "12345678901x"})
        EXPECT_THROW(IdCheckDigit(bad), std::invalid_argument) << bad;
}

} // namespace
} // namespace mervane
