#pragma once
// The monthly return of tax withheld, ภ.ง.ด.3 or ภ.ง.ด.53, as rows built from
// the certificates the register holds: one detail record per certificate and
// up to three of its incomes, checked the way the Revenue Department checks
// the file before it takes it.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/Certificate.h"
#include "returns/PayeeSplit.h"

namespace mervane {

// The certificate's form box for each return: (4) ภ.ง.ด.3, (7) ภ.ง.ด.53.
int TaxTypeOf(ReturnForm form);

// What a payer files each month the same way, kept per payer.
struct ReturnSettings {
    std::string branch = "000000";
    std::string department = "สำนักงานใหญ่";
    // The front page's "นำส่งภาษีตาม" boxes (1) to (3): ม.3 เตรส, then
    // ม.48 ทวิ and ม.50 (3)(4)(5) on ภ.ง.ด.3, ม.65 จัตวา and ม.69 ทวิ on ภ.ง.ด.53.
    std::array<bool, 3> sections{true, false, false};
    bool largeTaxpayer = false;
    std::string branchType; // "V", "S" or empty
    std::string userId;     // the media registration reference
    // The position of who signs the return, under the payer's name in
    // brackets (ผู้จัดการ, กรรมการผู้จัดการ): one line, empty when not set.
    std::string signerPosition;
    bool operator==(const ReturnSettings&) const = default;
};

// What differs from one filing to the next.
struct ReturnFiling {
    ReturnForm form = ReturnForm::Pnd53;
    std::chrono::year_month month;
    int additional = 0; // 0 a normal filing, 1 to 99 the additional filing's number
    Satang surcharge;
};

// Rates in hundredths of a percent: 300 is 3.00 %.
inline constexpr std::array<int, 8> kOfficialRates{75, 100, 150, 200, 300, 500, 1000, 1500};

// The rate the tax was withheld at: tax / amount in percent to two decimals,
// or the nearest official rate when that gives the same tax to the satang.
// None when the amount is not positive, unless both are zero.
std::optional<int> WithholdingRate(Satang amount, Satang tax);

// The tax `rate` takes from `amount`, rounded half up to the satang.
Satang TaxAtRate(Satang amount, int rate);

// What the payment was, in Thai, for a line without a description.
std::string IncomeLineWording(int slot);

struct ReturnIncome {
    int slot = 0;
    DateValue paidDate;
    std::optional<int> rate;
    Satang amount;
    std::optional<Satang> tax; // none when the certificate left it blank
    std::string incomeType;
    bool operator==(const ReturnIncome&) const = default;
};

inline constexpr std::size_t kIncomesPerRecord = 3;

struct ReturnRecord {
    int seq = 0;
    std::int32_t bookNo = 0;
    std::int32_t runNo = 0;
    std::string payeeName;   // as the certificate has it, to name the payee in messages
    std::string payeeNumber; // as written, without spaces and dashes
    PayeeParts payee;
    int payerCondition = 0; // the certificate's (1) to (4), 0 for none chosen
    std::vector<ReturnIncome> incomes;
    bool operator==(const ReturnRecord&) const = default;
};

struct ReturnRows {
    ReturnFiling filing;
    std::string payerNumber;
    ReturnSettings settings;
    std::vector<ReturnRecord> records;
};

struct ReturnSource {
    ReturnFiling filing;
    CompanyProfile payer;
    ReturnSettings settings;
    // The latest issued versions, in any order; those of another form, and
    // their lines paid in another month, are left out.
    std::vector<Certificate> certificates;
    // The clerk's parts for a payee, by the payee's 13-digit number; they
    // take the place of the split.
    std::map<std::string, PayeeParts> corrections;
};

// A number as the files carry it: the spaces and dashes a clerk types dropped.
std::string BareNumber(const std::string& number);

ReturnRows BuildReturnRows(const ReturnSource& source);

// The surcharge as the clerk writes it: "12.50", "1,250", "0.5" (up to 15
// digits of baht and 2 of satang, commas between the digits left out);
// nothing written is none owed. None for any other text.
std::optional<Satang> ParseSurcharge(std::string_view text);

struct ReturnTotals {
    Satang amount;
    Satang tax;
    bool operator==(const ReturnTotals&) const = default;
};
// Of every income, exactly; a blank tax adds nothing.
ReturnTotals TotalsOf(const ReturnRows& rows);

// PAY_CON: the certificate's condition (1) to (3); 0 where it has none.
int PayCondition(int payerCondition);

// The condition as the printed ใบแนบ shows it: ใบแนบ ภ.ง.ด.53 has only
// 1 หัก ณ ที่จ่าย and 2 ออกภาษีให้, so a tax the payer bore once prints as 2
// there, while its file keeps 3.
int AttachmentCondition(ReturnForm form, int payerCondition);

// Every failure of the department's rules, one line each, naming the
// certificate (book/number), the payee and the field; empty when the file
// may be written.
std::vector<std::string> CheckReturn(const ReturnRows& rows);

} // namespace mervane
