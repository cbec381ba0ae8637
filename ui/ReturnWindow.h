#pragma once
#include <array>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QWidget>

#include "page/Layout.h"
#include "register/Register.h"
#include "returns/ReturnRows.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableView;

namespace mervane {

// The monthly return window: the payer's ภ.ง.ด.3 or ภ.ง.ด.53 of a month, made
// from the certificates the register holds. The clerk sees every row, the
// totals and every check that fails, corrects the payees' names and address
// parts (kept per payee in the register, so next month starts from them),
// the income types and rates, sets how the payer files (kept per payer), and
// saves the department's text file or the printed ใบแนบ.
class ReturnWindow : public QWidget {
    Q_OBJECT
public:
    // The table's columns: one row per income, its payee's parts beside it.
    enum Column {
        Seq,
        Certificate,
        PayeeNumber,
        Title,
        FirstName,
        Surname,
        Building,
        Room,
        Floor,
        Village,
        HouseNo,
        Moo,
        Soi,
        Street,
        Tambon,
        Amphur,
        Province,
        PostalCode,
        PaidDate,
        IncomeType,
        Rate,
        Amount,
        Tax,
        Condition,
        ColumnCount
    };

    // The register and the payer belong to the main window, which outlives
    // this one; `payer` answers the profile as it is now.
    ReturnWindow(QWidget* mainWindow, CertificateRegister& certificateRegister, std::function<CompanyProfile()> payer);

    // Reads the month afresh (what was printed meanwhile, another payer's
    // profile) and comes to the front.
    void showAndRefresh();
    // Reads the chosen form and month from the register; reports a failure.
    void refresh();

    void choose(ReturnForm form, std::chrono::year_month month);
    ReturnForm form() const;
    std::chrono::year_month month() const;

    const ReturnRows& rows() const { return rows_; }
    const std::vector<std::string>& failures() const { return failures_; }

    // The commands; none lets an error out.
    void saveText();
    void previewAttachment();
    void saveAttachmentPdf();

private:
    // The rows again from what was read, with the clerk's changes.
    void rebuild();
    void showRows();
    // The clerk's text for a cell of the table; false when it is refused.
    bool takeEdit(int row, int column, const QString& text);
    void takeSettings();
    void showSettings();
    void setSectionCaptions();
    ReturnFiling filing() const;
    // Refuses (mervane::Error) a return without rows or with failed checks.
    void requireFileable() const;
    std::vector<Page> sheets() const;
    // Under the failures, a line for each text that the sheets could only
    // print the start of; they do not stop the return.
    void noteCutTexts(const std::vector<Page>& pages);

    CertificateRegister& register_;
    std::function<CompanyProfile()> payer_;
    ReturnSource source_;
    ReturnRows rows_;
    std::vector<std::string> failures_;
    // The clerk's income types and rates, by book, number and income line,
    // for this form and month.
    struct IncomeChange {
        std::optional<std::string> incomeType;
        std::optional<int> rate;
    };
    std::map<std::tuple<std::int32_t, std::int32_t, int>, IncomeChange> incomeChanges_;
    bool filling_ = false;

    QComboBox* form_ = nullptr;
    QComboBox* month_ = nullptr;
    QSpinBox* year_ = nullptr;
    QSpinBox* additional_ = nullptr;
    QLineEdit* surcharge_ = nullptr;
    QLineEdit* branch_ = nullptr;
    QLineEdit* department_ = nullptr;
    QLineEdit* userId_ = nullptr;
    QLineEdit* signerPosition_ = nullptr;
    std::array<QCheckBox*, 3> sections_{};
    QCheckBox* largeTaxpayer_ = nullptr;
    QComboBox* branchType_ = nullptr;
    // Thousands of rows: the table reads them from rows_ as it shows them.
    class RowsModel;
    friend class RowsModel;
    RowsModel* model_ = nullptr;
    // Each table row's record and income in rows_.
    std::vector<std::pair<std::size_t, std::size_t>> tableRows_;
    QTableView* table_ = nullptr;
    QLabel* totals_ = nullptr;
    QLabel* status_ = nullptr;
    QListWidget* failureList_ = nullptr;
    QPushButton* saveText_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* savePdf_ = nullptr;
};

} // namespace mervane
