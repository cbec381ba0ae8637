#pragma once
// The print command without its window: ask the clerk, fill the page (which
// saves the profile), record what the page shows, stamp it. The main window
// and mervane-print both take their certificates through here; where the clerk
// must answer, the caller answers through PrintQuestions.
#include <functional>
#include <optional>
#include <string>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/Layout.h"
#include "page/PageFill.h"
#include "register/Register.h"

namespace mervane {

// What the print must ask the clerk.
class PrintQuestions {
public:
    virtual ~PrintQuestions() = default;
    // The book and running number of `certificate` went to another payee
    // (`earlier`): print the new one over it?
    virtual bool printOverOtherPayee(const RegisterRow& earlier, const Certificate& certificate) = 0;
};

// What the page shows after a fill of `certificate`: the payer block and the
// words from the page's elements, the totals from the state the fill counted
// them in.
IssuedCertificate IssuedFromPage(const Certificate& certificate, const Page& page, const WorkingState& state);

// How the steps before the page is shown ended.
struct PrintStart {
    bool cancelled = false; // the clerk said no: nothing was done, the profile saved neither
    PageStamp stamp = PageStamp::None;
    // Why the certificate is not in the register; the print goes on without it.
    std::optional<std::string> registerFailure;
};

class PrintWorkflow {
public:
    // `openRegister` gives the register, opening it at its first use (it may
    // throw); `saveProfile` is the fill's last step, none where the profile is
    // only read; `onRecorded` follows each version the register takes, and
    // what it throws counts as the register's failure.
    PrintWorkflow(Page& page, WorkingState& state, std::function<FillSettings()> settings,
                  std::function<void()> saveProfile, std::function<CertificateRegister&()> openRegister,
                  std::function<void()> onRecorded = {});

    // Ask, fill and save, record, stamp. The question comes before any step,
    // so that No leaves everything, the profile included, as it was. A
    // register that cannot be asked or written is reported in the result and
    // the print goes on without it. A failing fill throws mervane::Error after
    // the steps before it. `reopened` is the register's version the clerk
    // reopened, if the fields still hold it: its status is brought up to date.
    PrintStart start(const Certificate& certificate, PrintQuestions& questions, std::optional<RegisterEntry>& reopened);

    // One generation of the page, as each layout of the preview and the print
    // job asks for it: the fill (and the save) again, and the stamp of start().
    void fill(const Certificate& certificate);

    PageStamp stamp() const { return stamp_; }

private:
    PageStamp record(const Certificate& certificate, std::optional<RegisterEntry>& reopened);

    Page& page_;
    WorkingState& state_;
    std::function<FillSettings()> settings_;
    std::function<void()> saveProfile_;
    std::function<CertificateRegister&()> openRegister_;
    std::function<void()> onRecorded_;
    PageStamp stamp_ = PageStamp::None;
};

} // namespace mervane
