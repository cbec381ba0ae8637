#include "render/pdf/PdfContent.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "render/pdf/PdfFile.h"
#include "render/pdf/PdfFonts.h"
#include "render/pdf/PdfTextPlan.h"

namespace mervane::pdf {

namespace {

// Device units are 1/1200 inch on the PDF's scenes; two places keep a
// position within a thousandth of a point.
constexpr int kPlaces = 2;

// How far before the reader's pen text shown invisibly stands, in ems:
// within what poppler still takes for one word.
constexpr double kCarrierLead = 0.01;

// How far, in ems, a letter of another text may reach past where a text
// starts for the text's start to be moved past it.
constexpr double kMostPast = 0.05;

void number(std::string& out, double value, int places = kPlaces)
{
    AppendNumber(out, value, places);
    out += ' ';
}

void appendColour(std::string& out, const Colour& colour, bool stroke)
{
    const double r = colour.redF(), g = colour.greenF(), b = colour.blueF();
    if (r == g && g == b) {
        number(out, r, 4);
        out += stroke ? "G\n" : "g\n";
        return;
    }
    number(out, r, 4);
    number(out, g, 4);
    number(out, b, 4);
    out += stroke ? "RG\n" : "rg\n";
}

} // namespace

void AppendDeviceMatrix(std::string& out, const PageScene& scene)
{
    number(out, 72.0 / scene.dpiX, 9);
    out += "0 0 ";
    number(out, -72.0 / scene.dpiY, 9);
    out += "0 ";
    number(out, scene.paper.height() * 72.0 / scene.dpiY, 6);
    out += "cm\n";
}

namespace {

double textSize(const PreparedText& text)
{
    double size = 0;
    for (const PieceMetrics& piece : text.metrics)
        size = std::max(size, piece.pixelSize);
    return size;
}

} // namespace

TextStarts::TextStarts(const PageScene& scene, const std::vector<std::shared_ptr<const PreparedText>>& texts)
    : scene_(scene), texts_(texts)
{
    for (std::size_t i = 0; i < scene.items.size(); ++i)
        if (const auto* text = std::get_if<SceneText>(&scene.items[i].what); text && text->shape && texts[i])
            byBaseline_.push_back({text->origin.y(), i});
    std::sort(byBaseline_.begin(), byBaseline_.end(),
              [](const Placed& a, const Placed& b) { return a.y < b.y || (a.y == b.y && a.index < b.index); });
}

double TextStarts::past(std::size_t index) const
{
    constexpr double kNowhere = std::numeric_limits<double>::quiet_NaN();
    const auto* text = std::get_if<SceneText>(&scene_.items[index].what);
    if (!text || !text->shape || text->shape->pieces.isEmpty() || !texts_[index])
        return kNowhere;
    const double start = text->origin.x();
    const double size = textSize(*texts_[index]);
    const double y = text->origin.y();
    double past = kNowhere;
    // Poppler's line holds the texts whose baselines lie within half the
    // size of each other.
    const auto first = std::lower_bound(byBaseline_.begin(), byBaseline_.end(), y - size / 2,
                                        [](const Placed& placed, double from) { return placed.y < from; });
    for (auto at = first; at != byBaseline_.end() && at->y < y + size / 2; ++at) {
        const std::size_t j = at->index;
        const auto* other = std::get_if<SceneText>(&scene_.items[j].what);
        if (j == index || std::abs(other->origin.y() - y) >= size / 2 || other->origin.x() >= start
            || other->origin.x() + std::max(other->shape->advance, other->shape->inkRight) <= start)
            continue;
        const std::vector<PieceMetrics>& metrics = texts_[j]->metrics;
        for (qsizetype p = 0; p < other->shape->pieces.size(); ++p) {
            const GlyphPiece& piece = other->shape->pieces[p];
            const QList<QPointF> positions = piece.run.positions();
            const std::vector<double>& advances = metrics[std::size_t(p)].advances;
            for (qsizetype g = 0; g < positions.size(); ++g) {
                const double from = other->origin.x() + piece.x + piece.stretch * positions[g].x();
                // Only a glyph that starts within two sizes before the
                // text's start can reach past it.
                if (from >= start || from < start - 2 * size)
                    continue;
                const double advance = std::size_t(g) < advances.size() ? advances[std::size_t(g)] : 0;
                const double to = from + piece.stretch * advance;
                // A letter the text starts well inside of (a value on a
                // dotted line, over a period) leaves poppler's lines alone;
                // moving the text that far would split its first word.
                if (from >= start || to <= start || to - start >= size * kMostPast || to <= past)
                    continue;
                // A space is no letter to poppler: it only ends a word.
                const TextCluster cluster = other->shape->clusters.value(piece.clusters.value(g));
                if (cluster.length == 1 && other->shape->text[cluster.from].isSpace())
                    continue;
                past = to;
            }
        }
    }
    // A hundredth of the size on: past the letter's width as rounded.
    return std::isnan(past) ? past : past + size * kCarrierLead;
}

void PdfContent::add(const SceneItem& item, const std::shared_ptr<const PreparedText>& prepared, double textFrom)
{
    if (const auto* f = std::get_if<SceneFill>(&item.what))
        fill(*f);
    else if (const auto* e = std::get_if<SceneEllipse>(&item.what))
        ellipse(*e);
    else if (const auto* t = std::get_if<SceneText>(&item.what); t && prepared)
        text(*t, prepared, textFrom);
    else if (const auto* l = std::get_if<SceneLine>(&item.what))
        line(*l);
}

void PdfContent::setFill(const Colour& colour)
{
    if (colour == fillColour_)
        return;
    appendColour(out_, colour, false);
    fillColour_ = colour;
}

void PdfContent::rectangle(const QRectF& rect)
{
    number(out_, rect.x());
    number(out_, rect.y());
    number(out_, rect.width());
    number(out_, rect.height());
    out_ += "re ";
}

void PdfContent::fill(const SceneFill& fill)
{
    if (fill.colour.alpha == 0)
        return;
    setFill(fill.colour);
    rectangle(fill.rect);
    out_ += "f\n";
}

void PdfContent::ellipse(const SceneEllipse& ellipse)
{
    // Four quarter arcs, each a Bezier curve whose control points lie this
    // fraction of the radius along the tangents.
    constexpr double kappa = 0.5522847498307936;
    const QRectF& r = ellipse.rect;
    const double cx = r.center().x(), cy = r.center().y();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const bool filled = ellipse.fill.alpha != 0;
    const bool stroked = ellipse.pen > 0;
    if (!filled && !stroked)
        return;
    if (filled)
        setFill(ellipse.fill);
    if (stroked && !strokeBlack_) {
        out_ += "0 G\n";
        strokeBlack_ = true;
    }
    if (stroked && ellipse.pen != lineWidth_) {
        number(out_, ellipse.pen);
        out_ += "w\n";
        lineWidth_ = ellipse.pen;
    }
    const auto point = [this](double x, double y) {
        number(out_, x);
        number(out_, y);
    };
    point(cx + rx, cy);
    out_ += "m ";
    point(cx + rx, cy + kappa * ry);
    point(cx + kappa * rx, cy + ry);
    point(cx, cy + ry);
    out_ += "c ";
    point(cx - kappa * rx, cy + ry);
    point(cx - rx, cy + kappa * ry);
    point(cx - rx, cy);
    out_ += "c ";
    point(cx - rx, cy - kappa * ry);
    point(cx - kappa * rx, cy - ry);
    point(cx, cy - ry);
    out_ += "c ";
    point(cx + kappa * rx, cy - ry);
    point(cx + rx, cy - kappa * ry);
    point(cx + rx, cy);
    out_ += !stroked ? "c h f\n" : filled ? "c h B\n" : "c h S\n";
}

void PdfContent::line(const SceneLine& line)
{
    // Its own graphics state: the dash pattern must not reach the strokes
    // drawn after it, and the pen the ellipses keep stays as they left it.
    out_ += "q 0 G ";
    number(out_, line.width);
    out_ += "w ";
    if (line.gap > 0) {
        out_ += '[';
        number(out_, line.dash);
        AppendNumber(out_, line.gap, kPlaces);
        out_ += "]0 d ";
    }
    number(out_, line.from.x());
    number(out_, line.from.y());
    out_ += "m ";
    number(out_, line.to.x());
    number(out_, line.to.y());
    out_ += "l S Q\n";
}

// One text object as written so far: what a glyph must change before it is
// shown.
struct PdfContent::TextObject {
    TextObject(std::string& stream, const SceneText& text, const PreparedText& prepared, PdfFonts& pdfFonts)
        : out(stream), item(text)
    {
        faces.reserve(prepared.metrics.size());
        for (const PieceMetrics& piece : prepared.metrics)
            faces.push_back(pdfFonts.face(piece.face));
    }
    void closeArray()
    {
        if (inArray)
            out += "]TJ\n";
        inArray = false;
    }
    void setFont(int glyphFace, double glyphSize);
    void setLine(double glyphStretch, double x, double y);

    std::string& out;
    const SceneText& item;
    std::vector<int> faces; // by piece, in PdfFonts
    int face = -1;
    double size = -1, stretch = 0;
    double lineX = 0, lineY = 0; // where the text matrix starts, device units
    double pen = 0;              // where the reader's pen is, from lineX, unstretched
    // Where the first code's text must start, device units; NaN: anywhere.
    double textFrom = std::numeric_limits<double>::quiet_NaN();
    bool atCarrier = false; // the pen already stands before the last letter's end
    bool inArray = false;
};

void PdfContent::TextObject::setFont(int glyphFace, double glyphSize)
{
    if (glyphFace == face && glyphSize == size)
        return;
    closeArray();
    out += "/F" + std::to_string(glyphFace) + ' ';
    number(out, glyphSize, 3);
    out += "Tf\n";
    face = glyphFace;
    size = glyphSize;
}

// The stretch as the text matrix's horizontal scale, y turned back up so that
// the glyphs stand upright.
void PdfContent::TextObject::setLine(double glyphStretch, double x, double y)
{
    if (glyphStretch == stretch)
        return;
    closeArray();
    number(out, glyphStretch, 6);
    out += "0 0 -1 ";
    number(out, x);
    number(out, y);
    out += "Tm\n";
    stretch = glyphStretch;
    lineX = std::round(x * 100) / 100; // as written
    lineY = std::round(y * 100) / 100;
    pen = 0;
}

void PdfContent::text(const SceneText& item, const std::shared_ptr<const PreparedText>& prepared, double textFrom)
{
    if (!item.shape || item.shape->pieces.isEmpty())
        return;
    TextObject object(out_, item, *prepared, fonts_);
    const PdfTextPlan* plan = &plans_.of(prepared);
    PdfTextPlan moved; // the plan with its first glyph moved, for this place only
    if (!std::isnan(textFrom) && !plan->clusters.empty() && !plan->clusters.front().glyphs.empty()) {
        // The first glyph drawn as its outline where it is, its text given
        // invisibly from textFrom on.
        const PlanGlyph& glyph = plan->clusters.front().glyphs.front().glyph;
        const GlyphPiece& piece = item.shape->pieces[glyph.piece];
        if (item.origin.x() + piece.x + piece.stretch * glyph.position.x() < textFrom) {
            moved = *plan;
            ShownGlyph& first = moved.clusters.front().glyphs.front();
            if (first.carrierSize <= 0) {
                first.carrierSize = first.glyph.size;
                moved.outlines.push_back(first.glyph);
            }
            plan = &moved;
            object.textFrom = textFrom;
        }
    }

    const std::optional<Colour> saved = fillColour_;
    const double savedRise = rise_;
    const int savedMode = renderMode_;
    if (item.clip) {
        out_ += "q ";
        rectangle(*item.clip);
        out_ += "W n\n";
    }
    setFill(item.colour);
    out_ += "BT\n";
    for (const ShownCluster& cluster : plan->clusters) {
        if (cluster.actualText) {
            object.closeArray();
            out_ += "/Span<</ActualText";
            AppendUtf16Hex(out_, *cluster.actualText, true);
            out_ += ">>BDC\n";
        }
        for (const ShownGlyph& glyph : cluster.glyphs)
            show(object, glyph);
        if (cluster.actualText) {
            object.closeArray();
            out_ += "EMC\n";
        }
    }
    object.closeArray();
    out_ += "ET\n";

    for (const PlanGlyph& glyph : plan->outlines)
        outline(object, glyph);
    if (item.clip) {
        out_ += "Q\n";
        fillColour_ = saved;
        rise_ = savedRise;
        renderMode_ = savedMode;
    }
}

void PdfContent::show(TextObject& object, const ShownGlyph& shown)
{
    const PlanGlyph& glyph = shown.glyph;
    const GlyphPiece& piece = object.item.shape->pieces[glyph.piece];
    const int face = object.faces[std::size_t(glyph.piece)];
    const bool carrier = shown.carrierSize > 0;
    const double x = object.item.origin.x() + piece.x + piece.stretch * glyph.position.x();
    const double y = object.item.origin.y() + glyph.position.y();
    const quint16 code = fonts_.code(face, glyph.id, shown.text);
    faces_.insert(face);

    object.setFont(face, carrier ? shown.carrierSize : glyph.size);
    object.setLine(piece.stretch, x, y);
    // A mark above or below the line is raised, which keeps the line one
    // line for the readers.
    const double rise = std::round((object.lineY - y) * 100) / 100;
    setTextState(object, carrier, carrier && !std::isnan(rise_) ? rise_ : rise);
    if (!object.inArray) {
        out_ += '[';
        object.inArray = true;
    }
    // Move the pen from where the reader has it to the glyph, in thousandths
    // of the size; the reader's own rounding is carried on, so that no error
    // adds up along the line. Text shown invisibly stands a hundredth of the
    // size before the pen: the widths' rounding may have put the pen just
    // past the next letter, and poppler orders the words it makes of a line
    // by where they start.
    const double lead = carrier && !object.atCarrier ? object.size * kCarrierLead : 0;
    double wanted = carrier ? object.pen - lead : (x - object.lineX) / object.stretch;
    if (!std::isnan(object.textFrom)) {
        wanted = std::max(wanted, (object.textFrom - object.lineX) / object.stretch);
        object.textFrom = std::numeric_limits<double>::quiet_NaN();
    }
    const double shift = std::round((object.pen - wanted) * 1000 / object.size * 10) / 10;
    if (shift != 0) {
        AppendNumber(out_, shift, 1);
        object.pen -= shift * object.size / 1000;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    const char hex[6] = {'<', kHex[code >> 12], kHex[(code >> 8) & 15], kHex[(code >> 4) & 15], kHex[code & 15], '>'};
    out_.append(hex, sizeof hex);
    object.pen += fonts_.width(face, code) * object.size / 1000;
    object.atCarrier = carrier;
}

// The rendering mode (invisible, or filled) and the rise, which outlast the
// text object.
void PdfContent::setTextState(TextObject& object, bool invisible, double rise)
{
    const int mode = invisible ? 3 : 0;
    if (mode != renderMode_) {
        object.closeArray();
        out_ += mode == 3 ? "3 Tr\n" : "0 Tr\n";
        renderMode_ = mode;
    }
    if (rise != rise_) {
        object.closeArray();
        number(out_, rise);
        out_ += "Ts\n";
        rise_ = rise;
    }
}

void PdfContent::outline(const TextObject& object, const PlanGlyph& glyph)
{
    const GlyphPiece& piece = object.item.shape->pieces[glyph.piece];
    const int face = object.faces[std::size_t(glyph.piece)];
    const int form = fonts_.outlineForm(face, glyph.id);
    xobjects_.insert(form);
    const double scale = glyph.size / fonts_.unitsPerEm(face);
    out_ += "q ";
    number(out_, scale * piece.stretch, 6);
    out_ += "0 0 ";
    number(out_, scale, 6);
    number(out_, object.item.origin.x() + piece.x + piece.stretch * glyph.position.x());
    number(out_, object.item.origin.y() + glyph.position.y());
    out_ += "cm /X" + std::to_string(form) + " Do Q\n";
}

} // namespace mervane::pdf
