#include "tools/CertificateJson.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <set>
#include <string_view>

#include "amounts/AmountText.h"
#include "amounts/IncomeRows.h"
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
    int peek()
    {
        if (at_ == buffer_.size()) {
            keepCaptured();
            buffer_.resize(1 << 16);
            const qint64 n = input_.read(buffer_.data(), buffer_.size());
            buffer_.resize(n > 0 ? qsizetype(n) : 0);
            at_ = 0;
            if (buffer_.isEmpty())
                return -1;
        }
        return static_cast<unsigned char>(buffer_[at_]);
    }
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
            if (!walkString([&in] { return in.take(); }, [](char) {}, [](char) {}))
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
