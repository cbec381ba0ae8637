#pragma once
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "render/GlyphRun.h"

namespace mervane {

// The page placed on one device: every box, line, circle and glyph where it lands,
// in the device's units from the paper's top-left corner, y down. The layout
// walk (PageRenderer::place) makes it; the back ends only draw it, so the
// QPainter road (preview, printer, images) and the PDF writer cannot differ
// in geometry.

// A stretch of the text's UTF-16 units that one or more glyphs show.
struct TextCluster {
    int from = 0;
    int length = 0;
};

// A run of glyphs in one face and size, drawn at its own horizontal stretch.
struct GlyphPiece {
    // Glyphs placed from the piece's start on the baseline, unstretched.
    GlyphRun run;
    // The horizontal scale of the glyphs' shapes and positions.
    double stretch = 1;
    // Where the piece starts, stretched, from the text's start.
    double x = 0;
    // For each glyph of run, the index of its cluster in ShapedText::clusters.
    QList<int> clusters;
};

// A text as shaped for the page: its glyphs, which parts of the text they
// show, and its extent.
struct ShapedText {
    QString text;
    QList<GlyphPiece> pieces;
    // In text order and covering all of it. A glyph shows its whole cluster;
    // a cluster's glyphs may be more or fewer than its characters (SARA AM is
    // two glyphs, a ligature one) and may lie in different pieces (a stack of
    // marks drawn smaller).
    QList<TextCluster> clusters;
    double advance = 0; // stretched: the width alignment uses
    double inkLeft = 0; // stretched ink extent from the text's start
    double inkRight = 0;
};

// A colour with its opacity, eight bits each.
struct Colour {
    quint8 red = 0, green = 0, blue = 0, alpha = 0; // none unless set
    double redF() const { return red / 255.0; }
    double greenF() const { return green / 255.0; }
    double blueF() const { return blue / 255.0; }
    bool operator==(const Colour&) const = default;
};
inline constexpr Colour kBlack{0, 0, 0, 255};
inline constexpr Colour kWhite{255, 255, 255, 255};
inline constexpr Colour kTransparent{0, 0, 0, 0};

// A filled rectangle.
struct SceneFill {
    QRectF rect;
    Colour colour;
};

// A circle's outline and its fill (a transparent fill: none), the pen
// centred on the outline; a pen of 0: no outline.
struct SceneEllipse {
    QRectF rect;
    double pen = 1;
    Colour fill;
};

// A line of dashes or dots: `dash` device units drawn, then `gap` left, from
// `from` to `to`, square-ended, `width` across. The walk spaces the pattern so
// that the line starts and ends with a dash.
struct SceneLine {
    QPointF from;
    QPointF to;
    double width = 1;
    double dash = 1;
    double gap = 0;
};

// A text: glyph pieces from origin, on the baseline.
struct SceneText {
    std::shared_ptr<const ShapedText> shape;
    QPointF origin; // the text's start on its baseline
    Colour colour;
    // The glyphs are cut to this rectangle when set.
    std::optional<QRectF> clip;
};

struct SceneItem {
    std::variant<SceneFill, SceneEllipse, SceneText, SceneLine> what;
    // The page element it comes from (an index in the page's layout).
    std::size_t element = 0;
    // Drawn the same on every page of this layout and resolution: shapes, and
    // labels that still have their design text. A writer may keep such items
    // once for many pages; it must still draw them in their place in order.
    bool fixed = false;
};

struct PageScene {
    int dpiX = 0; // device units per inch
    int dpiY = 0;
    QSizeF paper;                 // the sheet, device units
    std::vector<SceneItem> items; // in painting order
    // The elements whose text is too long for its room even at the least
    // width their layout allows (TextFit): only the part that fits is in
    // items. In page order.
    std::vector<std::size_t> cut;
};

} // namespace mervane
