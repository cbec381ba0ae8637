#include "workflow/PrintBatch.h"

#include "page/Layout.h"
#include "workflow/PrintWorkflow.h"

namespace mervane {

void RecordPrintedBatch(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                        const FillSettings& settings, const std::string& registerPath)
{
    CertificateRegister reg(registerPath);
    WorkingState filling = state;
    Page page;
    reg.recordEach(
        [&](const CertificateRegister::IssuedSink& record) {
            forEach([&](const Certificate& c) {
                FillPage(page, c, filling, settings, nullptr);
                record(IssuedFromPage(c, page, filling));
            });
        },
        NumberReuse::Replace);
}

} // namespace mervane
