/*
 * Tests FillPage against a Page and a WorkingState whose payer profile is fixed. Each test reads
 * element texts back by name: amounts, totals, Thai words, dates, tick cells and the document
 * title. The tests also pin the order of the fill's steps when it throws, and show that the save
 * callback runs last. generate blanks the page's variable elements before filling, as a real
 * generation does. fill alone leaves earlier text in place.
 */
#include <gtest/gtest.h>

#include "model/Error.h"
#include "page/Elements.h"
#include "page/PageFill.h"
#include "test_support.h"

using namespace mervane;
using mervane::testing::ErrorText;
using namespace std::chrono;

namespace {

struct Fixture {
    Page page;
    WorkingState state;
    // Counts calls of the save callback, which shows whether a fill got as far as its save step.
    int saves = 0;

    // Profile order is payer name, address, tax number and ID number, as WritesEveryBlock reads
    // them back.
    Fixture() { state.Profile = {"บริษัท ตัวอย่าง จำกัด", "12 หมู่ 3", "1234567890", "1234567890123"}; }
    void fill(const Certificate& c)
    {
        // Default settings print the date day/month/Buddhist-era year, for example 10 December
        // 2026 as 10/12/2569 (2026 + 543). Amounts use comma thousands and a dot for decimals.
        FillPage(page, c, state, FillSettings{}, [this] { ++saves; });
    }
    // What a generation of the page shows: variables blanked, then the fill.
    void generate(const Certificate& c)
    {
        // Blanking first is what clears a line emptied since the previous generation. ppWordAmount
        // survives blankVariables, as EmptyTaxTotalStopsBeforeTheWordsAndTheSave shows.
        page.blankVariables();
        fill(c);
    }
    const std::string& operator[](const char* name) const { return page.text(name); }
};

// Totals are 10000 + 2500.5 = 12,500.50, and tax is 300 + 75.02 = 375.02. 375.02 is written in
// words as 375 baht 2 satang. TaxType 7 ticks the seventh cell (index 6) and PayerCondition 1
// ticks the first. ConditionText is not printed unless the condition is 4.
Certificate sampleCertificate()
{
    Certificate c;
    c.PayeeName = "นายสมชาย ใจดี";
    c.PayeeAddress = "99/1 ถนนสุขุมวิท";
    c.PayeeTaxNo = "3101234567";
    c.PayeeIdNo = "3101234567890";
    c.DateOut = year_month_day{year{2026}, December, day{10}};
    c.BookNo = 5;
    // A negative run number prints as it is, "-27".
    c.RunNo = -27;
    c.TaxType = 7;
    c.PayerCondition = 1;
    c.ConditionText = "ไม่พิมพ์";
    c.slot(2).Amount = 10000.0;
    c.slot(2).TaxAmount = 300.0;
    c.slot(15).Amount = 2500.5;
    c.slot(15).TaxAmount = 75.02;
    // Slot 15's description prints in ppDesp06.
    c.slot(15).Desp = "ค่าขนส่ง";
    return c;
}

} // namespace

TEST(PageFill, WritesEveryBlock)
{
    Fixture f;
    f.generate(sampleCertificate());
    struct Expect {
        const char* element;
        const char* text;
    } expected[] = {
        {element::kPayerName, "บริษัท ตัวอย่าง จำกัด"},
        {element::kPayerAddress, "12 หมู่ 3"},
        {element::kPayerTaxNo, "1234567890"},
        {element::kPayerIdNo, "1234567890123"},
        {element::kPayeeName, "นายสมชาย ใจดี"},
        {element::kPayeeAddress, "99/1 ถนนสุขุมวิท"},
        // The payee's numbers cross: the tax number prints in ppLabel86.
        {element::kPayeeTaxNo, "3101234567"},
        {element::kPayeeIdNo, "3101234567890"},
        {"ppBookNo", "5"},
        {"ppRunNo", "-27"},
        {element::kTaxTypeCells[0], " "},
        {element::kTaxTypeCells[5], " "},
        {element::kTaxTypeCells[6], "X"},
        {element::kConditionCells[0], "X"},
        {element::kConditionCells[1], " "},
        {element::kConditionCells[3], " "},
        {element::kConditionText, " "},
        {"ppAmount02", "10,000.00"},
        {"ppTaxAmount02", "300.00"},
        {"ppDate02", ""},
        {"ppAmount15", "2,500.50"},
        {"ppTaxAmount15", "75.02"},
        {"ppDesp06", "ค่าขนส่ง"},
        {"ppAmount01", ""},
        {"ppAmount05", ""},
        {"ppAmountTotal", "12,500.50"},
        {"ppAmountTaxTotal", "375.02"},
        {"ppWordAmount", "สามร้อยเจ็ดสิบห้าบาทสองสตางค์"},
        {"ppDateOut", "10/12/2569"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.element);
        EXPECT_EQ(f[e.element], e.text);
    }
    // One fill, one save.
    EXPECT_EQ(f.saves, 1);
}

// An empty certificate prints a single space in every cell, "0" for the book and run numbers and
// "0.00" totals. Its words say zero baht, and with no date out the date prints as an empty string.
TEST(PageFill, NothingChosenNothingCounted)
{
    Fixture f;
    f.generate(Certificate{});
    for (const char* cell : element::kTaxTypeCells)
        EXPECT_EQ(f[cell], " ") << cell;
    for (const char* cell : element::kConditionCells)
        EXPECT_EQ(f[cell], " ") << cell;
    EXPECT_EQ(f[element::kConditionText], " ");
    EXPECT_EQ(f["ppBookNo"], "0");
    EXPECT_EQ(f["ppRunNo"], "0");
    EXPECT_EQ(f["ppAmountTotal"], "0.00");
    EXPECT_EQ(f["ppAmountTaxTotal"], "0.00");
    EXPECT_EQ(f["ppWordAmount"], "ศูนย์บาท");
    EXPECT_EQ(f["ppDateOut"], "");
}

// Condition 4 ticks the fourth cell, and its text label then prints ConditionText even when that
// is empty, rather than a space.
TEST(PageFill, ConditionFourCarriesItsText)
{
    Fixture f;
    Certificate c;
    c.PayerCondition = 4;
    f.generate(c);
    EXPECT_EQ(f[element::kConditionCells[3]], "X");
    EXPECT_EQ(f[element::kConditionText], "");
    c.ConditionText = "ออกให้บางส่วน";
    f.generate(c);
    EXPECT_EQ(f[element::kConditionText], "ออกให้บางส่วน");
}

// Slot 3 has an amount but no tax amount, so the fill throws before it writes the totals, the
// words, the date or the save.
TEST(PageFill, EmptyTaxTotalStopsBeforeTheWordsAndTheSave)
{
    Fixture f;
    f.generate(sampleCertificate());
    Certificate c = sampleCertificate();
    c.slot(3).Amount = 10.0; // counted without a tax amount
    c.PayeeName = "คนใหม่";
    c.DateOut = year_month_day{year{2027}, January, day{5}};
    f.page.blankVariables();
    // ErrorText runs the lambda and returns the message of the error it throws.
    EXPECT_EQ(ErrorText([&] { f.fill(c); }), "Could not convert variant of type (Null) into type (String)");
    EXPECT_EQ(f[element::kPayeeName], "คนใหม่"); // steps before the words are done
    EXPECT_EQ(f["ppAmount03"], "10.00");
    EXPECT_EQ(f["ppAmountTotal"], "");                        // totals not written
    EXPECT_EQ(f["ppWordAmount"], "สามร้อยเจ็ดสิบห้าบาทสองสตางค์"); // the label keeps the last fill
    EXPECT_EQ(f["ppDateOut"], "10/12/2569");                  // the new date comes after the words
    EXPECT_EQ(f.saves, 1);                                    // only the earlier fill saved
}

// The save is the last step, so the date and totals are already on the page when it throws, and
// its Error leaves FillPage.
TEST(PageFill, FailingSaveComesAfterThePageIsFilled)
{
    Fixture f;
    const Certificate c = sampleCertificate();
    EXPECT_THROW(FillPage(f.page, c, f.state, FillSettings{}, [] { throw Error("Cannot create file \"x\". y"); }),
                 Error);
    EXPECT_EQ(f["ppDateOut"], "10/12/2569");
    EXPECT_EQ(f["ppAmountTotal"], "12,500.50");
}

TEST(PageFill, ALineEmptiedBetweenGenerationsPrintsBlank)
{
    Fixture f;
    Certificate c = sampleCertificate();
    f.generate(c);
    EXPECT_EQ(f["ppAmount02"], "10,000.00");
    // Emptying the slot blanks both its cells and leaves it out of the total: 12,500.50 - 10,000 =
    // 2,500.50.
    c.slot(2) = IncomeSlot{};
    f.generate(c);
    EXPECT_EQ(f["ppAmount02"], "");
    EXPECT_EQ(f["ppTaxAmount02"], "");
    EXPECT_EQ(f["ppAmountTotal"], "2,500.50");
}

// Totals do not carry over between fills: two generations still show 12,500.50, and each fill
// saves once.
TEST(PageFill, TotalsStartFromZeroAtEveryFill)
{
    Fixture f;
    const Certificate c = sampleCertificate();
    f.generate(c);
    f.generate(c);
    EXPECT_EQ(f["ppAmountTotal"], "12,500.50");
    EXPECT_EQ(f.saves, 2);
}

TEST(PageFill, FollowsTheGivenConventions)
{
    Fixture f;
    FillSettings english;
    english.separators = {",", "."};
    english.dateFormat = DateFormatFromPattern("M/d/yy");
    // With the pattern M/d/yy the date prints month first with the Gregorian year in full. A null
    // save callback is accepted.
    FillPage(f.page, sampleCertificate(), f.state, english, nullptr);
    EXPECT_EQ(f["ppDateOut"], "12/10/2026");
    FillSettings german;
    german.separators = {".", ","};
    FillPage(f.page, sampleCertificate(), f.state, german, nullptr);
    EXPECT_EQ(f["ppAmountTotal"], "12.500,50");
}

// Each counted line holds 9,999,999,999,999.99. Two lines total 19,999,999,999,999.98 and fifteen
// total 149,999,999,999,999.85, exact to the satang even though a double near 1.5e14 is spaced
// 1/32 apart.
TEST(PageFill, TotalsAtTheFieldsLimitPrintToTheSatang)
{
    const std::string nines = "เก้าแสนเก้าหมื่นเก้าพันเก้าร้อยเก้าสิบเก้า";
    struct Case {
        const char* name;
        int lines;
        const char* total;
        std::string words;
    } const cases[] = {
        {"two lines", 2, "19,999,999,999,999.98", "สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทเก้าสิบแปดสตางค์"},
        {"all fifteen lines", 15, "149,999,999,999,999.85",
         "หนึ่งร้อยสี่สิบเก้าล้าน" + nines + "ล้าน" + nines + "บาทแปดสิบห้าสตางค์"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Fixture f;
        f.state.DividendLinesExist = true;
        Certificate c;
        for (int i = 0; i < k.lines; ++i) {
            // The i-th counted line is the slot at position i of kEvaluationOrder.
            IncomeSlot& slot = c.slot(kEvaluationOrder[static_cast<std::size_t>(i)]);
            slot.Amount = 9999999999999.99;
            slot.TaxAmount = 9999999999999.99;
        }
        f.generate(c);
        EXPECT_EQ(f["ppAmountTotal"], k.total);
        EXPECT_EQ(f["ppAmountTaxTotal"], k.total);
        EXPECT_EQ(f["ppWordAmount"], k.words);
    }
}

// The title is the certificate heading, then the book and run numbers, then an en dash and the
// payee. With no payee the dash is dropped as well.
TEST(PageFill, TheDocumentTitleNamesTheCertificateAndThePayee)
{
    Fixture f;
    Certificate c = sampleCertificate();
    c.RunNo = 27;
    f.fill(c);
    EXPECT_EQ(DocumentTitle(f.page), "หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ 5 เลขที่ 27 – นายสมชาย ใจดี");
    // No payee yet: the numbers alone.
    c.PayeeName.clear();
    f.generate(c);
    EXPECT_EQ(DocumentTitle(f.page), "หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ 5 เลขที่ 27");
}
