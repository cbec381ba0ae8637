#pragma once
#include <QString>
#include <QStringList>

#include "page/Layout.h"
#include "render/GlyphRun.h"

namespace mervane {

// Tahoma's ascent in its own units: where Tahoma put the baseline, the
// substitute must put it too, or every value would sit off its dotted line;
// no Thai mark may reach above it either, or it would touch the line above.
inline constexpr double kTahomaAscentPerEm = 2049.0 / 2048.0;

// The page was designed with Tahoma, BrowalliaUPC and Arial, which cannot be
// shipped. Their substitutes are taken from their files, never asked for by
// family name (fontconfig answers "Tahoma" with a face that has no Thai):
//
//   Tahoma       -> Waree (regular, bold, oblique, bold oblique), 94 % wide
//                   (bold 92 %),
//                   baseline 2049/2048 of the size below the box's top
//   BrowalliaUPC -> Garuda Oblique at 0.68 of the size, full width,
//                   baseline at Garuda's own ascent
//   Arial        -> Liberation Sans, full width, baseline 0.905 of the size
//
// The widths were calibrated so that values sit on the page's dotted lines.

// Finds the substitutes' files once; later calls do nothing. Each file is
// looked for in PageFontDirs() order; a file found nowhere throws
// mervane::Error naming it, and then none is taken.
void FindPageFonts();

// Where font files are looked for, first match wins: $MERVANE_FONT_DIR, the
// program's ../share/mervane/fonts, the installed font folder, then the
// build's system font folders.
QStringList PageFontDirs();

// The full path of fileName in the first of dirs that holds it; throws
// mervane::Error "Font file <name> not found (looked in <dirs>)" otherwise.
QString FindPageFontFile(const QString& fileName, const QStringList& dirs);

// The six files, found by FindPageFonts().
struct PageFontPaths {
    QString waree, wareeBold, wareeOblique, wareeBoldOblique, garuda, liberationSans;
};
const PageFontPaths& PageFontFiles();

// The file a text element's substitute is drawn from. Finds the fonts if
// needed.
QString PageFontFile(const PageElement& element);

// Which substitute a text element takes, and at what size and width: its
// size in points, and the horizontal scale its calibration draws it at.
PageFontKey PageFontKeyOf(const PageElement& element);
double PageFontPointSize(const PageElement& element);
double PageFontStretch(const PageElement& element);

// Distance from the top of a text element's box to its text's baseline, in
// points.
double PageFontBaseline(const PageElement& element);

} // namespace mervane
