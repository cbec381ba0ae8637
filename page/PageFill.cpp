#include "page/PageFill.h"

#include "amounts/IncomeRows.h"
#include "page/Elements.h"

namespace mervane {

void FillPage(Page& page, const Certificate& certificate, WorkingState& state, const FillSettings& settings,
              const std::function<void()>& saveProfile)
{
    auto set = [&page](std::string_view name, const std::string& text) { page.setText(name, text); };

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

    for (std::size_t i = 0; i < element::kTaxTypeCells.size(); ++i)
        set(element::kTaxTypeCells[i], certificate.TaxType == static_cast<int>(i) + 1 ? "X" : " ");
    for (std::size_t i = 0; i < 3; ++i)
        set(element::kConditionCells[i], certificate.PayerCondition == static_cast<int>(i) + 1 ? "X" : " ");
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
