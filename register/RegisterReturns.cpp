#include <QDateTime>
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>
#include <unordered_map>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

QString MonthStart(std::chrono::year_month month)
{
    return QString::asprintf("%04d-%02u-01", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

// The parts in the order of the table's columns, after its key and time.
std::array<std::string*, 15> PartsOf(PayeeParts& p)
{
    PayeeName& n = p.name;
    PayeeAddress& a = p.address;
    return {&n.title, &n.firstName, &n.surname, &a.building, &a.room,   &a.floor,    &a.village,   &a.houseNo,
            &a.moo,   &a.soi,       &a.street,  &a.tambon,   &a.amphur, &a.province, &a.postalCode};
}

QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

} // namespace

std::vector<IssuedCertificate> CertificateRegister::returnCertificates(const std::string& payerNumber, int taxType,
                                                                       std::chrono::year_month month) const
{
    // Both dates read through their indexes; a line without a date of its
    // own is paid on the certificate's.
    const QString chosen = QStringLiteral(
        "SELECT id FROM certificates WHERE status = 'issued' AND TaxType = ? "
        "AND (replace(replace(PayerTaxNo, ' ', ''), '-', '') = ? OR replace(replace(PayerIdNo, ' ', ''), '-', '') = ?) "
        "AND id IN (SELECT id FROM certificates WHERE DateOut >= ? AND DateOut < ? "
        "UNION SELECT certificate_id FROM certificate_lines WHERE Date >= ? AND Date < ?)");
    const QString from = MonthStart(month);
    const QString to = MonthStart(month + std::chrono::months{1});
    const auto bind = [&](QSqlQuery& q) {
        q.addBindValue(taxType);
        q.addBindValue(Q(payerNumber));
        q.addBindValue(Q(payerNumber));
        for (int i = 0; i < 2; ++i) {
            q.addBindValue(from);
            q.addBindValue(to);
        }
    };
    // A month is thousands of certificates: they and their lines come in two
    // queries, not two for each.
    QSqlQuery q =
        impl_->prepare(QStringLiteral("SELECT %1, id FROM certificates WHERE id IN (%2) ORDER BY BookNo, RunNo")
                           .arg(QLatin1String(kIssuedColumns), chosen),
                       false);
    bind(q);
    impl_->exec(q, false);
    std::vector<IssuedCertificate> found;
    std::unordered_map<std::int64_t, std::size_t> index;
    const int idColumn = q.record().count() - 1;
    while (q.next()) {
        index.emplace(q.value(idColumn).toLongLong(), found.size());
        found.push_back(ReadIssued(q, impl_->path));
    }
    q.finish();

    QSqlQuery lines =
        impl_->prepare(QStringLiteral("SELECT %1, certificate_id FROM certificate_lines WHERE certificate_id IN (%2)")
                           .arg(QLatin1String(kSlotColumns), chosen),
                       false);
    bind(lines);
    impl_->exec(lines, false);
    const int lineIdColumn = lines.record().count() - 1;
    while (lines.next()) {
        const auto at = index.find(lines.value(lineIdColumn).toLongLong());
        // Recorded since the first query: not part of what it found.
        if (at != index.end())
            ReadSlot(lines, found[at->second].certificate, impl_->path);
    }
    return found;
}

void CertificateRegister::savePayeeCorrection(const std::string& payeeNumber, const PayeeParts& parts)
{
    PayeeParts copy = parts;
    impl_->write([&] {
        QSqlQuery gone = impl_->prepare("DELETE FROM payee_corrections WHERE PayeeNo = ?", true);
        gone.addBindValue(Q(payeeNumber));
        impl_->exec(gone, true);
        QSqlQuery insert = impl_->prepare(
            "INSERT INTO payee_corrections (PayeeNo, saved_at, Title, FirstName, Surname, Building, Room, Floor, "
            "Village, HouseNo, Moo, Soi, Street, Tambon, Amphur, Province, PostalCode) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            true);
        insert.addBindValue(Q(payeeNumber));
        insert.addBindValue(Now());
        for (const std::string* part : PartsOf(copy))
            insert.addBindValue(Q(*part));
        impl_->exec(insert, true);
    });
}

void CertificateRegister::clearPayeeCorrection(const std::string& payeeNumber)
{
    impl_->write([&] {
        QSqlQuery q = impl_->prepare("DELETE FROM payee_corrections WHERE PayeeNo = ?", true);
        q.addBindValue(Q(payeeNumber));
        impl_->exec(q, true);
    });
}

std::map<std::string, PayeeParts> CertificateRegister::payeeCorrections() const
{
    QSqlQuery q = impl_->prepare("SELECT PayeeNo, Title, FirstName, Surname, Building, Room, Floor, Village, HouseNo, "
                                 "Moo, Soi, Street, Tambon, Amphur, Province, PostalCode FROM payee_corrections",
                                 false);
    impl_->exec(q, false);
    std::map<std::string, PayeeParts> corrections;
    while (q.next()) {
        PayeeParts parts;
        int column = 1;
        for (std::string* part : PartsOf(parts))
            *part = S(q.value(column++));
        corrections.emplace(S(q.value(0)), std::move(parts));
    }
    return corrections;
}

void CertificateRegister::saveReturnSettings(const std::string& payerNumber, const ReturnSettings& settings)
{
    impl_->write([&] {
        QSqlQuery gone = impl_->prepare("DELETE FROM return_settings WHERE PayerNo = ?", true);
        gone.addBindValue(Q(payerNumber));
        impl_->exec(gone, true);
        QSqlQuery insert = impl_->prepare(
            "INSERT INTO return_settings (PayerNo, saved_at, Branch, Department, Section1, Section2, Section3, "
            "LargeTaxpayer, BranchType, UserId, SignerPosition) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            true);
        insert.addBindValue(Q(payerNumber));
        insert.addBindValue(Now());
        insert.addBindValue(Q(settings.branch));
        insert.addBindValue(Q(settings.department));
        for (const bool section : settings.sections)
            insert.addBindValue(section ? 1 : 0);
        insert.addBindValue(settings.largeTaxpayer ? 1 : 0);
        insert.addBindValue(Q(settings.branchType));
        insert.addBindValue(Q(settings.userId));
        insert.addBindValue(Q(settings.signerPosition));
        impl_->exec(insert, true);
    });
}

std::optional<ReturnSettings> CertificateRegister::returnSettings(const std::string& payerNumber) const
{
    QSqlQuery q = impl_->prepare("SELECT Branch, Department, Section1, Section2, Section3, LargeTaxpayer, BranchType, "
                                 "UserId, SignerPosition FROM return_settings WHERE PayerNo = ?",
                                 false);
    q.addBindValue(Q(payerNumber));
    impl_->exec(q, false);
    if (!q.next())
        return std::nullopt;
    ReturnSettings s;
    s.branch = S(q.value(0));
    s.department = S(q.value(1));
    for (int i = 0; i < 3; ++i)
        s.sections[static_cast<std::size_t>(i)] = q.value(2 + i).toInt() == 1;
    s.largeTaxpayer = q.value(5).toInt() == 1;
    s.branchType = S(q.value(6));
    s.userId = S(q.value(7));
    s.signerPosition = S(q.value(8));
    return s;
}

} // namespace mervane
