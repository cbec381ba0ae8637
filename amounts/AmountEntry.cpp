#include "amounts/AmountEntry.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace mervane {

namespace {

constexpr std::string_view kNoBreakSpace = "\u00A0";
constexpr std::string_view kNarrowNoBreakSpace = "\u202F";
constexpr std::string_view kRightSingleQuote = "\u2019";

// The white space of Unicode (the separator categories and the control codes
// that act as blanks), which is what a locale may group digits with.
bool IsUnicodeSpace(char32_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680
           || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The next character of UTF-8 text, or nullopt for a broken sequence, which
// then is not taken for white space.
std::optional<char32_t> NextCharacter(std::string_view s, std::size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i++]);
    if (lead < 0x80)
        return lead;
    int more = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (; more > 0; --more, ++i) {
        if (i == s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
            return std::nullopt;
        c = (c << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    return c;
}

bool IsBlank(std::string_view separator)
{
    for (std::size_t i = 0; i < separator.size();) {
        const std::optional<char32_t> c = NextCharacter(separator, i);
        if (!c || !IsUnicodeSpace(*c))
            return false;
    }
    return true;
}

void AddOnce(std::vector<std::string>& spellings, std::string_view s)
{
    if (s.empty() || std::find(spellings.begin(), spellings.end(), s) != spellings.end())
        return;
    spellings.emplace_back(s);
}

struct AcceptedSeparators {
    std::vector<std::string> decimals;
    std::vector<std::string> thousands;
};

AcceptedSeparators SeparatorsFor(AmountGrammar grammar, bool thousandsOption, const NumberSeparators& system)
{
    AcceptedSeparators accepted;
    AddOnce(accepted.decimals, system.decimal);
    if (grammar == AmountGrammar::Editing && !thousandsOption) {
        // Without the option the clerk's comma or point is the decimal point,
        // whichever the system writes.
        AddOnce(accepted.decimals, ",");
        AddOnce(accepted.decimals, ".");
    } else {
        accepted.thousands = ThousandsSpellings(system.thousands);
    }
    return accepted;
}

// The length of the longest spelling that starts at `i`, or 0. Sets `partial`
// when the text ends inside a spelling: the clerk may be halfway through it.
std::size_t MatchAt(std::string_view text, std::size_t i, const std::vector<std::string>& spellings, bool& partial)
{
    const std::string_view rest = text.substr(i);
    std::size_t best = 0;
    for (const std::string& s : spellings) {
        if (rest.starts_with(s))
            best = std::max(best, s.size());
        else if (rest.size() < s.size() && std::string_view(s).starts_with(rest))
            partial = true;
    }
    return best;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The digits of the text without its sign and separators.
struct AmountDigits {
    std::string whole;
    std::string cents;
    bool pointSeen = false;
};

// Reads digits and separators from `i` on; a state when the text cannot be
// read to its end.
std::optional<EntryState> ReadDigits(std::string_view text, std::size_t i, const AcceptedSeparators& separators,
                                     AmountDigits& digits)
{
    bool partial = false;
    while (i < text.size()) {
        const char c = text[i];
        if (IsAsciiDigit(c)) {
            if (digits.pointSeen) {
                if (digits.cents.size() == 2)
                    return EntryState::Invalid; // a third decimal
                digits.cents += c;
            } else {
                digits.whole += c;
            }
            ++i;
            continue;
        }
        if (!digits.pointSeen) {
            if (const std::size_t n = MatchAt(text, i, separators.decimals, partial)) {
                digits.pointSeen = true;
                i += n;
                continue;
            }
            // A thousands separator only ever follows a digit before the point.
            if (!digits.whole.empty())
                if (const std::size_t n = MatchAt(text, i, separators.thousands, partial)) {
                    i += n;
                    continue;
                }
        }
        return partial ? EntryState::Intermediate : EntryState::Invalid;
    }
    return std::nullopt;
}

// Beyond this the amount text, which keeps 15 significant digits, could not
// show the cents exactly.
bool TooManyWholeDigits(const std::string& whole)
{
    const std::size_t firstSignificant = std::min(whole.find_first_not_of('0'), whole.size());
    return whole.size() - firstSignificant > static_cast<std::size_t>(kMaxAmountWholeDigits);
}

// The nearest double to the decimal number, as a C-locale reading of
// "-whole.cents" gives it; never "-0".
double ValueOf(bool negative, const AmountDigits& digits)
{
    const std::string canonical =
        (negative ? "-" : "") + (digits.whole.empty() ? std::string("0") : digits.whole) + "." + digits.cents;
    double value = 0;
    std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    return value == 0 ? 0.0 : value;
}

} // namespace

std::vector<std::string> ThousandsSpellings(std::string_view separator)
{
    std::vector<std::string> spellings;
    AddOnce(spellings, separator);
    if (spellings.empty())
        return spellings;
    if (IsBlank(separator)) {
        AddOnce(spellings, " ");
        AddOnce(spellings, kNoBreakSpace);
        AddOnce(spellings, kNarrowNoBreakSpace);
    }
    if (separator == kRightSingleQuote)
        AddOnce(spellings, "'");
    return spellings;
}

AmountEntry ScanAmountEntry(std::string_view text, AmountGrammar grammar, bool thousandsOption,
                            const NumberSeparators& separators)
{
    const bool negative = text.starts_with('-');
    AmountDigits digits;
    if (const std::optional<EntryState> stopped =
            ReadDigits(text, negative ? 1 : 0, SeparatorsFor(grammar, thousandsOption, separators), digits))
        return {*stopped, std::nullopt};
    if (TooManyWholeDigits(digits.whole))
        return {EntryState::Invalid, std::nullopt};
    if (digits.whole.empty() && digits.cents.empty()) {
        // "-" and a lone point are on the way to a number; nothing is empty.
        return {(negative || digits.pointSeen) ? EntryState::Intermediate : EntryState::Acceptable, std::nullopt};
    }
    return {EntryState::Acceptable, ValueOf(negative, digits)};
}

} // namespace mervane
