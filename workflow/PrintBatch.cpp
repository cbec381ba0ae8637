/*
 * Numbers a printed batch and records it in the register. check() reads the batch once, gives each
 * place its running number, and, with a register, rehearses the recording inside a transaction
 * that is then thrown away. After that, numbered() and takenNumbers() read the numbers check()
 * gave, and record() writes the finished batch. The members runNos_, taking_, givenAbove_ and
 * taken_ hold state between these calls, so check() must come before the others.
 */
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
    // The fill counts totals into its state, so it works on a copy and the caller's state is left
    // as it was.
    WorkingState filling = state;
    Page page;
    reg.recordEach(
        [&](const CertificateRegister::IssuedSink& record) {
            forEach([&](const Certificate& c) {
                // A null save step means the refill never saves the profile.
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
            // Rounding to the satang leaves the numbers as they are; only
            // what the register is given needs it.
            const Certificate& c = given.certificate;
            // Only a place's first reading pushes a number, so places are expected to arrive in
            // order from 1; a place read again keeps the number it was given.
            if (index > runNos_.size()) {
                if (hasRunNo || !register_) {
                    runNos_.push_back(hasRunNo ? c.RunNo : nextRunNo(c.BookNo, c.RunNo));
                } else {
                    // Taken from the register once the whole batch has
                    // passed: a batch refused takes none.
                    runNos_.push_back(0);
                    // The first certificate of a book sets the seed; later ones in that book only
                    // add their places.
                    Taking& taking = taking_.try_emplace(c.BookNo, Taking{c.RunNo, {}}).first->second;
                    taking.places.push_back(index);
                    payer_ = given.payer.TaxNo;
                }
                if (hasRunNo) {
                    std::int64_t& above = givenAbove_.try_emplace(c.BookNo, c.RunNo).first->second;
                    // For example, given numbers 12 and 8 in book 5 leave 13, so register numbers
                    // in that book start above 12.
                    above = std::max<std::int64_t>(above, std::int64_t{c.RunNo} + 1);
                }
            }
            // A number still to be taken is one no certificate holds yet: the
            // register has nothing to say about it.
            if (!record || !hasRunNo)
                return;
            IssuedCertificate issued = RoundedToSatang(given);
            // The rounding works on a copy, and the copy carries this place's number, which may
            // differ from the typed one.
            issued.certificate.RunNo = runNos_[index - 1];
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
                // Throwing out of recordEach ends its transaction without committing it, so only a
                // batch that passes is kept. A NumberInUse or other Error still propagates, and
                // then takeRunNos() is never reached.
                throw TakenBack{};
            },
            reuse_);
    } catch (const TakenBack&) {
    }
    takeRunNos();
}

void PrintedBatch::takeRunNos()
{
    for (const auto& [book, taking] : taking_) {
        const auto given = givenAbove_.find(book);
        const std::int64_t floor =
            given == givenAbove_.end() ? std::numeric_limits<std::int32_t>::min() : given->second;
        std::int32_t first = 0;
        try {
            // This holds only when a given number was the int32 maximum, so nothing above it fits.
            if (floor > std::numeric_limits<std::int32_t>::max())
                throw Error("Book " + std::to_string(book) + " has no free running number after "
                            + std::to_string(floor - 1) + ".");
            first = register_->takeRunNos(payer_, book, static_cast<std::int32_t>(taking.places.size()), taking.seed,
                                          static_cast<std::int32_t>(floor));
        } catch (const Error& e) {
            throw Error(std::string("No running number could be taken from the register; nothing is printed. ")
                        + e.what());
        }
        // With places {2, 4} and a first number of 27, place 2 gets 27 and place 4 gets 28.
        for (std::size_t i = 0; i < taking.places.size(); ++i)
            runNos_[taking.places[i] - 1] = static_cast<std::int32_t>(first + static_cast<std::int64_t>(i));
        taken_[book] = {first, static_cast<std::int32_t>(first + static_cast<std::int64_t>(taking.places.size()) - 1)};
    }
    taking_.clear();
}

std::string PrintedBatch::takenNumbers() const
{
    std::string text;
    for (const auto& [book, range] : taken_) {
        if (!text.empty())
            text += ", ";
        const std::string prefix = std::to_string(book) + "/";
        text += prefix + std::to_string(range.first);
        // A single number prints alone, for example "6/1".
        if (range.second != range.first)
            text += " to " + prefix + std::to_string(range.second);
    }
    return text;
}

Certificate PrintedBatch::numbered(std::size_t index, Certificate certificate) const
{
    // at() throws for a place check() never numbered.
    certificate.RunNo = runNos_.at(index - 1);
    return certificate;
}

void PrintedBatch::record(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                          const FillSettings& settings)
{
    // The register must exist; record() is meant only for a batch that has a register path.
    RecordPrintedBatch(forEach, state, settings, *register_, reuse_);
}

std::int32_t PrintedBatch::nextRunNo(std::int32_t bookNo, std::int32_t runNo)
{
    std::int64_t& next = next_.try_emplace(bookNo, runNo).first->second;
    // In book 5, typed numbers 10, 10 and 20 give 10, 11 and 20: each number is taken after the
    // book's last one, or at the typed number if that is higher.
    const std::int64_t from = std::max<std::int64_t>(runNo, next);
    if (from > std::numeric_limits<std::int32_t>::max())
        throw Error("Book " + std::to_string(bookNo) + " has no free running number from " + std::to_string(runNo)
                    + " on.");
    next = from + 1;
    return static_cast<std::int32_t>(from);
}

} // namespace mervane
