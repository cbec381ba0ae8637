// The amount in words against a plain spelling written out here: groups of six
// digits joined by "ล้าน", each group read digit by digit with its place name.

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "amounts/ThaiAmountWords.h"
#include "model/Error.h"

using namespace mervane;

namespace {

__extension__ typedef unsigned __int128 Whole;

const std::array<std::string, 10> kDigit = {"", "หนึ่ง", "สอง", "สาม", "สี่", "ห้า", "หก", "เจ็ด", "แปด", "เก้า"};
const std::array<std::string, 6> kPlace = {"", "สิบ", "ร้อย", "พัน", "หมื่น", "แสน"};

// One group below a million. A one in the units reads "เอ็ด" when any digit
// stands before it, in this group or a higher one; a one in the tens is just
// "สิบ" and a two there "ยี่สิบ".
std::string Group(unsigned group, bool digitsBefore)
{
    std::string out;
    for (int place = 5; place >= 0; --place) {
        unsigned scale = 1;
        for (int k = 0; k < place; ++k)
            scale *= 10;
        const unsigned d = group / scale % 10;
        if (d == 0)
            continue;
        if (place == 1)
            out += (d == 1 ? "" : d == 2 ? "ยี่" : kDigit[d]) + kPlace[1];
        else if (place == 0 && d == 1 && (digitsBefore || group >= 10))
            out += "เอ็ด";
        else
            out += kDigit[d] + kPlace[static_cast<std::size_t>(place)];
    }
    return out;
}

std::string WholeWords(Whole n)
{
    if (n < 1'000'000)
        return Group(static_cast<unsigned>(n), false);
    return WholeWords(n / 1'000'000) + "ล้าน" + Group(static_cast<unsigned>(n % 1'000'000), true);
}

std::string Expected(bool negative, Whole baht, unsigned satang)
{
    if (baht == 0 && satang == 0)
        return "ศูนย์บาท";
    std::string out = negative ? "ลบ" : "";
    if (baht != 0)
        out += WholeWords(baht) + "บาท";
    out += satang == 0 ? "ถ้วน" : Group(satang, false) + "สตางค์";
    return out;
}

std::string ExpectedSatang(std::int64_t count)
{
    const std::uint64_t magnitude =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    return Expected(count < 0, magnitude / 100, static_cast<unsigned>(magnitude % 100));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);

    // Any count of satang a 64-bit total can hold.
    const auto count = provider.ConsumeIntegral<std::int64_t>();
    FUZZ_CHECK(SatangToThaiText(Satang{count}) == ExpectedSatang(count));

    // The same count as a double, where a double is near enough to it that
    // rounding to the satang gives it back.
    const std::int64_t small = count % (std::int64_t{1} << 52);
    FUZZ_CHECK(AmountToThaiText(static_cast<double>(small) / 100.0) == ExpectedSatang(small));

    // Any double: NaN and infinities are refused; one of 2^56 or more is a
    // whole number of baht, spelt here for those below 2^127.
    const auto amount = std::bit_cast<double>(provider.ConsumeIntegral<std::uint64_t>());
    std::string words;
    try {
        words = AmountToThaiText(amount);
    } catch (const Error&) {
        FUZZ_CHECK(!std::isfinite(amount));
        return 0;
    }
    FUZZ_CHECK(std::isfinite(amount));
    const double magnitude = std::fabs(amount);
    if (magnitude >= 0x1p56 && magnitude < 0x1p127)
        FUZZ_CHECK(words == Expected(amount < 0, static_cast<Whole>(magnitude), 0));
    return 0;
}
