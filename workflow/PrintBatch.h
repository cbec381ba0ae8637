#pragma once
// mervane-print's batch and the register: the number each certificate is
// printed under, the check before anything is printed, and the record of what
// was printed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/PageFill.h"
#include "register/Register.h"

namespace mervane {

// `forEach` passes every certificate of the printed batch, in order, to the
// visitor it is given; each page is filled again as the print filled it (from
// `state`'s profile, never saving it) and what it showed is recorded in `reg`,
// the whole batch in one transaction.
using CertificateVisitor = std::function<void(const Certificate&)>;
void RecordPrintedBatch(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                        const FillSettings& settings, CertificateRegister& reg, NumberReuse reuse);

class PrintedBatch {
public:
    // With a register, the batch is checked against it and recorded in it,
    // and a number issued with other contents is refused unless `reuse` says
    // Replace; opening it may throw. Without one, no register is read.
    PrintedBatch(const std::optional<std::string>& registerPath, NumberReuse reuse);
    ~PrintedBatch();

    // What the first reading gives of each certificate: its place in the batch
    // (from 1), what its page shows, and whether the input gave its running
    // number. A certificate read again (the same place) keeps its number.
    using Check = std::function<void(std::size_t index, const IssuedCertificate& issued, bool hasRunNo)>;

    // The first reading, before anything is printed: `read` passes every
    // certificate to the Check it is given. With a register, every
    // certificate is recorded there as record() will record it, so that the
    // register's own rules refuse a number (NumberInUse), and then all of it
    // is taken back. Once the whole batch has passed, the certificates
    // without a running number of their own take theirs from the register
    // (CertificateRegister::takeRunNos), consecutive in each book and above
    // the numbers the batch gives; when none can be taken, that is an error,
    // before anything is printed. Without a register they take the next one
    // from their RunNo (the profile's) on, after the batch's earlier ones in
    // their book.
    void check(const std::function<void(const Check&)>& read);

    // The certificate at `index` under the number check() gave it.
    Certificate numbered(std::size_t index, Certificate certificate) const;

    // The numbers the register gave the certificates without a running
    // number of their own, in the batch's order, book by book: "5/27 to
    // 5/29, 6/1"; empty when it gave none. Once those pages are printed
    // they stand for the certificates, recorded or not.
    std::string takenNumbers() const;

    // The last reading, once the output is written: RecordPrintedBatch into
    // the register, which must be given.
    void record(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                const FillSettings& settings);

private:
    std::int32_t nextRunNo(std::int32_t bookNo, std::int32_t runNo);
    void takeRunNos();

    std::unique_ptr<CertificateRegister> register_;
    NumberReuse reuse_;
    std::vector<std::int32_t> runNos_;
    // Per book, the first running number after the batch's last given one.
    std::map<std::int32_t, std::int64_t> next_;
    // Per book, the places (from 1) of the certificates whose numbers the
    // register gives, and the profile's running number its first take
    // starts from.
    struct Taking {
        std::int32_t seed = 0;
        std::vector<std::size_t> places;
    };
    std::map<std::int32_t, Taking> taking_;
    // Per book, the first and the last number the register gave.
    std::map<std::int32_t, std::pair<std::int32_t, std::int32_t>> taken_;
    // Per book, above the highest running number the batch gives.
    std::map<std::int32_t, std::int64_t> givenAbove_;
    std::string payer_;
};

} // namespace mervane
