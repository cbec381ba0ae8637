/*
 * Parses a signed 32-bit decimal number, and grades partly typed text for an editor that may be
 * left empty: ScanInt32Entry settles the empty text and a lone sign itself and hands everything
 * else to ParseInt32.
 */
#include "model/IntegerEntry.h"

#include <limits>

namespace mervane {

std::optional<std::int32_t> ParseInt32(std::string_view text)
{
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    // The empty text, or a sign with no digit after it, is no number.
    if (i == text.size())
        return std::nullopt;
    std::int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing; leading
        // zeros never get this far.
        if (magnitude > kMax + 1)
            return std::nullopt;
    }
    // The loop's limit of kMax + 1 lets 2147483648 through so that "-2147483648" can reach here;
    // this range check then refuses "+2147483648".
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < kMin || value > kMax)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

Int32Entry ScanInt32Entry(std::string_view text)
{
    if (text.empty())
        return {EntryState::Acceptable, std::nullopt};
    if (text == "+" || text == "-")
        return {EntryState::Intermediate, std::nullopt};
    if (const std::optional<std::int32_t> value = ParseInt32(text))
        return {EntryState::Acceptable, value};
    // A run of digits past the 32-bit range is Invalid, not Intermediate, since typing on cannot
    // bring it back.
    return {EntryState::Invalid, std::nullopt};
}

} // namespace mervane
