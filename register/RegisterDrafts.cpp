/*
 * Keeps one draft certificate per owner in the drafts table, as a compact JSON text. saveDraft
 * turns the Certificate into JSON through DraftJson, SlotJson, DateJson and AmountJson, then
 * replaces the owner's row in one write transaction. draft reads the row back through DraftReader,
 * which rebuilds the Certificate and throws through ThrowDamaged at the first field of the wrong
 * kind. clearDraft deletes the row. Slots equal to a default IncomeSlot are left out of the JSON,
 * and a slot absent from it is left as a fresh Certificate holds it.
 */
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

// A date for which DateValueText gives a null QVariant is written as JSON null, the one value
// DraftReader::date reads back as no date.
QJsonValue DateJson(const DateValue& date)
{
    const QVariant text = DateValueText(date);
    return text.isNull() ? QJsonValue() : QJsonValue(text.toString());
}

// Amounts as typed, not rounded: a draft gives back what the fields held.
QJsonValue AmountJson(const Amount& amount) { return amount ? QJsonValue(*amount) : QJsonValue(); }

// These four keys are the ones DraftReader::read looks up for each slot, and all four must be
// present there.
QJsonObject SlotJson(const IncomeSlot& slot)
{
    return {{"Date", DateJson(slot.Date)},
            {"Amount", AmountJson(slot.Amount)},
            {"TaxAmount", AmountJson(slot.TaxAmount)},
            {"Desp", QString::fromStdString(slot.Desp)}};
}

QByteArray DraftJson(const Certificate& c)
{
    QJsonObject lines;
    // The "Slots" object is always written, even when empty, because the reader treats a missing
    // one as damage.
    for (int number = 1; number <= kSlotCount; ++number)
        if (c.slot(number) != IncomeSlot{})
            lines.insert(QString::fromStdString(SlotKey(number)), SlotJson(c.slot(number)));
    // The whole-number fields go out as JSON numbers; DraftReader::number refuses any that does
    // not come back as an exact int.
    const QJsonObject draft{
        {"PayeeName", Q(c.PayeeName)},
        {"PayeeAddress", Q(c.PayeeAddress)},
        {"PayeeTaxNo", Q(c.PayeeTaxNo)},
        {"PayeeIdNo", Q(c.PayeeIdNo)},
        {"DateOut", DateJson(c.DateOut)},
        {"BookNo", c.BookNo},
        {"RunNo", c.RunNo},
        {"TaxType", c.TaxType},
        {"PayerCondition", c.PayerCondition},
        {"ConditionText", Q(c.ConditionText)},
        {"Slots", lines},
    };
    return QJsonDocument(draft).toJson(QJsonDocument::Compact);
}

// Reads a draft back; anything that is not what DraftJson wrote is damage.
class DraftReader {
public:
    // Only a reference to the path is kept, for the damage messages, so the string must outlive
    // the reader.
    explicit DraftReader(const std::string& path) : path_(path) {}

    Certificate read(const QByteArray& json) const
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        // A parse error and a top level that is not an object are both damage; damaged never
        // returns.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            damaged("it is not JSON");
        const QJsonObject o = document.object();
        Certificate c;
        c.PayeeName = text(o, "PayeeName");
        c.PayeeAddress = text(o, "PayeeAddress");
        c.PayeeTaxNo = text(o, "PayeeTaxNo");
        c.PayeeIdNo = text(o, "PayeeIdNo");
        c.DateOut = date(o, "DateOut");
        c.BookNo = number(o, "BookNo");
        c.RunNo = number(o, "RunNo");
        c.TaxType = number(o, "TaxType");
        c.PayerCondition = number(o, "PayerCondition");
        c.ConditionText = text(o, "ConditionText");
        const QJsonValue lines = o.value("Slots");
        if (!lines.isObject())
            damaged("its lines are missing");
        // Keys outside 1 to kSlotCount are never looked up, so they are ignored.
        for (int number = 1; number <= kSlotCount; ++number) {
            const QJsonValue slot = lines.toObject().value(QString::fromStdString(SlotKey(number)));
            if (slot.isUndefined())
                continue;
            if (!slot.isObject())
                damaged("line " + SlotKey(number) + " is not an object");
            const QJsonObject s = slot.toObject();
            // A present slot needs all four keys. A missing Date is undefined rather than null, so
            // date() reports it as damage, and a missing Amount fails the isDouble test.
            c.slot(number) = {date(s, "Date"), amount(s, "Amount"), amount(s, "TaxAmount"), text(s, "Desp")};
        }
        return c;
    }

private:
    [[noreturn]] void damaged(const std::string& what) const { ThrowDamaged(path_, "a draft: " + what); }

    std::string text(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = o.value(key);
        if (!v.isString())
            damaged(std::string(key) + " is not a text");
        return v.toString().toStdString();
    }

    int number(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = o.value(key);
        // QJsonValue::toInt gives 0 for 3.5, which differs from 3.5, so the value is refused. A
        // whole number beyond int's range is refused the same way.
        if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt()))
            damaged(std::string(key) + " is not a whole number");
        return v.toInt();
    }

    DateValue date(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = o.value(key);
        if (v.isNull())
            return std::nullopt;
        // A missing key reaches here as undefined, and so does a number. Both, and any text
        // ParseIsoDate rejects, end as damage.
        const auto parsed = v.isString() ? ParseIsoDate(v.toString().toStdString()) : std::nullopt;
        if (!parsed)
            damaged(std::string(key) + " is not a date");
        return parsed;
    }

    // Only null means no amount; any JSON number is taken as it stands.
    Amount amount(const QJsonObject& o, const char* key) const
    {
        const QJsonValue v = o.value(key);
        if (v.isNull())
            return std::nullopt;
        if (!v.isDouble())
            damaged(std::string(key) + " is not a number");
        return v.toDouble();
    }

    // A reference: see the constructor.
    const std::string& path_;
};

} // namespace

// The JSON is built before the transaction, so only the two statements run inside it. The delete
// clears the row that would otherwise clash with the owner primary key, and if the insert fails,
// the rollback keeps the earlier draft.
void CertificateRegister::saveDraft(const std::string& owner, const Certificate& certificate)
{
    const QByteArray json = DraftJson(certificate);
    impl_->write([&] {
        // A delete and an insert rather than an upsert: every database Qt
        // SQL drives has both.
        QSqlQuery gone = impl_->prepare("DELETE FROM drafts WHERE owner = ?", true);
        gone.addBindValue(Q(owner));
        impl_->exec(gone, true);
        QSqlQuery insert = impl_->prepare("INSERT INTO drafts (owner, saved_at, certificate) VALUES (?, ?, ?)", true);
        insert.addBindValue(Q(owner));
        // saved_at is UTC in ISO form.
        insert.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        insert.addBindValue(QString::fromUtf8(json));
        impl_->exec(insert, true);
    });
}

// No row gives nullopt, but a row that does not read back throws rather than returning nothing.
std::optional<Certificate> CertificateRegister::draft(const std::string& owner) const
{
    QSqlQuery q = impl_->prepare("SELECT certificate FROM drafts WHERE owner = ?", false);
    q.addBindValue(Q(owner));
    impl_->exec(q, false);
    if (!q.next())
        return std::nullopt;
    return DraftReader(impl_->path).read(q.value(0).toString().toUtf8());
}

// Clearing an owner that has no draft deletes nothing and is no error.
void CertificateRegister::clearDraft(const std::string& owner)
{
    impl_->write([&] {
        QSqlQuery q = impl_->prepare("DELETE FROM drafts WHERE owner = ?", true);
        q.addBindValue(Q(owner));
        impl_->exec(q, true);
    });
}

} // namespace mervane
