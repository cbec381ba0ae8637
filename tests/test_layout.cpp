/*
 * Tests the certificate's page description and the Page that holds its texts. CertificateLayout
 * returns a fixed span of PageElement rows: the header band first, then the detail band, each in
 * paint order. Positions and sizes are in thousandths of a millimetre within the element's band.
 * The tests check counts, bands, kinds, containment, paint order and exact edges against that
 * span. Page exposes the same 163 elements and starts with each one's design text. It sets texts
 * by name, blanks Variable elements, and resets to the design texts.
 */
#include "page/Elements.h"
#include "page/Layout.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "model/Error.h"

namespace mervane {
namespace {

std::span<const PageElement> Layout() { return CertificateLayout(); }

// Linear search by name. A missing name records a failure and returns a default element, so the
// test keeps running and its later checks fail against the defaults instead of crashing.
const PageElement& Find(std::string_view name)
{
    for (const PageElement& element : Layout())
        if (element.name == name)
            return element;
    ADD_FAILURE() << "no element " << name;
    static const PageElement none{};
    return none;
}

// Pointers into the layout span, kept in layout order. Because each band is stored in paint order
// from 1, BandElements(Band::Detail)[order - 1] is the detail element with that paint order, which
// several tests below rely on.
std::vector<const PageElement*> BandElements(Band band)
{
    std::vector<const PageElement*> out;
    for (const PageElement& element : Layout())
        if (element.band == band)
            out.push_back(&element);
    return out;
}

// Right and bottom edges are exclusive: a box at left 10 with width 5 ends at 15.
int Right(const PageElement& e) { return e.left + e.width; }
int Bottom(const PageElement& e) { return e.top + e.height; }

// Shared edges are allowed, so a box lies inside itself and inside any box of the same extent.
bool Inside(const PageElement& inner, const PageElement& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && Right(inner) <= Right(outer)
           && Bottom(inner) <= Bottom(outer);
}

// Comparisons are strict, so boxes that only touch do not overlap: one ending at 15 and another
// starting at 15 give false.
bool Overlap(const PageElement& a, const PageElement& b)
{
    return a.left < Right(b) && b.left < Right(a) && a.top < Bottom(b) && b.top < Bottom(a);
}

TEST(Layout, HeaderBandThenDetailBandEachInPaintOrder)
{
    const auto layout = Layout();
    ASSERT_EQ(layout.size(), 163u);
    // Indices 0 to 20 are the 21 header rows with orders 1 to 21. From index 21 the detail band
    // restarts at order 1, so index 162 is detail order 142.
    for (std::size_t i = 0; i < layout.size(); ++i) {
        SCOPED_TRACE(std::string(layout[i].name));
        const bool header = i < 21;
        EXPECT_EQ(layout[i].band, header ? Band::Header : Band::Detail);
        EXPECT_EQ(layout[i].order, static_cast<int>(header ? i + 1 : i - 20));
    }
}

TEST(Layout, NamesAreUnique)
{
    std::set<std::string_view> names;
    for (const PageElement& element : Layout())
        EXPECT_TRUE(names.insert(element.name).second) << element.name;
}

TEST(Layout, EveryElementLiesInsideItsBand)
{
    for (const PageElement& e : Layout()) {
        SCOPED_TRACE(std::string(e.name));
        // Offsets are taken inside the band, so each box must start at or after its band's corner
        // and end within the band's height and width.
        EXPECT_GE(e.left, 0);
        EXPECT_GE(e.top, 0);
        EXPECT_GT(e.width, 0);
        EXPECT_GT(e.height, 0);
        EXPECT_LE(Bottom(e), e.band == Band::Header ? paper::kHeaderBandHeight : paper::kDetailBandHeight);
        // ppLine7 runs one thousandth of a millimetre past the bands' width.
        EXPECT_LE(Right(e), paper::kBandWidth + (e.name == "ppLine7" ? 1 : 0));
    }
}

TEST(Layout, TheBandsFitOnTheSheet)
{
    // The extra 1 covers ppLine7's thousandth past the band width.
    EXPECT_LT(paper::kBandLeft + paper::kBandWidth + 1, paper::kWidth);
    EXPECT_LT(paper::kDetailBandTop + paper::kDetailBandHeight, paper::kHeight);
}

TEST(Layout, EachKindCarriesOnlyWhatItDraws)
{
    for (const PageElement& e : Layout()) {
        SCOPED_TRACE(std::string(e.name));
        // Text kinds need a font and a positive size and carry no line weight; other kinds have no
        // text and no font. A positive weight marks exactly the Line kind.
        if (e.isText()) {
            EXPECT_NE(e.font, FontFace::None);
            EXPECT_GT(e.fontSize, 0);
            EXPECT_EQ(e.weight, 0);
        } else {
            EXPECT_TRUE(e.text.empty());
            EXPECT_EQ(e.font, FontFace::None);
        }
        EXPECT_EQ(e.kind == ElementKind::Line, e.weight > 0);
        if (e.kind == ElementKind::Rectangle || e.kind == ElementKind::Circle) {
            // Rectangles and circles always have a thin outline, and they and regions always have
            // a fill other than Clear.
            EXPECT_EQ(e.outline, Outline::Thin);
        }
        if (e.kind == ElementKind::Rectangle || e.kind == ElementKind::Circle || e.kind == ElementKind::Region) {
            EXPECT_NE(e.fill, Fill::Clear);
        }
    }
}

// The detail band's blocks, given by the paint orders of their rows, with the
// vertical extent of their elements.
struct BlockCase {
    const char* block;
    std::vector<std::pair<int, int>> orders; // inclusive ranges
    // Smallest top and largest bottom over the block's elements, measured from the band's top.
    int from, to;
    // How many elements the ranges cover: for A, 74 to 81 and 83 to 86 give 8 + 4 = 12.
    std::size_t count;
};

TEST(Layout, DetailBlocksHaveTheirCountsAndExtents)
{
    // The nine blocks' ranges tile paint orders 1 to 142 with no gap or repeat, so the final total
    // check means each detail element falls in exactly one block.
    const std::vector<BlockCase> cases = {
        {"A payee", {{74, 81}, {83, 86}}, 794, 26194, 12},
        {"B return form", {{3, 5}, {59, 65}, {132, 138}}, 26458, 38629, 17},
        {"C income table frame", {{6, 16}, {82, 82}}, 40217, 179917, 12},
        {"D income line labels", {{17, 45}}, 52388, 168995, 29},
        {"E income slots", {{87, 131}}, 52388, 168999, 45},
        {"F totals", {{2, 2}, {46, 49}, {55, 57}}, 172244, 187590, 8},
        {"G payer condition", {{1, 1}, {50, 54}, {58, 58}, {139, 142}}, 187325, 196321, 11},
        {"H certification", {{67, 73}}, 196057, 226749, 7},
        {"I warning", {{66, 66}}, 227542, 231511, 1},
    };
    const auto detail = BandElements(Band::Detail);
    ASSERT_EQ(detail.size(), 142u);
    std::size_t total = 0;
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.block);
        std::size_t count = 0;
        // Starting from the band's full height and zero lets the first element set both extremes.
        int from = paper::kDetailBandHeight, to = 0;
        for (const auto& [first, last] : c.orders)
            for (int order = first; order <= last; ++order) {
                const PageElement& e = *detail[order - 1];
                ++count;
                from = std::min(from, e.top);
                to = std::max(to, Bottom(e));
            }
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(to, c.to);
        total += count;
    }
    EXPECT_EQ(total, detail.size());
}

struct RegionCase {
    const char* region;
    // The region itself is painted just before these, at firstOrder - 1, since paint orders run on
    // without gaps.
    int firstOrder, lastOrder; // paint orders of the held elements
};

TEST(Layout, RegionsHoldTheirElementsAndAreDrawnFirst)
{
    const RegionCase cases[] = {{"ppRegion1", 17, 45}, {"ppRegion3", 68, 73}};
    const auto layout = Layout();
    std::map<std::string_view, std::size_t> held;
    for (const PageElement& e : layout)
        if (!e.region.empty())
            ++held[e.region];
    // Only two region names appear in any element's region field.
    EXPECT_EQ(held.size(), 2u);

    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.region);
        const auto at =
            std::find_if(layout.begin(), layout.end(), [&](const PageElement& e) { return e.name == c.region; });
        ASSERT_NE(at, layout.end());
        const PageElement& region = *at;
        EXPECT_EQ(region.kind, ElementKind::Region);
        // ppRegion1 holds orders 17 to 45, so 45 - 17 + 1 = 29 elements; ppRegion3 holds 68 to 73,
        // so 6.
        const auto count = static_cast<std::size_t>(c.lastOrder - c.firstOrder + 1);
        EXPECT_EQ(held[c.region], count);
        // Its elements come straight after it in drawing order, all inside it.
        for (std::size_t k = 1; k <= count; ++k) {
            // Iterator arithmetic on the span gives the k-th element after the region itself.
            const PageElement& e = *(at + static_cast<std::ptrdiff_t>(k));
            SCOPED_TRACE(std::string(e.name));
            EXPECT_EQ(e.region, c.region);
            EXPECT_EQ(e.order, c.firstOrder + static_cast<int>(k) - 1);
            EXPECT_TRUE(Inside(e, region));
        }
    }
    EXPECT_EQ(held["ppRegion1"], 29u);
    EXPECT_EQ(held["ppRegion3"], 6u);
}

TEST(Layout, WhatLiesOverAFrameOrFilledBoxIsPaintedAfterIt)
{
    // An element paints a surface when it is a rectangle, region or circle, or has any fill other
    // than Clear. Anything wholly inside such an element must have a higher paint order, or the
    // surface would cover it.
    for (const PageElement* under : BandElements(Band::Detail)) {
        const bool paints = under->kind == ElementKind::Rectangle || under->kind == ElementKind::Region
                            || under->kind == ElementKind::Circle || under->fill != Fill::Clear;
        if (!paints)
            continue;
        for (const PageElement* over : BandElements(Band::Detail)) {
            // Only wholly contained elements are checked here; partly overlapping frames are
            // checked below by their shared strips.
            if (over == under || !Inside(*over, *under))
                continue;
            SCOPED_TRACE(std::string(over->name) + " over " + std::string(under->name));
            EXPECT_GT(over->order, under->order);
        }
    }
    // Overlapping frames: the later one hides the shared edge of the earlier.
    EXPECT_LT(Find("ppShape4").order, Find("ppShape3").order);
    // ppShape3's bottom is 187590 and ppShape4's top is 187325, so the frames share a
    // 265-thousandth strip. ppShape3 is painted later and covers ppShape4's top edge.
    EXPECT_EQ(Bottom(Find("ppShape3")) - Find("ppShape4").top, 265);
    EXPECT_LT(Find("ppShape3").order, Find("ppShape1").order);
    // ppShape1 ends at 172509 and ppShape3 starts at 172244, again 265 apart, and ppShape1 is
    // painted last.
    EXPECT_EQ(Bottom(Find("ppShape1")) - Find("ppShape3").top, 265);
    EXPECT_LT(Find("ppShape4").order, Find("ppRegion3").order);
    // ppShape4 ends 264 below ppRegion3's top and is painted before it.
    EXPECT_EQ(Bottom(Find("ppShape4")) - Find("ppRegion3").top, 264);
}

std::string SlotName(const char* prefix, int slot)
{
    // Slot numbers below 10 get a leading zero: prefix ppDate with slot 7 gives ppDate07, and with
    // slot 15 gives ppDate15.
    return prefix + std::string(slot < 10 ? "0" : "") + std::to_string(slot);
}

TEST(Layout, TheFortyFiveSlotVariablesArePaintOrders87To131)
{
    const auto detail = BandElements(Band::Detail);
    std::set<std::string> slotNames;
    for (int slot = 1; slot <= 15; ++slot)
        for (const char* prefix : {"ppDate", "ppAmount", "ppTaxAmount"})
            slotNames.insert(SlotName(prefix, slot));
    std::set<std::string> seen;
    // Orders 87 to 131 are 45 elements: a date, amount and tax variable for each of the 15 slots.
    // All are unfilled Arial 10 outside any region, with dates centred and both figures
    // right-aligned.
    for (int order = 87; order <= 131; ++order) {
        const PageElement& e = *detail[order - 1];
        SCOPED_TRACE(std::string(e.name));
        seen.insert(std::string(e.name));
        EXPECT_EQ(e.kind, ElementKind::Variable);
        EXPECT_EQ(e.font, FontFace::Arial);
        EXPECT_EQ(e.fontSize, 10);
        EXPECT_TRUE(e.defaultCharset);
        EXPECT_TRUE(e.autoSize);
        EXPECT_EQ(e.fill, Fill::Clear);
        EXPECT_FALSE(e.bold || e.italic || e.whiteText);
        EXPECT_TRUE(e.region.empty());
        EXPECT_EQ(e.align, e.name.starts_with("ppDate") ? Align::Centre : Align::Right);
    }
    EXPECT_EQ(seen, slotNames);

    std::set<std::string> variables;
    for (const PageElement& e : Layout())
        if (e.kind == ElementKind::Variable)
            variables.insert(std::string(e.name));
    // Besides the slots, the page's only Variable elements are the two totals and the stamp.
    slotNames.insert("ppAmountTotal");
    slotNames.insert("ppAmountTaxTotal");
    slotNames.insert("mvStamp"); // the stamp, which only the windows' print writes
    EXPECT_EQ(variables, slotNames);
}

// The stamp stands where the page has nothing else, so that it hides no
// figure: its box meets no other element's box on paper, in either band.
TEST(Layout, TheStampsBoxMeetsNoOtherElement)
{
    const PageElement& stamp = Find("mvStamp");
    // Tops are measured from each band's top, so bandTop() moves both boxes onto the sheet before
    // a header box is compared with a detail box.
    const auto onPaper = [](const PageElement& e) {
        PageElement moved = e;
        moved.top += e.bandTop();
        return moved;
    };
    for (const PageElement& other : Layout()) {
        if (other.name != stamp.name) {
            EXPECT_FALSE(Overlap(onPaper(stamp), onPaper(other))) << other.name;
        }
    }
}

TEST(Layout, EachSlotSitsInItsIncomeLineRowAndColumns)
{
    const std::string_view rowLabels[15] = {
        testing::Label(26), testing::Label(27), testing::Label(28), testing::Label(29), testing::Label(33),
        testing::Label(34), testing::Label(35), testing::Label(36), testing::Label(38), testing::Label(39),
        testing::Label(41), testing::Label(43), testing::Label(44), testing::Label(45), testing::Label(50)};
    const auto detail = BandElements(Band::Detail);
    for (int slot = 1; slot <= 15; ++slot) {
        const PageElement& date = Find(SlotName("ppDate", slot));
        const PageElement& amount = Find(SlotName("ppAmount", slot));
        const PageElement& tax = Find(SlotName("ppTaxAmount", slot));
        for (const PageElement* e : {&date, &amount, &tax}) {
            SCOPED_TRACE(std::string(e->name));
            // The income line label sharing most height with the slot is its row.
            std::string_view best;
            int bestShare = 0;
            for (const PageElement* label : detail) {
                if (label->region != "ppRegion1" || label->name.starts_with("ppDesp") || label->name == "ppdesp8")
                    continue;
                const int share = std::min(Bottom(*e), Bottom(*label)) - std::max(e->top, label->top);
                if (share > bestShare)
                    bestShare = share, best = label->name;
            }
            EXPECT_EQ(best, rowLabels[slot - 1]);
            // Slots share no ground with any other text.
            for (const PageElement* other : detail) {
                // Each slot box must also stay clear of every other text element in the detail
                // band, under the strict overlap rule.
                if (other != e && other->isText()) {
                    EXPECT_FALSE(Overlap(*e, *other)) << other->name;
                }
            }
        }
        SCOPED_TRACE(slot);
        // Doubling the centre keeps half units whole. ppDate14 has left 117714 and width 11430, so
        // 2 * 117714 + 11430 = 246858, a centre of 123429.
        const int dateCentreTwice = 2 * date.left + date.width;
        EXPECT_GE(dateCentreTwice, 2 * 123428);
        EXPECT_LE(dateCentreTwice, 2 * 123429);
        // Amounts of slots 11 to 15 end 264 further left than the first ten, and only slot 11's
        // tax stops 264 short at 191559.
        EXPECT_EQ(Right(amount), slot <= 10 ? 168011 : 167747);
        EXPECT_EQ(Right(tax), slot == 11 ? 191559 : 191823);
    }
}

// Compares every field of the expected row, except that edge and weight are compared only for
// lines and outline only for kinds that are neither text nor lines. Rows may therefore leave those
// at their defaults where they do not apply.
void ExpectSameRow(const PageElement& want)
{
    const PageElement& got = Find(want.name);
    SCOPED_TRACE(std::string(want.name));
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.band, want.band);
    EXPECT_EQ(got.order, want.order);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.font, want.font);
    EXPECT_EQ(got.fontSize, want.fontSize);
    EXPECT_EQ(got.bold, want.bold);
    EXPECT_EQ(got.italic, want.italic);
    EXPECT_EQ(got.whiteText, want.whiteText);
    EXPECT_EQ(got.defaultCharset, want.defaultCharset);
    EXPECT_EQ(got.align, want.align);
    EXPECT_EQ(got.autoSize, want.autoSize);
    EXPECT_EQ(got.fill, want.fill);
    if (want.kind == ElementKind::Line) {
        EXPECT_EQ(got.edge, want.edge);
        EXPECT_EQ(got.weight, want.weight);
    }
    if (!want.isText() && want.kind != ElementKind::Line) {
        EXPECT_EQ(got.outline, want.outline);
    }
    EXPECT_EQ(got.region, want.region);
}

TEST(Layout, SampleRowsMatchTheirTables)
{
    using K = ElementKind;
    // Designated initialisers leave each unnamed field at its default. ExpectSameRow compares most
    // of those too, so an omitted bold or fill still asserts the default value.
    const PageElement rows[] = {
        // Header band.
        {.name = testing::Label(1),
         .kind = K::Label,
         .band = Band::Header,
         .order = 1,
         .left = 70285,
         .top = 13758,
         .width = 54695,
         .height = 4318,
         .text = "หนังสือรับรองการหักภาษี ณ ที่จ่าย",
         .font = FontFace::Tahoma,
         .fontSize = 10,
         .bold = true,
         .align = Align::Centre,
         .autoSize = true},
        {.name = "ppLine4",
         .kind = K::Line,
         .band = Band::Header,
         .order = 7,
         .left = 0,
         .top = 20638,
         .width = 197115,
         .height = 3969,
         .edge = LineEdge::Bottom,
         .weight = 1.0},
        {.name = testing::Label(8),
         .kind = K::Label,
         .band = Band::Header,
         .order = 8,
         .left = 126471,
         .top = 25929,
         .width = 61913,
         .height = 3895,
         .text = "เลขประจำตัวประชาชน ..............................",
         .font = FontFace::Tahoma,
         .fontSize = 9},
        {.name = testing::Label(13),
         .kind = K::Label,
         .band = Band::Header,
         .order = 14,
         .left = 17727,
         .top = 43392,
         .width = 91017,
         .height = 3969,
         .text = "(ให้ระบุ ชื่ออาคาร/หมู่บ้าน ห้องเลขที่ ชั้นที่ เลขที่ ตรอก/ซอย หมู่ที่ ถนน ตำบล/แขวง อำเภอ/เขต จังหวัด)",
         .font = FontFace::BrowalliaUPC,
         .fontSize = 9,
         .italic = true,
         .autoSize = true},
        {.name = element::kPayerIdNo,
         .kind = K::Label,
         .band = Band::Header,
         .order = 18,
         .left = 156898,
         .top = 25135,
         .width = 11113,
         .height = 3704,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .defaultCharset = true,
         .autoSize = true},
        // A. Payee.
        {.name = element::kPayeeName,
         .kind = K::Label,
         .band = Band::Detail,
         .order = 83,
         .left = 8996,
         .top = 7938,
         .width = 113506,
         .height = 3979,
         .font = FontFace::Tahoma,
         .fontSize = 10},
        // B. Return form.
        {.name = element::kTaxTypeCells[0],
         .kind = K::Label,
         .band = Band::Detail,
         .order = 59,
         .left = 80169,
         .top = 26458,
         .width = 4763,
         .height = 3969,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .defaultCharset = true,
         .align = Align::Centre,
         .fill = Fill::Silver},
        {.name = testing::Label(88),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 133,
         .left = 112184,
         .top = 26458,
         .width = 27517,
         .height = 3704,
         .text = "(2) ภ.ง.ด.1ก พิเศษ",
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .autoSize = true},
        // C. Income table frame.
        {.name = "ppShape2",
         .kind = K::Rectangle,
         .band = Band::Detail,
         .order = 7,
         .left = 2381,
         .top = 40217,
         .width = 191559,
         .height = 10054,
         .fill = Fill::Black,
         .outline = Outline::Thin},
        {.name = testing::Label(19),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 8,
         .left = 35751,
         .top = 42598,
         .width = 39624,
         .height = 3895,
         .text = "ประเภทเงินได้พึงประเมินที่จ่าย",
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .whiteText = true,
         .align = Align::Centre,
         .autoSize = true,
         .fill = Fill::Black},
        {.name = "ppLine2",
         .kind = K::Line,
         .band = Band::Detail,
         .order = 15,
         .left = 133350,
         .top = 40481,
         .width = 4763,
         .height = 139436,
         .edge = LineEdge::Right,
         .weight = 0.25},
        {.name = "ppRegion1",
         .kind = K::Region,
         .band = Band::Detail,
         .order = 16,
         .left = 2646,
         .top = 51065,
         .width = 105304,
         .height = 120121,
         .fill = Fill::White,
         .outline = Outline::None},
        // D. Income line labels.
        {.name = testing::Label(30),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 21,
         .left = 7615,
         .top = 71438,
         .width = 77639,
         .height = 3895,
         .text = "(ข) เงินปันผล เงินส่วนแบ่งกำไร ฯลฯ ตามมาตรา 40 (4) (ข)",
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .align = Align::Centre,
         .autoSize = true,
         .region = "ppRegion1"},
        {.name = testing::Label(47),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 38,
         .left = 7938,
         .top = 152400,
         .width = 83397,
         .height = 3387,
         .text = "(เช่น รางวัล ส่วนลดหรือประโยชน์ใด ๆ เนื่องจากการส่งเสริมการขาย รางวัล",
         .font = FontFace::Tahoma,
         .fontSize = 8,
         .italic = true,
         .autoSize = true,
         .region = "ppRegion1"},
        {.name = "ppDesp06",
         .kind = K::Label,
         .band = Band::Detail,
         .order = 42,
         .left = 23283,
         .top = 164307,
         .width = 74083,
         .height = 3725,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .autoSize = true,
         .region = "ppRegion1"},
        // E. Income slots.
        {.name = "ppTaxAmount11",
         .kind = K::Variable,
         .band = Band::Detail,
         .order = 119,
         .left = 169334,
         .top = 123825,
         .width = 22225,
         .height = 4233,
         .font = FontFace::Arial,
         .fontSize = 10,
         .defaultCharset = true,
         .align = Align::Right,
         .autoSize = true},
        {.name = "ppDate14",
         .kind = K::Variable,
         .band = Band::Detail,
         .order = 126,
         .left = 117714,
         .top = 142875,
         .width = 11430,
         .height = 4163,
         .font = FontFace::Arial,
         .fontSize = 10,
         .defaultCharset = true,
         .align = Align::Centre,
         .autoSize = true},
        // F. Totals and tax in words.
        {.name = "ppLine6",
         .kind = K::Line,
         .band = Band::Detail,
         .order = 48,
         .left = 138113,
         .top = 179388,
         .width = 55827,
         .height = 3175,
         .edge = LineEdge::Top,
         .weight = 2.25},
        {.name = "ppWordAmount",
         .kind = K::Label,
         .band = Band::Detail,
         .order = 55,
         .left = 52917,
         .top = 181505,
         .width = 139436,
         .height = 3979,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .fill = Fill::Silver},
        {.name = "ppAmountTaxTotal",
         .kind = K::Variable,
         .band = Band::Detail,
         .order = 57,
         .left = 171450,
         .top = 174361,
         .width = 20373,
         .height = 3969,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .defaultCharset = true,
         .align = Align::Right,
         .autoSize = true},
        // G. Payer condition.
        {.name = testing::Label(53),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 50,
         .left = 3704,
         .top = 189971,
         .width = 12700,
         .height = 3810,
         .text = "ผู้จ่ายเงิน ",
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .autoSize = true},
        {.name = element::kConditionCells[0],
         .kind = K::Label,
         .band = Band::Detail,
         .order = 51,
         .left = 17463,
         .top = 189707,
         .width = 5292,
         .height = 3969,
         .font = FontFace::Tahoma,
         .fontSize = 9,
         .align = Align::Centre,
         .fill = Fill::Silver},
        // H. Certification.
        {.name = "ppRegion3",
         .kind = K::Region,
         .band = Band::Detail,
         .order = 67,
         .left = 2381,
         .top = 196057,
         .width = 191823,
         .height = 30692,
         .fill = Fill::White,
         .outline = Outline::Thin},
        {.name = "ppShape5",
         .kind = K::Circle,
         .band = Band::Detail,
         .order = 71,
         .left = 157692,
         .top = 199232,
         .width = 29369,
         .height = 23283,
         .fill = Fill::White,
         .outline = Outline::Thin,
         .region = "ppRegion3"},
        {.name = "ppDateOut",
         .kind = K::Label,
         .band = Band::Detail,
         .order = 73,
         .left = 92340,
         .top = 216430,
         .width = 12435,
         .height = 3969,
         .font = FontFace::Arial,
         .fontSize = 10,
         .autoSize = true,
         .region = "ppRegion3"},
        // I. Warning.
        {.name = testing::Label(71),
         .kind = K::Label,
         .band = Band::Detail,
         .order = 66,
         .left = 23283,
         .top = 227542,
         .width = 150813,
         .height = 3969,
         .text = "คำเตือน ผู้มีหน้าที่ออกหนังสือรับรองการหักภาษี ณ ที่จ่าย ฝ่าฝืนไม่ปฏิบัติตามมาตรา 50 ทวิ แห่งประมวลรัษฎากร "
                 "ต้องรับโทษทางอาญาตามมาตรา 35 แห่งประมวลรัษฎากร",
         .font = FontFace::BrowalliaUPC,
         .fontSize = 9,
         .italic = true,
         .autoSize = true},
    };
    for (const PageElement& row : rows)
        ExpectSameRow(row);
}

enum class Edge { Left, Top, Right, Bottom };

// at is the expected coordinate of the named edge.
struct EdgeCase {
    std::string_view name;
    Edge edge;
    int at;
};

// Right and Bottom use the exclusive ends from Right() and Bottom(). The final return gives the
// function a value on every path after the switch.
int EdgeOf(const PageElement& e, Edge edge)
{
    switch (edge) {
    case Edge::Left:
        return e.left;
    case Edge::Top:
        return e.top;
    case Edge::Right:
        return Right(e);
    case Edge::Bottom:
        return Bottom(e);
    }
    return 0;
}

// Fixed boxes cut their text at their right edge; auto-sized ones never cut.
TEST(Layout, FixedValueBoxesCutWhereTheFormLeavesRoom)
{
    // These boxes are not auto-sized, so their right edge is where the text is cut; every name in
    // the second list must be auto-sized.
    const EdgeCase cases[] = {
        {element::kPayeeName, Edge::Right, 122502},
        {element::kPayeeAddress, Edge::Right, 123032},
        {"ppDesp05", Edge::Right, 97632},
        {"ppDesp7", Edge::Right, 71438},
        {"ppdesp8", Edge::Right, 98425},
        {element::kConditionText, Edge::Right, 191559},
        {"ppWordAmount", Edge::Right, 192353},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PageElement& e = Find(c.name);
        EXPECT_FALSE(e.autoSize);
        EXPECT_EQ(EdgeOf(e, c.edge), c.at);
    }
    for (const char* autoSized :
         {"ppDesp06", element::kPayeeIdNo, element::kPayeeTaxNo, element::kPayerName, element::kPayerAddress,
          element::kPayerIdNo, element::kPayerTaxNo, "ppBookNo", "ppRunNo", "ppDateOut"})
        EXPECT_TRUE(Find(autoSized).autoSize) << autoSized;
}

TEST(Layout, FramesRulesAndAnchorsStandWhereTheFormDrawsThem)
{
    // Several edges meet exactly. ppShape1 and ppShape2 share the top 40217, ppLine5 starts at
    // ppShape1's bottom 172509, and ppLine1 ends at ppShape3's top 172244.
    const EdgeCase cases[] = {
        {"ppLine4", Edge::Bottom, 24607},
        {"ppLine4", Edge::Right, 197115},
        {"ppLine7", Edge::Top, 794},
        {"ppLine7", Edge::Right, 197380},
        {"ppShape1", Edge::Left, 2381},
        {"ppShape1", Edge::Right, 194204},
        {"ppShape1", Edge::Top, 40217},
        {"ppShape1", Edge::Bottom, 172509},
        {"ppShape2", Edge::Right, 193940},
        {"ppShape2", Edge::Bottom, 50271},
        {"ppLine1", Edge::Right, 108744},
        {"ppLine1", Edge::Bottom, 172244},
        {"ppLine2", Edge::Right, 138113},
        {"ppLine2", Edge::Top, 40481},
        {"ppLine2", Edge::Bottom, 179917},
        {"ppLine3", Edge::Right, 169599},
        {"ppLine3", Edge::Bottom, 179653},
        {"ppRegion1", Edge::Right, 107950},
        {"ppRegion1", Edge::Bottom, 171186},
        {"ppShape3", Edge::Top, 172244},
        {"ppShape3", Edge::Bottom, 187590},
        {"ppLine5", Edge::Right, 194204},
        {"ppLine5", Edge::Top, 172509},
        {"ppLine5", Edge::Bottom, 180182},
        {"ppLine6", Edge::Right, 193940},
        {"ppShape4", Edge::Top, 187325},
        {"ppShape4", Edge::Bottom, 196321},
        {"ppRegion3", Edge::Right, 194204},
        {"ppRegion3", Edge::Bottom, 226749},
        {"ppAmountTotal", Edge::Right, 168011},
        {"ppAmountTaxTotal", Edge::Right, 191823},
        {"ppBookNo", Edge::Left, 169334},
        {"ppRunNo", Edge::Left, 169334},
        {element::kTaxTypeCells[0], Edge::Left, 80169},
        {element::kTaxTypeCells[1], Edge::Left, 106363},
        {element::kTaxTypeCells[2], Edge::Left, 141288},
        {element::kTaxTypeCells[3], Edge::Left, 166423},
        {element::kTaxTypeCells[4], Edge::Top, 30956},
        {testing::Label(92), Edge::Top, 31221},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EdgeOf(Find(c.name), c.edge), c.at);
    }
    // The titles are centred on the page.
    EXPECT_EQ(2 * Find(testing::Label(1)).left + Find(testing::Label(1)).width, 195265);
    EXPECT_EQ(2 * Find(testing::Label(2)).left + Find(testing::Label(2)).width, 197381);
    // The stamp circle: the smaller side, centred in its box.
    const PageElement& stamp = Find("ppShape5");
    // The circle takes the smaller side, 23283, so it is centred across the width: 157692 + (29369
    // - 23283) / 2 = 160735. Its height already equals the diameter.
    const int diameter = std::min(stamp.width, stamp.height);
    EXPECT_EQ(diameter, 23283);
    EXPECT_EQ(stamp.left + (stamp.width - diameter) / 2, 160735);
    EXPECT_EQ(stamp.top + (stamp.height - diameter) / 2, 199232);
}

// Each test gets a fresh Page. ExpectDesignTexts checks that every element's current text equals
// its design text from elements().
class PageTest : public ::testing::Test {
protected:
    Page page;

    void ExpectDesignTexts()
    {
        const auto elements = page.elements();
        for (std::size_t i = 0; i < elements.size(); ++i)
            EXPECT_EQ(page.textAt(i), elements[i].text) << elements[i].name;
    }
};

TEST_F(PageTest, StartsWithTheDesignTexts)
{
    // The page starts with all 163 layout rows and each row's design text; ppBookNo's is empty.
    EXPECT_EQ(page.elements().size(), 163u);
    ExpectDesignTexts();
    EXPECT_EQ(page.text(testing::Label(1)), "หนังสือรับรองการหักภาษี ณ ที่จ่าย");
    EXPECT_EQ(page.text("ppBookNo"), "");
}

TEST_F(PageTest, EveryNameLeadsToItsOwnElement)
{
    const auto elements = page.elements();
    // indexOf gives each element's position in elements(), the index textAt takes.
    for (std::size_t i = 0; i < elements.size(); ++i)
        EXPECT_EQ(page.indexOf(elements[i].name), i);
}

TEST_F(PageTest, SetTextReplacesOnlyThatElement)
{
    // Setting one element leaves the others as they were, and setting the empty string empties it.
    page.setText(element::kPayeeAddress, "Bangkok");
    page.setText(element::kPayeeName, "Somchai");
    page.setText("ppAmount07", "1,250.00");
    EXPECT_EQ(page.text(element::kPayeeName), "Somchai");
    EXPECT_EQ(page.textAt(page.indexOf("ppAmount07")), "1,250.00");
    page.setText(element::kPayeeName, "");
    EXPECT_EQ(page.text(element::kPayeeName), "");
    EXPECT_EQ(page.text(element::kPayeeAddress), "Bangkok");
    EXPECT_EQ(page.text("ppAmount08"), "");
}

TEST_F(PageTest, UnknownNamesAreRefusedAndChangeNothing)
{
    // Names are matched exactly: ppDesp8 differs from ppdesp8 only in case, and slots stop at 15.
    // Both setText and text refuse an unknown name with the same message, and no text changes.
    const char* names[] = {"ppNothing", "ppDesp8", "ppDate16", "", "pplabel83"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string expected = "No element named \"" + std::string(name) + "\" on the page";
        EXPECT_EQ(testing::ErrorText([&] { page.setText(name, "x"); }), expected);
        EXPECT_EQ(testing::ErrorText([&] { (void)page.text(name); }), expected);
    }
    ExpectDesignTexts();
}

TEST_F(PageTest, BlankingEmptiesVariablesAndKeepsLabels)
{
    page.setText(element::kPayeeName, "Somchai");
    page.setText("ppDateOut", "10/12/2569");
    page.setText("ppTaxAmount15", "30.00");
    page.setText("ppAmountTotal", "1,000.00");
    page.setText("ppWordAmount", "หนึ่งพันบาทถ้วน");
    // Only elements of kind Variable are emptied; ppDateOut and ppWordAmount are labels, so the
    // texts set on them stay.
    page.blankVariables();
    const auto elements = page.elements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(std::string(elements[i].name));
        if (elements[i].kind == ElementKind::Variable) {
            EXPECT_EQ(page.textAt(i), "");
        }
    }
    EXPECT_EQ(page.text(element::kPayeeName), "Somchai");
    EXPECT_EQ(page.text("ppDateOut"), "10/12/2569");
    EXPECT_EQ(page.text("ppWordAmount"), "หนึ่งพันบาทถ้วน");
    EXPECT_EQ(page.text(testing::Label(71)), "คำเตือน ผู้มีหน้าที่ออกหนังสือรับรองการหักภาษี ณ ที่จ่าย ฝ่าฝืนไม่ปฏิบัติตามมาตรา 50 ทวิ "
                                             "แห่งประมวลรัษฎากร ต้องรับโทษทางอาญาตามมาตรา 35 แห่งประมวลรัษฎากร");
    // A variable set after blanking holds its text until the next blanking.
    page.setText("ppAmountTotal", "2,000.00");
    EXPECT_EQ(page.text("ppAmountTotal"), "2,000.00");
}

TEST_F(PageTest, ResetBringsBackEveryDesignText)
{
    page.setText(element::kPayerName, "Mervane Co., Ltd.");
    page.setText(testing::Label(2), "changed");
    page.setText("ppDate01", "1/1/2569");
    page.blankVariables();
    // reset restores the design texts of labels too, including one whose design text was
    // overwritten, and undoes both the setText calls and the blanking.
    page.reset();
    ExpectDesignTexts();
}

} // namespace
} // namespace mervane
