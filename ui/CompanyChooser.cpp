/*
 * Lists company profiles in a table window and reports the clerk's pick by signal without
 * switching anything itself. refresh gathers the profile paths, appends the current one if it is
 * missing, loads each into entries_ and rebuilds the table from entries_, so that row i of the
 * table always stands for entries_[i]; chooseSelected relies on this to turn a selected row back
 * into a path. A double click, the open button and Enter in the table all end in chooseSelected,
 * which emits chosen; the add button only emits addRequested.
 */
#include "ui/CompanyChooser.h"

#include <algorithm>

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "model/Companies.h"
#include "model/Error.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"

namespace mervane {

namespace {

// Column indices in table order; ColumnCount comes last so it equals the number of columns.
enum Column { Name, TaxNo, File, ColumnCount };

QString Q(const std::string& text) { return QString::fromStdString(text); }

} // namespace

CompanyChooser::CompanyChooser(QWidget* mainWindow)
{
    setObjectName(QStringLiteral("CompanyChooser"));
    setWindowTitle(QStringLiteral("เลือกบริษัท"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Closing the chooser should never be what ends the application, so it does not count among
    // the windows that quit it on close.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    resize(640, 320);

    // The table starts with no rows; refresh fills them.
    list_ = new QTableWidget(0, ColumnCount, this);
    list_->setObjectName(QStringLiteral("companyList"));
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("ชื่อผู้ประกอบการ"), QStringLiteral("เลขประจำตัวผู้เสียภาษี"), QStringLiteral("แฟ้ม")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->setColumnWidth(Name, 300);
    list_->setColumnWidth(TaxNo, 130);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->installEventFilter(this);

    open_ = new QPushButton(QStringLiteral("ใช้บริษัทนี้"), this);
    open_->setObjectName(QStringLiteral("companyOpen"));
    add_ = new QPushButton(QStringLiteral("เพิ่มบริษัท"), this);
    add_->setObjectName(QStringLiteral("companyAdd"));
    auto* close = new QPushButton(QStringLiteral("ปิด"), this);
    close->setObjectName(QStringLiteral("companyClose"));
    // None of the buttons acts as a default, so Enter is left to the table's event filter.
    for (QPushButton* button : {open_, add_, close}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* commands = new QHBoxLayout;
    commands->addWidget(add_);
    commands->addStretch(1);
    commands->addWidget(open_);
    commands->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(commands);

    connect(list_, &QTableWidget::itemSelectionChanged, this, &CompanyChooser::updateButtons);
    connect(list_, &QTableWidget::cellDoubleClicked, this, &CompanyChooser::chooseSelected);
    connect(open_, &QPushButton::clicked, this, &CompanyChooser::chooseSelected);
    connect(add_, &QPushButton::clicked, this, &CompanyChooser::addCompany);
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    CentreWindow(this, mainWindow);
    MakeTransientFor(this, mainWindow);
    // The table is still empty here, so the open button starts disabled.
    updateButtons();
}

void CompanyChooser::refresh(const std::string& current)
{
    std::vector<std::string> paths = CompanyProfilePaths(DefaultProfilePath(), CompaniesFolder());
    // A current profile outside the default path and the companies folder is appended at the end,
    // so it still gets a row and can be selected below.
    if (std::find(paths.begin(), paths.end(), current) == paths.end())
        paths.push_back(current);

    entries_.clear();
    for (const std::string& path : paths) {
        CompanyEntry entry{path, std::nullopt, {}};
        // A profile that cannot be read is listed with the reader's own words,
        // so that the clerk sees which file needs care.
        try {
            // A failed read leaves record empty and error set; the entry is kept either way, so
            // entries_ and the table rows stay index for index.
            entry.record = LoadProfileRecord(path);
        } catch (const Error& error) {
            entry.error = error.what();
        }
        entries_.push_back(std::move(entry));
    }

    list_->setRowCount(static_cast<int>(entries_.size()));
    for (int row = 0; row < list_->rowCount(); ++row) {
        const CompanyEntry& entry = entries_[static_cast<std::size_t>(row)];
        // An unreadable profile shows the reader's error in the name column, greyed in the
        // disabled text colour, with an empty tax number.
        auto* name = new QTableWidgetItem(entry.record ? Q(entry.record->profile.Name) : Q(entry.error));
        auto* taxNo = new QTableWidgetItem(entry.record ? Q(entry.record->profile.TaxNo) : QString());
        auto* file = new QTableWidgetItem(QFileInfo(Q(entry.path)).fileName());
        file->setToolTip(Q(entry.path));
        if (!entry.record)
            name->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        // All three cells of the current profile's row are bold.
        if (entry.path == current) {
            QFont bold = list_->font();
            bold.setBold(true);
            for (QTableWidgetItem* item : {name, taxNo, file})
                item->setFont(bold);
        }
        list_->setItem(row, Name, name);
        list_->setItem(row, TaxNo, taxNo);
        list_->setItem(row, File, file);
    }
    // Since current was appended when missing, select always finds a row for it here.
    select(current);
}

void CompanyChooser::showFor(const std::string& current)
{
    refresh(current);
    // A minimized chooser is restored, since show alone would leave it minimized.
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront(this);
    // Focus goes to the table so that arrow keys and Enter act on the rows at once.
    list_->setFocus(Qt::ActiveWindowFocusReason);
}

bool CompanyChooser::select(const std::string& path)
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].path == path) {
            list_->selectRow(static_cast<int>(i));
            return true;
        }
    return false;
}

void CompanyChooser::updateButtons() { open_->setEnabled(!list_->selectedItems().isEmpty()); }

void CompanyChooser::chooseSelected()
{
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    // Selection is by whole rows and single, so the first selected item gives the row; the bounds
    // check guards against a table and entries_ out of step.
    const int row = selected.first()->row();
    if (row >= 0 && row < static_cast<int>(entries_.size()))
        emit chosen(Q(entries_[static_cast<std::size_t>(row)].path));
}

void CompanyChooser::addCompany() { emit addRequested(); }

bool CompanyChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on a row chooses it, as a double click does.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseSelected();
            // Returning true stops the key here, so the table never also handles it.
            return true;
        }
    }
    // Every other event goes on to the base handler unchanged.
    return QWidget::eventFilter(watched, event);
}

} // namespace mervane
