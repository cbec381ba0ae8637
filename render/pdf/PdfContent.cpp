#include "render/pdf/PdfContent.h"

#include <algorithm>
#include <cmath>

#include "render/pdf/PdfFile.h"
#include "render/pdf/PdfFonts.h"

namespace mervane::pdf {

namespace {

// Device units are 1/1200 inch on the PDF's scenes; two places keep a
// position within a thousandth of a point.
constexpr int kPlaces = 2;

void number(std::string& out, double value, int places = kPlaces)
{
    AppendNumber(out, value, places);
    out += ' ';
}

void appendColour(std::string& out, const QColor& colour, bool stroke)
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

// The code points of a cluster's text, each as a string.
QStringList codePoints(const QString& text)
{
    QStringList points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        points.append(text.mid(i, length));
        i += length - 1;
    }
    return points;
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

void PdfContent::add(const SceneItem& item)
{
    if (const auto* f = std::get_if<SceneFill>(&item.what))
        fill(*f);
    else if (const auto* e = std::get_if<SceneEllipse>(&item.what))
        ellipse(*e);
    else if (const auto* t = std::get_if<SceneText>(&item.what))
        text(*t);
}

void PdfContent::setFill(const QColor& colour)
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
    if (fill.colour.alpha() == 0)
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
    const bool filled = ellipse.fill.isValid() && ellipse.fill.alpha() != 0;
    if (filled)
        setFill(ellipse.fill);
    if (!strokeBlack_) {
        out_ += "0 G\n";
        strokeBlack_ = true;
    }
    if (ellipse.pen != lineWidth_) {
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
    out_ += filled ? "c h B\n" : "c h S\n";
}

void PdfContent::text(const SceneText& item)
{
    if (!item.shape || item.shape->pieces.isEmpty())
        return;
    const ShapedText& shape = *item.shape;

    // Every glyph of the text in cluster order, whichever piece holds it, so
    // that a reader going by the content's order reads the text in order.
    struct Glyph {
        int piece;
        int index;
        int cluster;
        int firstPoint = -1; // the cluster's first code point it stands for; -1: none
    };
    // What each piece holds, taken out of its run once: a run hands out
    // copies.
    struct Piece {
        QRawFont font;
        int face;
        double size;
        QList<quint32> ids;
        QList<QPointF> positions;
    };
    std::vector<Piece> pieces;
    pieces.reserve(std::size_t(shape.pieces.size()));
    std::vector<Glyph> glyphs;
    for (int p = 0; p < shape.pieces.size(); ++p) {
        const GlyphPiece& piece = shape.pieces[p];
        QRawFont font = piece.run.rawFont();
        const int face = fonts_.face(font);
        const double size = font.pixelSize();
        pieces.push_back({std::move(font), face, size, piece.run.glyphIndexes(), piece.run.positions()});
        const int count = int(pieces.back().ids.size());
        for (int g = 0; g < count; ++g)
            glyphs.push_back({p, g, piece.clusters.value(g, 0)});
    }
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const Glyph& a, const Glyph& b) { return a.cluster < b.cluster; });

    const QColor saved = fillColour_;
    const double savedRise = rise_;
    const int savedMode = renderMode_;
    if (item.clip) {
        out_ += "q ";
        rectangle(*item.clip);
        out_ += "W n\n";
    }
    setFill(item.colour);
    out_ += "BT\n";

    int face = -1;
    double size = -1, stretch = 0;
    double lineX = 0, lineY = 0; // where the text matrix starts, device units
    double pen = 0;              // where the reader's pen is, from lineX, unstretched
    bool inArray = false;
    const auto closeArray = [&] {
        if (inArray)
            out_ += "]TJ\n";
        inArray = false;
    };
    std::vector<Glyph> outlines; // glyphs that stand for no text

    // `carrierSize`: not drawn, only its text given, at that size where the
    // reader's pen stands.
    const auto show = [&](const Glyph& glyph, QStringView meaning, double carrierSize = 0) {
        const GlyphPiece& piece = shape.pieces[glyph.piece];
        const Piece& held = pieces[std::size_t(glyph.piece)];
        const int glyphFace = held.face;
        const double glyphSize = carrierSize > 0 ? carrierSize : held.size;
        const QPointF position = held.positions[glyph.index];
        const double x = item.origin.x() + piece.x + piece.stretch * position.x();
        const double y = item.origin.y() + position.y();
        const quint16 code = fonts_.code(glyphFace, held.ids[glyph.index], meaning);
        faces_.insert(glyphFace);

        if (glyphFace != face || glyphSize != size) {
            closeArray();
            out_ += "/F" + std::to_string(glyphFace) + ' ';
            number(out_, glyphSize, 3);
            out_ += "Tf\n";
            face = glyphFace;
            size = glyphSize;
        }
        if (piece.stretch != stretch) {
            // The stretch as the text matrix's horizontal scale, y turned
            // back up so that the glyphs stand upright.
            closeArray();
            number(out_, piece.stretch, 6);
            out_ += "0 0 -1 ";
            number(out_, x);
            number(out_, y);
            out_ += "Tm\n";
            stretch = piece.stretch;
            lineX = std::round(x * 100) / 100; // as written
            lineY = std::round(y * 100) / 100;
            pen = 0;
        }
        const int mode = carrierSize > 0 ? 3 : 0; // invisible, or filled
        if (mode != renderMode_) {
            closeArray();
            out_ += mode == 3 ? "3 Tr\n" : "0 Tr\n";
            renderMode_ = mode;
        }
        // A mark above or below the line is raised, which keeps the line one
        // line for the readers.
        const double glyphRise = carrierSize > 0 ? rise_ : std::round((lineY - y) * 100) / 100;
        if (glyphRise != rise_) {
            closeArray();
            number(out_, glyphRise);
            out_ += "Ts\n";
            rise_ = glyphRise;
        }
        if (!inArray) {
            out_ += '[';
            inArray = true;
        }
        // Move the pen from where the reader has it to the glyph, in
        // thousandths of the size; the reader's own rounding is carried on,
        // so that no error adds up along the line.
        const double wanted = carrierSize > 0 ? pen : (x - lineX) / stretch;
        const double shift = std::round((pen - wanted) * 1000 / size * 10) / 10;
        if (shift != 0) {
            AppendNumber(out_, shift, 1);
            pen -= shift * size / 1000;
        }
        static constexpr char kHex[] = "0123456789ABCDEF";
        const char hex[6] = {'<', kHex[code >> 12], kHex[(code >> 8) & 15], kHex[(code >> 4) & 15], kHex[code & 15],
                             '>'};
        out_.append(hex, sizeof hex);
        pen += fonts_.width(glyphFace, code) * size / 1000;
    };

    // A mark drawn lower than the font put it (over a tall consonant whose
    // mark would rise into the line above) leaves the line for poppler and
    // MuPDF at any rise: it is drawn as its outline, and its text is shown
    // invisibly on the line where the reader's pen is.
    const auto showOnLine = [&](const Glyph& glyph, QStringView meaning) {
        const Piece& held = pieces[std::size_t(glyph.piece)];
        if (held.positions[glyph.index].y() <= 0) {
            show(glyph, meaning);
            return;
        }
        show(glyph, meaning, held.size);
        outlines.push_back(glyph);
    };

    for (std::size_t at = 0; at < glyphs.size();) {
        std::size_t end = at;
        while (end < glyphs.size() && glyphs[end].cluster == glyphs[at].cluster)
            ++end;
        const TextCluster cluster = shape.clusters.value(glyphs[at].cluster);
        const int count = int(end - at);
        if (count == 1 && cluster.length == 1) {
            // The common case: one glyph for one character.
            showOnLine(glyphs[at], QStringView(shape.text).mid(cluster.from, 1));
            at = end;
            continue;
        }
        const QString clusterText = shape.text.mid(cluster.from, cluster.length);
        const QStringList points = codePoints(clusterText);
        // A stack of marks drawn smaller: readers start a new word where the
        // size changes and put a space in the gap after a small mark, so
        // such a cluster's text is shown at one size (below).
        double fullSize = 0;
        bool mixed = false;
        for (std::size_t k = at; k < end; ++k) {
            const double glyphSize = pieces[std::size_t(glyphs[k].piece)].size;
            mixed = mixed || (k > at && glyphSize != fullSize);
            fullSize = std::max(fullSize, glyphSize);
        }
        if (count == points.size() && !mixed) {
            // A glyph for each character: each stands for its own.
            for (int k = 0; k < count; ++k)
                showOnLine(glyphs[at + std::size_t(k)], points[k]);
            at = end;
            continue;
        }

        // Fewer glyphs than characters (a ligature), more (SARA AM is
        // NIKHAHIT and SARA AA), or glyphs in two sizes. Every code a reader meets must stand for
        // some text: an empty one comes back as U+FFFD from MuPDF and as a
        // control character from pdf.js. So each glyph that is the font's
        // own glyph for one of the characters stands for it, the characters
        // left go to glyphs left, and each of these glyphs stands for
        // the characters from its own up to the next one's; a glyph still
        // left over is drawn as its outline.
        std::vector<bool> taken(std::size_t(points.size()), false);
        for (std::size_t k = at; k < end; ++k) {
            const Piece& held = pieces[std::size_t(glyphs[k].piece)];
            const quint32 id = held.ids[glyphs[k].index];
            for (int c = 0; c < points.size(); ++c)
                if (!taken[std::size_t(c)] && held.font.glyphIndexesForString(points[c]).value(0) == id) {
                    glyphs[k].firstPoint = c;
                    taken[std::size_t(c)] = true;
                    break;
                }
        }
        // The characters left go to the glyphs that advance the pen first:
        // a reader sees a gap where a glyph that moves it on stands for
        // nothing, and puts a space there.
        std::vector<std::pair<double, std::size_t>> left;
        for (std::size_t k = at; k < end; ++k) {
            if (glyphs[k].firstPoint >= 0)
                continue;
            const Piece& held = pieces[std::size_t(glyphs[k].piece)];
            const double advance = held.font.advancesForGlyphIndexes({held.ids[glyphs[k].index]}).value(0).x();
            left.emplace_back(-advance, k);
        }
        std::stable_sort(left.begin(), left.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto next = left.begin();
        for (int c = 0; c < points.size() && next != left.end(); ++c) {
            if (taken[std::size_t(c)])
                continue;
            glyphs[next->second].firstPoint = c;
            taken[std::size_t(c)] = true;
            ++next;
        }
        std::vector<Glyph> standing;
        for (std::size_t k = at; k < end; ++k)
            (glyphs[k].firstPoint >= 0 ? standing : outlines).push_back(glyphs[k]);
        if (standing.empty()) { // a cluster of no characters
            at = end;
            continue;
        }
        std::sort(standing.begin(), standing.end(),
                  [](const Glyph& a, const Glyph& b) { return a.firstPoint < b.firstPoint; });
        standing.front().firstPoint = 0;

        // The readers that honour it take the cluster's text from the span.
        closeArray();
        out_ += "/Span<</ActualText";
        AppendUtf16Hex(out_, clusterText, true);
        out_ += ">>BDC\n";
        // A glyph drawn smaller is drawn as its outline; its text goes at
        // the cluster's full size, invisible, where the reader's pen is.
        for (std::size_t k = 0; k < standing.size(); ++k) {
            const int from = standing[k].firstPoint;
            const int to = k + 1 < standing.size() ? standing[k + 1].firstPoint : int(points.size());
            const bool smaller = pieces[std::size_t(standing[k].piece)].size != fullSize;
            show(standing[k], points.mid(from, to - from).join(QString()), smaller ? fullSize : 0);
            if (smaller)
                outlines.push_back(standing[k]);
        }
        closeArray();
        out_ += "EMC\n";
        at = end;
    }
    closeArray();
    out_ += "ET\n";

    for (const Glyph& glyph : outlines) {
        const GlyphPiece& piece = shape.pieces[glyph.piece];
        const Piece& held = pieces[std::size_t(glyph.piece)];
        const int glyphFace = held.face;
        const int form = fonts_.outlineForm(glyphFace, held.font, held.ids[glyph.index]);
        xobjects_.insert(form);
        const QPointF position = held.positions[glyph.index];
        const double scale = held.size / fonts_.unitsPerEm(glyphFace);
        out_ += "q ";
        number(out_, scale * piece.stretch, 6);
        out_ += "0 0 ";
        number(out_, scale, 6);
        number(out_, item.origin.x() + piece.x + piece.stretch * position.x());
        number(out_, item.origin.y() + position.y());
        out_ += "cm /X" + std::to_string(form) + " Do Q\n";
    }
    if (item.clip) {
        out_ += "Q\n";
        fillColour_ = saved;
        rise_ = savedRise;
        renderMode_ = savedMode;
    }
}

} // namespace mervane::pdf
