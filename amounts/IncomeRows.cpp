#include "amounts/IncomeRows.h"

#include <cstdint>
#include <limits>

#include "amounts/ThaiAmountWords.h"
#include "model/Error.h"

namespace mervane {

namespace {

const char* const kEmptyTotalMessage = "Could not convert variant of type (Null) into type (String)";

// Summing the doubles would cost the satang of totals of 14 digits and more;
// whole satang add up exactly. Empty absorbs: a single counted line
// without a tax amount makes the tax total empty.
SatangTotal AddToTotal(const SatangTotal& total, const Amount& amount)
{
    if (!total || !amount)
        return std::nullopt;
    const std::int64_t line = AmountToSatang(*amount).value;
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    if (line > 0 ? total->value > kMost - line : total->value < kLeast - line)
        throw Error("The amounts add up to more than a total can hold");
    return Satang{total->value + line};
}

} // namespace

void AddRowToTotals(WorkingState& state, const IncomeSlot& row)
{
    state.TaxTotal = AddToTotal(state.TaxTotal, row.TaxAmount);
    state.AmountTotal = AddToTotal(state.AmountTotal, row.Amount);
}

std::string TaxTotalInWords(const SatangTotal& taxTotal)
{
    if (!taxTotal)
        throw Error(kEmptyTotalMessage);
    return SatangToThaiText(*taxTotal);
}

} // namespace mervane
