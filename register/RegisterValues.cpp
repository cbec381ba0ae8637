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
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    const auto point = t.find('.');
    if (point == std::string_view::npos || point == 0 || t.size() - point != 3 || point > 17)
        return std::nullopt;
    std::uint64_t whole = 0, cents = 0;
    const auto w = std::from_chars(t.data(), t.data() + point, whole);
    const auto c = std::from_chars(t.data() + point + 1, t.data() + t.size(), cents);
    if (w.ec != std::errc() || w.ptr != t.data() + point || c.ec != std::errc() || c.ptr != t.data() + t.size())
        return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(whole * 100 + cents);
    return Satang{negative ? -magnitude : magnitude};
}

QVariant AmountValue(const Amount& amount)
{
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

QVariant ChoiceValue(int choice) { return choice == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(choice); }

RegisterStatus ParseStatus(const std::string& text, const std::string& path)
{
    if (text == "issued")
        return RegisterStatus::Issued;
    if (text == "void")
        return RegisterStatus::Void;
    if (text == "replaced")
        return RegisterStatus::Replaced;
    ThrowDamaged(path, "a certificate's status is \"" + text + "\"");
}

DateValue ReadDate(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    const auto date = ParseIsoDate(S(value));
    if (!date)
        ThrowDamaged(path, "\"" + S(value) + "\" is not a date");
    return date;
}

SatangTotal ReadTotal(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    const auto satang = ParseSatangText(S(value));
    if (!satang)
        ThrowDamaged(path, "\"" + S(value) + "\" is not an amount");
    return satang;
}

Amount ReadAmount(const QVariant& value, const std::string& path)
{
    if (value.isNull())
        return std::nullopt;
    ReadTotal(value, path); // the same strict form
    const std::string text = S(value);
    double amount = 0;
    std::from_chars(text.data(), text.data() + text.size(), amount);
    return amount;
}

} // namespace

std::string SatangText(Satang s)
{
    const std::uint64_t m = s.magnitude();
    std::string cents = std::to_string(m % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (s.value < 0 ? "-" : "") + std::to_string(m / 100) + "." + cents;
}

Amount RoundAmount(const Amount& amount)
{
    if (!amount)
        return std::nullopt;
    const std::string text = SatangText(AmountToSatang(*amount));
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QVariant DateValueText(const DateValue& date)
{
    if (!date)
        return QVariant(QMetaType::fromType<QString>());
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return QString::fromLatin1(text);
}

const char* const kPayerNumberColumn =
    "(CASE WHEN replace(replace(PayerTaxNo, ' ', ''), '-', '') <> '' THEN replace(replace(PayerTaxNo, ' ', ''), '-', "
    "'') ELSE replace(replace(PayerIdNo, ' ', ''), '-', '') END)";

const char* const kRowColumns = "id, BookNo, RunNo, version, DateOut, PayeeName, PayeeTaxNo, TaxType, AmountTotal, "
                                "TaxTotal, status, printed_at, PayerName, PayerTaxNo, PayerIdNo";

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
    r.taxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
    r.amountTotal = ReadTotal(q.value(8), path);
    r.taxTotal = ReadTotal(q.value(9), path);
    r.status = ParseStatus(S(q.value(10)), path);
    r.printedAt = S(q.value(11));
    r.payerName = S(q.value(12));
    r.payerNumber = PayerNumberText(S(q.value(13)), S(q.value(14)));
    return r;
}

#define MERVANE_ISSUED_COLUMNS                                                                                         \
    "PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, DateOut, BookNo, RunNo, TaxType, "                                \
    "PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo, "                                  \
    "AmountTotal, TaxTotal, TaxInWords"
const char* const kIssuedColumns = MERVANE_ISSUED_COLUMNS;
const char* const kSelectIssued = "SELECT " MERVANE_ISSUED_COLUMNS " FROM certificates WHERE id = ?";
#undef MERVANE_ISSUED_COLUMNS

IssuedCertificate ReadIssued(const QSqlQuery& q, const std::string& path)
{
    IssuedCertificate issued;
    Certificate& c = issued.certificate;
    c.PayeeName = S(q.value(0));
    c.PayeeAddress = S(q.value(1));
    c.PayeeTaxNo = S(q.value(2));
    c.PayeeIdNo = S(q.value(3));
    c.DateOut = ReadDate(q.value(4), path);
    c.BookNo = q.value(5).toInt();
    c.RunNo = q.value(6).toInt();
    c.TaxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
    c.PayerCondition = q.value(8).isNull() ? 0 : q.value(8).toInt();
    c.ConditionText = S(q.value(9));
    issued.payer = {S(q.value(10)), S(q.value(11)), S(q.value(12)), S(q.value(13))};
    issued.amountTotal = ReadTotal(q.value(14), path);
    issued.taxTotal = ReadTotal(q.value(15), path);
    issued.taxInWords = S(q.value(16));
    return issued;
}

#define MERVANE_SLOT_COLUMNS "Slot, Date, Amount, TaxAmount, Desp"
const char* const kSlotColumns = MERVANE_SLOT_COLUMNS;
const char* const kSelectSlots = "SELECT " MERVANE_SLOT_COLUMNS " FROM certificate_lines WHERE certificate_id = ?";
#undef MERVANE_SLOT_COLUMNS

void ReadSlot(const QSqlQuery& q, Certificate& certificate, const std::string& path)
{
    const int number = q.value(0).toString().toInt();
    if (number < 1 || number > kSlotCount)
        ThrowDamaged(path, "a line's slot is \"" + S(q.value(0)) + "\"");
    IncomeSlot& slot = certificate.slot(number);
    slot.Date = ReadDate(q.value(1), path);
    slot.Amount = ReadAmount(q.value(2), path);
    slot.TaxAmount = ReadAmount(q.value(3), path);
    slot.Desp = S(q.value(4));
}

const char* const kInsertIssued =
    "INSERT INTO certificates (BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, "
    "PayeeTaxNo, PayeeIdNo, DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, "
    "PayerTaxNo, PayerIdNo, AmountTotal, TaxTotal, TaxInWords) "
    "VALUES (?, ?, ?, 'issued', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

void BindIssued(QSqlQuery& q, const IssuedCertificate& issued, int version)
{
    const Certificate& c = issued.certificate;
    q.addBindValue(c.BookNo);
    q.addBindValue(c.RunNo);
    q.addBindValue(version);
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
