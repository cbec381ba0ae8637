#include "render/PageRenderer.h"

#include <algorithm>
#include <cmath>

#include "render/PageFontFiles.h"

namespace mervane {

namespace {

constexpr double kMicronsPerInch = 25400;
constexpr double kMicronsPerPoint = kMicronsPerInch / 72;
// A rectangle's outline is one screen pixel at 96 per inch, scaled to the
// output like everything else.
constexpr double kOutlineMicrons = kMicronsPerInch / 96;

Colour fillColour(Fill fill)
{
    switch (fill) {
    case Fill::White:
        return kWhite;
    case Fill::Black:
        return kBlack;
    case Fill::Silver:
        return Colour{0xC0, 0xC0, 0xC0, 255};
    case Fill::Clear:
        break;
    }
    return kTransparent;
}

FallbackLayout& installedFallback()
{
    static FallbackLayout layout = nullptr;
    return layout;
}

// Thousandths of a millimetre on paper to device units. Shapes are snapped to
// whole device units so that their edges stay sharp on a screen or a coarse
// image; on paper the snap is far below anything visible.
struct DeviceScale {
    double x = 0; // device units per thousandth of a millimetre
    double y = 0;

    double snapX(double microns) const { return std::round(microns * x); }
    double snapY(double microns) const { return std::round(microns * y); }
    // A thickness of at least one device unit, so hairlines never vanish.
    double thicknessX(double microns) const { return std::max(1.0, std::round(microns * x)); }
    double thicknessY(double microns) const { return std::max(1.0, std::round(microns * y)); }
    QRectF snapped(double left, double top, double width, double height) const
    {
        const double x0 = snapX(left), y0 = snapY(top);
        return QRectF(x0, y0, std::max(1.0, snapX(left + width) - x0), std::max(1.0, snapY(top + height) - y0));
    }
};

struct PaperBox {
    double left, top, width, height; // thousandths of a millimetre from the paper's corner
};

PaperBox paperBox(const PageLayout& layout, const PageElement& element)
{
    return {double(layout.paperLeft(element)), double(layout.paperTop(element)), double(element.width),
            double(element.height)};
}

// The return forms' broken rules, thousandths of a millimetre: dashes that
// divide a row of digit boxes, and the dots of a writing line at about the
// pitch of the periods the department prints.
constexpr double kDashMicrons = 600;
constexpr double kDashGapMicrons = 400;
constexpr double kDotPitchMicrons = 700;

// A solid rule is a filled rectangle, as the certificate's are; a broken one
// is stroked along the rectangle's middle, its gaps evened out so that it
// starts and ends with a dash and its length is the rule's.
void placeRule(PageScene& scene, const DeviceScale& scale, const QRectF& rule, Stroke stroke, std::size_t index)
{
    if (stroke == Stroke::Solid) {
        scene.items.push_back({SceneFill{rule, kBlack}, index, true});
        return;
    }
    const bool horizontal = rule.width() >= rule.height();
    const double width = horizontal ? rule.height() : rule.width();
    const double length = horizontal ? rule.width() : rule.height();
    const double unit = horizontal ? scale.x : scale.y;
    const double dash = stroke == Stroke::Dashed ? kDashMicrons * unit : width;
    const double pitch = stroke == Stroke::Dashed ? (kDashMicrons + kDashGapMicrons) * unit
                                                  : std::max(2 * width, kDotPitchMicrons * unit);
    const double dashes = std::max(1.0, std::round((length + pitch - dash) / pitch));
    SceneLine line{horizontal ? QPointF(rule.left(), rule.center().y()) : QPointF(rule.center().x(), rule.top()),
                   horizontal ? QPointF(rule.right(), rule.center().y()) : QPointF(rule.center().x(), rule.bottom()),
                   width, std::min(dash, length), 0};
    if (dashes > 1 && length > dash)
        line.gap = (length - dashes * dash) / (dashes - 1);
    if (line.gap <= 0)
        line.dash = length;
    scene.items.push_back({line, index, true});
}

void placeLine(PageScene& scene, const DeviceScale& scale, const PageLayout& layout, const PageElement& element,
               std::size_t index)
{
    const PaperBox box = paperBox(layout, element);
    const double thickness = element.weight * kMicronsPerPoint;
    const QRectF outer = scale.snapped(box.left, box.top, box.width, box.height);
    QRectF line = outer;
    switch (element.edge) {
    case LineEdge::Top:
        line.setHeight(scale.thicknessY(thickness));
        break;
    case LineEdge::Bottom:
        line.setTop(outer.bottom() - scale.thicknessY(thickness));
        break;
    case LineEdge::Right:
        line.setLeft(outer.right() - scale.thicknessX(thickness));
        break;
    }
    placeRule(scene, scale, line, element.stroke, index);
}

// Rectangles and regions: the outline lies inside the box, so a later box that
// overlaps an earlier one by the outline's width covers that edge exactly.
void placeBox(PageScene& scene, const DeviceScale& scale, const PageLayout& layout, const PageElement& element,
              std::size_t index)
{
    const auto fillRect = [&](const QRectF& rect, const Colour& colour) {
        scene.items.push_back({SceneFill{rect, colour}, index, true});
    };
    const PaperBox box = paperBox(layout, element);
    const QRectF outer = scale.snapped(box.left, box.top, box.width, box.height);
    const Colour fill = fillColour(element.fill);
    if (element.outline == Outline::None) {
        if (fill.alpha != 0)
            fillRect(outer, fill);
        return;
    }
    // The certificate's boxes have the outline of its design; a return form's
    // the weight the department drew each box with.
    const double outline = element.weight > 0 ? element.weight * kMicronsPerPoint : kOutlineMicrons;
    const double penX = scale.thicknessX(outline);
    const double penY = scale.thicknessY(outline);
    const QRectF inner = outer.adjusted(penX, penY, -penX, -penY);
    if (element.stroke != Stroke::Solid) {
        if (fill.alpha != 0)
            fillRect(outer, fill);
        placeRule(scene, scale, QRectF(outer.left(), outer.top(), outer.width(), penY), element.stroke, index);
        placeRule(scene, scale, QRectF(outer.left(), outer.bottom() - penY, outer.width(), penY), element.stroke,
                  index);
        placeRule(scene, scale, QRectF(outer.left(), outer.top(), penX, outer.height()), element.stroke, index);
        placeRule(scene, scale, QRectF(outer.right() - penX, outer.top(), penX, outer.height()), element.stroke, index);
        return;
    }
    if (fill.alpha != 0 && inner.isValid()) {
        fillRect(outer, kBlack);
        if (fill != kBlack)
            fillRect(inner, fill);
        return;
    }
    fillRect(QRectF(outer.left(), outer.top(), outer.width(), penY), kBlack);
    fillRect(QRectF(outer.left(), outer.bottom() - penY, outer.width(), penY), kBlack);
    fillRect(QRectF(outer.left(), outer.top(), penX, outer.height()), kBlack);
    fillRect(QRectF(outer.right() - penX, outer.top(), penX, outer.height()), kBlack);
}

void placeCircle(PageScene& scene, const DeviceScale& scale, const PageLayout& layout, const PageElement& element,
                 std::size_t index)
{
    const PaperBox box = paperBox(layout, element);
    const double diameter = std::min(box.width, box.height);
    const double left = box.left + (box.width - diameter) / 2;
    const double top = box.top + (box.height - diameter) / 2;
    const QRectF outer(left * scale.x, top * scale.y, diameter * scale.x, diameter * scale.y);
    const double outline = element.weight > 0 ? element.weight * kMicronsPerPoint : kOutlineMicrons;
    const double pen = element.outline == Outline::None ? 0 : scale.thicknessX(outline);
    scene.items.push_back(
        {SceneEllipse{outer.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), pen, fillColour(element.fill)}, index,
         true});
}

// Each piece's clusters hold, per glyph, the byte of the UTF-8 text where
// the grapheme it shows starts. Those starts become the text's clusters, each
// reaching to the next start (the first from the text's start, so that no
// character is left without a glyph), and the pieces index into them.
void indexClusters(ShapedText& entry, const std::string& text)
{
    // Which bytes start a cluster, then each such byte's cluster: one walk
    // over the text, where sorting every glyph's start took a tenth of
    // placing a page of new names.
    std::vector<int> rank(text.size() + 1, -1);
    qsizetype starts = 0;
    for (const GlyphPiece& piece : std::as_const(entry.pieces))
        for (const int start : piece.clusters) {
            if (start < 0)
                continue;
            if (std::size_t(start) >= rank.size())
                rank.resize(std::size_t(start) + 1, -1);
            starts += rank[std::size_t(start)] < 0;
            rank[std::size_t(start)] = 0;
        }
    if (starts == 0)
        return;
    entry.clusters.reserve(starts);
    int units = 0;
    int count = 0;
    for (std::size_t i = 0; i < rank.size(); ++i) {
        if (rank[i] >= 0) {
            if (count > 0)
                entry.clusters.back().length = units - entry.clusters.back().from;
            entry.clusters.append(TextCluster{count == 0 ? 0 : units, 0});
            rank[i] = count++;
        }
        if (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            units += static_cast<unsigned char>(text[i]) >= 0xF0 ? 2 : 1;
    }
    entry.clusters.back().length = units - entry.clusters.back().from;
    for (GlyphPiece& piece : entry.pieces)
        for (int& cluster : piece.clusters)
            cluster = cluster < 0 ? 0 : rank[std::size_t(cluster)];
}

// The design's dotted lines: a run of periods in a label's own text.
constexpr std::string_view kDots = "...";

// The stored widths of the auto-sized labels are the original font's, taken
// on two devices: rows of these heights were measured at the printer's
// resolution, so their stored width is the printed one; the others on a
// 96-per-inch screen with hinting, about a tenth wider than the print, and
// their dotted lines ended short of the stored edge on the original page too.
bool measuredOnPaper(const PageElement& element)
{
    switch (element.height) {
    case 3387:
    case 3810:
    case 3895:
    case 4318:
        return true;
    default:
        return false;
    }
}

// A value box standing over a label's dots: its left edge is where the
// label's words must end.
constexpr double kWordsClearance = 200; // thousandths of a millimetre

// Where a value's ink may reach, in device units, and where its alignment
// holds it: `pull` is the part of its advance that lies before `anchor` (0
// left-aligned, 1/2 centred, 1 right-aligned).
struct Room {
    double left, right;
    double anchor;
    double pull;
};

Room roomOf(const PageLayout& layout, const PageElement& element, const DeviceScale& scale)
{
    const PaperBox box = paperBox(layout, element);
    Room room{box.left * scale.x, (box.left + box.width) * scale.x, 0, 0};
    if (!element.fit.ownBox()) {
        room.left = (layout.bandLeft + element.fit.left) * scale.x;
        room.right = (layout.bandLeft + element.fit.right) * scale.x;
    }
    switch (element.align) {
    case Align::Left:
        room.anchor = box.left * scale.x;
        break;
    case Align::Centre:
        room.anchor = (box.left + box.width / 2) * scale.x;
        room.pull = 0.5;
        break;
    case Align::Right:
        room.anchor = (box.left + box.width) * scale.x;
        room.pull = 1;
        break;
    }
    return room;
}

// Whether a text fits, and how narrow it is drawn, depend only on where its
// room's edges lie from its anchor: measuring needs no band's origin.
const PageLayout kAnyOrigin{};

// The widest scale, up to 1, at which the text's ink stays in its room.
// Narrowing draws the ink towards the anchor: a side where the anchor itself
// lies on or past the room's edge (a left bearing at a box's left edge) is
// not narrowing's to mend, and the box's cut stays as it was.
double scaleToFit(double advance, double inkLeft, double inkRight, const Room& room)
{
    // A hair inside the room, so that the narrowed ink never reaches past an
    // edge by a rounding and earns a clip it does not need.
    constexpr double kInside = 1e-6;
    double scale = 1;
    const double before = inkLeft - room.pull * advance;
    const double after = inkRight - room.pull * advance;
    if (before < 0 && room.anchor > room.left)
        scale = std::min(scale, (room.anchor - room.left - kInside) / -before);
    if (after > 0 && room.anchor < room.right)
        scale = std::min(scale, (room.right - room.anchor - kInside) / after);
    return std::max(scale, 0.0);
}

double scaleToFit(const ShapedText& shape, const Room& room)
{
    return scaleToFit(shape.advance, shape.inkLeft, shape.inkRight, room);
}

// The text drawn at `scale` of its width. Narrowing leaves the height alone:
// Thai marks keep their size, the baseline stays on its dotted line and the
// text keeps clear of the lines above and below as it did.
std::shared_ptr<const ShapedText> narrowed(const ShapedText& shape, double scale)
{
    auto entry = std::make_shared<ShapedText>(shape);
    for (GlyphPiece& piece : entry->pieces) {
        piece.stretch *= scale;
        piece.x *= scale;
    }
    entry->advance *= scale;
    entry->inkLeft *= scale;
    entry->inkRight *= scale;
    return entry;
}

// The largest count in [0, most] for which `holds` is true, `holds` being
// true up to some count and false beyond; holds(0) is taken as true.
template <typename Holds>
qsizetype largestHolding(qsizetype most, const Holds& holds)
{
    qsizetype low = 0;
    while (low < most) {
        const qsizetype middle = (low + most + 1) / 2;
        if (holds(middle))
            low = middle;
        else
            most = middle - 1;
    }
    return low;
}

} // namespace

PageRenderer::PageRenderer() = default;
PageRenderer::~PageRenderer() = default;

void PageRenderer::setFallbackLayout(FallbackLayout layout) { installedFallback() = layout; }

FallbackLayout PageRenderer::fallbackLayout() { return installedFallback(); }

PageRenderer::ShapeKeyView PageRenderer::viewOf(const ShapeKey& key)
{
    return {key.face, key.size, key.bold, key.italic, key.dpiX, key.dpiY, key.text, key.leaderRight, key.wordsEnd};
}

std::size_t PageRenderer::ShapeKeyHash::operator()(const ShapeKeyView& key) const
{
    std::size_t hash = std::hash<std::string_view>()(key.text);
    const auto mix = [&hash](std::size_t value) { hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2); };
    mix(std::size_t(key.face));
    mix(std::hash<double>()(key.size));
    mix(std::size_t(key.bold) << 1 | std::size_t(key.italic));
    mix(std::size_t(key.dpiX) << 16 ^ std::size_t(key.dpiY));
    mix(std::hash<double>()(key.leaderRight) ^ std::hash<double>()(key.wordsEnd) << 1);
    return hash;
}

std::shared_ptr<const ShapedText> PageRenderer::shaped(const PageElement& element, const std::string& text,
                                                       const Leader& leader, int dpiX, int dpiY)
{
    const ShapeKeyView look{element.font, element.fontSize, element.bold,   element.italic, dpiX, dpiY,
                            text,         leader.right,     leader.wordsEnd};
    if (const auto found = shapes_.find(look); found != shapes_.end())
        return found->second;
    ShapeKey key{element.font, element.fontSize, element.bold,   element.italic, dpiX, dpiY,
                 text,         leader.right,     leader.wordsEnd};

    // Enough for a page's labels and the values of many pages; past it the
    // store starts over rather than grow with the batch.
    constexpr std::size_t kMaxShapes = 4096;
    if (shapes_.size() >= kMaxShapes)
        shapes_.clear();
    auto entry = std::make_shared<const ShapedText>(shape(element, text, leader, dpiX, dpiY));
    if (element.fit.narrows() && element.fit.minScale > 0) {
        // A few bytes besides its text each: enough for a month's returns.
        constexpr std::size_t kMaxExtents = 1 << 16;
        if (extents_.size() >= kMaxExtents)
            extents_.clear();
        extents_.insert_or_assign(key,
                                  Extent{!entry->pieces.isEmpty(), entry->advance, entry->inkLeft, entry->inkRight});
    }
    return shapes_.emplace(std::move(key), std::move(entry)).first->second;
}

const std::vector<PageRenderer::Leader>& PageRenderer::leadersOf(std::span<const PageElement> elements)
{
    // The leaders follow from the layout alone: worked out once per layout,
    // not for every page of a batch.
    if (elements.data() == leadersLayout_ && leaders_.size() == elements.size())
        return leaders_;
    leadersLayout_ = elements.data();
    leaders_.assign(elements.size(), kNoLeader);
    designShapes_.assign(elements.size(), nullptr);
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const PageElement& label = elements[i];
        if (!label.isText() || label.align != Align::Left || label.text.find(kDots) == std::string_view::npos)
            continue;
        Leader& leader = leaders_[i];
        // A fixed box's width is the box the designer drew, not a measure of
        // its text: its dots keep their natural length.
        if (label.autoSize && measuredOnPaper(label))
            leader.right = label.width;
        for (const PageElement& value : elements) {
            const bool over = value.isText() && value.text.empty() && value.band == label.band
                              && value.top < label.top + label.height && value.top + value.height > label.top
                              && value.left > label.left && value.left < label.left + label.width;
            if (over && (leader.wordsEnd < 0 || value.left - label.left < leader.wordsEnd))
                leader.wordsEnd = value.left - label.left;
        }
    }
    return leaders_;
}

ShapedText PageRenderer::shape(const PageElement& element, const std::string& text, const Leader& leader, int dpiX,
                               int dpiY)
{
    ShapedText entry;
    entry.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (text.empty())
        return entry;

    // Shaped at full width for the device, so the font is sized in its units;
    // design metrics keep widths free of the device's pixel grid. The stretch
    // is drawn as a transform instead of by the font: that way glyph
    // positions stay on the grid below in a PDF, where a stretched font's
    // positions are divided by the stretch and written out digit by digit.
    const PageFontKey font = PageFontKeyOf(element);
    const double stretch = PageFontStretch(element);
    const double pixelSize = PageFontPointSize(element) * dpiY / 72.0;
    double baseline = 0;
    double advance = 0;
    if (shapeLeader(entry, element, text, leader, font, stretch, pixelSize, dpiX)) {
        placeOnGrid(entry, 0, dpiX, dpiY);
        indexClusters(entry, text);
        return entry;
    }
    const QString file = PageFontFile(element);
    const FallbackLayout fallback = installedFallback();
    std::optional<TextShaper::Line> line = shaper_.shape(file, font, pixelSize, text);
    if (!line && !fallback) {
        // Without a fallback layout the page's first face stands in, which
        // has every character of code page 874, all the input may hold (the
        // euro sign that Garuda lacks, the Thai that Liberation Sans lacks);
        // what it lacks too shows the missing-glyph box.
        const QString& waree = PageFontFiles().waree;
        if (file != waree)
            line = shaper_.shape(waree, PageFontKey{FontFace::Tahoma, false, false}, pixelSize, text);
        if (!line)
            line = shaper_.shape(file, font, pixelSize, text, true);
    }
    if (line) {
        for (qsizetype i = 0; i < line->runs.size(); ++i)
            entry.pieces.append(Piece{line->runs[i], stretch, 0, line->clusters[i]});
        advance = line->advance;
    } else {
        // The fallback layout does not say which glyph shows which character:
        // the whole text is one cluster.
        FallbackLine laid = fallback(element, text, dpiX, dpiY);
        baseline = laid.baseline;
        advance = laid.advance;
        for (const GlyphRun& run : std::as_const(laid.runs))
            entry.pieces.append(Piece{run, stretch, 0, QList<int>(run.glyphIndexes().size(), 0)});
    }
    entry.advance = advance * stretch;
    placeOnGrid(entry, baseline, dpiX, dpiY);
    indexClusters(entry, text);
    return entry;
}

bool PageRenderer::shapeLeader(ShapedText& entry, const PageElement& element, const std::string& text,
                               const Leader& leader, const PageFontKey& font, double calibrated, double pixelSize,
                               int dpiX)
{
    if (leader.right < 0 && leader.wordsEnd < 0)
        return false;
    const std::size_t dotsFrom = text.find(kDots);
    if (dotsFrom == std::string::npos)
        return false;
    const std::size_t dotsTo = text.find_first_not_of('.', dotsFrom);
    const std::string words = text.substr(0, dotsFrom);
    const std::string tail = dotsTo == std::string::npos ? std::string() : text.substr(dotsTo);
    const QString file = PageFontFile(element);
    const auto head = shaper_.shape(file, font, pixelSize, words);
    const auto after = shaper_.shape(file, font, pixelSize, tail);
    const auto dot = shaper_.shape(file, font, pixelSize, ".");
    if (!head || !after || !dot || dot->runs.size() != 1)
        return false;

    const double perMicron = dpiX / 25400.0;
    const auto inkRightOf = [](const TextShaper::Line& line) {
        double right = 0;
        for (const GlyphRun& run : line.runs)
            right = std::max(right, run.boundingRect().right());
        return right;
    };
    // The clusters of a part of the text, as bytes of the whole text.
    const auto shifted = [](QList<int> clusters, std::size_t offset) {
        for (int& cluster : clusters)
            cluster += int(offset);
        return clusters;
    };

    // The words at the calibrated width, narrowed only as far as the value
    // box over the dots needs.
    double wordsStretch = calibrated;
    if (leader.wordsEnd >= 0) {
        const double room = (leader.wordsEnd - kWordsClearance) * perMicron;
        const double inkRight = inkRightOf(*head) * wordsStretch;
        if (inkRight > room && inkRight > 0)
            wordsStretch *= room / inkRight;
    }
    if (leader.right < 0 && wordsStretch == calibrated)
        return false; // nothing to fit: the text as one line, as any other
    for (qsizetype i = 0; i < head->runs.size(); ++i)
        entry.pieces.append(Piece{head->runs[i], wordsStretch, 0, head->clusters[i]});
    const double dotsStart = head->advance * wordsStretch;

    // The dots fill what is left up to the stored edge, where the last glyph's
    // ink ends; on a row measured on a screen they keep their natural width.
    const double dotCount = double(dotsTo == std::string::npos ? text.size() - dotsFrom : dotsTo - dotsFrom);
    const double dotAdvance = dot->advance * calibrated;
    const GlyphRun& dotRun = dot->runs.front();
    const double dotInkRight = dotRun.boundingRect().right() * calibrated;
    double count = dotCount;
    double step = dotAdvance;
    if (leader.right >= 0) {
        // The last period's place: its ink ends at the edge, or the words
        // after the dots do, one period's advance on.
        const double right = leader.right * perMicron;
        const double last = tail.empty() ? right - dotInkRight : right - inkRightOf(*after) * calibrated - dotAdvance;
        // As many periods as fit at about their own pitch, spread evenly.
        count = std::max(2.0, std::round((last - dotsStart) / dotAdvance) + 1);
        step = (last - dotsStart) / (count - 1);
    }
    const double tailStart = dotsStart + (count - 1) * step + dotAdvance;
    GlyphRun dots = dotRun;
    const quint32 period = dotRun.glyphIndexes().value(0);
    QList<quint32> glyphs;
    QList<QPointF> places;
    for (int i = 0; i < int(count); ++i) {
        glyphs.append(period);
        places.append(QPointF(i * step / calibrated, 0));
    }
    dots.setGlyphIndexes(glyphs);
    dots.setPositions(places);
    // However many periods are drawn, together they show the text's run of
    // periods.
    entry.pieces.append(Piece{dots, calibrated, dotsStart, QList<int>(glyphs.size(), int(dotsFrom))});
    for (qsizetype i = 0; i < after->runs.size(); ++i)
        entry.pieces.append(Piece{after->runs[i], calibrated, tailStart, shifted(after->clusters[i], dotsTo)});
    entry.advance = tailStart + after->advance * calibrated;
    return true;
}

void PageRenderer::placeOnGrid(ShapedText& entry, double baseline, int dpiX, int dpiY)
{
    // Glyphs sit on a grid of 1/1200 inch (0.02 mm, far below what paper
    // shows). On a 1200-per-inch PDF their positions are whole numbers, which
    // keeps the page's content stream short.
    const double gridX = dpiX / 1200.0;
    const double gridY = dpiY / 1200.0;
    bool first = true;
    for (Piece& piece : entry.pieces) {
        QList<QPointF> positions = piece.run.positions();
        for (QPointF& position : positions)
            position = QPointF(std::round(position.x() / gridX) * gridX,
                               std::round((position.y() - baseline) / gridY) * gridY);
        piece.run.setPositions(positions);
        const QRectF ink = piece.run.boundingRect();
        if (ink.isEmpty())
            continue;
        const double left = piece.x + ink.left() * piece.stretch;
        const double right = piece.x + ink.right() * piece.stretch;
        entry.inkLeft = first ? left : std::min(entry.inkLeft, left);
        entry.inkRight = first ? right : std::max(entry.inkRight, right);
        first = false;
    }
}

std::shared_ptr<const ShapedText> PageRenderer::part(const PageElement& element, const ShapedText& whole,
                                                     qsizetype count, bool fromEnd, int dpiX, int dpiY)
{
    const qsizetype clusters = whole.clusters.size();
    const QString text = count >= clusters ? whole.text
                         : fromEnd         ? whole.text.mid(whole.clusters[clusters - count].from)
                                           : whole.text.left(whole.clusters[count].from);
    return shaped(element, text.toStdString(), kNoLeader, dpiX, dpiY);
}

PageRenderer::Fitted PageRenderer::fitted(const PageElement& element, std::shared_ptr<const ShapedText> shape, int dpiX,
                                          int dpiY)
{
    if (!element.fit.narrows() || shape->pieces.isEmpty())
        return {std::move(shape), false};
    const Room room = roomOf(kAnyOrigin, element, DeviceScale{dpiX / kMicronsPerInch, dpiY / kMicronsPerInch});
    const double scale = scaleToFit(*shape, room);
    if (scale >= 1)
        return {std::move(shape), false};
    const double least = element.fit.minScale;
    if (scale >= least)
        return {narrowed(*shape, scale), false};
    // Too long even at the least width: the most whole clusters that fit, so
    // that a letter is never shown without its marks and the text a reader
    // copies is what the paper shows. The general layout's text is a single
    // cluster; it stays whole, and the room's cut takes off what is over.
    const qsizetype clusters = shape->clusters.size();
    if (clusters < 2)
        return {narrowed(*shape, least), true};
    const bool fromEnd = element.align == Align::Right;
    const qsizetype kept = largestHolding(clusters - 1, [&](qsizetype count) {
        return scaleToFit(*part(element, *shape, count, fromEnd, dpiX, dpiY), room) >= least;
    });
    return {narrowed(*part(element, *shape, kept, fromEnd, dpiX, dpiY), least), true};
}

bool PageRenderer::printsWhole(const PageElement& element, const std::string& text, int dpiX, int dpiY)
{
    // Without a least width a text narrows as far as it needs and is never
    // cut: there is nothing to measure.
    if (!element.fit.narrows() || element.fit.minScale <= 0 || text.empty())
        return true;
    const ShapeKeyView look{element.font, element.fontSize, element.bold,      element.italic, dpiX, dpiY,
                            text,         kNoLeader.right,  kNoLeader.wordsEnd};
    Extent extent{};
    if (const auto found = extents_.find(look); found != extents_.end()) {
        extent = found->second;
    } else {
        const std::shared_ptr<const ShapedText> shape = shaped(element, text, kNoLeader, dpiX, dpiY);
        extent = {!shape->pieces.isEmpty(), shape->advance, shape->inkLeft, shape->inkRight};
    }
    if (!extent.drawn)
        return true;
    const Room room = roomOf(kAnyOrigin, element, DeviceScale{dpiX / kMicronsPerInch, dpiY / kMicronsPerInch});
    return scaleToFit(extent.advance, extent.inkLeft, extent.inkRight, room) >= element.fit.minScale;
}

std::vector<std::size_t> PageRenderer::cutElements(const Page& page, int dpiX, int dpiY)
{
    std::vector<std::size_t> cut;
    const auto elements = page.elements();
    for (std::size_t i = 0; i < elements.size(); ++i)
        if (elements[i].isText() && !printsWhole(elements[i], page.textAt(i), dpiX, dpiY))
            cut.push_back(i);
    return cut;
}

TextFitting FitText(const PageElement& element, double advance, double inkLeft, double inkRight, int dpiX)
{
    const Room room = roomOf(kAnyOrigin, element, DeviceScale{dpiX / kMicronsPerInch, 0});
    TextFitting fitting{1, room.left, room.right};
    if (element.fit.narrows())
        fitting.scale = std::clamp(scaleToFit(advance, inkLeft, inkRight, room), element.fit.minScale, 1.0);
    return fitting;
}

void PageRenderer::placeText(PageScene& scene, const PageLayout& layout, std::size_t index, const PageElement& element,
                             std::shared_ptr<const ShapedText> shapedText, const Leader& leader, bool fixed)
{
    const DeviceScale scale{scene.dpiX / kMicronsPerInch, scene.dpiY / kMicronsPerInch};
    Fitted fit = fitted(element, std::move(shapedText), scene.dpiX, scene.dpiY);
    if (fit.cut)
        scene.cut.push_back(index);
    std::shared_ptr<const ShapedText> shape = std::move(fit.shape);
    const PaperBox box = paperBox(layout, element);
    const double boxLeft = box.left * scale.x;
    const double boxWidth = box.width * scale.x;
    const Colour fill = fillColour(element.fill);

    // Where the text starts. An auto-sized box becomes as wide as its text and
    // keeps the edge or centre its alignment names; a fixed box keeps its own
    // edges and aligns the text inside them.
    double textLeft = boxLeft;
    switch (element.align) {
    case Align::Left:
        break;
    case Align::Centre:
        textLeft = boxLeft + (boxWidth - shape->advance) / 2;
        break;
    case Align::Right:
        textLeft = boxLeft + boxWidth - shape->advance;
        break;
    }

    if (fill.alpha != 0) {
        // A fixed box paints all of its stored box; an auto-sized one the box
        // as sized to its text, one line (its stored height) high.
        const QRectF area = element.autoSize
                                ? scale.snapped(textLeft / scale.x, box.top, shape->advance / scale.x, box.height)
                                : scale.snapped(box.left, box.top, box.width, box.height);
        if (!element.autoSize || shape->advance > 0)
            scene.items.push_back({SceneFill{area, fill}, index, fixed});
    }
    if (shape->pieces.isEmpty())
        return;

    const double baseline = box.top * scale.y + PageFontBaseline(element) * scene.dpiY / 72.0;
    SceneText placed{shape, QPointF(textLeft, baseline), element.whiteText ? kWhite : kBlack, std::nullopt};
    // A fixed box cuts its text at its left and right edges only: the
    // substitutes' tone marks rise above the box and their lower vowels reach
    // below it, where the design's font stayed inside, and cutting those would
    // take letters off names and addresses. A value kept to a room of its own
    // is cut at the room's edges.
    double cutLeft = boxLeft;
    double cutRight = boxLeft + boxWidth;
    if (element.fit.narrows() && (element.autoSize || !element.fit.ownBox())) {
        const Room room = roomOf(layout, element, scale);
        cutLeft = room.left;
        cutRight = room.right;
    }
    const bool cuts = !element.autoSize || element.fit.narrows();
    if (cuts && (textLeft + shape->inkLeft < cutLeft || textLeft + shape->inkRight > cutRight)) {
        placed.clip = QRectF(cutLeft, 0, cutRight - cutLeft, layout.height * scale.y);
        // The clusters of a value that start past the right edge are not
        // drawn at all: they leave the scene, so that no reader finds text
        // the paper does not show. The one the edge cuts through stays, cut.
        // (A text that narrows keeps its right side in its room already.)
        const bool value = !fixed && !element.fit.narrows() && leader.right < 0 && leader.wordsEnd < 0;
        const qsizetype clusters = value ? shape->clusters.size() : 0;
        const double room = cutRight - textLeft;
        const qsizetype drawn = largestHolding(clusters, [&](qsizetype count) {
            return count == 0 || part(element, *shape, count - 1, false, scene.dpiX, scene.dpiY)->advance < room;
        });
        if (drawn < clusters)
            placed.shape = part(element, *shape, drawn, false, scene.dpiX, scene.dpiY);
    }
    scene.items.push_back({std::move(placed), index, fixed});
}

PageScene PageRenderer::place(const Page& page, int dpiX, int dpiY, const std::function<void(const PageScene&)>& placed)
{
    PageScene scene;
    scene.dpiX = dpiX;
    scene.dpiY = dpiY;
    const DeviceScale scale{dpiX / kMicronsPerInch, dpiY / kMicronsPerInch};
    const PageLayout& layout = page.layout();
    scene.paper = QSizeF(layout.width * scale.x, layout.height * scale.y);
    const auto elements = page.elements();
    scene.items.reserve(elements.size() + elements.size() / 2);
    const std::vector<Leader>& leaders = leadersOf(elements);
    if (designDpi_ != std::pair(dpiX, dpiY)) {
        designShapes_.assign(elements.size(), nullptr);
        designDpi_ = {dpiX, dpiY};
    }
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const PageElement& element = elements[i];
        if (element.isText()) {
            // A label whose text was changed is no longer the design's dotted line.
            const std::string& text = page.textAt(i);
            const bool design = text == element.text;
            const Leader& leader = design ? leaders[i] : kNoLeader;
            std::shared_ptr<const ShapedText> shape;
            if (design) {
                std::shared_ptr<const ShapedText>& kept = designShapes_[i];
                if (!kept)
                    kept = shaped(element, text, leader, dpiX, dpiY);
                shape = kept;
            } else {
                shape = shaped(element, text, leader, dpiX, dpiY);
            }
            placeText(scene, layout, i, element, std::move(shape), leader,
                      design && element.kind == ElementKind::Label);
        } else {
            switch (element.kind) {
            case ElementKind::Line:
                placeLine(scene, scale, layout, element, i);
                break;
            case ElementKind::Rectangle:
            case ElementKind::Region:
                placeBox(scene, scale, layout, element, i);
                break;
            case ElementKind::Circle:
                placeCircle(scene, scale, layout, element, i);
                break;
            case ElementKind::Label:
            case ElementKind::Variable:
                break;
            }
        }
        if (placed)
            placed(scene);
    }
    return scene;
}

void PreparePage(Page& page, const PageStart& pageStart)
{
    page.blankVariables();
    if (pageStart)
        pageStart();
}

} // namespace mervane
