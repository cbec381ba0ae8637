#include <QSqlQuery>

#include <vector>

#include "model/Error.h"
#include "register/RegisterImpl.h"

namespace mervane {

namespace {

// Each step brings a register from the version before it to `version`; a
// later schema appends a step and never edits an earlier one, because
// registers written by older programs are still out there. The back end
// adds its text index to the step (RegisterBackend::textIndexStatements).
struct SchemaStep {
    int version;
    std::vector<const char*> statements;
};

const std::vector<SchemaStep>& SchemaSteps()
{
    static const std::vector<SchemaStep> steps{
        {1,
         {
             R"(CREATE TABLE certificates (
                  id INTEGER PRIMARY KEY,
                  BookNo INTEGER NOT NULL,
                  RunNo INTEGER NOT NULL,
                  version INTEGER NOT NULL CHECK (version >= 1),
                  status TEXT NOT NULL CHECK (status IN ('issued', 'void', 'replaced')),
                  printed_at TEXT NOT NULL,
                  PayeeName TEXT NOT NULL,
                  PayeeAddress TEXT NOT NULL,
                  PayeeTaxNo TEXT NOT NULL,
                  PayeeIdNo TEXT NOT NULL,
                  DateOut TEXT,
                  TaxType INTEGER,
                  PayerCondition INTEGER,
                  ConditionText TEXT NOT NULL,
                  PayerName TEXT NOT NULL,
                  PayerAddress TEXT NOT NULL,
                  PayerTaxNo TEXT NOT NULL,
                  PayerIdNo TEXT NOT NULL,
                  AmountTotal TEXT,
                  TaxTotal TEXT,
                  TaxInWords TEXT NOT NULL,
                  UNIQUE (BookNo, RunNo, version)
                ))",
             R"(CREATE TABLE certificate_lines (
                  certificate_id INTEGER NOT NULL REFERENCES certificates (id),
                  Slot TEXT NOT NULL CHECK (length(Slot) = 2 AND Slot BETWEEN '01' AND '15'),
                  Date TEXT,
                  Amount TEXT,
                  TaxAmount TEXT,
                  Desp TEXT NOT NULL,
                  PRIMARY KEY (certificate_id, Slot)
                ) WITHOUT ROWID)",
             "CREATE INDEX certificates_payee ON certificates (PayeeName, PayeeTaxNo)",
             "CREATE INDEX certificates_date_out ON certificates (DateOut)",
             "CREATE INDEX certificates_tax_type ON certificates (TaxType, DateOut)",
             "CREATE INDEX certificates_status ON certificates (status)",
         }},
        // A payee is found whether the clerk types the spaces and dashes of a
        // name or tax number or leaves them out: the search compares the texts
        // without them. One or two letters are looked for among the payees,
        // each once however many certificates they have, not among the
        // certificates.
        {2,
         {
             "ALTER TABLE certificates ADD COLUMN PayeeNameKey AS (replace(replace(PayeeName, ' ', ''), '-', ''))",
             "ALTER TABLE certificates ADD COLUMN PayeeTaxNoKey AS (replace(replace(PayeeTaxNo, ' ', ''), '-', ''))",
             R"(CREATE TABLE payees (
                  PayeeName TEXT NOT NULL,
                  PayeeTaxNo TEXT NOT NULL,
                  PayeeNameKey AS (replace(replace(PayeeName, ' ', ''), '-', '')),
                  PayeeTaxNoKey AS (replace(replace(PayeeTaxNo, ' ', ''), '-', '')),
                  PRIMARY KEY (PayeeName, PayeeTaxNo)
                ) WITHOUT ROWID)",
             "INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) SELECT PayeeName, PayeeTaxNo FROM certificates",
             R"(CREATE TRIGGER certificates_payees_insert AFTER INSERT ON certificates BEGIN
                  INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
                END)",
             R"(CREATE TRIGGER certificates_payees_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
                  INSERT OR IGNORE INTO payees (PayeeName, PayeeTaxNo) VALUES (new.PayeeName, new.PayeeTaxNo);
                END)",
         }},
        {3,
         {
             // The certificate as JSON: a draft is only ever read back whole,
             // and the fields it may hold change with the program.
             R"(CREATE TABLE drafts (
                  owner TEXT PRIMARY KEY,
                  saved_at TEXT NOT NULL,
                  certificate TEXT NOT NULL
                ))",
         }},
        {4,
         {
             // The monthly return: a line paid in the month puts its
             // certificate in that month's return, whatever the
             // certificate's own date. Only dated lines: a reading of every
             // line in their own order stays on the table.
             "CREATE INDEX certificate_lines_date ON certificate_lines (Date) WHERE Date IS NOT NULL",
             // The clerk's split of a payee's name and address, kept so that
             // next month's return starts from it.
             R"(CREATE TABLE payee_corrections (
                  PayeeNo TEXT PRIMARY KEY,
                  saved_at TEXT NOT NULL,
                  Title TEXT NOT NULL,
                  FirstName TEXT NOT NULL,
                  Surname TEXT NOT NULL,
                  Building TEXT NOT NULL,
                  Room TEXT NOT NULL,
                  Floor TEXT NOT NULL,
                  Village TEXT NOT NULL,
                  HouseNo TEXT NOT NULL,
                  Moo TEXT NOT NULL,
                  Soi TEXT NOT NULL,
                  Street TEXT NOT NULL,
                  Tambon TEXT NOT NULL,
                  Amphur TEXT NOT NULL,
                  Province TEXT NOT NULL,
                  PostalCode TEXT NOT NULL
                ) WITHOUT ROWID)",
             // How each payer files: kept with the register rather than in
             // the profile file, which the old program reads and writes too.
             R"(CREATE TABLE return_settings (
                  PayerNo TEXT PRIMARY KEY,
                  saved_at TEXT NOT NULL,
                  Branch TEXT NOT NULL,
                  Department TEXT NOT NULL,
                  Section1 INTEGER NOT NULL CHECK (Section1 IN (0, 1)),
                  Section2 INTEGER NOT NULL CHECK (Section2 IN (0, 1)),
                  Section3 INTEGER NOT NULL CHECK (Section3 IN (0, 1)),
                  LargeTaxpayer INTEGER NOT NULL CHECK (LargeTaxpayer IN (0, 1)),
                  BranchType TEXT NOT NULL,
                  UserId TEXT NOT NULL
                ) WITHOUT ROWID)",
         }},
        // Books and running numbers are each payer's own, now that one
        // register serves several companies: two payers may both issue book 1
        // number 1. The back end has taken the register-wide key off first.
        {5,
         {
             "ALTER TABLE certificates ADD COLUMN PayerTaxNoKey AS (replace(replace(PayerTaxNo, ' ', ''), '-', ''))",
             "CREATE UNIQUE INDEX certificates_number ON certificates (PayerTaxNoKey, BookNo, RunNo, version)",
             // The last running number taken for each payer's book, so that
             // two programs printing at once never take the same one.
             R"(CREATE TABLE number_counters (
                  PayerTaxNo TEXT NOT NULL,
                  BookNo INTEGER NOT NULL,
                  RunNo INTEGER NOT NULL,
                  PRIMARY KEY (PayerTaxNo, BookNo)
                ))",
         }},
    };
    return steps;
}

} // namespace

int CertificateRegister::currentSchemaVersion() { return SchemaSteps().back().version; }

int CertificateRegister::Impl::schemaVersion(bool writing) const
{
    QSqlQuery q(db);
    if (!q.exec(backend->schemaVersionQuery()) || !q.next())
        fail(q.lastError(), writing);
    return q.value(0).toInt();
}

// A newer program's register is left to it, before anything is written.
void CertificateRegister::Impl::refuseNewerSchema() const
{
    const int found = schemaVersion(false);
    if (found > currentSchemaVersion())
        throw Error("The register " + Quoted(path) + " was written by a newer Mervane (schema " + std::to_string(found)
                    + "); this one reads up to schema " + std::to_string(currentSchemaVersion()) + ".");
}

void CertificateRegister::Impl::migrate()
{
    const int current = currentSchemaVersion();
    if (schemaVersion(false) == current)
        return;
    write([&] {
        // Another program may have brought it up to date while this one
        // waited for the lock.
        const int found = schemaVersion(true);
        if (found > current)
            throw Error("The register " + Quoted(path) + " was written by a newer Mervane.");
        for (const SchemaStep& step : SchemaSteps()) {
            if (step.version <= found)
                continue;
            for (const char* statement : backend->schemaStepStart(step.version))
                execSql(statement, true);
            for (const char* statement : step.statements)
                execSql(statement, true);
            for (const char* statement : backend->textIndexStatements(step.version))
                execSql(statement, true);
            execSql(backend->schemaVersionUpdate(step.version), true);
        }
    });
}

void CertificateRegister::Impl::requireTables() const
{
    const QStringList tables = db.tables();
    for (const char* table : {"certificates", "certificate_lines", "payees"})
        if (!tables.contains(QString::fromLatin1(table))) {
            // A damaged schema may list no table at all: the check says more.
            const std::string problems = backend->integrityProblems(db);
            ThrowDamaged(path, problems.empty() ? std::string("its table ") + table + " is missing" : problems);
        }
}

} // namespace mervane
