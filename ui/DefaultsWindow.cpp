#include "ui/DefaultsWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "model/CompanyProfileFile.h"
#include "model/Error.h"
#include "model/ProfileReading.h"
#include "ui/CheckDigitWarning.h"
#include "ui/SpinEdit.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"

namespace mervane {

namespace {

using K = ControlKind;

// The texts reach the profile file, so their editors take only what code
// page 874 can hold; the payer's numbers take digits only.
constexpr ControlRow kControls[] = {
    {"cxLabel1", K::Label, nullptr, 16, 24, 52, 17, -1, "ชื่อกิจการ"},
    {"cxTextEdit1", K::ProfileText, nullptr, 80, 24, 433, 21, 4},
    {"cxLabel2", K::Label, nullptr, 16, 48, 29, 17, -1, "ที่อยู่"},
    {"cxTextEdit2", K::ProfileText, nullptr, 80, 49, 433, 21, 7},
    {"cxLabel5", K::Label, nullptr, 16, 78, 163, 17, -1, "เลขประจำตัวผู้เสียภาษี (นิติบุคคล)"},
    {"cxTaxNo", K::Digits, nullptr, 225, 73, 106, 21, 8},
    {"cxLabel6", K::Label, nullptr, 16, 102, 202, 17, -1, "เลขบัตรประจำตัวประชาชน (บุคคลธรรมดา)"},
    {"cxIdNo", K::Digits, nullptr, 225, 99, 106, 21, 9},
    {"cxLabel3", K::Label, nullptr, 16, 125, 82, 17, -1, "เลขที่เล่มเริ่มต้น"},
    {"cxBookNo", K::Spin, nullptr, 228, 126, 73, 21, 10},
    {"cxLabel4", K::Label, nullptr, 16, 148, 72, 17, -1, "ลำดับที่เริ่มต้น"},
    {"cxRunNo", K::Spin, nullptr, 228, 150, 73, 21, 11},
    {"cxButton1", K::Button, nullptr, 142, 188, 121, 33, 12, "กลับจอภาพหลัก", "back"},
    {"cxButton2", K::Button, nullptr, 280, 188, 121, 33, 13, "   บันทึก ", "save"},
};

} // namespace

DefaultsWindow::DefaultsWindow(QWidget* mainWindow, const std::string& profilePath, bool readProfile)
    : profilePath_(profilePath)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Mervane : กำหนดค่าเริ่มต้น"));
    // A dialog, so that the window manager knows it belongs to the main window
    // (WM_TRANSIENT_FOR) and keeps it above that one, also when the clerk
    // clicks the main window or an error box or the preview closes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // A hidden defaults window must not keep the program alive once the main
    // window has closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    setFixedSize(530, 235);
    BuildControls(this, kControls);
    ApplyTabOrder(this, kControls);

    name_ = Child<QLineEdit>(this, "cxTextEdit1");
    address_ = Child<QLineEdit>(this, "cxTextEdit2");
    taxNo_ = Child<QLineEdit>(this, "cxTaxNo");
    idNo_ = Child<QLineEdit>(this, "cxIdNo");
    bookNo_ = Child<SpinEdit>(this, "cxBookNo");
    runNo_ = Child<SpinEdit>(this, "cxRunNo");
    backButton_ = Child<QPushButton>(this, "cxButton1");
    saveButton_ = Child<QPushButton>(this, "cxButton2");
    connect(backButton_, &QPushButton::clicked, this, &DefaultsWindow::backToMainWindow); // cxButton1
    connect(saveButton_, &QPushButton::clicked, this, &DefaultsWindow::saveProfile);      // cxButton2

    // Beside the two numbers, in the room right of their fields; no box moves.
    auto* taxNoWarning = new CheckDigitWarning(taxNo_, this, true);
    taxNoWarning->setObjectName(QStringLiteral("taxNoWarning"));
    taxNoWarning->setGeometry(339, 75, 185, 17);
    auto* idNoWarning = new CheckDigitWarning(idNo_, this, true);
    idNoWarning->setObjectName(QStringLiteral("idNoWarning"));
    idNoWarning->setGeometry(339, 101, 185, 17);

    CentreWindow(this, mainWindow);
    MakeTransientFor(this, mainWindow);
    if (readProfile)
        loadProfile();
}

void DefaultsWindow::loadProfile()
{
    // A profile that cannot be read is reported; the window still opens with
    // the fields set before the failure.
    RunCommand(this, [this] {
        const ProfileReading reading = ReadProfilePartly(profilePath_);
        if (reading.name)
            name_->setText(QString::fromStdString(*reading.name));
        if (reading.address)
            address_->setText(QString::fromStdString(*reading.address));
        if (reading.taxNo)
            taxNo_->setText(QString::fromStdString(*reading.taxNo));
        if (reading.idNo)
            idNo_->setText(QString::fromStdString(*reading.idNo));
        if (reading.bookNo)
            bookNo_->setValue(reading.bookNo);
        if (reading.runNo)
            runNo_->setValue(reading.runNo);
        shownBookNo_ = bookNo_->value();
        shownRunNo_ = runNo_->value();
        reading.rethrowFailure();
    });
}

void DefaultsWindow::backToMainWindow()
{
    emit backRequested();
    deleteLater();
}

std::int32_t DefaultsWindow::counter(const SpinEdit* edit, const std::optional<std::int32_t>& shown,
                                     std::optional<std::int32_t> ProfileReading::*field) const
{
    // The main window's print writes the counters on while this window is
    // open; a number the clerk did not touch here is the file's as it is now,
    // or the save would give a running number out a second time.
    if (edit->value() != shown)
        return edit->valueOrZero();
    try {
        if (const std::optional<std::int32_t> now = ReadProfilePartly(profilePath_).*field)
            return *now;
    } catch (const Error&) {
        // Not readable now: the window's number, as before.
    }
    return edit->valueOrZero();
}

void DefaultsWindow::saveProfile()
{
    RunCommand(this, [this] {
        auto text = [](const QLineEdit* edit) { return edit->text().toStdString(); };
        const ProfileRecord record{{text(name_), text(address_), text(taxNo_), text(idNo_)},
                                   counter(bookNo_, shownBookNo_, &ProfileReading::bookNo),
                                   counter(runNo_, shownRunNo_, &ProfileReading::runNo)};
        WriteProfileFile(profilePath_, ProfileRecordFields(record));
        bookNo_->setValue(record.bookNo);
        runNo_->setValue(record.runNo);
        shownBookNo_ = bookNo_->value();
        shownRunNo_ = runNo_->value();
        emit profileSaved(record);
    });
}

} // namespace mervane
