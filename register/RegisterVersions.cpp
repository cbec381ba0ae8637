/*
 * Keeps the versions of each certificate, identified by payer key, book number and running number,
 * and hands out running numbers. recordOne is the core of every write: it compares a certificate
 * with the newest stored version, then either reuses that version, refuses, or marks the issued
 * ones replaced and inserts a new version with its lines. The public writers run their work inside
 * impl_->write. Running numbers come from two sources: the highest number held in certificates
 * (aboveHeld) and the per-book counter in number_counters. takeRunNos moves the counter, while
 * nextRunNo only reads it.
 */
#include <QSqlQuery>

#include <algorithm>
#include <limits>

#include "model/Error.h"
#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"

namespace mervane {

using namespace registerdb;

// Strips spaces and hyphens, the same characters that kPayerNumberColumn removes in SQL, for
// example "1-23 4" becomes "1234".
std::string PayerKey(std::string_view payerTaxNo)
{
    std::string key;
    for (const char c : payerTaxNo)
        if (c != ' ' && c != '-')
            key += c;
    return key;
}

// Only the highest version counts, whatever its status.
std::optional<RegisterRow> CertificateRegister::Impl::latestVersion(const std::string& payerKey, std::int32_t bookNo,
                                                                    std::int32_t runNo, bool writing) const
{
    QSqlQuery q = prepare(QString("SELECT %1 FROM certificates WHERE PayerTaxNoKey = ? AND BookNo = ? AND RunNo = ? "
                                  "ORDER BY version DESC LIMIT 1")
                              .arg(kRowColumns),
                          writing);
    q.addBindValue(Q(payerKey));
    q.addBindValue(bookNo);
    q.addBindValue(runNo);
    exec(q, writing);
    if (!q.next())
        return std::nullopt;
    return ReadRow(q, path);
}

IssuedCertificate CertificateRegister::Impl::loadIssued(std::int64_t id, bool writing) const
{
    QSqlQuery q = prepare(kSelectIssued, writing);
    q.addBindValue(qlonglong(id));
    exec(q, writing);
    if (!q.next())
        throw Error("The register " + Quoted(path) + " holds no certificate number " + std::to_string(id) + ".");
    IssuedCertificate issued = ReadIssued(q, path);
    // The first result is released before the lines query runs on the same connection.
    q.finish();

    QSqlQuery lines = prepare(kSelectSlots, writing);
    lines.addBindValue(qlonglong(id));
    exec(lines, writing);
    while (lines.next())
        ReadSlot(lines, issued.certificate, path);
    return issued;
}

RecordResult CertificateRegister::Impl::recordOne(const IssuedCertificate& given, NumberReuse reuse)
{
    // Rounding first means the stored amounts, and the comparison with the stored version, both
    // use what is printed.
    const IssuedCertificate issued = RoundedToSatang(given);
    const Certificate& c = issued.certificate;
    const std::string payer = PayerKey(issued.payer.TaxNo);
    const auto latest = latestVersion(payer, c.BookNo, c.RunNo, true);
    if (latest) {
        const std::string number = std::to_string(c.BookNo) + "/" + std::to_string(c.RunNo);
        // A voided certificate is never issued again, not even as it was.
        if (latest->status == RegisterStatus::Void)
            throw NumberInUse("Certificate " + number + " is void; it cannot be issued again.", *latest);
        // An unchanged certificate returns the existing id and version, with false for "nothing
        // written". This holds even when the latest version is replaced and not issued.
        if (loadIssued(latest->id, true) == issued)
            return {latest->id, latest->version, false};
        if (reuse == NumberReuse::Refuse)
            throw NumberInUse("Certificate " + number + " is already issued to " + Quoted(latest->payeeName)
                                  + " with other contents.",
                              *latest);
    }

    // This must run before the insert, or the new row, which is issued, would be marked replaced
    // too.
    QSqlQuery replace = prepare("UPDATE certificates SET status = 'replaced' "
                                "WHERE PayerTaxNoKey = ? AND BookNo = ? AND RunNo = ? AND status = 'issued'",
                                true);
    replace.addBindValue(Q(payer));
    replace.addBindValue(c.BookNo);
    replace.addBindValue(c.RunNo);
    exec(replace, true);

    // The new version is one above the newest, for example 3 after version 2, or 1 for a number
    // never held.
    const int version = latest ? latest->version + 1 : 1;
    QSqlQuery insert = prepare(kInsertIssued, true);
    BindIssued(insert, issued, version);
    exec(insert, true);
    std::int64_t id = insert.lastInsertId().toLongLong();
    // A backend with its own query for the inserted id overrides lastInsertId, and a query that
    // yields no row fails the write.
    if (const QString query = backend->insertedIdQuery(); !query.isEmpty()) {
        QSqlQuery last = prepare(query, true);
        exec(last, true);
        if (!last.next())
            fail(last.lastError(), true);
        id = last.value(0).toLongLong();
    }

    QSqlQuery line = prepare(kInsertSlot, true);
    for (int number = 1; number <= kSlotCount; ++number) {
        const IncomeSlot& slot = c.slot(number);
        // Every slot that holds anything, not only the counted ones, so
        // that reopening gives back the certificate as it was typed.
        if (slot == IncomeSlot{})
            continue;
        BindSlot(line, id, number, slot);
        exec(line, true);
    }
    return {id, version, true};
}

bool CertificateRegister::isServer() const { return impl_->backend->isServer(); }

std::optional<RegisterEntry> CertificateRegister::current(const std::string& payerTaxNo, std::int32_t bookNo,
                                                          std::int32_t runNo) const
{
    // A read outside a write, so writing is false for both queries.
    const auto latest = impl_->latestVersion(PayerKey(payerTaxNo), bookNo, runNo, false);
    if (!latest)
        return std::nullopt;
    return RegisterEntry{*latest, impl_->loadIssued(latest->id, false)};
}

std::vector<std::string> CertificateRegister::payersHolding(std::int32_t bookNo, std::int32_t runNo) const
{
    QSqlQuery q = impl_->prepare(
        "SELECT DISTINCT PayerTaxNoKey FROM certificates WHERE BookNo = ? AND RunNo = ? ORDER BY PayerTaxNoKey", false);
    q.addBindValue(bookNo);
    q.addBindValue(runNo);
    impl_->exec(q, false);
    std::vector<std::string> payers;
    while (q.next())
        payers.push_back(S(q.value(0)));
    return payers;
}

std::int32_t CertificateRegister::firstFreeRunNo(const std::string& payerTaxNo, std::int32_t bookNo,
                                                 std::int32_t from) const
{
    // The numbers held from `from` on, in order, through the (PayerTaxNoKey,
    // BookNo, RunNo, version) key: the first gap is the answer.
    QSqlQuery q = impl_->prepare("SELECT DISTINCT RunNo FROM certificates WHERE PayerTaxNoKey = ? AND BookNo = ? AND "
                                 "RunNo >= ? ORDER BY RunNo",
                                 false);
    q.addBindValue(Q(PayerKey(payerTaxNo)));
    q.addBindValue(bookNo);
    q.addBindValue(from);
    impl_->exec(q, false);
    // For example, from 5 with rows 5, 6 and 8, next stops at 7. int64 lets the value pass the
    // int32 maximum so that it can be reported instead of wrapping.
    std::int64_t next = from;
    while (q.next() && q.value(0).toLongLong() == next)
        ++next;
    if (next > std::numeric_limits<std::int32_t>::max())
        throw Error("Book " + std::to_string(bookNo) + " has no free running number from " + std::to_string(from)
                    + " on.");
    return static_cast<std::int32_t>(next);
}

std::int64_t CertificateRegister::Impl::aboveHeld(const std::string& payerKey, std::int32_t bookNo, bool writing) const
{
    QSqlQuery q = prepare("SELECT max(RunNo) FROM certificates WHERE PayerTaxNoKey = ? AND BookNo = ?", writing);
    q.addBindValue(Q(payerKey));
    q.addBindValue(bookNo);
    exec(q, writing);
    // With no rows, max() is NULL. The int64 minimum then loses to any seed or floor in std::max.
    if (!q.next() || q.value(0).isNull())
        return std::numeric_limits<std::int64_t>::min();
    return q.value(0).toLongLong() + 1;
}

namespace {

[[noreturn]] void NoNumberLeft(std::int32_t bookNo, std::int64_t from)
{
    throw Error("Book " + std::to_string(bookNo) + " has no free running number from " + std::to_string(from) + " on.");
}

} // namespace

std::int32_t CertificateRegister::takeRunNos(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t count,
                                             std::int32_t seed, std::int32_t floor)
{
    // A count below 1 is refused before any write starts.
    if (count < 1)
        throw Error("At least one running number must be taken, not " + std::to_string(count) + ".");
    const std::string payer = PayerKey(payerTaxNo);
    return impl_->write([&] {
        // Numbers never start below floor or below one past the highest held number.
        const std::int64_t lowest = std::max<std::int64_t>(floor, impl_->aboveHeld(payer, bookNo, true));
        const std::int64_t first = std::max<std::int64_t>(seed, lowest);
        if (first + count - 1 > std::numeric_limits<std::int32_t>::max())
            NoNumberLeft(bookNo, first);
        // One statement reads and moves the counter, so that a server that
        // lets two transactions run side by side still gives each its own
        // numbers: the second waits for the first's row.
        QSqlQuery q = impl_->prepare(
            "INSERT INTO number_counters (PayerTaxNo, BookNo, RunNo) VALUES (?, ?, ?) "
            "ON CONFLICT (PayerTaxNo, BookNo) DO UPDATE SET RunNo = CASE WHEN number_counters.RunNo >= ? "
            "THEN number_counters.RunNo + ? ELSE ? END RETURNING RunNo",
            true);
        // The binds follow the placeholders: the key, the book, the new row's RunNo, the CASE
        // threshold, the step and the jump target.
        q.addBindValue(Q(payer));
        q.addBindValue(bookNo);
        q.addBindValue(qlonglong(first + count - 1));
        q.addBindValue(qlonglong(lowest));
        q.addBindValue(count);
        q.addBindValue(qlonglong(lowest + count - 1));
        impl_->exec(q, true);
        if (!q.next())
            impl_->fail(q.lastError(), true);
        const std::int64_t last = q.value(0).toLongLong();
        q.finish();
        // The counter can pass the int32 range even when `first` did not, so the returned value is
        // checked again.
        if (last > std::numeric_limits<std::int32_t>::max())
            NoNumberLeft(bookNo, last - count + 1);
        return static_cast<std::int32_t>(last - count + 1);
    });
}

std::int32_t CertificateRegister::nextRunNo(const std::string& payerTaxNo, std::int32_t bookNo, std::int32_t seed) const
{
    const std::string payer = PayerKey(payerTaxNo);
    // A preview that writes nothing. With a counter row the seed is ignored, as in takeRunNos, and
    // the answer is one past the counter unless held numbers are higher.
    std::int64_t next = std::max<std::int64_t>(seed, impl_->aboveHeld(payer, bookNo, false));
    QSqlQuery q = impl_->prepare("SELECT RunNo FROM number_counters WHERE PayerTaxNo = ? AND BookNo = ?", false);
    q.addBindValue(Q(payer));
    q.addBindValue(bookNo);
    impl_->exec(q, false);
    if (q.next())
        next = std::max<std::int64_t>(q.value(0).toLongLong() + 1, impl_->aboveHeld(payer, bookNo, false));
    if (next > std::numeric_limits<std::int32_t>::max())
        NoNumberLeft(bookNo, next);
    return static_cast<std::int32_t>(next);
}

RecordResult CertificateRegister::record(const IssuedCertificate& issued, NumberReuse reuse)
{
    return impl_->write([&] { return impl_->recordOne(issued, reuse); });
}

std::vector<RecordResult> CertificateRegister::recordAll(const std::vector<IssuedCertificate>& batch, NumberReuse reuse)
{
    // All certificates in the batch are recorded within one write call, and results keep the
    // batch's order.
    return impl_->write([&] {
        std::vector<RecordResult> results;
        results.reserve(batch.size());
        for (const IssuedCertificate& issued : batch)
            results.push_back(impl_->recordOne(issued, reuse));
        return results;
    });
}

void CertificateRegister::recordEach(const std::function<void(const IssuedSink&)>& produce, NumberReuse reuse)
{
    // The produce callback receives a sink that records each certificate as it arrives, and
    // returns the sink's RecordResult.
    impl_->write([&] { produce([&](const IssuedCertificate& issued) { return impl_->recordOne(issued, reuse); }); });
}

RegisterEntry CertificateRegister::load(std::int64_t id) const
{
    // The summary row is read first and finished before loadIssued queries the same connection.
    QSqlQuery q = impl_->prepare(QString("SELECT %1 FROM certificates WHERE id = ?").arg(kRowColumns), false);
    q.addBindValue(qlonglong(id));
    impl_->exec(q, false);
    if (!q.next())
        throw Error("The register " + Quoted(impl_->path) + " holds no certificate number " + std::to_string(id) + ".");
    RegisterEntry entry{ReadRow(q, impl_->path), {}};
    q.finish();
    entry.issued = impl_->loadIssued(id, false);
    return entry;
}

void CertificateRegister::markVoid(std::int64_t id)
{
    impl_->write([&] {
        QSqlQuery q =
            impl_->prepare("UPDATE certificates SET status = 'void' WHERE id = ? AND status = 'issued'", true);
        q.addBindValue(qlonglong(id));
        impl_->exec(q, true);
        // Exactly one row changes only when the id exists and is still issued.
        if (q.numRowsAffected() == 1)
            return;
        q.finish();
        // load throws for an unknown id. Otherwise the row supplies the status named in the error.
        const RegisterRow row = load(id).row; // names an unknown id
        throw Error("Certificate " + std::to_string(row.bookNo) + "/" + std::to_string(row.runNo) + " version "
                    + std::to_string(row.version) + " is " + StatusName(row.status)
                    + "; only an issued certificate can be voided.");
    });
}

} // namespace mervane
