// What the register gives the monthly return: the certificates of a payer's
// month, the clerk's corrections to payees and the payer's filing settings;
// and the files a small register makes, byte for byte; on a register file and
// on the tests' PostgreSQL server alike.
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "register/Register.h"
#include "register_server.h"
#include "return_register_fixture.h"
#include "returns/ReturnFile.h"
#include "test_support.h"

namespace mervane {
namespace {

using std::chrono::year_month;

using namespace mervane::testing;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class RegisterReturns : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Backend::Postgres) {
            const std::optional<std::string> server = TestServer();
            if (!server)
                return;
            database_.emplace(*server);
        }
    }
    // The register's file, or its database's URL.
    std::string path() const { return database_ ? database_->url() : (dir_.path() + "/register.sqlite").toStdString(); }

    void fill(CertificateRegister& reg) { FillReturnRegister(reg); }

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
    std::optional<ServerDatabase> database_;
};

INSTANTIATE_TEST_SUITE_P(Backends, RegisterReturns, ::testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

TEST_P(RegisterReturns, GivesTheLatestIssuedVersionsOfThePayersMonth)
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

TEST_P(RegisterReturns, KeepsTheClerksCorrectionsAndSettings)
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
    settings.signerPosition = "ผู้จัดการฝ่ายบัญชี";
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

// Every part of each certificate, its lines, payer and totals, as load()
// reads it; certificates recorded out of their order come in it, and one
// without lines comes too when its own date is in the month.
TEST_P(RegisterReturns, GivesEachCertificateAsLoadReadsIt)
{
    CertificateRegister reg(path());
    std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> ids;
    const auto record = [&](const IssuedCertificate& issued) {
        ids[{issued.certificate.BookNo, issued.certificate.RunNo}] = reg.record(issued).id;
    };
    IssuedCertificate later = Issued(3, 1, 4, "นายสมชาย ใจดี", "1103700123458", "12 ถนนบางนา-ตราด กรุงเทพมหานคร 10260");
    later.certificate.slot(14) = {Ymd(2026, 9, 10), 12000.0, 600.0, "ค่าเช่า \"บ้าน\""};
    later.certificate.slot(15) = {Ymd(2026, 10, 1), 3000.0, 90.0, "ค่าโฆษณา"};
    record(later);
    IssuedCertificate noLines =
        Issued(1, 2, 4, "นาย\u00A0ก  😀 Café", "3101200456789", "55, หมู่ 3\tตำบลบ้านใหม่ เชียงใหม่ 50000", 4);
    noLines.certificate.ConditionText = "ตามสัญญา 'ก'";
    noLines.payer.Address = "1 ถนนสีลม, บางรัก";
    noLines.amountTotal = Satang{10050};
    noLines.taxTotal = Satang{-5};
    noLines.taxInWords = "หนึ่งร้อยบาทห้าสิบสตางค์";
    record(noLines);
    IssuedCertificate first = Issued(1, 1, 4, "นางสาวสุดา รักไทย", "3101200456789", "", 2);
    first.certificate.PayeeIdNo = "3-1012-00456-78-9";
    first.certificate.slot(2) = {std::nullopt, 5000.0, std::nullopt, {}};
    first.certificate.slot(4) = {Ymd(2026, 9, 5), 1000.25, 10.0, {}};
    record(first);

    const auto check = [&] {
        std::vector<std::pair<std::int32_t, std::int32_t>> numbers;
        for (const IssuedCertificate& found : reg.returnCertificates(kPayerNumber, 4, kSeptember)) {
            const std::pair number{found.certificate.BookNo, found.certificate.RunNo};
            numbers.push_back(number);
            EXPECT_EQ(reg.load(ids.at(number)).issued, found) << number.first << "/" << number.second;
        }
        EXPECT_EQ((std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {1, 2}, {3, 1}}), numbers);
    };
    check();
    if (GetParam() != Backend::Sqlite)
        return;
    // Bytes that are not UTF-8, which the program never writes, read as the
    // database makes text of them.
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "test-raw-bytes");
        raw.setDatabaseName(QString::fromStdString(path()));
        ASSERT_TRUE(raw.open());
        QSqlQuery update(raw);
        ASSERT_TRUE(update.exec(QString("UPDATE certificates SET PayeeName = CAST(X'E0B881FF92E0B8' AS TEXT), "
                                        "PayeeAddress = CAST(X'C2A0EDA080' AS TEXT) WHERE id = %1")
                                    .arg(ids.at({1, 1}))));
        raw.close();
    }
    QSqlDatabase::removeDatabase("test-raw-bytes");
    EXPECT_NE("นางสาวสุดา รักไทย", reg.load(ids.at({1, 1})).issued.certificate.PayeeName);
    check();
}

TEST_P(RegisterReturns, WritesTheGoldenFilesByteForByte)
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
