/*
 * Builds a monthly withholding return for one of two forms from the certificate register, lets the
 * clerk correct it in a table, and saves it as a text file or as printed sheets. refresh reads the
 * register for the chosen form and month into source_, then rebuild turns source_ into rows_, lays
 * the clerk's income edits over them, checks them into failures_, and showRows flattens them into
 * tableRows_ for RowsModel. Table edits come back through setData to takeEdit, and settings edits
 * through takeSettings; each stores the change and calls rebuild. The three file commands first
 * pass requireFileable, so nothing is saved while rows_ is empty, the surcharge is not an amount,
 * or a check fails.
 */
#include "ui/ReturnWindow.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "amounts/AmountText.h"
#include "model/Dates.h"
#include "model/Error.h"
#include "render/PageOutput.h"
#include "returns/ReturnAttachment.h"
#include "returns/ReturnFile.h"
#include "ui/AttachmentOutput.h"
#include "ui/ErrorBox.h"
#include "ui/QuestionBox.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"
#include "workflow/MonthlyReturn.h"

namespace mervane {

namespace {

// Header texts in the order of ReturnWindow's Column values, since headerData indexes this array
// by section: a new column needs its name at the same position.
constexpr const char* kColumnNames[ReturnWindow::ColumnCount] = {
    "ลำดับ",      "เล่ม/เลขที่",    "เลขประจำตัวผู้เสียภาษี",
    "คำนำหน้า",   "ชื่อ",          "ชื่อสกุล",
    "อาคาร",     "ห้อง",         "ชั้น",
    "หมู่บ้าน",     "เลขที่",        "หมู่ที่",
    "ซอย",       "ถนน",         "ตำบล/แขวง",
    "อำเภอ/เขต", "จังหวัด",       "รหัสไปรษณีย์",
    "วันที่จ่าย",    "ประเภทเงินได้", "อัตราภาษี (%)",
    "จำนวนเงิน",  "ภาษีที่หัก",      "เงื่อนไข",
};

// The part of a payee a column holds, or null for a column of no part.
std::string* PartOf(PayeeParts& parts, int column)
{
    // The Title to PostalCode columns map onto name and address fields. Returning a pointer lets
    // data() read and takeEdit write through the same mapping, and a null result marks every other
    // column.
    PayeeName& n = parts.name;
    PayeeAddress& a = parts.address;
    switch (column) {
    case ReturnWindow::Title:
        return &n.title;
    case ReturnWindow::FirstName:
        return &n.firstName;
    case ReturnWindow::Surname:
        return &n.surname;
    case ReturnWindow::Building:
        return &a.building;
    case ReturnWindow::Room:
        return &a.room;
    case ReturnWindow::Floor:
        return &a.floor;
    case ReturnWindow::Village:
        return &a.village;
    case ReturnWindow::HouseNo:
        return &a.houseNo;
    case ReturnWindow::Moo:
        return &a.moo;
    case ReturnWindow::Soi:
        return &a.soi;
    case ReturnWindow::Street:
        return &a.street;
    case ReturnWindow::Tambon:
        return &a.tambon;
    case ReturnWindow::Amphur:
        return &a.amphur;
    case ReturnWindow::Province:
        return &a.province;
    case ReturnWindow::PostalCode:
        return &a.postalCode;
    default:
        return nullptr;
    }
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QString SatangText(Satang amount) { return Q(AmountText(SatangTotal{amount})); }

// Rates are in hundredths of a percent: 150 shows as "1.50" and 300 as "3.00". A missing rate
// leaves the cell empty.
QString RateText(const std::optional<int>& rate)
{
    return rate ? QString::asprintf("%d.%02d", *rate / 100, *rate % 100) : QString();
}

// "3", "1.5", "0.75": a rate in hundredths of a percent; none for other text.
std::optional<int> ParseRate(const QString& text)
{
    // One to three whole digits and an optional one or two decimals, after trimming. "1.555", "-1"
    // and "" do not match.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^(\\d{1,3})(?:\\.(\\d{1,2}))?$")).match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // Pads the decimals on the right because "1.5" means fifty hundredths: "5" becomes "50",
    // giving 1 * 100 + 50 = 150. "3" has no decimals and becomes 300.
    QString hundredths = m.captured(2);
    while (hundredths.size() < 2)
        hundredths += '0';
    return m.captured(1).toInt() * 100 + hundredths.toInt();
}

// "12.50" or "1,250": an amount of satang; none for other text.
std::optional<Satang> ParseAmount(const QString& text) { return ParseSurcharge(text.toStdString()); }

QString ConditionText(int payerCondition)
{
    // Results 1 to 3 get numbered captions. Anything else shows the caption for 4 only when the
    // raw value is 4, and a dash otherwise.
    switch (PayCondition(payerCondition)) {
    case 1:
        return QStringLiteral("1 หัก ณ ที่จ่าย");
    case 2:
        return QStringLiteral("2 ออกให้ตลอดไป");
    case 3:
        return QStringLiteral("3 ออกให้ครั้งเดียว");
    default:
        return payerCondition == 4 ? QStringLiteral("(4) อื่นๆ") : QStringLiteral("-");
    }
}

// Newline-joined texts, used to list every check failure inside one error message.
QString Joined(const std::vector<std::string>& lines)
{
    QStringList joined;
    for (const std::string& line : lines)
        joined << Q(line);
    return joined.join('\n');
}

} // namespace

// Holds no rows of its own: it reads the window's tableRows_ and rows_. Each table row is one
// income of one record, so a certificate with two incomes fills two rows that repeat the same
// payee cells.
class ReturnWindow::RowsModel : public QAbstractTableModel {
public:
    explicit RowsModel(ReturnWindow& window) : QAbstractTableModel(&window), window_(window) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(window_.tableRows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
            return QString::fromUtf8(kColumnNames[section]);
        return {};
    }

    // Payee parts, IncomeType and Rate are editable; the other columns are read only. The range
    // test assumes the payee columns lie contiguously from Title to PostalCode in the Column enum.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const int c = index.column();
        const bool editable = (c >= Title && c <= PostalCode) || c == IncomeType || c == Rate;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto row = static_cast<std::size_t>(index.row());
        if (!index.isValid() || row >= window_.tableRows_.size())
            return {};
        const int column = index.column();
        // Right-aligns the numeric columns; other roles fall through to the checks below.
        if (role == Qt::TextAlignmentRole)
            return column == Amount || column == Tax || column == Rate
                       ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant();
        // DisplayRole and EditRole give the same text, so an editor opens with what is shown, and
        // ParseRate accepts a shown rate such as "1.50".
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        // Each table row is a (record index, income index) pair. Payee parts are tried first, so
        // the switch only sees columns that are not part of the payee.
        const auto [r, i] = window_.tableRows_[row];
        ReturnRecord& record = window_.rows_.records[r];
        const ReturnIncome& income = record.incomes[i];
        if (std::string* part = PartOf(record.payee, column))
            return Q(*part);
        switch (column) {
        case Seq:
            return QString::number(record.seq);
        case Certificate:
            return QStringLiteral("%1/%2").arg(record.bookNo).arg(record.runNo);
        case PayeeNumber:
            return Q(record.payeeNumber);
        case PaidDate:
            return Q(AttachmentDate(income.paidDate));
        case IncomeType:
            return Q(income.incomeType);
        case Rate:
            return RateText(income.rate);
        case Amount:
            return SatangText(income.amount);
        case Tax:
            // Tax is optional; a record without it shows an empty cell rather than zero.
            return income.tax ? SatangText(*income.tax) : QString();
        case Condition:
            return ConditionText(record.payerCondition);
        default:
            return {};
        }
    }

    // takeEdit has already rebuilt the rows and told the view when it returns true. When it
    // returns false, the view keeps the old text.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid())
            return false;
        return window_.takeEdit(index.row(), index.column(), value.toString());
    }

    // The rows again: the same count only changes what the cells show.
    void rowsRebuilt(std::size_t before)
    {
        // A changed count needs a full reset, because rows may appear or vanish anywhere. With an
        // equal count, only the cells are refreshed: five rows before and after emit dataChanged
        // from (0,0) to (4, ColumnCount - 1). Nothing is emitted when the table stays empty.
        if (before != window_.tableRows_.size()) {
            beginResetModel();
            endResetModel();
        } else if (before > 0) {
            emit dataChanged(index(0, 0), index(static_cast<int>(before) - 1, ColumnCount - 1));
        }
    }

private:
    // The model is a child of the window, so the window outlives it.
    ReturnWindow& window_;
};

ReturnWindow::ReturnWindow(QWidget* mainWindow, CertificateRegister& certificateRegister,
                           std::function<CompanyProfile()> payer)
    : register_(certificateRegister), payer_(std::move(payer))
{
    setObjectName(QStringLiteral("ReturnWindow"));
    setWindowTitle(QStringLiteral("แบบ ภ.ง.ด.3 / ภ.ง.ด.53 ประจำเดือน"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing this window never counts toward quitting the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    resize(980, 620);

    form_ = new QComboBox(this);
    form_->setObjectName(QStringLiteral("returnForm"));
    form_->addItem(QStringLiteral("ภ.ง.ด.3"), static_cast<int>(ReturnForm::Pnd3));
    form_->addItem(QStringLiteral("ภ.ง.ด.53"), static_cast<int>(ReturnForm::Pnd53));
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("returnMonth"));
    // Each item carries the month number 1 to 12 as data, which month() reads back.
    for (unsigned m = 1; m <= 12; ++m)
        month_->addItem(QString::fromUtf8(ThaiMonthName(m)), m);
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("returnYear"));
    // The year is shown in the Buddhist era; month() subtracts kBuddhistEraOffset to get the
    // calendar year.
    year_->setRange(2400, 2999);
    year_->setPrefix(QStringLiteral("พ.ศ. "));
    // The return is filed for the month just ended.
    const QDate last = QDate::currentDate().addMonths(-1);
    // On a date in January, last falls in December of the year before, which gives index 11 and
    // that year plus the offset.
    month_->setCurrentIndex(last.month() - 1);
    year_->setValue(last.year() + kBuddhistEraOffset);
    additional_ = new QSpinBox(this);
    additional_->setObjectName(QStringLiteral("returnAdditional"));
    // 0 shows the special text in place of a number; 1 to 99 counts additional filings.
    additional_->setRange(0, 99);
    additional_->setSpecialValueText(QStringLiteral("ยื่นปกติ"));
    additional_->setPrefix(QStringLiteral("ยื่นเพิ่มเติมครั้งที่ "));
    surcharge_ = new QLineEdit(this);
    surcharge_->setObjectName(QStringLiteral("returnSurcharge"));
    surcharge_->setPlaceholderText(QStringLiteral("0.00"));
    surcharge_->setMaxLength(21);

    branch_ = new QLineEdit(this);
    branch_->setObjectName(QStringLiteral("returnBranch"));
    branch_->setMaxLength(6);
    department_ = new QLineEdit(this);
    department_->setObjectName(QStringLiteral("returnDepartment"));
    department_->setMaxLength(80);
    userId_ = new QLineEdit(this);
    userId_->setObjectName(QStringLiteral("returnUserId"));
    userId_->setMaxLength(20);
    signerPosition_ = new QLineEdit(this);
    signerPosition_->setObjectName(QStringLiteral("returnSignerPosition"));
    signerPosition_->setMaxLength(60);
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        sections_[i] = new QCheckBox(this);
        sections_[i]->setObjectName(QStringLiteral("returnSection%1").arg(i + 1));
    }
    largeTaxpayer_ = new QCheckBox(QStringLiteral("ผู้เสียภาษีรายใหญ่"), this);
    largeTaxpayer_->setObjectName(QStringLiteral("returnLargeTaxpayer"));
    branchType_ = new QComboBox(this);
    branchType_->setObjectName(QStringLiteral("returnBranchType"));
    // The data strings, not the captions, are what ReturnSettings stores and what showSettings
    // looks up.
    branchType_->addItem(QStringLiteral("ไม่ระบุ"), QString());
    branchType_->addItem(QStringLiteral("V จดทะเบียนภาษีมูลค่าเพิ่ม"), QStringLiteral("V"));
    branchType_->addItem(QStringLiteral("S จดทะเบียนภาษีธุรกิจเฉพาะ"), QStringLiteral("S"));

    model_ = new RowsModel(*this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("returnRows"));
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    // Single cells are selected because edits are made cell by cell; AnyKeyPressed below lets
    // typing start an edit.
    table_->setSelectionBehavior(QAbstractItemView::SelectItems);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    totals_ = new QLabel(this);
    totals_->setObjectName(QStringLiteral("returnTotals"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("returnStatus"));
    failureList_ = new QListWidget(this);
    failureList_->setObjectName(QStringLiteral("returnFailures"));
    failureList_->setMaximumHeight(120);

    saveText_ = new QPushButton(QStringLiteral("บันทึกแฟ้มยื่นแบบ (.txt)"), this);
    saveText_->setObjectName(QStringLiteral("returnSaveText"));
    preview_ = new QPushButton(QStringLiteral("ดูและพิมพ์แบบและใบแนบ"), this);
    preview_->setObjectName(QStringLiteral("returnPreview"));
    savePdf_ = new QPushButton(QStringLiteral("บันทึกแบบและใบแนบเป็น PDF"), this);
    savePdf_->setObjectName(QStringLiteral("returnSavePdf"));
    auto* close = new QPushButton(QStringLiteral("ปิด"), this);
    close->setObjectName(QStringLiteral("returnClose"));
    // No button is the default, so pressing Enter in a line edit only finishes that edit and does
    // not also save or preview.
    for (QPushButton* button : {saveText_, preview_, savePdf_, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* choice = new QHBoxLayout;
    choice->addWidget(new QLabel(QStringLiteral("แบบ"), this));
    choice->addWidget(form_);
    choice->addWidget(new QLabel(QStringLiteral("เดือน"), this));
    choice->addWidget(month_);
    choice->addWidget(year_);
    choice->addWidget(additional_);
    choice->addWidget(new QLabel(QStringLiteral("เงินเพิ่ม"), this));
    choice->addWidget(surcharge_);
    choice->addStretch(1);

    auto* settings = new QGroupBox(QStringLiteral("การยื่นแบบของผู้จ่ายเงิน"), this);
    auto* settingsLayout = new QHBoxLayout(settings);
    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("สาขาที่"), branch_);
    left->addRow(QStringLiteral("แผนกที่นำส่ง"), department_);
    left->addRow(QStringLiteral("เลขอ้างอิงการลงทะเบียน"), userId_);
    left->addRow(QStringLiteral("ตำแหน่งผู้ลงนาม"), signerPosition_);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("นำส่งภาษีตาม"), settings));
    for (QCheckBox* section : sections_)
        right->addWidget(section);
    auto* more = new QFormLayout;
    more->addRow(largeTaxpayer_);
    more->addRow(QStringLiteral("ประเภทสาขา"), branchType_);
    settingsLayout->addLayout(left, 2);
    settingsLayout->addLayout(right, 1);
    settingsLayout->addLayout(more, 1);

    auto* commands = new QHBoxLayout;
    commands->addWidget(totals_, 1);
    commands->addWidget(saveText_);
    commands->addWidget(preview_);
    commands->addWidget(savePdf_);
    commands->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(settings);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    layout->addWidget(failureList_);
    layout->addLayout(commands);

    // Captions depend on the form, so they are set before the refresh that reads the other form's
    // certificates.
    connect(form_, &QComboBox::currentIndexChanged, this, [this] {
        setSectionCaptions();
        refresh();
    });
    // Connected after the initial month and year are set above, so building the window reads
    // nothing; showAndRefresh or choose does the first load.
    connect(month_, &QComboBox::currentIndexChanged, this, &ReturnWindow::refresh);
    connect(year_, &QSpinBox::valueChanged, this, &ReturnWindow::refresh);
    // These only rebuild. rebuild copies filing() into source_, so they take effect without
    // rereading the register, and the income edits that refresh would clear are kept.
    connect(additional_, &QSpinBox::valueChanged, this, &ReturnWindow::rebuild);
    connect(surcharge_, &QLineEdit::editingFinished, this, &ReturnWindow::rebuild);
    // editingFinished rather than textChanged gives one save per finished edit. takeSettings also
    // returns early when nothing differs.
    for (QLineEdit* edit : {branch_, department_, userId_, signerPosition_})
        connect(edit, &QLineEdit::editingFinished, this, &ReturnWindow::takeSettings);
    for (QCheckBox* box : sections_)
        connect(box, &QCheckBox::toggled, this, &ReturnWindow::takeSettings);
    connect(largeTaxpayer_, &QCheckBox::toggled, this, &ReturnWindow::takeSettings);
    connect(branchType_, &QComboBox::currentIndexChanged, this, &ReturnWindow::takeSettings);
    connect(saveText_, &QPushButton::clicked, this, &ReturnWindow::saveText);
    connect(preview_, &QPushButton::clicked, this, &ReturnWindow::previewAttachment);
    connect(savePdf_, &QPushButton::clicked, this, &ReturnWindow::saveAttachmentPdf);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    setSectionCaptions();
    CentreWindow(this, mainWindow);
    MakeTransientFor(this, mainWindow);
}

// Refreshes before showing, so certificates printed meanwhile are listed. showNormal is needed
// because show alone would leave a minimized window minimized.
void ReturnWindow::showAndRefresh()
{
    refresh();
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront(this);
    form_->setFocus(Qt::ActiveWindowFocusReason);
}

void ReturnWindow::choose(ReturnForm form, std::chrono::year_month month)
{
    {
        // With signals blocked, setting form, month and year gives a single refresh at the end,
        // not one for each control with a half-set choice. The blockers end with the block, before
        // refresh runs.
        const QSignalBlocker quietForm(form_);
        const QSignalBlocker quietMonth(month_);
        const QSignalBlocker quietYear(year_);
        form_->setCurrentIndex(form_->findData(static_cast<int>(form)));
        month_->setCurrentIndex(static_cast<int>(static_cast<unsigned>(month.month())) - 1);
        year_->setValue(static_cast<int>(month.year()) + kBuddhistEraOffset);
    }
    setSectionCaptions();
    refresh();
}

ReturnForm ReturnWindow::form() const { return static_cast<ReturnForm>(form_->currentData().toInt()); }

std::chrono::year_month ReturnWindow::month() const
{
    // For example, a spin value of kBuddhistEraOffset + 2024 with the fifth item selected gives
    // May 2024.
    return std::chrono::year{year_->value() - kBuddhistEraOffset} / std::chrono::month{month_->currentData().toUInt()};
}

ReturnFiling ReturnWindow::filing() const
{
    ReturnFiling filing;
    filing.form = form();
    filing.month = month();
    // 0 means a normal filing; the spin box shows special text for it.
    filing.additional = additional_->value();
    // A surcharge that is no amount stays in its field for the clerk to see;
    // the return goes on without it only after the box says so.
    filing.surcharge = ParseAmount(surcharge_->text()).value_or(Satang{0});
    return filing;
}

void ReturnWindow::refresh()
{
    // Income edits are keyed by certificate and slot of the rows being replaced, so a new load
    // drops them. rebuild runs after the load whether or not the load succeeded.
    incomeChanges_.clear();
    RunCommand(this, [this] {
        source_ = LoadReturnSource(register_, payer_(), filing());
        showSettings();
    });
    rebuild();
}

void ReturnWindow::rebuild()
{
    // The warning reappears on every rebuild while the text is not an amount, and the rows are
    // still built, with a surcharge of 0.
    if (!ParseAmount(surcharge_->text()))
        ShowErrorBox(this, QStringLiteral("เงินเพิ่ม \"%1\" ไม่ใช่จำนวนเงิน เช่น 12.50").arg(surcharge_->text()));
    // Takes the payer again at each rebuild, so the return follows the current company profile.
    source_.filing = filing();
    source_.payer = payer_();
    rows_ = BuildReturnRows(source_);
    // BuildReturnRows makes fresh rows each time, so the clerk's income edits are laid over them
    // again. Keying by book, run and slot, not by table row, keeps an edit on its certificate when
    // rows shift. An unset type or rate keeps the built value.
    for (ReturnRecord& record : rows_.records)
        for (ReturnIncome& income : record.incomes) {
            const auto found = incomeChanges_.find({record.bookNo, record.runNo, income.slot});
            if (found == incomeChanges_.end())
                continue;
            if (found->second.incomeType)
                income.incomeType = *found->second.incomeType;
            if (found->second.rate)
                income.rate = found->second.rate;
        }
    // Checked after the overlay, so an edited rate or income type can clear a failure.
    failures_ = CheckReturn(rows_);
    showRows();
}

void ReturnWindow::showRows()
{
    // The old count tells rowsRebuilt whether a reset is needed. Record A with two incomes and
    // record B with one give the pairs (0,0), (0,1), (1,0): three rows.
    const std::size_t before = tableRows_.size();
    tableRows_.clear();
    for (std::size_t r = 0; r < rows_.records.size(); ++r)
        for (std::size_t i = 0; i < rows_.records[r].incomes.size(); ++i)
            tableRows_.emplace_back(r, i);
    model_->rowsRebuilt(before);

    const std::string what = ReturnFormTitle(form()) + " เดือน " + ReturnMonthText(month());
    if (rows_.records.empty()) {
        totals_->setText(QString());
        status_->setText(Q("ไม่มีหนังสือรับรองแบบ " + what + " ในทะเบียน"));
    } else {
        const ReturnTotals totals = TotalsOf(rows_);
        // The count is of records, not table rows: the example above shows 2 while the table has 3
        // rows.
        totals_->setText(QStringLiteral("รวม %1 ราย  เงินได้ %2 บาท  ภาษีที่นำส่ง %3 บาท")
                             .arg(rows_.records.size())
                             .arg(SatangText(totals.amount), SatangText(totals.tax)));
        status_->setText(failures_.empty()
                             ? Q(what + " ผ่านการตรวจทุกข้อ")
                             : QStringLiteral("ไม่ผ่านการตรวจ %1 ข้อ แก้ให้ครบก่อนบันทึกแฟ้ม").arg(failures_.size()));
    }
    // Replaced on each rebuild, which also drops any lines noteCutTexts added earlier.
    failureList_->clear();
    for (const std::string& line : failures_)
        failureList_->addItem(Q(line));
}

bool ReturnWindow::takeEdit(int row, int column, const QString& text)
{
    // The record and income references point into rows_, which rebuild replaces, so they are only
    // used before rebuild below.
    if (row < 0 || static_cast<std::size_t>(row) >= tableRows_.size())
        return false;
    const auto [r, i] = tableRows_[static_cast<std::size_t>(row)];
    const ReturnRecord& record = rows_.records[r];
    const ReturnIncome& income = record.incomes[i];
    bool taken = false;
    RunCommand(this, [&] {
        if (column == IncomeType) {
            // Kept only in incomeChanges_, with runs of spaces collapsed; refresh clears it, so
            // the edit lasts until the next load.
            incomeChanges_[{record.bookNo, record.runNo, income.slot}].incomeType = CollapseSpaces(text.toStdString());
        } else if (column == Rate) {
            const std::optional<int> rate = ParseRate(text);
            // Over 10000 hundredths is more than 100 percent. "1.5" is taken as 150, while "150"
            // parses to 15000 and is refused, leaving taken false.
            if (!rate || *rate > 10000)
                throw Error(QStringLiteral("อัตราภาษี \"%1\" ไม่ใช่ร้อยละ เช่น 3 หรือ 1.5").arg(text).toStdString());
            incomeChanges_[{record.bookNo, record.runNo, income.slot}].rate = rate;
        } else {
            // Changes a copy of the parts. The copy goes to the register and to
            // source_.corrections, which rebuild reads instead of the register.
            PayeeParts parts = record.payee;
            std::string* part = PartOf(parts, column);
            // Not a payee part and not one of the income columns: nothing is taken, and setData
            // reports false.
            if (!part)
                return;
            // Corrections are stored per payee number, so without one there is no key to store
            // under.
            if (record.payeeNumber.empty()) {
                throw Error("หนังสือรับรอง " + std::to_string(record.bookNo) + "/" + std::to_string(record.runNo)
                            + " ไม่มีเลขประจำตัวผู้เสียภาษีของผู้มีเงินได้ จึงเก็บการแก้ไขไว้ไม่ได้");
            }
            *part = CollapseSpaces(text.toStdString());
            // Next month starts from what the clerk settled for this payee.
            register_.savePayeeCorrection(record.payeeNumber, parts);
            source_.corrections[record.payeeNumber] = parts;
        }
        taken = true;
    });
    if (taken)
        rebuild();
    return taken;
}

void ReturnWindow::setSectionCaptions()
{
    // The first caption is the same for both forms; the other two depend on whether the form is
    // Pnd3.
    const bool pnd3 = form() == ReturnForm::Pnd3;
    const std::array<QString, 3> captions{
        QStringLiteral("(1) มาตรา 3 เตรส"),
        pnd3 ? QStringLiteral("(2) มาตรา 48 ทวิ") : QStringLiteral("(2) มาตรา 65 จัตวา"),
        pnd3 ? QStringLiteral("(3) มาตรา 50 (3)(4)(5)") : QStringLiteral("(3) มาตรา 69 ทวิ")};
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setText(captions[i]);
}

void ReturnWindow::showSettings()
{
    const ReturnSettings& s = source_.settings;
    // Blocks every settings control while source_'s settings are written into them, so filling
    // them calls no takeSettings to save them back. The blockers are released when the function
    // returns.
    std::vector<std::unique_ptr<QSignalBlocker>> quiet;
    for (QObject* control :
         std::initializer_list<QObject*>{branch_, department_, userId_, signerPosition_, sections_[0], sections_[1],
                                         sections_[2], largeTaxpayer_, branchType_})
        quiet.push_back(std::make_unique<QSignalBlocker>(control));
    branch_->setText(Q(s.branch));
    department_->setText(Q(s.department));
    userId_->setText(Q(s.userId));
    signerPosition_->setText(Q(s.signerPosition));
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sections_[i]->setChecked(s.sections[i]);
    largeTaxpayer_->setChecked(s.largeTaxpayer);
    // A stored branch type that matches no item's data gives -1, which falls back to the first
    // item.
    branchType_->setCurrentIndex(std::max(0, branchType_->findData(Q(s.branchType))));
}

// Reads the controls with the same trimming and space-collapsing on each call. Comparing with
// source_.settings skips the save when editingFinished fires with nothing changed.
void ReturnWindow::takeSettings()
{
    ReturnSettings s;
    s.branch = branch_->text().trimmed().toStdString();
    s.department = CollapseSpaces(department_->text().toStdString());
    s.userId = userId_->text().trimmed().toStdString();
    s.signerPosition = CollapseSpaces(signerPosition_->text().toStdString());
    for (std::size_t i = 0; i < sections_.size(); ++i)
        s.sections[i] = sections_[i]->isChecked();
    s.largeTaxpayer = largeTaxpayer_->isChecked();
    s.branchType = branchType_->currentData().toString().toStdString();
    if (s == source_.settings)
        return;
    RunCommand(this, [&] {
        // Saved under the current payer's number. source_ takes the new settings only when the
        // save returns, and rebuild runs in either case.
        register_.saveReturnSettings(PayerNumberOf(payer_()), s);
        source_.settings = s;
    });
    rebuild();
}

// Checks in order: any rows, a surcharge that parses, then no check failures, whose full list goes
// into the message.
void ReturnWindow::requireFileable() const
{
    if (rows_.records.empty())
        throw Error("ไม่มีหนังสือรับรองแบบ " + ReturnFormTitle(rows_.filing.form) + " เดือน "
                    + ReturnMonthText(rows_.filing.month) + " ในทะเบียน");
    if (!ParseAmount(surcharge_->text()))
        throw Error(QStringLiteral("เงินเพิ่ม \"%1\" ไม่ใช่จำนวนเงิน เช่น 12.50").arg(surcharge_->text()).toStdString());
    if (!failures_.empty())
        throw Error(QStringLiteral("ยังบันทึกไม่ได้ ไม่ผ่านการตรวจ %1 ข้อ:\n%2")
                        .arg(failures_.size())
                        .arg(Joined(failures_))
                        .toStdString());
}

// The filing date is today's date on the calendar QDate gives, not in the Buddhist era. The
// signature takes the payer's name and the stored signer position.
std::vector<Page> ReturnWindow::sheets() const
{
    AttachmentSignature signature;
    signature.name = payer_().Name;
    signature.position = source_.settings.signerPosition;
    const QDate today = QDate::currentDate();
    signature.filed = std::chrono::year{today.year()} / std::chrono::month{static_cast<unsigned>(today.month())}
                      / std::chrono::day{static_cast<unsigned>(today.day())};
    return ReturnPages(rows_, payer_(), signature);
}

// Appends, for each sheet, the lines CutReturnLines gives for the texts CutTexts finds on it. They
// are coloured apart from check failures, leave failures_ alone, and so do not block saving; the
// next showRows clears them.
void ReturnWindow::noteCutTexts(const std::vector<Page>& pages)
{
    for (std::size_t sheet = 0; sheet < pages.size(); ++sheet)
        for (const std::string& line : CutReturnLines(rows_, sheet, CutTexts(pages[sheet]))) {
            auto* item = new QListWidgetItem(Q(line), failureList_);
            item->setForeground(QColor(0x9a, 0x60, 0x00));
        }
}

// requireFileable runs before the dialog, so no file name is asked for a return that cannot be
// saved. An empty path means the clerk cancelled.
void ReturnWindow::saveText()
{
    RunCommand(this, [this] {
        requireFileable();
        const QString suggested = QDir::home().filePath(Q(ReturnFileName(rows_)));
        const QString path =
            AskSaveFileName(this, QStringLiteral("บันทึกแฟ้มยื่นแบบ"), suggested, QStringLiteral("แฟ้มข้อความ (*.txt)"));
        if (path.isEmpty())
            return;
        SaveReturnText(path.toStdString(), rows_);
    });
}

void ReturnWindow::previewAttachment()
{
    RunCommand(this, [this] {
        requireFileable();
        // The sheets are built anew each time, with today's date in the signature.
        std::vector<Page> pages = sheets();
        noteCutTexts(pages);
        PreviewAttachment(this, pages, Q(ReturnTitle(rows_.filing)));
    });
}

void ReturnWindow::saveAttachmentPdf()
{
    RunCommand(this, [this] {
        requireFileable();
        QString name = Q(ReturnFileName(rows_));
        // The text file's suggested name with ".txt" swapped for ".pdf". A name without that
        // ending is suggested unchanged.
        name.replace(QRegularExpression(QStringLiteral("\\.txt$")), QStringLiteral(".pdf"));
        const QString path = AskSaveFileName(this, QStringLiteral("บันทึกแบบและใบแนบเป็น PDF"),
                                             QDir::home().filePath(name), QStringLiteral("PDF (*.pdf)"));
        if (path.isEmpty())
            return;
        std::vector<Page> pages = sheets();
        noteCutTexts(pages);
        SaveAttachmentPdf(path, pages, Q(ReturnTitle(rows_.filing)));
    });
}

} // namespace mervane
