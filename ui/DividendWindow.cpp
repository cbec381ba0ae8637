/*
 * Shows the nine dividend rows, slots 05 to 13, in a fixed-size window built from kControls. Each
 * row is a date, a paid amount and a tax amount, and two of them also have a description. The
 * constructor builds the controls, binds rows_ to them by object name and wires the back button to
 * close(). Every way of closing passes through closeEvent, which emits closed so that the main
 * window enables itself again. The main window moves a certificate in and out through readSlots
 * and writeSlots and empties the fields with clearEntries; closing only hides the window, so the
 * entries last between uses.
 */
#include "ui/DividendWindow.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "ui/AmountEdit.h"
#include "ui/DateEdit.h"
#include "ui/UiFont.h"
#include "ui/WindowBuilder.h"

namespace mervane {

namespace {

using K = ControlKind;

// Paid amounts keep a typed thousands separator; in the tax column a typed
// comma or point is the decimal point.
constexpr ControlRow kControls[] = {
    {"Panel1", K::Panel, nullptr, 8, 8, 647, 299, 0},
    {"cxButton1", K::Button, nullptr, 271, 311, 121, 31, 1, "กลับจอภาพหลัก", "back"},

    {"cxLabel12", K::Label, "Panel1", 8, 9, 257, 17, -1, "(ข) เงินปันผล ส่วนแบ่งกำไร ฯลฯ ตามมาตรา 40 (4) (ข)"},
    {"cxLabel11", K::Label, "Panel1", 26, 31, 197, 17, -1, "(1) กรณีผู้ได้รับเงินปันผลได้รับเครดิตภาษี"},
    {"cxLabel13", K::Label, "Panel1", 34, 151, 254, 17, -1, "(2) กรณีผู้ได้รับเงินปันผลไม่ได้รับเครดิตภาษี เนื่องจาก"},

    {"cxLabel5", K::Label, "Panel1", 50, 54, 205, 17, -1, "1.1 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 30"},
    {"cxDate05", K::Date, "Panel1", 332, 52, 105, 21, 12, "", nullptr, kHCentre},
    {"cxAmount05", K::AmountField, "Panel1", 444, 52, 101, 21, 13},
    {"cxTaxAmount05", K::AmountField, "Panel1", 548, 52, 89, 21, 14, "", nullptr, kNoThousands},

    {"cxLabel8", K::Label, "Panel1", 50, 78, 205, 17, -1, "1.2 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 25"},
    {"cxDate06", K::Date, "Panel1", 332, 76, 105, 21, 15, "", nullptr, kHCentre},
    {"cxAmount06", K::AmountField, "Panel1", 444, 76, 101, 21, 16, "", nullptr, kVCentre},
    {"cxTaxAmount06", K::AmountField, "Panel1", 548, 76, 89, 21, 17, "", nullptr, kNoThousands},

    {"cxLabel9", K::Label, "Panel1", 50, 102, 205, 17, -1, "1.3 เงินปันผลจากกำไรสุทธิ อัตราร้อยละ 20"},
    {"cxDate07", K::Date, "Panel1", 332, 100, 105, 21, 18, "", nullptr, kHCentre},
    {"cxAmount07", K::AmountField, "Panel1", 444, 100, 101, 21, 19, "", nullptr, kVCentre},
    {"cxTaxAmount07", K::AmountField, "Panel1", 548, 100, 89, 21, 20, "", nullptr, kNoThousands},

    {"cxLabel10", K::Label, "Panel1", 50, 126, 90, 17, -1, "1.4 อัตราอื่นๆ ระบุ"},
    {"cxDesp7", K::TextEdit, "Panel1", 140, 124, 57, 21, 21},
    {"cxDate08", K::Date, "Panel1", 332, 124, 105, 21, 22, "", nullptr, kHCentre},
    {"cxAmount08", K::AmountField, "Panel1", 444, 124, 101, 21, 23, "", nullptr, kVCentre},
    {"cxTaxAmount08", K::AmountField, "Panel1", 548, 124, 89, 21, 24, "", nullptr, kNoThousands},

    {"cxLabel14", K::Label, "Panel1", 54, 174, 211, 17, -1, "2.1 กำไรสุทธิของกิจการได้รับการยกเว้นภาษี"},
    {"cxDate09", K::Date, "Panel1", 332, 172, 105, 21, 25, "", nullptr, kHCentre},
    {"cxAmount09", K::AmountField, "Panel1", 444, 172, 101, 21, 26, "", nullptr, kVCentre},
    {"cxTaxAmount09", K::AmountField, "Panel1", 548, 172, 89, 21, 27, "", nullptr, kNoThousands},

    {"cxLabel15", K::Label, "Panel1", 54, 198, 241, 17, -1, "2.2 เงินปันผลหรือส่วนแบ่งของกำไรได้รับการยกเว้น"},
    {"cxDate10", K::Date, "Panel1", 332, 196, 105, 21, 28, "", nullptr, kHCentre},
    {"cxAmount10", K::AmountField, "Panel1", 444, 196, 101, 21, 29, "", nullptr, kVCentre},
    {"cxTaxAmount10", K::AmountField, "Panel1", 548, 196, 89, 21, 30, "", nullptr, kNoThousands},

    {"cxLabel16", K::Label, "Panel1", 54, 222, 269, 17, -1, "2.3 กำไรสุทธิส่วนที่ได้หักผลขาดทุนสุทธิยกมาไม่เกิน 5 ปี"},
    {"cxDate11", K::Date, "Panel1", 332, 220, 105, 21, 31, "", nullptr, kHCentre},
    {"cxAmount11", K::AmountField, "Panel1", 444, 220, 101, 21, 32, "", nullptr, kVCentre},
    {"cxTaxAmount11", K::AmountField, "Panel1", 548, 220, 89, 21, 33, "", nullptr, kNoThousands},

    {"cxLabel17", K::Label, "Panel1", 54, 247, 274, 17, -1, "2.4 กำไรที่รับรู้ทางบัญชีโดยวิธีส่วนได้เสีย (Equity Method)"},
    {"cxDate12", K::Date, "Panel1", 332, 244, 105, 21, 34, "", nullptr, kHCentre},
    {"cxAmount12", K::AmountField, "Panel1", 444, 244, 101, 21, 35, "", nullptr, kVCentre},
    {"cxTaxAmount12", K::AmountField, "Panel1", 548, 244, 89, 21, 36, "", nullptr, kNoThousands},

    {"cxLabel18", K::Label, "Panel1", 52, 268, 74, 17, -1, "2.5 อื่นๆ (ระบุ)"},
    {"cxDesp8", K::TextEdit, "Panel1", 132, 268, 193, 21, 37},
    {"cxDate13", K::Date, "Panel1", 332, 268, 105, 21, 38, "", nullptr, kHCentre},
    {"cxAmount13", K::AmountField, "Panel1", 444, 268, 101, 21, 39, "", nullptr, kVCentre},
    {"cxTaxAmount13", K::AmountField, "Panel1", 548, 268, 89, 21, 40, "", nullptr, kNoThousands},
};

} // namespace

DividendWindow::DividendWindow(QWidget* mainWindow, bool showAtOnce)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("MERVANE (2) ส่วนบันทึกเงินได้ตามมาตรา 40 (4) (ข)"));
    // Caption only: no system menu, no minimise, maximise or close box. A
    // dialog, not a plain window, so that the window manager is told whose it
    // is (WM_TRANSIENT_FOR): it then keeps it above the disabled main window,
    // which a click would otherwise raise over it, and most managers then
    // offer no minimise button either.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Closing this window happens at every return to the main window, so its closing plays no part
    // in when the application quits.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFont(WindowFont());
    // The size fits the table: Panel1 reaches x 8 + 647 = 655 and the back button reaches y 311 +
    // 31 = 342.
    setFixedSize(664, 349);
    BuildControls(this, kControls);
    ApplyTabOrder(this, kControls);
    // Holds one entry per kSlotTable slot marked Dividend, in the table's order. Each editor is
    // found by object name, so this must follow BuildControls. rows_.front() is the row whose date
    // showForEntry focuses.
    rows_ = BindIncomeRows<EntryWindow::Dividend>(this);
    backButton_ = Child<QPushButton>(this, "cxButton1");
    connect(backButton_, &QPushButton::clicked, this, &DividendWindow::backToMainWindow); // cxButton1

    // Placed before any show, so the window first appears over the main window.
    CentreWindow(this, mainWindow);
    // Parentless, so that disabling the main window leaves this one usable.
    MakeTransientFor(this, mainWindow);
    // With showAtOnce false the window stays hidden; the main window makes it this way to take a
    // reopened certificate's dividend lines through writeSlots.
    if (showAtOnce)
        showForEntry();
}

void DividendWindow::showForEntry()
{
    bringToFront();
    // The focus is set after bringToFront, so it lands in a window that is visible again.
    rows_.front().date->setFocus(Qt::ActiveWindowFocusReason); // cxDate05
}

void DividendWindow::bringToFront()
{
    // Also after a window manager minimised it: the main window waits on it.
    if (isMinimized())
        showNormal();
    else
        show();
    BringToFront(this);
}

// close() goes through closeEvent, so the back button and a window manager's close both emit
// closed.
void DividendWindow::backToMainWindow() { close(); }

void DividendWindow::closeEvent(QCloseEvent* event)
{
    // Sent before the window hides, so that the main window is enabled again
    // when the focus leaves this one.
    emit closed();
    // Accepting lets the window hide. No delete-on-close is set here, so the widget and its
    // entries remain for the next showForEntry.
    event->accept();
}

// Each column is emptied for all rows before the next: tax amounts, then dates, then amounts, then
// descriptions. Only the rows of slots 08 and 13 have a description (cxDesp7, cxDesp8).
void DividendWindow::clearEntries()
{
    for (const IncomeRowEdits& row : rows_)
        row.taxAmount->clear();
    for (const IncomeRowEdits& row : rows_)
        row.date->clear();
    for (const IncomeRowEdits& row : rows_)
        row.amount->clear();
    for (const IncomeRowEdits& row : rows_)
        if (row.description)
            row.description->clear();
}

void DividendWindow::readSlots(Certificate& certificate) const
{
    // Each row writes only its own slot. The main window's rows fill slots 01 to 04, 14 and 15,
    // and these rows fill the rest of the same certificate.
    for (const IncomeRowEdits& row : rows_)
        ReadIncomeRow(row, certificate);
}

void DividendWindow::writeSlots(const Certificate& certificate)
{
    // The way back of readSlots, row by row; slots kept by the main window's rows are not touched
    // here.
    for (const IncomeRowEdits& row : rows_)
        WriteIncomeRow(row, certificate);
}

} // namespace mervane
