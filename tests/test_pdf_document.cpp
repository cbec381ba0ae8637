#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <hb.h>

#include <cmath>
#include <memory>

#include "qt_test_support.h"
#include "render/PageFonts.h"
#include "render/pdf/PdfDocument.h"

using namespace mervane;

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
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.utf16()), int(text.size()), 0,
                        int(text.size()));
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
    piece.run.setRawFont(raw);
    QList<quint32> glyphs;
    QList<QPointF> places;
    const double scale = pixelSize / upem;
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        glyphs.append(infos[i].codepoint);
        // On the 1/1200-inch grid, as the renderer places glyphs.
        places.append(QPointF(std::round((pen + positions[i].x_offset) * scale),
                              std::round(-positions[i].y_offset * scale)));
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
[[maybe_unused]] std::shared_ptr<ShapedText> withSmallerMarks(std::shared_ptr<ShapedText> shaped, double scale)
{
    GlyphPiece& base = shaped->pieces.first();
    GlyphPiece small = base;
    QRawFont raw = base.run.rawFont();
    raw.setPixelSize(raw.pixelSize() * scale);
    small.run.setRawFont(raw);
    QList<quint32> bigGlyphs, smallGlyphs;
    QList<QPointF> bigPlaces, smallPlaces;
    QList<int> bigClusters, smallClusters;
    const QList<quint32> glyphs = base.run.glyphIndexes();
    const QList<QPointF> places = base.run.positions();
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const QString text = shaped->text.mid(shaped->clusters[base.clusters[i]].from);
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
    return SceneItem{SceneText{std::move(shaped), origin, Qt::black, clip}, element, fixed};
}

PageScene emptyScene()
{
    PageScene scene;
    scene.dpiX = scene.dpiY = kDpi;
    scene.paper = kA4;
    return scene;
}

// One text a line, each its own item, at the sizes the page uses.
PageScene textScene(const QStringList& texts)
{
    PageScene scene = emptyScene();
    const QString waree = fontFile("Waree.ttf");
    for (qsizetype i = 0; i < texts.size(); ++i)
        scene.items.push_back(textItem(shapeText(texts[i], waree, 200), QPointF(1000, 1500 + 700 * i), i));
    return scene;
}

// What `program` writes to its output; its messages go to `errors`.
QString run(const QString& program, const QStringList& args, int* exitCode = nullptr, QString* errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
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

QString pdfjsDir() { return QStringLiteral(MERVANE_PDFJS_DIR "/node_modules/pdfjs-dist"); }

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

const QStringList kTexts = {
    QStringLiteral("นางสาวน้ำผึ้ง"),
    QStringLiteral("สตางค์"),
    QStringLiteral("น้ำ"),
    QStringLiteral("ผู้ใหญ่ปั้นคุ้มเก้าปี่"),
    QStringLiteral("Withholding Tax 1,234.50"),
    QStringLiteral("0105551234567"),
};

TEST_F(PdfDocumentTest, EveryReaderExtractsTheExactText)
{
    const QString file = write("texts.pdf", {textScene(kTexts)});
    EXPECT_EQ(lines(mervane::testing::PdfText(file)), kTexts) << "pdftotext -raw";
    EXPECT_EQ(lines(run(QStringLiteral("mutool"), {"draw", "-F", "txt", "-o", "-", file})), kTexts) << "mutool";
    if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty()
        && qEnvironmentVariableIsEmpty("MERVANE_REQUIRE_PDFJS"))
        GTEST_SKIP() << "node is not installed: pdf.js not checked";
    int status = -1;
    QString errors;
    const QString pdfjs = run(QStringLiteral("node"), {QStringLiteral(TEST_SOURCE_DIR "/pdf_text.mjs"), pdfjsDir(), file},
                              &status, &errors);
    ASSERT_EQ(status, 0) << errors.toStdString();
    EXPECT_EQ(lines(pdfjs), kTexts) << "pdf.js";
}

} // namespace
