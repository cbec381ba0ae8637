#pragma once
#include <string_view>

namespace mervane {

// The 13-digit citizen and tax identification numbers end in a check digit:
// the first twelve digits weighted 13 down to 2 and summed, and the check
// digit (11 - sum mod 11) mod 10. It catches a single mistyped digit and most
// swapped neighbours, which is what goes wrong when a number is copied by hand.

// The check digit of twelve ASCII digits; `firstTwelve` must be exactly that.
int IdCheckDigit(std::string_view firstTwelve);

// True only for thirteen ASCII digits whose last is not the check digit of the
// others. Anything else (empty, shorter, longer, other characters) is not a
// number this rule speaks about, so it is never called wrong here.
bool HasWrongCheckDigit(std::string_view number);

} // namespace mervane
