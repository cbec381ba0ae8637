/*
 * Builds the printed pages of a withholding return: one front page, then as many attachment sheets
 * as the records need, kPayeesPerSheet payees to a sheet. ReturnPages builds the sheets first and
 * the front page second, but puts the front page first. Each sheet starts as a copy of a blank
 * page that holds what every sheet shares. Payees are then written through element names that
 * PayeesOfSheet builds once. Sums are kept per sheet and for the whole return, with overflow
 * checked, and CutReturnLines maps page numbers in the same order to explain cut text.
 */
#include "returns/ReturnAttachment.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "model/Error.h"

namespace mervane {

namespace {

// "1,234,567", written from its last digit into a buffer: an amount is
// written for every line of every sheet.
std::string Grouped(std::uint64_t whole)
{
    // 32 bytes hold the largest uint64 (20 digits and 6 commas). A comma goes before every third
    // digit already written, so 1234567 gives 7,6,5 then ",", then 4,3,2 then ",", then 1, which
    // reads "1,234,567". The do-while writes "0" for zero.
    char text[32];
    char* start = std::end(text);
    int written = 0;
    do {
        if (written > 0 && written % 3 == 0)
            *--start = ',';
        *--start = static_cast<char>('0' + whole % 10);
        whole /= 10;
        ++written;
    } while (whole > 0);
    return std::string(start, std::end(text));
}

// Pads below 100 to two digits (5 gives "05"). At 100 or more it falls back to the plain number,
// unpadded.
std::string TwoDigits(unsigned value)
{
    if (value < 100)
        return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
    return std::to_string(value);
}

// A juristic person's legal form stands apart from its name; a person's
// title is written against the name ("นายสมชาย").
bool IsJuristicTitle(const std::string& title)
{
    // Matched as prefixes, so "ห้างหุ้นส่วน" covers every partnership form. Abbreviations such as
    // "บจก." begin with none of these, so they are written against the name with no space.
    static constexpr std::array kForms{"บริษัท", "ห้างหุ้นส่วน", "มูลนิธิ", "สมาคม", "สหกรณ์"};
    return std::any_of(kForms.begin(), kForms.end(), [&](const char* form) { return title.starts_with(form); });
}

// Empty parts are skipped, so no marker is left alone and no double space appears. The marker sits
// directly before the part unless the marker itself ends in a space.
void Append(std::string& line, std::string_view marker, std::string_view part)
{
    if (part.empty())
        return;
    if (!line.empty())
        line += ' ';
    line += marker;
    line += part;
}

// Only the exact spelling "กรุงเทพมหานคร" counts as Bangkok. SplitPayeeAddress writes every
// Bangkok spelling it recognises in this form.
bool InBangkok(const PayeeAddress& address) { return address.province == "กรุงเทพมหานคร"; }

// "prefix1" to "prefixN": the boxes of a number, one digit each.
std::vector<std::string> Numbered(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> names;
    names.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i + 1));
    return names;
}

// One byte per box, so only ASCII digits are meaningful here. Writing stops at whichever runs out
// first: extra digits are dropped, and unfilled boxes stay empty.
void SetDigits(Page& page, const std::vector<std::string>& boxes, const std::string& digits)
{
    for (std::size_t i = 0; i < boxes.size() && i < digits.size(); ++i)
        page.setText(boxes[i], std::string(1, digits[i]));
}

void SetDigits(Page& page, const std::string& prefix, const std::string& digits, std::size_t boxes)
{
    SetDigits(page, Numbered(prefix, boxes), digits);
}

// The form has five boxes for the branch, the file six digits: the leading
// digit is the one the form leaves out.
std::string BranchBoxes(const std::string& branch)
{
    // "000012" gives "00012". Five or fewer characters are kept whole and fill the first boxes.
    return branch.size() > 5 ? branch.substr(branch.size() - 5) : branch;
}

// Rounds up: one record past a full sheet needs one more sheet, and no records give zero sheets.
std::size_t SheetCount(const ReturnRows& rows) { return (rows.records.size() + kPayeesPerSheet - 1) / kPayeesPerSheet; }

void SetFiled(Page& page, const DateValue& filed)
{
    // With no filing date the day, month and year boxes stay blank. The year is shifted by
    // kBuddhistEraOffset.
    if (!filed)
        return;
    page.setText("filing.day", std::to_string(static_cast<unsigned>(filed->day())));
    page.setText("filing.month", ThaiMonthName(static_cast<unsigned>(filed->month())));
    page.setText("filing.year", std::to_string(static_cast<int>(filed->year()) + kBuddhistEraOffset));
}

// An amount's two cells.
struct MoneyNames {
    explicit MoneyNames(const std::string& name) : baht(name), satang(name + ".satang") {}
    std::string baht;
    std::string satang;
};

void SetMoney(Page& page, const MoneyNames& names, Satang amount)
{
    // The baht and satang text go to separate cells; the satang cell is the baht cell's name
    // followed by ".satang".
    BahtSatang text = AttachmentAmount(amount);
    page.setText(names.baht, std::move(text.baht));
    page.setText(names.satang, std::move(text.satang));
}

void SetMoney(Page& page, const std::string& name, Satang amount) { SetMoney(page, MoneyNames(name), amount); }

struct Sums {
    Satang amount;
    Satang tax;
    void add(const ReturnIncome& income)
    {
        // The builtin returns true when the sum does not fit. A missing tax adds zero. An overflow
        // throws, so the caller gets no pages at all.
        if (__builtin_add_overflow(amount.value, income.amount.value, &amount.value)
            || __builtin_add_overflow(tax.value, income.tax ? income.tax->value : 0, &tax.value))
            throw Error("The amounts of the return add up to more than a total can hold");
    }
};

// The elements of the N-th payee of a sheet ("payeeN.name"), named once for
// every sheet of every return.
struct PayeeNames {
    // All names are built from the prefix here, once: 13 payee-number digit boxes, plus
    // kIncomesPerRecord income lines, each with date, type, rate and two money cells.
    explicit PayeeNames(const std::string& prefix)
        : seq(prefix + ".seq"), number(Numbered(prefix + ".number.digit", 13)), name(prefix + ".name"),
          surname(prefix + ".surname"), address(prefix + ".address"), addressLine2(prefix + ".address.line2"),
          condition(prefix + ".condition")
    {
        for (std::size_t k = 0; k < kIncomesPerRecord; ++k) {
            const std::string line = prefix + ".line" + std::to_string(k + 1);
            lines.push_back({line + ".date", line + ".incomeType", line + ".rate", MoneyNames(line + ".amount"),
                             MoneyNames(line + ".tax")});
        }
    }
    struct Line {
        std::string date;
        std::string incomeType;
        std::string rate;
        MoneyNames amount;
        MoneyNames tax;
    };
    std::string seq;
    std::vector<std::string> number;
    std::string name;
    std::string surname;
    std::string address;
    std::string addressLine2;
    std::string condition;
    std::vector<Line> lines;
};

const std::vector<PayeeNames>& PayeesOfSheet()
{
    // A function-local static is built on first call, safely across threads, and kept for the
    // program's life. Entry n-1 holds payee n's names.
    static const std::vector<PayeeNames> payees = [] {
        std::vector<PayeeNames> all;
        for (std::size_t n = 1; n <= kPayeesPerSheet; ++n)
            all.emplace_back("payee" + std::to_string(n));
        return all;
    }();
    return payees;
}

void FillPayee(Page& page, ReturnForm form, const PayeeNames& names, const ReturnRecord& record)
{
    page.setText(names.seq, std::to_string(record.seq));
    SetDigits(page, names.number, record.payeeNumber);
    const PayeeName& name = record.payee.name;
    // "นาย" and "สมชาย" give "นายสมชาย", while "บริษัท" and "ตัวอย่าง จำกัด" give "บริษัท ตัวอย่าง
    // จำกัด".
    const char* between = IsJuristicTitle(name.title) ? " " : "";
    std::string shown = name.title.empty() ? name.firstName : name.title + between + name.firstName;
    // Pnd3 has a surname cell and a single address line. Pnd53 has no surname cell, so any surname
    // is joined to the name, and the address is split over two lines.
    if (form == ReturnForm::Pnd3) {
        page.setText(names.name, std::move(shown));
        page.setText(names.surname, name.surname);
        std::string address = AddressStreetLine(record.payee.address);
        Append(address, "", AddressAreaLine(record.payee.address));
        page.setText(names.address, std::move(address));
    } else {
        Append(shown, "", name.surname);
        page.setText(names.name, std::move(shown));
        page.setText(names.address, AddressStreetLine(record.payee.address));
        page.setText(names.addressLine2, AddressAreaLine(record.payee.address));
    }
    // Only the first kIncomesPerRecord incomes have lines on the sheet. Rate and tax are written
    // only when present.
    for (std::size_t k = 0; k < record.incomes.size() && k < kIncomesPerRecord; ++k) {
        const ReturnIncome& income = record.incomes[k];
        const PayeeNames::Line& line = names.lines[k];
        page.setText(line.date, AttachmentDate(income.paidDate));
        page.setText(line.incomeType, income.incomeType);
        if (income.rate)
            page.setText(line.rate, AttachmentRate(*income.rate));
        SetMoney(page, line.amount, income.amount);
        if (income.tax)
            SetMoney(page, line.tax, *income.tax);
    }
    // A condition of 0 leaves the box blank.
    if (const int condition = AttachmentCondition(form, record.payerCondition); condition != 0)
        page.setText(names.condition, std::to_string(condition));
}

} // namespace

PageLayout AttachmentLayout(ReturnForm form)
{
    return form == ReturnForm::Pnd3 ? Pnd3AttachmentLayout() : Pnd53AttachmentLayout();
}

PageLayout FrontPageLayout(ReturnForm form)
{
    return form == ReturnForm::Pnd3 ? Pnd3ReturnLayout() : Pnd53ReturnLayout();
}

BahtSatang AttachmentAmount(Satang amount)
{
    // The sign is handled apart from the digits: -123456 satang has magnitude 123456, which gives
    // baht "-1,234" and satang "56".
    const std::uint64_t magnitude = amount.magnitude();
    std::string baht = Grouped(magnitude / 100);
    if (amount.value < 0)
        baht.insert(0, 1, '-');
    return {std::move(baht), TwoDigits(static_cast<unsigned>(magnitude % 100))};
}

std::string AttachmentDate(const DateValue& date)
{
    if (!date)
        return {};
    // The 5th of March gives "05/03/" followed by the year plus kBuddhistEraOffset. With no date
    // the result is empty.
    return TwoDigits(static_cast<unsigned>(date->day())) + "/" + TwoDigits(static_cast<unsigned>(date->month())) + "/"
           + std::to_string(static_cast<int>(date->year()) + kBuddhistEraOffset);
}

std::string AttachmentRate(int rate)
{
    // The rate is in hundredths. 300 gives "3"; 150 gives "1.5", since a trailing zero is dropped;
    // 125 gives "1.25"; 5 gives "0.05".
    std::string text = std::to_string(rate / 100);
    if (const int fraction = rate % 100; fraction != 0)
        text += "." + (fraction % 10 == 0 ? std::to_string(fraction / 10) : TwoDigits(static_cast<unsigned>(fraction)));
    return text;
}

std::string AddressStreetLine(const PayeeAddress& a)
{
    std::string line;
    // Reserved ahead to avoid regrowing the string while parts are appended.
    line.reserve(160);
    Append(line, "อาคาร", a.building);
    Append(line, "ห้อง", a.room);
    Append(line, "ชั้น", a.floor);
    Append(line, "หมู่บ้าน", a.village);
    // Only the number markers carry a trailing space. The other markers are written against their
    // value, as in "ถนนสุขุมวิท".
    Append(line, "เลขที่ ", a.houseNo);
    Append(line, "หมู่ ", a.moo);
    Append(line, "ซอย", a.soi);
    Append(line, "ถนน", a.street);
    return line;
}

std::string AddressAreaLine(const PayeeAddress& a)
{
    const bool bangkok = InBangkok(a);
    std::string line;
    // Bangkok uses แขวง and เขต, and its province is written without "จังหวัด". Elsewhere the
    // markers are ตำบล, อำเภอ and จังหวัด. The postal code comes last, with no marker.
    Append(line, bangkok ? "แขวง" : "ตำบล", a.tambon);
    Append(line, bangkok ? "เขต" : "อำเภอ", a.amphur);
    Append(line, bangkok ? "" : "จังหวัด", a.province);
    Append(line, "", a.postalCode);
    return line;
}

std::vector<std::string> CutAttachmentLines(const ReturnRows& rows, std::size_t sheet,
                                            const std::vector<std::string_view>& cutElements)
{
    std::vector<std::string> lines;
    for (const std::string_view element : cutElements) {
        // "payeeN.<field>": the N-th payee of the sheet.
        std::string owner = std::string(element);
        std::string field = std::string(element);
        // Needs "payee", a single digit from 1 to kPayeesPerSheet, a dot, and at least one more
        // character. Any other element keeps its own name as both owner and field.
        if (element.size() > 7 && element.substr(0, 5) == "payee" && element[5] >= '1'
            && element[5] <= '0' + static_cast<int>(kPayeesPerSheet) && element[6] == '.') {
            // The sheet index is zero-based: "payee3.x" on the second sheet (sheet 1) is record
            // kPayeesPerSheet + 2. Past the last record, the owner stays the element name.
            const std::size_t index = sheet * kPayeesPerSheet + static_cast<std::size_t>(element[5] - '1');
            const std::string_view part = element.substr(7);
            if (index < rows.records.size()) {
                const ReturnRecord& record = rows.records[index];
                owner = std::to_string(record.bookNo) + "/" + std::to_string(record.runNo) + " " + record.payeeName;
            }
            // The "address" prefix covers both address lines. "incomeType" is found anywhere, as
            // in "line2.incomeType". Any other field is reported as written.
            field = part == "name"                         ? "ชื่อ"
                    : part == "surname"                    ? "ชื่อสกุล"
                    : part.substr(0, 7) == "address"       ? "ที่อยู่"
                    : part.find("incomeType") != part.npos ? "ประเภทเงินได้"
                                                           : std::string(part);
        }
        lines.push_back(owner + ": " + field + "ยาวเกินช่องในใบแนบ พิมพ์ได้เพียงส่วนต้น");
    }
    return lines;
}

std::string ReturnTitle(const ReturnFiling& filing)
{
    std::string title = filing.form == ReturnForm::Pnd3 ? "ภ.ง.ด.3" : "ภ.ง.ด.53";
    title += " เดือน";
    title += ThaiMonthName(static_cast<unsigned>(filing.month.month()));
    title += ' ' + std::to_string(static_cast<int>(filing.month.year()) + kBuddhistEraOffset);
    // An additional filing adds its number to the title; a normal filing (0) adds nothing.
    if (filing.additional > 0)
        title += " ยื่นเพิ่มเติมครั้งที่ " + std::to_string(filing.additional);
    return title;
}

std::string AttachmentTitle(const ReturnFiling& filing) { return "ใบแนบ " + ReturnTitle(filing); }

std::vector<Page> AttachmentSheets(const ReturnRows& rows, const AttachmentSignature& signature)
{
    const ReturnForm form = rows.filing.form;
    const PageLayout layout = AttachmentLayout(form);
    // The same rounding-up count as SheetCount, written also into every sheet's "sheet.count".
    const std::size_t count = (rows.records.size() + kPayeesPerSheet - 1) / kPayeesPerSheet;
    // The form has five boxes for the branch, the file six digits: the
    // leading digit is the one the form leaves out.
    const std::string& branch = rows.settings.branch;
    const std::string branchBoxes = branch.size() > 5 ? branch.substr(branch.size() - 5) : branch;
    // What every sheet has alike, filled once and copied.
    Page blank(layout);
    SetDigits(blank, "payer.number.digit", rows.payerNumber, 13);
    SetDigits(blank, "payer.branch.digit", branchBoxes, 5);
    blank.setText("sheet.count", std::to_string(count));
    blank.setText("signature.name", signature.name);
    blank.setText("signature.position", signature.position);
    SetFiled(blank, signature.filed);
    const MoneyNames totalAmount("totals.amount");
    const MoneyNames totalTax("totals.tax");
    const std::vector<PayeeNames>& payees = PayeesOfSheet();
    std::vector<Page> sheets;
    sheets.reserve(count);
    Sums grand;
    for (std::size_t n = 0; n < count; ++n) {
        // Each sheet copies the blank page and adds only its number. The earlier reserve keeps the
        // vector from reallocating while sheets are added.
        Page& page = sheets.emplace_back(blank);
        page.setText("sheet.number", std::to_string(n + 1));
        // The sheet sums start from zero on each sheet; grand runs across all sheets.
        Sums sheet;
        const std::size_t first = n * kPayeesPerSheet;
        const std::size_t last = std::min(rows.records.size(), first + kPayeesPerSheet);
        for (std::size_t i = first; i < last; ++i) {
            const ReturnRecord& record = rows.records[i];
            FillPayee(page, form, payees[i - first], record);
            for (const ReturnIncome& income : record.incomes) {
                sheet.add(income);
                grand.add(income);
            }
        }
        SetMoney(page, totalAmount, sheet.amount);
        SetMoney(page, totalTax, sheet.tax);
    }
    // The grand total appears only on the last sheet. With no records there are no sheets.
    if (!sheets.empty()) {
        Page& lastSheet = sheets.back();
        lastSheet.setText("grandTotal.label", "รวมยอดเงินได้และภาษีที่นำส่งทั้งสิ้น");
        SetMoney(lastSheet, "grandTotal.amount", grand.amount);
        SetMoney(lastSheet, "grandTotal.tax", grand.tax);
    }
    return sheets;
}

Page FrontPage(const ReturnRows& rows, const CompanyProfile& payer, const AttachmentSignature& signature)
{
    const ReturnFiling& filing = rows.filing;
    Page page(FrontPageLayout(filing.form));
    const std::string mark(kFrontPageMark);
    SetDigits(page, "payer.number.digit", rows.payerNumber, 13);
    SetDigits(page, "payer.branch.digit", BranchBoxes(rows.settings.branch), 5);
    page.setText("payer.name", CollapseSpaces(payer.Name));
    // The payer's one-line address is split here on every call. Its postal code goes one digit per
    // box.
    const PayeeAddress address = SplitPayeeAddress(payer.Address);
    page.setText("payer.building", address.building);
    page.setText("payer.room", address.room);
    page.setText("payer.floor", address.floor);
    page.setText("payer.village", address.village);
    page.setText("payer.houseNo", address.houseNo);
    page.setText("payer.moo", address.moo);
    page.setText("payer.soi", address.soi);
    page.setText("payer.street", address.street);
    page.setText("payer.tambon", address.tambon);
    page.setText("payer.amphur", address.amphur);
    page.setText("payer.province", address.province);
    SetDigits(page, "payer.postalCode.digit", address.postalCode, 5);

    // The month is marked by choosing the element named after the month's number, such as
    // "month3.mark".
    page.setText("month" + std::to_string(static_cast<unsigned>(filing.month.month())) + ".mark", mark);
    page.setText("year", std::to_string(static_cast<int>(filing.month.year()) + kBuddhistEraOffset));
    if (filing.additional > 0) {
        page.setText("filing.additional.mark", mark);
        page.setText("filing.additional.number", std::to_string(filing.additional));
    } else {
        page.setText("filing.normal.mark", mark);
    }
    // Each true entry i marks the box for section i + 1; false entries leave theirs blank.
    for (std::size_t i = 0; i < rows.settings.sections.size(); ++i)
        if (rows.settings.sections[i])
            page.setText("section" + std::to_string(i + 1) + ".mark", mark);

    // Mervane files the detail on the printed ใบแนบ that follow this page.
    page.setText("attachment.mark", mark);
    page.setText("attachment.payees", std::to_string(rows.records.size()));
    page.setText("attachment.sheets", std::to_string(SheetCount(rows)));

    const ReturnTotals totals = TotalsOf(rows);
    Satang withSurcharge;
    if (__builtin_add_overflow(totals.tax.value, filing.surcharge.value, &withSurcharge.value))
        throw Error("The amounts of the return add up to more than a total can hold");
    SetMoney(page, "summary.line1.amount", totals.amount);
    SetMoney(page, "summary.line2.amount", totals.tax);
    SetMoney(page, "summary.line3.amount", filing.surcharge);
    SetMoney(page, "summary.line4.amount", withSurcharge);

    page.setText("signature.name", signature.name);
    page.setText("signature.position", signature.position);
    SetFiled(page, signature.filed);
    return page;
}

std::vector<Page> ReturnPages(const ReturnRows& rows, const CompanyProfile& payer, const AttachmentSignature& signature)
{
    // With no records the return has no pages, not even a front page.
    if (rows.records.empty())
        return {};
    // The sheets are built first, so an overflow in their sums throws before the front page is
    // made. They are moved in after it.
    std::vector<Page> sheets = AttachmentSheets(rows, signature);
    std::vector<Page> pages;
    pages.reserve(sheets.size() + 1);
    pages.push_back(FrontPage(rows, payer, signature));
    std::move(sheets.begin(), sheets.end(), std::back_inserter(pages));
    return pages;
}

std::vector<std::string> CutReturnLines(const ReturnRows& rows, std::size_t page,
                                        const std::vector<std::string_view>& cutElements)
{
    // Page 0 is the front page and page n is sheet n - 1, matching the order ReturnPages returns.
    if (page > 0)
        return CutAttachmentLines(rows, page - 1, cutElements);
    const std::string where = std::string(rows.filing.form == ReturnForm::Pnd3 ? "ภ.ง.ด.3" : "ภ.ง.ด.53") + " หน้าแบบ: ";
    std::vector<std::string> lines;
    for (const std::string_view element : cutElements) {
        // "payer.name" is tested before the "payer." prefix, so only the name is reported as the
        // name. Every other payer element is reported as the address.
        const std::string field = element == "payer.name" ? "ชื่อผู้มีหน้าที่หักภาษี"
                                  : element.substr(0, 6) == "payer." ? "ที่อยู่ผู้มีหน้าที่หักภาษี"
                                  : element == "signature.name"     ? "ชื่อผู้จ่ายเงิน"
                                  : element == "signature.position" ? "ตำแหน่ง"
                                                                    : std::string(element);
        lines.push_back(where + field + "ยาวเกินช่อง พิมพ์ได้เพียงส่วนต้น");
    }
    return lines;
}

} // namespace mervane
