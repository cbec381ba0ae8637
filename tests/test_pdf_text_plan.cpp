#include <gtest/gtest.h>

#include <QRawFont>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "render/PageFonts.h"
#include "render/pdf/PdfTextPlan.h"

// What a text's glyphs become in the PDF, read off the plan without writing
// one: the texts its codes stand for, the spans that give a cluster's text
// whole, what is shown invisibly and what is drawn as outlines. Whether the
// readers then give the text back is test_pdf_document's part.

using namespace mervane;
using namespace mervane::pdf;

namespace {

constexpr double kSize = 200;      // the text's pixel size
constexpr double kSmallSize = 140; // a stack of marks drawn smaller

// A glyph of a hand-made text.
struct HandGlyph {
    const char* of; // the character whose glyph in the font it is
    int cluster;
    bool small = false; // in the second piece, at kSmallSize
    double y = 0;       // from the baseline, device units, y down
    double dx = 0;      // from where the glyph before it leaves the pen
};

struct Case {
    const char* name;
    const char* text;
    QList<TextCluster> clusters;
    std::vector<HandGlyph> glyphs;
    // Each shown glyph as "its character[ = the text it stands for][
    // invisible at size]", spans as "span <text>" ... "end", then the
    // outlines in the order they are drawn.
    std::vector<const char*> plan;
    const char* font = "Waree.ttf";
};

const Case kCases[] = {
    {"a plain Latin run",
     "Tax-50",
     {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
     {{"T", 0}, {"a", 1}, {"x", 2}, {"-", 3}, {"5", 4}, {"0", 5}},
     {"T", "a", "x", "-", "5", "0"}},
    {"a Thai cluster of a glyph for each character, the tone mark raised",
     "ที่",
     {{0, 3}},
     {{"ท", 0}, {"ี", 0}, {"่", 0, false, -30}},
     {"ท", "ี", "่"}},
    {"SARA AM under a tone mark: four glyphs for three characters, NIKHAHIT standing for none",
     "น้ำ",
     {{0, 3}},
     {{"น", 0}, {"ํ", 0}, {"้", 0}, {"า", 0}},
     {"span น้ำ", "น", "้", "า = ำ", "end", "outline ํ"}},
    {"a ligature: one glyph for two characters",
     "fin",
     {{0, 2}, {2, 1}},
     {{"ﬁ", 0}, {"n", 1}},
     {"span fi", "ﬁ = fi", "end", "n"},
     "LiberationSans-Regular.ttf"},
    {"marks drawn smaller: their text at the cluster's size, invisible",
     "ปั้น",
     {{0, 3}, {3, 1}},
     {{"ป", 0}, {"ั", 0, true, -20}, {"้", 0, true, -60}, {"น", 1}},
     {"span ปั้", "ป", "ั invisible at 200", "้ invisible at 200", "end", "น", "outline ั", "outline ้"}},
    {"a mark drawn lower than its font put it: its text on the line, invisible",
     "ฬ่อ",
     {{0, 2}, {2, 1}},
     {{"ฬ", 0}, {"่", 0, false, 40}, {"อ", 1}},
     {"ฬ", "่ invisible at 200", "อ", "outline ่"}},
    {"a tone mark the font moves left, clear of ป's stem: its text on the line, invisible",
     "ป่า",
     {{0, 2}, {2, 1}},
     {{"ป", 0}, {"่", 0, false, 0, -40}, {"า", 1}},
     {"ป", "่ invisible at 200", "า", "outline ่"}},
    {"MAI HAN-AKAT moved right, past the next letter's origin: the same",
     "ทัพ",
     {{0, 2}, {2, 1}},
     {{"ท", 0}, {"ั", 0, false, 0, 8}, {"พ", 1}},
     {"ท", "ั invisible at 200", "พ", "outline ั"}},
    {"a stack moved left under and over ป: each mark so",
     "ปู่",
     {{0, 3}},
     {{"ป", 0}, {"ู", 0, false, 0, -20}, {"่", 0, false, 0, -40}},
     {"ป", "ู invisible at 200", "่ invisible at 200", "outline ู", "outline ่"}},
    {"a mark off the pen by the positions' rounding only: drawn as text",
     "กิ",
     {{0, 2}},
     {{"ก", 0}, {"ิ", 0, false, 0, 1.5}},
     {"ก", "ิ"}},
};

// The case's text shaped by hand: a piece at kSize and, when some glyph is
// small, one at kSmallSize; each glyph after the one before it.
struct Shaped {
    ShapedText shape;
    std::map<std::pair<int, quint32>, QString> names; // by piece and glyph
};

Shaped shapeCase(const Case& c)
{
    const QString file = FindPageFontFile(QString::fromLatin1(c.font), PageFontDirs());
    Shaped out;
    out.shape.text = QString::fromUtf8(c.text);
    out.shape.clusters = c.clusters;
    const QRawFont fonts[2] = {QRawFont(file, kSize), QRawFont(file, kSmallSize)};
    QList<quint32> ids[2];
    QList<QPointF> positions[2];
    double pen = 0;
    for (const HandGlyph& g : c.glyphs) {
        const int piece = g.small ? 1 : 0;
        const QString of = QString::fromUtf8(g.of);
        const quint32 id = fonts[piece].glyphIndexesForString(of).value(0);
        EXPECT_NE(id, 0u) << c.font << " lacks " << g.of;
        ids[piece].append(id);
        positions[piece].append(QPointF(pen + g.dx, g.y));
        pen += fonts[piece].advancesForGlyphIndexes({id}).value(0).x();
        out.names[{piece, id}] = of;
        if (out.shape.pieces.size() <= piece)
            out.shape.pieces.resize(piece + 1);
        out.shape.pieces[piece].clusters.append(g.cluster);
    }
    for (int p = 0; p < out.shape.pieces.size(); ++p) {
        out.shape.pieces[p].run.setFont(QtGlyphFont(fonts[p]));
        out.shape.pieces[p].run.setGlyphIndexes(ids[p]);
        out.shape.pieces[p].run.setPositions(positions[p]);
    }
    return out;
}

std::string describe(const PdfTextPlan& plan, const Shaped& shaped)
{
    const auto name = [&](const PlanGlyph& g) { return shaped.names.at({g.piece, g.id}); };
    QStringList lines;
    for (const ShownCluster& cluster : plan.clusters) {
        if (cluster.actualText)
            lines.append(QStringLiteral("span ") + *cluster.actualText);
        for (const ShownGlyph& shown : cluster.glyphs) {
            QString line = name(shown.glyph);
            if (shown.text != line)
                line += QStringLiteral(" = ") + shown.text;
            if (shown.carrierSize > 0)
                line += QStringLiteral(" invisible at ") + QString::number(shown.carrierSize);
            lines.append(line);
        }
        if (cluster.actualText)
            lines.append(QStringLiteral("end"));
    }
    for (const PlanGlyph& g : plan.outlines)
        lines.append(QStringLiteral("outline ") + name(g));
    return lines.join(QLatin1Char('\n')).toStdString();
}

std::string joined(const std::vector<const char*>& lines)
{
    std::string out;
    for (const char* line : lines)
        out += (out.empty() ? "" : "\n") + std::string(line);
    return out;
}

TEST(PdfTextPlan, DecidesWhatEachGlyphShowsAndStandsFor)
{
    LoadPageFonts();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Shaped shaped = shapeCase(c);
        EXPECT_EQ(describe(PlanPdfText(shaped.shape), shaped), joined(c.plan));
    }
}

} // namespace
