// The print command's steps without a window: the clerk's answers are scripted.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Error.h"
#include "page/Elements.h"
#include "register_certificates.h"
#include "test_support.h"
#include "workflow/PrintWorkflow.h"

namespace mervane {
namespace {

using testing::SmallIssued;

struct ScriptedQuestions : PrintQuestions {
    bool answer = true;
    std::vector<std::string> asked; // the earlier payee of each question
    bool printOverOtherPayee(const RegisterRow& earlier, const Certificate&) override
    {
        asked.push_back(earlier.payeeName);
        return answer;
    }
};

struct Desk {
    QTemporaryDir dir;
    Page page;
    WorkingState state;
    int saves = 0;
    int recordedNotices = 0;
    std::unique_ptr<CertificateRegister> reg;
    bool registerBroken = false;
    std::optional<RegisterEntry> reopened;
    PrintWorkflow workflow{page,
                           state,
                           [] { return FillSettings{}; },
                           [this] { ++saves; },
                           [this]() -> CertificateRegister& {
                               if (registerBroken)
                                   throw Error("The register is out of reach");
                               if (!reg)
                                   reg = std::make_unique<CertificateRegister>(
                                       dir.filePath("register.sqlite").toStdString());
                               return *reg;
                           },
                           [this] { ++recordedNotices; }};

    Desk() { state.Profile = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", ""}; }
};

TEST(PrintWorkflow, RecordsWhatTheFillWrote)
{
    Page page;
    WorkingState state;
    state.Profile = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", "1100100200300"};
    Certificate c = SmallIssued(1, 1).certificate;
    c.slot(2) = {std::nullopt, 0.1, 0.2, {}};
    FillPage(page, c, state, {}, nullptr);
    const IssuedCertificate i = IssuedFromPage(c, page, state);
    EXPECT_EQ(c, i.certificate);
    EXPECT_EQ(state.Profile, i.payer);
    EXPECT_EQ(SatangTotal(Satang{1500010}), i.amountTotal);
    EXPECT_EQ(SatangTotal(Satang{45020}), i.taxTotal);
    EXPECT_EQ("สี่ร้อยห้าสิบบาทยี่สิบสตางค์", i.taxInWords);
}

TEST(PrintWorkflow, FillsSavesRecordsAndStampsAReprintWithOtherContentsAsAReplacement)
{
    Desk desk;
    ScriptedQuestions questions;
    const Certificate first = SmallIssued(1, 1, "นาย ก").certificate;
    PrintStart start = desk.workflow.start(first, questions, desk.reopened);
    EXPECT_FALSE(start.cancelled);
    EXPECT_EQ(std::nullopt, start.registerFailure);
    EXPECT_EQ(PageStamp::None, start.stamp);
    EXPECT_EQ(1, desk.saves);
    EXPECT_EQ(1, desk.recordedNotices);
    EXPECT_EQ("นาย ก", desk.page.text(element::kPayeeName));

    Certificate corrected = first;
    corrected.PayeeAddress = "100 ถนนสาทร";
    start = desk.workflow.start(corrected, questions, desk.reopened);
    EXPECT_EQ(PageStamp::Replacement, start.stamp);
    EXPECT_TRUE(questions.asked.empty()) << "the same payee is not asked about";
    // Each generation of the preview fills again and keeps the stamp.
    desk.workflow.fill(corrected);
    EXPECT_EQ("ใบแทน", desk.page.text(element::kStamp));
    EXPECT_EQ(3, desk.saves);
}

TEST(PrintWorkflow, NoToTheOtherPayeeQuestionLeavesEverythingAsItWas)
{
    Desk desk;
    ScriptedQuestions questions;
    desk.workflow.start(SmallIssued(1, 1, "นาย ก").certificate, questions, desk.reopened);
    questions.answer = false;
    const PrintStart start = desk.workflow.start(SmallIssued(1, 1, "นาย ข").certificate, questions, desk.reopened);
    EXPECT_TRUE(start.cancelled);
    EXPECT_EQ(std::vector<std::string>{"นาย ก"}, questions.asked);
    EXPECT_EQ(1, desk.saves);
    EXPECT_EQ("นาย ก", desk.page.text(element::kPayeeName));
    EXPECT_EQ(1u, desk.reg->search({}).size());
}

TEST(PrintWorkflow, AnUnreachableRegisterIsReportedAndThePrintGoesOn)
{
    Desk desk;
    desk.registerBroken = true;
    ScriptedQuestions questions;
    const PrintStart start = desk.workflow.start(SmallIssued(1, 1).certificate, questions, desk.reopened);
    EXPECT_FALSE(start.cancelled);
    EXPECT_EQ(std::optional<std::string>("The register is out of reach"), start.registerFailure);
    EXPECT_EQ(1, desk.saves);
    EXPECT_EQ(0, desk.recordedNotices);
}

TEST(PrintWorkflow, AVoidedCertificateReprintedAsItWasStaysVoid)
{
    Desk desk;
    ScriptedQuestions questions;
    const Certificate c = SmallIssued(1, 1).certificate;
    desk.workflow.start(c, questions, desk.reopened);
    const std::int64_t id = desk.reg->search({}).front().id;
    desk.reopened = desk.reg->load(id);
    desk.reg->markVoid(id); // voided after it was reopened
    const PrintStart start = desk.workflow.start(c, questions, desk.reopened);
    EXPECT_EQ(PageStamp::Void, start.stamp);
    EXPECT_EQ(RegisterStatus::Void, desk.reopened->row.status);
    EXPECT_EQ(1u, desk.reg->search({}).size());
    EXPECT_EQ("ยกเลิก", desk.page.text(element::kStamp));
}

} // namespace
} // namespace mervane
