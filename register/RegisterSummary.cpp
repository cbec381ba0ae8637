#include <QSqlQuery>
#include <QVariant>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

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

// An amount column's satang as a whole number: its text is the exact decimal
// with two places, so without the point it is the count of satang.
QString SatangSum(const char* column) { return QString("sum(CAST(replace(%1, '.', '') AS INTEGER))").arg(column); }

} // namespace

RegisterSummary CertificateRegister::summarize(const RegisterFilter& filter) const
{
    QString sql = QString("SELECT count(*), %1, %2 FROM certificates WHERE 1")
                      .arg(SatangSum("AmountTotal"), SatangSum("TaxTotal"));
    QVariantList values;
    if (!filter.text.empty()) {
        // The same finding as search(): LIKE has the last word; the trigram
        // index, or for one or two letters the index of names and tax
        // numbers, keeps the reading to the certificates that may match.
        const QString like = "(PayeeName LIKE ? ESCAPE '\\' OR PayeeTaxNo LIKE ? ESCAPE '\\')";
        const QVariantList likeValues{LikePattern(filter.text), LikePattern(filter.text)};
        if (Q(filter.text).toUcs4().size() >= 3) {
            const RegisterBackend::Match match = impl_->backend->textIndexMatch(filter.text, false);
            sql += " AND " + match.condition + " AND " + like;
            values << match.value << likeValues;
        } else {
            sql +=
                " AND id IN (SELECT id FROM certificates " + impl_->backend->payeeIndexHint() + " WHERE " + like + ")";
            values << likeValues;
        }
    }
    if (filter.month) {
        const std::chrono::year_month next = *filter.month + std::chrono::months{1};
        sql += " AND DateOut >= ? AND DateOut < ?";
        values << QString::asprintf("%04d-%02u-01", static_cast<int>(filter.month->year()),
                                    static_cast<unsigned>(filter.month->month()))
               << QString::asprintf("%04d-%02u-01", static_cast<int>(next.year()), static_cast<unsigned>(next.month()));
    }
    if (filter.taxType != 0) {
        sql += " AND TaxType = ?";
        values << filter.taxType;
    }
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
    if (q.next()) {
        summary.count = q.value(0).toLongLong();
        summary.amountTotal = Satang{q.value(1).toLongLong()};
        summary.taxTotal = Satang{q.value(2).toLongLong()};
    }
    return summary;
}

} // namespace mervane
