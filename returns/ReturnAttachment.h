#pragma once
// The printed ใบแนบ of the return: the rows on the department's sheets, six
// payees a sheet, each sheet with its own totals and the last with the
// return's grand total.
//
// The front page of the return is filled here too, and goes first: the
// department takes the front page with its ใบแนบ sheets behind it, as one
// filing.
//
// Element names of the ใบแนบ, the contract between this fill and the layouts:
//   payer.number.digit1..13, payer.branch.digit1..5, sheet.number, sheet.count;
//   payeeN.seq, payeeN.number.digit1..13, payeeN.branch.digit1..5 (N = 1..6);
//   payeeN.name, payeeN.surname (ภ.ง.ด.3 only), payeeN.address, and on
//   ภ.ง.ด.53 payeeN.address.line2;
//   payeeN.lineK.date, .incomeType, .rate, .amount, .amount.satang, .tax,
//   .tax.satang (K = 1..3), payeeN.condition;
//   totals.amount[.satang], totals.tax[.satang]; grandTotal.label,
//   grandTotal.amount[.satang], grandTotal.tax[.satang];
//   signature.name, signature.position, filing.day, filing.month, filing.year.
//
// Element names of the front page:
//   payer.number.digit1..13, payer.branch.digit1..5, payer.name;
//   payer.building, .room, .floor, .village, .houseNo, .moo, .soi, .street,
//   .tambon, .amphur, .province, payer.postalCode.digit1..5;
//   monthN.mark (N = 1..12), year; filing.normal.mark, filing.additional.mark,
//   filing.additional.number; section1..3.mark;
//   attachment.mark, attachment.payees, attachment.sheets;
//   summary.lineN.amount[.satang] (N = 1..4);
//   signature.name, signature.position, filing.day, filing.month, filing.year.
#include <string>
#include <string_view>
#include <vector>

#include "model/Certificate.h"
#include "model/Dates.h"
#include "page/Layout.h"
#include "returns/ReturnRows.h"

namespace mervane {

inline constexpr std::size_t kPayeesPerSheet = 6;

PageLayout AttachmentLayout(ReturnForm form);
PageLayout FrontPageLayout(ReturnForm form);

// The mark a chosen box of the front page carries.
inline constexpr std::string_view kFrontPageMark = "X";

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
// The same without "ใบแนบ ": the name of the whole printed return.
std::string ReturnTitle(const ReturnFiling& filing);

// For the texts of sheet `sheet` (0 first) that the renderer had to cut
// (page elements by name), one Thai line each naming the certificate, the
// payee and the field: "3/9 นายสมชาย ใจดี: ที่อยู่ยาวเกินช่องในใบแนบ
// พิมพ์ได้เพียงส่วนต้น". Elements that belong to no payee are named as they are.
std::vector<std::string> CutAttachmentLines(const ReturnRows& rows, std::size_t sheet,
                                            const std::vector<std::string_view>& cutElements);

// The sheets of the return, filled; none for a return without rows.
std::vector<Page> AttachmentSheets(const ReturnRows& rows, const AttachmentSignature& signature);

// The front page, filled: the payer (its address split into the form's
// parts), the month, the section boxes, a normal or an additional filing,
// the ใบแนบ's payees and sheets, and the summary lines 1 to 4: the income, the
// tax, the surcharge and the tax with the surcharge. Throws mervane::Error
// when the amounts add up to more than a total can hold.
Page FrontPage(const ReturnRows& rows, const CompanyProfile& payer, const AttachmentSignature& signature);

// The whole printed return: the front page, then the ใบแนบ sheets; none for a
// return without rows.
std::vector<Page> ReturnPages(const ReturnRows& rows, const CompanyProfile& payer,
                              const AttachmentSignature& signature);

// As CutAttachmentLines, for page `page` (0 first) of ReturnPages: the front
// page's lines name the form and the field, "ภ.ง.ด.53 หน้าแบบ:
// ชื่อผู้มีหน้าที่หักภาษียาวเกินช่อง พิมพ์ได้เพียงส่วนต้น".
std::vector<std::string> CutReturnLines(const ReturnRows& rows, std::size_t page,
                                        const std::vector<std::string_view>& cutElements);

} // namespace mervane
