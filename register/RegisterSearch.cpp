#include <QSqlQuery>
#include <QVariant>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

// What the search compares: the text without its spaces and dashes, as the
// columns PayeeNameKey and PayeeTaxNoKey hold the payee's.
std::string SearchKey(std::string_view text)
{
    std::string key;
    for (char c : text)
        if (c != ' ' && c != '-')
            key += c;
    return key;
}

// The trigram index finds texts of three characters or more; a shorter one
// matches so many certificates that reading from the newest finds enough soon.
bool UsesTrigrams(const std::string& key) { return Q(key).toUcs4().size() >= 3; }

// LIKE's own characters, taken literally.
QString LikePattern(const std::string& text)
{
    QString escaped;
    for (QChar c : Q(text)) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return "%" + escaped + "%";
}

} // namespace

CertificateRegister::Impl::TextFilter CertificateRegister::Impl::textFilter(const std::string& text) const
{
    const std::string key = SearchKey(text);
    if (key.empty())
        return {};
    const QVariantList like{LikePattern(key), LikePattern(key)};
    const QString op = backend->like();
    const QString likeCondition =
        QString(" AND (PayeeNameKey %1 ? ESCAPE '\\' OR PayeeTaxNoKey %1 ? ESCAPE '\\')").arg(op);
    if (UsesTrigrams(key)) {
        const RegisterBackend::TextIndexReading index = backend->textIndexReading(key);
        if (index.condition.isEmpty())
            return {likeCondition, like};
        return {" AND id IN (SELECT certificates.id FROM " + index.from + " WHERE " + index.condition + ")"
                    + likeCondition,
                QVariantList{index.value} + like};
    }
    // Among the payees, each once however many certificates they have, and
    // from the few that match to their certificates through the index of
    // names and tax numbers (CROSS JOIN keeps that order).
    return {" AND id IN (SELECT c.id FROM payees p " + backend->orderedJoin() + " certificates c "
                + backend->payeeIndexHint() + " ON c.PayeeName = p.PayeeName AND c.PayeeTaxNo = p.PayeeTaxNo WHERE "
                + QString("(p.PayeeNameKey %1 ? ESCAPE '\\' OR p.PayeeTaxNoKey %1 ? ESCAPE '\\'))").arg(op),
            like};
}

std::vector<RegisterRow> CertificateRegister::search(const RegisterFilter& filter) const
{
    // The conditions besides the text, the same in every reading below.
    QString rest;
    QVariantList restValues;
    if (filter.month) {
        const std::chrono::year_month next = *filter.month + std::chrono::months{1};
        rest += " AND DateOut >= ? AND DateOut < ?";
        restValues << QString::asprintf("%04d-%02u-01", static_cast<int>(filter.month->year()),
                                        static_cast<unsigned>(filter.month->month()))
                   << QString::asprintf("%04d-%02u-01", static_cast<int>(next.year()),
                                        static_cast<unsigned>(next.month()));
    }
    if (filter.taxType != 0) {
        rest += " AND TaxType = ?";
        restValues << filter.taxType;
    }
    if (!filter.statuses.empty()) {
        rest += " AND status IN (";
        for (std::size_t i = 0; i < filter.statuses.size(); ++i) {
            rest += i == 0 ? "?" : ", ?";
            restValues << QString(StatusName(filter.statuses[i]));
        }
        rest += ")";
    }
    if (filter.payerNumber) {
        rest += QString(" AND %1 = ?").arg(kPayerNumberColumn);
        restValues << Q(*filter.payerNumber);
    }
    if (filter.beforeId > 0) {
        rest += " AND id < ?";
        restValues << qlonglong(filter.beforeId);
    }

    auto read = [&](const QString& from, const QString& textCondition, const QVariantList& textValues,
                    const QString& newestFirst) {
        QString sql = QString("SELECT %1 FROM %2 WHERE TRUE").arg(kRowColumns, from) + textCondition + rest
                      + " ORDER BY " + newestFirst;
        if (filter.limit > 0)
            sql += QString(" LIMIT %1").arg(filter.limit);
        QSqlQuery q = impl_->prepare(sql, false);
        for (const QVariant& v : textValues + restValues)
            q.addBindValue(v);
        impl_->exec(q, false);
        std::vector<RegisterRow> rows;
        while (q.next())
            rows.push_back(ReadRow(q, impl_->path));
        return rows;
    };
    auto run = [&](const QString& textCondition, const QVariantList& textValues) {
        return read("certificates", textCondition, textValues, "id DESC");
    };

    const std::string key = SearchKey(filter.text);
    const QVariantList like{LikePattern(key), LikePattern(key)};
    const QString likeCondition =
        QString("(certificates.PayeeNameKey %1 ? ESCAPE '\\' OR certificates.PayeeTaxNoKey %1 ? ESCAPE '\\')")
            .arg(impl_->backend->like());
    if (key.empty())
        return run({}, {});
    if (UsesTrigrams(key)) {
        // Through the trigram index from its newest match on, so that a text
        // that many payees hold stops reading once the list is full. The
        // index folds the case of every script, LIKE only ASCII's: LIKE has
        // the last word, so that any length of text finds the same.
        const RegisterBackend::TextIndexReading index = impl_->backend->textIndexReading(key);
        if (index.condition.isEmpty())
            return read(index.from, " AND " + likeCondition, like, index.newestFirst);
        return read(index.from, " AND " + index.condition + " AND " + likeCondition, QVariantList{index.value} + like,
                    index.newestFirst);
    }
    // One or two letters, too few for the trigram index: first among the
    // newest certificates, where they mostly fill the list at once.
    constexpr qlonglong kNewest = 10000;
    if (filter.limit > 0) {
        qlonglong upper = filter.beforeId;
        if (upper <= 0) {
            QSqlQuery top = impl_->prepare("SELECT max(id) FROM certificates", false);
            impl_->exec(top, false);
            upper = top.next() ? top.value(0).toLongLong() + 1 : 1;
        }
        std::vector<RegisterRow> rows = run(" AND id >= ? AND " + likeCondition, QVariantList{upper - kNewest} + like);
        if (rows.size() == static_cast<std::size_t>(filter.limit))
            return rows;
    }
    // Failing that, among the payees (textFilter's way for so short a text).
    const Impl::TextFilter amongPayees = impl_->textFilter(filter.text);
    return run(amongPayees.condition, amongPayees.values);
}

std::vector<KnownPayee> CertificateRegister::payees(std::string_view text, int limit,
                                                    const std::optional<std::string>& payerNumber) const
{
    // The matching payees come from the table that holds each once; a name's
    // particulars from its latest certificate, found for each name and tax
    // number by one step into the index of names and tax numbers. A payee the
    // payer never paid has no such certificate, and drops out.
    const std::string key = SearchKey(text);
    const QString ofPayer = payerNumber ? QString(" AND %1 = ?").arg(kPayerNumberColumn) : QString();
    QString sql = "SELECT PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo FROM certificates WHERE id IN ("
                  "SELECT max(latest) FROM (SELECT p.PayeeName AS name, (SELECT max(id) FROM certificates "
                  + impl_->backend->payeeIndexHint() + " WHERE PayeeName = p.PayeeName AND PayeeTaxNo = p.PayeeTaxNo"
                  + ofPayer
                  + ") AS latest "
                    "FROM payees p WHERE p.PayeeName <> ''";
    if (!key.empty())
        sql += " AND p.PayeeNameKey " + impl_->backend->like() + " ? ESCAPE '\\'";
    sql += ") AS latest_of_each GROUP BY name) ORDER BY PayeeName";
    if (limit > 0)
        sql += QString(" LIMIT %1").arg(limit);
    QSqlQuery q = impl_->prepare(sql, false);
    if (payerNumber)
        q.addBindValue(Q(*payerNumber));
    if (!key.empty())
        q.addBindValue(LikePattern(key));
    impl_->exec(q, false);
    std::vector<KnownPayee> payees;
    while (q.next())
        payees.push_back({S(q.value(0)), S(q.value(1)), S(q.value(2)), S(q.value(3))});
    return payees;
}

} // namespace mervane
