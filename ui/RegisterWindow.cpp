/*
 * Shows the certificate register as a filtered, paged table in a window of its own.
 * RegisterTableModel reads rows a page at a time through a reader the window builds from its
 * filters: start reads the first page and resets the view, and fetchMore asks for the page after
 * the last row's id while the previous read came back full. Every filter change calls refresh,
 * which restarts the model and either adds up the held rows, when all are read, or has the
 * register add them up after a pause. Selecting a row enables reopening and voiding; export
 * rereads every matching row from the register.
 */
#include "ui/RegisterWindow.h"

#include <array>
#include <chrono>

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "amounts/AmountText.h"
#include "model/Dates.h"
#include "model/Error.h"
#include "page/PageFill.h"
#include "ui/ErrorBox.h"
#include "ui/QuestionBox.h"
#include "ui/RegisterServerDialog.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"
#include "workflow/LocaleSettings.h"

namespace mervane {

namespace {

// The months the filter offers besides those of the certificates listed:
// this month and the next, and three years back.
constexpr int kMonthsBack = 36;

// A single-shot wait after the last filter change before the register is asked to add up a list
// that is not read in full.
constexpr int kSummaryDelayMs = 300;

// A month as one number, for the combo box's data: year * 12 + month - 1.
int monthKey(std::chrono::year_month month)
{
    // For March 2024: 2024 * 12 + 3 - 1 = 24290; later months always give larger keys, so keys
    // compare as months do.
    return static_cast<int>(month.year()) * 12 + static_cast<int>(static_cast<unsigned>(month.month())) - 1;
}

std::chrono::year_month monthOfKey(int key)
{
    // Inverse of monthKey for positive keys: 24290 / 12 = 2024 and 24290 % 12 + 1 = 3.
    return std::chrono::year_month{std::chrono::year{key / 12},
                                   std::chrono::month{static_cast<unsigned>(key % 12 + 1)}};
}

QString monthName(std::chrono::year_month month)
{
    const int year = static_cast<int>(month.year());
    const unsigned number = static_cast<unsigned>(month.month());
    const QLocale locale;
    // Under a Thai locale the month takes its Thai name and the year is shifted by
    // kBuddhistEraOffset; other locales get their standalone month name and the year unchanged.
    if (locale.language() == QLocale::Thai)
        return QStringLiteral("%1 %2").arg(QString::fromUtf8(ThaiMonthName(number))).arg(year + kBuddhistEraOffset);
    return QStringLiteral("%1 %2").arg(locale.standaloneMonthName(static_cast<int>(number))).arg(year);
}

QString statusText(RegisterStatus status) { return QString::fromUtf8(StatusThaiName(status)); }

QString numberText(const RegisterRow& row)
{
    // Book and run number joined by a slash, the version in brackets only from the second on: book
    // 12, run 7, version 2 gives "12/7 (2)".
    QString text = QStringLiteral("%1/%2").arg(row.bookNo).arg(row.runNo);
    if (row.version > 1)
        text += QStringLiteral(" (%1)").arg(row.version);
    return text;
}

} // namespace

QString ReturnFormName(int taxType)
{
    // Tax types count from 1 and the table from 0; a type outside the table, 0 included, gives an
    // empty name.
    if (taxType < 1 || taxType > static_cast<int>(kReturnFormNames.size()))
        return {};
    return QString::fromUtf8(kReturnFormNames[static_cast<std::size_t>(taxType - 1)]);
}

RegisterTableModel::RegisterTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void RegisterTableModel::start(PageReader reader)
{
    // Read before beginResetModel, so a reader that throws leaves the old rows, reader and more_
    // untouched.
    std::vector<RegisterRow> first = reader(0, kPageSize);
    beginResetModel();
    reader_ = std::move(reader);
    // Only a full page leaves more_ set; an exactly full last page keeps it until fetchMore reads
    // an empty page.
    more_ = static_cast<int>(first.size()) == kPageSize;
    rows_ = std::move(first);
    endResetModel();
}

bool RegisterTableModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && more_; }

void RegisterTableModel::fetchMore(const QModelIndex& parent)
{
    // Also stops on an empty list, which has no last id to continue from.
    if (parent.isValid() || !more_ || rows_.empty())
        return;
    std::vector<RegisterRow> next;
    try {
        // The last held row's id is handed to the reader as the point the next page starts from.
        next = reader_(rows_.back().id, kPageSize);
    } catch (const Error& error) {
        // A failed read ends paging for this list, so the view stops asking for more; the error
        // box has no parent widget.
        more_ = false;
        ShowErrorBox(nullptr, QString::fromStdString(error.what()));
        return;
    }
    more_ = static_cast<int>(next.size()) == kPageSize;
    if (next.empty())
        return;
    const int first = static_cast<int>(rows_.size());
    // Rows are announced as one block after those held: 100 held and 100 read inserts rows 100 to
    // 199.
    beginInsertRows({}, first, first + static_cast<int>(next.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(next.begin()), std::make_move_iterator(next.end()));
    endInsertRows();
}

int RegisterTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RegisterTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant RegisterTableModel::data(const QModelIndex& index, int role) const
{
    // An index past the held rows yields no data rather than reading out of range.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RegisterRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::TextAlignmentRole) {
        // Amount columns are right-aligned so their digits line up; all other columns are
        // left-aligned, every column centred vertically.
        const bool amount = index.column() == Total || index.column() == Tax;
        return QVariant::fromValue(Qt::AlignVCenter | (amount ? Qt::AlignRight : Qt::AlignLeft));
    }
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Number:
        return numberText(row);
    case Date:
        return QString::fromStdString(ShortDateText(row.dateOut, SystemFillSettings().dateFormat));
    case Payee:
        return QString::fromStdString(row.payeeName);
    case Form:
        return ReturnFormName(row.taxType);
    case Total:
        return QString::fromStdString(AmountText(row.amountTotal, SystemFillSettings().separators));
    case Tax:
        return QString::fromStdString(AmountText(row.taxTotal, SystemFillSettings().separators));
    case Status:
        return statusText(row.status);
    case Payer:
        return QString::fromStdString(row.payerName);
    default:
        return {};
    }
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and roles other than display text fall back to the base class.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Number:
        return QStringLiteral("เล่มที่/เลขที่");
    case Date:
        return QStringLiteral("วันที่ออก");
    case Payee:
        return QStringLiteral("ผู้ถูกหักภาษี ณ ที่จ่าย");
    case Form:
        return QStringLiteral("แบบ");
    case Total:
        return QStringLiteral("จำนวนเงิน");
    case Tax:
        return QStringLiteral("ภาษีที่หัก");
    case Status:
        return QStringLiteral("สถานะ");
    case Payer:
        return QStringLiteral("ผู้จ่ายเงิน");
    default:
        return {};
    }
}

RegisterWindow::RegisterWindow(QWidget* mainWindow, CertificateRegister& certificateRegister, PayerNumber payerNumber)
    : register_(certificateRegister), payerNumber_(std::move(payerNumber))
{
    setObjectName(QStringLiteral("RegisterWindow"));
    setWindowTitle(QStringLiteral("ทะเบียนหนังสือรับรอง"));
    // A window of its own, not a dialog tied to the main window: the window
    // manager keeps a dialog above its main window, and a reopened
    // certificate must come to the front in the main window.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing this window alone does not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    resize(820, 480);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("registerSearch"));
    search_->setPlaceholderText(QStringLiteral("ชื่อหรือเลขประจำตัวผู้เสียภาษี"));
    search_->setClearButtonEnabled(true);
    search_->setMaxLength(kSearchLength);

    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("registerMonth"));
    // This first item carries no data, which filter reads as no month chosen.
    month_->addItem(QStringLiteral("ทุกเดือน"));
    const QDate today = QDate::currentDate();
    const std::chrono::year_month now{std::chrono::year{today.year()},
                                      std::chrono::month{static_cast<unsigned>(today.month())}};
    std::set<int> months;
    // back runs from -1, the next month, to kMonthsBack, 36 months ago: 38 months, so June 2024
    // offers July 2024 down to June 2021.
    for (int back = -1; back <= kMonthsBack; ++back)
        months.insert(monthKey(now - std::chrono::months{back}));
    offerMonths(months);

    form_ = new QComboBox(this);
    form_->setObjectName(QStringLiteral("registerForm"));
    // Data 0 means every form; 1 to 7 are tax types passed to ReturnFormName for their names.
    form_->addItem(QStringLiteral("ทุกแบบ"), 0);
    for (int taxType = 1; taxType <= 7; ++taxType)
        form_->addItem(ReturnFormName(taxType), taxType);

    status_ = new QComboBox(this);
    status_->setObjectName(QStringLiteral("registerStatus"));
    // -1 stands for every status, as filter adds a status only for data of 0 or more.
    status_->addItem(QStringLiteral("ทุกสถานะ"), -1);
    for (RegisterStatus status : {RegisterStatus::Issued, RegisterStatus::Void, RegisterStatus::Replaced})
        status_->addItem(statusText(status), static_cast<int>(status));

    allCompanies_ = new QCheckBox(QStringLiteral("ทุกบริษัท"), this);
    allCompanies_->setObjectName(QStringLiteral("registerAllCompanies"));
    allCompanies_->setToolTip(QStringLiteral("หนังสือรับรองของทุกบริษัทในทะเบียน"));
    // Without a payer number the box starts checked and hidden, so filter never narrows by
    // company; with one it starts unchecked and visible.
    allCompanies_->setChecked(!payerNumber_);
    allCompanies_->setVisible(static_cast<bool>(payerNumber_));

    model_ = new RegisterTableModel(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("registerList"));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setAlternatingRowColors(true);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    // Fixed row heights and column widths: measuring the contents would walk
    // every row of a long list.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Starting widths in the model's column order, one per column; the status width below may grow
    // past its entry.
    const int widths[RegisterTableModel::ColumnCount] = {90, 80, 280, 90, 100, 90, 70, 220};
    for (int column = 0; column < RegisterTableModel::ColumnCount; ++column)
        list_->setColumnWidth(column, widths[column]);
    // The status column fits the longest of its words as the font draws
    // them, with the room the style leaves around a cell's text.
    const int cellMargins = 2 * (list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 1) + 8;
    // The header's own size hint counts too, so the column title is not cut.
    int statusWidth = std::max(widths[RegisterTableModel::Status],
                               list_->horizontalHeader()->sectionSizeHint(RegisterTableModel::Status));
    for (RegisterStatus status : {RegisterStatus::Issued, RegisterStatus::Void, RegisterStatus::Replaced})
        statusWidth = std::max(statusWidth, list_->fontMetrics().horizontalAdvance(statusText(status)) + cellMargins);
    list_->setColumnWidth(RegisterTableModel::Status, statusWidth);
    list_->horizontalHeader()->setStretchLastSection(true);
    // Run before any rows are read, so the payer column starts hidden unless every company is
    // listed.
    showPayerColumn();

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("registerCount"));
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("registerTotals"));
    // Adding up a long list reads every row of it: not at every key, once
    // the clerk stops typing. A short list, read whole, adds up at once.
    summaryTimer_ = new QTimer(this);
    summaryTimer_->setObjectName(QStringLiteral("registerSummaryTimer"));
    summaryTimer_->setSingleShot(true);
    summaryTimer_->setInterval(kSummaryDelayMs);
    connect(summaryTimer_, &QTimer::timeout, this, &RegisterWindow::summarizeRegister);

    reopen_ = new QPushButton(QStringLiteral("เปิดในจอภาพหลัก"), this);
    reopen_->setObjectName(QStringLiteral("registerReopen"));
    void_ = new QPushButton(QStringLiteral("ยกเลิกฉบับนี้"), this);
    void_->setObjectName(QStringLiteral("registerVoid"));
    export_ = new QPushButton(QStringLiteral("ส่งออก"), this);
    export_->setObjectName(QStringLiteral("registerExport"));
    auto* server = new QPushButton(QStringLiteral("เซิร์ฟเวอร์…"), this);
    server->setObjectName(QStringLiteral("registerServer"));
    // The dialog is built and run modally on each click, and destroyed when exec returns.
    connect(server, &QPushButton::clicked, this, [this] { RegisterServerDialog(this).exec(); });
    auto* close = new QPushButton(QStringLiteral("ปิด"), this);
    close->setObjectName(QStringLiteral("registerClose"));
    for (QPushButton* button : {reopen_, void_, export_, server, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("ค้นหา"), this));
    filters->addWidget(search_, 1);
    filters->addWidget(month_);
    filters->addWidget(form_);
    filters->addWidget(status_);
    filters->addWidget(allCompanies_);
    auto* commands = new QHBoxLayout;
    commands->addWidget(count_);
    commands->addWidget(totals_, 1);
    commands->addWidget(reopen_);
    commands->addWidget(void_);
    commands->addWidget(export_);
    commands->addWidget(server);
    commands->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(list_, 1);
    layout->addLayout(commands);

    // Every filter change, each typed letter included, restarts the list through refresh.
    connect(search_, &QLineEdit::textChanged, this, &RegisterWindow::refresh);
    connect(allCompanies_, &QCheckBox::toggled, this, [this] {
        // The column is shown or hidden before the list is read again for the new company scope.
        showPayerColumn();
        refresh();
    });
    for (QComboBox* box : {month_, form_, status_})
        connect(box, &QComboBox::currentIndexChanged, this, &RegisterWindow::refresh);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &RegisterWindow::updateButtons);
    // A reset drops the selection, so the buttons are brought up to date after every refresh too.
    connect(model_, &QAbstractItemModel::modelReset, this, &RegisterWindow::updateButtons);
    // Rows read while scrolling change the count shown until the totals arrive.
    connect(model_, &QAbstractItemModel::rowsInserted, this, &RegisterWindow::showCount);
    connect(list_, &QTableView::doubleClicked, this, &RegisterWindow::reopenSelected);
    // Keys aimed at the table pass through eventFilter first.
    list_->installEventFilter(this);
    connect(reopen_, &QPushButton::clicked, this, &RegisterWindow::reopenSelected);
    connect(void_, &QPushButton::clicked, this, &RegisterWindow::voidSelected);
    connect(export_, &QPushButton::clicked, this, &RegisterWindow::exportListed);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    // Every column in view as the window opens, the status one too, also
    // beside a vertical scroll bar; and the summary's words beside the buttons.
    int listWidth = 2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    // Adds every column's width to the frame on both sides and the scroll bar's breadth.
    for (int column = 0; column < RegisterTableModel::ColumnCount; ++column)
        listWidth += list_->columnWidth(column);
    const QMargins margins = layout->contentsMargins();
    // Only widens: the height stays, and the width never drops below the current or hinted one.
    resize(std::max({width(), sizeHint().width(), listWidth + margins.left() + margins.right()}), height());
    // Parentless, as the other windows, so that it lives beside the main window.
    CentreWindow(this, mainWindow);
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row reopens it, as a double click does; the view itself
    // would only pass the key on.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a selected row Enter is passed on like any other key.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && selectedRow()) {
            reopenSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RegisterWindow::offerMonths(const std::set<int>& months)
{
    // Newest first, as the list; the month chosen stays chosen.
    QSignalBlocker quiet(month_);
    // Months already offered are skipped, so repeated calls add only new ones.
    for (auto it = months.rbegin(); it != months.rend(); ++it) {
        if (month_->findData(*it) >= 0)
            continue;
        // Items from index 1 on hold keys newest first; a new key goes before the first older one,
        // so with 24290 and 24288 listed, 24289 lands between them.
        int at = 1;
        while (at < month_->count() && month_->itemData(at).toInt() > *it)
            ++at;
        month_->insertItem(at, monthName(monthOfKey(*it)), *it);
    }
}

void RegisterWindow::showAndRefresh()
{
    // Refresh runs first, so the months below come from the rows just read.
    refresh();
    // The months of the newest certificates can be chosen too, also those
    // beyond the fixed years.
    if (filter().month == std::nullopt) {
        // Only the rows held so far count here, the first page after the refresh above.
        std::set<int> months;
        for (const RegisterRow& row : model_->rows())
            if (row.dateOut)
                months.insert(monthKey(std::chrono::year_month{row.dateOut->year(), row.dateOut->month()}));
        offerMonths(months);
    }
    // A minimised window is restored, not just shown, so it comes back on screen.
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront(this);
    search_->setFocus(Qt::ActiveWindowFocusReason);
}

RegisterFilter RegisterWindow::filter() const
{
    RegisterFilter filter;
    filter.text = search_->text().trimmed().toStdString();
    if (const QVariant month = month_->currentData(); month.isValid())
        filter.month = monthOfKey(month.toInt());
    filter.taxType = form_->currentData().toInt();
    if (const int status = status_->currentData().toInt(); status >= 0)
        filter.statuses = {static_cast<RegisterStatus>(status)};
    // The payer number is fetched from the callback at each call, so a change of company is picked
    // up at the next refresh.
    if (payerNumber_ && !allCompanies_->isChecked())
        filter.payerNumber = payerNumber_();
    return filter;
}

void RegisterWindow::showPayerColumn()
{
    // The payer column shows only while every company is listed, the one case where rows of
    // several payers appear together.
    list_->setColumnHidden(RegisterTableModel::Payer, !allCompanies_->isChecked());
}

void RegisterWindow::refresh()
{
    RunCommand(this, [this] {
        // The filter is captured once here, so pages read later by scrolling keep the filters this
        // list started with.
        model_->start([this, base = filter()](std::int64_t beforeId, int pageSize) {
            RegisterFilter page = base;
            page.beforeId = beforeId;
            page.limit = pageSize;
            return register_.search(page);
        });
        // The old totals are dropped at once, so showCount shows the plain row count until new
        // ones are known.
        summary_.reset();
        // A list read whole is added up now; one with more to read waits for the timer, which each
        // refresh restarts.
        if (model_->hasMore())
            summaryTimer_->start();
        else
            summarize();
    });
    showCount();
}

void RegisterWindow::summarize()
{
    // Stops a pending timer, so totals made directly are not made a second time.
    summaryTimer_->stop();
    // With every row held, the totals are the sum of those rows, a missing amount counting as
    // zero.
    if (!model_->hasMore()) {
        RegisterSummary summary;
        for (const RegisterRow& row : model_->rows()) {
            ++summary.count;
            summary.amountTotal.value += row.amountTotal.value_or(Satang{}).value;
            summary.taxTotal.value += row.taxTotal.value_or(Satang{}).value;
        }
        summary_ = summary;
        return;
    }
    // Otherwise the register adds up the full filtered set, using the filters as the widgets stand
    // now.
    summary_ = register_.summarize(filter());
}

void RegisterWindow::summarizeRegister()
{
    RunCommand(this, [this] { summarize(); });
    // Shows the new totals, or without them the row count.
    showCount();
}

void RegisterWindow::showCount()
{
    if (!summary_) {
        // Until the register has added them up, or when it could not: the
        // count says how many at least.
        const QString count = QLocale().toString(model_->rowCount());
        // 200 rows held with more to read shows that there are more than 200.
        count_->setText(model_->hasMore() ? QStringLiteral("มากกว่า %1 รายการ").arg(count)
                                          : QStringLiteral("%1 รายการ").arg(count));
        totals_->clear();
        return;
    }
    const NumberSeparators separators = SystemFillSettings().separators;
    count_->setText(QStringLiteral("%1 รายการ").arg(QLocale().toString(summary_->count)));
    totals_->setText(QStringLiteral("จำนวนเงินรวม %1   ภาษีที่หักรวม %2")
                         .arg(QString::fromStdString(AmountText(SatangTotal{summary_->amountTotal}, separators)),
                              QString::fromStdString(AmountText(SatangTotal{summary_->taxTotal}, separators))));
}

const RegisterRow* RegisterWindow::selectedRow() const
{
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return nullptr;
    const int row = selected.first().row();
    // A row number outside the held rows gives null rather than an index out of range.
    if (row < 0 || row >= model_->rowCount())
        return nullptr;
    // The pointer is into the model's vector and holds only until the model next resets or grows.
    return &model_->rows()[static_cast<std::size_t>(row)];
}

void RegisterWindow::updateButtons()
{
    const RegisterRow* row = selectedRow();
    reopen_->setEnabled(row != nullptr);
    // Only an issued certificate can be voided; void and replaced rows leave the button disabled.
    void_->setEnabled(row && row->status == RegisterStatus::Issued);
    // Export depends on the listed rows, not on the selection.
    export_->setEnabled(model_->rowCount() > 0);
}

void RegisterWindow::reopenSelected()
{
    if (const RegisterRow* row = selectedRow())
        emit reopenRequested(row->id);
}

void RegisterWindow::voidSelected()
{
    const RegisterRow* row = selectedRow();
    if (!row)
        return;
    // The id is copied, as the command captures it by value instead of the row pointer.
    const std::int64_t id = row->id;
    const QString question = QStringLiteral("ยกเลิกหนังสือรับรอง เล่มที่ %1 เลขที่ %2 ของ %3 หรือไม่?")
                                 .arg(row->bookNo)
                                 .arg(row->runNo)
                                 .arg(QString::fromStdString(row->payeeName));
    // No is the default answer, so a stray Enter leaves the certificate as it is.
    if (!AskQuestion(this, question))
        return;
    RunCommand(this, [this, id] { register_.markVoid(id); });
    // The list is reread so the row shows its new status.
    refresh();
}

void RegisterWindow::exportListed()
{
    const QString xlsx = QStringLiteral("Excel (*.xlsx)");
    const QString csv = QStringLiteral("CSV (*.csv)");
    // Holds the filter offered first and, after the dialog, the one chosen.
    QString chosen = xlsx;
    QString path = AskSaveFileName(this, QStringLiteral("ส่งออกทะเบียน"),
                                   QDir::home().filePath(QStringLiteral("register.xlsx")), xlsx + ";;" + csv, &chosen);
    if (path.isEmpty())
        return;
    // The name's own extension decides; a name without either takes the
    // chosen filter's, as the dialog does not add it.
    if (!ExportFormatOf(path.toStdString()))
        path += chosen == csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    // Every row the filters list, also those the list has not read yet.
    RunCommand(this, [this, &path] {
        // The filter is rebuilt from the widgets at export time, not taken from the one the list
        // started with.
        RegisterFilter all = filter();
        // A limit of 0 asks the search for the whole filtered set rather than a page.
        all.limit = 0;
        std::vector<std::int64_t> ids;
        // Only the ids are kept; exportFile receives them with the path, extended above when it
        // had no known ending.
        for (const RegisterRow& row : register_.search(all))
            ids.push_back(row.id);
        register_.exportFile(ids, path.toStdString());
    });
}

} // namespace mervane
