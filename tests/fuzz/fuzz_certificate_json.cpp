// Any bytes as a certificate JSON file, then the page filled with each
// certificate read, the way mervane-print does before it renders: the only
// thing that may stop either step is mervane::Error.

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "page/PageFill.h"
#include "tools/CertificateJson.h"

using namespace mervane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ProfileRecord profile;
    profile.profile = {"บริษัท ตัวอย่าง จำกัด", "1 ถนนสีลม", "0105556012345", ""};
    profile.bookNo = 1;
    profile.runNo = 7;

    std::vector<InputCertificate> certificates;
    try {
        certificates = ParseCertificatesJson(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), "fuzz.json", profile);
    } catch (const Error&) {
        return 0;
    }

    Page page;
    WorkingState state;
    state.Profile = profile.profile;
    const FillSettings settings;
    for (const InputCertificate& input : certificates) {
        try {
            FillPage(page, input.certificate, state, settings, nullptr);
        } catch (const Error&) {
        }
    }
    return 0;
}
