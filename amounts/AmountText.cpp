#include "amounts/AmountText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "model/Error.h"

namespace mervane {

namespace {

// Decimal digits of the value brought to the nearest hundredth, half up, on
// its 15 significant digits rather than on the binary value, so that the
// residue of a sum (0.1 + 0.2 = 0.30000000000000004) never decides it. A
// month's batch writes tens of thousands of amounts; they are built in place.
struct Hundredths {
    // The integer part without leading zeros (at least "0"), then the two
    // decimals; a double's integer part has at most 309 digits.
    std::array<char, 320> digits;
    std::size_t length = 0;
    std::string_view integerPart() const { return {digits.data(), length - 2}; }
    std::string_view decimals() const { return {digits.data() + length - 2, 2}; }
};

__extension__ using Wide = unsigned __int128;

// The 15 significant digits of a magnitude from 1 to below 10^15, every
// amount a field takes, and the power of ten of the first, as printf's
// "%.14e" rounds them (half to even on the exact binary value), worked out
// in integers; false for any other magnitude.
bool fifteenDigits(double magnitude, char (&significant)[15], int& exponent)
{
    static constexpr std::array<double, 16> kPowers{1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    if (!(magnitude >= 1 && magnitude < kPowers[15]))
        return false;
    int e = 0;
    while (magnitude >= kPowers[static_cast<std::size_t>(e) + 1])
        ++e;
    // magnitude = mantissa / 2^shift exactly, the mantissa of 53 bits; below
    // 2^50 the shift is at least 3.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    const int shift = 1075 - static_cast<int>(bits >> 52);
    std::uint64_t scale = 1;
    for (int i = e; i < 14; ++i)
        scale *= 10;
    const Wide scaled = Wide{mantissa} * scale; // below 2^53 * 10^14 < 2^100
    auto digits = static_cast<std::uint64_t>(scaled >> shift);
    const Wide rest = scaled & ((Wide{1} << shift) - 1);
    const Wide half = Wide{1} << (shift - 1);
    if (rest > half || (rest == half && (digits & 1) != 0))
        ++digits;
    if (digits == 1'000'000'000'000'000) {
        digits /= 10;
        ++e;
    }
    for (int i = 14; i >= 0; --i) {
        significant[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    exponent = e;
    return true;
}

Hundredths hundredths(double magnitude)
{
    Hundredths h;
    if (magnitude == 0) {
        std::memcpy(h.digits.data(), "000", 3);
        h.length = 3;
        return h;
    }
    char significant[15];
    int exponent = 0;
    if (!fifteenDigits(magnitude, significant, exponent)) {
        // "d.dddddddddddddde+XX", rounded as printf rounds.
        char text[40];
        const auto end = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 14).ptr;
        significant[0] = text[0];
        std::memcpy(significant + 1, text + 2, 14);
        std::from_chars(text + 17 + (text[17] == '+'), end, exponent);
    }
    // Digit at 10^k is significant[exponent - k] when in range.
    auto digitAt = [&](int k) -> char {
        const int i = exponent - k;
        return (i >= 0 && i < 15) ? significant[i] : '0';
    };
    const int top = exponent > 0 ? exponent : 0;
    // From 10^top down to 10^-2, one place spare in front for a carry.
    char* const all = h.digits.data() + 1;
    std::size_t n = 0;
    for (int k = top; k >= -2; --k)
        all[n++] = digitAt(k);
    char* first = all;
    if (digitAt(-3) >= '5') {
        std::size_t i = n;
        while (i > 0 && all[i - 1] == '9')
            all[--i] = '0';
        if (i > 0) {
            ++all[i - 1];
        } else {
            *--first = '1';
            ++n;
        }
    }
    // Leading zeros of the integer part go, all but the last before the point.
    std::size_t skip = 0;
    while (skip + 3 < n && first[skip] == '0')
        ++skip;
    std::memmove(h.digits.data(), first + skip, n - skip);
    h.length = n - skip;
    return h;
}

// The display form of a magnitude already brought to whole satang.
std::string JoinAmountText(bool negative, std::string_view integerPart, std::string_view decimals,
                           const NumberSeparators& separators)
{
    std::string out;
    const std::size_t n = integerPart.size();
    out.reserve(1 + n + (n / 3) * separators.thousands.size() + separators.decimal.size() + decimals.size());
    if (negative)
        out.push_back('-');
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += separators.thousands;
        out.push_back(integerPart[i]);
    }
    out += separators.decimal;
    out += decimals;
    return out;
}

} // namespace

std::string AmountText(const Amount& amount, const NumberSeparators& separators)
{
    if (!amount)
        return {};
    const double value = *amount;
    if (!std::isfinite(value))
        throw Error("The amount is not a finite number");
    const Hundredths h = hundredths(std::fabs(value));
    const bool negative = value < 0 && !(h.integerPart() == "0" && h.decimals() == "00");
    return JoinAmountText(negative, h.integerPart(), h.decimals(), separators);
}

std::string AmountText(const SatangTotal& total, const NumberSeparators& separators)
{
    if (!total)
        return {};
    const std::uint64_t magnitude = total->magnitude();
    const char decimals[] = {static_cast<char>('0' + magnitude % 100 / 10), static_cast<char>('0' + magnitude % 10)};
    char integerPart[24];
    const auto end = std::to_chars(integerPart, integerPart + sizeof integerPart, magnitude / 100).ptr;
    return JoinAmountText(total->value < 0, std::string_view(integerPart, static_cast<std::size_t>(end - integerPart)),
                          std::string_view(decimals, 2), separators);
}

Satang AmountToSatang(double value)
{
    if (!std::isfinite(value))
        throw Error("The amount is not a finite number");
    const double magnitude = std::fabs(value);
    if (!(magnitude < 0x1p56))
        throw Error("The amount is too large to count in satang");

    // printf and to_chars round exact ties to even, and scaling by 100 in
    // floating point rounds before the tie is seen, so the double is taken
    // apart as mantissa * 2^exponent and the satang are worked out in integers.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = static_cast<int>(bits >> 52);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }

    std::uint64_t satang = 0;
    if (exponent >= 0) {
        satang = (mantissa << exponent) * 100; // below 2^56 * 100 < 2^63
    } else if (const int k = -exponent; k < 62) {
        // From 62 on, mantissa * 100 < 2^60 lies below the half and rounds to 0.
        const std::uint64_t scaled = mantissa * 100;
        satang = scaled >> k;
        if ((scaled & ((std::uint64_t{1} << k) - 1)) >= std::uint64_t{1} << (k - 1))
            ++satang;
    }
    const auto count = static_cast<std::int64_t>(satang);
    return Satang{value < 0 ? -count : count};
}

int DecimalPlaces(double value)
{
    // Shortest round-trip form in fixed notation: the digits a person wrote,
    // not the binary value's long expansion. Either end of the double range
    // takes a little over 300 characters.
    if (!std::isfinite(value))
        throw Error("Cannot count the decimals of a number that is not finite");
    std::array<char, 400> text;
    const auto end = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed).ptr;
    const char* point = std::find(text.data(), end, '.');
    return point == end ? 0 : static_cast<int>(end - point - 1);
}

} // namespace mervane
