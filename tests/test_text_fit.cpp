// Values too long for their place on the page: names, addresses and
// descriptions are drawn narrower down to 60 % and then print what fits,
// amounts are drawn as narrow as their column needs; the PDF, the main window
// and mervane-print all tell the same story.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "page/Elements.h"
#include "page/Layout.h"
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#include "render/PageRenderer.h"
#include "ui/FitWarning.h"
#include "window_test_support.h"

namespace mervane::testing {
namespace {

// Scenes as the PDF gets them.
constexpr int kDpi = 1200;
// Scene units per micron at 1200 dpi: 1200 / 25400 ≈ 0.0472, so one 25400-micron inch spans 1200
// units. Element positions and sizes are multiplied by it to reach the scene.
constexpr double kUnitsPerMicron = kDpi / 25400.0;
// Half of a 1/72-inch point at 1200 dpi: 1200 / 144 ≈ 8.33 units. This is the least gap the tests
// allow between ink and a rule.
constexpr double kHalfPoint = kDpi / 144.0;
// The narrowest horizontal scale a text may take. A Cut case must sit exactly at it.
constexpr double kLeastScale = 0.6;

// `piece` repeated up to at least `length` characters (UTF-16 units).
std::string repeated(const std::string& piece, int length)
{
    // Appends whole copies until the UTF-16 length reaches `length`, so the result can overshoot:
    // a 10-unit piece and a length of 25 give three copies, 30 units. An empty piece never ends
    // the loop.
    std::string text;
    while (QString::fromStdString(text).size() < length)
        text += piece;
    return text;
}

// The issue's examples: a company name of 90 characters, an address of 116.
const std::string kLongName = "บริษัท ปิ่นฟ้าอุตสาหกรรมการเกษตรและอาหารแปรรูปเพื่อการส่งออก รุ่งเรืองทรัพย์ "
                              "จำกัด (มหาชน)";
const std::string kLongAddress = "ศูนย์การค้าปู่เจ้าสมิงพราย ห้อง 1 เลขที่ 99/123 หมู่ 7 ซอยสุขุมวิท 101 ถนนสุขุมวิท "
                                 "แขวงบางนา เขตบางนา กรุงเทพฯ 10260";

// What a case expects: scale 1 with the text as typed, a scale in [0.6, 1) with the text as typed,
// or scale 0.6 with only a start of the text and the element listed in the scene's cut.
enum class Outcome {
    Unchanged, // drawn as it comes
    Narrowed,  // whole, narrower
    Cut,       // at 60 %, only its start
};

// One row of the table: the element the text goes to, the typed text and its expected outcome.
struct Case {
    const char* name;
    const char* element;
    std::string text;
    Outcome outcome;
};

// Read in order by every test below. Some tests skip rows by outcome or by the element's
// alignment. When a page takes all rows, a later row for the same element replaces an earlier one.
// The last row for each of the four text elements is a Cut, and no amount row is.
const Case kCases[] = {
    {"short payee name", element::kPayeeName, "นายสมชาย ใจดี", Outcome::Unchanged},
    {"90-character company name", element::kPayeeName, kLongName, Outcome::Narrowed},
    {"name twice as long", element::kPayeeName, kLongName + " " + kLongName, Outcome::Cut},
    {"short address", element::kPayeeAddress, "99/1 ถนนสุขุมวิท", Outcome::Unchanged},
    {"116-character address", element::kPayeeAddress, kLongAddress, Outcome::Narrowed},
    {"address twice as long", element::kPayeeAddress, kLongAddress + " " + kLongAddress, Outcome::Cut},
    {"short condition", element::kConditionText, "ตามสัญญา", Outcome::Unchanged},
    {"condition of 40 characters", element::kConditionText, "ออกให้บางส่วนตามสัญญาจ้างเหมาก่อสร้างฉบับ", Outcome::Narrowed},
    {"condition of 100 characters", element::kConditionText, repeated("ออกให้บางส่วนตามสัญญา ", 100), Outcome::Cut},
    {"short description", element::kDesp15, "ค่าขนส่ง", Outcome::Unchanged},
    {"description of 60 characters", element::kDesp15, repeated("ค่าบริการขนส่งสินค้าทางบก ", 60), Outcome::Narrowed},
    {"description of 160 characters", element::kDesp15, repeated("ค่าบริการขนส่งสินค้าทางบก ", 160), Outcome::Cut},
    {"short amount", "ppAmount01", "1,500.00", Outcome::Unchanged},
    {"9 digits, amount", "ppAmount01", "123,456,789.00", Outcome::Unchanged},
    {"12 digits, amount", "ppAmount01", "123,456,789,012.34", Outcome::Narrowed},
    {"13 digits, amount", "ppAmount11", "1,234,567,890,123.00", Outcome::Narrowed},
    {"short tax", "ppTaxAmount01", "45.00", Outcome::Unchanged},
    {"9 digits, tax", "ppTaxAmount01", "123,456,789.00", Outcome::Narrowed},
    {"10 digits, tax", "ppTaxAmount11", "1,234,567,890.00", Outcome::Narrowed},
    {"13 digits, tax", "ppTaxAmount14", "9,999,999,999,999.99", Outcome::Narrowed},
    {"10 digits, total", element::kAmountTotal, "1,234,567,890.00", Outcome::Unchanged},
    {"10 digits, tax total", element::kTaxTotal, "1,234,567,890.00", Outcome::Narrowed},
    {"13 digits, tax total", element::kTaxTotal, "1,234,567,890,123.00", Outcome::Narrowed},
    // Fifteen lines of the largest tax: the largest total there can be.
    {"15 digits, tax total", element::kTaxTotal, "149,999,999,999,999.85", Outcome::Narrowed},
};

// `text` points into this same `scene`'s items, so it is only good while that scene lives. It
// stays null when no SceneText belongs to the element at `index`.
struct Placed {
    PageScene scene;
    std::size_t index = 0;
    const SceneText* text = nullptr;
};

// Places a page holding only this one text, then keeps the SceneText whose item belongs to the
// element's index. If several match, the last one in the scene wins.
Placed place(PageRenderer& renderer, const char* element, const std::string& text)
{
    Page page;
    page.setText(element, text);
    // The page is a local, so only the scene and the element's index leave this function.
    Placed placed{renderer.place(page, kDpi, kDpi), page.indexOf(element)};
    for (const SceneItem& item : placed.scene.items)
        if (const auto* found = std::get_if<SceneText>(&item.what); found && item.element == placed.index)
            placed.text = found;
    return placed;
}

// How much narrower than its font draws it the text is.
double scaleOf(const SceneText& text, const PageElement& element)
{
    // Divides the first piece's stretch by the font's own stretch, so a font that is already
    // calibrated narrower still counts as 1.0. For example, a font stretch of 90 and a piece
    // stretch of 0.54 give 0.54 / 0.9 = 0.6. A stretch of 0 or less counts as 1.0.
    const QFont font = PageFont(element);
    const double calibrated = font.stretch() > 0 ? font.stretch() / 100.0 : 1.0;
    return text.shape->pieces.value(0).stretch / calibrated;
}

// The vertical rules the scene draws across the element's row: the thin
// fills, and the sides of a frame, drawn as a black box under a white one.
std::vector<QRectF> rulesAcross(const PageScene& scene, const PageElement& element)
{
    // Converts the element's row from microns to scene units. The top is the band's top plus the
    // element's offset.
    const double top = (element.bandTop() + element.top) * kUnitsPerMicron;
    const double bottom = top + element.height * kUnitsPerMicron;
    std::vector<QRectF> rules;
    std::map<std::size_t, QRectF> frames;
    for (const SceneItem& item : scene.items) {
        const auto* fill = std::get_if<SceneFill>(&item.what);
        // Keeps only fills that overlap the row vertically and are at least 100 units tall (about
        // 2.1 mm at 1200 dpi). Short fills such as underlines are left out.
        if (!fill || fill->rect.top() >= bottom || fill->rect.bottom() <= top || fill->rect.height() < 100)
            continue;
        // A black fill narrower than 20 units (about 0.42 mm) is a rule of its own. A wider black
        // fill is taken as a frame's outer box, keyed by element. A later non-black fill of that
        // element is the inner box, and the strips between the two boxes become the frame's sides.
        // For example, an outer box from 1000 to 3000 with an inner one from 1010 to 2990 gives
        // sides 1000–1010 and 2990–3000. This depends on the black box coming before the white one
        // in the scene.
        if (fill->colour == kBlack && fill->rect.width() < 20)
            rules.push_back(fill->rect);
        else if (fill->colour == kBlack)
            frames[item.element] = fill->rect;
        else if (const auto frame = frames.find(item.element); frame != frames.end()) {
            const QRectF outer = frame->second;
            rules.push_back(QRectF(QPointF(outer.left(), outer.top()), QPointF(fill->rect.left(), outer.bottom())));
            rules.push_back(QRectF(QPointF(fill->rect.right(), outer.top()), QPointF(outer.right(), outer.bottom())));
        }
    }
    return rules;
}

TEST(TextFit, LongValuesNarrowInsideTheirPlaceAndPrintWhatFitsBelowSixtyPercent)
{
    PageRenderer renderer;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Placed placed = place(renderer, c.element, c.text);
        ASSERT_NE(placed.text, nullptr);
        // The layout comes from a fresh Page because the page inside `place` is gone. This assumes
        // the layout does not depend on the text.
        const PageElement& element = Page().elements()[placed.index];
        const ShapedText& shape = *placed.text->shape;
        const QString typed = QString::fromStdString(c.text);
        const double scale = scaleOf(*placed.text, element);
        // The renderer lists in `scene.cut` the index of each element whose text was shortened.
        const bool cut = std::count(placed.scene.cut.begin(), placed.scene.cut.end(), placed.index) > 0;
        // The ink's extent in scene x: the text's origin plus the shape's ink offsets.
        const double left = placed.text->origin.x() + shape.inkLeft;
        const double right = placed.text->origin.x() + shape.inkRight;

        switch (c.outcome) {
        case Outcome::Unchanged:
            EXPECT_EQ(scale, 1.0);
            EXPECT_EQ(shape.text.toStdString(), c.text);
            break;
        case Outcome::Narrowed:
            EXPECT_LT(scale, 1.0);
            EXPECT_GE(scale, kLeastScale);
            EXPECT_EQ(shape.text.toStdString(), c.text);
            break;
        case Outcome::Cut:
            EXPECT_NEAR(scale, kLeastScale, 1e-9);
            EXPECT_TRUE(typed.startsWith(shape.text) && shape.text.size() < typed.size()) << shape.text.toStdString();
            // A cut keeps a strict start of the typed text, and that start holds more than a
            // quarter of it.
            EXPECT_GT(shape.text.size(), typed.size() / 4);
            break;
        }
        EXPECT_EQ(cut, c.outcome == Outcome::Cut);
        // Narrowing and cutting never lean on a clip rectangle. Compare the tax in words below,
        // which is clipped.
        EXPECT_FALSE(placed.text->clip.has_value());
        // Every piece is narrowed alike, and the baseline stays where it was.
        for (const GlyphPiece& piece : shape.pieces)
            EXPECT_NEAR(piece.stretch, shape.pieces.value(0).stretch, 1e-12);
        // The baseline must match that of a one-character text in the same element, so narrowing
        // does not move it vertically.
        EXPECT_EQ(placed.text->origin.y(), place(renderer, c.element, "1").text->origin.y());

        // The element's box in scene units, measured from the band's left edge.
        const double boxLeft = (paper::kBandLeft + element.left) * kUnitsPerMicron;
        const double boxRight = boxLeft + element.width * kUnitsPerMicron;
        if (element.align == Align::Right) {
            // Right-aligned as ever: the text still ends at the box's edge.
            EXPECT_NEAR(placed.text->origin.x() + shape.advance, boxRight, 1e-6);
        } else {
            EXPECT_NEAR(placed.text->origin.x(), boxLeft, 1e-6);
        }
        // An autoSize element may grow past its box, so the box's right edge bounds only the
        // others.
        if (!element.autoSize) {
            EXPECT_LE(right, boxRight);
        }
        for (const QRectF& rule : rulesAcross(placed.scene, element)) {
            SCOPED_TRACE(rule.left());
            // Every rule must have at least half a point of clearance: the ink lies wholly to its
            // left or wholly to its right.
            EXPECT_TRUE(right + kHalfPoint <= rule.left() || left - kHalfPoint >= rule.right())
                << "ink " << left << " to " << right << ", rule " << rule.left() << " to " << rule.right();
        }
    }
}

// Only right-aligned elements take part. For each one, the closest rule on each side of the ink's
// right end sets the column.
TEST(TextFit, AmountsKeepToTheirColumns)
{
    // Each amount between its column's two rules: the date column's rule
    // and the tax column's on its left and right, or the tax column's and
    // the frame's.
    PageRenderer renderer;
    for (const Case& c : kCases) {
        const Page page;
        const PageElement& element = page.elements()[page.indexOf(c.element)];
        if (element.align != Align::Right)
            continue;
        SCOPED_TRACE(c.name);
        const Placed placed = place(renderer, c.element, c.text);
        const double left = placed.text->origin.x() + placed.text->shape->inkLeft;
        const double right = placed.text->origin.x() + placed.text->shape->inkRight;
        std::optional<double> ruleLeft, ruleRight;
        for (const QRectF& rule : rulesAcross(placed.scene, element)) {
            const double middle = (rule.left() + rule.right()) / 2;
            // Rules are sorted by their middles. The left neighbour gives its right edge and the
            // right neighbour its left edge.
            if (middle < right && (!ruleLeft || middle > *ruleLeft))
                ruleLeft = rule.right();
            if (middle > right && (!ruleRight || middle < *ruleRight))
                ruleRight = rule.left();
        }
        ASSERT_TRUE(ruleLeft && ruleRight);
        // Both gaps between the ink and the column's rules must be at least half a point.
        EXPECT_GE(left - *ruleLeft, kHalfPoint);
        EXPECT_GE(*ruleRight - right, kHalfPoint);
        const std::string_view name = c.element;
        const bool tax = name.starts_with("ppTax") || name == element::kTaxTotal;
        // The left rule must lie within 50 microns of one of two fixed offsets from the band's
        // left edge. The offset is chosen by whether the name marks a tax element.
        EXPECT_NEAR(*ruleLeft / kUnitsPerMicron - paper::kBandLeft, tax ? 169599 : 138113, 50);
    }
}

// Proves a cut is as long as it can be. The kept start prints whole on its own, and adding one
// more grapheme cluster no longer does.
TEST(TextFit, OnlyWhatTakesLessThanSixtyPercentIsCut)
{
    // The part a cut text keeps is the longest start that prints whole: one
    // more letter and it would take less than 60 %.
    PageRenderer renderer;
    for (const Case& c : kCases) {
        if (c.outcome != Outcome::Cut)
            continue;
        SCOPED_TRACE(c.name);
        const Placed placed = place(renderer, c.element, c.text);
        const QString kept = placed.text->shape->text;
        // Placed alone, the kept start is neither cut nor changed.
        const Placed alone = place(renderer, c.element, kept.toStdString());
        EXPECT_TRUE(alone.scene.cut.empty());
        EXPECT_EQ(alone.text->shape->text, kept);
        EXPECT_TRUE(PrintsWhole(c.element, kept.toStdString()));

        // The next grapheme cluster of the typed text.
        const QString typed = QString::fromStdString(c.text);
        // Steps by grapheme cluster rather than by UTF-16 unit, so a Thai consonant and its vowel
        // or tone mark are added together and never split. `kept` is a start of `typed`, so its
        // length is a valid position.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, typed);
        graphemes.setPosition(int(kept.size()));
        const QString longer = typed.left(graphemes.toNextBoundary());
        // There must be a next cluster, or the check would test the same text twice.
        ASSERT_GT(longer.size(), kept.size());
        EXPECT_FALSE(PrintsWhole(c.element, longer.toStdString())) << longer.toStdString();
    }
}

TEST(TextFit, CutTextsNameTheElementsOfAFilledPage)
{
    Page page;
    // Rows are set in table order, so each element keeps its last row's text.
    for (const Case& c : kCases)
        page.setText(c.element, c.text);
    // The last case of each element stays on the page.
    std::vector<std::string_view> expected;
    // Builds the expected list in page element order from the elements whose current text is a Cut
    // row.
    for (std::size_t i = 0; i < page.elements().size(); ++i)
        for (const Case& c : kCases)
            if (page.elements()[i].name == c.element && page.textAt(i) == c.text && c.outcome == Outcome::Cut)
                expected.push_back(page.elements()[i].name);
    // The last rows of the payee name, payee address, condition and description elements are Cut
    // rows; no other element ends on one.
    ASSERT_EQ(expected.size(), 4u);
    // CutTexts on the page and the renderer's `scene.cut` must name the same elements, in the same
    // order.
    EXPECT_EQ(CutTexts(page), expected);
    PageRenderer renderer;
    const PageScene scene = renderer.place(page, kDpi, kDpi);
    std::vector<std::string_view> placed;
    for (const std::size_t index : scene.cut)
        placed.push_back(page.elements()[index].name);
    EXPECT_EQ(placed, expected);
}

TEST(TextFit, ABoxThatCutsLeavesOutWhatItDoesNotDraw)
{
    // The tax in words does not narrow: its box cuts through the last letter
    // it reaches, and what lies past it is not in the scene at all.
    PageRenderer renderer;
    // Forty distinct words, "word1 " to "word40 ", all ASCII, so one character is one UTF-16 unit.
    std::string words;
    for (int i = 1; i <= 40; ++i)
        words += "word" + std::to_string(i) + " ";
    const Placed placed = place(renderer, element::kTaxInWords, words);
    ASSERT_TRUE(placed.text->clip.has_value());
    const QString kept = placed.text->shape->text;
    EXPECT_TRUE(QString::fromStdString(words).startsWith(kept));
    // Less than half of the characters remain: the part past the box is dropped from the scene,
    // not only hidden by the clip.
    EXPECT_LT(kept.size(), int(words.size()) / 2);
    // The last letter kept starts inside the box and ends past its edge.
    const double edge = placed.text->clip->right();
    // The ink reaches past the clip's right edge, so the last letter kept is drawn only in part.
    EXPECT_GT(placed.text->origin.x() + placed.text->shape->inkRight, edge);
    const Placed shorter = place(renderer, element::kTaxInWords, kept.chopped(1).toStdString());
    // One character fewer ends before the edge. So the kept text ends with the one letter that
    // crosses the edge and holds nothing beyond it.
    EXPECT_LT(shorter.text->origin.x() + shorter.text->shape->advance, edge);
}

TEST(TextFit, ThePdfHoldsOnlyWhatThePaperShows)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.pdf"));
    std::string name;
    // Fifty tokens, Name10 to Name59, seven characters each. Each token is unique, so "Name59" can
    // only come from the end of the text.
    for (int i = 10; i < 60; ++i)
        name += "Name" + std::to_string(i) + " ";
    Page page;
    // The payee name is set through the callback given to SavePagePdf, on the page being saved.
    SavePagePdf(file, page, [&] { page.setText(element::kPayeeName, name); });
    PageRenderer renderer;
    // Trimmed, so a space at the end of the kept start does not take part in the match.
    const QString kept = place(renderer, element::kPayeeName, name).text->shape->text.trimmed();
    // The kept start must be long enough that finding it in the PDF means something.
    ASSERT_GT(kept.size(), 40);
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains(kept)) << kept.toStdString();
    // The tail that the paper does not show must not reach the PDF's text either.
    EXPECT_FALSE(text.contains(QStringLiteral("Name59")));
}

// ---- the main window's signs ---------------------------------------------------

TEST_F(WindowTest, ASignShowsBesideAFieldWhoseTextWillNotPrintWhole)
{
    writeSampleProfile();
    MainWindow& window = openMainWindow();
    // For each field: its line edit, its warning sign, a text that prints whole (perhaps narrowed)
    // and one that gets cut.
    const struct {
        const char* field;
        const char* sign;
        std::string fits; // narrowed, but whole
        std::string cut;
    } fields[] = {
        {"Edit1", "payeeNameFitWarning", kLongName, kLongName + " " + kLongName},
        {"Edit2", "payeeAddressFitWarning", kLongAddress, kLongAddress + " " + kLongAddress},
        {"cxTextEdit3", "conditionTextFitWarning", "ตามสัญญา", repeated("ออกให้บางส่วนตามสัญญา ", 100)},
        {"cxDesp06", "desp06FitWarning", repeated("ค่าบริการขนส่งสินค้าทางบก ", 60), repeated("ค่าบริการขนส่งสินค้าทางบก ", 160)},
    };
    for (const auto& f : fields) {
        SCOPED_TRACE(f.field);
        auto* sign = control<FitWarning>(&window, f.sign);
        // The sign's tooltip is the fixed message that FitWarning gives.
        EXPECT_EQ(sign->toolTip(), FitWarning::message());
        EXPECT_FALSE(sign->isVisibleTo(&window));
        retype(&window, f.field, QString::fromStdString(f.cut));
        EXPECT_TRUE(sign->isVisibleTo(&window));
        // The sign stands beside its field, on its row.
        auto* field = control<QLineEdit>(&window, f.field);
        // Same parent, no overlap with the field, and vertical centres within 4 pixels.
        EXPECT_EQ(sign->parentWidget(), field->parentWidget());
        EXPECT_FALSE(sign->geometry().intersects(field->geometry()));
        EXPECT_LT(std::abs(sign->geometry().center().y() - field->geometry().center().y()), 4);
        // A text that prints whole, even if narrowed, hides the sign again.
        retype(&window, f.field, QString::fromStdString(f.fits));
        EXPECT_FALSE(sign->isVisibleTo(&window));
        // Each field is left holding its cut text, so all four are cut when the certificate prints
        // below.
        retype(&window, f.field, QString::fromStdString(f.cut));
    }
    // The certificate prints all the same, the page holding the whole text.
    click(&window, "cxRadioButton4");
    // Amounts and taxes go into slots 01 and 06 before cxButton2 is clicked.
    type(&window, "cxAmount01", "10");
    type(&window, "cxTaxAmount01", "1");
    type(&window, "cxAmount06", "10");
    type(&window, "cxTaxAmount06", "1");
    click(&window, "cxButton2");
    // The fixture counts one preview and records no errors, so cut texts do not block printing.
    EXPECT_EQ(previews_, 1);
    EXPECT_EQ(errors_.size(), 0u);
    // The page keeps the whole typed name; a cut changes only what is drawn.
    EXPECT_EQ(window.page().text(element::kPayeeName), kLongName + " " + kLongName);
    EXPECT_EQ(CutTexts(window.page()).size(), 4u);
}

// ---- mervane-print -------------------------------------------------------------

TEST(TextFit, MervanePrintWarnsOfEachCutFieldAndPrints)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("long.json"));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    const QString longName = QString::fromStdString(kLongName + " " + kLongName);
    // Certificate 5/41 has a cut payee name, condition and slot-15 description, but its address is
    // only narrowed; the slot-15 amount has 13 digits and is narrowed, not cut. Certificate 5/42
    // has a narrowed name and a cut address. So four warnings are expected.
    const QString json =
        QStringLiteral(
            R"({"certificates": [{"BookNo": 5, "RunNo": 41, "PayeeName": "%1", "PayeeAddress": "%2", "PayerCondition": 4,
                           "ConditionText": "%3", "Slots": {"15": {"Amount": 1234567890123, "TaxAmount": 37037036703.5,
                           "Desp": "%4"}}},
                          {"BookNo": 5, "RunNo": 42, "PayeeName": "%5", "PayeeAddress": "%6",
                           "Slots": {"01": {"Amount": 1000, "TaxAmount": 30}}}]})")
            .arg(longName, QString::fromStdString(kLongAddress),
                 QString::fromStdString(repeated("ออกให้บางส่วนตามสัญญา ", 100)),
                 QString::fromStdString(repeated("ค่าบริการขนส่งสินค้าทางบก ", 160)), QString::fromStdString(kLongName),
                 QString::fromStdString(kLongAddress + " " + kLongAddress));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json.toUtf8());
    file.close();

    QProcess print;
    print.start(QStringLiteral(MERVANE_PRINT_EXE),
                {"--profile", QStringLiteral(TEST_DATA_DIR "/print/COMP.TXT"), "--pdf", pdf, input});
    // Waits at most 60 seconds for the process to finish.
    ASSERT_TRUE(print.waitForFinished(60000));
    // Warnings do not change the exit code.
    EXPECT_EQ(print.exitCode(), 0);
    const std::string tail = " is too long for its place on the page; only its start is printed\n";
    // Warnings come per certificate. Within 5/41 the expected order is Slots.15.Desp,
    // ConditionText, PayeeName, which is not the order of the JSON's keys.
    EXPECT_EQ(QString::fromUtf8(print.readAllStandardError()).toStdString(),
              "mervane-print: warning: certificate 5/41: Slots.15.Desp" + tail
                  + "mervane-print: warning: certificate 5/41: ConditionText" + tail
                  + "mervane-print: warning: certificate 5/41: PayeeName" + tail
                  + "mervane-print: warning: certificate 5/42: PayeeAddress" + tail);
    EXPECT_TRUE(QFile::exists(pdf));
}

} // namespace
} // namespace mervane::testing
