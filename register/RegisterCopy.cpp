/*
 * Copies every table of one register into another, empty one, and returns how many rows each table
 * held. copyTo reads the source inside a snapshot transaction and writes inside the target's
 * write. It first counts the target and refuses unless it is empty, then copies the tables in
 * kTables order and runs the back end's id statements after the certificates. Last, it compares
 * the target's counts with the source's and throws on any difference. Described turns the counts
 * into the text of its messages.
 */
#include <QSqlQuery>
#include <QSqlRecord>

#include <array>

#include "register/RegisterImpl.h"

namespace mervane {

namespace {

// Every table of the register with the columns that hold what was written:
// the keys made of other columns are made again on the target. In the order
// of their references, each by its key, so that a copy reads alike however
// either database keeps its rows.
struct CopiedTable {
    const char* name;
    const char* columns;
    // The key the rows are read by, so the target receives them in one fixed order whichever
    // database is the source.
    const char* order;
    // The RegisterCounts member this table's count goes into, so one loop fills every count.
    std::int64_t RegisterCounts::*count;
};

const std::array<CopiedTable, 7> kTables{{
    {"certificates",
     "id, BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, DateOut, "
     "TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo, AmountTotal, "
     "TaxTotal, TaxInWords",
     "id", &RegisterCounts::certificates},
    {"certificate_lines", "certificate_id, Slot, Date, Amount, TaxAmount, Desp", "certificate_id, Slot",
     &RegisterCounts::lines},
    {"payees", "PayeeName, PayeeTaxNo", "PayeeName, PayeeTaxNo", &RegisterCounts::payees},
    {"payee_corrections",
     "PayeeNo, saved_at, Title, FirstName, Surname, Building, Room, Floor, Village, HouseNo, Moo, Soi, Street, "
     "Tambon, Amphur, Province, PostalCode",
     "PayeeNo", &RegisterCounts::payeeCorrections},
    {"return_settings",
     "PayerNo, saved_at, Branch, Department, Section1, Section2, Section3, LargeTaxpayer, BranchType, UserId, "
     "SignerPosition",
     "PayerNo", &RegisterCounts::returnSettings},
    {"drafts", "owner, saved_at, certificate", "owner", &RegisterCounts::drafts},
    // The numbers taken go with the register, so that none is given twice
    // after a move either.
    {"number_counters", "PayerTaxNo, BookNo, RunNo", "PayerTaxNo, BookNo", &RegisterCounts::numberCounters},
}};

QString Placeholders(const char* columns)
{
    // One mark per column, from the commas: "PayeeName, PayeeTaxNo" has one comma and gives "?,
    // ?".
    const qsizetype n = QString(columns).count(u',') + 1;
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(", ");
}

// Adds an s unless n is 1: "1 line", "0 lines", "2 lines".
std::string Counted(std::int64_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

std::string Described(const RegisterCounts& c)
{
    return Counted(c.certificates, "certificate version") + ", " + Counted(c.lines, "line") + ", "
           + Counted(c.payees, "payee") + ", " + Counted(c.payeeCorrections, "payee correction") + ", "
           + Counted(c.returnSettings, "return setting") + ", " + Counted(c.drafts, "draft") + ", "
           + Counted(c.numberCounters, "number counter");
}

} // namespace

RegisterCounts CertificateRegister::copyTo(CertificateRegister& target) const
{
    Impl& from = *impl_;
    Impl& to = *target.impl_;
    // A count query that returns no row records -1 for that table.
    const auto Count = [](const Impl& impl, bool writing) {
        RegisterCounts counts;
        for (const CopiedTable& table : kTables) {
            QSqlQuery q = impl.prepare(QString("SELECT count(*) FROM %1").arg(table.name), writing);
            impl.exec(q, writing);
            counts.*table.count = q.next() ? q.value(0).toLongLong() : -1;
        }
        return counts;
    };
    // One moment of the source throughout, however its clerks go on.
    from.execSql(from.backend->beginSnapshot(), false);
    // Set while the snapshot is open; it is cleared on both the commit and the rollback path.
    from.inTransaction = true;
    try {
        const RegisterCounts counts = Count(from, false);
        to.write([&] {
            const RegisterCounts before = Count(to, true);
            // A target with rows in any table is refused before a single row is inserted.
            if (before != RegisterCounts{})
                throw Error("The register " + Quoted(to.path) + " is not empty (" + Described(before)
                            + "); a register is copied only into an empty one.");
            for (const CopiedTable& table : kTables) {
                QSqlQuery read = from.prepare(
                    QString("SELECT %1 FROM %2 ORDER BY %3").arg(table.columns, table.name, table.order), false);
                from.exec(read, false);
                // The certificates bring their payees with them (the
                // register's own trigger); any other payee is added.
                const bool payees = std::string_view(table.name) == "payees";
                // The payee insert is guarded by NOT EXISTS, so a payee the certificates' inserts
                // already added is skipped instead of written twice.
                QSqlQuery write = to.prepare(
                    payees ? QString("INSERT INTO payees (PayeeName, PayeeTaxNo) SELECT ?, ? WHERE NOT EXISTS "
                                     "(SELECT 1 FROM payees WHERE PayeeName = ? AND PayeeTaxNo = ?)")
                           : QString("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table.name, table.columns, Placeholders(table.columns)),
                    true);
                // The column count comes from the result, matching the marks built from the same
                // column list.
                const int columns = read.record().count();
                while (read.next()) {
                    for (int i = 0; i < columns; ++i)
                        write.addBindValue(read.value(i));
                    // The payee's two values are bound a second time, for the two ? of the NOT
                    // EXISTS condition.
                    if (payees)
                        for (int i = 0; i < columns; ++i)
                            write.addBindValue(read.value(i));
                    to.exec(write, true);
                }
                // Certificates keep their copied ids, so right after them the back end's
                // afterIdsCopied statements make the next new id follow those ids.
                if (std::string_view(table.name) == "certificates")
                    for (const QString& sql : to.backend->afterIdsCopied())
                        to.execSql(sql, true);
            }
            const RegisterCounts after = Count(to, true);
            // Every table must hold in the target just what the source's snapshot held.
            if (after != counts)
                throw Error("The copy into " + Quoted(to.path) + " holds " + Described(after) + " where "
                            + Quoted(from.path) + " holds " + Described(counts) + "; nothing is written.");
        });
        // Cleared before COMMIT, so a COMMIT that throws reaches the catch with the flag already
        // clear.
        from.inTransaction = false;
        from.execSql("COMMIT", false);
        return counts;
    } catch (...) {
        from.inTransaction = false;
        // A plain query whose result is not checked, so a failing ROLLBACK does not replace the
        // exception rethrown next.
        QSqlQuery(from.db).exec("ROLLBACK");
        throw;
    }
}

// Gives callers outside this file the same text that the copy's messages use.
std::string RegisterCountsText(const RegisterCounts& counts) { return Described(counts); }

} // namespace mervane
