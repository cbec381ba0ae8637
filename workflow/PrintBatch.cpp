#include "workflow/PrintBatch.h"

#include <algorithm>
#include <limits>

#include "model/Error.h"
#include "page/Layout.h"
#include "workflow/PrintWorkflow.h"

namespace mervane {

void RecordPrintedBatch(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                        const FillSettings& settings, CertificateRegister& reg, NumberReuse reuse)
{
    WorkingState filling = state;
    Page page;
    reg.recordEach(
        [&](const CertificateRegister::IssuedSink& record) {
            forEach([&](const Certificate& c) {
                FillPage(page, c, filling, settings, nullptr);
                record(IssuedFromPage(c, page, filling));
            });
        },
        reuse);
}

PrintedBatch::PrintedBatch(const std::optional<std::string>& registerPath, NumberReuse reuse) : reuse_(reuse)
{
    if (registerPath)
        register_ = std::make_unique<CertificateRegister>(*registerPath);
}

PrintedBatch::~PrintedBatch() = default;

void PrintedBatch::check(const std::function<void(const Check&)>& read)
{
    auto each = [&](const CertificateRegister::IssuedSink* record) {
        read([&](std::size_t index, const IssuedCertificate& given, bool hasRunNo) {
            IssuedCertificate issued = RoundedToSatang(given);
            if (index > runNos_.size())
                runNos_.push_back(hasRunNo ? issued.certificate.RunNo : nextRunNo(issued));
            issued.certificate.RunNo = runNos_[index - 1];
            if (record)
                (*record)(issued);
        });
    };
    if (!register_) {
        each(nullptr);
        return;
    }
    // Thrown once the whole batch has passed, to take it back out of the
    // register: the checks are the register's own, and they see the batch's
    // earlier certificates as the record will.
    struct TakenBack {};
    try {
        register_->recordEach(
            [&](const CertificateRegister::IssuedSink& record) {
                each(&record);
                throw TakenBack{};
            },
            reuse_);
    } catch (const TakenBack&) {
    }
}

Certificate PrintedBatch::numbered(std::size_t index, Certificate certificate) const
{
    certificate.RunNo = runNos_.at(index - 1);
    return certificate;
}

void PrintedBatch::record(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                          const FillSettings& settings)
{
    RecordPrintedBatch(forEach, state, settings, *register_, reuse_);
}

std::int32_t PrintedBatch::nextRunNo(IssuedCertificate issued)
{
    Certificate& c = issued.certificate;
    std::int64_t& next = next_.try_emplace(c.BookNo, c.RunNo).first->second;
    const std::int64_t from = std::max<std::int64_t>(c.RunNo, next);
    if (from > std::numeric_limits<std::int32_t>::max())
        throw Error("Book " + std::to_string(c.BookNo) + " has no free running number from " + std::to_string(c.RunNo)
                    + " on.");
    std::int32_t run = static_cast<std::int32_t>(from);
    if (register_) {
        run = register_->firstFreeRunNo(c.BookNo, run);
        // Every number up to the free one is held; one that holds this very
        // certificate is where a batch printed before put it, so that the
        // same batch again is a reprint.
        for (std::int64_t n = from; n < run; ++n) {
            c.RunNo = static_cast<std::int32_t>(n);
            const std::optional<RegisterEntry> held = register_->current(c.BookNo, c.RunNo);
            if (held && held->row.status == RegisterStatus::Issued && held->issued == issued) {
                run = c.RunNo;
                break;
            }
        }
    }
    next = std::int64_t{run} + 1;
    return run;
}

} // namespace mervane
