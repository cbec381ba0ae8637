// What the register gives the monthly return: the certificates of a payer's
// month, the clerk's corrections to payees and the payer's filing settings;
// and the files a small register makes, byte for byte.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "register/Register.h"
#include "returns/ReturnFile.h"
#include "test_support.h"

namespace mervane {
namespace {

using std::chrono::year_month;

std::chrono::year_month_day Ymd(int y, unsigned m, unsigned d)
{
    return std::chrono::year{y} / std::chrono::month{m} / std::chrono::day{d};
}

constexpr year_month kSeptember = std::chrono::year{2026} / std::chrono::month{9};
const std::string kPayerNumber = "0105561000003";

const CompanyProfile kPayer{"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม แขวงสีลม เขตบางรัก กรุงเทพมหานคร 10500", "0-1055-61000-00-3", ""};

IssuedCertificate Issued(std::int32_t book, std::int32_t run, int form, const std::string& name,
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RegisterReturns : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    std::string path() const { return (dir_.path() + "/register.sqlite").toStdString(); }

    // The small register behind the golden files: what belongs in
    // September's returns of one payer, and what must stay out of them.
    void fill(CertificateRegister& reg)
    {
        IssuedCertificate rent = Issued(1, 1, 4, "นายสมชาย ใจดี", "1-1037-00123-45-8",
                                        "12 ถนนบางนา-ตราด แขวงบางนา เขตบางนา กรุงเทพมหานคร 10260");
        rent.certificate.slot(14) = {Ymd(2026, 9, 10), 12000.0, 600.0, "ค่าเช่าบ้าน"};
        reg.record(rent);

        IssuedCertificate four =
            Issued(1, 2, 4, "นางสาวสุดา  รักไทย", "3101200456789", "55 หมู่ 3 ตำบลบ้านใหม่ อำเภอเมือง จังหวัดเชียงใหม่ 50000", 2);
        four.certificate.slot(2) = {Ymd(2026, 9, 5), 5000.0, 150.0, {}};
        four.certificate.slot(4) = {std::nullopt, 1000.0, 10.0, {}};
        four.certificate.slot(14) = {Ymd(2026, 9, 20), 20000.0, 600.0, "ค่าจ้างทำของ"};
        four.certificate.slot(15) = {Ymd(2026, 9, 30), 3000.0, 60.0, "ค่าโฆษณา"};
        reg.record(four);

        IssuedCertificate voided = Issued(1, 3, 4, "นายยก เลิก", "3100100123451", "1 ถนนสีลม กรุงเทพมหานคร 10500");
        voided.certificate.slot(14) = {Ymd(2026, 9, 1), 100.0, 3.0, "ค่าบริการ"};
        reg.markVoid(reg.record(voided).id);

        IssuedCertificate replaced = Issued(1, 4, 4, "นาย วิทยา สุขใจ", "1103700456121",
                                            "99/1 ซอยอารีย์ ถนนพหลโยธิน แขวงพญาไท เขตพญาไท กรุงเทพฯ 10400", 3);
        replaced.certificate.slot(14) = {Ymd(2026, 9, 12), 1000.0, 30.0, "ค่าบริการ"};
        reg.record(replaced);
        replaced.certificate.slot(14).Amount = 2000.0;
        replaced.certificate.slot(14).TaxAmount = 60.0;
        reg.record(replaced, NumberReuse::Replace);

        IssuedCertificate otherPayer =
            Issued(2, 1, 4, "นายอื่น ผู้จ่าย", "1112034563562", "5 ถนนสาทร เขตสาทร กรุงเทพมหานคร 10120");
        otherPayer.payer.TaxNo = "0105542001237";
        otherPayer.certificate.slot(14) = {Ymd(2026, 9, 1), 100.0, 3.0, "ค่าบริการ"};
        reg.record(otherPayer);

        IssuedCertificate transport = Issued(2, 2, 7, "บริษัท ตัวอย่างขนส่ง จำกัด", "0105538123455",
                                             "999 ถนนพระราม 9 แขวงห้วยขวาง เขตห้วยขวาง กรุงเทพมหานคร 10310");
        transport.certificate.slot(14) = {Ymd(2026, 9, 15), 25000.0, 250.0, "ค่าขนส่ง"};
        transport.certificate.slot(15) = {Ymd(2026, 9, 20), 10000.0, 500.0, "ค่าเช่าอาคาร"};
        reg.record(transport);

        IssuedCertificate october =
            Issued(2, 3, 4, "นายตุลา คม", "1112034563562", "5 ถนนสาทร เขตสาทร กรุงเทพมหานคร 10120");
        october.certificate.DateOut = Ymd(2026, 10, 1);
        october.certificate.slot(14) = {Ymd(2026, 10, 1), 100.0, 3.0, "ค่าบริการ"};
        reg.record(october);

        IssuedCertificate paidLater =
            Issued(2, 4, 4, "นาง มาลี ศรีสุข", "1112034563562", "12 ม.4 ต.หนองปรือ อ.บางละมุง จ.ชลบุรี 20150");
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
        reg.savePayeeCorrection("1103700456121", wittaya);
    }

    ReturnRows rows(const CertificateRegister& reg, ReturnForm form, int additional, Satang surcharge)
    {
        ReturnSource source;
        source.filing = {form, kSeptember, additional, surcharge};
        source.payer = kPayer;
        source.settings = reg.returnSettings(kPayerNumber).value();
        for (const IssuedCertificate& issued : reg.returnCertificates(kPayerNumber, TaxTypeOf(form), kSeptember))
            source.certificates.push_back(issued.certificate);
        source.corrections = reg.payeeCorrections();
        return BuildReturnRows(source);
    }

    QTemporaryDir dir_;
};

TEST_F(RegisterReturns, GivesTheLatestIssuedVersionsOfThePayersMonth)
{
    CertificateRegister reg(path());
    fill(reg);
    struct Case {
        const char* name;
        std::string payer;
        int form;
        year_month month;
        std::vector<std::pair<std::int32_t, std::int32_t>> numbers;
    };
    const Case cases[] = {
        {"ภ.ง.ด.3 of September", kPayerNumber, 4, kSeptember, {{1, 1}, {1, 2}, {1, 4}, {2, 4}}},
        {"ภ.ง.ด.53 of September", kPayerNumber, 7, kSeptember, {{2, 2}, {2, 5}, {2, 6}}},
        {"the certificate's date alone", kPayerNumber, 4, std::chrono::year{2026} / std::chrono::month{8}, {{2, 4}}},
        {"October", kPayerNumber, 4, std::chrono::year{2026} / std::chrono::month{10}, {{2, 3}}},
        {"another payer", "0105542001237", 4, kSeptember, {{2, 1}}},
        {"a payer with no certificate", "0105538123455", 4, kSeptember, {}},
        {"another form", kPayerNumber, 3, kSeptember, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::int32_t, std::int32_t>> numbers;
        for (const IssuedCertificate& i : reg.returnCertificates(c.payer, c.form, c.month))
            numbers.emplace_back(i.certificate.BookNo, i.certificate.RunNo);
        EXPECT_EQ(c.numbers, numbers);
    }
    // The reprint, not the version it replaced.
    const auto september = reg.returnCertificates(kPayerNumber, 4, kSeptember);
    EXPECT_EQ(2000.0, september.at(2).certificate.slot(14).Amount);
}

TEST_F(RegisterReturns, KeepsTheClerksCorrectionsAndSettings)
{
    PayeeParts parts{{"บริษัท", "สยาม จำกัด", ""}, {}};
    parts.address.building = "สยามทาวเวอร์";
    parts.address.houseNo = "1";
    parts.address.postalCode = "10330";
    ReturnSettings settings;
    settings.branch = "000012";
    settings.department = "ฝ่ายบัญชี";
    settings.sections = {false, true, true};
    settings.largeTaxpayer = true;
    settings.branchType = "V";
    settings.userId = "U-12";
    {
        CertificateRegister reg(path());
        EXPECT_EQ(std::nullopt, reg.returnSettings(kPayerNumber));
        EXPECT_TRUE(reg.payeeCorrections().empty());
        reg.savePayeeCorrection("0105538123455", {});
        reg.savePayeeCorrection("0105538123455", parts);
        reg.savePayeeCorrection("1103700123458", {{"นาย", "ก", "ข"}, {}});
        reg.saveReturnSettings(kPayerNumber, ReturnSettings{});
        reg.saveReturnSettings(kPayerNumber, settings);
    }
    CertificateRegister reg(path());
    const std::map<std::string, PayeeParts> corrections = reg.payeeCorrections();
    ASSERT_EQ(2u, corrections.size());
    EXPECT_EQ(parts, corrections.at("0105538123455"));
    EXPECT_EQ(settings, reg.returnSettings(kPayerNumber));
    EXPECT_EQ(std::nullopt, reg.returnSettings("0105538123455"));
    reg.clearPayeeCorrection("1103700123458");
    EXPECT_EQ(1u, reg.payeeCorrections().size());
}

TEST_F(RegisterReturns, WritesTheGoldenFilesByteForByte)
{
    CertificateRegister reg(path());
    fill(reg);
    struct Case {
        ReturnForm form;
        int additional;
        Satang surcharge;
        const char* golden;
        const char* name;
    };
    const Case cases[] = {
        {ReturnForm::Pnd3, 0, Satang{0}, "pnd3.txt", "PND3_0105561000003_000000_2569_09_00_00.txt"},
        {ReturnForm::Pnd53, 1, Satang{1250}, "pnd53.txt", "PND53_0105561000003_000000_2569_09_01_00.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const ReturnRows built = rows(reg, c.form, c.additional, c.surcharge);
        EXPECT_EQ(std::vector<std::string>{}, CheckReturn(built));
        EXPECT_EQ(ReadFile(std::string(TEST_DATA_DIR) + "/returns/" + c.golden), ReturnFileText(built));
        EXPECT_EQ(c.name, ReturnFileName(built));
    }
}

} // namespace
} // namespace mervane
