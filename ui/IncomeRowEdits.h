#pragma once
#include <algorithm>
#include <array>
#include <cstddef>

#include "model/Certificate.h"

class QLineEdit;
class QWidget;

namespace mervane {

class AmountEdit;
class DateEdit;

// The editors of one income row, cxDateNN, cxAmountNN and cxTaxAmountNN, and
// the description typed beside it where its slot has one.
struct IncomeRowEdits {
    int slot = 0;
    DateEdit* date = nullptr;
    AmountEdit* amount = nullptr;
    AmountEdit* taxAmount = nullptr;
    QLineEdit* description = nullptr;
};

// How many rows kSlotTable puts on a window.
constexpr std::size_t IncomeRowCount(EntryWindow window)
{
    return static_cast<std::size_t>(std::ranges::count(kSlotTable, window, &SlotInfo::window));
}

template <EntryWindow Window>
using IncomeRows = std::array<IncomeRowEdits, IncomeRowCount(Window)>;

// The NN of a slot's cxDateNN, cxAmountNN and cxTaxAmountNN on its window.
const char* IncomeRowSuffix(int slot);

// The row of `info` on `window`, which must hold its controls.
IncomeRowEdits BindIncomeRow(const QWidget* window, const SlotInfo& info);

// Every row kSlotTable puts on `window`, in the table's order.
template <EntryWindow Window>
IncomeRows<Window> BindIncomeRows(const QWidget* window)
{
    IncomeRows<Window> rows;
    auto next = rows.begin();
    for (const SlotInfo& info : kSlotTable)
        if (info.window == Window)
            *next++ = BindIncomeRow(window, info);
    return rows;
}

// Copies the row as typed into its slot of `certificate`; a slot without a
// description keeps the one it has.
void ReadIncomeRow(const IncomeRowEdits& row, Certificate& certificate);

// Puts the row's slot of `certificate` into its editors, so that ReadIncomeRow
// reads the slot back unchanged.
void WriteIncomeRow(const IncomeRowEdits& row, const Certificate& certificate);

} // namespace mervane
