#include "model/DateEntry.h"

#include <optional>

namespace mervane {

namespace {

using Kind = DatePatternToken::Kind;

// How far the text has been read, and the numbers found in it so far.
struct DateReader {
    std::string_view text;
    std::size_t pos = 0;
    int day = 0;
    int month = 0;
    int year = 0;

    bool atEnd() const { return pos == text.size(); }
};

// A literal must be typed as it is. A verdict when the text stops or differs
// inside it; nullopt when all of it is there.
std::optional<EntryState> ReadLiteral(DateReader& r, std::string_view literal)
{
    for (const char c : literal) {
        if (r.atEnd())
            return EntryState::Intermediate;
        if (r.text[r.pos] != c)
            return EntryState::Invalid;
        ++r.pos;
    }
    return std::nullopt;
}

struct FieldDigits {
    int count = 0;
    int number = 0;
};

FieldDigits ReadDigits(DateReader& r, int width)
{
    FieldDigits digits;
    while (!r.atEnd() && digits.count < width && r.text[r.pos] >= '0' && r.text[r.pos] <= '9') {
        digits.number = digits.number * 10 + (r.text[r.pos] - '0');
        ++digits.count;
        ++r.pos;
    }
    return digits;
}

// Reads one field. `followedByField`: the next piece of the pattern is a field
// too, so only the width ends this one. `last`: nothing of the pattern follows.
// A verdict when reading stops here; nullopt to go on.
std::optional<EntryState> ReadField(DateReader& r, Kind kind, bool followedByField, bool last, int currentEraYear)
{
    const int width = kind == Kind::Year ? 4 : 2;
    const FieldDigits digits = ReadDigits(r, width);
    if (digits.count == 0)
        return r.atEnd() ? EntryState::Intermediate : EntryState::Invalid;
    // Clerks often write a year short ("15/3/67"); it is read in the era the
    // field shows, and written out in full once the field is left.
    const bool shortYear = kind == Kind::Year && r.atEnd() && digits.count == 2 && last;
    const bool complete = !r.atEnd() || digits.count == width || shortYear;
    if (kind == Kind::Year) {
        if (!r.atEnd() && digits.count < width)
            return EntryState::Invalid;
        r.year = shortYear ? ExpandTwoDigitYear(digits.number, currentEraYear) : digits.number;
    } else {
        const int top = kind == Kind::Day ? 31 : 12;
        if (digits.number > top || (complete && digits.number == 0)
            || (followedByField && !r.atEnd() && digits.count < width))
            return EntryState::Invalid;
        (kind == Kind::Day ? r.day : r.month) = digits.number;
    }
    if (r.atEnd() && (!complete || !last))
        return EntryState::Intermediate;
    return std::nullopt;
}

// The numbers read as a calendar date.
DateEntry RealDate(const DateReader& r, int yearOffset)
{
    const int gregorianYear = r.year - yearOffset;
    if (gregorianYear < 1 || gregorianYear > 9999)
        return {EntryState::Intermediate, std::nullopt};
    const std::chrono::year_month_day ymd{std::chrono::year{gregorianYear},
                                          std::chrono::month{static_cast<unsigned>(r.month)},
                                          std::chrono::day{static_cast<unsigned>(r.day)}};
    if (!ymd.ok())
        return {EntryState::Intermediate, std::nullopt}; // 31/2: the clerk may still be correcting the day
    return {EntryState::Acceptable, ymd};
}

} // namespace

DateEntry ScanShortDate(std::string_view text, const DateFormat& format, int currentYear)
{
    if (text.empty())
        return {EntryState::Acceptable, std::nullopt};

    const std::vector<DatePatternToken> tokens = TokenizeDatePattern(format.pattern);
    DateReader reader{text};
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        const DatePatternToken& token = tokens[t];
        const bool last = t + 1 == tokens.size();
        const std::optional<EntryState> stopped =
            token.isField()
                ? ReadField(reader, token.kind, !last && tokens[t + 1].isField(), last, currentYear + format.yearOffset)
                : ReadLiteral(reader, token.text);
        if (stopped)
            return {*stopped, std::nullopt};
    }
    if (!reader.atEnd())
        return {EntryState::Invalid, std::nullopt};
    return RealDate(reader, format.yearOffset);
}

} // namespace mervane
