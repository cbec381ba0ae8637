#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <hb.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "page/PageFill.h"
#include "pdf_readers.h"
#include "qt_test_support.h"
#include "render/PageFonts.h"
#include "render/PageOutput.h"
#include "render/pdf/PdfDocument.h"
#include "render/pdf/PdfFile.h"
#include "thai_corpus.h"

using namespace mervane;
using mervane::testing::ExtractedByEachReader;
using mervane::testing::GaveBack;
using mervane::testing::PdfjsDir;
using mervane::testing::RunTool;

namespace {

// Scenes as the PDF gets them: 1200 device units per inch, A4.
constexpr int kDpi = 1200;
const QSizeF kA4(210 / 25.4 * kDpi, 297 / 25.4 * kDpi);

QString fontFile(const char* name) { return FindPageFontFile(QString::fromLatin1(name), PageFontDirs()); }

// `text` shaped by HarfBuzz in one font file at pixelSize (device units),
// one piece at `stretch`, its clusters as HarfBuzz made them.
std::shared_ptr<ShapedText> shapeText(const QString& text, const QString& file, double pixelSize, double stretch = 1)
{
    hb_blob_t* blob = hb_blob_create_from_file(QFile::encodeName(file).constData());
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    const double upem = hb_face_get_upem(face);
    hb_font_set_scale(font, int(upem), int(upem));
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);

    auto shaped = std::make_shared<ShapedText>();
    shaped->text = text;
    QList<int> starts;
    for (unsigned i = 0; i < count; ++i)
        if (!starts.contains(int(infos[i].cluster)))
            starts.append(int(infos[i].cluster));
    std::sort(starts.begin(), starts.end());
    for (int c = 0; c < starts.size(); ++c)
        shaped->clusters.append({starts[c], (c + 1 < starts.size() ? starts[c + 1] : int(text.size())) - starts[c]});

    GlyphPiece piece;
    piece.stretch = stretch;
    QRawFont raw(file, pixelSize);
    piece.run.setFont(QtGlyphFont(raw));
    QList<quint32> glyphs;
    QList<QPointF> places;
    const double scale = pixelSize / upem;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        glyphs.append(infos[i].codepoint);
        // On the 1/1200-inch grid, as the renderer places glyphs.
        places.append(
            QPointF(std::round((pen + positions[i].x_offset) * scale), std::round(-positions[i].y_offset * scale)));
        piece.clusters.append(int(starts.indexOf(int(infos[i].cluster))));
        pen += positions[i].x_advance;
    }
    piece.run.setGlyphIndexes(glyphs);
    piece.run.setPositions(places);
    shaped->pieces.append(piece);
    shaped->advance = pen * scale * stretch;
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return shaped;
}

// The text's glyphs that show marks above the line moved into a second
// piece at `scale` of the size, as a stack drawn smaller is.
std::shared_ptr<ShapedText> withSmallerMarks(std::shared_ptr<ShapedText> shaped, double scale)
{
    GlyphPiece& base = shaped->pieces.first();
    GlyphPiece small = base;
    QRawFont raw = RawFontOf(*base.run.font());
    raw.setPixelSize(raw.pixelSize() * scale);
    small.run.setFont(QtGlyphFont(raw));
    QList<quint32> bigGlyphs, smallGlyphs;
    QList<QPointF> bigPlaces, smallPlaces;
    QList<int> bigClusters, smallClusters;
    const QList<quint32> glyphs = base.run.glyphIndexes();
    const QList<QPointF> places = base.run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const bool upperMark = raw.advancesForGlyphIndexes({glyphs[i]}).value(0).x() == 0 && i > 0;
        (upperMark ? smallGlyphs : bigGlyphs).append(glyphs[i]);
        (upperMark ? smallPlaces : bigPlaces).append(places[i] - QPointF(0, upperMark ? 20 : 0));
        (upperMark ? smallClusters : bigClusters).append(base.clusters[i]);
    }
    base.run.setGlyphIndexes(bigGlyphs);
    base.run.setPositions(bigPlaces);
    base.clusters = bigClusters;
    small.run.setGlyphIndexes(smallGlyphs);
    small.run.setPositions(smallPlaces);
    small.clusters = smallClusters;
    shaped->pieces.append(small);
    return shaped;
}

SceneItem textItem(std::shared_ptr<ShapedText> shaped, QPointF origin, std::size_t element, bool fixed = false,
                   std::optional<QRectF> clip = {})
{
    return SceneItem{SceneText{std::move(shaped), origin, kBlack, clip}, element, fixed};
}

PageScene emptyScene()
{
    PageScene scene;
    scene.dpiX = scene.dpiY = kDpi;
    scene.paper = kA4;
    return scene;
}

// The lines a reader extracts, without blank ones and page breaks.
QStringList lines(const QString& text)
{
    QStringList out;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("[\n\f]"))))
        if (!line.trimmed().isEmpty())
            out.append(line.trimmed());
    return out;
}

QString PdfjsDir() { return QStringLiteral(MERVANE_PDFJS_DIR "/node_modules/pdfjs-dist"); }

class PdfDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadPageFonts();
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString write(const char* name, const std::vector<PageScene>& scenes)
    {
        const QString file = path(name);
        PdfDocument document(file);
        for (const PageScene& scene : scenes)
            document.addPage(scene);
        document.commit();
        if (!qEnvironmentVariableIsEmpty("MERVANE_KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("MERVANE_KEEP_PDF") + QLatin1Char('/') + QLatin1String(name));
        return file;
    }
    QTemporaryDir dir;
};

// The texts of the extraction and geometry tests, each drawn in its own way.
struct TextCase {
    const char* name;
    QString text;
    double stretch = 1;
    bool smallMarks = false; // marks above the line in a smaller second piece
    bool clipped = false;    // cut at its right edge through the last glyph
};

const std::vector<TextCase> kCases = {
    {"tone mark over SARA AM", QStringLiteral("นางสาวน้ำผึ้ง")},
    {"SARA AM alone", QStringLiteral("น้ำ")},
    {"thanthakhat", QStringLiteral("สตางค์")},
    {"stacked marks", QStringLiteral("ผู้ใหญ่ปั้นคุ้มเก้าปี่")},
    {"Latin", QStringLiteral("Withholding Tax (50 bis)")},
    {"digits", QStringLiteral("0105551234567 1,234.50")},
    {"stretched", QStringLiteral("สำนักงานใหญ่ Head Office"), 0.94},
    {"a cluster in two sizes", QStringLiteral("ปั้นน้ำกุ้ง"), 1, true},
    {"clipped", QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ"), 1, false, true},
};

QStringList caseTexts()
{
    QStringList texts;
    for (const TextCase& c : kCases)
        texts.append(c.text);
    return texts;
}

// One case a line, each its own item, at the size the page's values use.
PageScene caseScene()
{
    PageScene scene = emptyScene();
    const QString waree = fontFile("Waree.ttf");
    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const TextCase& c = kCases[i];
        auto shaped = shapeText(c.text, waree, 200, c.stretch);
        if (c.smallMarks)
            shaped = withSmallerMarks(shaped, 0.7);
        const QPointF origin(1000, 1500 + 700 * double(i));
        std::optional<QRectF> clip;
        if (c.clipped)
            clip = QRectF(origin.x(), 0, shaped->advance - 40, kA4.height());
        scene.items.push_back(textItem(shaped, origin, i, false, clip));
    }
    return scene;
}

TEST_F(PdfDocumentTest, EveryReaderExtractsTheExactText)
{
    const QString file = write("texts.pdf", {caseScene()});
    const QStringList texts = caseTexts();
    EXPECT_EQ(lines(mervane::testing::PdfText(file)), texts) << "pdftotext -raw";
    EXPECT_EQ(lines(RunTool(QStringLiteral("mutool"), {"draw", "-F", "txt", "-o", "-", file})), texts) << "mutool";
    // pdf.js reads the file as a browser does; it is installed into the build
    // tree when node and npm are there (scripts/setup-pdfjs.sh).
    const bool node = !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();
    const bool pdfjs = QFileInfo::exists(PdfjsDir() + QStringLiteral("/legacy/build/pdf.mjs"));
    if (!node || !pdfjs) {
        const std::string missing = !node ? "node is not installed" : "pdf.js is not installed in the build tree";
        if (!qEnvironmentVariableIsEmpty("MERVANE_REQUIRE_PDFJS"))
            FAIL() << missing << " and MERVANE_REQUIRE_PDFJS is set";
        GTEST_SKIP() << missing << ": the text pdf.js extracts is not checked";
    }
    int status = -1;
    QString errors;
    const QString extracted = RunTool(
        QStringLiteral("node"), {QStringLiteral(TEST_SOURCE_DIR "/pdf_text.mjs"), PdfjsDir(), file}, &status, &errors);
    ASSERT_EQ(status, 0) << errors.toStdString();
    EXPECT_EQ(lines(extracted), texts) << "pdf.js";
}

// Each glyph that stands for a character: the character and where the scene
// puts its origin, in points from the paper's top-left corner, in the order
// the writer shows them (cluster order). Only for texts whose clusters have
// a glyph for each character. A mark the font moved along the line stands a
// hundredth of the size before where the pen is after the letter before it:
// its outline is drawn where the scene says.
struct PlacedChar {
    QString c;
    double x, y;
};

// Where the readers find the piece's glyphs, from the piece's start.
QList<QPointF> readerPositions(const GlyphPiece& piece)
{
    QList<QPointF> positions = piece.run.positions();
    const QList<QPointF> advances = RawFontOf(*piece.run.font()).advancesForGlyphIndexes(piece.run.glyphIndexes());
    const double size = piece.run.font()->pixelSize();
    std::optional<double> pen;
    for (qsizetype g = 0; g < positions.size(); ++g) {
        if (advances[g].x() != 0)
            pen = positions[g].x() + advances[g].x();
        else if (pen && std::abs(positions[g].x() - *pen) > size / 100)
            positions[g].setX(*pen - size / 100);
    }
    return positions;
}

std::vector<PlacedChar> expectedChars(const PageScene& scene)
{
    std::vector<PlacedChar> out;
    for (const SceneItem& item : scene.items) {
        const auto* text = std::get_if<SceneText>(&item.what);
        if (!text)
            continue;
        const ShapedText& shape = *text->shape;
        for (int cluster = 0; cluster < shape.clusters.size(); ++cluster) {
            int k = 0;
            for (const GlyphPiece& piece : shape.pieces)
                for (qsizetype g = 0; g < piece.clusters.size(); ++g) {
                    if (piece.clusters[g] != cluster)
                        continue;
                    const QPointF at = readerPositions(piece)[g];
                    out.push_back({shape.text.mid(shape.clusters[cluster].from + k++, 1),
                                   (text->origin.x() + piece.x + piece.stretch * at.x()) * 72 / scene.dpiX,
                                   (text->origin.y() + at.y()) * 72 / scene.dpiY});
                }
        }
    }
    return out;
}

// The characters MuPDF finds and their origins, in points from the top-left.
std::vector<PlacedChar> mupdfChars(const QString& file)
{
    const QString xml = RunTool(QStringLiteral("mutool"), {"draw", "-F", "stext", "-o", "-", file});
    static const QRegularExpression charPattern(
        QStringLiteral(R"re(<char [^>]*x="([^"]+)" y="([^"]+)"[^>]*c="([^"]+)")re"));
    std::vector<PlacedChar> out;
    for (const auto& m : charPattern.globalMatch(xml)) {
        QString c = m.captured(3);
        if (c.startsWith(QLatin1String("&#x")))
            c = QString(QChar(char16_t(c.mid(3, c.size() - 4).toUInt(nullptr, 16))));
        else if (c.startsWith(QLatin1Char('&')))
            c = c == QLatin1String("&amp;")  ? QStringLiteral("&")
                : c == QLatin1String("&lt;") ? QStringLiteral("<")
                : c == QLatin1String("&gt;") ? QStringLiteral(">")
                                             : QStringLiteral("\"");
        out.push_back({c, m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    return out;
}

TEST_F(PdfDocumentTest, GlyphsLandWhereTheSceneSaysWithinAHundredthOfAPoint)
{
    // Stretched pieces, marks raised and lowered, Latin and digits; all with
    // a glyph for each character at one size. (Marks drawn smaller are
    // outlines: PagesDrawAsQPainterDrawsTheScene sees them.)
    PageScene scene = emptyScene();
    const QString waree = fontFile("Waree.ttf");
    scene.items.push_back(textItem(shapeText(QStringLiteral("ผู้ใหญ่ปั้นคุ้มเก้าปี่"), waree, 200, 0.94), {1234.5, 1500}, 0));
    scene.items.push_back(textItem(shapeText(QStringLiteral("ปั้นกุ้งปี่"), waree, 233, 0.92), {700, 2200}, 1));
    scene.items.push_back(
        textItem(shapeText(QStringLiteral("Total 18,518,518.35"), fontFile("LiberationSans-Regular.ttf"), 167, 0.8),
                 {5000.25, 9000.75}, 2));
    const QString file = write("geometry.pdf", {scene});

    const std::vector<PlacedChar> expected = expectedChars(scene);
    const std::vector<PlacedChar> found = mupdfChars(file);
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("glyph " + std::to_string(i) + " " + expected[i].c.toStdString());
        EXPECT_EQ(found[i].c, expected[i].c);
        EXPECT_NEAR(found[i].x, expected[i].x, 0.01);
        EXPECT_NEAR(found[i].y, expected[i].y, 0.01);
    }
}

// A page like the certificate's: fixed shapes and labels around a variable
// value.
PageScene certificateLike(const QString& value)
{
    PageScene scene = emptyScene();
    const QString waree = fontFile("Waree.ttf");
    scene.items.push_back({SceneFill{QRectF(500, 500, 8900, 20), kBlack}, 0, true});
    scene.items.push_back({SceneFill{QRectF(500, 600, 3000, 400), Colour{0xC0, 0xC0, 0xC0, 255}}, 1, true});
    scene.items.push_back({SceneEllipse{QRectF(600, 1200, 150, 150), 12.5, Qt::transparent}, 2, true});
    scene.items.push_back({SceneEllipse{QRectF(900, 1200, 150, 150), 12.5, kBlack}, 3, true});
    scene.items.push_back(
        textItem(shapeText(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"), waree, 233), {1000, 2000}, 4, true));
    scene.items.push_back(textItem(shapeText(value, waree, 200), {1000, 2700}, 5));
    scene.items.push_back({SceneFill{QRectF(500, 3000, 4000, 300), kBlack}, 6, true});
    SceneText white{shapeText(QStringLiteral("ลายมือชื่อ"), waree, 200), {600, 3250}, kWhite, {}};
    scene.items.push_back({white, 7, true});
    return scene;
}

// The file with its objects uncompressed and one a line, as qpdf rewrites it.
QString objectsOf(const QString& file, const QString& out)
{
    RunTool(QStringLiteral("qpdf"), {"--qdf", "--object-streams=disable", file, out});
    QFile f(out);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromLatin1(f.readAll());
}

TEST_F(PdfDocumentTest, PagesDrawTheirFixedItemsFromOneSharedForm)
{
    const QString file = write("two.pdf", {certificateLike(QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ 1")),
                                           certificateLike(QStringLiteral("นายสมชาย ใจดี 2"))});
    const QString objects = objectsOf(file, path("two-qdf.pdf"));
    // Two runs of fixed items, around the value: two forms of the whole
    // paper for both pages, each drawn by both. (The other forms are glyph
    // outlines, drawn by the texts.)
    QStringList paperForms;
    for (const auto& m :
         QRegularExpression(QStringLiteral("Original object ID: (\\d+) 0\\n\\d+ 0 obj\\n<<\\n  /BBox \\[\\s+0\\s+0\\s"))
             .globalMatch(objects))
        paperForms.append(m.captured(1));
    ASSERT_EQ(paperForms.size(), 2);
    for (const QString& form : paperForms) {
        SCOPED_TRACE(form.toStdString());
        EXPECT_EQ(objects.count(QRegularExpression(QStringLiteral("/X") + form + QStringLiteral(" Do"))), 2);
    }
    EXPECT_EQ(objects.count(QLatin1String("/Type /Page\n")), 2);
    EXPECT_EQ(objects.count(QLatin1String("/Subtype /Type0")), 1) << "one embedded font for both pages";
    // Each page still shows the fixed texts, before and after its value.
    EXPECT_EQ(lines(mervane::testing::PdfText(file)),
              QStringList({QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"), QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ 1"),
                           QStringLiteral("ลายมือชื่อ"), QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"),
                           QStringLiteral("นายสมชาย ใจดี 2"), QStringLiteral("ลายมือชื่อ")}));
}

// A page whose runs of fixed items were handed over while it was being
// placed (as the renderer does for a PDF) is drawn and read exactly as one
// handed over whole, and still shares its forms with the next page.
TEST_F(PdfDocumentTest, APageHandedOverWhileBeingPlacedIsTheSamePage)
{
    const std::vector<PageScene> scenes = {certificateLike(QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ 1")),
                                           certificateLike(QStringLiteral("นายสมชาย ใจดี 2"))};
    const QString whole = write("whole.pdf", scenes);
    const QString placed = path("placed.pdf");
    {
        PdfDocument document(placed);
        for (const PageScene& scene : scenes) {
            const auto placing = document.placing();
            PageScene growing = emptyScene();
            for (const SceneItem& item : scene.items) {
                growing.items.push_back(item);
                placing(growing);
            }
            document.addPage(std::move(growing));
        }
        document.commit();
    }

    const QString objects = objectsOf(placed, path("placed-qdf.pdf"));
    EXPECT_EQ(objects.count(QRegularExpression(QStringLiteral("/BBox \\[\\s+0\\s+0\\s"))), 2)
        << "the same two forms of the whole paper";
    EXPECT_EQ(lines(mervane::testing::PdfText(placed)), lines(mervane::testing::PdfText(whole)));
    for (const QString& file : {whole, placed})
        RunTool(QStringLiteral("mutool"),
                {"draw", "-r", "96", "-o", file.chopped(4) + QStringLiteral("-%d.png"), file});
    for (const char* page : {"-1.png", "-2.png"}) {
        SCOPED_TRACE(page);
        const QImage expected(whole.chopped(4) + QLatin1String(page));
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(QImage(placed.chopped(4) + QLatin1String(page)), expected);
    }
}

TEST_F(PdfDocumentTest, FileIsValidAndSaysWhatItIs)
{
    const QString file = write("valid.pdf", {caseScene(), certificateLike(QStringLiteral("น้ำ"))});
    int status = -1;
    const QString check = RunTool(QStringLiteral("qpdf"), {"--check", file}, &status);
    EXPECT_EQ(status, 0) << check.toStdString();
    EXPECT_TRUE(check.contains(QLatin1String("No syntax or stream encoding errors found"))) << check.toStdString();
    const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator: +Mervane\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size: +595.276 x 841.89 pts \\(A4\\)"))))
        << info.toStdString();
    // Every stream compressed but the XMP metadata, which archives read as
    // it stands.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_EQ(bytes.count(">>\nstream\n"), bytes.count("/Filter/FlateDecode") + 1);
    EXPECT_EQ(bytes.count("/Type/Metadata/Subtype/XML/Length "), 1);
}

// The value of `key` in pdfinfo's listing (dates as ISO 8601).
QString infoEntry(const QString& file, const QString& key)
{
    const QString info = RunTool(QStringLiteral("pdfinfo"), {"-isodates", file});
    const QRegularExpression entry(QStringLiteral("^") + key + QStringLiteral(": +(.*)$"),
                                   QRegularExpression::MultilineOption);
    return entry.match(info).captured(1);
}

// The XMP packet's simple properties and dc:title, by qualified name.
std::map<QString, QString> xmpProperties(const QString& xmp)
{
    std::map<QString, QString> out;
    QXmlStreamReader reader(xmp);
    QString inside;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.qualifiedName() != QLatin1String("rdf:Alt")
            && reader.qualifiedName() != QLatin1String("rdf:li"))
            inside = reader.qualifiedName().toString();
        else if (reader.isCharacters() && !reader.isWhitespace())
            out[inside] += reader.text().toString();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return out;
}

TEST_F(PdfDocumentTest, MetadataIsPdfA2bAndAgreesWithInfo)
{
    const QString file = path("archive.pdf");
    {
        PdfDocument document(file);
        document.addPage(certificateLike(QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ")));
        document.setTitle(QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ 1 เลขที่ 5 – A & B <C>"));
        document.commit();
    }
    int status = -1;
    const QString check = RunTool(QStringLiteral("qpdf"), {"--check", file}, &status);
    EXPECT_TRUE(check.contains(QLatin1String("No syntax or stream encoding errors found"))) << check.toStdString();
    EXPECT_EQ(status, 0);

    const std::map<QString, QString> xmp = xmpProperties(RunTool(QStringLiteral("pdfinfo"), {"-meta", file}));
    EXPECT_EQ(xmp.at(QStringLiteral("pdfaid:part")), QStringLiteral("2"));
    EXPECT_EQ(xmp.at(QStringLiteral("pdfaid:conformance")), QStringLiteral("B"));
    EXPECT_EQ(xmp.at(QStringLiteral("dc:title")), infoEntry(file, QStringLiteral("Title")));
    EXPECT_EQ(xmp.at(QStringLiteral("dc:title")),
              QStringLiteral("หนังสือรับรองการหักภาษี ณ ที่จ่าย เล่มที่ 1 เลขที่ 5 – A & B <C>"));
    EXPECT_EQ(xmp.at(QStringLiteral("xmp:CreatorTool")), infoEntry(file, QStringLiteral("Creator")));
    EXPECT_EQ(xmp.at(QStringLiteral("pdf:Producer")), infoEntry(file, QStringLiteral("Producer")));
    EXPECT_EQ(infoEntry(file, QStringLiteral("Producer")), QStringLiteral("Mervane"));
    // The same instant, whichever way each writes its zone.
    const QDateTime created = QDateTime::fromString(infoEntry(file, QStringLiteral("CreationDate")), Qt::ISODate);
    ASSERT_TRUE(created.isValid());
    EXPECT_LE(std::abs(created.secsTo(QDateTime::currentDateTime())), 120);
    for (const char* key : {"xmp:CreateDate", "xmp:ModifyDate"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(QDateTime::fromString(xmp.at(QString::fromLatin1(key)), Qt::ISODate).toSecsSinceEpoch(),
                  created.toSecsSinceEpoch());
    }
    EXPECT_EQ(QDateTime::fromString(infoEntry(file, QStringLiteral("ModDate")), Qt::ISODate), created);

    // The output intent: a grey ICC profile, whole.
    const QString objects = objectsOf(file, path("archive-qdf.pdf"));
    EXPECT_TRUE(objects.contains(QRegularExpression(QStringLiteral("/S /GTS_PDFA1"))));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch intent =
        QRegularExpression(QStringLiteral("/DestOutputProfile (\\d+) 0 R")).match(QString::fromLatin1(raw.readAll()));
    ASSERT_TRUE(intent.hasMatch());
    QProcess show;
    show.start(QStringLiteral("qpdf"), {"--show-object=" + intent.captured(1), "--filtered-stream-data", file});
    show.waitForFinished(60000);
    const QByteArray icc = show.readAllStandardOutput();
    ASSERT_GE(icc.size(), 132);
    const auto be32 = [&icc](int at) {
        return quint32(quint8(icc[at])) << 24 | quint32(quint8(icc[at + 1])) << 16 | quint32(quint8(icc[at + 2])) << 8
               | quint8(icc[at + 3]);
    };
    EXPECT_EQ(be32(0), quint32(icc.size()));
    EXPECT_EQ(icc.mid(12, 12), QByteArray("mntrGRAYXYZ "));
    EXPECT_EQ(icc.mid(36, 4), QByteArray("acsp"));
    QStringList tags;
    for (quint32 t = 0; t < be32(128); ++t) {
        const int entry = 132 + int(t) * 12;
        tags.append(QString::fromLatin1(icc.mid(entry, 4)));
        EXPECT_LE(be32(entry + 4) + be32(entry + 8), quint32(icc.size())) << tags.back().toStdString();
    }
    tags.sort();
    EXPECT_EQ(tags, QStringList({"cprt", "desc", "kTRC", "wtpt"}));
}

// The trailer's /ID, and the fonts' subset names.
QString trailerId(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QRegularExpression(QStringLiteral("/ID\\[<([0-9A-F]{32})><\\1>\\]"))
        .match(QString::fromLatin1(f.readAll()))
        .captured(1);
}

QStringList subsetNames(const QString& file, const QString& qdf)
{
    QStringList names;
    for (const auto& m :
         QRegularExpression(QStringLiteral("/FontName /([A-Z]{6}\\+\\S+)")).globalMatch(objectsOf(file, qdf)))
        names.append(m.captured(1));
    return names;
}

TEST_F(PdfDocumentTest, EachFileIsKnownByItsOwnIdAndSubsets)
{
    const QString a = write("a.pdf", {certificateLike(QStringLiteral("นายสมชาย ใจดี"))});
    const QString b = write("b.pdf", {certificateLike(QStringLiteral("นางสาวปิ่นฤดี ศรีสุขใจ"))});
    const QString again = write("again.pdf", {certificateLike(QStringLiteral("นายสมชาย ใจดี"))});
    EXPECT_EQ(trailerId(a).size(), 32);
    EXPECT_EQ(trailerId(b).size(), 32);
    EXPECT_NE(trailerId(a), trailerId(b));

    // A subset's name follows what it holds: two files merged with qpdf
    // never hold two different subsets of one name.
    const QStringList namesA = subsetNames(a, path("a-qdf.pdf"));
    ASSERT_EQ(namesA.size(), 1);
    EXPECT_EQ(subsetNames(again, path("again-qdf.pdf")), namesA);
    EXPECT_NE(subsetNames(b, path("b-qdf.pdf")), namesA);
    const QString merged = path("merged.pdf");
    RunTool(QStringLiteral("qpdf"), {"--empty", "--pages", a, b, "--", merged});
    const QStringList names = subsetNames(merged, path("merged-qdf.pdf"));
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 2);
}

TEST_F(PdfDocumentTest, PagesDrawAsQPainterDrawsTheScene)
{
    // Fills in black, white and silver, circles open and filled, white text,
    // a clipped text, marks drawn smaller and SARA AM's outlines: the PDF as
    // MuPDF draws it against DrawScene's image.
    PageScene scene = certificateLike(QStringLiteral("นางสาวน้ำผึ้ง"));
    auto cut = shapeText(QStringLiteral("ตัดที่ขอบ WWW"), fontFile("Waree.ttf"), 200);
    scene.items.push_back(textItem(cut, {1000, 4000}, 8, false, QRectF(1000, 3000, cut->advance / 2, 2000)));
    scene.items.push_back(
        textItem(withSmallerMarks(shapeText(QStringLiteral("ปั้นกุ้งปี่ผู้ใหญ่"), fontFile("Waree.ttf"), 300, 0.9), 0.6),
                 {1000, 4700}, 9));
    const QString file = write("drawn.pdf", {scene});
    constexpr int kDpi96 = 96;
    const QString png = path("drawn.png");
    RunTool(QStringLiteral("mutool"), {"draw", "-r", QString::number(kDpi96), "-o", png, file});
    QImage pdf(png);
    ASSERT_FALSE(pdf.isNull());
    QImage qt = mervane::testing::WhiteImage(pdf.size(), kDpi96);
    {
        QPainter painter(&qt);
        painter.scale(double(kDpi96) / kDpi, double(kDpi96) / kDpi);
        DrawScene(painter, scene);
    }
    pdf = pdf.convertToFormat(QImage::Format_RGB32);
    // Inked and differing pixels in a band of the page (device units of the
    // scene); anti-aliasing differs at edges only.
    const auto compare = [&](double top, double bottom) {
        int differing = 0, inked = 0;
        for (int y = int(top * kDpi96 / kDpi); y < int(bottom * kDpi96 / kDpi); ++y)
            for (int x = 0; x < 760; ++x) {
                const QRgb a = pdf.pixel(x, y), b = qt.pixel(x, y);
                inked += qGray(b) < 128;
                differing += std::abs(qGray(a) - qGray(b)) > 128;
            }
        return std::pair(inked, differing);
    };
    const auto [inked, differing] = compare(0, 4300);
    EXPECT_GT(inked, 2000);
    EXPECT_LT(differing, inked / 50) << "of " << inked << " inked pixels";
    const auto [marksInked, marksDiffering] = compare(4300, 4800);
    EXPECT_GT(marksInked, 300);
    EXPECT_LT(marksDiffering, marksInked / 20) << "of " << marksInked << " inked pixels";
}

// The on-curve points of a simple glyph as the font file gives them, in font
// units, y down (as an outline form draws them); empty for a composite glyph.
std::set<std::pair<int, int>> designPoints(const QRawFont& font, quint32 glyph)
{
    const QByteArray head = font.fontTable("head"), loca = font.fontTable("loca"), glyf = font.fontTable("glyf");
    const auto u16 = [](const QByteArray& t, qsizetype at) { return int(quint8(t[at]) << 8 | quint8(t[at + 1])); };
    const auto s16 = [&](const QByteArray& t, qsizetype at) { return int(qint16(u16(t, at))); };
    const bool longOffsets = s16(head, 50) != 0;
    const qsizetype start = longOffsets ? qsizetype(quint32(u16(loca, 4 * glyph)) << 16 | u16(loca, 4 * glyph + 2))
                                        : qsizetype(u16(loca, 2 * glyph)) * 2;
    const QByteArray g = glyf.mid(start);
    const int contours = s16(g, 0);
    if (contours <= 0)
        return {};
    const int points = u16(g, 10 + 2 * (contours - 1)) + 1;
    qsizetype at = 12 + 2 * contours + u16(g, 10 + 2 * contours);
    std::vector<quint8> flags;
    while (int(flags.size()) < points) {
        const quint8 flag = quint8(g[at++]);
        flags.push_back(flag);
        for (int repeat = (flag & 8) ? quint8(g[at++]) : 0; repeat > 0; --repeat)
            flags.push_back(flag);
    }
    const auto coordinates = [&](quint8 shortBit, quint8 sameBit) {
        std::vector<int> out;
        int value = 0;
        for (const quint8 flag : flags) {
            if (flag & shortBit)
                value += (flag & sameBit) ? quint8(g[at++]) : -quint8(g[at++]);
            else if (!(flag & sameBit)) {
                value += s16(g, at);
                at += 2;
            }
            out.push_back(value);
        }
        return out;
    };
    const std::vector<int> xs = coordinates(2, 16);
    const std::vector<int> ys = coordinates(4, 32);
    std::set<std::pair<int, int>> out;
    for (int i = 0; i < points; ++i)
        if (flags[std::size_t(i)] & 1)
            out.insert({xs[std::size_t(i)], -ys[std::size_t(i)]});
    return out;
}

TEST_F(PdfDocumentTest, MarksDrawnAsOutlinesKeepTheFontsOwnPoints)
{
    // A mark the font moved is drawn as its outline. That outline is the
    // font's design, unhinted, as every reader draws the embedded glyphs: a
    // font's hinting at one pixel a unit moved its points by several units.
    struct Case {
        const char* name;
        const char* font;
        QString text;
    } const cases[] = {
        {"MAI HAN-AKAT and MAI THO over PO PLA", "Waree.ttf", QStringLiteral("ปั้น")},
        {"marks over FO FAN and PO PLA", "Waree.ttf", QStringLiteral("ฟ้าปู่ฝั่ง")},
        {"the oblique face", "Garuda-Oblique.ttf", QStringLiteral("ปั้นฟ้า")},
    };
    static const QRegularExpression streamPattern(QStringLiteral("stream\\n(.*?)endstream"),
                                                  QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression outlinePattern(QStringLiteral("^((h )?(-?[0-9.]+ )+[mlc]\\n)+h f\\*?\\n$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageScene scene = emptyScene();
        const auto shaped = shapeText(c.text, fontFile(c.font), 300);
        scene.items.push_back(textItem(shaped, {1000, 1500}, 0));
        const QString file = write("marks.pdf", {scene});
        std::set<std::pair<int, int>> design;
        const QRawFont font = RawFontOf(*shaped->pieces.first().run.font());
        for (const quint32 glyph : shaped->pieces.first().run.glyphIndexes())
            design.merge(designPoints(font, glyph));
        int forms = 0, lines = 0;
        for (const auto& stream : streamPattern.globalMatch(objectsOf(file, path("marks-qdf.pdf")))) {
            const QString content = stream.captured(1);
            if (!outlinePattern.match(content).hasMatch())
                continue;
            ++forms;
            for (const QString& line : content.split(QLatin1Char('\n'))) {
                if (!line.endsWith(QLatin1String(" l")))
                    continue;
                const QStringList numbers = line.split(QLatin1Char(' '));
                const std::pair<int, int> point(numbers[numbers.size() - 3].toInt(),
                                                numbers[numbers.size() - 2].toInt());
                ++lines;
                EXPECT_TRUE(design.contains(point)) << line.toStdString();
            }
        }
        EXPECT_GT(forms, 0);
        EXPECT_GT(lines, 0);
    }
}

TEST_F(PdfDocumentTest, FailedWritesLeaveTheOldFile)
{
    const QString target = path("old.pdf");
    const auto writeOld = [&] {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old contents");
    };
    const auto oldIsThere = [&] {
        QFile old(target);
        return old.open(QIODevice::ReadOnly) && old.readAll() == "old contents";
    };
    const auto onlyOld = [&] { return QDir(dir.path()).entryList(QDir::Files) == QStringList{"old.pdf"}; };
    writeOld();

    // Given up half way: the pages written so far go with the temporary file.
    {
        PdfDocument document(target);
        document.addPage(caseScene());
    }
    EXPECT_TRUE(oldIsThere());
    EXPECT_TRUE(onlyOld());

    // No pages: refused, a file without pages is not one a reader shows.
    EXPECT_EQ(mervane::testing::ErrorText([&] {
                  PdfDocument document(target);
                  document.commit();
              }),
              "Cannot create file \"" + target.toStdString() + "\". There are no pages to write.");
    EXPECT_TRUE(oldIsThere());
    EXPECT_TRUE(onlyOld());

    // A folder that cannot be: nothing written anywhere.
    const QString inFile = target + QStringLiteral("/x.pdf");
    const std::string message = mervane::testing::ErrorText([&] { PdfDocument document(inFile); });
    EXPECT_EQ(message.rfind("Cannot create file \"" + inFile.toStdString() + "\". ", 0), 0u) << message;
    EXPECT_GT(message.size(), ("Cannot create file \"" + inFile.toStdString() + "\". ").size()) << "a reason";
    EXPECT_TRUE(oldIsThere());
}

} // namespace

namespace {

// Filled pages: an ordinary certificate, and the hardest Thai names,
// addresses and descriptions (stacked marks, SARA AM under a tone mark,
// ฐ ญ ฎ ฏ, lower vowels); each again with a stamp, which must read back as
// well and leave the other texts whole.
struct FilledCase {
    const char* name;
    CompanyProfile payer;
    Certificate certificate;
    PageStamp stamp = PageStamp::None;
};

DateValue day(int y, unsigned m, unsigned d)
{
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
}

std::vector<FilledCase> filledCases()
{
    std::vector<FilledCase> cases(2);
    cases[0].name = "ordinary";
    cases[0].payer = {"บริษัท ตัวอย่าง จำกัด", "12 หมู่ 3 ถนนพหลโยธิน", "1234567890", "0105551234567"};
    Certificate& a = cases[0].certificate;
    a.PayeeName = "นางสาวน้ำผึ้ง สตางค์ทอง";
    a.PayeeAddress = "99/1 ถนนสุขุมวิท แขวงคลองเตย เขตคลองเตย กรุงเทพฯ 10110";
    a.PayeeTaxNo = "3101234567";
    a.PayeeIdNo = "3101234567890";
    a.DateOut = day(2026, 12, 10);
    a.BookNo = 5;
    a.RunNo = 27;
    a.TaxType = 7;
    a.PayerCondition = 1;
    a.slot(2) = {day(2026, 11, 30), 10000, 300, {}};
    a.slot(15) = {day(2026, 11, 30), 2500.5, 75.02, "ค่าขนส่ง"};

    cases[1].name = "hardest names";
    cases[1].payer = {"บริษัท ปั้นจั่น จำกัด", "12 ซอยปั้นจั่น ตำบลบ้านกุ่ม อำเภอเมือง จังหวัดเพชรบุรี 76000", "0105556012345",
                      "3101234567890"};
    Certificate& b = cases[1].certificate;
    b.PayeeName = "นายญาณพัฒน์ ฐานะวุฒิกุล";
    b.PayeeAddress = "ศาลฎีกา ถนนราชดำเนินใน แขวงพระบรมมหาราชวัง เขตพระนคร";
    b.PayeeTaxNo = "0105556012345";
    b.PayeeIdNo = "3101234567890";
    b.DateOut = day(2026, 12, 10);
    b.BookNo = 5;
    b.RunNo = 28;
    b.TaxType = 7;
    b.PayerCondition = 4;
    b.ConditionText = "ค่าซ่อมบำรุงปั๊มน้ำ";
    b.slot(2) = {day(2026, 11, 30), 10000, 300, {}};
    b.slot(8) = {{}, 1000, 100, "ร้อยละ 12.5"};
    b.slot(13) = {{}, 2000, 60, "ผู้รับเหมาช่วงงานฐานราก"};
    b.slot(14) = {{}, 3000, 90, "ค่าเช่าเครื่องปั้นจั่น"};
    b.slot(15) = {{}, 2500.5, 75.02, "ค่าเบี้ยประชุม ญาติผู้ใหญ่"};

    cases.push_back({"replacement", cases[0].payer, cases[0].certificate, PageStamp::Replacement});
    cases.push_back({"void", cases[1].payer, cases[1].certificate, PageStamp::Void});
    return cases;
}

} // namespace

TEST_F(PdfDocumentTest, EveryTextOfAFilledPageComesBackExactly)
{
    // What the fill wrote into each element, and every label, comes back
    // from each reader exactly as one run of text: copying a name or
    // searching for an amount in the PDF finds what was typed.
    for (FilledCase& c : filledCases()) {
        SCOPED_TRACE(c.name);
        Page page;
        WorkingState state;
        state.Profile = c.payer;
        state.DividendLinesExist = true;
        const QString file = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
        SavePagePdf(file, page, [&] {
            FillPage(page, c.certificate, state, FillSettings{}, nullptr);
            FillStamp(page, c.stamp);
        });
        if (!qEnvironmentVariableIsEmpty("MERVANE_KEEP_PDF"))
            QFile::copy(file, qEnvironmentVariable("MERVANE_KEEP_PDF") + "/" + QFileInfo(file).fileName());

        QStringList texts;
        for (std::size_t i = 0; i < page.elements().size(); ++i)
            texts.append(QString::fromStdString(page.textAt(i))
                             .trimmed()
                             .split(QRegularExpression(QStringLiteral(" *\\.{5,} *")), Qt::SkipEmptyParts));
        // Exact A4, whatever the old system's rounding of it was.
        const QString info = RunTool(QStringLiteral("pdfinfo"), {file});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size: +595.276 x 841.89 pts \\(A4\\)"))))
            << info.toStdString();
        const auto readers = ExtractedByEachReader(file, texts);
        int checked = 0;
        for (std::size_t i = 0; i < page.elements().size(); ++i) {
            const QString text = QString::fromStdString(page.textAt(i)).trimmed();
            if (text.isEmpty())
                continue;
            ++checked;
            for (const auto& [reader, extracted] : readers) {
                const bool poppler = reader == "pdftotext -layout" || reader == "poppler find_text";
                // Poppler's layout and search find a dotted label's words, on
                // either side of its dots, as MuPDF's text output does.
                if (poppler && text.contains(QLatin1String("....."))) {
                    for (const QString& words :
                         text.split(QRegularExpression(QStringLiteral(" *\\.{5,} *")), Qt::SkipEmptyParts))
                        EXPECT_TRUE(GaveBack(reader, extracted, words))
                            << reader << " lacks " << page.elements()[i].name << ": \"" << words.toStdString() << "\"";
                    continue;
                }
                EXPECT_TRUE(GaveBack(reader, extracted, text))
                    << reader << " lacks " << page.elements()[i].name << ": \"" << text.toStdString() << "\"";
            }
        }
        EXPECT_GT(checked, 90);
    }
}

TEST_F(PdfDocumentTest, TheThaiCorpusComesBackExactly)
{
    // Every name, address and description of the corpus that the stacked
    // marks were mended for, each on a page of one PDF, as payee, payer,
    // condition and descriptions: all come back exactly from poppler (its
    // text output in both orders, and its search) and pdf.js, and word for
    // word from MuPDF.
    using mervane::testing::kThaiAddresses;
    using mervane::testing::kThaiDescriptions;
    using mervane::testing::kThaiNames;

    std::vector<Certificate> certificates(kThaiNames.size());
    for (std::size_t k = 0; k < certificates.size(); ++k) {
        Certificate& c = certificates[k];
        c.PayeeName = kThaiNames[k];
        c.PayeeAddress = kThaiAddresses[k % kThaiAddresses.size()];
        c.PayeeTaxNo = "0105556012345";
        c.BookNo = 1;
        c.RunNo = int(k) + 1;
        c.TaxType = 7;
        c.PayerCondition = 4;
        c.ConditionText = kThaiDescriptions[k % kThaiDescriptions.size()];
        c.slot(13) = {{}, 2000, 60, kThaiDescriptions[(k + 1) % kThaiDescriptions.size()]};
        c.slot(14) = {{}, 3000, 90, kThaiDescriptions[(k + 2) % kThaiDescriptions.size()]};
        c.slot(15) = {{}, 2500.5, 75.02, kThaiDescriptions[(k + 3) % kThaiDescriptions.size()]};
    }
    Page page;
    WorkingState state;
    state.DividendLinesExist = true;
    std::vector<PageStart> starts;
    for (std::size_t k = 0; k < certificates.size(); ++k)
        starts.push_back([&, k] {
            state.Profile = {kThaiNames[(k + 1) % kThaiNames.size()], kThaiAddresses[(k + 5) % kThaiAddresses.size()],
                             "0105556012345", "3101234567890"};
            FillPage(page, certificates[k], state, FillSettings{}, nullptr);
        });
    const QString file = path("corpus.pdf");
    SavePagesPdf(file, page, starts);
    if (!qEnvironmentVariableIsEmpty("MERVANE_KEEP_PDF"))
        QFile::copy(file, qEnvironmentVariable("MERVANE_KEEP_PDF") + "/corpus.pdf");

    std::vector<std::string> corpus = kThaiNames;
    corpus.insert(corpus.end(), kThaiAddresses.begin(), kThaiAddresses.end());
    corpus.insert(corpus.end(), kThaiDescriptions.begin(), kThaiDescriptions.end());
    QStringList sought;
    for (const std::string& value : corpus)
        sought.append(QString::fromStdString(value));
    const auto readers = ExtractedByEachReader(file, sought);
    for (const auto& [reader, extracted] : readers)
        for (const std::string& value : corpus)
            EXPECT_TRUE(GaveBack(reader, extracted, QString::fromStdString(value)))
                << reader << " lacks \"" << value << "\"";
}

TEST(PdfNumbers, AreRoundedToTheirPlacesWithoutTrailingZerosExponentOrMinusZero)
{
    struct Case {
        const char* name;
        double value;
        int places;
        const char* written;
    } cases[] = {
        {"zero", 0, 2, "0"},
        {"a negative that rounds to zero", -0.004, 2, "0"},
        {"a whole number", 1200, 2, "1200"},
        {"trailing zeros dropped", 1.5, 3, "1.5"},
        {"rounded to the nearest", 2.346, 2, "2.35"},
        {"rounded up to a whole", 2.999, 2, "3"},
        {"a negative fraction below one", -0.5, 2, "-0.5"},
        {"a negative with a whole part", -12.25, 2, "-12.25"},
        {"leading zeros of the fraction kept", 3.05, 2, "3.05"},
        {"nine places", 0.000000001, 9, "0.000000001"},
        {"no places", 7.6, 0, "8"},
        {"large", 9876543.21, 2, "9876543.21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "x ";
        pdf::AppendNumber(out, c.value, c.places);
        EXPECT_EQ(out, std::string("x ") + c.written);
    }
}

// Pages are written on a thread of their own: a page the disk has no room
// for must still fail the document with the file's own message, from
// whichever later call hears of it, and leave the old file alone. Needs root
// for the mount; MERVANE_REQUIRE_TMPFS turns the skip into a failure.
TEST_F(PdfDocumentTest, APageTheDiskHasNoRoomForFailsTheDocumentAndKeepsTheOldFile)
{
    const QString small = path("small");
    ASSERT_TRUE(QDir().mkpath(small));
    if (::geteuid() != 0 || ::mount("tmpfs", small.toUtf8().constData(), "tmpfs", 0, "size=256k") != 0) {
        if (std::getenv("MERVANE_REQUIRE_TMPFS"))
            FAIL() << "cannot mount a small tmpfs (needs root)";
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root); set MERVANE_REQUIRE_TMPFS to fail instead";
    }
    const QString target = small + QStringLiteral("/old.pdf");
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents");
    }
    {
        QFile filler(small + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size()) {
        }
    }

    const std::string error = mervane::testing::ErrorText([&] {
        PdfDocument document(target);
        for (int page = 0; page < 50; ++page)
            document.addPage(caseScene());
        document.commit();
    });
    EXPECT_TRUE(error.starts_with("Cannot create file \"" + target.toStdString() + "\". ")) << error;
    EXPECT_GT(error.size(), ("Cannot create file \"" + target.toStdString() + "\". ").size()) << "a reason";
    QFile old(target);
    EXPECT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(QByteArray("old contents"), old.readAll());
    EXPECT_EQ((QStringList{"filler", "old.pdf"}), QDir(small).entryList(QDir::Files, QDir::Name));
    ::umount2(small.toUtf8().constData(), MNT_DETACH);
}
