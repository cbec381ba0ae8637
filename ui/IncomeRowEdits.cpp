#include "ui/IncomeRowEdits.h"

#include <string>

#include <QLineEdit>

#include "ui/AmountEdit.h"
#include "ui/DateEdit.h"
#include "ui/WindowBuilder.h"

namespace mervane {

IncomeRowEdits BindIncomeRow(const QWidget* window, const SlotInfo& info)
{
    const std::string suffix = info.rowSuffix;
    IncomeRowEdits row;
    row.slot = info.number;
    row.date = Child<DateEdit>(window, "cxDate" + suffix);
    row.amount = Child<AmountEdit>(window, "cxAmount" + suffix);
    row.taxAmount = Child<AmountEdit>(window, "cxTaxAmount" + suffix);
    if (info.despControl)
        row.description = Child<QLineEdit>(window, info.despControl);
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
