#pragma once
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/Layout.h"
#include "page/PageFill.h"
#include "register/Register.h"
#include "ui/IncomeRowEdits.h"
#include "ui/SingleInstance.h"
#include "workflow/PrintWorkflow.h"

class QCompleter;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace mervane {

class DateEdit;
class SpinEdit;
class DividendWindow;
class DefaultsWindow;
class RegisterWindow;
class ReturnWindow;
class CheckDigitWarning;
class CompanyChooser;
struct ProfileRecord;

// The main window: the clerk enters one certificate here and runs every
// command. It owns the working state and the certificate page, and the
// dividend window and the defaults windows it opens.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    // profileLocation: where the company profile lives; empty for the
    // program's fixed place (DefaultProfilePath()). Runs loadAtStart.
    explicit MainWindow(const std::string& profileLocation = {});
    ~MainWindow() override;

    // The commands, each the handler of one button; none lets an error out.
    void loadAtStart();
    void openDividendWindow();
    void printCertificate();
    void exitProgram();
    void clearEntries();
    void openDefaultsWindow();
    // F3 and the register button: the register window, made on first use.
    void openRegisterWindow();
    // F4 and the return button: the monthly return window, made on first use.
    void openReturnWindow();
    // Puts a version from the register into this window and the dividend
    // window exactly as it was printed, ready to reprint or to correct, and
    // brings this window to the front. Fields that hold a certificate typed
    // and not printed are replaced only after a question.
    void reopenCertificate(std::int64_t id);
    // The draft an earlier run left, offered quietly at the top of the
    // window: into the fields, after the same question as a reopen.
    void restoreDraft();
    // The company button: the chooser, made on first use.
    void openCompanyChooser();
    // Works with the company of the profile at `path` from now on: its lock
    // is taken first, then, as at exit, the typed certificate is kept as the
    // old company's draft and the old counters are saved; the fields are
    // emptied, the window reloads from the new profile as at start-up and the
    // other windows follow. Refused, with a message and nothing changed, when
    // another program holds the profile, while the dividend window or a
    // defaults window of the old company is open, or when the old profile
    // cannot be saved. True when this window now works with `path`.
    bool switchProfile(const std::string& path);
    // A new, blank profile in the companies folder, switched to, and the
    // defaults window on it.
    void addCompany();
    // Held for as long as this window works with its profile; a switch
    // takes the new one's and lets this one go.
    void keepClaim(ProfileClaim claim);
    // Whose certificates the register window, the completion and the return
    // show: the current payer's number (PayerNumberText).
    std::string payerNumber() const;

    // Whether the fields hold a certificate the clerk typed and has not
    // printed: anything besides the counters and the two choices that the
    // clear command keeps, other than what was last printed or reopened.
    bool holdsUnprintedEntries() const;
    // Whether putting `other` into the fields would replace such a certificate.
    bool replacesUnprintedEntries(const Certificate& other) const;
    // Keeps the register's draft in step with the fields: what they hold
    // while it is unprinted, nothing once it is printed or cleared. Run a
    // moment after each change, on every command that settles the fields,
    // and when the window closes.
    void syncDraft();

    // The profile file at ProfilePath; these throw mervane::Error.
    void loadCompanyProfile();
    void saveCompanyProfile();

    // The certificate as the entry fields of this window and, once it exists,
    // of the dividend window hold it.
    Certificate readCertificate() const;
    // The way back of readCertificate: every field of both windows from
    // `certificate`, the dividend window made (unseen) when a dividend line
    // needs it.
    void showCertificate(const Certificate& certificate);

    // The register at its default place, opened on first use; throws
    // mervane::Error naming the file when it cannot be opened.
    CertificateRegister& certificateRegister();
    // Null until the first register command.
    RegisterWindow* registerWindow() const { return registerWindow_; }
    ReturnWindow* returnWindow() const { return returnWindow_; }
    CompanyChooser* companyChooser() const { return companyChooser_; }
    // What the last print stamped on the page.
    PageStamp stamp() const { return printWorkflow_.stamp(); }

    WorkingState& state() { return state_; }
    const WorkingState& state() const { return state_; }
    Page& page() { return page_; }
    // Null until the first dividend command.
    DividendWindow* dividendWindow() const { return dividendWindow_; }
    // The defaults windows not yet destroyed, oldest first.
    QList<DefaultsWindow*> defaultsWindows() const;
    const std::string& profileLocation() const { return profileLocation_; }

    QLabel* companyNameLabel() const { return companyNameLabel_; }
    SpinEdit* bookNo() const { return bookNo_; }
    SpinEdit* runNo() const { return runNo_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void bindControls();
    void connectCommands();
    void addRegisterControls();
    void addDraftControls();
    // Every change in `window`'s fields starts the draft's timer again.
    void watchEntries(QWidget* window);
    void offerDraft();
    // Neither the profile nor its folder exists: the clerk's first start.
    bool profileNeverMade() const;
    // The first start's greeting, then the defaults window.
    void welcome();
    // `show`: at once, for entry; otherwise unseen, for a reopened certificate.
    void makeDividendWindow(bool show);

    // One run of the print handler: the print workflow's steps, then the
    // preview, which runs the fill again at the start of every page it lays
    // out. Throws mervane::Error.
    void print();
    // The register took a version: the completion and the register's list
    // show it.
    void takeRecorded();
    // With a server's register, the running number the next print takes.
    void showNextRunNo();
    // The payee names printed before complete the payee field.
    void loadKnownPayees();
    void takeKnownPayee(const QString& name);

    // A defaults window saved the profile: it is what the program now works with.
    void takeSavedProfile(const ProfileRecord& record);
    // The current payer changed: the completion, the register window and the
    // return window show its certificates.
    void followPayer();

    // Empties every entry field of both windows; the return form and the
    // payer's condition stay as they were.
    void clearFields();

    std::string profileLocation_;
    ProfileClaim claim_;
    WorkingState state_;
    Page page_;
    DividendWindow* dividendWindow_ = nullptr;
    QList<QPointer<DefaultsWindow>> defaultsWindows_;
    std::unique_ptr<CertificateRegister> register_;
    RegisterWindow* registerWindow_ = nullptr;
    ReturnWindow* returnWindow_ = nullptr;
    CompanyChooser* companyChooser_ = nullptr;
    PrintWorkflow printWorkflow_;
    // The version last reopened from the register, as it was printed.
    std::optional<RegisterEntry> reopened_;
    // The certificate last printed or reopened, as the fields held it.
    std::optional<Certificate> settled_;
    // The draft this run last kept in the register.
    std::optional<Certificate> savedDraft_;
    // The draft an earlier run left, until the clerk takes it.
    std::optional<Certificate> offeredDraft_;
    QTimer* draftTimer_ = nullptr;
    QPushButton* draftButton_ = nullptr;
    std::vector<KnownPayee> knownPayees_;
    QCompleter* payeeCompleter_ = nullptr;
    bool payeesLoaded_ = false;

    QLabel* companyNameLabel_ = nullptr;
    DateEdit* dateOut_ = nullptr;
    SpinEdit* bookNo_ = nullptr;
    SpinEdit* runNo_ = nullptr;
    QLineEdit* payeeName_ = nullptr;
    QLineEdit* payeeAddress_ = nullptr;
    QLineEdit* payeeTaxNo_ = nullptr;
    QLineEdit* payeeIdNo_ = nullptr;
    // The return forms 1 to 7, and the payer's conditions 1 to 4.
    std::array<QRadioButton*, 7> taxTypeButtons_{};
    std::array<QRadioButton*, 4> conditionButtons_{};
    QLineEdit* conditionText_ = nullptr;
    IncomeRows<EntryWindow::Main> incomeRows_{};

    QPushButton* dividendButton_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QPushButton* defaultsButton_ = nullptr;
    QPushButton* registerButton_ = nullptr;
    QPushButton* returnButton_ = nullptr;
    QPushButton* companyButton_ = nullptr;
    CheckDigitWarning* payeeTaxNoWarning_ = nullptr;
    CheckDigitWarning* payeeIdNoWarning_ = nullptr;
};

} // namespace mervane
