#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mervane {

// Lengths are thousandths of a millimetre, relative to the corner of the
// element's band; font sizes and line weights are points.
namespace paper {
// A4 exactly. The bands were laid out on the old system's rounding of it
// (210079 by 297127) and keep their places from the top-left corner: the
// right and bottom margins are the narrower by that rounding.
inline constexpr int kWidth = 210000;
inline constexpr int kHeight = 297000;
// The width the bands were laid out in.
inline constexpr int kBandWidth = 197379;
inline constexpr int kMargin = 6350;
inline constexpr int kHeaderBandTop = 6350; // from the paper's top edge
inline constexpr int kHeaderBandHeight = 47890;
inline constexpr int kDetailBandTop = 54240; // from the paper's top edge
inline constexpr int kDetailBandHeight = 233098;
inline constexpr int kBandLeft = 6350; // from the paper's left edge
} // namespace paper

enum class ElementKind { Label, Variable, Line, Rectangle, Circle, Region };
enum class Band { Header, Detail };
enum class FontFace { None, Tahoma, BrowalliaUPC, Arial };
enum class Align { Left, Centre, Right };
enum class Fill { Clear, White, Black, Silver };
enum class LineEdge { Top, Bottom, Right };
enum class Outline { None, Thin };
// How a line or a rectangle's outline is drawn: the return forms divide their
// digit boxes with dashes and give each written line a dotted rule.
enum class Stroke { Solid, Dashed, Dotted };

// Where a value too long for its room still prints on its one line: it is
// drawn narrower, down to minScale of its width, its height and baseline
// kept. What does not fit even then is left off: only the part that fits is
// drawn, its start (a right-aligned value: its end), whole letters with
// their marks. The room is the element's own box unless right is set: then
// the ink's limits, band coordinates like the box.
// Below 60 % of its width a text would no longer read well: what is left
// over is not printed, and the windows and mervane-print say so.
inline constexpr double kLeastTextScale = 0.6;

struct TextFit {
    double minScale = 1; // 1: drawn as it comes; 0: as narrow as it needs
    int left = 0;
    int right = 0;

    bool narrows() const { return minScale < 1; }
    bool ownBox() const { return right == 0; }
};

struct PageElement {
    std::string_view name;
    ElementKind kind;
    Band band;
    int order; // paint order within the band (# column)
    int left, top, width, height;
    std::string_view text = {}; // design text, UTF-8; empty for shapes
    FontFace font = FontFace::None;
    double fontSize = 0; // points
    bool bold = false;
    bool italic = false;
    bool whiteText = false;
    bool defaultCharset = false;
    Align align = Align::Left;
    bool autoSize = false;
    Fill fill = Fill::Clear;
    LineEdge edge = LineEdge::Top;   // lines only
    double weight = 0;               // lines only, points
    Outline outline = Outline::Thin; // rectangles, circle, regions
    std::string_view region = {};    // the region holding this element, or empty
    TextFit fit = {};                // values only
    Stroke stroke = Stroke::Solid;   // lines and rectangles

    bool isText() const { return kind == ElementKind::Label || kind == ElementKind::Variable; }
    // Top of the element's band on paper, in thousandths of a millimetre.
    int bandTop() const { return band == Band::Header ? paper::kHeaderBandTop : paper::kDetailBandTop; }
};

// All elements of the certificate page in drawing order: the header band's in
// paint order, then the detail band's (a region directly before its elements).
std::span<const PageElement> CertificateLayout();

// A design with the paper it is drawn on: the paper's size as it is read
// (wider than high for a landscape form) and where each band's origin lies on
// it, in thousandths of a millimetre. The return forms put both origins at the
// paper's corner, so their elements' positions are positions on the paper.
struct PageLayout {
    std::span<const PageElement> elements;
    int width = paper::kWidth;
    int height = paper::kHeight;
    int bandLeft = paper::kBandLeft;
    int headerBandTop = paper::kHeaderBandTop;
    int detailBandTop = paper::kDetailBandTop;

    bool landscape() const { return width > height; }
    int paperLeft(const PageElement& element) const { return bandLeft + element.left; }
    int paperTop(const PageElement& element) const
    {
        return (element.band == Band::Header ? headerBandTop : detailBandTop) + element.top;
    }
};

// The certificate's elements on the paper constants above.
PageLayout CertificatePaperLayout();

// ใบแนบ ภ.ง.ด.3 and ใบแนบ ภ.ง.ด.53 (the department's print of March 2560), A4
// landscape, six payees a sheet; their element names are the attachment's fill
// contract (see returns/ReturnAttachment.h).
PageLayout Pnd3AttachmentLayout();
PageLayout Pnd53AttachmentLayout();

// The front pages of ภ.ง.ด.3 and ภ.ง.ด.53 (the same print), A4 portrait; their
// element names are the front page's fill contract (returns/ReturnAttachment.h).
PageLayout Pnd3ReturnLayout();
PageLayout Pnd53ReturnLayout();

// The page at run time: the layout plus each text element's current text.
class Page {
public:
    Page();
    explicit Page(const PageLayout& layout);

    const PageLayout& layout() const { return layout_; }

    std::span<const PageElement> elements() const { return elements_; }
    const std::string& textAt(std::size_t index) const { return texts_[index]; }

    // Throws mervane::Error for a name that is not on the page.
    std::size_t indexOf(std::string_view name) const;
    void setText(std::string_view name, std::string text);
    const std::string& text(std::string_view name) const;

    // Start of every generation: variables lose their text, labels keep theirs.
    void blankVariables();
    // Back to the design texts.
    void reset();

private:
    PageLayout layout_;
    std::span<const PageElement> elements_;
    const std::vector<std::size_t>* byName_;
    std::vector<std::string> texts_;
};

} // namespace mervane
