#pragma once
#include <string>

#include "model/Certificate.h"

namespace mervane {

// The system's thousands and decimal separators; Thai settings by default.
struct NumberSeparators {
    std::string thousands = ",";
    std::string decimal = ".";
};

// What an amount field takes: at most this many digits before the decimal
// point and two after it. Larger sums of several lines still display.
inline constexpr int kMaxAmountWholeDigits = 13;

// How many decimals the shortest decimal text that reads back as `value` has:
// 1 for 0.1, 3 for 12345.678, 0 for 1e20. `value` must be finite.
int DecimalPlaces(double value);

// The display form ",0.00;-,0.00": grouped integer part, exactly two decimals,
// a leading "-" for negatives, the empty text for an empty amount.
std::string AmountText(const Amount& amount, const NumberSeparators& separators = {});

// The same display form for a total kept in whole satang; empty for an empty
// total. Exact at any size, where a double would lose the satang.
std::string AmountText(const SatangTotal& total, const NumberSeparators& separators = {});

// The amount in whole satang, rounded half up on the double's exact binary
// value, as its words are (an exact tie goes up, 2.675 stored just below its
// tie gives 267). For every amount an amount field takes, that is the number
// the clerk typed, and what its amount text prints. Throws mervane::Error for
// NaN, infinities and amounts of 2^56 baht or more, whose satang would not
// fit in 64 bits.
Satang AmountToSatang(double value);

} // namespace mervane
