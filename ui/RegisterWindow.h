#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QWidget>

#include "register/Register.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace mervane {

// The versions a search of the register found, as the list shows them. The
// rows are read a page at a time, the next page when the list scrolls near
// the end of those read, and texts are made only for the rows on screen: a
// register of 100,000 opens and answers a key as quickly as one of twenty.
class RegisterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Number, Date, Payee, Form, Total, Tax, Status, Payer, ColumnCount };

    // The rows of one page older than the given id (0: the newest page).
    using PageReader = std::function<std::vector<RegisterRow>(std::int64_t beforeId, int pageSize)>;
    static constexpr int kPageSize = 200;

    explicit RegisterTableModel(QObject* parent = nullptr);

    // A new list: its first page, read at once. Throws mervane::Error.
    void start(PageReader reader);
    // The rows read so far, newest first.
    const std::vector<RegisterRow>& rows() const { return rows_; }
    // Whether the search may hold rows beyond those read.
    bool hasMore() const { return more_; }

    bool canFetchMore(const QModelIndex& parent) const override;
    // The next page; a register that fails now is reported and the list
    // stops where it is.
    void fetchMore(const QModelIndex& parent) override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    PageReader reader_;
    std::vector<RegisterRow> rows_;
    bool more_ = false;
};

// The register window: every issued certificate, newest first, found by the
// payee's name or tax number as the clerk types, by the month of the date of
// issue, the return form and the status, with how many they are and what they
// add up to. From it a certificate is reopened in the main window, voided, or
// the listed rows exported to a CSV file. It does not disable the main window:
// the clerk goes back and forth between the two, either one in front. The
// register is shared by the companies: it lists the current payer's
// certificates, or every company's with a column of their payers.
class RegisterWindow : public QWidget {
    Q_OBJECT
public:
    // The register belongs to the main window, which outlives this one.
    // `payerNumber` tells the current payer (PayerNumberText) at each search;
    // without it every company's certificates are listed.
    using PayerNumber = std::function<std::string()>;
    RegisterWindow(QWidget* mainWindow, CertificateRegister& certificateRegister, PayerNumber payerNumber = {});

    // Lists afresh (what was printed meanwhile) and comes to the front.
    void showAndRefresh();

    // Runs the search the filters describe and lists what it finds.
    void refresh();
    // What every row the filters find adds up to, also those not read yet.
    // None until the register has added up a long list, or when it could
    // not.
    const std::optional<RegisterSummary>& summary() const { return summary_; }
    // The longest search text: more is no payee's name or number, and a
    // pasted page would make a pattern the database refuses.
    static constexpr int kSearchLength = 100;
    RegisterFilter filter() const;
    const RegisterTableModel& model() const { return *model_; }

    // The commands, each on the selected row; none lets an error out.
    void reopenSelected();
    void voidSelected();
    void exportListed();

signals:
    // The clerk asked for this version in the main window.
    void reopenRequested(qint64 id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const RegisterRow* selectedRow() const;
    void showCount();
    // The summary of the rows the filters find: from the rows read when they
    // are all read, otherwise from the register (throws mervane::Error).
    void summarize();
    void summarizeRegister();
    // Adds these months (year * 12 + month - 1) to the month filter's choices.
    void offerMonths(const std::set<int>& months);
    void updateButtons();
    // The payer column shows while every company is listed.
    void showPayerColumn();

    CertificateRegister& register_;
    PayerNumber payerNumber_;
    QCheckBox* allCompanies_ = nullptr;
    RegisterTableModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* month_ = nullptr;
    QComboBox* form_ = nullptr;
    QComboBox* status_ = nullptr;
    QTableView* list_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* totals_ = nullptr;
    std::optional<RegisterSummary> summary_;
    QTimer* summaryTimer_ = nullptr;
    QPushButton* reopen_ = nullptr;
    QPushButton* void_ = nullptr;
    QPushButton* export_ = nullptr;
};

// The return forms as the main window's buttons name them, 1 to 7.
QString ReturnFormName(int taxType);

} // namespace mervane
