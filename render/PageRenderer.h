#pragma once
#include <QList>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "page/Layout.h"
#include "render/PageScene.h"
#include "render/TextShaper.h"

namespace mervane {

// Lays a page's elements out for a device and draws them. place() is the one
// layout walk of the page: boxes, alignment, baselines, clipping, the
// calibrated fonts and the glyph runs HarfBuzz shaped all come from it, as a
// PageScene that a back end draws: DrawScene on QPainter (printer, preview,
// images; render/PagePainter.h) or the PDF writer. Placing needs no GUI: the
// page's fonts are measured from their files.
//
// Coordinates: the painter's origin must be the paper's top-left corner, in
// the device's own units (a printer set to full page, a PDF writer or image
// without margins: see PaperPageLayout()). Thousandths of a millimetre
// are scaled to device units by the device's logical resolution; a transform
// the caller set (a translation to show part of the page) applies on top.
//
// A renderer keeps every text it shaped, by font, device resolution and text,
// and reuses it whenever that text is drawn again in that font: the static
// labels are shaped once for a whole batch of pages, and a value that recurs
// (a date, a check mark, a rate) once for all the boxes and pages it appears
// in. The store is emptied when it reaches a few thousand texts, which bounds
// its memory over a batch of any length; a scene keeps the texts it shows
// alive. One renderer serves any number of devices and pages, one at a time
// (it is not thread-safe).
// A line laid out by a layout that may fall back to other fonts: its glyph
// runs from the pen's start, the baseline's distance below the line's top,
// and its advance, device units.
struct FallbackLine {
    QList<GlyphRun> runs;
    double baseline = 0;
    double advance = 0;
};
using FallbackLayout = FallbackLine (*)(const PageElement& element, const std::string& text, int dpiX, int dpiY);

class PageRenderer {
public:
    PageRenderer();
    ~PageRenderer();
    PageRenderer(const PageRenderer&) = delete;
    PageRenderer& operator=(const PageRenderer&) = delete;

    // The page placed on a device of this many units per inch. `placed`, if
    // given, is told the scene so far after each element: a writer may start
    // on the items placed while the rest are placed.
    PageScene place(const Page& page, int dpiX, int dpiY, const std::function<void(const PageScene&)>& placed = {});

    // A text with a character the page's fonts lack is laid out by this, when
    // set (a GUI process sets Qt's layout, which falls back to other fonts);
    // otherwise the font's missing-glyph box stands in. For the process.
    static void setFallbackLayout(FallbackLayout layout);
    static FallbackLayout fallbackLayout();

    // Whether `text` prints whole in `element` at this resolution, at a width
    // its layout allows; place() cuts it otherwise. Measures the one text.
    bool printsWhole(const PageElement& element, const std::string& text, int dpiX, int dpiY);
    // The elements place() would cut on `page` (PageScene::cut), found
    // without placing the others.
    std::vector<std::size_t> cutElements(const Page& page, int dpiX, int dpiY);

private:
    using Piece = GlyphPiece;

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
    // A key to look for without copying the text: every lookup of a page
    // would otherwise copy and free it.
    struct ShapeKeyView {
        FontFace face;
        double size;
        bool bold;
        bool italic;
        int dpiX;
        int dpiY;
        std::string_view text;
        double leaderRight;
        double wordsEnd;
        bool operator==(const ShapeKeyView&) const = default;
    };
    static ShapeKeyView viewOf(const ShapeKey& key);
    struct ShapeKeyHash {
        using is_transparent = void;
        std::size_t operator()(const ShapeKeyView& key) const;
        std::size_t operator()(const ShapeKey& key) const { return (*this)(viewOf(key)); }
    };
    struct ShapeKeyEqual {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A& a, const B& b) const
        {
            return view(a) == view(b);
        }
        static ShapeKeyView view(const ShapeKeyView& key) { return key; }
        static ShapeKeyView view(const ShapeKey& key) { return viewOf(key); }
    };

    // The text as drawn in the element's font at the resolution, from the
    // store or shaped now.
    std::shared_ptr<const ShapedText> shaped(const PageElement& element, const std::string& text, const Leader& leader,
                                             int dpiX, int dpiY);
    ShapedText shape(const PageElement& element, const std::string& text, const Leader& leader, int dpiX, int dpiY);
    const std::vector<Leader>& leadersOf(std::span<const PageElement> elements);
    // `calibrated`: the element's font stretch, which the words keep unless a
    // value box over the dots narrows them.
    bool shapeLeader(ShapedText& entry, const PageElement& element, const std::string& text, const Leader& leader,
                     const PageFontKey& font, double calibrated, double pixelSize, int dpiX);
    static void placeOnGrid(ShapedText& entry, double baseline, int dpiX, int dpiY);
    // The shape of the first `count` clusters of `whole`'s text, or of the
    // last when `fromEnd`.
    std::shared_ptr<const ShapedText> part(const PageElement& element, const ShapedText& whole, qsizetype count,
                                           bool fromEnd, int dpiX, int dpiY);
    struct Fitted {
        std::shared_ptr<const ShapedText> shape;
        bool cut = false;
    };
    Fitted fitted(const PageElement& element, std::shared_ptr<const ShapedText> shape, int dpiX, int dpiY);
    void placeText(PageScene& scene, const PageLayout& layout, std::size_t index, const PageElement& element,
                   std::shared_ptr<const ShapedText> shapedText, const Leader& leader, bool fixed);

    std::unordered_map<ShapeKey, std::shared_ptr<const ShapedText>, ShapeKeyHash, ShapeKeyEqual> shapes_;
    const PageElement* leadersLayout_ = nullptr; // the layout leaders_ belongs to
    std::vector<Leader> leaders_;
    // The extent of each text shaped for an element whose text may be cut,
    // kept well past the shapes themselves: whether a page's texts print
    // whole is asked after a whole return's sheets were placed, when their
    // shapes are long gone from the store.
    struct Extent {
        bool drawn; // it has glyphs
        double advance;
        double inkLeft;
        double inkRight;
    };
    std::unordered_map<ShapeKey, Extent, ShapeKeyHash, ShapeKeyEqual> extents_;
    // The elements' design texts as shaped at designDpi_, by index in the
    // layout leaders_ belongs to: the same on every page, and most of a
    // page's texts, so a page does not look each of them up.
    std::vector<std::shared_ptr<const ShapedText>> designShapes_;
    std::pair<int, int> designDpi_{0, 0};
    TextShaper shaper_;
};

// How `element` fits a text of this advance and ink (from the text's start),
// device units at dpiX: the share of its width it is drawn at, and the edges
// its ink is kept between where it is cut (the box's, or its room's).
struct TextFitting {
    double scale = 1;
    double left = 0;
    double right = 0;
};
TextFitting FitText(const PageElement& element, double advance, double inkLeft, double inkRight, int dpiX);

// Runs one fill into the page; may throw mervane::Error.
using PageStart = std::function<void()>;

// The first half of a generation: variables blanked, the page-start fill run.
// A printer is opened only after this succeeded, so a failed fill never sends
// a blank sheet.
void PreparePage(Page& page, const PageStart& pageStart);

} // namespace mervane
