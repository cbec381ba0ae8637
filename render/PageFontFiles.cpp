/*
 * Maps the page's three designed fonts to substitute files on disk, and gives each text element
 * its substitute's file, face key, point size, horizontal stretch and baseline. The six paths are
 * searched once through an ordered folder list and kept for the process; every accessor reaches
 * them through PageFontFiles(), which runs the search on first use. Garuda's ascent is measured
 * once from its file with FreeTypeFont and scaled by each element's size.
 */
#include "render/PageFontFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#include "model/Error.h"
#include "render/FreeTypeFont.h"

#ifndef MERVANE_INSTALL_FONT_DIR
// An empty string here makes PageFontDirs() skip the installed folder.
#define MERVANE_INSTALL_FONT_DIR ""
#endif
#ifndef MERVANE_FONT_DIRS
// A colon-separated list; empty entries are dropped when it is split.
#define MERVANE_FONT_DIRS ""
#endif

namespace mervane {

namespace {

constexpr double kArialBaselinePerEm = 0.905;
constexpr double kBrowalliaSizeFactor = 0.68;
constexpr double kTahomaStretch = 0.94;
constexpr double kTahomaBoldStretch = 0.92;

// Stays empty until all six files are found, so a throw during the search leaves it empty and the
// next call searches again.
std::optional<PageFontPaths>& foundFonts()
{
    static std::optional<PageFontPaths> found;
    return found;
}

double garudaAscentPerEm()
{
    // Unhinted, at a large size: the ascent as the font designer gave it,
    // not rounded to some screen's pixels.
    static const double perEm = [] {
        constexpr double kProbePixels = 2048;
        // If the files or Garuda cannot be opened, this throws and the static stays uninitialised,
        // so a later call tries again.
        return FreeTypeFont::open(PageFontFiles().garuda, kProbePixels)->ascent() / kProbePixels;
    }();
    return perEm;
}

} // namespace

QStringList PageFontDirs()
{
    QStringList dirs;
    const QString fromEnvironment = qEnvironmentVariable("MERVANE_FONT_DIR");
    if (!fromEnvironment.isEmpty())
        dirs << fromEnvironment;
    // The program-relative folder needs an application object for its path; without one it is left
    // out.
    if (QCoreApplication::instance())
        dirs << QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/mervane/fonts");
    if (*MERVANE_INSTALL_FONT_DIR)
        dirs << QStringLiteral(MERVANE_INSTALL_FONT_DIR);
    for (const QString& dir : QStringLiteral(MERVANE_FONT_DIRS).split(':', Qt::SkipEmptyParts))
        dirs << dir;
    // Keeps each folder's first occurrence, so the search order stays as it was built.
    dirs.removeDuplicates();
    return dirs;
}

QString FindPageFontFile(const QString& fileName, const QStringList& dirs)
{
    for (const QString& dir : dirs) {
        const QFileInfo candidate(QDir(dir), fileName);
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    throw Error("Font file " + fileName.toStdString() + " not found (looked in "
                + QDir::toNativeSeparators(dirs.join(", ")).toStdString() + ")");
}

void FindPageFonts()
{
    std::optional<PageFontPaths>& found = foundFonts();
    if (found)
        return;
    // All six are looked up into a local first, so a missing file throws before anything is
    // recorded.
    const QStringList dirs = PageFontDirs();
    PageFontPaths paths;
    paths.waree = FindPageFontFile(QStringLiteral("Waree.ttf"), dirs);
    paths.wareeBold = FindPageFontFile(QStringLiteral("Waree-Bold.ttf"), dirs);
    paths.wareeOblique = FindPageFontFile(QStringLiteral("Waree-Oblique.ttf"), dirs);
    paths.wareeBoldOblique = FindPageFontFile(QStringLiteral("Waree-BoldOblique.ttf"), dirs);
    paths.garuda = FindPageFontFile(QStringLiteral("Garuda-Oblique.ttf"), dirs);
    paths.liberationSans = FindPageFontFile(QStringLiteral("LiberationSans-Regular.ttf"), dirs);
    found = paths;
}

const PageFontPaths& PageFontFiles()
{
    FindPageFonts();
    return *foundFonts();
}

QString PageFontFile(const PageElement& element)
{
    const PageFontPaths& fonts = PageFontFiles();
    switch (element.font) {
    case FontFace::Tahoma:
        if (element.bold)
            return element.italic ? fonts.wareeBoldOblique : fonts.wareeBold;
        return element.italic ? fonts.wareeOblique : fonts.waree;
    case FontFace::BrowalliaUPC:
        return fonts.garuda;
    case FontFace::Arial:
        return fonts.liberationSans;
    case FontFace::None:
        break;
    }
    return {};
}

PageFontKey PageFontKeyOf(const PageElement& element)
{
    // Only the oblique face stands in for BrowalliaUPC, upright or not.
    const bool italic = element.font == FontFace::BrowalliaUPC || element.italic;
    return {element.font, element.bold, italic};
}

double PageFontPointSize(const PageElement& element)
{
    // A 20-point element, for example, is drawn at 13.6 points.
    return element.font == FontFace::BrowalliaUPC ? kBrowalliaSizeFactor * element.fontSize : element.fontSize;
}

double PageFontStretch(const PageElement& element)
{
    // Only Tahoma's substitute is narrowed; Garuda and Liberation Sans keep their full width.
    if (element.font != FontFace::Tahoma)
        return 1;
    return element.bold ? kTahomaBoldStretch : kTahomaStretch;
}

double PageFontBaseline(const PageElement& element)
{
    switch (element.font) {
    case FontFace::Tahoma:
        // For a 10-point element the baseline sits about 10.005 points below the box's top.
        return kTahomaAscentPerEm * element.fontSize;
    case FontFace::BrowalliaUPC:
        // Garuda's ascent at the reduced size: for a 20-point element this is the per-em ascent
        // times 13.6 points.
        return garudaAscentPerEm() * kBrowalliaSizeFactor * element.fontSize;
    case FontFace::Arial:
        return kArialBaselinePerEm * element.fontSize;
    case FontFace::None:
        break;
    }
    return 0;
}

} // namespace mervane
