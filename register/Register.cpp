#include "register/Register.h"

#include <QSqlDatabase>

#include <atomic>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "page/Elements.h"
#include "register/RegisterImpl.h"
#include "register/RegisterValues.h"
#include "register/SqliteBackend.h"

namespace mervane {

using registerdb::RoundAmount;

namespace {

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

IssuedCertificate IssuedFromPage(const Certificate& certificate, const Page& page, const WorkingState& state)
{
    IssuedCertificate issued;
    issued.certificate = certificate;
    issued.payer = {page.text(element::kPayerName), page.text(element::kPayerAddress), page.text(element::kPayerTaxNo),
                    page.text(element::kPayerIdNo)};
    issued.amountTotal = state.AmountTotal;
    issued.taxTotal = state.TaxTotal;
    issued.taxInWords = page.text(element::kTaxInWords);
    return issued;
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
    impl_->backend = std::make_unique<SqliteBackend>();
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
}

void RecordBatch(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                 const FillSettings& settings, const std::string& path)
{
    CertificateRegister reg(path);
    WorkingState filling = state;
    Page page;
    reg.recordEach([&](const CertificateRegister::IssuedSink& record) {
        forEach([&](const Certificate& c) {
            FillPage(page, c, filling, settings, nullptr);
            record(IssuedFromPage(c, page, filling));
        });
    });
}

} // namespace mervane
