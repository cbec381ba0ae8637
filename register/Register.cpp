#include "register/Register.h"

#include <QSqlDatabase>

#include <atomic>

#include "model/UserFolders.h"
#include "register/PostgresBackend.h"
#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"
#include "register/SqliteBackend.h"

namespace mervane {

using registerdb::RoundAmount;

namespace {

std::atomic<int> connectionCount{0};

} // namespace

CertificateRegister::Impl::~Impl()
{
    const QString connection = db.connectionName();
    if (connection.isEmpty())
        return; // refused before a connection was made
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection);
}

std::string PayerNumberText(std::string_view taxNo, std::string_view idNo)
{
    const std::string tax = BareNumber(std::string(taxNo));
    return tax.empty() ? BareNumber(std::string(idNo)) : tax;
}

IssuedCertificate RoundedToSatang(const IssuedCertificate& issued)
{
    IssuedCertificate rounded = issued;
    for (IncomeSlot& slot : rounded.certificate.Slots) {
        slot.Amount = RoundAmount(slot.Amount);
        slot.TaxAmount = RoundAmount(slot.TaxAmount);
    }
    return rounded;
}

std::string DefaultRegisterPath() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/mervane/register.sqlite"; }

CertificateRegister::CertificateRegister(std::string path, std::chrono::milliseconds busyTimeout)
    : impl_(std::make_unique<Impl>())
{
    if (IsServerRegister(path)) {
        const PostgresUrl url = ParsePostgresUrl(path);
        impl_->path = url.shown();
        impl_->backend = std::make_unique<PostgresBackend>(url);
    } else {
        impl_->path = std::move(path);
        impl_->backend = std::make_unique<SqliteBackend>();
    }
    impl_->open(busyTimeout);
}

CertificateRegister::~CertificateRegister() = default;

const std::string& CertificateRegister::path() const { return impl_->path; }

void CertificateRegister::Impl::open(std::chrono::milliseconds busyTimeout)
{
    backend->connect(db, QString("mervane-register-%1").arg(connectionCount.fetch_add(1)), path, busyTimeout);
    refuseNewerSchema();
    backend->setUp(db, path);
    migrate();
    requireTables();
}

std::optional<ExportFormat> ExportFormatOf(std::string_view file)
{
    const QString name = QString::fromUtf8(file.data(), static_cast<qsizetype>(file.size()));
    if (name.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return ExportFormat::Xlsx;
    if (name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return ExportFormat::Csv;
    return std::nullopt;
}

void CertificateRegister::exportFile(const std::vector<std::int64_t>& ids, const std::string& file) const
{
    const std::optional<ExportFormat> format = ExportFormatOf(file);
    if (!format)
        throw Error("Cannot create file " + Quoted(file) + ". Its name must end in .xlsx or .csv");
    if (*format == ExportFormat::Xlsx)
        exportXlsx(ids, file);
    else
        exportCsv(ids, file);
}

} // namespace mervane
