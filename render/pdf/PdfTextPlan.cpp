#include "render/pdf/PdfTextPlan.h"

#include "render/pdf/PdfFonts.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace mervane::pdf {

namespace {

// A glyph in cluster order, and the first of its cluster's code points it
// stands for; -1: none.
struct Glyph {
    PlanGlyph placed;
    double advance = 0; // the glyph's own, unstretched
    int cluster = 0;
    int firstPoint = -1;
    bool moved = false; // lowered, or a mark moved along the line
};

// A stretch of `text` that shares its characters: every text a plan gives is
// a part of its shape's text, and a copy for each of a page's thousand codes
// was most of the planning's cost.
QString slice(const QString& text, qsizetype from, qsizetype length)
{
    from = std::clamp<qsizetype>(from, 0, text.size());
    length = std::clamp<qsizetype>(length, 0, text.size() - from);
    return QString::fromRawData(text.constData() + from, length);
}

// The code points of a cluster's text, each as a string.
std::vector<QString> codePoints(const QString& text)
{
    std::vector<QString> points;
    points.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        points.push_back(slice(text, i, length));
        i += length - 1;
    }
    return points;
}

// Code points from..to - 1 together, which lie one after another in the text.
QString joinedPoints(const std::vector<QString>& points, int from, int to)
{
    if (from >= to)
        return QString();
    const QString& last = points[std::size_t(to - 1)];
    const QChar* start = points[std::size_t(from)].constData();
    return QString::fromRawData(start, last.constData() + last.size() - start);
}

// How far along the line a mark may stand from the reader's pen, as a
// fraction of the size: within it, the positions' rounding.
constexpr double kMovedAlong = 0.01;

class Planner {
public:
    Planner(const ShapedText& shape, const std::vector<PieceMetrics>& metrics);
    PdfTextPlan plan();

private:
    void planCluster(std::size_t at, std::size_t end);
    ShownCluster& plainCluster();
    void showOnLine(ShownCluster& shown, const Glyph& glyph, const QString& text);
    bool sizesMixed(std::size_t at, std::size_t end, double& fullSize) const;
    void assignPoints(std::size_t at, std::size_t end, const std::vector<QString>& points);
    void span(std::size_t at, std::size_t end, const QString& clusterText, const std::vector<QString>& points,
              double fullSize);

    const ShapedText& shape_;
    const std::vector<PieceMetrics>& metrics_; // by piece
    std::vector<Glyph> glyphs_;
    PdfTextPlan plan_;
};

Planner::Planner(const ShapedText& shape, const std::vector<PieceMetrics>& metrics) : shape_(shape), metrics_(metrics)
{
    std::size_t glyphCount = 0;
    for (const GlyphPiece& piece : shape.pieces)
        glyphCount += std::size_t(piece.clusters.size());
    glyphs_.reserve(glyphCount);
    for (int p = 0; p < shape.pieces.size(); ++p) {
        const GlyphPiece& piece = shape.pieces[p];
        const PieceMetrics& measured = metrics[std::size_t(p)];
        const double size = measured.pixelSize;
        // Taken out of the run once: a run hands out copies.
        const QList<quint32> ids = piece.run.glyphIndexes();
        const QList<QPointF> positions = piece.run.positions();
        // Where the pen stands after the last glyph that moves it on.
        std::optional<double> pen;
        for (qsizetype g = 0; g < ids.size(); ++g) {
            const QPointF at = positions.value(g);
            const double advance = std::size_t(g) < measured.advances.size() ? measured.advances[std::size_t(g)] : 0;
            const bool mark = advance == 0;
            glyphs_.push_back({{p, ids[g], at, size},
                               advance,
                               piece.clusters.value(g, 0),
                               -1,
                               at.y() > 0 || (mark && pen && std::abs(at.x() - *pen) > size * kMovedAlong)});
            if (!mark)
                pen = at.x() + advance;
        }
    }
    // Most texts are in cluster order already: one piece, or stacks that
    // end the text.
    const auto byCluster = [](const Glyph& a, const Glyph& b) { return a.cluster < b.cluster; };
    if (!std::is_sorted(glyphs_.begin(), glyphs_.end(), byCluster))
        std::stable_sort(glyphs_.begin(), glyphs_.end(), byCluster);
}

PdfTextPlan Planner::plan()
{
    for (std::size_t at = 0; at < glyphs_.size();) {
        std::size_t end = at;
        while (end < glyphs_.size() && glyphs_[end].cluster == glyphs_[at].cluster)
            ++end;
        planCluster(at, end);
        at = end;
    }
    return std::move(plan_);
}

void Planner::planCluster(std::size_t at, std::size_t end)
{
    const TextCluster cluster = shape_.clusters.value(glyphs_[at].cluster);
    const QString clusterText = slice(shape_.text, cluster.from, cluster.length);
    const qsizetype count = qsizetype(end - at);
    if (count == 1 && cluster.length == 1) {
        // The common case: one glyph for one character.
        showOnLine(plainCluster(), glyphs_[at], clusterText);
        return;
    }
    const std::vector<QString> points = codePoints(clusterText);
    double fullSize = 0;
    const bool mixed = sizesMixed(at, end, fullSize);
    if (std::size_t(count) == points.size() && !mixed) {
        // A glyph for each character: each stands for its own.
        ShownCluster& shown = plainCluster();
        for (qsizetype k = 0; k < count; ++k)
            showOnLine(shown, glyphs_[at + std::size_t(k)], points[std::size_t(k)]);
        return;
    }
    assignPoints(at, end, points);
    span(at, end, clusterText, points, fullSize);
}

// Clusters that need no span share one entry: a vector of codes for each
// letter was most of a plan's allocations.
ShownCluster& Planner::plainCluster()
{
    if (plan_.clusters.empty() || plan_.clusters.back().actualText) {
        plan_.clusters.emplace_back();
        plan_.clusters.back().glyphs.reserve(glyphs_.size());
    }
    return plan_.clusters.back();
}

// A mark drawn lower than the font put it (over a tall consonant whose mark
// would rise into the line above) leaves the line for poppler and MuPDF at
// any rise. A mark the font moves along the line (left over ป ฝ ฟ, right of
// ั after some letters) has its origin off the reader's pen: poppler then
// takes the next letter for a new word, puts a space before it or the mark
// after it, and neither its search nor its copy finds the word. Either is
// drawn as its outline, and its text is shown invisibly on the line where
// the reader's pen is.
void Planner::showOnLine(ShownCluster& shown, const Glyph& glyph, const QString& text)
{
    if (!glyph.moved) {
        shown.glyphs.push_back({glyph.placed, text});
        return;
    }
    shown.glyphs.push_back({glyph.placed, text, glyph.placed.size});
    plan_.outlines.push_back(glyph.placed);
}

// A stack of marks drawn smaller: readers start a new word where the size
// changes and put a space in the gap after a small mark, so such a cluster's
// text is shown at one size, the largest (fullSize).
bool Planner::sizesMixed(std::size_t at, std::size_t end, double& fullSize) const
{
    bool mixed = false;
    for (std::size_t k = at; k < end; ++k) {
        const double glyphSize = glyphs_[k].placed.size;
        mixed = mixed || (k > at && glyphSize != fullSize);
        fullSize = std::max(fullSize, glyphSize);
    }
    return mixed;
}

// Fewer glyphs than characters (a ligature), more (SARA AM is NIKHAHIT and
// SARA AA), or glyphs in two sizes. Every code a reader meets must stand for
// some text: an empty one comes back as U+FFFD from MuPDF and as a control
// character from pdf.js. So each glyph that is the font's own glyph for one
// of the characters stands for it, and the characters left go to glyphs
// left; a glyph still left over stands for nothing.
void Planner::assignPoints(std::size_t at, std::size_t end, const std::vector<QString>& points)
{
    std::vector<bool> taken(points.size(), false);
    for (std::size_t k = at; k < end; ++k) {
        const FaceTables& face = *metrics_[std::size_t(glyphs_[k].placed.piece)].face;
        for (int c = 0; c < int(points.size()); ++c) {
            const QString& point = points[std::size_t(c)];
            const char32_t character = point.size() == 2 && point[0].isHighSurrogate() && point[1].isLowSurrogate()
                                           ? QChar::surrogateToUcs4(point[0], point[1])
                                           : char32_t(point.isEmpty() ? 0 : point[0].unicode());
            if (!taken[std::size_t(c)] && face.glyphFor(character) == glyphs_[k].placed.id) {
                glyphs_[k].firstPoint = c;
                taken[std::size_t(c)] = true;
                break;
            }
        }
    }
    // The characters left go to the glyphs that advance the pen first: a
    // reader sees a gap where a glyph that moves it on stands for nothing,
    // and puts a space there.
    std::vector<std::pair<double, std::size_t>> left;
    for (std::size_t k = at; k < end; ++k) {
        if (glyphs_[k].firstPoint >= 0)
            continue;
        left.emplace_back(-glyphs_[k].advance, k);
    }
    std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    auto next = left.begin();
    for (int c = 0; c < int(points.size()) && next != left.end(); ++c) {
        if (taken[std::size_t(c)])
            continue;
        glyphs_[next->second].firstPoint = c;
        taken[std::size_t(c)] = true;
        ++next;
    }
}

// Each glyph that stands for text stands for the characters from its own up
// to the next one's, in a span whose ActualText the readers that honour it
// take instead. A glyph that stands for nothing is drawn as its outline, and
// so is one drawn smaller: its text goes at the cluster's full size,
// invisible, where the reader's pen is.
void Planner::span(std::size_t at, std::size_t end, const QString& clusterText, const std::vector<QString>& points,
                   double fullSize)
{
    std::vector<Glyph> standing;
    for (std::size_t k = at; k < end; ++k) {
        if (glyphs_[k].firstPoint >= 0)
            standing.push_back(glyphs_[k]);
        else
            plan_.outlines.push_back(glyphs_[k].placed);
    }
    if (standing.empty()) // a cluster of no characters
        return;
    std::sort(standing.begin(), standing.end(),
              [](const Glyph& a, const Glyph& b) { return a.firstPoint < b.firstPoint; });
    standing.front().firstPoint = 0;

    ShownCluster shown{clusterText, {}};
    shown.glyphs.reserve(standing.size());
    for (std::size_t k = 0; k < standing.size(); ++k) {
        const int from = standing[k].firstPoint;
        const int to = k + 1 < standing.size() ? standing[k + 1].firstPoint : int(points.size());
        const bool invisible = standing[k].placed.size != fullSize || standing[k].moved;
        shown.glyphs.push_back({standing[k].placed, joinedPoints(points, from, to), invisible ? fullSize : 0});
        if (invisible)
            plan_.outlines.push_back(standing[k].placed);
    }
    plan_.clusters.push_back(std::move(shown));
}

} // namespace

std::vector<PieceMetrics> MeasurePieces(const ShapedText& shape, FaceCatalogue& faces)
{
    std::vector<PieceMetrics> metrics;
    metrics.reserve(std::size_t(shape.pieces.size()));
    for (const GlyphPiece& piece : shape.pieces) {
        const std::shared_ptr<const GlyphFont>& font = piece.run.font();
        PieceMetrics& measured = metrics.emplace_back();
        measured.pixelSize = font->pixelSize();
        const QList<quint32>& glyphs = piece.run.glyphIndexes();
        measured.advances.reserve(std::size_t(glyphs.size()));
        for (const quint32 glyph : glyphs)
            measured.advances.push_back(font->advance(glyph));
        measured.face = faces.of(font);
    }
    return metrics;
}

PdfTextPlan PlanPdfText(const ShapedText& shape)
{
    FaceCatalogue faces(nullptr);
    return PlanPdfText(shape, MeasurePieces(shape, faces));
}

PdfTextPlan PlanPdfText(const ShapedText& shape, const std::vector<PieceMetrics>& metrics)
{
    return Planner(shape, metrics).plan();
}

std::shared_ptr<const PreparedText> PdfTextPlans::of(const std::shared_ptr<const ShapedText>& shape, bool fixed)
{
    Store& store = fixed ? fixed_ : plans_;
    if (const auto found = store.find(shape.get()); found != store.end())
        return found->second;
    const std::size_t most = fixed ? 4096 : 256;
    if (store.size() >= most)
        store.clear();
    auto prepared = std::make_shared<PreparedText>();
    prepared->shape = shape;
    prepared->metrics = MeasurePieces(*shape, faces_);
    return store.emplace(shape.get(), std::move(prepared)).first->second;
}

const PdfTextPlan& PlannedTexts::of(const std::shared_ptr<const PreparedText>& text)
{
    const auto same = [&text](const Kept& kept) {
        return !kept.text.owner_before(text) && !text.owner_before(kept.text);
    };
    if (const auto found = plans_.find(text.get()); found != plans_.end()) {
        if (same(found->second))
            return found->second.plan;
        plans_.erase(found);
    }
    constexpr std::size_t kMaxPlans = 4096;
    if (plans_.size() >= kMaxPlans)
        plans_.clear();
    return plans_.emplace(text.get(), Kept{text, PlanPdfText(*text->shape, text->metrics)}).first->second.plan;
}

} // namespace mervane::pdf
