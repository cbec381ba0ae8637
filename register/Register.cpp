#include "register/Register.h"

#include "model/Error.h"

namespace mervane {

namespace {
[[noreturn]] void notYet() { throw Error("The register is not available yet"); }
} // namespace

struct CertificateRegister::Impl {
    std::string path;
};

IssuedCertificate IssuedFromPage(const TCertificate&, const Page&, const WorkingState&) { notYet(); }
IssuedCertificate RoundedToSatang(const IssuedCertificate&) { notYet(); }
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
bool IsDifferentPayee(const TCertificate&, const TCertificate&) { notYet(); }
std::string DefaultRegisterPath() { notYet(); }
CertificateRegister::CertificateRegister(std::string path, std::chrono::milliseconds)
    : impl_(std::make_unique<Impl>(Impl{std::move(path)}))
{
}
CertificateRegister::~CertificateRegister() = default;
const std::string& CertificateRegister::path() const { return impl_->path; }
std::optional<RegisterRow> CertificateRegister::issuedToOtherPayee(const TCertificate&) const { notYet(); }
RecordResult CertificateRegister::record(const IssuedCertificate&) { notYet(); }
std::vector<RecordResult> CertificateRegister::recordBatch(const std::vector<IssuedCertificate>&) { notYet(); }
std::vector<RegisterRow> CertificateRegister::search(const RegisterFilter&) const { notYet(); }
RegisterEntry CertificateRegister::load(std::int64_t) const { notYet(); }
void CertificateRegister::markVoid(std::int64_t) { notYet(); }
std::vector<KnownPayee> CertificateRegister::payees(std::string_view, int) const { notYet(); }
void CertificateRegister::exportCsv(const std::vector<std::int64_t>&, const std::string&) const { notYet(); }
int CertificateRegister::currentSchemaVersion() { return 1; }
void RecordBatch(const std::vector<IssuedCertificate>&, const std::string&) { notYet(); }

} // namespace mervane
