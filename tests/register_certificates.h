#pragma once
// Certificates as the register receives them, shared by the register's tests,
// its crash-test child and its benchmarks.
#include <chrono>
#include <string>

#include "register/Register.h"

namespace mervane::testing {

inline std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// A small certificate: one salary line, a payee of its own per number.
inline IssuedCertificate SmallIssued(std::int32_t book, std::int32_t run, const std::string& payee = "บริษัท ทดสอบ จำกัด")
{
    IssuedCertificate i;
    Certificate& c = i.certificate;
    c.BookNo = book;
    c.RunNo = run;
    c.PayeeName = payee;
    c.PayeeAddress = "99 ถนนสุขุมวิท กรุงเทพมหานคร";
    c.PayeeTaxNo = "0105512345678";
    c.DateOut = Ymd(2026, 1, 31);
    c.TaxType = 7;
    c.PayerCondition = 1;
    c.slot(1) = {Ymd(2026, 1, 31), 15000.0, 450.0, {}};
    i.payer = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", ""};
    i.amountTotal = Satang{1500000};
    i.taxTotal = Satang{45000};
    i.taxInWords = "สี่ร้อยห้าสิบบาทถ้วน";
    return i;
}

// Every field filled: all fifteen slots, Thai texts, amounts at the fields'
// limit, negatives, and slots with a date or a description but no amount.
inline IssuedCertificate FullIssued()
{
    IssuedCertificate i;
    Certificate& c = i.certificate;
    c.BookNo = 12;
    c.RunNo = 345;
    c.PayeeName = "นางสาว ฐิติรัตน์ ศรีสุข, \"ร้านค้า\"";
    c.PayeeAddress = "๑๒๓/๔ หมู่ ๕ ตำบลในเมือง อำเภอเมือง จังหวัดขอนแก่น 40000";
    c.PayeeTaxNo = "3-4012-00345-67-8";
    c.PayeeIdNo = "3401200345678";
    c.DateOut = Ymd(2026, 2, 28);
    c.TaxType = 3;
    c.PayerCondition = 4;
    c.ConditionText = "ออกให้ตลอดไป";
    for (int n = 1; n <= kSlotCount; ++n)
        c.slot(n) = {Ymd(2026, 1, static_cast<unsigned>(n)), 1000.0 * n + 0.25, 30.0 * n + 0.01, {}};
    c.slot(1).Amount = 9999999999999.99;
    c.slot(1).TaxAmount = 999999999999.99;
    c.slot(2).Amount = -1234.5;
    c.slot(3).TaxAmount = std::nullopt;                            // a counted line without tax
    c.slot(4).Date = std::nullopt;                                 // no date
    c.slot(5) = {Ymd(2026, 1, 5), std::nullopt, std::nullopt, {}}; // a date alone
    c.slot(6) = {};                                                // nothing at all
    c.slot(7).Amount = 0.0;
    c.slot(8).Desp = "ร้อยละ ๑๐";
    c.slot(13).Desp = "อื่น ๆ";
    c.slot(14).Desp = "ค่าโฆษณา";
    c.slot(15) = {std::nullopt, std::nullopt, std::nullopt, "ค่าบริการ"}; // a description alone
    i.payer = {"บริษัท เมอร์เวน จำกัด", "๑ ถนนพระราม ๔\nกรุงเทพฯ", "0105500000001", "1100100200300"};
    i.amountTotal = Satang{999999999999999 + 100000};
    i.taxTotal = std::nullopt;
    i.taxInWords = "";
    return i;
}

// Whose drafts register_recorder saves.
inline constexpr const char* kKillDraftOwner = "/kill-test/COMP.TXT";

} // namespace mervane::testing
