#include "tools/CertificateJson.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "amounts/AmountText.h"
#include "amounts/IncomeRows.h"
#include "model/Cp874.h"
#include "model/Error.h"
#include "model/OneLineText.h"

namespace mervane {

namespace {

// "08, 13, 14 and 15", from the slot table.
std::string slotsWithDescription()
{
    std::vector<std::string> keys;
    for (const SlotInfo& info : kSlotTable)
        if (info.hasDesp)
            keys.push_back(SlotKey(info.number));
    std::string list;
    for (std::size_t i = 0; i < keys.size(); ++i)
        list += (i == 0 ? "" : i + 1 == keys.size() ? " and " : ", ") + keys[i];
    return list;
}

// QLineEdit's default maxLength, which the windows' text fields keep.
constexpr qsizetype kMaxTextUnits = 32767;

bool isLineBreakOrControl(char32_t c) { return IsLineBreak(c) || IsControl(c); }

std::string codePoint(char32_t c)
{
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

class Reader {
public:
    Reader(const std::string& file, std::size_t index) : prefix_(file + ": certificate " + std::to_string(index) + ": ")
    {}

    [[noreturn]] void fail(const std::string& field, const std::string& message) const
    {
        throw Error(prefix_ + field + ": " + message);
    }

    std::string text(const QJsonValue& v, const std::string& field) const
    {
        if (!v.isString())
            fail(field, "expected text");
        const QString s = v.toString();
        // Counted as the windows count, in UTF-16 units; a longer text could
        // never be typed there, and a huge one would exhaust the fill.
        if (s.size() > kMaxTextUnits)
            fail(field, "is " + std::to_string(s.size()) + " characters long; the windows take at most "
                            + std::to_string(kMaxTextUnits));
        // Every text prints on one line; a line break or other control
        // character would be dropped or run the words together.
        for (const char32_t c : s.toUcs4()) {
            switch (OneLineTextFault(c)) {
            case OneLineFault::None:
                break;
            case OneLineFault::LineBreak:
            case OneLineFault::Control:
                fail(field,
                     "contains " + codePoint(c) + ", a line break or control character; texts print on one line");
            // The certificate is single bytes of code page 874; a character
            // without one would print as an empty box.
            case OneLineFault::OutsideCodePage:
                fail(field,
                     "contains " + codePoint(c) + ", a character outside code page 874; the page cannot print it");
            }
        }
        return s.toStdString();
    }

    Amount amount(const QJsonValue& v, const std::string& field) const
    {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        if (!v.isDouble())
            fail(field, "expected a number or null");
        const double d = v.toDouble();
        // A batch takes what the windows' amount fields take, so that every
        // line prints exactly the figure that was added into the totals.
        if (!(std::fabs(d) < std::pow(10.0, kMaxAmountWholeDigits)))
            fail(field, "has more than " + std::to_string(kMaxAmountWholeDigits) + " digits before the decimal point");
        if (DecimalPlaces(d) > 2)
            fail(field, "has more than two decimals");
        return d;
    }

    std::int32_t whole(const QJsonValue& v, const std::string& field, double min, double max) const
    {
        if (!v.isDouble())
            fail(field, "expected a whole number");
        const double d = v.toDouble();
        if (d != std::floor(d))
            fail(field, "expected a whole number");
        if (d < min || d > max) {
            char range[64];
            std::snprintf(range, sizeof range, "out of range (%.0f to %.0f)", min, max);
            fail(field, range);
        }
        return static_cast<std::int32_t>(d);
    }

    int choice(const QJsonValue& v, const std::string& field, int max) const
    {
        if (v.isNull())
            return 0;
        return whole(v, field, 1, max);
    }

    DateValue date(const QJsonValue& v, const std::string& field) const
    {
        if (v.isNull() || v.isUndefined())
            return std::nullopt;
        if (!v.isString())
            fail(field, "expected a date \"YYYY-MM-DD\" or null");
        const auto d = ParseIsoDate(v.toString().toStdString());
        const std::string quoted = "\"" + PrintableText(v.toString()) + "\"";
        if (!d)
            fail(field, quoted + " is not a date \"YYYY-MM-DD\"");
        // The date fields take four-digit years; year 0 would print as a
        // Buddhist year of three digits.
        if (static_cast<int>(d->year()) < 1000)
            fail(field, quoted + " has a year outside 1000 to 9999");
        return d;
    }

    void slot(const QJsonValue& v, const std::string& key, const SlotInfo& info, IncomeSlot& s) const
    {
        const std::string base = "Slots." + key;
        if (!v.isObject())
            fail(base, "expected an object");
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string k = it.key().toStdString();
            const std::string field = base + "." + PrintableText(it.key());
            if (k == "Date")
                s.Date = date(it.value(), field);
            else if (k == "Amount")
                s.Amount = amount(it.value(), field);
            else if (k == "TaxAmount")
                s.TaxAmount = amount(it.value(), field);
            else if (k == "Desp" && info.hasDesp)
                s.Desp = text(it.value(), field);
            else if (k == "Desp")
                fail(field, "this line has no description (only slots " + slotsWithDescription() + " have one)");
            else
                fail(field, "unknown key");
        }
    }

    InputCertificate certificate(const QJsonValue& v, const ProfileRecord& profile) const
    {
        if (!v.isObject())
            throw Error(prefix_ + "expected an object");
        InputCertificate input;
        Certificate& c = input.certificate;
        c.BookNo = profile.bookNo;
        c.RunNo = profile.runNo;
        constexpr double lo = std::numeric_limits<std::int32_t>::min();
        constexpr double hi = std::numeric_limits<std::int32_t>::max();
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            const std::string k = it.key().toStdString();
            const QJsonValue& val = it.value();
            if (k == "PayeeName")
                c.PayeeName = text(val, k);
            else if (k == "PayeeAddress")
                c.PayeeAddress = text(val, k);
            else if (k == "PayeeTaxNo")
                c.PayeeTaxNo = text(val, k);
            else if (k == "PayeeIdNo")
                c.PayeeIdNo = text(val, k);
            else if (k == "DateOut")
                c.DateOut = date(val, k);
            else if (k == "BookNo")
                c.BookNo = whole(val, k, lo, hi);
            else if (k == "RunNo") {
                c.RunNo = whole(val, k, lo, hi);
                input.hasRunNo = true;
            } else if (k == "TaxType")
                c.TaxType = choice(val, k, 7);
            else if (k == "PayerCondition")
                c.PayerCondition = choice(val, k, 4);
            else if (k == "ConditionText")
                c.ConditionText = text(val, k);
            else if (k == "Slots") {
                if (!val.isObject())
                    fail(k, "expected an object keyed \"01\" to \"15\"");
                const QJsonObject slotObject = val.toObject();
                for (auto s = slotObject.begin(); s != slotObject.end(); ++s) {
                    const std::string key = PrintableText(s.key());
                    // Exactly two digits: toInt alone would take "+1" and " 2".
                    const bool digits =
                        key.size() == 2 && key[0] >= '0' && key[0] <= '9' && key[1] >= '0' && key[1] <= '9';
                    const int n = digits ? (key[0] - '0') * 10 + (key[1] - '0') : 0;
                    if (n < 1 || n > kSlotCount)
                        fail("Slots." + key, "unknown slot (slots are \"01\" to \"15\")");
                    slot(s.value(), key, slotInfo(n), c.slot(n));
                }
            } else
                fail(PrintableText(it.key()), "unknown key");
        }
        return input;
    }

private:
    std::string prefix_;
};

// A certificate read straight from its bytes, for the batch of plain
// certificates a month brings: QJsonDocument and the walk for repeated keys
// cost a batch most of its reading. It takes only what it can read to the
// same certificate they would, and nothing that is wrong; anything else
// (a fault, a repeated key, an escape it does not resolve, a number it cannot
// convert exactly) it leaves to them, and they name it.
class QuickReader {
public:
    explicit QuickReader(std::string_view json) : p_(json.data()), end_(json.data() + json.size()) {}

    bool certificate(const ProfileRecord& profile, InputCertificate& input)
    {
        Certificate& c = input.certificate;
        c.BookNo = profile.bookNo;
        c.RunNo = profile.runNo;
        static constexpr std::array<std::string_view, 11> kKeys{
            "PayeeName", "PayeeAddress",   "PayeeTaxNo",    "PayeeIdNo", "DateOut", "BookNo",
            "RunNo",     "PayerCondition", "ConditionText", "TaxType",   "Slots"};
        unsigned seen = 0;
        const bool read = object([&](std::string_view key) {
            const auto found = std::find(kKeys.begin(), kKeys.end(), key);
            const auto index = static_cast<unsigned>(found - kKeys.begin());
            if (found == kKeys.end() || (seen & (1u << index)))
                return false;
            seen |= 1u << index;
            switch (index) {
            case 0:
                return text(c.PayeeName);
            case 1:
                return text(c.PayeeAddress);
            case 2:
                return text(c.PayeeTaxNo);
            case 3:
                return text(c.PayeeIdNo);
            case 4:
                return date(c.DateOut);
            case 5:
                return whole(c.BookNo, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
            case 6:
                input.hasRunNo = true;
                return whole(c.RunNo, std::numeric_limits<std::int32_t>::min(),
                             std::numeric_limits<std::int32_t>::max());
            case 7:
                return choice(c.PayerCondition, 4);
            case 8:
                return text(c.ConditionText);
            case 9:
                return choice(c.TaxType, 7);
            default:
                return incomeSlots(c);
            }
        });
        skipSpace();
        return read && p_ == end_;
    }

private:
    void skipSpace()
    {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r'))
            ++p_;
    }

    bool next(char c)
    {
        skipSpace();
        if (p_ == end_ || *p_ != c)
            return false;
        ++p_;
        return true;
    }

    // `member` reads the value of each key in turn.
    template <typename Member>
    bool object(Member member)
    {
        if (!next('{'))
            return false;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        for (;;) {
            std::string& key = keys_[depth_];
            if (!next('"') || !string(key) || !next(':'))
                return false;
            skipSpace();
            ++depth_;
            const bool read = member(std::string_view(key));
            --depth_;
            if (!read)
                return false;
            skipSpace();
            if (p_ == end_)
                return false;
            const char c = *p_++;
            if (c == '}')
                return true;
            if (c != ',')
                return false;
        }
    }

    bool incomeSlots(Certificate& c)
    {
        unsigned seen = 0;
        return object([&](std::string_view key) {
            const bool digits = key.size() == 2 && key[0] >= '0' && key[0] <= '9' && key[1] >= '0' && key[1] <= '9';
            const int n = digits ? (key[0] - '0') * 10 + (key[1] - '0') : 0;
            if (n < 1 || n > kSlotCount || (seen & (1u << n)))
                return false;
            seen |= 1u << n;
            return slot(slotInfo(n), c.slot(n));
        });
    }

    bool slot(const SlotInfo& info, IncomeSlot& s)
    {
        unsigned seen = 0;
        return object([&](std::string_view key) {
            unsigned index = 0;
            if (key == "Date")
                index = 1;
            else if (key == "Amount")
                index = 2;
            else if (key == "TaxAmount")
                index = 4;
            else if (key == "Desp" && info.hasDesp)
                index = 8;
            if (index == 0 || (seen & index))
                return false;
            seen |= index;
            switch (index) {
            case 1:
                return date(s.Date);
            case 2:
                return amount(s.Amount);
            case 4:
                return amount(s.TaxAmount);
            default:
                return text(s.Desp);
            }
        });
    }

    bool null()
    {
        if (end_ - p_ < 4 || std::string_view(p_, 4) != "null")
            return false;
        p_ += 4;
        return true;
    }

    // A JSON string after its opening quote, as UTF-8, when it is one a text
    // may hold: well-formed UTF-8 (no overlong forms, surrogates or code
    // points past U+10FFFF), escapes that resolve to whole characters, every
    // character one a text may hold, and no more UTF-16 units than the
    // windows take.
    bool string(std::string& out)
    {
        out.clear();
        qsizetype units = 0;
        for (;;) {
            // Printable ASCII and the Thai block, nearly all of a batch's text.
            const char* const run = p_;
            while (p_ != end_) {
                const auto b = static_cast<unsigned char>(*p_);
                if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
                    ++p_;
                } else if (b == 0xE0 && end_ - p_ >= 3 && isThai(p_[1], p_[2])) {
                    p_ += 3;
                } else {
                    break;
                }
                ++units;
            }
            out.append(run, p_);
            if (p_ == end_)
                return false;
            const auto b = static_cast<unsigned char>(*p_++);
            if (b == '"')
                return units <= kMaxTextUnits;
            char32_t c = 0;
            if (b == '\\') {
                if (!escaped(c))
                    return false;
            } else if (!utf8(b, c)) {
                return false;
            }
            if (OneLineTextFault(c) != OneLineFault::None)
                return false;
            units += c < 0x10000 ? 1 : 2;
            AppendUtf8(out, c);
        }
    }

    // U+0E01 to U+0E3A and U+0E3F to U+0E5B after their lead byte 0xE0.
    static bool isThai(char second, char third)
    {
        const auto s = static_cast<unsigned char>(second);
        const auto t = static_cast<unsigned char>(third);
        return (s == 0xB8 && ((t >= 0x81 && t <= 0xBA) || t == 0xBF)) || (s == 0xB9 && t >= 0x80 && t <= 0x9B);
    }

    // The character of a sequence whose lead byte `b` is taken.
    bool utf8(unsigned char b, char32_t& c)
    {
        std::ptrdiff_t length = 0;
        unsigned char lowest = 0x80;
        unsigned char highest = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            length = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            length = 2;
            lowest = b == 0xE0 ? 0xA0 : 0x80;
            highest = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            length = 3;
            lowest = b == 0xF0 ? 0x90 : 0x80;
            highest = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (end_ - p_ < length)
            return false;
        for (std::ptrdiff_t k = 0; k < length; ++k) {
            const auto t = static_cast<unsigned char>(*p_++);
            if (t < (k == 0 ? lowest : 0x80) || t > (k == 0 ? highest : 0xBF))
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        return true;
    }

    // The character of an escape whose backslash is taken; only \", \\, \/
    // and \u, the others stand for control characters.
    bool escaped(char32_t& c)
    {
        if (p_ == end_)
            return false;
        const char e = *p_++;
        if (e == '"' || e == '\\' || e == '/') {
            c = static_cast<unsigned char>(e);
            return true;
        }
        if (e != 'u' || !hex4(c) || (c >= 0xDC00 && c <= 0xDFFF))
            return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            char32_t low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                return false;
            p_ += 2;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        return true;
    }

    bool hex4(char32_t& c)
    {
        if (end_ - p_ < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            const char h = *p_++;
            const int digit = h >= '0' && h <= '9'   ? h - '0'
                              : h >= 'a' && h <= 'f' ? h - 'a' + 10
                              : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            c = c * 16 + static_cast<char32_t>(digit);
        }
        return true;
    }

    bool text(std::string& out) { return next('"') && string(out); }

    // The number as QJsonDocument reads it: a whole number through a 64-bit
    // integer where it fits (so "-0" is 0), anything else as the nearest
    // double; false for what is no JSON number or does not fit a double.
    bool number(double& value)
    {
        const char* const start = p_;
        auto digits = [this] {
            const char* const from = p_;
            while (p_ != end_ && *p_ >= '0' && *p_ <= '9')
                ++p_;
            return p_ != from;
        };
        if (p_ != end_ && *p_ == '-')
            ++p_;
        if (p_ != end_ && *p_ == '0')
            ++p_;
        else if (!digits())
            return false;
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            integer = false;
            if (!digits())
                return false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            integer = false;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-'))
                ++p_;
            if (!digits())
                return false;
        }
        if (integer) {
            std::int64_t n = 0;
            if (const auto [end, ec] = std::from_chars(start, p_, n); ec == std::errc() && end == p_) {
                value = static_cast<double>(n);
                return true;
            }
        }
        const auto [end, ec] = std::from_chars(start, p_, value);
        return ec == std::errc() && end == p_ && std::isfinite(value);
    }

    bool amount(Amount& out)
    {
        if (null()) {
            out.reset();
            return true;
        }
        double d = 0;
        if (!number(d) || !(std::fabs(d) < std::pow(10.0, kMaxAmountWholeDigits)) || DecimalPlaces(d) > 2)
            return false;
        out = d;
        return true;
    }

    bool whole(std::int32_t& out, double min, double max)
    {
        double d = 0;
        if (!number(d) || d != std::floor(d) || d < min || d > max)
            return false;
        out = static_cast<std::int32_t>(d);
        return true;
    }

    bool choice(int& out, int max)
    {
        if (null()) {
            out = 0;
            return true;
        }
        std::int32_t n = 0;
        if (!whole(n, 1, max))
            return false;
        out = n;
        return true;
    }

    bool date(DateValue& out)
    {
        if (null()) {
            out.reset();
            return true;
        }
        std::string& text = keys_.back();
        if (!next('"') || !string(text))
            return false;
        const std::optional<std::chrono::year_month_day> d = ParseIsoDate(text);
        // Four-digit years only: year 0 would print as a Buddhist year of
        // three digits.
        if (!d || static_cast<int>(d->year()) < 1000)
            return false;
        out = d;
        return true;
    }

    const char* p_;
    const char* const end_;
    // The key being read at each depth, and the last for a date's text.
    std::array<std::string, 4> keys_;
    std::size_t depth_ = 0;
};

std::string position(const QByteArray& json, int offset)
{
    int line = 1;
    int column = 1;
    for (int i = 0; i < offset && i < json.size(); ++i) {
        const auto byte = static_cast<unsigned char>(json[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) { // count characters, not UTF-8 bytes
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// A JSON string after its opening quote, through its closing one, for both
// the walk over a whole document and the reader that only skips a batch's
// strings: `take` gives the next byte (-1 at the end); `plain` gets each byte
// written as itself and `escaped` the one after each backslash, reading
// through `take` what more it needs (the digits of \u). A backslash never
// ends the string, whatever follows it. False at an early end.
template <typename Take, typename Plain, typename Escaped>
bool walkString(Take take, Plain plain, Escaped escaped)
{
    for (int c = take(); c != '"'; c = take()) {
        if (c == -1)
            return false;
        if (c != '\\') {
            plain(static_cast<char>(c));
            continue;
        }
        const int e = take();
        if (e == -1)
            return false;
        escaped(static_cast<char>(e));
    }
    return true;
}

// QJsonDocument keeps only one of two equal keys and turns an escaped lone
// surrogate into U+FFFD, both without a word, so the page would print other
// than what was written. This walk over text that QJsonDocument has already
// accepted finds both, with the field they are in.
class RawWalk {
public:
    RawWalk(const QByteArray& json, const std::string& fileName) : json_(json), fileName_(fileName) {}

    void run() { value(); }

private:
    // An object's key, or an array's index when index >= 0.
    struct Step {
        std::string key;
        qsizetype index = -1;
    };

    char at() const { return pos_ < json_.size() ? json_[pos_] : '\0'; }

    void skipSpace()
    {
        while (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r')
            ++pos_;
    }

    // "certificate N: A.B" as the reader names fields.
    std::string where() const
    {
        std::size_t first = 0;
        std::string out = fileName_ + ": ";
        if (!path_.empty() && path_[0].index < 0 && path_[0].key == "certificates") {
            if (path_.size() < 2)
                return out + "certificates: ";
            out += "certificate " + std::to_string(path_[1].index + 1) + ": ";
            first = 2;
        } else {
            out += "certificate 1: ";
        }
        for (std::size_t i = first; i < path_.size(); ++i) {
            out += i == first ? "" : ".";
            out += path_[i].index >= 0 ? std::to_string(path_[i].index)
                                       : PrintableText(QString::fromStdString(path_[i].key));
        }
        return out + ": ";
    }

    [[noreturn]] void fail(const std::string& message) const { throw Error(where() + message); }

    void value()
    {
        skipSpace();
        if (at() == '{')
            object();
        else if (at() == '[')
            array();
        else if (at() == '"')
            string();
        else
            while (pos_ < json_.size() && !std::strchr(",]} \t\n\r", at()))
                ++pos_;
        skipSpace();
    }

    void object()
    {
        ++pos_;
        skipSpace();
        std::set<std::string> keys;
        while (at() == '"') {
            std::string key = string();
            path_.push_back({std::move(key)});
            if (!keys.insert(path_.back().key).second)
                fail("appears twice; give each key once");
            skipSpace();
            ++pos_; // ':'
            value();
            path_.pop_back();
            if (at() == ',') {
                ++pos_;
                skipSpace();
            }
        }
        ++pos_; // '}'
    }

    void array()
    {
        ++pos_;
        skipSpace();
        path_.push_back({{}, 0});
        while (at() != ']' && pos_ < json_.size()) {
            value();
            if (at() == ',') {
                ++pos_;
                ++path_.back().index;
            }
        }
        path_.pop_back();
        ++pos_; // ']'
    }

    unsigned hex4()
    {
        const QByteArray digits = json_.mid(pos_, 4);
        pos_ += 4;
        return digits.toUInt(nullptr, 16);
    }

    // The text with its escapes resolved, as UTF-8.
    std::string string()
    {
        ++pos_;
        std::string out;
        walkString([this]() -> int { return pos_ < json_.size() ? static_cast<unsigned char>(json_[pos_++]) : -1; },
                   [&out](char c) { out += c; }, [this, &out](char e) { unescape(e, out); });
        return out;
    }

    // The character of the escape whose backslash and letter `e` are read.
    void unescape(char e, std::string& out)
    {
        if (e != 'u') {
            const char* const from = "bfnrt";
            const char* const to = "\b\f\n\r\t";
            const char* const found = std::strchr(from, e);
            out += found && e ? to[found - from] : e;
            return;
        }
        auto lone = [this](unsigned unit) {
            char code[128];
            std::snprintf(code, sizeof code, "contains \\u%04x, half of a UTF-16 surrogate pair without the other half",
                          unit);
            fail(code);
        };
        char32_t c = hex4();
        if (c >= 0xDC00 && c <= 0xDFFF)
            lone(c);
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (json_.mid(pos_, 2) != "\\u")
                lone(c);
            pos_ += 2;
            const unsigned low = hex4();
            if (low < 0xDC00 || low > 0xDFFF)
                lone(c);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        }
        out += QString::fromUcs4(&c, 1).toStdString();
    }

    const QByteArray& json_;
    const std::string& fileName_;
    qsizetype pos_ = 0;
    std::vector<Step> path_;
};

} // namespace

std::string PrintableText(const QString& text)
{
    // Every field's name passes here as a certificate is read, whether or not
    // it is ever shown: most hold nothing to escape.
    const bool plain = std::none_of(text.begin(), text.end(),
                                    [](QChar c) { return c.isSurrogate() || isLineBreakOrControl(c.unicode()); });
    if (plain)
        return text.toStdString();
    std::string out;
    for (const char32_t c : text.toUcs4()) {
        if (!isLineBreakOrControl(c)) {
            out += QString::fromUcs4(&c, 1).toStdString();
            continue;
        }
        char code[16];
        if (c == '\n' || c == '\t' || c == '\r')
            std::snprintf(code, sizeof code, "\\%c", c == '\n' ? 'n' : c == '\t' ? 't' : 'r');
        else
            std::snprintf(code, sizeof code, c <= 0xFF ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(c));
        out += code;
    }
    return out;
}

std::vector<InputCertificate> ParseCertificatesJson(const QByteArray& json, const std::string& fileName,
                                                    const ProfileRecord& profile)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(fileName + ":" + position(json, error.offset) + ": " + error.errorString().toStdString());
    if (!doc.isObject())
        throw Error(fileName + ": expected a certificate object or {\"certificates\": [...]}");
    RawWalk(json, fileName).run();

    const QJsonObject top = doc.object();
    std::vector<InputCertificate> out;
    if (top.contains("certificates")) {
        if (top.size() != 1)
            throw Error(fileName + ": beside \"certificates\" no other key is allowed");
        const QJsonValue list = top.value("certificates");
        if (!list.isArray())
            throw Error(fileName + ": \"certificates\" must be an array");
        const QJsonArray array = list.toArray();
        if (array.isEmpty())
            throw Error(fileName + ": \"certificates\" is empty; there is nothing to print");
        out.reserve(static_cast<std::size_t>(array.size()));
        for (qsizetype i = 0; i < array.size(); ++i)
            out.push_back(Reader(fileName, static_cast<std::size_t>(i) + 1).certificate(array[i], profile));
    } else {
        out.push_back(Reader(fileName, 1).certificate(top, profile));
    }
    return out;
}

namespace {

// The input's bytes one at a time through a small buffer, capturing those of
// one value at a time.
class ByteStream {
public:
    explicit ByteStream(QIODevice& input) : input_(input) {}

    // The next byte, or -1 at the end.
    int peek() { return at_ < size_ ? static_cast<unsigned char>(buffer_.constData()[at_]) : refill(); }
    int take()
    {
        const int c = peek();
        if (c >= 0)
            ++at_;
        return c;
    }
    void skipSpace()
    {
        for (int c = peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = peek())
            take();
    }
    // Through the closing quote of a string whose opening one is taken, as
    // walkString reads it: a backslash never ends it. Scanned a buffer at a
    // time, for the long texts of a batch; false at an early end.
    bool skipString()
    {
        for (;;) {
            if (peek() < 0)
                return false;
            const char* const from = buffer_.constData() + at_;
            const char* const end = buffer_.constData() + buffer_.size();
            const char* p = from;
            while (p != end && *p != '"' && *p != '\\')
                ++p;
            at_ += p - from;
            if (p == end)
                continue;
            ++at_;
            if (*p == '"')
                return true;
            if (take() < 0)
                return false;
        }
    }
    void capture()
    {
        captured_.clear();
        capturing_ = true;
        capturedFrom_ = at_;
    }
    QByteArray captured()
    {
        keepCaptured();
        capturing_ = false;
        return captured_;
    }

private:
    int refill()
    {
        keepCaptured();
        buffer_.resize(1 << 16);
        const qint64 n = input_.read(buffer_.data(), buffer_.size());
        buffer_.resize(n > 0 ? qsizetype(n) : 0);
        size_ = buffer_.size();
        at_ = 0;
        if (buffer_.isEmpty())
            return -1;
        return static_cast<unsigned char>(buffer_.constData()[at_]);
    }

    // The bytes taken since the capture started or the buffer was last
    // kept, at once rather than a byte at a time.
    void keepCaptured()
    {
        if (capturing_)
            captured_.append(buffer_.constData() + capturedFrom_, at_ - capturedFrom_);
        capturedFrom_ = 0;
    }

    QIODevice& input_;
    QByteArray buffer_;
    qsizetype size_ = 0;
    qsizetype at_ = 0;
    QByteArray captured_;
    qsizetype capturedFrom_ = 0;
    bool capturing_ = false;
};

// Consumes one JSON value's bytes: a string with its escapes, an object or
// array to its matching bracket, or a scalar to the next delimiter. False at
// an early end or a stray closing bracket; the full parse names either.
bool skipValue(ByteStream& in)
{
    int depth = 0;
    do {
        const int c = in.take();
        switch (c) {
        case -1:
            return false;
        case '"':
            if (!in.skipString())
                return false;
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth < 0)
                return false;
            break;
        default:
            if (depth == 0)
                while (in.peek() >= 0 && !std::strchr(",]} \t\n\r", in.peek()))
                    in.take();
            break;
        }
    } while (depth > 0);
    return true;
}

bool expect(ByteStream& in, char c)
{
    in.skipSpace();
    if (in.peek() != static_cast<unsigned char>(c))
        return false;
    in.take();
    return true;
}

// A certificate the quick reader left, read as the whole parse reads it;
// false for what that parse is to name.
bool readFully(const QByteArray& one, const std::string& fileName, std::size_t number, const ProfileRecord& profile,
               const std::function<void(std::size_t number, const InputCertificate&)>& each)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(one, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    try {
        RawWalk(one, fileName).run();
    } catch (const Error&) {
        return false; // named by the full parse, with the certificate's number
    }
    each(number, Reader(fileName, number).certificate(doc.object(), profile));
    return true;
}

} // namespace

bool StreamCertificatesJson(QIODevice& input, const std::string& fileName, const ProfileRecord& profile,
                            const std::function<void(std::size_t number, const InputCertificate&)>& each)
{
    ByteStream in(input);
    // Only the list's own key, written plainly, starts a batch; any other
    // spelling is left to the full parse.
    if (!expect(in, '{'))
        return false;
    in.skipSpace();
    for (const char c : std::string_view("\"certificates\""))
        if (in.take() != static_cast<unsigned char>(c))
            return false;
    if (!expect(in, ':') || !expect(in, '['))
        return false;
    in.skipSpace();
    if (in.peek() == ']')
        return false; // an empty list: the full parse says so
    for (std::size_t number = 1;; ++number) {
        in.skipSpace();
        in.capture();
        if (!skipValue(in))
            return false;
        const QByteArray one = in.captured();
        InputCertificate quick;
        if (QuickReader(std::string_view(one.constData(), static_cast<std::size_t>(one.size())))
                .certificate(profile, quick)) {
            each(number, quick);
        } else if (!readFully(one, fileName, number, profile, each)) {
            return false;
        }
        in.skipSpace();
        const int next = in.take();
        if (next == ']')
            break;
        if (next != ',')
            return false;
    }
    if (!expect(in, '}'))
        return false;
    in.skipSpace();
    return in.peek() == -1;
}
std::string CountedLineWithoutTax(const Certificate& certificate)
{
    for (const int n : kEvaluationOrder) {
        const IncomeSlot& s = certificate.slot(n);
        if (IsRowCounted(s) && !s.TaxAmount)
            return "Slots." + SlotKey(n) + ".TaxAmount: ";
    }
    return {};
}

} // namespace mervane
