#pragma once
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "page/Layout.h"
#include "render/TextShaper.h"

namespace mervane {

// Draws a page's elements with QPainter on any paint device: printer, PDF
// writer, image, print preview. Every output of the program goes through
// render(), so what the clerk previews is what the printer and the PDF get.
//
// Coordinates: the painter's origin must be the paper's top-left corner, in
// the device's own units (a printer set to full page, a PDF writer or image
// without margins: see CertificatePageLayout()). render() scales thousandths of a
// millimetre to device units by the device's logical resolution; a transform
// the caller set (a translation to show part of the page) applies on top.
//
// A renderer keeps every text it shaped, by font, device resolution and text,
// and reuses it whenever that text is drawn again in that font: the static
// labels are shaped once for a whole batch of pages, and a value that recurs
// (a date, a check mark, a rate) once for all the boxes and pages it appears
// in. The store is emptied when it reaches a few thousand texts, which bounds
// its memory over a batch of any length. One renderer serves any number of
// devices and pages, one at a time (it is not thread-safe).
class PageRenderer {
public:
    void render(QPainter& painter, const Page& page);

private:
    // A run of glyphs drawn at its own horizontal stretch, from `x` (device
    // units, stretched) after the text's start.
    struct Piece {
        QGlyphRun run; // glyphs placed from the piece's start on the baseline, unstretched
        double stretch = 1;
        double x = 0;
    };

    struct ShapedText {
        QList<Piece> pieces;
        double advance = 0; // device units, stretched: the width anchors use
        double inkLeft = 0; // stretched ink extent from the pen's start
        double inkRight = 0;
    };

    // Where a dotted design label ends and where its words must stop,
    // thousandths of a millimetre from its box's left edge; negative: no bound.
    struct Leader {
        double right;
        double wordsEnd;
    };
    static constexpr Leader kNoLeader{-1, -1};
    struct ShapeKey {
        FontFace face;
        double size;
        bool bold;
        bool italic;
        int dpiX;
        int dpiY;
        std::string text;
        double leaderRight;
        double wordsEnd;
        bool operator==(const ShapeKey&) const = default;
    };
    struct ShapeKeyHash {
        std::size_t operator()(const ShapeKey& key) const;
    };

    // What the painter is set to while a page is drawn. Each change of pen
    // or transform costs a PDF page a block of state operators, so they
    // change only when an element needs another.
    struct PainterState {
        QTransform page;    // the caller's transform
        double stretch = 1; // horizontal scale now applied on top of it
        QColor textColour;  // invalid: the pen is not a text pen
    };

    // The text as drawn in the element's font on the device, from the store
    // or shaped now.
    const ShapedText& shaped(const PageElement& element, const std::string& text, const Leader& leader,
                             QPaintDevice* device);
    ShapedText shape(const PageElement& element, const std::string& text, const Leader& leader, QPaintDevice* device);
    const std::vector<Leader>& leadersOf(std::span<const PageElement> elements);
    // `calibrated`: the element's font stretch, which the words keep unless a
    // value box over the dots narrows them.
    bool shapeLeader(ShapedText& entry, const PageElement& element, const std::string& text, const Leader& leader,
                     const QFont& font, double calibrated, double pixelSize, QPaintDevice* device);
    static QList<QGlyphRun> layOutWithFallback(const QFont& font, const std::string& text, QPaintDevice* device,
                                               double& baseline, double& advance);
    static void placeOnGrid(ShapedText& entry, double baseline, int dpiX, int dpiY);
    static void useStretch(QPainter& painter, PainterState& state, double stretch);
    void drawText(QPainter& painter, PainterState& state, const PageElement& element, const std::string& text,
                  const Leader& leader);

    std::unordered_map<ShapeKey, ShapedText, ShapeKeyHash> shapes_;
    const PageElement* leadersLayout_ = nullptr; // the layout leaders_ belongs to
    std::vector<Leader> leaders_;
    TextShaper shaper_;
};

// render() with one renderer shared by the whole process (and its cache).
void renderPage(QPainter& painter, const Page& page);

// Runs one fill into the page; may throw mervane::Error.
using PageStart = std::function<void()>;

// The first half of a generation: variables blanked, the page-start fill run.
// A printer is opened only after this succeeded, so a failed fill never sends
// a blank sheet.
void PreparePage(Page& page, const PageStart& pageStart);

// One generation of the page: PreparePage, then the page drawn. Every output
// (preview, printer, PDF, image) goes through these two.
void GeneratePage(QPainter& painter, Page& page, const PageStart& pageStart);

} // namespace mervane
