/*
 * Computes and tests the check digit of a 13-digit identification number; HasWrongCheckDigit
 * filters out anything but thirteen digits first, so it never reaches IdCheckDigit's throw.
 */
#include "model/IdNumber.h"

#include <algorithm>
#include <stdexcept>

namespace mervane {

namespace {

constexpr std::size_t kIdLength = 13;

bool allDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

int IdCheckDigit(std::string_view firstTwelve)
{
    if (firstTwelve.size() != kIdLength - 1 || !allDigits(firstTwelve))
        throw std::invalid_argument("IdCheckDigit takes twelve digits");
    int sum = 0;
    for (std::size_t i = 0; i < firstTwelve.size(); ++i)
        sum += (firstTwelve[i] - '0') * static_cast<int>(kIdLength - i);
    // Position i is weighted 13 - i, so 13 for the first digit and 2 for the twelfth; a remainder
    // of 0 yields 1, of 1 yields 0, of 3 yields 8.
    return (11 - sum % 11) % 10;
}

bool HasWrongCheckDigit(std::string_view number)
{
    if (number.size() != kIdLength || !allDigits(number))
        return false;
    return IdCheckDigit(number.substr(0, kIdLength - 1)) != number.back() - '0';
}

} // namespace mervane
