/*
 * Builds the return's rows from certificates. BuildReturnRows keeps the certificates of the form's
 * tax type and orders them by book and run number. From each it keeps the income lines paid in the
 * filing month, and splits those lines into records of at most kIncomesPerRecord. Rates here are
 * in hundredths of a percent and amounts in satang, with products taken in 128 bits. The rate
 * work, surcharge parsing, totals and condition codes are shared by the checks, the file and the
 * attachment.
 */
#include "returns/ReturnRows.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "amounts/AmountText.h"
#include "amounts/IncomeRows.h"
#include "model/Error.h"

namespace mervane {

namespace {

// Amounts of fifteen whole digits times a rate of ten thousand outgrow 64 bits.
__extension__ typedef __int128 Wide;

// a / b rounded half up, for a >= 0 and b > 0.
Wide DivideHalfUp(Wide a, Wide b) { return (2 * a + b) / (2 * b); }

} // namespace

// The TaxType code a certificate of each form carries; BuildReturnRows keeps only certificates
// whose TaxType equals it.
int TaxTypeOf(ReturnForm form) { return form == ReturnForm::Pnd3 ? 4 : 7; }

// amount × rate / 10000, rounded half up: 100000 satang at 300 gives 3000 satang; 333 satang at
// 300 gives 99.9, rounded to 100, then 10 satang.
Satang TaxAtRate(Satang amount, int rate)
{
    const Wide tax = DivideHalfUp(static_cast<Wide>(amount.value) * rate, 10000);
    return Satang{static_cast<std::int64_t>(tax)};
}

// Zero income with zero tax is rate 0. Otherwise the rate is worked back as tax × 10000 / amount,
// rounded half up, and refused above 1000000. The official rate nearest to it wins only when
// TaxAtRate on that rate reproduces the tax to the satang; otherwise the worked rate is kept as it
// is. A none leads CheckReturn to ask for the rate, and CheckReturn refuses any rate above 10000.
std::optional<int> WithholdingRate(Satang amount, Satang tax)
{
    if (amount.value == 0 && tax.value == 0)
        return 0;
    if (amount.value <= 0 || tax.value < 0)
        return std::nullopt;
    const Wide worked = DivideHalfUp(static_cast<Wide>(tax.value) * 10000, amount.value);
    if (worked > 1000000)
        return std::nullopt;
    const int rate = static_cast<int>(worked);
    const int nearest = *std::min_element(kOfficialRates.begin(), kOfficialRates.end(),
                                          [&](int a, int b) { return std::abs(a - rate) < std::abs(b - rate); });
    return TaxAtRate(amount, nearest) == tax ? nearest : rate;
}

// Fixed wording for a slot's income type; every slot not listed, including any unknown number,
// gets the default.
std::string IncomeLineWording(int slot)
{
    switch (slot) {
    case 1:
        return "เงินเดือน ค่าจ้าง";
    case 2:
        return "ค่าธรรมเนียม ค่านายหน้า";
    case 3:
        return "ค่าแห่งลิขสิทธิ์";
    case 4:
        return "ดอกเบี้ย";
    case 14:
        return "เงินได้ตามคำสั่งมาตรา 3 เตรส";
    case 15:
        return "เงินได้อื่นๆ";
    default:
        return "เงินปันผล";
    }
}

// Commas are dropped anywhere, then spaces and tabs are trimmed from both ends; a blank text is
// zero. The baht part takes 1 to 15 digits; a point must be followed by one or two digits, and one
// digit means tenths. So "1,234.5" is 123450 satang, while "12.", ".5", "-1" and "1 000" are
// refused. Fifteen digits times 100 stays within 64 bits.
std::optional<Satang> ParseSurcharge(std::string_view text)
{
    std::string bare;
    for (const char c : text)
        if (c != ',')
            bare += c;
    const std::size_t first = bare.find_first_not_of(" \t");
    if (first == std::string::npos)
        return Satang{0};
    bare = bare.substr(first, bare.find_last_not_of(" \t") - first + 1);
    const std::size_t point = bare.find('.');
    const std::string baht = bare.substr(0, point);
    const std::string satang = point == std::string::npos ? std::string() : bare.substr(point + 1);
    const auto digits = [](const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (baht.empty() || baht.size() > 15 || !digits(baht) || !digits(satang) || satang.size() > 2
        || (point != std::string::npos && satang.empty()))
        return std::nullopt;
    return Satang{std::stoll(baht) * 100 + (satang.empty() ? 0 : std::stoi(satang) * (satang.size() == 1 ? 10 : 1))};
}

// Only spaces and hyphens are removed, so "0-1055-61000-00-3" becomes "0105561000003"; nothing is
// checked here.
std::string BareNumber(const std::string& number)
{
    std::string bare;
    for (char c : number)
        if (c != ' ' && c != '-')
            bare += c;
    return bare;
}

namespace {

// The tax number is preferred, and the ID number is used only when the tax number is empty after
// stripping.
std::string PayeeNumberOf(const Certificate& c)
{
    const std::string tax = BareNumber(c.PayeeTaxNo);
    return tax.empty() ? BareNumber(c.PayeeIdNo) : tax;
}

// False for no date, so a caller must test for a date first to tell "undated" from "another
// month".
bool InMonth(const DateValue& date, std::chrono::year_month month)
{
    return date && date->year() == month.year() && date->month() == month.month();
}

// The rate is derived only when a tax is present. The income type is the line's own description,
// with spaces collapsed, only where the slot takes a description and it is not blank; otherwise it
// is the slot's fixed wording.
ReturnIncome IncomeOf(int slot, const IncomeSlot& line, const DateValue& paid)
{
    ReturnIncome income;
    income.slot = slot;
    income.paidDate = paid;
    income.amount = AmountToSatang(*line.Amount);
    if (line.TaxAmount)
        income.tax = AmountToSatang(*line.TaxAmount);
    income.rate = income.tax ? WithholdingRate(income.amount, *income.tax) : std::nullopt;
    const std::string desp = CollapseSpaces(line.Desp);
    income.incomeType = slotInfo(slot).hasDesp && !desp.empty() ? desp : IncomeLineWording(slot);
    return income;
}

} // namespace

ReturnRows BuildReturnRows(const ReturnSource& source)
{
    ReturnRows rows;
    rows.filing = source.filing;
    rows.settings = source.settings;
    const std::string payerTax = BareNumber(source.payer.TaxNo);
    // The same fallback as for payees: the tax number first, then the ID number.
    rows.payerNumber = payerTax.empty() ? BareNumber(source.payer.IdNo) : payerTax;

    std::vector<const Certificate*> certificates;
    for (const Certificate& c : source.certificates)
        if (c.TaxType == TaxTypeOf(source.filing.form))
            certificates.push_back(&c);
    // Stable, so certificates with an equal book and run pair keep their source order.
    std::stable_sort(certificates.begin(), certificates.end(), [](const Certificate* a, const Certificate* b) {
        return std::pair(a->BookNo, a->RunNo) < std::pair(b->BookNo, b->RunNo);
    });
    rows.records.reserve(certificates.size());

    for (const Certificate* c : certificates) {
        std::vector<ReturnIncome> incomes;
        // Slots are walked in number order, so a record's lines follow slot order.
        for (int slot = 1; slot <= kSlotCount; ++slot) {
            const IncomeSlot& line = c->slot(slot);
            if (!IsRowCounted(line))
                continue;
            // A line without its own date takes the certificate's DateOut.
            const DateValue paid = line.Date ? line.Date : c->DateOut;
            // A line without any date belongs to no month; it is kept, for the
            // check to ask for its date, rather than lost from the return.
            if (paid && !InMonth(paid, source.filing.month))
                continue;
            incomes.push_back(IncomeOf(slot, line, paid));
        }
        // A certificate with no line for this month gives no record at all.
        if (incomes.empty())
            continue;
        ReturnRecord base;
        base.bookNo = c->BookNo;
        base.runNo = c->RunNo;
        base.payeeName = CollapseSpaces(c->PayeeName);
        base.payeeNumber = PayeeNumberOf(*c);
        base.payerCondition = c->PayerCondition;
        // A correction keyed by the payee number replaces both the name and address split for
        // every record of that payee.
        if (const auto found = source.corrections.find(base.payeeNumber); found != source.corrections.end())
            base.payee = found->second;
        else
            base.payee = {SplitPayeeName(c->PayeeName, source.filing.form), SplitPayeeAddress(c->PayeeAddress)};
        // Lines are cut into consecutive groups. With three a record, five lines give records of
        // three and two that share the book, run and payee parts.
        for (std::size_t first = 0; first < incomes.size(); first += kIncomesPerRecord) {
            const std::size_t last = std::min(incomes.size(), first + kIncomesPerRecord);
            // The last record takes the payee's parts; the others copy them.
            ReturnRecord record = last == incomes.size() ? std::move(base) : base;
            // seq counts from 1 across the whole return, in record order.
            record.seq = static_cast<int>(rows.records.size()) + 1;
            record.incomes.assign(std::make_move_iterator(incomes.begin() + static_cast<std::ptrdiff_t>(first)),
                                  std::make_move_iterator(incomes.begin() + static_cast<std::ptrdiff_t>(last)));
            rows.records.push_back(std::move(record));
        }
    }
    return rows;
}

// The sums are checked in 64 bits and throw Error on overflow. A missing tax counts as zero, and
// the surcharge is not included.
ReturnTotals TotalsOf(const ReturnRows& rows)
{
    ReturnTotals totals;
    for (const ReturnRecord& record : rows.records)
        for (const ReturnIncome& income : record.incomes) {
            if (__builtin_add_overflow(totals.amount.value, income.amount.value, &totals.amount.value)
                || __builtin_add_overflow(totals.tax.value, income.tax ? income.tax->value : 0, &totals.tax.value))
                throw Error("The amounts of the return add up to more than a total can hold");
        }
    return totals;
}

// Codes 1 to 3 pass through; any other value, such as 0 or 4, becomes 0.
int PayCondition(int payerCondition) { return payerCondition >= 1 && payerCondition <= 3 ? payerCondition : 0; }

// As PayCondition, except that on ภ.ง.ด.53 code 3 is printed as 2.
int AttachmentCondition(ReturnForm form, int payerCondition)
{
    const int code = PayCondition(payerCondition);
    return form == ReturnForm::Pnd53 && code == 3 ? 2 : code;
}

} // namespace mervane
