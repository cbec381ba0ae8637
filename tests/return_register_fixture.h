/*
 * Fills a CertificateRegister with a fixed set of certificates around September 2026 for one
 * payer, plus that payer's return settings and one payee's address correction. Issued builds each
 * bare certificate from kPayer with a fixed issue date. FillReturnRegister then sets its slots and
 * records it, sometimes first changing the date, the payer's number or how the running number is
 * reused. Besides the plain cases, some certificates are voided, recorded twice under one number,
 * tied to another payer's number, or dated outside the month.
 */
#pragma once
// The small register behind the monthly return's golden files, shared by the
// register's, the return window's and mervane-print's tests.
#include <chrono>
#include <string>

#include "register/Register.h"

namespace mervane::testing {

inline std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// The month the returns are filed for; Issued dates every certificate on its 15th.
inline constexpr std::chrono::year_month kSeptember = std::chrono::year{2026} / std::chrono::month{9};
// kPayer's tax number with its dashes taken out; the return settings are saved under this form.
inline const std::string kPayerNumber = "0105561000003";

inline const CompanyProfile kPayer{"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม แขวงสีลม เขตบางรัก กรุงเทพมหานคร 10500",
                                   "0-1055-61000-00-3", ""};

// Leaves every slot empty for the caller to fill. form goes into TaxType and condition into
// PayerCondition, which is 1 unless given; taxInWords is a bare dash.
inline IssuedCertificate Issued(std::int32_t book, std::int32_t run, int form, const std::string& name,
                                const std::string& number, const std::string& address, int condition = 1)
{
    IssuedCertificate i;
    Certificate& c = i.certificate;
    c.BookNo = book;
    c.RunNo = run;
    c.PayeeName = name;
    c.PayeeTaxNo = number;
    c.PayeeAddress = address;
    c.DateOut = Ymd(2026, 9, 15);
    c.TaxType = form;
    c.PayerCondition = condition;
    i.payer = kPayer;
    i.taxInWords = "-";
    return i;
}

// The small register behind the golden files: what belongs in September's
// returns of one payer, and what must stay out of them; the payer's settings
// and one payee's correction.
inline void FillReturnRegister(CertificateRegister& reg)
{
    IssuedCertificate rent =
        Issued(1, 1, 4, "นายสมชาย ใจดี", "1-1037-00123-45-8", "12 ถนนบางนา-ตราด แขวงบางนา เขตบางนา กรุงเทพมหานคร 10260");
    rent.certificate.slot(14) = {Ymd(2026, 9, 10), 12000.0, 600.0, "ค่าเช่าบ้าน"};
    reg.record(rent);

    IssuedCertificate four =
        Issued(1, 2, 4, "นางสาวสุดา  รักไทย", "3101200456789", "55 หมู่ 3 ตำบลบ้านใหม่ อำเภอเมือง จังหวัดเชียงใหม่ 50000", 2);
    four.certificate.slot(2) = {Ymd(2026, 9, 5), 5000.0, 150.0, {}};
    // A slot with an amount and a tax but no date.
    four.certificate.slot(4) = {std::nullopt, 1000.0, 10.0, {}};
    four.certificate.slot(14) = {Ymd(2026, 9, 20), 20000.0, 600.0, "ค่าจ้างทำของ"};
    four.certificate.slot(15) = {Ymd(2026, 9, 30), 3000.0, 60.0, "ค่าโฆษณา"};
    reg.record(four);

    IssuedCertificate voided = Issued(1, 3, 4, "นายยก เลิก", "3100100123451", "1 ถนนสีลม กรุงเทพมหานคร 10500");
    voided.certificate.slot(14) = {Ymd(2026, 9, 1), 100.0, 3.0, "ค่าบริการ"};
    // record hands back the stored entry, and markVoid takes its id, so the void falls on this
    // certificate, book 1 run 3.
    reg.markVoid(reg.record(voided).id);

    IssuedCertificate replaced = Issued(1, 4, 4, "นาย วิทยา สุขใจ", "1103700456121",
                                        "99/1 ซอยอารีย์ ถนนพหลโยธิน แขวงพญาไท เขตพญาไท กรุงเทพฯ 10400", 3);
    replaced.certificate.slot(14) = {Ymd(2026, 9, 12), 1000.0, 30.0, "ค่าบริการ"};
    reg.record(replaced);
    replaced.certificate.slot(14).Amount = 2000.0;
    replaced.certificate.slot(14).TaxAmount = 60.0;
    // The same book 1 and run 4 is recorded a second time with NumberReuse::Replace, the slot now
    // 2000.0 with 60.0 tax instead of 1000.0 with 30.0.
    reg.record(replaced, NumberReuse::Replace);

    IssuedCertificate otherPayer =
        Issued(2, 1, 4, "นายอื่น ผู้จ่าย", "1112034563562", "5 ถนนสาทร เขตสาทร กรุงเทพมหานคร 10120");
    // Only the payer's number changes, so this certificate no longer carries kPayerNumber.
    otherPayer.payer.TaxNo = "0105542001237";
    otherPayer.certificate.slot(14) = {Ymd(2026, 9, 1), 100.0, 3.0, "ค่าบริการ"};
    reg.record(otherPayer);

    IssuedCertificate transport = Issued(2, 2, 7, "บริษัท ตัวอย่างขนส่ง จำกัด", "0105538123455",
                                         "999 ถนนพระราม 9 แขวงห้วยขวาง เขตห้วยขวาง กรุงเทพมหานคร 10310");
    transport.certificate.slot(14) = {Ymd(2026, 9, 15), 25000.0, 250.0, "ค่าขนส่ง"};
    transport.certificate.slot(15) = {Ymd(2026, 9, 20), 10000.0, 500.0, "ค่าเช่าอาคาร"};
    reg.record(transport);

    IssuedCertificate october = Issued(2, 3, 4, "นายตุลา คม", "1112034563562", "5 ถนนสาทร เขตสาทร กรุงเทพมหานคร 10120");
    // Issued and paid on 1 October, outside kSeptember.
    october.certificate.DateOut = Ymd(2026, 10, 1);
    october.certificate.slot(14) = {Ymd(2026, 10, 1), 100.0, 3.0, "ค่าบริการ"};
    reg.record(october);

    IssuedCertificate paidLater =
        Issued(2, 4, 4, "นาง มาลี ศรีสุข", "1112034563562", "12 ม.4 ต.หนองปรือ อ.บางละมุง จ.ชลบุรี 20150");
    // Issued in August but paid on 2 September; the amounts carry satang, 1500.5 and 45.02.
    paidLater.certificate.DateOut = Ymd(2026, 8, 31);
    paidLater.certificate.slot(14) = {Ymd(2026, 9, 2), 1500.5, 45.02, "ค่าบริการ"};
    reg.record(paidLater);

    IssuedCertificate partnership = Issued(2, 5, 7, "ห้างหุ้นส่วนจำกัด รุ่งเรืองก่อสร้าง", "0105563004561",
                                           "45 หมู่ 1 ถนนมิตรภาพ ตำบลในเมือง อำเภอเมืองนครราชสีมา "
                                           "จังหวัดนครราชสีมา 30000",
                                           2);
    partnership.certificate.slot(2) = {Ymd(2026, 9, 25), 8000.0, 240.0, {}};
    reg.record(partnership);

    IssuedCertificate foundation =
        Issued(2, 6, 7, "มูลนิธิ เพื่อเด็กไทย", "0994000123451", "100 ถนนประชาอุทิศ แขวงบางมด เขตทุ่งครุ กรุงเทพมหานคร 10140");
    foundation.certificate.slot(14) = {Ymd(2026, 9, 28), 1000.0, 100.0, "ค่าบริการ"};
    reg.record(foundation);

    ReturnSettings settings;
    settings.userId = "REG0001";
    reg.saveReturnSettings(kPayerNumber, settings);
    // The clerk writes the house number without its slash.
    PayeeParts wittaya{{"นาย", "วิทยา", "สุขใจ"}, {}};
    wittaya.address.houseNo = "99 ห้อง 1";
    wittaya.address.soi = "อารีย์";
    wittaya.address.street = "พหลโยธิน";
    wittaya.address.tambon = "พญาไท";
    wittaya.address.amphur = "พญาไท";
    wittaya.address.province = "กรุงเทพมหานคร";
    wittaya.address.postalCode = "10400";
    // The correction is keyed by the payee number of the replaced certificate, book 1 run 4, and
    // splits its one-line address into parts.
    reg.savePayeeCorrection("1103700456121", wittaya);
}

} // namespace mervane::testing
