// The print command's steps without a window: the clerk's answers are scripted.
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/Error.h"
#include "page/Elements.h"
#include "register_certificates.h"
#include "test_support.h"
#include "workflow/PrintBatch.h"
#include "workflow/PrintWorkflow.h"

namespace mervane {
namespace {

using testing::SmallIssued;

// Answers the print command's questions from fields set before the call, and records every
// question it gets so a test can compare what was asked with what it expected.
struct ScriptedQuestions : PrintQuestions {
    // NextFree unless a case sets otherwise, so a number found in use is moved on to the next free
    // one.
    NumberInUseAnswer answer = NumberInUseAnswer::NextFree;
    // One numberInUse question as the test compares it: the earlier row's payee, the number
    // offered instead and whether a replacement was offered. The defaulted == lets EXPECT_EQ
    // compare whole vectors of them.
    struct Asked {
        std::string earlierPayee;
        std::int32_t nextFree = 0;
        bool replaceable = false;
        bool operator==(const Asked&) const = default;
    };
    std::vector<Asked> asked;
    std::vector<std::int32_t> taken; // the running numbers the fields were told to show
    // The certificate being printed is ignored; only the earlier row's payee name and the two
    // offered values are kept.
    NumberInUseAnswer numberInUse(const RegisterRow& earlier, const Certificate&, std::int32_t nextFree,
                                  bool replaceable) override
    {
        asked.push_back({earlier.payeeName, nextFree, replaceable});
        return answer;
    }
    // Called when the workflow moves the fields to another number: in the next-free case of the
    // question test it records 3, while Replace and Cancel record nothing.
    void takeRunNo(std::int32_t runNo) override { taken.push_back(runNo); }

    // Yes by default, so a year typed in the wrong era is corrected unless a case refuses.
    bool takeBuddhistYear = true;
    std::vector<std::pair<int, int>> yearsAsked; // typed, offered
    std::vector<Certificate> datesTaken;
    // Records each question as (typed, offered), for example (2026, 2569), and answers with
    // takeBuddhistYear.
    bool useBuddhistYear(int typedYear, int buddhistYear) override
    {
        yearsAsked.emplace_back(typedYear, buddhistYear);
        return takeBuddhistYear;
    }
    // Receives the certificate with its corrected dates; the year test checks that it equals what
    // the register recorded.
    void takeDates(const Certificate& certificate) override { datesTaken.push_back(certificate); }

    // No by default: without a yes, a print the register cannot number does not go ahead.
    bool printUnrecordedAnswer = false;
    std::vector<std::pair<std::string, std::int32_t>> unrecordedAsked; // why, the number typed
    // Keeps the failure message and the run number the clerk typed, for example 27 in the server
    // test.
    bool printUnrecorded(const std::string& why, std::int32_t typedRunNo) override
    {
        unrecordedAsked.emplace_back(why, typedRunNo);
        return printUnrecordedAnswer;
    }
};

// googletest finds this overload by argument-dependent lookup and uses it to print Asked values
// when an expectation on them fails.
void PrintTo(const ScriptedQuestions::Asked& a, std::ostream* os)
{
    *os << "{" << a.earlierPayee << ", " << a.nextFree << ", " << (a.replaceable ? "replaceable" : "not replaceable")
        << "}";
}

// A page, working state and print workflow with every callback wired to a counter or flag the
// tests read or set.
struct Desk {
    // Declared first so it is destroyed last, after reg has closed the register file inside it.
    QTemporaryDir dir;
    Page page;
    WorkingState state;
    // Counts calls of the save callback; the workflow makes one per fill, so start alone gives 1
    // and a later fill 2.
    int saves = 0;
    // Counts the notices the workflow gives when a leaving page has been recorded.
    int recordedNotices = 0;
    std::unique_ptr<CertificateRegister> reg;
    // While true the register getter throws, whether or not a register was already opened.
    bool registerBroken = false;
    // Read at each call through the lambda set in the constructor, so a test may set it after the
    // Desk is built.
    bool onServer = false;
    // Stays empty unless a test loads an entry into it; start is given it by reference.
    std::optional<RegisterEntry> reopened;
    // Members are built in declaration order, so page and state exist before the workflow that is
    // handed them. The lambdas capture this, so a Desk must not be copied or moved once built.
    PrintWorkflow workflow{page,
                           state,
                           [] { return FillSettings{}; },
                           [this] { ++saves; },
                           [this]() -> CertificateRegister& {
                               // Thrown before the register is opened, so a broken register
                               // creates no file.
                               if (registerBroken)
                                   throw Error("The register is out of reach");
                               // Opened on first use and then kept, so later calls return the same
                               // register.
                               if (!reg)
                                   reg = std::make_unique<CertificateRegister>(
                                       dir.filePath("register.sqlite").toStdString());
                               return *reg;
                           },
                           [this] { ++recordedNotices; }};

    Desk()
    {
        state.Profile = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", ""};
        // The workflow asks through this lambda whether numbers come from a server; the answer
        // follows onServer as it stands at that moment.
        workflow.setNumbersFromServer([this] { return onServer; });
    }

    // The print command with the clerk printing from the preview.
    PrintStart printAndLeave(const Certificate& certificate, ScriptedQuestions& questions)
    {
        const PrintStart start = workflow.start(certificate, questions, reopened);
        // Any record failure on leaving fails the calling test here, so later checks can count
        // rows without looking at pageLeft again.
        EXPECT_EQ(std::nullopt, workflow.pageLeft());
        return start;
    }

    // Never opens the register itself: before any use it reports no rows.
    std::vector<RegisterRow> rows() { return reg ? reg->search({}) : std::vector<RegisterRow>{}; }
};

TEST(PrintWorkflow, RecordsWhatTheFillWrote)
{
    Page page;
    WorkingState state;
    state.Profile = {"บริษัท ผู้จ่าย จำกัด", "1 ถนนสีลม", "0105500000001", "1100100200300"};
    Certificate c = SmallIssued(1, 1).certificate;
    // Slot 2 is a line with no date, amount 0.1 and tax 0.2, which adds 10 and 20 satang to the
    // totals: 1500010 satang is 15,000.10 baht and 45020 is 450.20, the sum the Thai words spell
    // out.
    c.slot(2) = {std::nullopt, 0.1, 0.2, {}};
    FillPage(page, c, state, {}, nullptr);
    const IssuedCertificate i = IssuedFromPage(c, page, state);
    EXPECT_EQ(c, i.certificate);
    EXPECT_EQ(state.Profile, i.payer);
    EXPECT_EQ(SatangTotal(Satang{1500010}), i.amountTotal);
    EXPECT_EQ(SatangTotal(Satang{45020}), i.taxTotal);
    EXPECT_EQ("สี่ร้อยห้าสิบบาทยี่สิบสตางค์", i.taxInWords);
}

// A preview is not an issue: the register takes the certificate when its page
// leaves, once for each print command however often it leaves.
TEST(PrintWorkflow, RecordsWhenThePageLeavesOnceForEachPrint)
{
    Desk desk;
    ScriptedQuestions questions;
    const Certificate first = SmallIssued(1, 1, "นาย ก").certificate;
    // Start fills and saves but records nothing; recording waits for pageLeft.
    const PrintStart start = desk.workflow.start(first, questions, desk.reopened);
    EXPECT_FALSE(start.cancelled);
    EXPECT_EQ(std::nullopt, start.registerFailure);
    EXPECT_EQ(PageStamp::None, start.stamp);
    EXPECT_EQ(1, desk.saves);
    EXPECT_EQ("นาย ก", desk.page.text(element::kPayeeName));
    // A second fill saves again (2) yet the register stays empty.
    desk.workflow.fill(first); // a layout of the preview
    EXPECT_EQ(2, desk.saves);
    EXPECT_EQ(0u, desk.rows().size());
    EXPECT_EQ(0, desk.recordedNotices);

    // Each pass fills and leaves again; the counts staying at one row and one notice show a print
    // command records at most once.
    for (const char* leaving : {"printed", "printed again"}) {
        SCOPED_TRACE(leaving);
        desk.workflow.fill(first); // the print job's own generation
        EXPECT_EQ(std::nullopt, desk.workflow.pageLeft());
        ASSERT_EQ(1u, desk.rows().size());
        EXPECT_EQ(1, desk.recordedNotices);
    }
    // The register holds what the page showed, rounded to whole satang.
    EXPECT_EQ(RoundedToSatang(IssuedFromPage(first, desk.page, desk.state)),
              desk.reg->load(desk.rows().front().id).issued);

    // Printed again as it was: a reprint, neither asked about nor recorded.
    EXPECT_EQ(PageStamp::None, desk.printAndLeave(first, questions).stamp);
    EXPECT_EQ(std::vector<ScriptedQuestions::Asked>{}, questions.asked);
    EXPECT_EQ(1u, desk.rows().size());
    // Its leaving is told all the same: the register holds what left.
    EXPECT_EQ(2, desk.recordedNotices);
}

// A register that fails when the page leaves is reported; the next leaving of
// the same page tries again.
TEST(PrintWorkflow, ARecordThatFailsWhenThePageLeavesIsTriedAtTheNextLeaving)
{
    Desk desk;
    ScriptedQuestions questions;
    desk.workflow.start(SmallIssued(1, 1).certificate, questions, desk.reopened);
    desk.registerBroken = true;
    // The register's Error message comes back from pageLeft instead of being thrown.
    EXPECT_EQ(std::optional<std::string>("The register is out of reach"), desk.workflow.pageLeft());
    desk.registerBroken = false;
    EXPECT_EQ(0u, desk.rows().size());
    // The same page left again retries, now that the register is reachable, and records the one
    // row.
    EXPECT_EQ(std::nullopt, desk.workflow.pageLeft());
    EXPECT_EQ(1u, desk.rows().size());
}

// A number issued with other contents, here the same payee at another
// address, is a question with three answers; none is taken by itself.
TEST(PrintWorkflow, ANumberIssuedWithOtherContentsIsAQuestion)
{
    // savesAfter counts fills: three prints give 3, and a start that goes ahead fills a fourth
    // time. newVersionRunNo is the number the new version is looked up under.
    struct Case {
        const char* name;
        NumberInUseAnswer answer;
        bool cancelled;
        std::vector<std::int32_t> taken;
        PageStamp stamp;
        const char* payeeAddressShown;
        int savesAfter;
        std::vector<RegisterStatus> versionsOfTheNumber; // oldest first
        std::int32_t newVersionRunNo;                    // 0 when nothing new is recorded
    } const cases[] = {
        {"the next free number",
         NumberInUseAnswer::NextFree,
         false,
         {3},
         PageStamp::None,
         "100 ถนนสาทร",
         4,
         {RegisterStatus::Issued},
         3},
        {"a replacement",
         NumberInUseAnswer::Replace,
         false,
         {},
         PageStamp::Replacement,
         "100 ถนนสาทร",
         4,
         {RegisterStatus::Replaced, RegisterStatus::Issued},
         1},
        {"cancel",
         NumberInUseAnswer::Cancel,
         true,
         {},
         PageStamp::None,
         "99 ถนนสุขุมวิท กรุงเทพมหานคร",
         3,
         {RegisterStatus::Issued},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        ScriptedQuestions questions;
        const Certificate first = SmallIssued(1, 1, "นาย ก").certificate;
        // Records run 1 for ก, run 2 for ค, then prints ก again unchanged as a reprint, so the
        // next free number offered later is 3.
        desk.printAndLeave(first, questions);
        desk.printAndLeave(SmallIssued(1, 2, "นาย ค").certificate, questions);
        desk.printAndLeave(first, questions); // back on the page
        // Two rows: runs 1 and 2.
        const std::size_t rowsBefore = desk.rows().size();

        Certificate corrected = first;
        corrected.PayeeAddress = "100 ถนนสาทร";
        questions.answer = c.answer;
        const PrintStart start = desk.workflow.start(corrected, questions, desk.reopened);
        EXPECT_EQ(c.cancelled, start.cancelled);
        // One question, naming the earlier payee ก, offering 3 and allowing a replacement,
        // whatever the answer.
        EXPECT_EQ((std::vector<ScriptedQuestions::Asked>{{"นาย ก", 3, true}}), questions.asked);
        EXPECT_EQ(c.taken, questions.taken);
        EXPECT_EQ(c.stamp, desk.workflow.stamp());
        EXPECT_EQ(c.payeeAddressShown, desk.page.text(element::kPayeeAddress));
        EXPECT_EQ(c.savesAfter, desk.saves);
        // Start only previews: nothing is recorded before the page leaves.
        EXPECT_EQ(rowsBefore, desk.rows().size()) << "the preview records nothing";
        if (!c.cancelled) {
            // Next free shows 3; a replacement keeps 1.
            EXPECT_EQ(std::to_string(c.taken.empty() ? 1 : c.taken.front()), desk.page.text(element::kRunNo));
            EXPECT_EQ(c.stamp == PageStamp::Replacement ? "ใบแทน" : "", desk.page.text(element::kStamp));
            EXPECT_EQ(std::nullopt, desk.workflow.pageLeft());
        }

        // Each row of run 1 goes to the front, reversing the order search gives them in, to
        // compare with the oldest-first list.
        std::vector<RegisterStatus> versions;
        for (const RegisterRow& row : desk.rows())
            if (row.runNo == 1)
                versions.insert(versions.begin(), row.status);
        EXPECT_EQ(c.versionsOfTheNumber, versions);
        if (c.newVersionRunNo) {
            const std::optional<RegisterEntry> latest =
                desk.reg->current(desk.state.Profile.TaxNo, 1, c.newVersionRunNo);
            ASSERT_NE(std::nullopt, latest);
            EXPECT_EQ("100 ถนนสาทร", latest->issued.certificate.PayeeAddress);
            EXPECT_EQ(RegisterStatus::Issued, latest->row.status);
            EXPECT_EQ(c.newVersionRunNo == 1 ? 2 : 1, latest->row.version);
        } else {
            EXPECT_EQ(rowsBefore, desk.rows().size());
        }
    }
}

// Void stays void: the question offers the next free number or nothing, also
// for the void certificate's own contents typed again.
TEST(PrintWorkflow, AVoidNumberOffersNoReplacement)
{
    // Asked the same way whether or not the typed contents equal the void certificate's.
    for (const bool sameContents : {false, true}) {
        SCOPED_TRACE(sameContents ? "the same contents" : "other contents");
        Desk desk;
        ScriptedQuestions questions;
        const Certificate first = SmallIssued(1, 1, "นาย ก").certificate;
        desk.printAndLeave(first, questions);
        desk.reg->markVoid(desk.rows().front().id);

        Certificate again = first;
        if (!sameContents)
            again.PayeeName = "นาย ข";
        questions.answer = NumberInUseAnswer::Replace; // not among the answers: nothing is done
        EXPECT_TRUE(desk.workflow.start(again, questions, desk.reopened).cancelled);
        questions.answer = NumberInUseAnswer::NextFree;
        const PrintStart start = desk.printAndLeave(again, questions);
        EXPECT_EQ(std::optional<std::int32_t>(2), start.runNo);
        EXPECT_EQ(PageStamp::None, start.stamp);
        // Both starts ask about ก's number with 2 offered and no replacement allowed: replaceable
        // is false for a void number.
        EXPECT_EQ((std::vector<ScriptedQuestions::Asked>{{"นาย ก", 2, false}, {"นาย ก", 2, false}}), questions.asked);
        // Run 1 keeps its Void row, and run 2 starts at version 1.
        EXPECT_EQ(RegisterStatus::Void, desk.reg->current(desk.state.Profile.TaxNo, 1, 1)->row.status);
        ASSERT_NE(std::nullopt, desk.reg->current(desk.state.Profile.TaxNo, 1, 2));
        EXPECT_EQ(1, desk.reg->current(desk.state.Profile.TaxNo, 1, 2)->row.version);
    }
}

TEST(PrintWorkflow, AnUnreachableRegisterIsReportedAndThePrintGoesOn)
{
    Desk desk;
    // With onServer false this is a register file out of reach: start still fills, once, and
    // reports the failure.
    desk.registerBroken = true;
    ScriptedQuestions questions;
    const PrintStart start = desk.workflow.start(SmallIssued(1, 1).certificate, questions, desk.reopened);
    EXPECT_FALSE(start.cancelled);
    EXPECT_EQ(std::optional<std::string>("The register is out of reach"), start.registerFailure);
    EXPECT_EQ(1, desk.saves);
    EXPECT_EQ(0, desk.recordedNotices);
}

// "31/1/2026" under Thai settings is the Buddhist 2026, the Christian 1483:
// the clerk is asked once for each such year among the printed dates, and a
// yes prints, records and shows 2569.
TEST(PrintWorkflow, AChristianYearTypedAsBuddhistIsAskedAbout)
{
    using std::chrono::year;
    // 1483 typed under Thai settings reads as Buddhist 2026, so the question offers 2569 (2026 +
    // 543); the line dated 1482 gives the second question, 2025 against 2568.
    const struct {
        const char* name;
        bool yes;
        std::vector<std::pair<int, int>> asked;
        const char* dateOutShown;
        std::chrono::year_month_day recordedDateOut;
    } cases[] = {
        {"yes", true, {{2026, 2569}, {2025, 2568}}, "31/1/2569", year{2026} / 1 / 31},
        {"no", false, {{2026, 2569}, {2025, 2568}}, "31/1/2026", year{1483} / 1 / 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        ScriptedQuestions questions;
        questions.takeBuddhistYear = c.yes;
        Certificate typed = SmallIssued(1, 1).certificate;
        // Shown as 31/1/2026 unless the clerk takes the Buddhist year.
        typed.DateOut = year{1483} / 1 / 31;
        typed.slot(1).Date = year{1483} / 1 / 15; // the same year: one question
        typed.slot(2) = {year{1482} / 12 / 1, 5.0, 0.15, {}};
        typed.slot(3).Date = year{1400} / 1 / 1; // a line that does not count prints no date
        const PrintStart start = desk.printAndLeave(typed, questions);
        EXPECT_FALSE(start.cancelled);
        EXPECT_EQ(c.asked, questions.yearsAsked);
        EXPECT_EQ(c.dateOutShown, desk.page.text(element::kDateOut));
        ASSERT_EQ(1u, desk.rows().size());
        const Certificate recorded = desk.reg->load(desk.rows().front().id).issued.certificate;
        // A yes records 2026 and shows 31/1/2569; a no records 1483 as typed.
        EXPECT_EQ(DateValue(c.recordedDateOut), recorded.DateOut);
        // Neither asked about nor changed, either way.
        EXPECT_EQ(DateValue(year{1400} / 1 / 1), recorded.slot(3).Date);
        if (c.yes) {
            ASSERT_EQ(1u, questions.datesTaken.size());
            // takeDates receives exactly the certificate the register recorded.
            EXPECT_EQ(recorded, questions.datesTaken.front());
            EXPECT_EQ(DateValue(year{2026} / 1 / 15), recorded.slot(1).Date);
            EXPECT_EQ(DateValue(year{2025} / 12 / 1), recorded.slot(2).Date);
        } else {
            EXPECT_EQ(0u, questions.datesTaken.size());
        }
    }
}

TEST(PrintWorkflow, AVoidedCertificateReprintedAsItWasStaysVoid)
{
    Desk desk;
    ScriptedQuestions questions;
    const Certificate c = SmallIssued(1, 1).certificate;
    desk.printAndLeave(c, questions);
    const std::int64_t id = desk.reg->search({}).front().id;
    // Loaded before markVoid, so the entry passed to start still has its earlier status.
    desk.reopened = desk.reg->load(id);
    desk.reg->markVoid(id); // voided after it was reopened
    const PrintStart start = desk.printAndLeave(c, questions);
    EXPECT_EQ(PageStamp::Void, start.stamp);
    // The workflow has written the register's Void status back into the entry it was given.
    EXPECT_EQ(RegisterStatus::Void, desk.reopened->row.status);
    // Reprinting a void certificate as it was adds no row.
    EXPECT_EQ(1u, desk.reg->search({}).size());
    EXPECT_EQ("ยกเลิก", desk.page.text(element::kStamp));
}

// A server's register out of reach gives no number: the clerk is asked, and
// either nothing happens at all, or the certificate prints under the number
// typed and nothing is recorded. A register file out of reach asks nothing:
// the print goes on unrecorded, as it always did.
TEST(PrintWorkflow, AServerOutOfReachPrintsOnlyAsTheClerkAnswers)
{
    struct Case {
        const char* name;
        bool onServer;
        bool answer;
        // asked: printUnrecorded was called; filled: the page was filled and the profile saved.
        bool asked, cancelled, filled;
    };
    const Case cases[] = {
        {"server, the clerk says no", true, false, true, true, false},
        {"server, the clerk prints the number typed", true, true, true, false, true},
        {"a register file", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.onServer = c.onServer;
        desk.registerBroken = true;
        ScriptedQuestions questions;
        questions.printUnrecordedAnswer = c.answer;
        // Book 1, run 27: the number the clerk typed, passed on in the question.
        const PrintStart start = desk.workflow.start(SmallIssued(1, 27, "นาย ก").certificate, questions, desk.reopened);
        EXPECT_EQ(c.asked ? 1u : 0u, questions.unrecordedAsked.size());
        if (c.asked) {
            EXPECT_EQ("The register is out of reach", questions.unrecordedAsked[0].first);
            EXPECT_EQ(27, questions.unrecordedAsked[0].second);
        }
        EXPECT_EQ(c.cancelled, start.cancelled);
        EXPECT_EQ(c.filled ? 1 : 0, desk.saves) << "the profile is saved only by a fill";
        EXPECT_EQ(c.filled ? "นาย ก" : "", desk.page.text(element::kPayeeName));
        // noRunNo is set exactly when the print is cancelled.
        EXPECT_EQ(c.cancelled, start.noRunNo.has_value());
        // A print that goes ahead still reports the register failure.
        EXPECT_EQ(c.filled, start.registerFailure.has_value());
        if (c.filled) {
            // Nothing was numbered by the register, so leaving records nothing and has nothing to
            // fail.
            EXPECT_EQ(std::nullopt, desk.workflow.pageLeft()) << "nothing is recorded, nothing fails";
            EXPECT_EQ(0, desk.recordedNotices);
        }
    }
}

// The numbers the register gave a batch's certificates without a RunNo, as the
// message of a record that failed after the output names them.
TEST(PrintedBatch, SaysWhichNumbersTheRegisterGave)
{
    // A certificate's book and run, and whether it carries its own RunNo or takes one from the
    // register.
    struct Given {
        std::int32_t book, run;
        bool hasRunNo;
    };
    struct Case {
        const char* name;
        std::vector<Given> batch;
        std::string taken;
    };
    // Numbers without a RunNo are given in turn from the typed run: three in book 5 from 27 read
    // "5/27 to 5/29"; books are listed in ascending order; a given 40 pushes the others on to 41
    // and 42; none taken gives an empty string.
    const Case cases[] = {
        {"every number given", {{5, 1, true}, {5, 2, true}}, ""},
        {"one book", {{5, 27, false}, {5, 27, false}, {5, 27, false}}, "5/27 to 5/29"},
        {"one each of two books", {{6, 1, false}, {5, 27, false}}, "5/27, 6/1"},
        {"above the numbers the batch gives", {{5, 27, false}, {5, 40, true}, {5, 27, false}}, "5/41 to 5/42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        // A fresh register file in a temporary directory for each case, refusing reused numbers.
        PrintedBatch batch(dir.filePath("register.sqlite").toStdString(), NumberReuse::Refuse);
        batch.check([&](const PrintedBatch::Check& check) {
            // The check callback is given a 1-based index for each certificate, with a different
            // payee each, so no two share contents.
            for (std::size_t i = 0; i < c.batch.size(); ++i)
                check(i + 1, SmallIssued(c.batch[i].book, c.batch[i].run, "นาย " + std::to_string(i)),
                      c.batch[i].hasRunNo);
        });
        EXPECT_EQ(c.taken, batch.takenNumbers());
    }
}

} // namespace
} // namespace mervane
