#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "page/Elements.h"
#include "page/TextSearch.h"
#include "qt_test_support.h"
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#include "render/SearchMarks.h"

using namespace mervane;

namespace {

constexpr int kDpi = 150;

// Left and right edge, in pixels, of what a text adds to the page: the page
// drawn with it against the page drawn without it.
std::pair<int, int> InkColumns(Page& page, const char* name)
{
    const QImage with = PageImage(page, kDpi);
    const std::string text = page.text(name);
    page.setText(name, "");
    const QImage without = PageImage(page, kDpi);
    page.setText(name, text);
    int left = with.width(), right = -1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
            }
    return {left, right};
}

QRectF PaperBox(const PageElement& e)
{
    const double px = kDpi / 25400.0;
    return QRectF((paper::kBandLeft + e.left) * px, (e.bandTop() + e.top) * px, e.width * px, e.height * px);
}

bool Marked(QRgb pixel) { return qRed(pixel) - qBlue(pixel) > 40; }
bool MarkedCurrent(QRgb pixel) { return Marked(pixel) && qRed(pixel) - qGreen(pixel) > 35; }

} // namespace

// A match's area runs from where its first character is set to where its
// last one ends, in every alignment; a fixed box cuts it where it cuts the
// text. Edges are compared with the ink, which lies a side bearing inside.
TEST(SearchMarks, AreaCoversTheMatchedCharactersWhereTheyAreDrawn)
{
    LoadPageFonts();
    enum class Piece { Whole, Start, End, CutOff };
    const std::string kNarrowed = "ค่าบริการขนส่งสินค้าทางบก ค่าบริการขนส่งสินค้าทางบก และค่าขนส่งทางเรือ";
    struct Case {
        const char* name;
        const char* element;
        std::string text; // empty: the design's
        std::string query;
        Piece piece;
    } const cases[] = {
        {"left, Latin, the start", element::kPayerName, "Somchai Jaidee", "somchai", Piece::Start},
        {"left, Latin, the end", element::kPayerName, "Somchai Jaidee", "JAIDEE", Piece::End},
        {"left, Thai", element::kPayerName, "นายสมชาย ใจดี", "นายสมชาย ใจดี", Piece::Whole},
        {"left, Thai, the end", element::kPayerName, "นายสมชาย ใจดี", "ใจดี", Piece::End},
        {"centred", "ppLabel1", "", "หนังสือรับรองการหักภาษี ณ ที่จ่าย", Piece::Whole},
        {"centred, the start", "ppLabel1", "", "หนังสือ", Piece::Start},
        {"right", "ppAmount01", "1,234.50", "1,234.50", Piece::Whole},
        {"right, the end", "ppAmount01", "1,234.50", ".50", Piece::End},
        {"narrowed to keep out of the next column", "ppDesp06", kNarrowed, kNarrowed, Piece::Whole},
        {"narrowed, the end", "ppDesp06", kNarrowed, "ทางเรือ", Piece::End},
        {"fixed box, cut at its edge", "ppLabel8", std::string(70, 'X') + "END", std::string(70, 'x') + "end",
         Piece::Whole},
        {"fixed box, beyond its edge", "ppLabel8", std::string(70, 'X') + "END", "end", Piece::CutOff},
    };
    constexpr double kTolerance = 3; // pixels at 150 per inch: half a millimetre
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        if (!c.text.empty())
            page.setText(c.element, c.text);
        const std::size_t index = page.indexOf(c.element);
        std::vector<TextMatch> matches;
        for (const TextMatch& match : FindOnPage(page, c.query))
            if (match.element == index)
                matches.push_back(match);
        ASSERT_EQ(matches.size(), 1u);
        QImage device = mervane::testing::WhiteImage(QSize(10, 10), kDpi);
        const QRectF area = MatchArea(page, matches[0], &device);
        const PageElement& element = page.elements()[index];
        const QRectF box = PaperBox(element);
        if (c.piece == Piece::CutOff) {
            EXPECT_TRUE(area.isEmpty()) << area.left() << ".." << area.right();
            continue;
        }
        EXPECT_DOUBLE_EQ(area.top(), box.top());
        EXPECT_DOUBLE_EQ(area.height(), box.height());
        if (!element.autoSize) {
            EXPECT_DOUBLE_EQ(area.left(), box.left());
            EXPECT_DOUBLE_EQ(area.right(), box.right());
            continue;
        }
        const auto [inkLeft, inkRight] = InkColumns(page, c.element);
        const double inkWidth = inkRight - inkLeft;
        if (c.piece == Piece::End)
            EXPECT_GT(area.left(), inkLeft + inkWidth / 3);
        else
            EXPECT_NEAR(area.left(), inkLeft, kTolerance);
        if (c.piece == Piece::Start)
            EXPECT_LT(area.right(), inkRight - inkWidth / 3);
        else
            EXPECT_NEAR(area.right(), inkRight, kTolerance);
    }
}

// The marks tint what lies under them and nothing else; the current one is
// the stronger.
TEST(SearchMarks, CurrentMarkStandsOut)
{
    const std::vector<QRectF> areas{QRectF(10, 10, 30, 10), QRectF(10, 40, 30, 10)};
    for (std::size_t current : {0u, 1u}) {
        SCOPED_TRACE(current);
        QImage image = mervane::testing::WhiteImage(QSize(60, 60), 96);
        {
            QPainter painter(&image);
            painter.fillRect(QRectF(0, 10, 60, 3), Qt::black); // a line of text under both
            DrawMatchMarks(painter, areas, current);
        }
        for (std::size_t i = 0; i < areas.size(); ++i) {
            for (int y : {11, 15}) {
                const QRgb pixel = image.pixel(20, int(areas[i].top()) + y - 10);
                EXPECT_TRUE(Marked(pixel)) << i << " at " << y;
                EXPECT_EQ(MarkedCurrent(pixel), i == current) << i << " at " << y;
            }
        }
        EXPECT_EQ(image.pixel(5, 15), qRgb(255, 255, 255));  // left of the areas
        EXPECT_EQ(image.pixel(20, 30), qRgb(255, 255, 255)); // between them
    }
}
