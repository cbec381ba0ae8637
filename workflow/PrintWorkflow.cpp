#include "workflow/PrintWorkflow.h"

#include <utility>

#include "model/Error.h"
#include "page/Elements.h"

namespace mervane {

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

PrintWorkflow::PrintWorkflow(Page& page, WorkingState& state, std::function<FillSettings()> settings,
                             std::function<void()> saveProfile, std::function<CertificateRegister&()> openRegister,
                             std::function<void()> onRecorded)
    : page_(page), state_(state), settings_(std::move(settings)), saveProfile_(std::move(saveProfile)),
      openRegister_(std::move(openRegister)), onRecorded_(std::move(onRecorded))
{}

PrintStart PrintWorkflow::start(const Certificate& certificate, PrintQuestions& questions,
                                std::optional<RegisterEntry>& reopened)
{
    PrintStart result;
    try {
        if (const std::optional<RegisterRow> earlier = openRegister_().issuedToOtherPayee(certificate)) {
            if (!questions.printOverOtherPayee(*earlier, certificate)) {
                result.cancelled = true;
                return result;
            }
        }
    } catch (const Error& error) {
        result.registerFailure = error.what();
    }

    stamp_ = PageStamp::None;
    FillPage(page_, certificate, state_, settings_(), saveProfile_);
    if (!result.registerFailure) {
        try {
            stamp_ = record(certificate, reopened);
        } catch (const Error& error) {
            result.registerFailure = error.what();
        }
    }
    FillStamp(page_, stamp_);
    result.stamp = stamp_;
    return result;
}

void PrintWorkflow::fill(const Certificate& certificate)
{
    FillPage(page_, certificate, state_, settings_(), saveProfile_);
    FillStamp(page_, stamp_);
}

PageStamp PrintWorkflow::record(const Certificate& certificate, std::optional<RegisterEntry>& reopened)
{
    CertificateRegister& reg = openRegister_();
    const IssuedCertificate issued = RoundedToSatang(IssuedFromPage(certificate, page_, state_));
    // A voided certificate reprinted as it was stays void: the paper says so,
    // and the register has nothing new to keep. Its status is the register's
    // now: it may have been voided since it was reopened.
    if (reopened && reopened->issued == issued) {
        reopened->row = reg.load(reopened->row.id).row;
        if (reopened->row.status == RegisterStatus::Void)
            return PageStamp::Void;
    }
    const RecordResult recorded = reg.record(issued, NumberReuse::Replace);
    if (onRecorded_)
        onRecorded_();
    // A later version of a number replaces the one before, also when it is
    // printed again.
    return recorded.version > 1 ? PageStamp::Replacement : PageStamp::None;
}

} // namespace mervane
