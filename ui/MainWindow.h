#pragma once
#include <array>
#include <string>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "model/Certificate.h"
#include "model/WorkingState.h"
#include "page/Layout.h"
#include "ui/IncomeRowEdits.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mervane {

class DateEdit;
class SpinEdit;
class DividendWindow;
class DefaultsWindow;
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

    // The profile file at ProfilePath; these throw mervane::Error.
    void loadCompanyProfile();
    void saveCompanyProfile();

    // The certificate as the entry fields of this window and, once it exists,
    // of the dividend window hold it.
    TCertificate readCertificate() const;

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
    void changeEvent(QEvent* event) override;

private:
    void bindControls();
    void connectCommands();

    // One run of the print handler: the fill, then the preview, which runs
    // this again at the start of every page it lays out (and does not open
    // a second preview meanwhile). Throws mervane::Error.
    void print();

    // A defaults window saved the profile: it is what the program now works with.
    void takeSavedProfile(const ProfileRecord& record);

    std::string profileLocation_;
    WorkingState state_;
    Page page_;
    DividendWindow* dividendWindow_ = nullptr;
    QList<QPointer<DefaultsWindow>> defaultsWindows_;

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
};

} // namespace mervane
