/*
 * Writes a certificate and the working state onto a Page by element name. FillPage zeroes the two
 * totals, writes the payer, payee, book and run numbers and check cells, then lets FillIncomeSlots
 * add each counted slot to the totals while writing it, and only then writes the totals, the tax
 * in words and the issue date, calling saveProfile last if one is given. FillStamp and
 * DocumentTitle work on the page alone; the title reads the texts a fill left.
 */
#include "page/PageFill.h"

#include <utility>

#include "amounts/IncomeRows.h"
#include "model/Dates.h"
#include "page/Elements.h"

namespace mervane {

void FillIncomeSlots(const Certificate& certificate, WorkingState& state, const NumberSeparators& separators,
                     const DateFormat& dateFormat, const SetElementText& setText)
{
    for (const int number : kEvaluationOrder) {
        const SlotInfo& info = slotInfo(number);
        // Until the dividend lines exist nothing of them is written, not even
        // their descriptions.
        if (info.window == EntryWindow::Dividend && !state.DividendLinesExist)
            continue;
        // An uncounted slot writes none of its date, amount or tax elements, so they keep whatever
        // text the page already holds.
        const IncomeSlot& slot = certificate.slot(number);
        const bool counted = IsRowCounted(slot);
        if (counted) {
            AddRowToTotals(state, slot);
            setText(element::SlotTaxElement(number), AmountText(slot.TaxAmount, separators));
            setText(element::SlotDateElement(number), ShortDateText(slot.Date, dateFormat));
            setText(element::SlotAmountElement(number), AmountText(slot.Amount, separators));
        }
        if (const char* desp = element::SlotDespElement(number)) {
            // The dividend descriptions print only beside a counted line; a single
            // space overwrites whatever an earlier fill left in them.
            if (info.despOnlyWhenCounted && !counted)
                setText(desp, " ");
            else
                setText(desp, slot.Desp);
        }
    }
}

void FillPage(Page& page, const Certificate& certificate, WorkingState& state, const FillSettings& settings,
              const std::function<void()>& saveProfile)
{
    auto set = [&page](std::string_view name, std::string text) { page.setText(name, std::move(text)); };

    // The totals restart at zero on each fill because FillIncomeSlots only adds to them, which is
    // also why they are written after it.
    state.TaxTotal = Satang{0};
    state.AmountTotal = Satang{0};

    set(element::kPayerName, state.Profile.Name);
    set(element::kPayerAddress, state.Profile.Address);
    set(element::kPayerTaxNo, state.Profile.TaxNo);
    set(element::kPayerIdNo, state.Profile.IdNo);

    set(element::kPayeeName, certificate.PayeeName);
    set(element::kPayeeAddress, certificate.PayeeAddress);
    set(element::kPayeeIdNo, certificate.PayeeIdNo);
    set(element::kPayeeTaxNo, certificate.PayeeTaxNo);

    set(element::kBookNo, std::to_string(certificate.BookNo));
    set(element::kRunNo, std::to_string(certificate.RunNo));

    // Only the cell numbered TaxType gets "X": TaxType 3 marks ppLabel66; a TaxType outside 1 to 7
    // marks none of the seven.
    for (std::size_t i = 0; i < element::kTaxTypeCells.size(); ++i)
        set(element::kTaxTypeCells[i], certificate.TaxType == static_cast<int>(i) + 1 ? "X" : " ");
    for (std::size_t i = 0; i < 3; ++i)
        set(element::kConditionCells[i], certificate.PayerCondition == static_cast<int>(i) + 1 ? "X" : " ");
    // Condition 4 is handled apart because its cell comes with the free text, which is blanked
    // with a space under the other conditions.
    if (certificate.PayerCondition == 4) {
        set(element::kConditionCells[3], "X");
        set(element::kConditionText, certificate.ConditionText);
    } else {
        set(element::kConditionCells[3], " ");
        set(element::kConditionText, " ");
    }

    FillIncomeSlots(certificate, state, settings.separators, settings.dateFormat, set);

    set(element::kTaxInWords, TaxTotalInWords(state.TaxTotal));
    set(element::kTaxTotal, AmountText(state.TaxTotal, settings.separators));
    set(element::kAmountTotal, AmountText(state.AmountTotal, settings.separators));
    set(element::kDateOut, ShortDateText(certificate.DateOut, settings.dateFormat));

    // Called last, after every element has its text.
    if (saveProfile)
        saveProfile();
}

void FillStamp(Page& page, PageStamp stamp)
{
    switch (stamp) {
    case PageStamp::None:
        page.setText(element::kStamp, "");
        return;
    case PageStamp::Void:
        page.setText(element::kStamp, "ยกเลิก");
        return;
    case PageStamp::Replacement:
        page.setText(element::kStamp, "ใบแทน");
        return;
    }
}

} // namespace mervane

namespace mervane {

std::string DocumentTitle(const Page& page)
{
    std::string title =
        "หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ " + page.text(element::kBookNo) + " เลขที่ " + page.text(element::kRunNo);
    // The payee's name is appended only when the page holds one, so an unfilled page gives just
    // the book and run numbers.
    if (!page.text(element::kPayeeName).empty())
        title += " – " + page.text(element::kPayeeName);
    return title;
}

} // namespace mervane
