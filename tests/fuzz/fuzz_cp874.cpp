// The code page 874 codec. Every byte has a character, so any bytes decode and
// encode back unchanged. Any UTF-8 text encodes exactly when each of its
// characters is in the table below, written out from the code page's published
// layout, one byte per character, and decodes back to itself; anything else,
// and any text that is not UTF-8, is refused with mervane::Error.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "model/Cp874.h"
#include "model/Error.h"

using namespace mervane;

namespace {

// Strict UTF-8: shortest form only, no surrogates, nothing past U+10FFFF.
std::optional<std::vector<char32_t>> DecodeUtf8(const std::string& s)
{
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int extra;
        char32_t c;
        char32_t min;
        if (b0 < 0x80) {
            extra = 0, c = b0, min = 0;
        } else if ((b0 & 0xE0) == 0xC0) {
            extra = 1, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            extra = 3, c = b0 & 0x07, min = 0x10000;
        } else {
            return std::nullopt;
        }
        if (s.size() - i <= static_cast<std::size_t>(extra))
            return std::nullopt; // cut short
        for (int k = 1; k <= extra; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80)
                return std::nullopt;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return std::nullopt;
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

bool UndefinedByte(unsigned b)
{
    return (b >= 0x81 && b <= 0x84) || (b >= 0x86 && b <= 0x90) || (b >= 0x98 && b <= 0x9F) || (b >= 0xDB && b <= 0xDE)
           || b >= 0xFC;
}

bool InCodePage(char32_t c)
{
    if (c < 0x80 || c == 0x20AC || c == 0x2026 || c == 0x00A0 || c == 0x2022 || c == 0x2013 || c == 0x2014)
        return true;
    if (c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D)
        return true;
    if ((c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E3F && c <= 0x0E5B))
        return true;
    // The stand-ins for the undefined bytes, and only for those.
    return c >= kCp874UndefinedBase + 0x80 && c <= kCp874UndefinedBase + 0xFF
           && UndefinedByte(static_cast<unsigned>(c - kCp874UndefinedBase));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string decoded = Cp874ToUtf8(bytes);
    FUZZ_CHECK(DecodeUtf8(decoded).has_value());
    FUZZ_CHECK(DecodeUtf8(decoded)->size() == bytes.size());
    FUZZ_CHECK(Utf8ToCp874(decoded) == bytes);

    // The same input read as UTF-8 text.
    const std::optional<std::vector<char32_t>> chars = DecodeUtf8(bytes);
    bool encodable = chars.has_value();
    if (chars)
        for (const char32_t c : *chars)
            encodable = encodable && InCodePage(c);
    std::string encoded;
    try {
        encoded = Utf8ToCp874(bytes);
    } catch (const Error&) {
        FUZZ_CHECK(!encodable);
        return 0;
    }
    FUZZ_CHECK(encodable);
    FUZZ_CHECK(encoded.size() == chars->size());
    for (std::size_t k = 0; k < encoded.size(); ++k)
        if ((*chars)[k] < 0x80)
            FUZZ_CHECK(static_cast<unsigned char>(encoded[k]) == (*chars)[k]);
    FUZZ_CHECK(Cp874ToUtf8(encoded) == bytes);
    return 0;
}
