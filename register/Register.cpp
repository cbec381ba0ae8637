#include "register/Register.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "amounts/AmountText.h"
#include "model/Error.h"

namespace mervane {

namespace {

// SQLite's primary result codes, as the Qt driver reports them.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

// Each step brings a register from the version before it to `version`; a
// later schema appends a step and never edits an earlier one, because
// registers written by older programs are still out there.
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
             // Any part of a payee's name or tax number, found without
             // reading every certificate: trigrams of the two columns, kept
             // in step with the table by its triggers.
             R"(CREATE VIRTUAL TABLE certificate_search USING fts5 (
                  PayeeName, PayeeTaxNo, content = 'certificates', content_rowid = 'id', tokenize = 'trigram'))",
             R"(CREATE TRIGGER certificates_search_insert AFTER INSERT ON certificates BEGIN
                  INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo)
                    VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
                END)",
             R"(CREATE TRIGGER certificates_search_delete AFTER DELETE ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
                    VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
                END)",
             R"(CREATE TRIGGER certificates_search_update AFTER UPDATE OF PayeeName, PayeeTaxNo ON certificates BEGIN
                  INSERT INTO certificate_search (certificate_search, rowid, PayeeName, PayeeTaxNo)
                    VALUES ('delete', old.id, old.PayeeName, old.PayeeTaxNo);
                  INSERT INTO certificate_search (rowid, PayeeName, PayeeTaxNo)
                    VALUES (new.id, new.PayeeName, new.PayeeTaxNo);
                END)",
         }},
    };
    return steps;
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

int NativeCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

std::string Detail(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    return text.toStdString();
}

// What the clerk reads when the register cannot be written or read.
[[noreturn]] void ThrowFailure(const std::string& path, const QSqlError& error, bool writing)
{
    const std::string what = writing ? "Cannot write to the register " : "Cannot read the register ";
    switch (NativeCode(error)) {
    case kSqliteFull:
        throw Error(what + Quoted(path) + ". The disk is full.");
    case kSqliteBusy:
    case kSqliteLocked:
        throw Error(what + Quoted(path) + ". Another program holds it locked; try again in a moment.");
    case kSqliteReadOnly:
        throw Error(what + Quoted(path) + ". The file is read-only.");
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        throw Error("The register " + Quoted(path) + " is damaged (" + Detail(error)
                    + "). It is left as it is; move it aside to start a new register.");
    default:
        throw Error(what + Quoted(path) + ". " + Detail(error) + ".");
    }
}

[[noreturn]] void ThrowDamaged(const std::string& path, const std::string& detail)
{
    throw Error("The register " + Quoted(path) + " is damaged (" + detail
                + "). It is left as it is; move it aside to start a new register.");
}

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QVariant& value) { return value.toString().toStdString(); }

// "1234.50", "-0.05": whole satang as exact decimal text.
std::string SatangText(Satang s)
{
    const std::uint64_t m = s.magnitude();
    std::string cents = std::to_string(m % 100);
    if (cents.size() < 2)
        cents.insert(0, "0");
    return (s.value < 0 ? "-" : "") + std::to_string(m / 100) + "." + cents;
}

// The inverse of SatangText, strictly: anything else in the file is damage.
std::optional<Satang> ParseSatangText(const std::string& text)
{
    std::string_view t = text;
    const bool negative = !t.empty() && t.front() == '-';
    if (negative)
        t.remove_prefix(1);
    const auto point = t.find('.');
    if (point == std::string_view::npos || point == 0 || t.size() - point != 3 || point > 17)
        return std::nullopt;
    std::uint64_t whole = 0, cents = 0;
    const auto w = std::from_chars(t.data(), t.data() + point, whole);
    const auto c = std::from_chars(t.data() + point + 1, t.data() + t.size(), cents);
    if (w.ec != std::errc() || w.ptr != t.data() + point || c.ec != std::errc() || c.ptr != t.data() + t.size())
        return std::nullopt;
    const auto magnitude = static_cast<std::int64_t>(whole * 100 + cents);
    return Satang{negative ? -magnitude : magnitude};
}

// An amount as the page prints it: rounded to the satang.
Amount RoundAmount(const Amount& amount)
{
    if (!amount)
        return std::nullopt;
    const std::string text = SatangText(AmountToSatang(*amount));
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

QVariant AmountValue(const Amount& amount)
{
    if (!amount)
        return QVariant(QMetaType::fromType<QString>());
    return Q(SatangText(AmountToSatang(*amount)));
}

QVariant TotalValue(const SatangTotal& total)
{
    if (!total)
        return QVariant(QMetaType::fromType<QString>());
    return Q(SatangText(*total));
}

QVariant DateValueText(const DateValue& date)
{
    if (!date)
        return QVariant(QMetaType::fromType<QString>());
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date->year()),
                  static_cast<unsigned>(date->month()), static_cast<unsigned>(date->day()));
    return QString::fromLatin1(text);
}

QVariant ChoiceValue(int choice) { return choice == 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(choice); }

RegisterStatus ParseStatus(const std::string& text, const std::string& path)
{
    if (text == "issued")
        return RegisterStatus::Issued;
    if (text == "void")
        return RegisterStatus::Void;
    if (text == "replaced")
        return RegisterStatus::Replaced;
    ThrowDamaged(path, "a certificate's status is \"" + text + "\"");
}

std::string CollapseSpaces(const std::string& text)
{
    std::string out;
    bool space = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

std::string Digits(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '-')
            out += c;
    return out;
}

// The trigram index finds texts of three characters or more; a shorter one
// matches so many certificates that reading from the newest finds enough soon.
bool UsesTrigrams(const std::string& text) { return Q(text).toUcs4().size() >= 3; }

// The text as one FTS5 phrase: in quotes, its own quotes doubled.
QString TrigramPhrase(const std::string& text)
{
    QString phrase = Q(text);
    phrase.replace(u'"', QStringLiteral("\"\""));
    return "\"" + phrase + "\"";
}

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

std::atomic<int> connectionCount{0};

const char* const kRowColumns = "id, BookNo, RunNo, version, DateOut, PayeeName, PayeeTaxNo, TaxType, AmountTotal, "
                                "TaxTotal, status, printed_at";

} // namespace

struct CertificateRegister::Impl {
    std::string path;
    QString connection;
    QSqlDatabase db;

    ~Impl()
    {
        if (connection.isEmpty())
            return; // refused before a connection was made
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
    }

    [[noreturn]] void fail(const QSqlError& error, bool writing) const { ThrowFailure(path, error, writing); }

    QSqlQuery prepare(const QString& sql, bool writing) const
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError(), writing);
        return q;
    }

    void exec(QSqlQuery& q, bool writing) const
    {
        if (!q.exec())
            fail(q.lastError(), writing);
    }

    void execSql(const QString& sql, bool writing) const
    {
        QSqlQuery q(db);
        if (!q.exec(sql))
            fail(q.lastError(), writing);
    }

    // One write transaction; taken at its start, so that two writers queue on
    // the busy timeout instead of failing half-way.
    template <typename F>
    auto write(F&& body)
    {
        execSql("BEGIN IMMEDIATE", true);
        try {
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                execSql("COMMIT", true);
            } else {
                auto result = body();
                execSql("COMMIT", true);
                return result;
            }
        } catch (...) {
            QSqlQuery(db).exec("ROLLBACK");
            throw;
        }
    }

    RegisterRow readRow(const QSqlQuery& q) const
    {
        RegisterRow r;
        r.id = q.value(0).toLongLong();
        r.bookNo = q.value(1).toInt();
        r.runNo = q.value(2).toInt();
        r.version = q.value(3).toInt();
        r.dateOut = readDate(q.value(4));
        r.payeeName = S(q.value(5));
        r.payeeTaxNo = S(q.value(6));
        r.taxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
        r.amountTotal = readTotal(q.value(8));
        r.taxTotal = readTotal(q.value(9));
        r.status = ParseStatus(S(q.value(10)), path);
        r.printedAt = S(q.value(11));
        return r;
    }

    DateValue readDate(const QVariant& value) const
    {
        if (value.isNull())
            return std::nullopt;
        const auto date = ParseIsoDate(S(value));
        if (!date)
            ThrowDamaged(path, "\"" + S(value) + "\" is not a date");
        return date;
    }

    SatangTotal readTotal(const QVariant& value) const
    {
        if (value.isNull())
            return std::nullopt;
        const auto satang = ParseSatangText(S(value));
        if (!satang)
            ThrowDamaged(path, "\"" + S(value) + "\" is not an amount");
        return satang;
    }

    Amount readAmount(const QVariant& value) const
    {
        if (value.isNull())
            return std::nullopt;
        readTotal(value); // the same strict form
        const std::string text = S(value);
        double amount = 0;
        std::from_chars(text.data(), text.data() + text.size(), amount);
        return amount;
    }

    std::optional<RegisterRow> latestVersion(std::int32_t bookNo, std::int32_t runNo, bool writing) const
    {
        QSqlQuery q = prepare(QString("SELECT %1 FROM certificates WHERE BookNo = ? AND RunNo = ? "
                                      "ORDER BY version DESC LIMIT 1")
                                  .arg(kRowColumns),
                              writing);
        q.addBindValue(bookNo);
        q.addBindValue(runNo);
        exec(q, writing);
        if (!q.next())
            return std::nullopt;
        return readRow(q);
    }

    IssuedCertificate loadIssued(std::int64_t id, bool writing) const
    {
        QSqlQuery q = prepare("SELECT PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, DateOut, BookNo, RunNo, TaxType, "
                              "PayerCondition, ConditionText, PayerName, PayerAddress, PayerTaxNo, PayerIdNo, "
                              "AmountTotal, TaxTotal, TaxInWords FROM certificates WHERE id = ?",
                              writing);
        q.addBindValue(qlonglong(id));
        exec(q, writing);
        if (!q.next())
            throw Error("The register " + Quoted(path) + " holds no certificate number " + std::to_string(id) + ".");
        IssuedCertificate issued;
        Certificate& c = issued.certificate;
        c.PayeeName = S(q.value(0));
        c.PayeeAddress = S(q.value(1));
        c.PayeeTaxNo = S(q.value(2));
        c.PayeeIdNo = S(q.value(3));
        c.DateOut = readDate(q.value(4));
        c.BookNo = q.value(5).toInt();
        c.RunNo = q.value(6).toInt();
        c.TaxType = q.value(7).isNull() ? 0 : q.value(7).toInt();
        c.PayerCondition = q.value(8).isNull() ? 0 : q.value(8).toInt();
        c.ConditionText = S(q.value(9));
        issued.payer = {S(q.value(10)), S(q.value(11)), S(q.value(12)), S(q.value(13))};
        issued.amountTotal = readTotal(q.value(14));
        issued.taxTotal = readTotal(q.value(15));
        issued.taxInWords = S(q.value(16));
        q.finish();

        QSqlQuery lines = prepare(
            "SELECT Slot, Date, Amount, TaxAmount, Desp FROM certificate_lines WHERE certificate_id = ?", writing);
        lines.addBindValue(qlonglong(id));
        exec(lines, writing);
        while (lines.next()) {
            const int number = lines.value(0).toString().toInt();
            if (number < 1 || number > kSlotCount)
                ThrowDamaged(path, "a line's slot is \"" + S(lines.value(0)) + "\"");
            IncomeSlot& slot = c.slot(number);
            slot.Date = readDate(lines.value(1));
            slot.Amount = readAmount(lines.value(2));
            slot.TaxAmount = readAmount(lines.value(3));
            slot.Desp = S(lines.value(4));
        }
        return issued;
    }

    RecordResult recordOne(const IssuedCertificate& given)
    {
        const IssuedCertificate issued = RoundedToSatang(given);
        const Certificate& c = issued.certificate;
        const auto latest = latestVersion(c.BookNo, c.RunNo, true);
        if (latest && latest->status == RegisterStatus::Issued && loadIssued(latest->id, true) == issued)
            return {latest->id, latest->version, false};

        QSqlQuery replace = prepare(
            "UPDATE certificates SET status = 'replaced' WHERE BookNo = ? AND RunNo = ? AND status = 'issued'", true);
        replace.addBindValue(c.BookNo);
        replace.addBindValue(c.RunNo);
        exec(replace, true);

        const int version = latest ? latest->version + 1 : 1;
        QSqlQuery insert =
            prepare("INSERT INTO certificates (BookNo, RunNo, version, status, printed_at, PayeeName, PayeeAddress, "
                    "PayeeTaxNo, PayeeIdNo, DateOut, TaxType, PayerCondition, ConditionText, PayerName, PayerAddress, "
                    "PayerTaxNo, PayerIdNo, AmountTotal, TaxTotal, TaxInWords) "
                    "VALUES (?, ?, ?, 'issued', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    true);
        insert.addBindValue(c.BookNo);
        insert.addBindValue(c.RunNo);
        insert.addBindValue(version);
        insert.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
        insert.addBindValue(Q(c.PayeeName));
        insert.addBindValue(Q(c.PayeeAddress));
        insert.addBindValue(Q(c.PayeeTaxNo));
        insert.addBindValue(Q(c.PayeeIdNo));
        insert.addBindValue(DateValueText(c.DateOut));
        insert.addBindValue(ChoiceValue(c.TaxType));
        insert.addBindValue(ChoiceValue(c.PayerCondition));
        insert.addBindValue(Q(c.ConditionText));
        insert.addBindValue(Q(issued.payer.Name));
        insert.addBindValue(Q(issued.payer.Address));
        insert.addBindValue(Q(issued.payer.TaxNo));
        insert.addBindValue(Q(issued.payer.IdNo));
        insert.addBindValue(TotalValue(issued.amountTotal));
        insert.addBindValue(TotalValue(issued.taxTotal));
        insert.addBindValue(Q(issued.taxInWords));
        exec(insert, true);
        const std::int64_t id = insert.lastInsertId().toLongLong();

        QSqlQuery line = prepare("INSERT INTO certificate_lines (certificate_id, Slot, Date, Amount, TaxAmount, Desp) "
                                 "VALUES (?, ?, ?, ?, ?, ?)",
                                 true);
        for (int number = 1; number <= kSlotCount; ++number) {
            const IncomeSlot& slot = c.slot(number);
            // Every slot that holds anything, not only the counted ones, so
            // that reopening gives back the certificate as it was typed.
            if (slot == IncomeSlot{})
                continue;
            line.addBindValue(qlonglong(id));
            line.addBindValue(QString::asprintf("%02d", number));
            line.addBindValue(DateValueText(slot.Date));
            line.addBindValue(AmountValue(slot.Amount));
            line.addBindValue(AmountValue(slot.TaxAmount));
            line.addBindValue(Q(slot.Desp));
            exec(line, true);
        }
        return {id, version, true};
    }

    void open(std::chrono::milliseconds busyTimeout)
    {
        const QString file = QFile::decodeName(path.c_str());
        const QFileInfo info(file);
        if (info.isDir())
            throw Error("Cannot open the register " + Quoted(path) + ". It is a folder.");
        if (!QDir().mkpath(info.absolutePath()))
            throw Error("Cannot create the register " + Quoted(path) + ". Its folder cannot be created.");
        // SQLite writes its header on the first change; a file that has
        // something else there belongs to someone else, and must stay theirs.
        if (info.exists() && info.size() > 0) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                throw Error("Cannot open the register " + Quoted(path) + ". " + f.errorString().toStdString());
            if (f.read(16) != QByteArray("SQLite format 3", 16))
                ThrowDamaged(path, "it is not an SQLite database");
        }

        connection = QString("mervane-register-%1").arg(connectionCount.fetch_add(1));
        db = QSqlDatabase::addDatabase("QSQLITE", connection);
        if (!db.isValid())
            throw Error("Cannot open the register " + Quoted(path)
                        + ". Qt's SQLite driver is missing (Debian package libqt6sql6-sqlite).");
        db.setDatabaseName(file);
        db.setConnectOptions(QString("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeout.count()));
        if (!db.open())
            fail(db.lastError(), false);

        // Checked before anything is written: even the switch to the
        // write-ahead log writes to the file.
        {
            QSqlQuery check(db);
            if (!check.exec("PRAGMA quick_check"))
                fail(check.lastError(), false);
            std::string problems;
            while (check.next()) {
                const std::string line = S(check.value(0));
                if (line != "ok")
                    problems += (problems.empty() ? "" : "; ") + line;
            }
            if (!problems.empty())
                ThrowDamaged(path, problems.size() > 200 ? problems.substr(0, 200) + " …" : problems);
        }
        refuseNewerSchema();
        {
            QSqlQuery mode(db);
            if (!mode.exec("PRAGMA journal_mode = WAL"))
                fail(mode.lastError(), true);
        }
        // A printed certificate is on paper: its record must survive a power
        // cut, not only a crash of the program.
        execSql("PRAGMA synchronous = FULL", true);
        execSql("PRAGMA foreign_keys = ON", true);
        // Room for the search's index pages, so that a keystroke after the
        // first one reads no file.
        execSql("PRAGMA cache_size = -16384", false);
        migrate();
    }

    int userVersion(bool writing) const
    {
        QSqlQuery q(db);
        if (!q.exec("PRAGMA user_version") || !q.next())
            fail(q.lastError(), writing);
        return q.value(0).toInt();
    }

    // A newer program's register is left to it, before anything is written.
    void refuseNewerSchema() const
    {
        const int found = userVersion(false);
        if (found > currentSchemaVersion())
            throw Error("The register " + Quoted(path) + " was written by a newer Mervane (schema "
                        + std::to_string(found) + "); this one reads up to schema "
                        + std::to_string(currentSchemaVersion()) + ".");
    }

    void migrate()
    {
        const int current = currentSchemaVersion();
        if (userVersion(false) == current)
            return;
        write([&] {
            // Another program may have brought it up to date while this one
            // waited for the lock.
            const int found = userVersion(true);
            if (found > current)
                throw Error("The register " + Quoted(path) + " was written by a newer Mervane.");
            for (const SchemaStep& step : SchemaSteps()) {
                if (step.version <= found)
                    continue;
                for (const char* statement : step.statements)
                    execSql(statement, true);
                execSql(QString("PRAGMA user_version = %1").arg(step.version), true);
            }
        });
    }
};

IssuedCertificate RoundedToSatang(const IssuedCertificate& issued)
{
    IssuedCertificate rounded = issued;
    for (IncomeSlot& slot : rounded.certificate.Slots) {
        slot.Amount = RoundAmount(slot.Amount);
        slot.TaxAmount = RoundAmount(slot.TaxAmount);
    }
    return rounded;
}

const char* StatusName(RegisterStatus status)
{
    switch (status) {
    case RegisterStatus::Issued:
        return "issued";
    case RegisterStatus::Void:
        return "void";
    case RegisterStatus::Replaced:
        return "replaced";
    }
    return "issued";
}

bool IsDifferentPayee(const Certificate& earlier, const Certificate& later)
{
    if (CollapseSpaces(earlier.PayeeName) != CollapseSpaces(later.PayeeName))
        return true;
    const std::string a = Digits(earlier.PayeeTaxNo);
    const std::string b = Digits(later.PayeeTaxNo);
    return !a.empty() && !b.empty() && a != b;
}

std::string DefaultRegisterPath()
{
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/mervane/register.sqlite";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    return home + "/.local/share/mervane/register.sqlite";
}

CertificateRegister::CertificateRegister(std::string path, std::chrono::milliseconds busyTimeout)
    : impl_(std::make_unique<Impl>())
{
    impl_->path = std::move(path);
    impl_->open(busyTimeout);
}

CertificateRegister::~CertificateRegister() = default;

const std::string& CertificateRegister::path() const { return impl_->path; }

int CertificateRegister::currentSchemaVersion() { return SchemaSteps().back().version; }

std::optional<RegisterRow> CertificateRegister::issuedToOtherPayee(const Certificate& certificate) const
{
    const auto latest = impl_->latestVersion(certificate.BookNo, certificate.RunNo, false);
    if (!latest)
        return std::nullopt;
    if (!IsDifferentPayee(impl_->loadIssued(latest->id, false).certificate, certificate))
        return std::nullopt;
    return latest;
}

RecordResult CertificateRegister::record(const IssuedCertificate& issued)
{
    return impl_->write([&] { return impl_->recordOne(issued); });
}

std::vector<RecordResult> CertificateRegister::recordBatch(const std::vector<IssuedCertificate>& batch)
{
    return impl_->write([&] {
        std::vector<RecordResult> results;
        results.reserve(batch.size());
        for (const IssuedCertificate& issued : batch)
            results.push_back(impl_->recordOne(issued));
        return results;
    });
}

void CertificateRegister::recordEach(const std::function<void(const IssuedSink&)>& produce)
{
    impl_->write([&] { produce([&](const IssuedCertificate& issued) { impl_->recordOne(issued); }); });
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
            rows.push_back(impl_->readRow(q));
        return rows;
    };

    const QVariantList like{LikePattern(filter.text), LikePattern(filter.text)};
    const QString likeCondition = "(PayeeName LIKE ? ESCAPE '\\' OR PayeeTaxNo LIKE ? ESCAPE '\\')";
    if (filter.text.empty())
        return run({}, {});
    if (UsesTrigrams(filter.text)) {
        // The trigram index folds the case of every script, LIKE only ASCII's:
        // LIKE has the last word, so that any length of text finds the same.
        return run(" AND id IN (SELECT rowid FROM certificate_search WHERE certificate_search MATCH ?) AND "
                       + likeCondition,
                   QVariantList{TrigramPhrase(filter.text)} + like);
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
    return run(" AND id IN (SELECT id FROM certificates INDEXED BY certificates_payee WHERE " + likeCondition + ")",
               like);
}

RegisterEntry CertificateRegister::load(std::int64_t id) const
{
    QSqlQuery q = impl_->prepare(QString("SELECT %1 FROM certificates WHERE id = ?").arg(kRowColumns), false);
    q.addBindValue(qlonglong(id));
    impl_->exec(q, false);
    if (!q.next())
        throw Error("The register " + Quoted(impl_->path) + " holds no certificate number " + std::to_string(id) + ".");
    RegisterEntry entry{impl_->readRow(q), {}};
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
        if (q.numRowsAffected() == 1)
            return;
        q.finish();
        const RegisterRow row = load(id).row; // names an unknown id
        throw Error("Certificate " + std::to_string(row.bookNo) + "/" + std::to_string(row.runNo) + " version "
                    + std::to_string(row.version) + " is " + StatusName(row.status)
                    + "; only an issued certificate can be voided.");
    });
}

std::vector<KnownPayee> CertificateRegister::payees(std::string_view text, int limit) const
{
    // SQLite takes the other columns from the row that holds max(id): the
    // payee's latest certificate.
    QString sql = "SELECT PayeeName, PayeeAddress, PayeeTaxNo, PayeeIdNo, max(id) FROM certificates "
                  "WHERE PayeeName <> ''";
    if (UsesTrigrams(std::string(text)))
        sql += " AND id IN (SELECT rowid FROM certificate_search WHERE PayeeName MATCH ?)";
    if (!text.empty())
        sql += " AND PayeeName LIKE ? ESCAPE '\\'";
    sql += " GROUP BY PayeeName ORDER BY PayeeName";
    if (limit > 0)
        sql += QString(" LIMIT %1").arg(limit);
    QSqlQuery q = impl_->prepare(sql, false);
    if (UsesTrigrams(std::string(text)))
        q.addBindValue(TrigramPhrase(std::string(text)));
    if (!text.empty())
        q.addBindValue(LikePattern(std::string(text)));
    impl_->exec(q, false);
    std::vector<KnownPayee> payees;
    while (q.next())
        payees.push_back({S(q.value(0)), S(q.value(1)), S(q.value(2)), S(q.value(3))});
    return payees;
}

namespace {

QByteArray CsvField(const std::string& text)
{
    const QByteArray bytes = QByteArray::fromStdString(text);
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\r') && !bytes.contains('\n'))
        return bytes;
    QByteArray quoted = bytes;
    quoted.replace("\"", "\"\"");
    return "\"" + quoted + "\"";
}

std::string TotalText(const SatangTotal& total) { return total ? SatangText(*total) : std::string(); }

} // namespace

void CertificateRegister::exportCsv(const std::vector<std::int64_t>& ids, const std::string& file) const
{
    QByteArray csv = "\xEF\xBB\xBF";
    csv += "BookNo,RunNo,version,DateOut,PayeeName,PayeeAddress,PayeeTaxNo,PayeeIdNo,TaxType,AmountTotal,TaxTotal,"
           "TaxInWords,status,printed_at\r\n";
    for (std::int64_t id : ids) {
        const RegisterEntry e = load(id);
        const Certificate& c = e.issued.certificate;
        const std::vector<std::string> fields{
            std::to_string(c.BookNo),
            std::to_string(c.RunNo),
            std::to_string(e.row.version),
            DateValueText(c.DateOut).toString().toStdString(),
            c.PayeeName,
            c.PayeeAddress,
            c.PayeeTaxNo,
            c.PayeeIdNo,
            c.TaxType == 0 ? std::string() : std::to_string(c.TaxType),
            TotalText(e.issued.amountTotal),
            TotalText(e.issued.taxTotal),
            e.issued.taxInWords,
            StatusName(e.row.status),
            e.row.printedAt,
        };
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                csv += ',';
            csv += CsvField(fields[i]);
        }
        csv += "\r\n";
    }
    QSaveFile out(QFile::decodeName(file.c_str()));
    if (!out.open(QIODevice::WriteOnly))
        throw Error("Cannot create file " + Quoted(file) + ". " + out.errorString().toStdString());
    if (out.write(csv) != csv.size() || !out.commit())
        throw Error("Cannot create file " + Quoted(file) + ". " + out.errorString().toStdString());
}

} // namespace mervane
