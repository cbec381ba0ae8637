/*
 * Decodes UTF-8 a character at a time without throwing: At reads the character starting at a byte
 * offset, Before walks back to a lead byte and reuses At, and Length steps through At. A malformed
 * byte is taken alone as U+FFFD, so each step moves at least one byte.
 */
#include "returns/Utf8.h"

namespace mervane::utf8 {

Decoded At(std::string_view text, std::size_t pos)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80)
        return {lead, 1};
    std::size_t length = 0;
    char32_t c = 0;
    // Starting at 0xC2 sends 0xC0 and 0xC1 to U+FFFD.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return {U'\uFFFD', 1};
    }
    if (pos + length > text.size())
        return {U'\uFFFD', 1};
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return {U'\uFFFD', 1};
        c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    return {c, length};
}

char32_t Before(std::string_view text, std::size_t pos)
{
    if (pos == 0)
        return 0;
    std::size_t start = pos - 1;
    // Stops at most four bytes back, the longest character.
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const Decoded d = At(text, start);
    // For "a\x80" at 2, start reaches 0 and 'a' ends at 1, not 2, so the stray byte gives U+FFFD.
    return start + d.length == pos ? d.c : U'\uFFFD';
}

std::size_t Length(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += At(text, pos).length)
        ++count;
    return count;
}

bool IsDigit(char32_t c) { return (c >= U'0' && c <= U'9') || (c >= U'\u0E50' && c <= U'\u0E59'); }

} // namespace mervane::utf8
