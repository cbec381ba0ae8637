#pragma once
// The print command without its window: ask the clerk, decide the stamp, fill
// the page (which saves the profile) and stamp it, and record what the page
// showed when it leaves the program. The main window and mervane-print both
// take their certificates through here; where the clerk must answer, the
// caller answers through PrintQuestions.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/Layout.h"
#include "page/PageFill.h"
#include "register/Register.h"

namespace mervane {

// What the clerk answers when the running number typed is in use.
enum class NumberInUseAnswer {
    NextFree, // print under the first free number after it
    Replace,  // print a replacement of the certificate under it
    Cancel,   // do nothing
};

// What the print must ask the clerk.
class PrintQuestions {
public:
    virtual ~PrintQuestions() = default;
    // The book and running number of `certificate` hold `earlier`, its current
    // version, issued with other contents, or void; `nextFree` is the number
    // the print can take instead. A void number is never printed over, so
    // then `replaceable` is false and Replace is no answer.
    virtual NumberInUseAnswer numberInUse(const RegisterRow& earlier, const Certificate& certificate,
                                          std::int32_t nextFree, bool replaceable) = 0;
    // The clerk took `runNo`: the print goes on with it. The fields the caller
    // reads the certificate and the profile from must show it before the fill
    // returns, since the fill saves the profile and the preview reads the
    // certificate again for each page it lays out.
    virtual void takeRunNo(std::int32_t runNo) = 0;
    // A date that prints shows `typedYear`, a Buddhist year below 2400: most
    // likely the Christian year typed where the Buddhist one belongs. True
    // takes `buddhistYear` for every printed date of that year. Asked once
    // for each such year, before the number question, and only where the
    // dates are written in the Buddhist era.
    virtual bool useBuddhistYear(int typedYear, int buddhistYear) = 0;
    // The clerk took other years: the fields must show the dates of
    // `certificate` before the fill returns, as with takeRunNo.
    virtual void takeDates(const Certificate& certificate) = 0;
    // The numbers come from a server's register, and it gave none (`why`).
    // True prints the certificate under the running number typed,
    // `typedRunNo`, without recording it; false prints nothing.
    virtual bool printUnrecorded(const std::string& why, std::int32_t typedRunNo) = 0;
};

// What the page shows after a fill of `certificate`: the payer block and the
// words from the page's elements, the totals from the state the fill counted
// them in.
IssuedCertificate IssuedFromPage(const Certificate& certificate, const Page& page, const WorkingState& state);

// How the steps before the page is shown ended.
struct PrintStart {
    bool cancelled = false; // the clerk said no: nothing was done, the profile saved neither
    PageStamp stamp = PageStamp::None;
    // The running number the clerk took instead of the one typed.
    std::optional<std::int32_t> runNo;
    // Why the certificate is not in the register; the print goes on without it.
    std::optional<std::string> registerFailure;
    // Why the server's register gave no number: nothing is printed.
    std::optional<std::string> noRunNo;
};

class PrintWorkflow {
public:
    // `openRegister` gives the register, opening it at its first use (it may
    // throw); `saveProfile` is the fill's last step, none where the profile is
    // only read; `onRecorded` follows each page that leaves once the register
    // holds it (a new version, or a reprint of the one it holds), and
    // what it throws counts as the register's failure.
    PrintWorkflow(Page& page, WorkingState& state, std::function<FillSettings()> settings,
                  std::function<void()> saveProfile, std::function<CertificateRegister&()> openRegister,
                  std::function<void()> onRecorded = {});

    // Ask, decide the stamp, fill and save, stamp. A preview is not an issue:
    // nothing is recorded here, only decided, so that the page shows the
    // stamp its record will carry; pageLeft() records. The question comes
    // before any step, so that Cancel leaves everything, the profile included,
    // as it was. A register that cannot be asked is reported in the result and
    // the print goes on without it. A failing fill throws mervane::Error after
    // the steps before it. `reopened` is the register's version the clerk
    // reopened, if the fields still hold it: its status is brought up to date.
    PrintStart start(const Certificate& certificate, PrintQuestions& questions, std::optional<RegisterEntry>& reopened);

    // `onServer` says whether the register is on a server, without opening
    // it: a server's register that cannot be opened has no number to give
    // either, and a print then goes on only as the clerk answers
    // PrintQuestions::printUnrecorded.
    void setNumbersFromServer(std::function<bool()> onServer) { numbersFromServer_ = std::move(onServer); }

    // One generation of the page, as each layout of the preview and the print
    // job asks for it: the fill (and the save) again, and the stamp of start().
    void fill(const Certificate& certificate);

    // The page of the last generation left the program: printed, or saved as
    // a PDF. The register takes what it showed as start() decided, once for
    // each start(): leaving again records nothing more. Returns why the
    // register could not take it; then the next leaving tries again.
    std::optional<std::string> pageLeft();

    PageStamp stamp() const { return stamp_; }

private:
    // What start() decided: the stamp, and how the leaving page is recorded
    // (none when it is not recorded at all).
    struct Decision {
        PageStamp stamp = PageStamp::None;
        std::optional<NumberReuse> record = NumberReuse::Refuse;
    };
    // The year questions, and their answers put into `certificate`.
    void correctYears(Certificate& certificate, PrintQuestions& questions) const;
    struct NoRunNoTaken : Error {
        using Error::Error;
    };
    Decision decide(Certificate& certificate, PrintQuestions& questions, std::optional<RegisterEntry>& reopened,
                    PrintStart& result);
    // What a fill of `certificate` would show, without touching the page or
    // saving anything; none when the fill fails.
    std::optional<IssuedCertificate> wouldShow(const Certificate& certificate) const;

    Page& page_;
    WorkingState& state_;
    std::function<FillSettings()> settings_;
    std::function<void()> saveProfile_;
    std::function<bool()> numbersFromServer_;
    std::function<CertificateRegister&()> openRegister_;
    std::function<void()> onRecorded_;
    PageStamp stamp_ = PageStamp::None;
    std::optional<NumberReuse> pendingRecord_;
    // This fill's page has not left yet: its leaving settles the window on it,
    // a reprint's too, which records nothing.
    bool leavePending_ = false;
    Certificate filled_; // the certificate of the last generation
};

} // namespace mervane
