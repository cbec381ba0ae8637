#pragma once
#include <QFont>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>

#include "page/Layout.h"
#include "render/GlyphRun.h"
#include "render/PageFontFiles.h"

namespace mervane {

// The page's fonts for Qt's own font engine: the windows, the preview, the
// printer and images draw with it.

// Loads the substitute font files into the application's font database once;
// later calls do nothing. Needs a QGuiApplication. A file found nowhere
// throws mervane::Error naming it, and then none is loaded. Page layouts made
// from then on fall back to Qt's layout for a character the page's fonts lack.
void LoadPageFonts();

// For a process that draws with the page's fonts alone (an image without a
// window): the font database starts empty instead of reading the system's
// font configuration and listing every installed font, which took most of a
// cold run. Call before the QGuiApplication is made, and only where every
// character drawn is in the page's fonts: one that is not finds no other font.
void UsePageFontsOnly();

// Tahoma's stand-in for the windows and the page: Waree at pointSize with the
// calibrated horizontal stretch. Loads the fonts if needed.
QFont TahomaSubstitute(double pointSize, bool bold = false, bool italic = false);

// The substitute for a text element's font, at the size it is drawn, stretch
// set, hinting off so that widths do not depend on the output's resolution.
// Meant for text elements; an element without a font gets a default QFont.
QFont PageFont(const PageElement& element);

// The font engine's face for a run's font, at its pixel size, unstretched.
QRawFont RawFontOf(const GlyphFont& font);

// A face Qt's engine measures: one its layout fell back to, or one a test
// builds runs with.
std::shared_ptr<const GlyphFont> QtGlyphFont(const QRawFont& font);

// Lays `layout` out the way the page draws a text that the page's fonts
// alone cannot: one line, never wrapped, in design metrics. Returns that line.
QTextLine LayOutSingleLine(QTextLayout& layout);

} // namespace mervane
