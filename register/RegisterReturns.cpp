#include <QDateTime>
#include <QSqlQuery>

#include <array>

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
    QSqlQuery q = impl_->prepare(
        "SELECT id FROM certificates WHERE status = 'issued' AND TaxType = ? "
        "AND (replace(replace(PayerTaxNo, ' ', ''), '-', '') = ? OR replace(replace(PayerIdNo, ' ', ''), '-', '') = ?) "
        "AND id IN (SELECT id FROM certificates WHERE DateOut >= ? AND DateOut < ? "
        "UNION SELECT certificate_id FROM certificate_lines WHERE Date >= ? AND Date < ?) "
        "ORDER BY BookNo, RunNo",
        false);
    const QString from = MonthStart(month);
    const QString to = MonthStart(month + std::chrono::months{1});
    q.addBindValue(taxType);
    q.addBindValue(Q(payerNumber));
    q.addBindValue(Q(payerNumber));
    for (int i = 0; i < 2; ++i) {
        q.addBindValue(from);
        q.addBindValue(to);
    }
    impl_->exec(q, false);
    std::vector<std::int64_t> ids;
    while (q.next())
        ids.push_back(q.value(0).toLongLong());
    q.finish();
    std::vector<IssuedCertificate> found;
    found.reserve(ids.size());
    for (const std::int64_t id : ids)
        found.push_back(impl_->loadIssued(id, false));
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
            "LargeTaxpayer, BranchType, UserId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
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
        impl_->exec(insert, true);
    });
}

std::optional<ReturnSettings> CertificateRegister::returnSettings(const std::string& payerNumber) const
{
    QSqlQuery q = impl_->prepare("SELECT Branch, Department, Section1, Section2, Section3, LargeTaxpayer, BranchType, "
                                 "UserId FROM return_settings WHERE PayerNo = ?",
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
    return s;
}

} // namespace mervane
