/*
 * Writes the return as the department's pipe-separated text. ReturnFileText first runs CheckReturn
 * and throws with every failure joined. Only then does it build the header record from the filing,
 * the settings and TotalsOf, and one detail record per ReturnRecord. Every field follows a '|'
 * after the record's kind letter, amounts and rates go through FileAmount, and dates go through
 * FileDate in the Buddhist year. ReturnFileName builds the file's name from the same filing
 * fields.
 */
#include "returns/ReturnFile.h"

#include <iterator>

#include "model/Error.h"

namespace mervane {

namespace {

// Zeros pad on the left; a longer value is kept whole: Digits(7, 2) is "07", Digits(123, 2) is
// "123".
std::string Digits(unsigned value, int width)
{
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width - static_cast<int>(text.size())), '0');
    return text;
}

std::string TaxTypeName(ReturnForm form) { return form == ReturnForm::Pnd3 ? "PND3" : "PND53"; }

std::string BuddhistYear(std::chrono::year_month month)
{
    return std::to_string(static_cast<int>(month.year()) + kBuddhistEraOffset);
}

// A rate in hundredths of a percent is written as an amount: 300 gives "3.00", 75 gives "0.75".
std::string Rate(int rate) { return FileAmount(Satang{rate}); }

class Record {
public:
    explicit Record(const char* kind) : text_(kind) { text_.reserve(512); }
    // Each field adds '|' before it, so an empty field still keeps its place: "D" then "" gives
    // "D|".
    Record& operator<<(const std::string& field)
    {
        text_ += '|';
        text_ += field;
        return *this;
    }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace

std::string FileAmount(Satang amount)
{
    // Written from the last digit into a buffer: three amounts on each of
    // thousands of records.
    std::uint64_t magnitude = amount.magnitude();
    char text[32];
    char* start = std::end(text);
    for (int i = 0; i < 2; ++i, magnitude /= 10)
        *--start = static_cast<char>('0' + magnitude % 10);
    *--start = '.';
    do {
        *--start = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (amount.value < 0)
        *--start = '-';
    return std::string(start, std::end(text));
}

std::string FileDate(const DateValue& date)
{
    if (!date)
        return "00000000";
    return Digits(static_cast<unsigned>(date->day()), 2) + Digits(static_cast<unsigned>(date->month()), 2)
           + Digits(static_cast<unsigned>(static_cast<int>(date->year()) + kBuddhistEraOffset), 4);
}

std::string ReturnFileText(const ReturnRows& rows)
{
    if (const std::vector<std::string> failures = CheckReturn(rows); !failures.empty()) {
        std::string message;
        for (const std::string& line : failures)
            message += (message.empty() ? "" : "\n") + line;
        throw Error(message);
    }
    const ReturnFiling& filing = rows.filing;
    const ReturnSettings& s = rows.settings;
    // CheckReturn already bounds each amount but not the sums; TotalsOf throws Error if they
    // overflow 64 bits.
    const ReturnTotals totals = TotalsOf(rows);
    const bool pnd3 = filing.form == ReturnForm::Pnd3;
    const auto flag = [](bool on) { return std::string(on ? "1" : "0"); };

    Record header("H");
    // The header's grand tax is the tax total plus the surcharge, the same sum that CheckReturn's
    // GTOT_TAX check bounds.
    header << "0000" << rows.payerNumber << s.branch << "1" << TaxTypeName(filing.form) << rows.payerNumber << s.branch
           << s.department << flag(s.sections[0]) << flag(s.sections[1]) << flag(s.sections[2]) << flag(s.largeTaxpayer)
           << Digits(static_cast<unsigned>(filing.month.month()), 2) << BuddhistYear(filing.month) << s.branchType
           << Digits(static_cast<unsigned>(filing.additional), 2) << std::to_string(rows.records.size())
           << FileAmount(totals.amount) << FileAmount(totals.tax) << FileAmount(filing.surcharge)
           << FileAmount(Satang{totals.tax.value + filing.surcharge.value}) << "0.00" << s.userId << "1";

    // CR LF is put before each detail record, so the file ends without one.
    std::string text = "\xEF\xBB\xBF" + header.text();
    text.reserve(text.size() + rows.records.size() * 512);
    for (const ReturnRecord& r : rows.records) {
        const PayeeParts& p = r.payee;
        Record d("D");
        // ภ.ง.ด.3 asks for "-" where a payee has no title.
        const std::string title = pnd3 && p.name.title.empty() ? "-" : p.name.title;
        d << std::to_string(r.seq) << s.branch << r.payeeNumber << "0000000000" << title << p.name.firstName
          << (pnd3 ? p.name.surname : std::string());
        // Every record writes the same number of income groups. Unused groups take a zero date,
        // zero amounts, and an empty type and condition. The checks already require a rate and a
        // tax on every line, so both are set.
        for (std::size_t i = 0; i < kIncomesPerRecord; ++i) {
            if (i < r.incomes.size()) {
                const ReturnIncome& in = r.incomes[i];
                d << FileDate(in.paidDate) << Rate(*in.rate) << FileAmount(in.amount) << FileAmount(*in.tax)
                  << in.incomeType << std::to_string(PayCondition(r.payerCondition));
            } else {
                d << "00000000"
                  << "0.00"
                  << "0.00"
                  << "0.00"
                  << ""
                  << "";
            }
        }
        const PayeeAddress& a = p.address;
        d << a.building << a.room << a.floor << a.village << a.houseNo << a.moo << a.soi << a.street << a.tambon
          << a.amphur << a.province << a.postalCode;
        text += "\r\n";
        text += d.text();
    }
    return text;
}

std::string ReturnFileName(const ReturnRows& rows)
{
    // Form, payer, branch, Buddhist year, two-digit month, two-digit additional count, then a
    // fixed "_00".
    return (rows.filing.form == ReturnForm::Pnd3 ? "PND3_" : "PND53_") + rows.payerNumber + "_" + rows.settings.branch
           + "_" + BuddhistYear(rows.filing.month) + "_" + Digits(static_cast<unsigned>(rows.filing.month.month()), 2)
           + "_" + Digits(static_cast<unsigned>(rows.filing.additional), 2) + "_00.txt";
}

} // namespace mervane
