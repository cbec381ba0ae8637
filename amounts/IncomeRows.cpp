#include "amounts/IncomeRows.h"

#include <cstdint>
#include <limits>

#include "amounts/ThaiAmountWords.h"
#include "model/Error.h"

namespace mervane {

namespace {

const char* const kEmptyTotalMessage = "Could not convert variant of type (Null) into type (String)";

// Summing the doubles would cost the satang of totals of 14 digits and more;
// whole satang add up exactly. Empty absorbs, as in AddAmounts.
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

void AddRowToTotals(WorkingState& state)
{
    state.TaxTotal = AddToTotal(state.TaxTotal, state.RowTax);
    state.AmountTotal = AddToTotal(state.AmountTotal, state.RowAmount);
}

void FillIncomeSlots(const Certificate& certificate, WorkingState& state, const NumberSeparators& separators,
                     const DateFormat& dateFormat, const SetElementText& setText)
{
    for (const int number : kEvaluationOrder) {
        const SlotInfo& info = slotInfo(number);
        // Until the dividend window has been opened its lines do not exist at all:
        // not even their descriptions are written.
        if (info.window == EntryWindow::Dividend && !state.DividendWindowCreated)
            continue;
        const IncomeSlot& slot = certificate.slot(number);
        const bool counted = IsRowCounted(slot);
        if (counted) {
            state.RowTax = slot.TaxAmount;
            state.RowAmount = slot.Amount;
            AddRowToTotals(state);
            setText(SlotTaxElement(number), AmountText(slot.TaxAmount, separators));
            setText(SlotDateElement(number), ShortDateText(slot.Date, dateFormat));
            setText(SlotAmountElement(number), AmountText(slot.Amount, separators));
        }
        if (info.despElement) {
            // The dividend descriptions print only beside a counted line; a single
            // space overwrites whatever an earlier fill left in them.
            if (info.despOnlyWhenCounted && !counted)
                setText(info.despElement, " ");
            else
                setText(info.despElement, slot.Desp);
        }
    }
}

std::string TaxTotalInWords(const SatangTotal& taxTotal)
{
    if (!taxTotal)
        throw Error(kEmptyTotalMessage);
    return SatangToThaiText(*taxTotal);
}

std::string TaxTotalInWords(const Amount& taxTotal)
{
    if (!taxTotal)
        throw Error(kEmptyTotalMessage);
    return SatangToThaiText(AmountToSatang(*taxTotal));
}

} // namespace mervane
