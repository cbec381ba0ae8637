/*
 * Converts between register columns and program values in both directions. The Read functions
 * parse what a query returns and throw through ThrowDamaged, with the register's path, on any form
 * they do not expect. The Bind functions fill an insert's placeholders in the order its SQL names
 * them. Amounts pass through exact satang text in both directions, so a value that is written and
 * read back is the same. Column lists are shared between the select strings and the reader
 * functions, so that column indexes and the SQL stay in step.
 */
#include "register/RegisterValues.h"

#include <QDateTime>

#include <charconv>
#include <cstdio>

#include "amounts/AmountText.h"
#include "register/RegisterBackend.h"

namespace mervane {

namespace registerdb {

namespace {

// The inverse of SatangText, strictly: anything else in the file is damage.
std::optional<Satang> ParseSatangText(const std::string& text)
{
    std::string_view t = text;
    // A leading minus is taken off first, so the rest parses as unsigned, for example "-0.05"
    // gives 0 and 5, which makes -5.
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    const auto point = t.find('.');
    // Exactly two digits after a point, at least one before it, and at most 17 before it, so whole
    // * 100 + cents fits in 64 unsigned bits.
    if (point == std::string_view::npos || point == 0 || t.size() - point != 3 || point > 17)
        return std::nullopt;
    std::uint64_t whole = 0, cents = 0;
    const auto w = std::from_chars(t.data(), t.data() + point, whole);
    const auto c = std::from_chars(t.data() + point + 1, t.data() + t.size(), cents);
    // Both parses must use up their whole part. Any stray character, such as "12.3x", rejects the
    // text.
    if (w.ec != std::errc() || w.ptr != t.data() + point || c.ec != std::errc() || c.ptr != t.data() + t.size())
        return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(whole * 100 + cents);
    return Satang{negative ? -magnitude : magnitude};
}

QVariant AmountValue(const Amount& amount)
{
    // A missing amount is bound as a typed NULL string, not as an empty string.
    if (!amount)
        return QVariant(QMetaType::fromType<QString>());
    return Q(SatangText(AmountToSatang(*amount)));
}

QVariant TotalValue(const SatangTotal& total)
{
    if (!total)
        return QVariant(QMetaType::fromType<QString>());
    return Q(SatangText(*total));
}

// 0 means no choice and is stored as a NULL integer. ReadRow and ReadIssued read NULL back as 0.
QVariant ChoiceValue(int choice) { return choice == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(choice); }

RegisterStatus ParseStatus(const std::string& text, const std::string& path)
{
    if (text == "issued")
        return RegisterStatus::Issued;
    if (text == "void")
        return RegisterStatus::Void;
    if (text == "replaced")
        return RegisterStatus::Replaced;
    // Any other word in the status column counts as damage and does not fall back to a default.
    ThrowDamaged(path, "a certificate's status is \"" + text + "\"");
}

DateValue ReadDate(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    const std::string text = Text(value);
    const auto date = ParseIsoDate(text);
    if (!date)
        ThrowDamaged(path, "\"" + text + "\" is not a date");
    return date;
}

SatangTotal ReadTotal(const std::string& text, const std::string& path)
{
    const auto satang = ParseSatangText(text);
    if (!satang)
        ThrowDamaged(path, "\"" + text + "\" is not an amount");
    return satang;
}

SatangTotal ReadTotal(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    return ReadTotal(Text(value), path);
}

Amount ReadAmount(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    const std::string text = Text(value);
    // The call only validates: it throws on a malformed amount, and its result is discarded. The
    // same text is then parsed as a double.
    ReadTotal(text, path); // the same strict form
    double amount = 0;
    std::from_chars(text.data(), text.data() + text.size(), amount);
    return amount;
}

// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(const char* bytes, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    const unsigned char* end = p + size;
    while (p < end) {
        const unsigned char lead = *p;
        // ASCII bytes stand alone.
        if (lead < 0x80) {
            ++p;
            continue;
        }
        // Thai, which most of the text is, before the general rule.
        if (lead == 0xE0 && end - p >= 3 && (p[1] == 0xB8 || p[1] == 0xB9) && (p[2] & 0xC0) == 0x80) {
            p += 3;
            continue;
        }
        int more = 0;
        unsigned char low = 0x80, high = 0xBF; // the second byte's range
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            // E0 needs a second byte of at least A0, which rejects overlong forms. ED allows at
            // most 9F, which rejects UTF-16 surrogates.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            // F0 needs at least 90, which rejects overlong forms. F4 allows at most 8F, which
            // keeps code points at or below U+10FFFF.
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The sequence must fit before `end`. For example, a lone C2 as the last byte has end - p
        // == 1 <= 1 and fails.
        if (end - p <= more || p[1] < low || p[1] > high)
            return false;
        for (int i = 2; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

} // namespace

std::string Text(const QVariant& value)
{
    if (value.typeId() != QMetaType::QByteArray)
        return S(value);
    // Viewing the byte array in place avoids copying it out of the QVariant before the check.
    const QByteArray& bytes = *static_cast<const QByteArray*>(value.constData());
    if (!IsUtf8(bytes.constData(), bytes.size()))
        throw NotUtf8Text{};
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string SatangText(Satang s)
{
    const std::uint64_t m = s.magnitude();
    // The remainder is padded to two digits, for example 5 becomes "05", so 1234 gives "12.34" and
    // 5 gives "0.05".
    std::string cents = std::to_string(m % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (s.value < 0 ? "-" : "") + std::to_string(m / 100) + "." + cents;
}

Amount RoundAmount(const Amount& amount)
{
    if (!amount)
        return std::nullopt;
    // Goes through the same satang text that is stored, so the rounded double equals what a later
    // ReadAmount of that text gives back.
    const std::string text = SatangText(AmountToSatang(*amount));
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QVariant DateValueText(const DateValue& date)
{
    if (!date)
        return QVariant(QMetaType::fromType<QString>());
    // Sixteen bytes hold "YYYY-MM-DD" plus the terminator, with room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return QString::fromLatin1(text);
}

// The tax number with spaces and hyphens removed, or the ID number stripped the same way when that
// is empty. For example, "0-1055 12345" becomes "0105512345".
const char* const kPayerNumberColumn =
    "(CASE WHEN replace(replace(PayerTaxNo, ' ', ''), '-', '') <> '' THEN replace(replace(PayerTaxNo, ' ', ''), '-', "
    "'') ELSE replace(replace(PayerIdNo, ' ', ''), '-', '') END)";

const char* const kRowColumns = "id, BookNo, RunNo, version, DateOut, PayeeName, PayeeTaxNo, TaxType, AmountTotal, "
                                "TaxTotal, status, printed_at, PayerName, PayerTaxNo, PayerIdNo";

// The indexes follow kRowColumns, so a change to that list must change these reads in the same
// order.
RegisterRow ReadRow(const QSqlQuery& q, const std::string& path)
{
    RegisterRow r;
    r.id = q.value(0).toLongLong();
    r.bookNo = q.value(1).toInt();
    r.runNo = q.value(2).toInt();
    r.version = q.value(3).toInt();
    r.dateOut = ReadDate(q.value(4), path);
    r.payeeName = S(q.value(5));
    r.payeeTaxNo = S(q.value(6));
    // A NULL tax type reads as 0, the value that ChoiceValue writes as NULL.
    r.taxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
    r.amountTotal = ReadTotal(q.value(8), path);
    r.taxTotal = ReadTotal(q.value(9), path);
    r.status = ParseStatus(S(q.value(10)), path);
    r.printedAt = S(q.value(11));
    r.payerName = S(q.value(12));
    r.payerNumber = PayerNumberText(S(q.value(13)), S(q.value(14)));
    return r;
}

// One column list serves both kIssuedColumns and kSelectIssued, so ReadIssued's indexes 0 to 16
// always match both.
#define MERVANE_ISSUED_COLUMNS                                                                                         \
    "PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, DateOut, BookNo, RunNo, TaxType, "                                \
    "PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo, "                                  \
    "AmountTotal, TaxTotal, TaxInWords"
const char* const kIssuedColumns = MERVANE_ISSUED_COLUMNS;
const char* const kSelectIssued = "SELECT " MERVANE_ISSUED_COLUMNS " FROM certificates WHERE id = ?";
#undef MERVANE_ISSUED_COLUMNS

bool IsNumberColumn(std::string_view column)
{
    return column == "BookNo" || column == "RunNo" || column == "TaxType" || column == "PayerCondition";
}

IssuedCertificate ReadIssued(const QSqlQuery& q, const std::string& path)
{
    IssuedCertificate issued;
    Certificate& c = issued.certificate;
    c.PayeeName = Text(q.value(0));
    c.PayeeAddress = Text(q.value(1));
    c.PayeeTaxNo = Text(q.value(2));
    c.PayeeIdNo = Text(q.value(3));
    c.DateOut = ReadDate(q.value(4), path);
    c.BookNo = q.value(5).toInt();
    c.RunNo = q.value(6).toInt();
    c.TaxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
    c.PayerCondition = q.value(8).isNull() ? 0 : q.value(8).toInt();
    c.ConditionText = Text(q.value(9));
    // The indexes 10 to 13 are the payer's name, address, tax number and ID number, in the column
    // list's order.
    issued.payer = {Text(q.value(10)), Text(q.value(11)), Text(q.value(12)), Text(q.value(13))};
    issued.amountTotal = ReadTotal(q.value(14), path);
    issued.taxTotal = ReadTotal(q.value(15), path);
    issued.taxInWords = Text(q.value(16));
    return issued;
}

#define MERVANE_SLOT_COLUMNS "Slot, Date, Amount, TaxAmount, Desp"
const char* const kSlotColumns = MERVANE_SLOT_COLUMNS;
// The select shares the column list with kSlotColumns, so ReadSlot's offsets from `first` match
// either one.
const char* const kSelectSlots = "SELECT " MERVANE_SLOT_COLUMNS " FROM certificate_lines WHERE certificate_id = ?";
#undef MERVANE_SLOT_COLUMNS

void ReadSlot(const QSqlQuery& q, Certificate& certificate, const std::string& path, int first)
{
    const std::string key = Text(q.value(first));
    // The slot as it is always written, two digits, without a trip through
    // QString; anything else as QString reads a number.
    const bool twoDigits = key.size() == 2 && key[0] >= '0' && key[0] <= '9' && key[1] >= '0' && key[1] <= '9';
    // For example, "07" gives 7 directly. Any other form goes through QString::toInt, which yields
    // 0 on failure and is then rejected by the range check.
    const int number = twoDigits ? (key[0] - '0') * 10 + (key[1] - '0') : QString::fromStdString(key).toInt();
    if (number < 1 || number > kSlotCount)
        ThrowDamaged(path, "a line's slot is \"" + key + "\"");
    IncomeSlot& slot = certificate.slot(number);
    slot.Date = ReadDate(q.value(first + 1), path);
    slot.Amount = ReadAmount(q.value(first + 2), path);
    slot.TaxAmount = ReadAmount(q.value(first + 3), path);
    slot.Desp = Text(q.value(first + 4));
}

const char* const kInsertIssued =
    "INSERT INTO certificates (BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, "
    "PayeeTaxNo, PayeeIdNo, DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, "
    "PayerTaxNo, PayerIdNo, AmountTotal, TaxTotal, TaxInWords) "
    "VALUES (?, ?, ?, 'issued', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void BindIssued(QSqlQuery& q, const IssuedCertificate& issued, int version)
{
    const Certificate& c = issued.certificate;
    // The order follows kInsertIssued's placeholders. Status is written as the literal 'issued' in
    // the SQL and is not bound.
    q.addBindValue(c.BookNo);
    q.addBindValue(c.RunNo);
    q.addBindValue(version);
    // printed_at is the moment of binding, in UTC ISO form.
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    q.addBindValue(Q(c.PayeeName));
    q.addBindValue(Q(c.PayeeAddress));
    q.addBindValue(Q(c.PayeeTaxNo));
    q.addBindValue(Q(c.PayeeIdNo));
    q.addBindValue(DateValueText(c.DateOut));
    q.addBindValue(ChoiceValue(c.TaxType));
    q.addBindValue(ChoiceValue(c.PayerCondition));
    q.addBindValue(Q(c.ConditionText));
    q.addBindValue(Q(issued.payer.Name));
    q.addBindValue(Q(issued.payer.Address));
    q.addBindValue(Q(issued.payer.TaxNo));
    q.addBindValue(Q(issued.payer.IdNo));
    q.addBindValue(TotalValue(issued.amountTotal));
    q.addBindValue(TotalValue(issued.taxTotal));
    q.addBindValue(Q(issued.taxInWords));
}

const char* const kInsertSlot = "INSERT INTO certificate_lines (certificate_id, Slot, Date, Amount, TaxAmount, Desp) "
                                "VALUES (?, ?, ?, ?, ?, ?)";

void BindSlot(QSqlQuery& q, std::int64_t id, int number, const IncomeSlot& slot)
{
    q.addBindValue(qlonglong(id));
    // The slot is stored as the key that SlotKey gives, the form that ReadSlot reads back.
    q.addBindValue(QString::fromStdString(SlotKey(number)));
    q.addBindValue(DateValueText(slot.Date));
    q.addBindValue(AmountValue(slot.Amount));
    q.addBindValue(AmountValue(slot.TaxAmount));
    q.addBindValue(Q(slot.Desp));
}

} // namespace registerdb

const char* StatusName(RegisterStatus status)
{
    switch (status) {
    case RegisterStatus::Issued:
        return "issued";
    case RegisterStatus::Void:
        return "void";
    case RegisterStatus::Replaced:
        return "replaced";
    }
    // Reached only for a value outside the three named statuses.
    return "issued";
}

const char* StatusThaiName(RegisterStatus status)
{
    switch (status) {
    case RegisterStatus::Issued:
        return "ออกแล้ว";
    case RegisterStatus::Void:
        return "ยกเลิก";
    case RegisterStatus::Replaced:
        return "ถูกแทนที่";
    }
    return "ออกแล้ว";
}

} // namespace mervane
