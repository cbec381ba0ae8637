// The monthly return's rows, their checks and the text file, without the
// register: certificates are given in as the register hands them out.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "model/Error.h"
#include "returns/ReturnFile.h"
#include "returns/ReturnRows.h"

namespace mervane {
namespace {

using std::chrono::year_month;

// Builds a date without checking it, so a case below can make one that does not exist, such as the
// 31st of a 30-day month.
std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

// Every source below files for this month; paid dates outside it are left out of the rows or fail
// the checks.
constexpr year_month kMonth = std::chrono::year{2026} / std::chrono::month{9};

// One payee of each form, paid in September 2026 (2569), with numbers whose
// check digits are right.
Certificate Individual(std::int32_t book, std::int32_t run)
{
    // A certificate with one income line, in slot 14. Amounts are baht as double and the rows turn
    // them into satang: 12000.0 becomes 1200000.
    Certificate c;
    c.BookNo = book;
    c.RunNo = run;
    c.PayeeName = "นายสมชาย ใจดี";
    c.PayeeAddress = "12 ถนนบางนา-ตราด แขวงบางนา เขตบางนา กรุงเทพมหานคร 10260";
    // Written with hyphens; the rows carry it as 13 bare digits.
    c.PayeeTaxNo = "1-1037-00123-45-8";
    c.DateOut = Ymd(2026, 9, 10);
    c.TaxType = 4;
    c.PayerCondition = 1;
    c.slot(14) = {Ymd(2026, 9, 10), 12000.0, 600.0, "ค่าเช่าบ้าน"};
    return c;
}

ReturnSource Source(ReturnForm form, std::vector<Certificate> certificates)
{
    // A source that passes every check; the user id is filled because an empty one fails.
    ReturnSource s;
    s.filing.form = form;
    s.filing.month = kMonth;
    s.payer = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105561000003", ""};
    s.settings.userId = "REG0001";
    s.certificates = std::move(certificates);
    return s;
}

// The surcharge as the clerk writes it, in the window or on the command line.
TEST(ReturnSurcharge, ReadsBahtAndSatangAndNothingElse)
{
    // nullopt means the text is refused.
    struct Case {
        const char* text;
        std::optional<Satang> surcharge;
    };
    // Blank text means no surcharge, and commas group thousands. A point needs digits on both
    // sides and at most two after it. Fifteen whole digits is the limit, so 999999999999999.99 is
    // read and 1000000000000000 is not.
    const Case cases[] = {
        {"", Satang{0}},
        {"  ", Satang{0}},
        {"12.50", Satang{1250}},
        {" 12.5 ", Satang{1250}},
        {"1,250", Satang{125000}},
        {"1,250.05", Satang{125005}},
        {"0", Satang{0}},
        {"999999999999999.99", Satang{99999999999999999}},
        {"1000000000000000", std::nullopt},
        {"12.", std::nullopt},
        {".5", std::nullopt},
        {"12.505", std::nullopt},
        {"-1", std::nullopt},
        {"12 บาท", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.surcharge, ParseSurcharge(c.text));
    }
}

TEST(ReturnRate, WorksOutTheRateAndTakesTheOfficialOneWhereTheTaxAgrees)
{
    // Rates are in hundredths of a percent: 300 is 3.00%.
    struct Case {
        const char* name;
        std::int64_t amount;
        std::int64_t tax;
        std::optional<int> rate;
    };
    // The tax need not be exact: 5% of 1234567 is 61728.35, withheld as 61728, and still gives
    // 500. A rate may also fall between whole ones: 2500 on 100000 gives 250.
    const Case cases[] = {
        {"three percent exactly", 1000000, 30000, 300},
        {"0.75 on crops", 100000, 750, 75},
        {"tax rounded at three percent", 33333, 1000, 300},
        {"a rate of its own", 10000, 333, 333},
        {"one satang on a baht", 100, 1, 100},
        {"one satang on half a baht is two percent", 50, 1, 200},
        {"one and a half", 1000, 15, 150},
        {"five percent rounded down", 1234567, 61728, 500},
        {"halfway between two and three is neither", 100000, 2500, 250},
        {"ten percent", 500000, 50000, 1000},
        {"fifteen percent", 200000, 30000, 1500},
        {"nothing paid, nothing withheld", 0, 0, 0},
        {"nothing paid, tax withheld", 0, 100, std::nullopt},
        {"a negative amount", -1000, 30, std::nullopt},
        {"tax above the amount", 100, 20000, std::nullopt},
        {"at the amount limit", 99999999999999999, 2999999999999999, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's amount times 10000 would not fit in std::int64_t, yet the rate must come
        // out as 300. A negative amount, tax above the amount, or tax on a zero amount gives
        // nullopt.
        EXPECT_EQ(c.rate, WithholdingRate(Satang{c.amount}, Satang{c.tax}));
    }
}

TEST(ReturnRows, TakesTheMonthsLinesInBookAndNumberOrder)
{
    // Certificates are given out of order; rows follow book, then run, so book 1 run 7 comes
    // before book 2 run 1.
    Certificate later = Individual(2, 1);
    Certificate many = Individual(1, 7);
    // Empties slot 14 so this certificate has only the lines set below.
    many.slot(14) = {};
    many.slot(2) = {Ymd(2026, 9, 1), 1000.0, 30.0, {}};
    // A line without a date takes the certificate's DateOut, so it counts in September.
    many.slot(3) = {std::nullopt, 2000.0, 60.0, {}}; // paid on the certificate's date
    many.slot(4) = {Ymd(2026, 9, 2), 100.0, 1.0, {}};
    many.slot(5) = {Ymd(2026, 8, 31), 500.0, 50.0, {}}; // another month's
    // Its income type is trimmed and its spaces are collapsed.
    many.slot(8) = {Ymd(2026, 9, 3), 700.0, 70.0, "  ร้อยละ   10 "};
    many.slot(15) = {Ymd(2026, 9, 30), 900.0, 27.0, ""};
    Certificate otherForm = Individual(1, 1);
    // A different TaxType keeps this certificate out of a ภ.ง.ด.3 return.
    otherForm.TaxType = 7;
    Certificate otherMonth = Individual(1, 2);
    otherMonth.slot(14).Date = Ymd(2026, 10, 1);

    const ReturnRows rows = BuildReturnRows(Source(ReturnForm::Pnd3, {later, otherForm, many, otherMonth}));
    ASSERT_EQ(3u, rows.records.size());
    EXPECT_EQ("0105561000003", rows.payerNumber);
    struct Expected {
        int seq;
        std::int32_t run;
        std::vector<int> slots;
    };
    // Five lines from one certificate fill two records, three lines and then two; Seq counts
    // records from 1 across the return.
    const Expected expected[] = {{1, 7, {2, 3, 4}}, {2, 7, {8, 15}}, {3, 1, {14}}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ReturnRecord& r = rows.records[i];
        EXPECT_EQ(expected[i].seq, r.seq);
        EXPECT_EQ(expected[i].run, r.runNo);
        std::vector<int> slots;
        for (const ReturnIncome& in : r.incomes)
            slots.push_back(in.slot);
        EXPECT_EQ(expected[i].slots, slots);
        EXPECT_EQ("1103700123458", r.payeeNumber);
    }
    const std::vector<ReturnIncome>& first = rows.records[0].incomes;
    // A line with an empty or missing type gets a name chosen by its slot, as slots 2, 4 and 15
    // show here.
    EXPECT_EQ("ค่าธรรมเนียม ค่านายหน้า", first[0].incomeType);
    // Slot 3 had no date and took the certificate's.
    EXPECT_EQ(DateValue(Ymd(2026, 9, 10)), first[1].paidDate);
    EXPECT_EQ("ดอกเบี้ย", first[2].incomeType);
    EXPECT_EQ("ร้อยละ 10", rows.records[1].incomes[0].incomeType);
    EXPECT_EQ("เงินได้อื่นๆ", rows.records[1].incomes[1].incomeType);
    EXPECT_EQ("ค่าเช่าบ้าน", rows.records[2].incomes[0].incomeType);
    const ReturnTotals totals = TotalsOf(rows);
    // Totals are in satang and skip the August line and the other certificates: 1,670,000 satang
    // of income and 78,800 of tax.
    EXPECT_EQ(100000 + 200000 + 10000 + 70000 + 90000 + 1200000, totals.amount.value);
    EXPECT_EQ(3000 + 6000 + 100 + 7000 + 2700 + 60000, totals.tax.value);
}

TEST(ReturnRows, TheClerksPartsTakeThePlaceOfTheSplit)
{
    // A correction keyed by the payee's number replaces the parts split from name and address as a
    // whole, empty fields included.
    ReturnSource source = Source(ReturnForm::Pnd3, {Individual(1, 1)});
    PayeeParts corrected{{"นาย", "สมชาย", "ใจดีมาก"}, {}};
    corrected.address.houseNo = "12-1";
    corrected.address.amphur = "บางนา";
    source.corrections["1103700123458"] = corrected;
    EXPECT_EQ(corrected, BuildReturnRows(source).records.at(0).payee);
}

// The department's field rules, each broken once on a return that passes.
TEST(ReturnChecks, HoldsEveryFieldToTheDepartmentsRules)
{
    // Payee failures are prefixed with book/run and the payee's name; payer failures carry the
    // payer label.
    const std::string who = "1/1 นายสมชาย ใจดี: ";
    const std::string payer = "ผู้จ่ายเงิน: ";
    // A hundred Thai letters take 300 bytes in UTF-8, so the limit is counted in characters, not
    // bytes.
    std::string thai100;
    for (int i = 0; i < 100; ++i)
        thai100 += "ก";
    struct Case {
        const char* name;
        ReturnForm form;
        std::function<void(ReturnRows&)> change;
        std::vector<std::string> failures;
    };
    // These return references, so each change edits the built rows in place.
    const auto record = [](ReturnRows& r) -> ReturnRecord& { return r.records.at(0); };
    const auto income = [](ReturnRows& r) -> ReturnIncome& { return r.records.at(0).incomes.at(0); };
    const auto address = [](ReturnRows& r) -> PayeeAddress& { return r.records.at(0).payee.address; };
    const Case cases[] = {
        {"a sound return", ReturnForm::Pnd3, [](ReturnRows&) {}, {}},
        {"the payer's check digit",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.payerNumber = "0105561000004"; },
         {payer + "NID (เลขประจำตัวผู้เสียภาษีของผู้จ่าย) 0105561000004 เลขตรวจสอบหลักสุดท้ายไม่ถูกต้อง"}},
        {"the payee's check digit",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payeeNumber = "1103700123459"; },
         {who + "PIN (เลขประจำตัวผู้มีเงินได้) 1103700123459 เลขตรวจสอบหลักสุดท้ายไม่ถูกต้อง"}},
        {"a payee number of twelve digits",
         ReturnForm::Pnd53,
         [&](ReturnRows& r) { record(r).payeeNumber = "110370012345"; },
         {who + "NID (เลขประจำตัวผู้มีเงินได้) \"110370012345\" ไม่ใช่เลข 13 หลัก"}},
        {"no payee number",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payeeNumber.clear(); },
         {who + "PIN (เลขประจำตัวผู้มีเงินได้) ว่างอยู่ ต้องเป็นเลข 13 หลัก"}},
        {"a slash in the house number",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { address(r).houseNo = "123/45"; },
         {who + "ADD_NO (เลขที่) มีอักขระต้องห้าม \"/\""}},
        {"a comma and quotes in the name",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payee.name.firstName = "สม,ชาย \"ชาย\""; },
         {who + "FNAME (ชื่อ) มีอักขระต้องห้าม \",\" \"\"\""}},
        {"a control character",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payee.name.surname = "ใจ\x01ดี"; },
         {who + "SNAME (ชื่อสกุล) มีอักขระต้องห้าม อักขระควบคุม"}},
        {"a hundred Thai characters fit",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payee.name.firstName = thai100; },
         {}},
        {"a hundred and one do not",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payee.name.firstName = thai100 + "ข"; },
         {who + "FNAME (ชื่อ) ยาว 101 ตัวอักษร เกิน 100 ตัวอักษร"}},
        {"a house number of 21 characters",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { address(r).houseNo = std::string(21, '1'); },
         {who + "ADD_NO (เลขที่) ยาว 21 ตัวอักษร เกิน 20 ตัวอักษร"}},
        {"letters beyond Thai count one a letter",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) {
             // é is two bytes in UTF-8 yet counts as one character; the surname's Latin letters,
             // Thai digits and emoji raise nothing.
             std::string accented;
             for (int i = 0; i < 101; ++i)
                 accented += "é";
             record(r).payee.name.firstName = accented;
             record(r).payee.name.surname = "Café ๑๒ 😀";
         },
         {who + "FNAME (ชื่อ) ยาว 101 ตัวอักษร เกิน 100 ตัวอักษร"}},
        {"a byte that begins no character, and a control of Latin-1",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) {
             // 0xFF cannot start a UTF-8 sequence and U+0085 is a C1 control; both are reported as
             // control characters.
             record(r).payee.name.firstName = "สม\xFFชาย";
             record(r).payee.name.surname = "ใจ\u0085ดี";
         },
         {who + "FNAME (ชื่อ) มีอักขระต้องห้าม อักขระควบคุม", who + "SNAME (ชื่อสกุล) มีอักขระต้องห้าม อักขระควบคุม"}},
        {"a stray byte is refused and counts as a character",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { address(r).houseNo = std::string(20, '1') + "\x80"; },
         {who + "ADD_NO (เลขที่) มีอักขระต้องห้าม อักขระควบคุม", who + "ADD_NO (เลขที่) ยาว 21 ตัวอักษร เกิน 20 ตัวอักษร"}},
        {"no first name",
         ReturnForm::Pnd53,
         [&](ReturnRows& r) { record(r).payee.name.firstName.clear(); },
         {who + "FNAME (ชื่อ) ว่างอยู่ ต้องกรอก"}},
        {"ภ.ง.ด.3 needs district, province and postal code",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { address(r) = {}; },
         {who + "AMPHUR (อำเภอ/เขต) ว่างอยู่ ต้องกรอก", who + "PROVINCE (จังหวัด) ว่างอยู่ ต้องกรอก",
          who + "POSTAL_CODE (รหัสไปรษณีย์) ว่างอยู่ ต้องกรอก"}},
        {"ภ.ง.ด.53 does not", ReturnForm::Pnd53, [&](ReturnRows& r) { address(r) = {}; }, {}},
        {"a postal code of four digits",
         ReturnForm::Pnd53,
         [&](ReturnRows& r) { address(r).postalCode = "1026"; },
         {who + "POSTAL_CODE (รหัสไปรษณีย์) \"1026\" ต้องเป็นตัวเลขอารบิก 5 หลัก"}},
        {"a postal code in Thai digits",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { address(r).postalCode = "๑๐๒๖๐"; },
         {who + "POSTAL_CODE (รหัสไปรษณีย์) \"๑๐๒๖๐\" ต้องเป็นตัวเลขอารบิก 5 หลัก"}},
        {"no paid date",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).paidDate.reset(); },
         {who + "PAID_DATE1 (วันที่จ่าย บรรทัด 14) ว่างอยู่ ต้องกรอก"}},
        {"a date that does not exist",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).paidDate = Ymd(2026, 9, 31); },
         {who + "PAID_DATE1 (วันที่จ่าย บรรทัด 14) ไม่ใช่วันที่ที่มีอยู่จริง"}},
        {"a date in another month",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).paidDate = Ymd(2026, 10, 1); },
         {who + "PAID_DATE1 (วันที่จ่าย บรรทัด 14) 01/10/2569 ไม่อยู่ในเดือนที่ยื่น"}},
        {"fifteen whole digits",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) {
             // 99999999999999999 satang is 999999999999999.99 baht, fifteen whole digits; zero tax
             // and zero rate keep the other checks quiet.
             income(r).amount = Satang{99999999999999999};
             income(r).tax = Satang{0};
             income(r).rate = 0;
         },
         {}},
        {"sixteen whole digits",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) {
             // Ten to the seventeenth satang is sixteen whole digits of baht; it fails on the line
             // and again on the payer's total, which equals it.
             income(r).amount = Satang{100000000000000000};
             income(r).tax = Satang{0};
             income(r).rate = 0;
         },
         {who + "PAID_AMT1 (จำนวนเงินที่จ่าย บรรทัด 14) เกิน 15 หลักก่อนจุดทศนิยม",
          payer + "TOT_AMT (รวมยอดเงินได้) เกิน 15 หลักก่อนจุดทศนิยม"}},
        {"a negative amount",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).amount = Satang{-100}; },
         {who + "PAID_AMT1 (จำนวนเงินที่จ่าย บรรทัด 14) ติดลบ: แก้ยอดด้วยการยื่นเพิ่มเติม"}},
        {"no tax",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) {
             // With no tax the rate cannot be worked out, so both fields fail.
             income(r).tax.reset();
             income(r).rate.reset();
         },
         {who + "TAX_AMT1 (ภาษีที่หัก บรรทัด 14) ว่างอยู่ ต้องกรอก",
          who + "TAX_RATE1 (อัตราภาษี บรรทัด 14) คำนวณจากเงินได้และภาษีไม่ได้ ต้องกรอก"}},
        {"a rate above a hundred",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).rate = 10001; },
         {who + "TAX_RATE1 (อัตราภาษี บรรทัด 14) ต้องอยู่ระหว่าง 0.00 ถึง 100.00"}},
        {"no income type",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).incomeType.clear(); },
         {who + "INC_TYPE_PND1 (ประเภทเงินได้ บรรทัด 14) ว่างอยู่ ต้องกรอก"}},
        {"a slash in the income type",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).incomeType = "ค่าเช่า/บริการ"; },
         {who + "INC_TYPE_PND1 (ประเภทเงินได้ บรรทัด 14) มีอักขระต้องห้าม \"/\""}},
        {"a negative tax",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { income(r).tax = Satang{-5}; },
         {who + "TAX_AMT1 (ภาษีที่หัก บรรทัด 14) ติดลบ: แก้ยอดด้วยการยื่นเพิ่มเติม"}},
        {"condition (4)",
         ReturnForm::Pnd3,
         [&](ReturnRows& r) { record(r).payerCondition = 4; },
         {who
          + "PAY_CON1 (เงื่อนไข บรรทัด 14) เงื่อนไข (4) อื่นๆ ไม่มีรหัสในแบบ ต้องเลือก (1) หัก ณ ที่จ่าย (2) "
            "ออกให้ตลอดไป หรือ (3) ออกให้ครั้งเดียว"}},
        {"no condition",
         ReturnForm::Pnd53,
         [&](ReturnRows& r) { record(r).payerCondition = 0; },
         {who + "PAY_CON1 (เงื่อนไข บรรทัด 14) ยังไม่ได้เลือกเงื่อนไขการหักภาษี"}},
        {"a branch of five digits",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.settings.branch = "00000"; },
         {payer + "BRANCH_NO (สาขา) \"00000\" ต้องเป็นตัวเลข 6 หลัก"}},
        {"no department",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.settings.department.clear(); },
         {payer + "DEPT_NAME (แผนกที่นำส่ง) ว่างอยู่ ต้องกรอก"}},
        {"no section",
         ReturnForm::Pnd3,
         [](ReturnRows& r) {
             // Clears all three section boxes.
             r.settings.sections = {false, false, false};
         },
         {payer + "SECTION (นำส่งภาษีตาม) ต้องเลือกอย่างน้อยหนึ่งช่อง"}},
        {"a branch type of another letter",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.settings.branchType = "X"; },
         {payer + "BRANCH_TYPE (ประเภทสาขา) \"X\" ต้องเป็น V, S หรือว่าง"}},
        {"a hundredth additional filing",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.filing.additional = 100; },
         {payer + "FORM_TYPE (ยื่นเพิ่มเติมครั้งที่) 100 ต้องอยู่ระหว่าง 0 ถึง 99"}},
        {"no registration reference",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.settings.userId.clear(); },
         {payer + "USER_ID (เลขอ้างอิงการลงทะเบียน) ว่างอยู่ ต้องกรอก"}},
        {"a registration reference of 21 characters",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.settings.userId = std::string(21, 'R'); },
         {payer + "USER_ID (เลขอ้างอิงการลงทะเบียน) ยาว 21 ตัวอักษร เกิน 20 ตัวอักษร"}},
        {"a negative surcharge",
         ReturnForm::Pnd3,
         [](ReturnRows& r) { r.filing.surcharge = Satang{-1}; },
         {payer + "SUR_AMT (เงินเพิ่ม) ติดลบ: แก้ยอดด้วยการยื่นเพิ่มเติม"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TaxType is set to the case's form, since rows take only certificates of the chosen form.
        Certificate certificate = Individual(1, 1);
        certificate.TaxType = TaxTypeOf(c.form);
        ReturnRows rows = BuildReturnRows(Source(c.form, {certificate}));
        c.change(rows);
        // The expected failures are compared in order, so the order of the checks is part of the
        // result.
        EXPECT_EQ(c.failures, CheckReturn(rows));
    }
}

TEST(ReturnChecks, RefusesEveryForbiddenCharacter)
{
    // Each character is tried alone in the street, between Thai text; the message quotes it, curly
    // quotes included.
    for (const char* c : {"*", "+", "/", "\\", "!", "$", "%", "#", "&", "@", ",", "'", "\"", "|", "\u201C", "\u2019"}) {
        SCOPED_TRACE(c);
        ReturnRows rows = BuildReturnRows(Source(ReturnForm::Pnd3, {Individual(1, 1)}));
        rows.records[0].payee.address.street = std::string("บางนา") + c + "ตราด";
        EXPECT_EQ(
            std::vector<std::string>{"1/1 นายสมชาย ใจดี: STREET_NAME (ถนน) มีอักขระต้องห้าม \"" + std::string(c) + "\""},
            CheckReturn(rows));
    }
    // Full stops, hyphens and brackets are not forbidden.
    ReturnRows rows = BuildReturnRows(Source(ReturnForm::Pnd3, {Individual(1, 1)}));
    // Hyphens, full stops and brackets pass.
    rows.records[0].payee.address.street = "บางนา-ตราด (กม.3)";
    EXPECT_EQ(std::vector<std::string>{}, CheckReturn(rows));
}

TEST(ReturnRows, GivesTheConditionsCode)
{
    struct Case {
        int certificate;
        int file;
        int pnd3Sheet;
        int pnd53Sheet;
    };
    // Certificate conditions 1 to 3 keep their number in the file, while 4 and 0 have no code; the
    // ภ.ง.ด.53 sheet writes 3 as 2.
    const Case cases[] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 2}, {4, 0, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.certificate);
        EXPECT_EQ(c.file, PayCondition(c.certificate));
        EXPECT_EQ(c.pnd3Sheet, AttachmentCondition(ReturnForm::Pnd3, c.certificate));
        EXPECT_EQ(c.pnd53Sheet, AttachmentCondition(ReturnForm::Pnd53, c.certificate));
    }
}

// A house number with a slash is never written some other way on the quiet:
// the file is refused, and the clerk decides.
TEST(ReturnFile, WritesNothingWhileAFailureRemains)
{
    Certificate c = Individual(3, 9);
    // The split takes "12/3" as the house number, and condition 4 adds a second failure.
    c.PayeeAddress = "12/3 ถนนบางนา-ตราด แขวงบางนา เขตบางนา กรุงเทพมหานคร 10260";
    c.PayerCondition = 4;
    const ReturnRows rows = BuildReturnRows(Source(ReturnForm::Pnd3, {c}));
    std::string message;
    // If ReturnFileText returned instead of throwing, message would stay empty and the comparison
    // would fail.
    try {
        ReturnFileText(rows);
    } catch (const Error& e) {
        message = e.what();
    }
    // The Error carries every failure, one per line, in check order.
    EXPECT_EQ("3/9 นายสมชาย ใจดี: ADD_NO (เลขที่) มีอักขระต้องห้าม \"/\"\n"
              "3/9 นายสมชาย ใจดี: PAY_CON1 (เงื่อนไข บรรทัด 14) เงื่อนไข (4) อื่นๆ ไม่มีรหัสในแบบ ต้องเลือก (1) "
              "หัก ณ ที่จ่าย (2) ออกให้ตลอดไป หรือ (3) ออกให้ครั้งเดียว",
              message);
}

TEST(ReturnFile, WritesAmountsAndDatesAsTheFileHasThem)
{
    struct Case {
        std::int64_t satang;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0.00"}, Case{5, "0.05"}, Case{123450, "1234.50"}, Case{99999999999999999, "999999999999999.99"},
          Case{-5, "-0.05"}, Case{-123450, "-1234.50"}}) {
        SCOPED_TRACE(c.text);
        // Satang become baht with two decimals and no separators, with the minus before the whole:
        // -5 gives "-0.05".
        EXPECT_EQ(c.text, FileAmount(Satang{c.satang}));
    }
    // Day, month and year are written without separators, with the year in the Buddhist era: 2014
    // plus 543 is 2557.
    EXPECT_EQ("01012557", FileDate(Ymd(2014, 1, 1)));
    EXPECT_EQ("29022567", FileDate(Ymd(2024, 2, 29)));
    // A missing date is written as eight zeros.
    EXPECT_EQ("00000000", FileDate(std::nullopt));
}

TEST(ReturnFile, NamesTheFileAsTheDepartmentDoes)
{
    // The name needs no certificate; an unset branch is written as six zeros.
    ReturnSource source = Source(ReturnForm::Pnd53, {});
    EXPECT_EQ("PND53_0105561000003_000000_2569_09_00_00.txt", ReturnFileName(BuildReturnRows(source)));
    source.filing.form = ReturnForm::Pnd3;
    source.filing.additional = 2;
    source.settings.branch = "000012";
    source.filing.month = std::chrono::year{2027} / std::chrono::month{1};
    // The name is form, payer number, branch, Buddhist year, two-digit month and two-digit
    // additional filing number: 2027 gives 2570, and filing 2 gives "02".
    EXPECT_EQ("PND3_0105561000003_000012_2570_01_02_00.txt", ReturnFileName(BuildReturnRows(source)));
}

} // namespace
} // namespace mervane
