#include "render/FreeTypeFont.h"

// The header is for processes without Qt Gui: nothing of it may come along.
#if defined(QTGUIGLOBAL_H) || defined(QFONT_H) || defined(QRAWFONT_H) || defined(QGUIAPPLICATION_H)
#error "render/FreeTypeFont.h brings in Qt Gui"
#endif

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "model/Error.h"
#include "render/PageFonts.h"

namespace mervane {
namespace {

// The page's sizes in points, at a screen's, a PDF's and printers'
// resolutions; stacked Thai marks are drawn at a fraction of their text's
// size, in steps of 0.05 worked out as the shaper works them out.
constexpr double kPoints[] = {4.5, 5, 6, 7, 7.5, 8, 9, 10, 12, 20, 28};
constexpr int kDpis[] = {72, 96, 300, 1200};
constexpr double kStackedPoints[] = {7, 8, 9};
constexpr int kStackSteps[] = {12, 15, 18};
constexpr double kStackStep = 0.05;

bool stackedAt(double points)
{
    return std::find(std::begin(kStackedPoints), std::end(kStackedPoints), points) != std::end(kStackedPoints);
}

// Pixel sizes for a font of so many points: its own at each resolution, and
// its stacks' if it has Thai marks stacked at that size.
std::vector<double> pixelSizesFor(double points, bool stacked)
{
    std::vector<double> sizes;
    for (const int dpi : kDpis) {
        const double pixels = points * dpi / 72.0;
        sizes.push_back(pixels);
        if (stacked)
            for (const int steps : kStackSteps)
                sizes.push_back(pixels * (steps * kStackStep));
    }
    return sizes;
}

// Thai marks are stacked in the Thai faces only.
const struct {
    const char* name;
    bool thai;
} kPageFontFiles[] = {{"Waree.ttf", true},          {"Waree-Bold.ttf", true},
                      {"Waree-Oblique.ttf", true},  {"Waree-BoldOblique.ttf", true},
                      {"Garuda-Oblique.ttf", true}, {"LiberationSans-Regular.ttf", false}};

QString pageFontPath(const char* name) { return FindPageFontFile(QString::fromLatin1(name), PageFontDirs()); }

std::string describe(const QRectF& box, double advance)
{
    std::ostringstream out;
    out << "(" << box.x() << ", " << box.y() << ", " << box.width() << " x " << box.height() << "; advance " << advance
        << ")";
    return out.str();
}

// Every glyph of the font, and the sizes and names, measured the same by both.
void expectMeasuredAsQt(const QRawFont& qt, const FreeTypeFont& ours, const std::string& what)
{
    ASSERT_TRUE(qt.isValid()) << what;
    const QByteArray maxp = qt.fontTable("maxp");
    ASSERT_GE(maxp.size(), 6) << what;
    const quint32 count = quint32(quint8(maxp[4])) << 8 | quint8(maxp[5]);
    ASSERT_EQ(ours.glyphCount(), count) << what;

    QList<quint32> glyphs(count);
    std::iota(glyphs.begin(), glyphs.end(), 0u);
    const QList<QPointF> advances = qt.advancesForGlyphIndexes(glyphs);
    ASSERT_EQ(quint32(advances.size()), count) << what;
    int wrong = 0;
    for (const quint32 glyph : glyphs) {
        const QRectF qtBox = qt.boundingRect(glyph);
        const QRectF box = ours.boundingRect(glyph);
        const double qtAdvance = advances[glyph].x();
        const double advance = ours.advance(glyph);
        // Exactly: QRectF's own == allows a difference.
        if (box.x() == qtBox.x() && box.y() == qtBox.y() && box.width() == qtBox.width()
            && box.height() == qtBox.height() && advance == qtAdvance)
            continue;
        if (++wrong <= 3)
            ADD_FAILURE() << what << ", glyph " << glyph << ": Qt " << describe(qtBox, qtAdvance) << ", ours "
                          << describe(box, advance);
    }
    EXPECT_EQ(wrong, 0) << what << ": glyphs measured otherwise than by Qt";
    EXPECT_EQ(ours.ascent(), qt.ascent()) << what;
    EXPECT_EQ(ours.familyName(), qt.familyName()) << what;
    EXPECT_EQ(ours.styleName(), qt.styleName()) << what;
}

// The tables are the file's, whatever the size.
void expectTablesAsQt(const QRawFont& qt, const FreeTypeFont& ours, const std::string& what)
{
    for (const char* tag : {"head", "hmtx"}) {
        const QByteArray table = ours.fontTable(tag);
        EXPECT_FALSE(table.isEmpty()) << what << " " << tag;
        EXPECT_EQ(table, qt.fontTable(tag)) << what << " " << tag;
    }
}

// A page element's font as the renderer asks Qt for it, at pixelSize.
QRawFont qtFontOf(const PageElement& element, double pixelSize)
{
    QFont font = PageFont(element);
    font.setStretch(QFont::Unstretched);
    QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    raw.setPixelSize(pixelSize);
    return raw;
}

PageElement textElement(FontFace face, bool bold, bool italic, double points)
{
    PageElement element{};
    element.kind = ElementKind::Label;
    element.font = face;
    element.bold = bold;
    element.italic = italic;
    element.fontSize = points;
    return element;
}

struct ElementCase {
    const char* name;
    FontFace face;
    bool bold;
    bool italic;
    const char* file; // the file Qt measures it from
};

// The styles the page's elements are drawn in, each from a file of its own.
const std::vector<ElementCase> kPageStyles = {
    {"Tahoma", FontFace::Tahoma, false, false, "Waree.ttf"},
    {"Tahoma bold", FontFace::Tahoma, true, false, "Waree-Bold.ttf"},
    {"Tahoma italic", FontFace::Tahoma, false, true, "Waree-Oblique.ttf"},
    {"Tahoma bold italic", FontFace::Tahoma, true, true, "Waree-BoldOblique.ttf"},
    {"BrowalliaUPC italic", FontFace::BrowalliaUPC, false, true, "Garuda-Oblique.ttf"},
    {"Arial", FontFace::Arial, false, false, "LiberationSans-Regular.ttf"},
};

// Measures a page element's font at every size as the renderer asks Qt for it.
void expectElementsMeasuredAsQt(const std::vector<ElementCase>& cases)
{
    for (const ElementCase& c : cases) {
        const QString path = pageFontPath(c.file);
        bool tablesChecked = false;
        for (const double points : kPoints) {
            const PageElement element = textElement(c.face, c.bold, c.italic, points);
            // Sized as the renderer sizes it: BrowalliaUPC's stand-in is smaller.
            const double fontPoints = PageFont(element).pointSizeF();
            for (const double size : pixelSizesFor(fontPoints, c.face != FontFace::Arial && stackedAt(points))) {
                const QRawFont qt = qtFontOf(element, size);
                const auto ours = FreeTypeFont::open(path, size);
                const std::string what =
                    std::string(c.name) + " " + std::to_string(points) + " pt, " + std::to_string(size) + " px";
                expectMeasuredAsQt(qt, *ours, what);
                if (!tablesChecked) {
                    // Which file Qt took: its tables are that file's.
                    expectTablesAsQt(qt, *ours, what);
                    tablesChecked = true;
                }
            }
        }
    }
}

TEST(FreeTypeFont, MeasuresEachPageFontFileAsQt)
{
    LoadPageFonts();
    for (const auto& file : kPageFontFiles) {
        const QString path = pageFontPath(file.name);
        for (const double points : kPoints) {
            for (const double size : pixelSizesFor(points, file.thai && stackedAt(points))) {
                const QRawFont qt(path, size, QFont::PreferNoHinting);
                const auto ours = FreeTypeFont::open(path, size);
                const std::string what = std::string(file.name) + " at " + std::to_string(size) + " px";
                expectMeasuredAsQt(qt, *ours, what);
                expectTablesAsQt(qt, *ours, what);
            }
        }
    }
}

TEST(FreeTypeFont, MeasuresPageElementsAsQt)
{
    LoadPageFonts();
    // The faces the page's elements are drawn in that come from the page's
    // own files whichever other fonts are installed: each element's file,
    // and the same file measured.
    for (const ElementCase& c : kPageStyles)
        EXPECT_EQ(QFileInfo(PageFontFile(textElement(c.face, c.bold, c.italic, 8))).fileName(),
                  QString::fromLatin1(c.file))
            << c.name;
    expectElementsMeasuredAsQt(kPageStyles);
}

// Set in the process MeasuresAsQtWithThePageFontsAlone starts.
constexpr char kPageFontsOnly[] = "MERVANE_TEST_PAGE_FONTS_ONLY";

// A process that loads the page's fonts and no other, as an image is drawn,
// finds each style the page asks for in the page's own files too, and Qt's
// engine makes none up. The font configuration of this process cannot be
// undone, so the check runs in a process of its own whose configuration lists
// no fonts.
TEST(FreeTypeFont, MeasuresAsQtWithThePageFontsAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath("fonts.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                 "<fontconfig></fontconfig>\n");
    config.close();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FONTCONFIG_FILE", config.fileName());
    environment.insert(kPageFontsOnly, "1");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FreeTypeFontPageFontsOnly.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(FreeTypeFontPageFontsOnly, MeasuresEachStyleFromItsFileAsQt)
{
    if (qEnvironmentVariableIsEmpty(kPageFontsOnly))
        GTEST_SKIP() << "run by FreeTypeFont.MeasuresAsQtWithThePageFontsAlone in a process of its own";
    LoadPageFonts();
    const QStringList generic = {"Monospace", "Sans Serif", "Serif"};
    for (const QString& family : QFontDatabase::families())
        ASSERT_TRUE(generic.contains(family) || family == "Waree" || family == "Garuda" || family == "Liberation Sans")
            << "a font from outside the page's files: " << family.toStdString();

    expectElementsMeasuredAsQt(kPageStyles);
}

TEST(FreeTypeFont, MeasuresGlyphsItLacksEmpty)
{
    const QString path = pageFontPath("Waree.ttf");
    const auto ours = FreeTypeFont::open(path, 10);
    const QRawFont qt(path, 10, QFont::PreferNoHinting);
    for (const quint32 glyph : {ours->glyphCount(), ours->glyphCount() + 1000, quint32(-1)}) {
        EXPECT_EQ(ours->boundingRect(glyph), QRectF());
        EXPECT_EQ(ours->advance(glyph), 0);
        EXPECT_EQ(ours->boundingRect(glyph), qt.boundingRect(glyph));
    }
    EXPECT_TRUE(ours->fontTable("none").isEmpty());
    EXPECT_TRUE(ours->fontTable("hd").isEmpty());
}

TEST(FreeTypeFont, GivesOneFontPerFileAndSize)
{
    const QString waree = pageFontPath("Waree.ttf");
    const auto font = FreeTypeFont::open(waree, 10.5);
    EXPECT_EQ(FreeTypeFont::open(waree, 10.5), font);
    EXPECT_NE(FreeTypeFont::open(waree, 10.75), font);
    EXPECT_NE(FreeTypeFont::open(pageFontPath("Waree-Bold.ttf"), 10.5), font);
    EXPECT_EQ(font->file(), waree);
    EXPECT_EQ(font->pixelSize(), 10.5);
}

TEST(FreeTypeFont, RejectsWhatItCannotMeasure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString waree = pageFontPath("Waree.ttf");
    const auto before = FreeTypeFont::open(waree, 12);
    const QRectF box = before->boundingRect(100);

    QFile notFont(dir.filePath("Notes.ttf"));
    ASSERT_TRUE(notFont.open(QIODevice::WriteOnly));
    notFont.write("not a font\n");
    notFont.close();
    QFile empty(dir.filePath("Empty.ttf"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString missing = dir.filePath("Missing.ttf");

    const struct {
        QString file;
        double pixels;
        std::string message;
    } cases[] = {
        {missing, 12,
         "Font file Missing.ttf could not be loaded (" + QDir::toNativeSeparators(missing).toStdString() + ")"},
        {notFont.fileName(), 12,
         "Font file Notes.ttf could not be loaded (" + QDir::toNativeSeparators(notFont.fileName()).toStdString()
             + ")"},
        {empty.fileName(), 12,
         "Font file Empty.ttf could not be loaded (" + QDir::toNativeSeparators(empty.fileName()).toStdString() + ")"},
        {waree, 0, "Font size 0 pixels cannot be used with Waree.ttf"},
        {waree, -3, "Font size -3 pixels cannot be used with Waree.ttf"},
        {waree, std::nan(""), "Font size nan pixels cannot be used with Waree.ttf"},
        {waree, INFINITY, "Font size inf pixels cannot be used with Waree.ttf"},
        {waree, 1e12, "Font size 1e+12 pixels cannot be used with Waree.ttf"},
    };
    for (const auto& c : cases) {
        try {
            FreeTypeFont::open(c.file, c.pixels);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }

    // Nothing was lost, and a file that failed is read anew once it is there.
    EXPECT_EQ(FreeTypeFont::open(waree, 12), before);
    EXPECT_EQ(before->boundingRect(100), box);
    ASSERT_TRUE(QFile::copy(waree, missing));
    EXPECT_EQ(FreeTypeFont::open(missing, 12)->boundingRect(100), box);
}

TEST(FreeTypeFont, MeasuresFromSeveralThreadsAtOnce)
{
    // A size no other test uses: every glyph is measured here first.
    constexpr double kPixels = 13.37;
    const QString path = pageFontPath("LiberationSans-Regular.ttf");
    const QRawFont qt(path, kPixels, QFont::PreferNoHinting);
    const auto font = FreeTypeFont::open(path, kPixels);
    constexpr double kOtherPixels = 17.71;
    const QRawFont otherQt(path, kOtherPixels, QFont::PreferNoHinting);
    const auto other = FreeTypeFont::open(path, kOtherPixels); // the same face at once
    const quint32 count = font->glyphCount();

    constexpr int kThreads = 4;
    std::vector<std::vector<QRectF>> boxes(kThreads, std::vector<QRectF>(count));
    std::vector<std::vector<double>> advances(kThreads, std::vector<double>(count));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const FreeTypeFont& mine = t % 2 ? *other : *font;
            // Each thread in its own order, so that they meet on the same glyphs.
            for (quint32 i = 0; i < count; ++i) {
                const quint32 glyph = t % 2 ? count - 1 - i : (i + quint32(t) * count / kThreads) % count;
                boxes[t][glyph] = mine.boundingRect(glyph);
                advances[t][glyph] = mine.advance(glyph);
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    for (int t = 0; t < kThreads; t += 2)
        for (quint32 glyph = 0; glyph < count; ++glyph) {
            ASSERT_EQ(boxes[t][glyph], qt.boundingRect(glyph)) << "thread " << t << ", glyph " << glyph;
            ASSERT_EQ(advances[t][glyph], qt.advancesForGlyphIndexes(QList<quint32>{glyph}).first().x());
        }
    for (int t = 1; t < kThreads; t += 2)
        for (quint32 glyph = 0; glyph < count; ++glyph) {
            ASSERT_EQ(boxes[t][glyph], otherQt.boundingRect(glyph)) << "thread " << t << ", glyph " << glyph;
            ASSERT_EQ(advances[t][glyph], otherQt.advancesForGlyphIndexes(QList<quint32>{glyph}).first().x());
        }
}

// The symbols a compiled file leaves to be found elsewhere.
QSet<QString> symbolsOf(const QStringList& nmArguments)
{
    QProcess nm;
    nm.start("nm", nmArguments);
    if (!nm.waitForFinished(60000) || nm.exitStatus() != QProcess::NormalExit || nm.exitCode() != 0)
        return {};
    QSet<QString> symbols;
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        // A shared library's names carry their version after an @.
        const QByteArray name = line.simplified().split(' ').first().split('@').first();
        if (!name.isEmpty())
            symbols.insert(QString::fromLatin1(name));
    }
    return symbols;
}

// The fonts' code must link into a program that has no Qt Gui: none of the
// symbols it needs may be one of Qt Gui's.
TEST(FreeTypeFont, NeedsNothingFromQtGui)
{
    QStringList objects;
    QDirIterator found(QCoreApplication::applicationDirPath() + "/CMakeFiles", {"FreeTypeFont.cpp.o"}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (found.hasNext())
        objects << found.next();
    ASSERT_FALSE(objects.isEmpty()) << "no FreeTypeFont.cpp.o in the build tree";

    // Qt Gui as this test program loaded it.
    QString gui;
    QFile maps("/proc/self/maps");
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    for (const QByteArray& line : maps.readAll().split('\n'))
        if (line.contains("libQt6Gui.so")) {
            gui = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            break;
        }
    ASSERT_FALSE(gui.isEmpty());
    const QSet<QString> guiSymbols = symbolsOf({"-D", "--defined-only", "--format=posix", gui});
    ASSERT_GT(guiSymbols.size(), 1000) << "nm could not read " << gui.toStdString();

    for (const QString& object : objects) {
        const QSet<QString> needed = symbolsOf({"--undefined-only", "--format=posix", object});
        ASSERT_FALSE(needed.isEmpty()) << "nm could not read " << object.toStdString();
        QStringList fromGui = (needed & guiSymbols).values();
        fromGui.sort();
        EXPECT_TRUE(fromGui.isEmpty()) << object.toStdString() << " needs " << fromGui.join(", ").toStdString();
    }
}

} // namespace
} // namespace mervane
