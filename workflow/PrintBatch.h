#pragma once
// mervane-print's record of a printed batch.
#include <functional>
#include <string>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/PageFill.h"
#include "register/Register.h"

namespace mervane {

// mervane-print --record: `forEach` passes every certificate of the printed
// batch, in order, to the visitor it is given; each page is filled again as
// the print filled it (from `state`'s profile, never saving it) and what it
// showed is recorded, the whole batch in one transaction.
using CertificateVisitor = std::function<void(const Certificate&)>;
void RecordPrintedBatch(const std::function<void(const CertificateVisitor&)>& forEach, const WorkingState& state,
                        const FillSettings& settings, const std::string& registerPath = DefaultRegisterPath());

} // namespace mervane
