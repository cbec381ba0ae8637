#include "model/Dates.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace mervane {

DateFormat ThaiDateFormat() { return DateFormat{"d/M/yyyy", kBuddhistEraOffset}; }

const char* ThaiMonthName(unsigned month)
{
    static constexpr std::array<const char*, 12> kNames{"มกราคม",  "กุมภาพันธ์", "มีนาคม",  "เมษายน", "พฤษภาคม",  "มิถุนายน",
                                                        "กรกฎาคม", "สิงหาคม",  "กันยายน", "ตุลาคม",  "พฤศจิกายน", "ธันวาคม"};
    return kNames.at(month - 1);
}

std::vector<DatePatternToken> TokenizeDatePattern(std::string_view pattern)
{
    auto kindOf = [](char c) {
        switch (c) {
        case 'd':
            return DatePatternToken::Kind::Day;
        case 'M':
            return DatePatternToken::Kind::Month;
        case 'y':
            return DatePatternToken::Kind::Year;
        default:
            return DatePatternToken::Kind::Literal;
        }
    };
    std::vector<DatePatternToken> tokens;
    for (std::size_t i = 0; i < pattern.size();) {
        const DatePatternToken::Kind kind = kindOf(pattern[i]);
        // A field is a run of its one letter; a literal runs up to the next field.
        auto continues = [&](char c) {
            return kind == DatePatternToken::Kind::Literal ? kindOf(c) == kind : c == pattern[i];
        };
        std::size_t end = i + 1;
        while (end < pattern.size() && continues(pattern[end]))
            ++end;
        tokens.push_back({kind, std::string(pattern.substr(i, end - i))});
        i = end;
    }
    return tokens;
}

namespace {

// The one character between a numeric locale's fields ("/", ".", "-"), with
// the blanks some locales put after it ("yyyy. MM. dd.") left out: every
// character of the pattern has to be typed, and a space is easily missed.
// Nothing when the text between the fields is not such a character.
std::optional<char> separatorOf(std::string_view literal)
{
    while (!literal.empty() && literal.front() == ' ')
        literal.remove_prefix(1);
    while (!literal.empty() && literal.back() == ' ')
        literal.remove_suffix(1);
    if (literal.size() != 1)
        return std::nullopt;
    const unsigned char c = static_cast<unsigned char>(literal[0]);
    if (c >= 0x80 || !std::ispunct(c) || c == '\'')
        return std::nullopt;
    return literal[0];
}

} // namespace

DateFormat DateFormatFromPattern(const std::string& localePattern)
{
    // The field takes digits only, so the pattern must be numeric: in the
    // locale's order of day, month and year, joined by its separator, or by
    // "/" where the locale writes the month as a name ("d MMM yyyy") or joins
    // the fields by something else. Whatever the locale does with the year
    // (yy, y, yyyy), four digits are shown: a two-digit year on a tax
    // document is ambiguous.
    struct Field {
        DatePatternToken::Kind kind;
        std::size_t width; // 1 or 2 for day and month
    };
    std::vector<Field> fields;
    std::vector<std::string> between; // the literal before each field but the first
    std::string pending;
    bool names = false;
    for (const DatePatternToken& token : TokenizeDatePattern(localePattern)) {
        if (token.kind == DatePatternToken::Kind::Literal) {
            pending += token.text;
            continue;
        }
        const bool isName = token.kind != DatePatternToken::Kind::Year && token.text.size() >= 3;
        const bool weekday = isName && token.kind == DatePatternToken::Kind::Day;
        names = names || (isName && !weekday);
        const bool repeated =
            std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return f.kind == token.kind; });
        if (weekday || repeated) {
            pending.clear();
            continue;
        }
        if (!fields.empty())
            between.push_back(pending);
        pending.clear();
        fields.push_back({token.kind, std::min<std::size_t>(token.text.size(), 2)});
    }

    char separator = '/';
    if (fields.size() == 3 && !names) {
        const std::optional<char> first = separatorOf(between[0]);
        if (first && first == separatorOf(between[1]))
            separator = *first;
    }
    if (fields.size() != 3) {
        fields = {
            {DatePatternToken::Kind::Day, 1}, {DatePatternToken::Kind::Month, 1}, {DatePatternToken::Kind::Year, 4}};
    }
    // A month written as a name becomes a number as wide as the day.
    std::size_t dayWidth = 1;
    for (const Field& f : fields)
        if (f.kind == DatePatternToken::Kind::Day)
            dayWidth = f.width;
    std::string out;
    for (const Field& f : fields) {
        if (!out.empty())
            out += separator;
        switch (f.kind) {
        case DatePatternToken::Kind::Year:
            out += "yyyy";
            break;
        case DatePatternToken::Kind::Day:
            out.append(f.width, 'd');
            break;
        case DatePatternToken::Kind::Month:
            out.append(names ? dayWidth : f.width, 'M');
            break;
        case DatePatternToken::Kind::Literal:
            break;
        }
    }
    return DateFormat{out, 0};
}

std::string ShortDateText(const DateValue& date, const DateFormat& format)
{
    if (!date || !date->ok())
        return {};
    const int day = static_cast<int>(static_cast<unsigned>(date->day()));
    const int month = static_cast<int>(static_cast<unsigned>(date->month()));
    const int year = static_cast<int>(date->year()) + format.yearOffset;
    std::string out;
    out.reserve(format.pattern.size() + 4);
    auto number = [&out](int v, std::size_t width) {
        char digits[16];
        const auto length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits);
        if (length < width)
            out.append(width - length, '0');
        out.append(digits, length);
    };
    // The pattern's fields and literals as TokenizeDatePattern cuts them,
    // walked in place: every date of a batch passes here.
    const std::string_view pattern = format.pattern;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const bool field = c == 'd' || c == 'M' || c == 'y';
        std::size_t end = i + 1;
        while (end < pattern.size()
               && (field ? pattern[end] == c : pattern[end] != 'd' && pattern[end] != 'M' && pattern[end] != 'y'))
            ++end;
        const std::size_t width = end - i >= 2 ? 2 : 1; // "d" or "dd", "M" or "MM"
        if (c == 'd')
            number(day, width);
        else if (c == 'M')
            number(month, width);
        else if (c == 'y')
            number(year, 4);
        else
            out.append(pattern.substr(i, end - i));
        i = end;
    }
    return out;
}

int ExpandTwoDigitYear(int twoDigits, int currentYear)
{
    int year = currentYear - currentYear % 100 + twoDigits;
    if (year > currentYear + 50)
        year -= 100;
    else if (year < currentYear - 50)
        year += 100;
    return year;
}

int ShownYear(const std::chrono::year_month_day& date, const DateFormat& format)
{
    return static_cast<int>(date.year()) + format.yearOffset;
}

DateValue LikelyMeantDate(const DateValue& date, const DateFormat& format)
{
    if (!date || format.yearOffset != kBuddhistEraOffset)
        return std::nullopt;
    const int shown = ShownYear(*date, format);
    if (shown >= kLowestLikelyBuddhistYear)
        return std::nullopt;
    const std::chrono::year_month_day meant{std::chrono::year{shown}, date->month(), date->day()};
    if (!meant.ok())
        return std::nullopt;
    return meant;
}

std::optional<std::chrono::year_month_day> ParseIsoDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    auto value = [&text](std::size_t from, std::size_t count) {
        int v = 0;
        for (std::size_t i = from; i < from + count; ++i)
            v = v * 10 + (text[i] - '0');
        return v;
    };
    const int y = value(0, 4);
    const unsigned m = static_cast<unsigned>(value(5, 2));
    const unsigned d = static_cast<unsigned>(value(8, 2));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

} // namespace mervane
