#pragma once
#include <string>

#include "amounts/AmountText.h"
#include "model/Certificate.h"
#include "model/Dates.h"
#include "model/WorkingState.h"

namespace mervane {

// TaxTotal += the row's tax, then AmountTotal += its amount (empty absorbs),
// each counted in whole satang (AmountToSatang), so that the totals are exact.
// Throws mervane::Error should a total outgrow 64 bits of satang, which lines
// the fields take cannot reach.
void AddRowToTotals(WorkingState& state, const IncomeSlot& row);

// A line counts when its amount is not empty; zero and negatives count.
inline bool IsRowCounted(const IncomeSlot& slot) { return slot.Amount.has_value(); }

// The tax total spelled out in Thai, to the satang. An empty total cannot be
// written and raises the error the clerk sees.
std::string TaxTotalInWords(const SatangTotal& taxTotal);

} // namespace mervane
