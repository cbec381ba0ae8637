#include <QSqlQuery>
#include <QVariant>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

// The trigram index finds texts of three characters or more; a shorter one
// matches so many certificates that reading from the newest finds enough soon.
bool UsesTrigrams(const std::string& text) { return Q(text).toUcs4().size() >= 3; }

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
    if (filter.beforeId > 0) {
        rest += " AND id < ?";
        restValues << qlonglong(filter.beforeId);
    }

    auto run = [&](const QString& textCondition, const QVariantList& textValues) {
        QString sql = QString("SELECT %1 FROM certificates WHERE 1").arg(kRowColumns) + textCondition + rest
                      + " ORDER BY id DESC";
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

    const QVariantList like{LikePattern(filter.text), LikePattern(filter.text)};
    const QString likeCondition = "(PayeeName LIKE ? ESCAPE '\\' OR PayeeTaxNo LIKE ? ESCAPE '\\')";
    if (filter.text.empty())
        return run({}, {});
    if (UsesTrigrams(filter.text)) {
        // The trigram index folds the case of every script, LIKE only ASCII's:
        // LIKE has the last word, so that any length of text finds the same.
        const RegisterBackend::Match match = impl_->backend->textIndexMatch(filter.text, false);
        return run(" AND " + match.condition + " AND " + likeCondition, QVariantList{match.value} + like);
    }
    // One or two letters: first among the newest certificates, where they
    // mostly fill the list at once; failing that, through the index of names
    // and tax numbers, a fraction of the table, which bounds the reading when
    // they match next to nothing.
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
    return run(" AND id IN (SELECT id FROM certificates " + impl_->backend->payeeIndexHint() + " WHERE " + likeCondition
                   + ")",
               like);
}

std::vector<KnownPayee> CertificateRegister::payees(std::string_view text, int limit) const
{
    // SQLite takes the other columns from the row that holds max(id): the
    // payee's latest certificate.
    QString sql = "SELECT PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, max(id) FROM certificates "
                  "WHERE PayeeName <> ''";
    std::optional<RegisterBackend::Match> match;
    if (UsesTrigrams(std::string(text)))
        match = impl_->backend->textIndexMatch(std::string(text), true);
    if (match)
        sql += " AND " + match->condition;
    if (!text.empty())
        sql += " AND PayeeName LIKE ? ESCAPE '\\'";
    sql += " GROUP BY PayeeName ORDER BY PayeeName";
    if (limit > 0)
        sql += QString(" LIMIT %1").arg(limit);
    QSqlQuery q = impl_->prepare(sql, false);
    if (match)
        q.addBindValue(match->value);
    if (!text.empty())
        q.addBindValue(LikePattern(std::string(text)));
    impl_->exec(q, false);
    std::vector<KnownPayee> payees;
    while (q.next())
        payees.push_back({S(q.value(0)), S(q.value(1)), S(q.value(2)), S(q.value(3))});
    return payees;
}

} // namespace mervane
