/*
 * Maps each income slot to the controls that edit it and copies values between those controls and
 * a Certificate. kSlotControls, indexed by slot number minus one, gives each slot's row suffix and
 * its description control. BindIncomeRow uses this to find a row's editors on a window by object
 * name. ReadIncomeRow and WriteIncomeRow then move one slot's date, amounts and description each
 * way.
 */
#include "ui/IncomeRowEdits.h"

#include <array>
#include <string>

#include <QLineEdit>

#include "ui/AmountEdit.h"
#include "ui/DateEdit.h"
#include "ui/WindowBuilder.h"

namespace mervane {

namespace {

// Where each slot is typed: the NN of its row's cxDateNN, cxAmountNN and
// cxTaxAmountNN on its window, and its description's control. The main
// window's rows 5 and 6 are slots 14 and 15.
struct SlotControls {
    const char* rowSuffix;
    const char* despControl; // nullptr when the slot has no description
};

// Slots 14 and 15 reuse the suffixes 05 and 06. On the main window those names belong to them,
// while on the dividend window 05 and 06 are slots 5 and 6.
constexpr std::array<SlotControls, kSlotCount> kSlotControls{{
    {"01", nullptr},
    {"02", nullptr},
    {"03", nullptr},
    {"04", nullptr},
    {"05", nullptr},
    {"06", nullptr},
    {"07", nullptr},
    {"08", "cxDesp7"},
    {"09", nullptr},
    {"10", nullptr},
    {"11", nullptr},
    {"12", nullptr},
    {"13", "cxDesp8"},
    {"05", "cxDesp05"},
    {"06", "cxDesp06"},
}};

} // namespace

// at() throws std::out_of_range for a slot below 1 or past the table, rather than reading outside
// it.
const char* IncomeRowSuffix(int slot) { return kSlotControls.at(static_cast<std::size_t>(slot - 1)).rowSuffix; }

IncomeRowEdits BindIncomeRow(const QWidget* window, const SlotInfo& info)
{
    const SlotControls& controls = kSlotControls.at(static_cast<std::size_t>(info.number - 1));
    const std::string suffix = controls.rowSuffix;
    IncomeRowEdits row;
    row.slot = info.number;
    row.date = Child<DateEdit>(window, "cxDate" + suffix);
    row.amount = Child<AmountEdit>(window, "cxAmount" + suffix);
    row.taxAmount = Child<AmountEdit>(window, "cxTaxAmount" + suffix);
    if (controls.despControl)
        row.description = Child<QLineEdit>(window, controls.despControl);
    return row;
}

void ReadIncomeRow(const IncomeRowEdits& row, Certificate& certificate)
{
    IncomeSlot& slot = certificate.slot(row.slot);
    slot.Date = row.date->date();
    slot.Amount = row.amount->value();
    slot.TaxAmount = row.taxAmount->value();
    if (row.description)
        slot.Desp = row.description->text().toStdString();
}

void WriteIncomeRow(const IncomeRowEdits& row, const Certificate& certificate)
{
    const IncomeSlot& slot = certificate.slot(row.slot);
    row.date->setDate(slot.Date);
    row.amount->setValue(slot.Amount);
    row.taxAmount->setValue(slot.TaxAmount);
    if (row.description)
        row.description->setText(QString::fromStdString(slot.Desp));
}

} // namespace mervane
