/*
 * Totals certificates in the register that match a RegisterFilter: the count, the summed amounts
 * and the summed tax, in one aggregate query. The WHERE clause grows one condition at a time, and
 * each value goes into `values` in the same order as its placeholder. The text condition comes
 * from impl_, the shared source for search(). Sums are exact integers of satang and are never
 * added up as floating point.
 */
#include <QSqlQuery>
#include <QVariant>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

// An amount column's satang as a whole number: its text is the exact decimal
// with two places, so without the point it is the count of satang.
QString SatangSum(const char* column) { return QString("sum(CAST(replace(%1, '.', '') AS BIGINT))").arg(column); }

} // namespace

RegisterSummary CertificateRegister::summarize(const RegisterFilter& filter) const
{
    // "WHERE TRUE" lets every later condition begin with " AND", whichever filters are set.
    QString sql = QString("SELECT count(*), %1, %2 FROM certificates WHERE TRUE")
                      .arg(SatangSum("AmountTotal"), SatangSum("TaxTotal"));
    QVariantList values;
    // The same finding as search(), over every row it finds.
    const CertificateRegister::Impl::TextFilter text = impl_->textFilter(filter.text);
    sql += text.condition;
    // The text condition's placeholders come first in the SQL, so its values must be bound first
    // too.
    values << text.values;
    if (filter.month) {
        // The month becomes a half-open range of ISO dates that compare as text, for example
        // 2026-12 gives DateOut >= "2026-12-01" and < "2027-01-01".
        const std::chrono::year_month next = *filter.month + std::chrono::months{1};
        sql += " AND DateOut >= ? AND DateOut < ?";
        values << QString::asprintf("%04d-%02u-01", static_cast<int>(filter.month->year()),
                                    static_cast<unsigned>(filter.month->month()))
               << QString::asprintf("%04d-%02u-01", static_cast<int>(next.year()), static_cast<unsigned>(next.month()));
    }
    if (filter.payerNumber) {
        sql += QString(" AND %1 = ?").arg(kPayerNumberColumn);
        values << Q(*filter.payerNumber);
    }
    if (filter.taxType != 0) {
        sql += " AND TaxType = ?";
        values << filter.taxType;
    }
    // One placeholder per status gives "IN (?, ?)" for two statuses. Each status is bound by its
    // stored word.
    if (!filter.statuses.empty()) {
        sql += " AND status IN (";
        for (std::size_t i = 0; i < filter.statuses.size(); ++i) {
            sql += i == 0 ? "?" : ", ?";
            values << QString(StatusName(filter.statuses[i]));
        }
        sql += ")";
    }

    QSqlQuery q = impl_->prepare(sql, false);
    for (const QVariant& v : values)
        q.addBindValue(v);
    impl_->exec(q, false);
    RegisterSummary summary;
    // An aggregate with no GROUP BY yields one row even when nothing matches. The sums are then
    // NULL, and toLongLong reads them as 0.
    if (q.next()) {
        summary.count = q.value(0).toLongLong();
        summary.amountTotal = Satang{q.value(1).toLongLong()};
        summary.taxTotal = Satang{q.value(2).toLongLong()};
    }
    return summary;
}

} // namespace mervane
