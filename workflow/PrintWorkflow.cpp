#include "workflow/PrintWorkflow.h"

#include <map>
#include <utility>
#include <vector>

#include "amounts/IncomeRows.h"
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

PrintStart PrintWorkflow::start(const Certificate& typed, PrintQuestions& questions,
                                std::optional<RegisterEntry>& reopened)
{
    PrintStart result;
    Certificate certificate = typed;
    correctYears(certificate, questions);
    Decision decision;
    // Nothing is recorded in a register out of reach.
    const auto unrecorded = [&](const std::string& why) {
        result.registerFailure = why;
        decision = {PageStamp::None, std::nullopt};
    };
    // Two clerks printing the number typed, with the server out of reach,
    // may print the same one: that is the clerk's choice, never ours.
    const auto noNumber = [&](const std::string& why) {
        if (questions.printUnrecorded(why, certificate.RunNo)) {
            unrecorded(why);
            return;
        }
        result.cancelled = true;
        result.noRunNo = why;
    };
    try {
        decision = decide(certificate, questions, reopened, result);
    } catch (const NoRunNoTaken& error) {
        noNumber(error.what());
    } catch (const Error& error) {
        if (numbersFromServer_ && numbersFromServer_())
            noNumber(error.what());
        else
            unrecorded(error.what());
    }
    if (result.cancelled)
        return result;

    stamp_ = decision.stamp;
    pendingRecord_.reset();
    fill(certificate);
    pendingRecord_ = decision.record;
    leavePending_ = !result.registerFailure;
    result.stamp = stamp_;
    return result;
}

void PrintWorkflow::correctYears(Certificate& certificate, PrintQuestions& questions) const
{
    // A year the register would keep 543 years early, where no month's
    // search finds it. Only the dates the page prints are asked about.
    const DateFormat format = settings_().dateFormat;
    std::vector<DateValue*> printed{&certificate.DateOut};
    for (const int number : kEvaluationOrder)
        if (IsRowCounted(certificate.slot(number)))
            printed.push_back(&certificate.slot(number).Date);
    std::map<int, bool> answers; // typed year: take the Buddhist one
    bool changed = false;
    for (DateValue* date : printed) {
        const DateValue meant = LikelyMeantDate(*date, format);
        if (!meant)
            continue;
        const int typedYear = ShownYear(**date, format);
        const auto [answer, fresh] = answers.try_emplace(typedYear, false);
        if (fresh)
            answer->second = questions.useBuddhistYear(typedYear, ShownYear(*meant, format));
        if (answer->second) {
            *date = meant;
            changed = true;
        }
    }
    if (changed)
        questions.takeDates(certificate);
}

PrintWorkflow::Decision PrintWorkflow::decide(Certificate& certificate, PrintQuestions& questions,
                                              std::optional<RegisterEntry>& reopened, PrintStart& result)
{
    Decision decision;
    CertificateRegister& reg = openRegister_();
    // Other computers print from a server's register at the same time: the
    // number on the screen may be theirs by now. A new certificate takes its
    // number from the register; a reopened one keeps its own.
    const bool reopenedNumber =
        reopened && reopened->row.bookNo == certificate.BookNo && reopened->row.runNo == certificate.RunNo;
    if (reg.isServer() && !reopenedNumber) {
        std::int32_t taken = 0;
        try {
            taken = reg.takeRunNos(state_.Profile.TaxNo, certificate.BookNo, 1, certificate.RunNo);
        } catch (const Error& error) {
            throw NoRunNoTaken(error.what());
        }
        certificate.RunNo = taken;
        result.runNo = taken;
        questions.takeRunNo(taken);
        return decision;
    }
    const std::optional<RegisterEntry> current =
        reg.current(state_.Profile.TaxNo, certificate.BookNo, certificate.RunNo);
    if (!current)
        return decision;
    const std::optional<IssuedCertificate> shown = wouldShow(certificate);
    if (!shown)
        return decision; // the fill fails the same way and stops the print

    // A voided certificate reprinted as it was stays void: the paper says so,
    // and the register has nothing new to keep. Its status is the register's
    // now: it may have been voided since it was reopened.
    if (reopened && reopened->issued == *shown) {
        reopened->row = reg.load(reopened->row.id).row;
        if (reopened->row.status == RegisterStatus::Void)
            return {PageStamp::Void, std::nullopt};
    }
    const bool isVoid = current->row.status == RegisterStatus::Void;
    if (!isVoid && current->issued == *shown) {
        // A reprint: the paper is the current version's again, a later
        // version's with the stamp it carried.
        return {current->row.version > 1 ? PageStamp::Replacement : PageStamp::None, std::nullopt};
    }
    // Reopening a certificate and printing it changed is correcting it: the
    // clerk chose its replacement when they reopened it.
    const bool correctingReopened =
        reopened && reopened->row.bookNo == certificate.BookNo && reopened->row.runNo == certificate.RunNo;
    if (!isVoid && correctingReopened)
        return {PageStamp::Replacement, NumberReuse::Replace};

    const std::int32_t nextFree = reg.firstFreeRunNo(state_.Profile.TaxNo, certificate.BookNo, certificate.RunNo + 1);
    switch (questions.numberInUse(current->row, certificate, nextFree, !isVoid)) {
    case NumberInUseAnswer::Replace:
        if (!isVoid)
            return {PageStamp::Replacement, NumberReuse::Replace};
        [[fallthrough]];
    case NumberInUseAnswer::Cancel:
        result.cancelled = true;
        return decision;
    case NumberInUseAnswer::NextFree:
        break;
    }
    certificate.RunNo = nextFree;
    result.runNo = nextFree;
    questions.takeRunNo(nextFree);
    return decision;
}

std::optional<IssuedCertificate> PrintWorkflow::wouldShow(const Certificate& certificate) const
{
    WorkingState filling = state_;
    Page page;
    try {
        FillPage(page, certificate, filling, settings_(), nullptr);
    } catch (const Error&) {
        return std::nullopt;
    }
    return RoundedToSatang(IssuedFromPage(certificate, page, filling));
}

void PrintWorkflow::fill(const Certificate& certificate)
{
    filled_ = certificate;
    FillPage(page_, certificate, state_, settings_(), saveProfile_);
    FillStamp(page_, stamp_);
}

std::optional<std::string> PrintWorkflow::pageLeft()
{
    if (!leavePending_)
        return std::nullopt;
    try {
        if (pendingRecord_)
            openRegister_().record(RoundedToSatang(IssuedFromPage(filled_, page_, state_)), *pendingRecord_);
        pendingRecord_.reset();
        leavePending_ = false;
        if (onRecorded_)
            onRecorded_();
    } catch (const Error& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace mervane
