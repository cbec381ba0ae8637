#pragma once
// The printed ใบแนบ of the return: the rows on the department's sheets, six
// payees a sheet, each sheet with its own totals and the last with the
// return's grand total.
//
// Element names, the contract between this fill and the layouts:
//   payer.number.digit1..13, payer.branch.digit1..5, sheet.number, sheet.count;
//   payeeN.seq, payeeN.number.digit1..13, payeeN.branch.digit1..5 (N = 1..6);
//   payeeN.name, payeeN.surname (ภ.ง.ด.3 only), payeeN.address, and on
//   ภ.ง.ด.53 payeeN.address.line2;
//   payeeN.lineK.date, .incomeType, .rate, .amount, .amount.satang, .tax,
//   .tax.satang (K = 1..3), payeeN.condition;
//   totals.amount[.satang], totals.tax[.satang]; grandTotal.label,
//   grandTotal.amount[.satang], grandTotal.tax[.satang];
//   signature.name, signature.position, filing.day, filing.month, filing.year.
#include <string>
#include <string_view>
#include <vector>

#include "model/Dates.h"
#include "page/Layout.h"
#include "returns/ReturnRows.h"

namespace mervane {

inline constexpr std::size_t kPayeesPerSheet = 6;

PageLayout AttachmentLayout(ReturnForm form);

// Who signs the sheets, and the day the return is filed.
struct AttachmentSignature {
    std::string name;
    std::string position;
    DateValue filed;
};

// An amount as the form's two cells hold it: "1,234,567" and "89".
struct BahtSatang {
    std::string baht;
    std::string satang;
    bool operator==(const BahtSatang&) const = default;
};
BahtSatang AttachmentAmount(Satang amount);

// "15/09/2569": the day and month in two digits, the Buddhist year.
std::string AttachmentDate(const DateValue& date);

// "3", "1.5", "0.75": the percentage without trailing zeros.
std::string AttachmentRate(int rate);

// The address parts on one line each with its marker word: the street side
// (building to road) and the area (tambon to postal code); Bangkok's areas are
// แขวง and เขต, the provinces' ตำบล and อำเภอ.
std::string AddressStreetLine(const PayeeAddress& address);
std::string AddressAreaLine(const PayeeAddress& address);

// "ใบแนบ ภ.ง.ด.53 เดือนกันยายน 2569" (with " ยื่นเพิ่มเติมครั้งที่ 1" for an
// additional filing): the name the preview and the PDF give the sheets.
std::string AttachmentTitle(const ReturnFiling& filing);

// For the texts of sheet `sheet` (0 first) that the renderer had to cut
// (page elements by name), one Thai line each naming the certificate, the
// payee and the field: "3/9 นายสมชาย ใจดี: ที่อยู่ยาวเกินช่องในใบแนบ
// พิมพ์ได้เพียงส่วนต้น". Elements that belong to no payee are named as they are.
std::vector<std::string> CutAttachmentLines(const ReturnRows& rows, std::size_t sheet,
                                            const std::vector<std::string_view>& cutElements);

// The sheets of the return, filled; none for a return without rows.
std::vector<Page> AttachmentSheets(const ReturnRows& rows, const AttachmentSignature& signature);

} // namespace mervane
