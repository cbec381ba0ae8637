#include <gtest/gtest.h>

#include <QFile>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "render/PageFonts.h"
#include "render/TextShaper.h"
#include "thai_corpus.h"

using namespace mervane;

namespace {

struct FontFile {
    const char* name;
    const char* file;
};

// The files the page draws its texts in.
const FontFile kPageFonts[] = {
    {"Waree", "Waree.ttf"},
    {"Waree Bold", "Waree-Bold.ttf"},
    {"Waree Oblique", "Waree-Oblique.ttf"},
    {"Waree Bold Oblique", "Waree-BoldOblique.ttf"},
    {"Garuda Oblique", "Garuda-Oblique.ttf"},
    {"Liberation Sans", "LiberationSans-Regular.ttf"},
};

QString PageFontPath(const char* file) { return FindPageFontFile(QString::fromUtf8(file), PageFontDirs()); }

// Every glyph of a shaped line with its place, run size and cluster, exact to
// the last bit.
std::string Described(const std::optional<TextShaper::Line>& line)
{
    if (!line)
        return "none";
    std::ostringstream out;
    out << std::setprecision(17) << "advance " << line->advance;
    for (qsizetype r = 0; r < line->runs.size(); ++r) {
        const GlyphRun& run = line->runs[r];
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> places = run.positions();
        out << "\nrun at " << run.font()->pixelSize() << " px:";
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            out << ' ' << glyphs[i] << '@' << places[i].x() << ',' << places[i].y() << " c" << line->clusters[r][i];
    }
    return out.str();
}

// Names and addresses as clerks type them, with what could set a word
// otherwise alone than in its text.
const std::vector<std::string>& Texts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all = {
            "นายปู่ ฝั้นคำ ฟ้าใส ปิ่นทอง ป๊อปเปิ้ล",       // marks over ป ฝ ฟ
            "นายทัศนัย ทัพพ์ทวี ทั้งปี",                 // ั after ท
            "น้ำใส ตำบลบ้านกุ่ม จำกัด ค่ำ",            // SARA AM, after a tone mark too
            "99/1 หมู่ที่ 4 ซอย 61 รหัสไปรษณีย์ 10110", // numbers
            "1,234.56 บาท 7 %",                  // an amount's format
            "Bangkok Tower A ชั้น 12 Room 1201",   // Latin
            "LOT A TOWER, 5 Y ROAD",             // Latin alone
            "บริษัท  ตัวอย่าง   จำกัด",               // double spaces
            "  นายสมชาย ใจดี",                    // leading spaces
            "นายสมชาย ใจดี  ",                    // trailing spaces
            "   ",                               // spaces alone
            "ก ั้น ข ำ ค ่ำ ง ุ",                    // marks after a space
            "นาย\tสมชาย ใจดี",                    // a control character
            "Café ถนนสุขุมวิท",                     // beyond ASCII and Thai
            "Cafe \u0301ถนน \u0301a",            // another script's mark after a space
            "นาย \u200dสมชาย \u200cใจดี",         // joiners after a space
            "จำกัด",                              // one word
            " ",
        };
        for (const auto* corpus :
             {&mervane::testing::kThaiNames, &mervane::testing::kThaiAddresses, &mervane::testing::kThaiDescriptions})
            all.insert(all.end(), corpus->begin(), corpus->end());
        return all;
    }();
    return texts;
}

} // namespace

// A text put together from its words, each shaped once, is the text shaped
// whole: the same glyphs at the same places in the same clusters, the same
// advance. Every text is shaped twice, the second time from the words kept.
TEST(TextShaper, WordsPutTogetherAreTheWholeText)
{
    for (const FontFile& font : kPageFonts) {
        SCOPED_TRACE(font.name);
        const QString path = PageFontPath(font.file);
        const PageFontKey key; // which page font does not change the shaping
        TextShaper byWords, whole;
        byWords.setShapeWords(true);
        whole.setShapeWords(false);
        for (const std::string& text : Texts()) {
            SCOPED_TRACE(text);
            const std::string expected = Described(whole.shape(path, key, 37.5, text));
            EXPECT_EQ(expected, Described(byWords.shape(path, key, 37.5, text)));
            EXPECT_EQ(expected, Described(byWords.shape(path, key, 37.5, text)));
        }
    }
}

// A batch's words outnumber what is kept of them: the store starts over and
// the texts come out the same. The shaper is as the renderer has it, its
// first texts shaped whole.
TEST(TextShaper, WordsBeyondWhatIsKeptComeOutTheSame)
{
    const QString path = PageFontPath("Waree.ttf");
    const PageFontKey key; // which page font does not change the shaping
    TextShaper byWords, whole;
    whole.setShapeWords(false);
    for (int i = 0; i < 6000; ++i) {
        const std::string text = "บ้านเลขที่ " + std::to_string(i) + " ซอยปู่เย็น " + std::to_string(i % 97);
        const std::string expected = Described(whole.shape(path, key, 12, text));
        const std::string got = Described(byWords.shape(path, key, 12, text));
        if (expected != got) {
            EXPECT_EQ(expected, got) << text;
            break;
        }
    }
}

// Words are shaped apart only in a font where the space takes part in no
// layout rule; Liberation Sans kerns it (A, T, Y against the space) and has
// the old kern table.
TEST(TextShaper, ShapesWordsApartOnlyWhereNoRuleTouchesTheSpace)
{
    struct Case {
        const char* font;
        const char* file;
        bool apart;
    };
    const Case cases[] = {
        {"Waree", "Waree.ttf", true},
        {"Waree Bold", "Waree-Bold.ttf", true},
        {"Waree Oblique", "Waree-Oblique.ttf", true},
        {"Waree Bold Oblique", "Waree-BoldOblique.ttf", true},
        {"Garuda Oblique", "Garuda-Oblique.ttf", true},
        {"Liberation Sans", "LiberationSans-Regular.ttf", false},
    };
    TextShaper shaper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(c.apart, shaper.shapesWordsApart(PageFontPath(c.file)));
    }
}

// In Liberation Sans the words of "LOT A TOWER" shaped alone add up to another
// width than the text, whose space is kerned against the A: the text is
// shaped whole, its kerning kept.
TEST(TextShaper, FontThatKernsTheSpaceIsShapedWhole)
{
    const QString path = PageFontPath("LiberationSans-Regular.ttf");
    const PageFontKey key; // which page font does not change the shaping
    TextShaper byWords, whole;
    byWords.setShapeWords(true);
    whole.setShapeWords(false);
    const auto advance = [&](const std::string& text) { return whole.shape(path, key, 100, text)->advance; };
    ASSERT_NE(advance("LOT ") + advance("A ") + advance("TOWER"), advance("LOT A TOWER"));

    for (const char* text : {"LOT A TOWER", "PLAY TAPE", "A Y T", " A"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Described(whole.shape(path, key, 100, text)), Described(byWords.shape(path, key, 100, text)));
    }
}

// DejaVu Sans, where it is installed, joins the space into a ligature.
TEST(TextShaper, FontWithTheSpaceInALigatureIsShapedWhole)
{
    const QString path = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!QFile::exists(path))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    TextShaper shaper;
    EXPECT_FALSE(shaper.shapesWordsApart(path));
}
