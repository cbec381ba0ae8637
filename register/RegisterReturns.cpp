/*
 * Reads the certificates that make up one payer's monthly return, and keeps two per-key records:
 * payee corrections and return settings. Impl::returnCertificates runs one SELECT of certificates
 * left-joined to their lines, folds the joined rows back into certificates by id, and sorts them.
 * The public returnCertificates first tries the query on SQLite with text read as bytes, and runs
 * it the ordinary way if that throws NotUtf8Text. Each save deletes and then inserts inside one
 * write transaction, so each key holds at most one row. Each clear deletes that row.
 */
#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <numeric>
#include <tuple>
#include <unordered_map>

#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

namespace {

// The year is padded to four digits and the month to two, and the day is always 01. The texts
// therefore compare in the same order as the ISO dates stored in DateOut and Date.
QString MonthStart(std::chrono::year_month month)
{
    return QString::asprintf("%04d-%02u-01", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

// The parts in the order of the table's columns, after its key and time.
std::array<std::string*, 15> PartsOf(PayeeParts& p)
{
    // Both savePayeeCorrection's INSERT and payeeCorrections' SELECT bind and read the parts by
    // position in this order, so reordering the array shifts every field into the wrong column.
    // The pointers are valid only while p lives.
    PayeeName& n = p.name;
    PayeeAddress& a = p.address;
    return {&n.title, &n.firstName, &n.surname, &a.building, &a.room,   &a.floor,    &a.village,   &a.houseNo,
            &a.moo,   &a.soi,       &a.street,  &a.tambon,   &a.amphur, &a.province, &a.postalCode};
}

// The same UTC ISO form that drafts use for saved_at.
QString Now() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate); }

} // namespace

// payerNumber is compared as given against the stored numbers with spaces and dashes removed, so
// it matches only if it has none itself. A certificate is chosen when its DateOut or any of its
// lines' Dates falls in the month; an id that UNION ALL lists twice does not change IN.
std::vector<IssuedCertificate> CertificateRegister::Impl::returnCertificates(const std::string& payerNumber,
                                                                             int taxType, std::chrono::year_month month,
                                                                             bool textAsBytes) const
{
    // Both dates read through their indexes; a line without a date of its
    // own is paid on the certificate's.
    const QString chosen =
        QStringLiteral("c.status = 'issued' AND c.TaxType = ? "
                       "AND (replace(replace(c.PayerTaxNo, ' ', ''), '-', '') = ? "
                       "OR replace(replace(c.PayerIdNo, ' ', ''), '-', '') = ?) "
                       "AND c.id IN (SELECT id FROM certificates WHERE DateOut >= ? AND DateOut < ? "
                       "UNION ALL SELECT certificate_id FROM certificate_lines WHERE Date >= ? AND Date < ?)");
    // In byte mode every column that IsNumberColumn does not name is cast to BLOB, so SQLite hands
    // back its stored bytes.
    const auto column = [&](const char* table, const QString& name) {
        const QString qualified = QLatin1String(table) + u'.' + name;
        return textAsBytes && !IsNumberColumn(name.toStdString()) ? "CAST(" + qualified + " AS BLOB)" : qualified;
    };
    QStringList columns;
    for (const QString& name : QString::fromLatin1(kIssuedColumns).split(QStringLiteral(", ")))
        columns << column("c", name);
    // c.id sits directly before the line columns; idColumn below is derived from that position.
    columns << QStringLiteral("c.id");
    // The first line column; it is null when the LEFT JOIN found no line.
    const int lineStart = static_cast<int>(columns.size());
    for (const QString& name : QString::fromLatin1(kSlotColumns).split(QStringLiteral(", ")))
        columns << column("l", name);
    // The certificates come with their lines in one query, which finds them
    // once.
    QSqlQuery q = prepare(QStringLiteral("SELECT %1 FROM certificates c "
                                         "LEFT JOIN certificate_lines l ON l.certificate_id = c.id "
                                         "WHERE %2")
                              .arg(columns.join(QStringLiteral(", ")), chosen),
                          false);
    // The binds follow the placeholders: tax type, then the payer number twice, then from and to
    // for DateOut, then from and to again for the lines' Date.
    q.addBindValue(taxType);
    q.addBindValue(Q(payerNumber));
    q.addBindValue(Q(payerNumber));
    const QString from = MonthStart(month);
    // year_month arithmetic carries month 12 into month 1 of the next year, and the bound is
    // exclusive.
    const QString to = MonthStart(month + std::chrono::months{1});
    for (int i = 0; i < 2; ++i) {
        q.addBindValue(from);
        q.addBindValue(to);
    }
    exec(q, false);

    std::vector<IssuedCertificate> read;
    std::vector<std::int64_t> ids;
    // index maps each id to its place in read. A certificate with three lines arrives as three
    // rows: the first row creates it, and each of the three adds a slot.
    std::unordered_map<std::int64_t, std::size_t> index;
    const int idColumn = lineStart - 1;
    while (q.next()) {
        const std::int64_t id = q.value(idColumn).toLongLong();
        const auto [at, added] = index.try_emplace(id, read.size());
        if (added) {
            // The certificate's own columns are read once, from its first row; later rows only add
            // lines.
            read.push_back(ReadIssued(q, path));
            ids.push_back(id);
        }
        // A certificate without lines comes once, with none.
        if (!q.isNull(lineStart))
            ReadSlot(q, read[at->second].certificate, path, lineStart);
    }
    // The join returns rows in no set order. An index permutation is sorted by BookNo, then RunNo,
    // then id as a tie-break between versions, so each certificate is moved only once, into the
    // result.
    std::vector<std::size_t> order(read.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Certificate& x = read[a].certificate;
        const Certificate& y = read[b].certificate;
        return std::tie(x.BookNo, x.RunNo, ids[a]) < std::tie(y.BookNo, y.RunNo, ids[b]);
    });
    std::vector<IssuedCertificate> certificates;
    certificates.reserve(read.size());
    for (const std::size_t i : order)
        certificates.push_back(std::move(read[i]));
    return certificates;
}

std::vector<IssuedCertificate> CertificateRegister::returnCertificates(const std::string& payerNumber, int taxType,
                                                                       std::chrono::year_month month) const
{
    // A month is thousands of certificates: SQLite gives its text as it
    // keeps it, UTF-8, where Qt would make UTF-16 of every value for the
    // program to make UTF-8 of again.
    if (impl_->backend->dialect() == RegisterBackend::Dialect::Sqlite) {
        // If byte reading throws NotUtf8Text, its partial result is dropped. Any other exception
        // passes through to the caller.
        try {
            return impl_->returnCertificates(payerNumber, taxType, month, true);
        } catch (const NotUtf8Text&) {
        }
    }
    // Back ends other than SQLite, and the SQLite fallback, read text through Qt's conversion.
    return impl_->returnCertificates(payerNumber, taxType, month, false);
}

// A copy, because PartsOf needs a non-const PayeeParts.
void CertificateRegister::savePayeeCorrection(const std::string& payeeNumber, const PayeeParts& parts)
{
    PayeeParts copy = parts;
    // One transaction, so a failed insert leaves the earlier correction in place.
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
        // The fifteen parts fill the placeholders after PayeeNo and saved_at, seventeen in all.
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

// Column 0 is the key, and the parts are read from column 1 on in PartsOf's order. With nothing
// saved, the map is empty.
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

// The booleans are stored as 1 or 0, the only values the table's CHECKs allow.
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
        // One placeholder for each entry of sections; the statement has three, Section1 to
        // Section3.
        for (const bool section : settings.sections)
            insert.addBindValue(section ? 1 : 0);
        insert.addBindValue(settings.largeTaxpayer ? 1 : 0);
        insert.addBindValue(Q(settings.branchType));
        insert.addBindValue(Q(settings.userId));
        insert.addBindValue(Q(settings.signerPosition));
        impl_->exec(insert, true);
    });
}

// nullopt when the payer has nothing saved.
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
