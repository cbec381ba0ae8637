#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervane {

// A calendar date, or empty when nothing was entered.
using DateValue = std::optional<std::chrono::year_month_day>;

// Thai tax documents are dated in the Buddhist era: the Gregorian year plus 543.
inline constexpr int kBuddhistEraOffset = 543;

// The Thai name of month 1 to 12: "มกราคม" to "ธันวาคม".
const char* ThaiMonthName(unsigned month);

// How a locale writes a short date. The pattern uses d, dd, M, MM, yyyy (any other
// character is copied); yearOffset is added to the Gregorian year
// (kBuddhistEraOffset for the Thai convention).
struct DateFormat {
    std::string pattern = "d/M/yyyy";
    int yearOffset = kBuddhistEraOffset;
};

// A short-date pattern in pieces: a field is a run of one of the letters d, M
// or y ("dd", "M", "yyyy"); a literal is everything between two fields, to be
// written (and typed) as it is.
struct DatePatternToken {
    enum class Kind { Literal, Day, Month, Year };
    Kind kind = Kind::Literal;
    std::string text; // the field's letters, or the literal's characters
    bool isField() const { return kind != Kind::Literal; }
    bool operator==(const DatePatternToken&) const = default;
};

// The pattern's fields and literals in order; literals come out whole, so two
// fields with nothing between them are neighbours in the list.
std::vector<DatePatternToken> TokenizeDatePattern(std::string_view pattern);

// Thai convention: d/M/yyyy in the Buddhist era, as Thai Windows shows it.
DateFormat ThaiDateFormat();

// Turns a locale's short pattern (such as "M/d/yy") into a DateFormat with a
// four-digit Gregorian year.
DateFormat DateFormatFromPattern(const std::string& localePattern);

// The date's short text; the empty text for an empty date.
std::string ShortDateText(const DateValue& date, const DateFormat& format = ThaiDateFormat());

// The four-digit year a clerk means by two digits: the year ending in them
// that lies nearest the current one (half a century back at most), in the same
// era as both. For 2569: 67 gives 2567, 99 gives 2599, 19 gives 2519.
int ExpandTwoDigitYear(int twoDigits, int currentYear);

// No certificate of today is dated in a Buddhist year below this one; such a
// year is most likely the Christian one typed where the Buddhist is meant.
inline constexpr int kLowestLikelyBuddhistYear = 2400;

// The year `date` shows in `format`: the Gregorian year plus the era's offset.
int ShownYear(const std::chrono::year_month_day& date, const DateFormat& format);

// When `date`, shown in the Buddhist era, carries a year below
// kLowestLikelyBuddhistYear: the date with that year taken as the Christian
// one, which is what the clerk most likely meant ("31/1/2026" shown as 2569).
// Nullopt for an empty date, for one in a likely year, for a format of another
// era, and when the meant date does not exist (29 February).
DateValue LikelyMeantDate(const DateValue& date, const DateFormat& format);

// Reads "YYYY-MM-DD" strictly (a real calendar date); nullopt otherwise.
std::optional<std::chrono::year_month_day> ParseIsoDate(const std::string& text);

} // namespace mervane
