#pragma once
#include <QPointF>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "render/PageScene.h"

namespace mervane::pdf {

// What a text's glyphs become in a PDF, decided apart from writing it: which
// text each shown code stands for, which clusters need their text given whole
// in a span, and which glyphs are drawn as outlines. Readers (poppler, MuPDF,
// pdf.js) each rebuild the text from the codes in their own way; these
// decisions are what makes all of them give back exactly the text typed.

// A glyph of the text, where its piece puts it.
struct PlanGlyph {
    int piece = 0;    // in ShapedText::pieces
    quint32 id = 0;   // in the piece's font
    QPointF position; // from the piece's start on the baseline, unstretched
    double size = 0;  // the piece's pixel size
};

// A code the text object shows.
struct ShownGlyph {
    PlanGlyph glyph;
    QString text; // what the code stands for
    // Above 0: the glyph is not drawn here, only its text is given,
    // invisibly, at this size where the reader's pen stands; its outline is
    // drawn instead.
    double carrierSize = 0;
};

// The codes of one cluster, or of clusters one after another that need no
// span.
struct ShownCluster {
    // Set: the codes lie in a span that gives this, the cluster's text, to
    // the readers that honour it.
    std::optional<QString> actualText;
    std::vector<ShownGlyph> glyphs;
};

struct PdfTextPlan {
    // In cluster order, whichever piece holds a glyph: a reader going by the
    // content's order reads the text in order. A cluster none of whose
    // glyphs stands for text has no codes.
    std::vector<ShownCluster> clusters;
    // Drawn as outline forms after the text, in this order: glyphs that
    // stand for no text, and those whose text is shown invisibly.
    std::vector<PlanGlyph> outlines;
};

// What planning needs of each piece's font: asked of the font engine on the
// thread that shaped the text, so that the plan can be made on another.
struct FaceTables;
class FaceCatalogue;

struct PieceMetrics {
    double pixelSize = 0;
    std::vector<double> advances; // by glyph of the run, unstretched
    std::shared_ptr<const FaceTables> face;
};
std::vector<PieceMetrics> MeasurePieces(const ShapedText& shape, FaceCatalogue& faces);

// The plan's texts share the characters of shape.text: the shape must
// outlive the plan.
PdfTextPlan PlanPdfText(const ShapedText& shape);
PdfTextPlan PlanPdfText(const ShapedText& shape, const std::vector<PieceMetrics>& metrics);

// A text as the file's writer takes it: its shape, and what only the thread
// that shaped it may work out (it asks the font engine): its pieces'
// metrics and faces.
struct PreparedText {
    std::shared_ptr<const ShapedText> shape;
    std::vector<PieceMetrics> metrics; // by piece
};

// The texts a document shows, prepared once for each shaped text: the
// renderer hands out the same shape for a text that recurs (a date, a rate,
// a label), on a page and from page to page. A prepared text keeps its
// shape, so that no other text ever comes to have that shape's address; the
// store starts over past a few hundred texts: the texts that recur do so
// within a few pages, and a month of names and addresses that do not must not
// hold on to their shapes.
class PdfTextPlans {
public:
    explicit PdfTextPlans(FaceCatalogue& faces) : faces_(faces) {}
    // `fixed`: the text of an item drawn the same on every page (a label),
    // kept apart from the others: a layout has a few hundred at most, and
    // each page asks for all of them.
    std::shared_ptr<const PreparedText> of(const std::shared_ptr<const ShapedText>& shape, bool fixed = false);

private:
    using Store = std::unordered_map<const ShapedText*, std::shared_ptr<const PreparedText>>;
    FaceCatalogue& faces_;
    Store plans_;
    Store fixed_;
};

// The plans of the prepared texts, made on the writing thread once for each:
// a label's on the first page its form is drawn, a recurring value's once
// for the pages it recurs on. A plan is known by its text itself, not only
// its address, which a later text may come to have. The texts are not kept
// alive here: they hold glyph runs, which must be let go of on the thread
// that shaped them.
class PlannedTexts {
public:
    const PdfTextPlan& of(const std::shared_ptr<const PreparedText>& text);

private:
    struct Kept {
        std::weak_ptr<const PreparedText> text;
        PdfTextPlan plan;
    };
    std::unordered_map<const PreparedText*, Kept> plans_;
};

} // namespace mervane::pdf
