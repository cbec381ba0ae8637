#include "model/Dates.h"

#include <cctype>

namespace mervane {

DateFormat ThaiDateFormat() { return DateFormat{"d/M/yyyy", 543}; }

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

DateFormat DateFormatFromPattern(const std::string& localePattern)
{
    // Whatever the locale does with the year (yy, y, yyyy), the page always
    // shows four digits: a two-digit year on a tax document is ambiguous.
    std::string out;
    bool yearWritten = false;
    for (const DatePatternToken& token : TokenizeDatePattern(localePattern)) {
        switch (token.kind) {
        case DatePatternToken::Kind::Year:
            if (!yearWritten)
                out += "yyyy";
            yearWritten = true;
            break;
        case DatePatternToken::Kind::Day:
        case DatePatternToken::Kind::Month:
            out.append(token.text.size() >= 2 ? 2 : 1, token.text[0]);
            break;
        case DatePatternToken::Kind::Literal:
            out += token.text;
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
    auto number = [](int v, std::size_t width) {
        std::string s = std::to_string(v);
        if (s.size() < width)
            s.insert(0, width - s.size(), '0');
        return s;
    };
    std::string out;
    for (const DatePatternToken& token : TokenizeDatePattern(format.pattern)) {
        const std::size_t width = token.text.size() >= 2 ? 2 : 1; // "d" or "dd", "M" or "MM"
        switch (token.kind) {
        case DatePatternToken::Kind::Day:
            out += number(day, width);
            break;
        case DatePatternToken::Kind::Month:
            out += number(month, width);
            break;
        case DatePatternToken::Kind::Year:
            out += number(year, 4);
            break;
        case DatePatternToken::Kind::Literal:
            out += token.text;
            break;
        }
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

std::optional<std::chrono::year_month_day> ParseIsoDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    const int y = std::stoi(text.substr(0, 4));
    const unsigned m = static_cast<unsigned>(std::stoi(text.substr(5, 2)));
    const unsigned d = static_cast<unsigned>(std::stoi(text.substr(8, 2)));
    const std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!ymd.ok())
        return std::nullopt;
    return ymd;
}

} // namespace mervane
