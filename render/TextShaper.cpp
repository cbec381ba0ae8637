#include "render/TextShaper.h"

#include <QFile>
#include <QFontDatabase>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "model/Error.h"
#include "render/PageFonts.h"

namespace mervane {

namespace {

// In em: how high any mark may reach, where Tahoma's ascent ends; the gap a
// compacted stack keeps above its consonant and between its marks; and the
// height from which a mark counts as an upper one (Thai upper vowels and tone
// marks start above the consonants' tops, lower vowels hang below the line).
constexpr double kMarkCeiling = kTahomaAscentPerEm;
constexpr double kStackGap = 0.03;
constexpr double kUpperMarkFloor = 0.55;
// Stacks are drawn at a few sizes only, so that a page needs few font sizes.
constexpr double kScaleStep = 0.05;

} // namespace

struct TextShaper::Placed {
    quint32 glyph = 0;
    unsigned cluster = 0;
    double x = 0, y = 0; // pen position in font units, y up
    double scale = 1;
    bool mark = false; // no advance of its own
    hb_glyph_extents_t ink{};

    double inkBottom() const { return y + scale * (ink.y_bearing + ink.height); }
    double inkTop() const { return y + scale * ink.y_bearing; }
};

TextShaper::~TextShaper()
{
    for (const Face& f : std::as_const(faces_))
        hb_font_destroy(f.font);
    if (buffer_)
        hb_buffer_destroy(buffer_);
}

TextShaper::Face& TextShaper::face(const QString& fontFile)
{
    if (const auto found = faces_.find(fontFile); found != faces_.end())
        return *found;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(QFile::encodeName(fontFile).constData());
    if (!blob)
        throw Error("Font file " + fontFile.toStdString() + " could not be read");
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    Face f;
    f.unitsPerEm = hb_face_get_upem(hbFace);
    f.extents.resize(hb_face_get_glyph_count(hbFace));
    f.extentsKnown.resize(f.extents.size(), false);
    f.font = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    // Positions in the font's own units: unhinted, like the design metrics the
    // page is measured in.
    hb_font_set_scale(f.font, int(f.unitsPerEm), int(f.unitsPerEm));
    return *faces_.insert(fontFile, f);
}

const QRawFont& TextShaper::rawFont(const QFont& font, double pixelSize)
{
    const std::pair<QFont, double> key(font, pixelSize);
    if (const auto found = rawFonts_.constFind(key); found != rawFonts_.constEnd())
        return *found;
    // Taken from the font database's own face, so that the glyphs keep the
    // file's identity and a PDF embeds the font instead of outlines.
    QRawFont raw = QRawFont::fromFont(font, QFontDatabase::Any);
    raw.setPixelSize(pixelSize);
    return *rawFonts_.insert(key, raw);
}

hb_glyph_extents_t TextShaper::extents(Face& f, quint32 glyph)
{
    hb_glyph_extents_t ink{};
    if (glyph >= f.extents.size()) {
        hb_font_get_glyph_extents(f.font, glyph, &ink);
        return ink;
    }
    std::array<qint32, 4>& known = f.extents[glyph];
    if (!f.extentsKnown[glyph]) {
        hb_font_get_glyph_extents(f.font, glyph, &ink);
        known = {ink.x_bearing, ink.y_bearing, ink.width, ink.height};
        f.extentsKnown[glyph] = true;
    }
    return {known[0], known[1], known[2], known[3]};
}

std::optional<TextShaper::Line> TextShaper::shape(const QString& fontFile, const QFont& font, double pixelSize,
                                                  const std::string& utf8)
{
    Face& f = face(fontFile);
    if (!buffer_)
        buffer_ = hb_buffer_create();
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(buffer_);
    hb_shape(f.font, buffer_, nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);

    QList<Placed> placed;
    placed.reserve(count);
    double pen = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (infos[i].codepoint == 0)
            return std::nullopt;
        Placed g;
        g.glyph = infos[i].codepoint;
        g.cluster = infos[i].cluster;
        g.x = pen + positions[i].x_offset;
        g.y = positions[i].y_offset;
        g.mark = positions[i].x_advance == 0;
        g.ink = extents(f, g.glyph);
        placed.append(g);
        pen += positions[i].x_advance;
    }
    compactStacks(f, placed);

    // One run per size, the text's own first.
    const double scale = pixelSize / f.unitsPerEm;
    struct SizeRun {
        QList<quint32> glyphs;
        QList<QPointF> places;
        QList<int> clusters;
    };
    std::map<double, SizeRun> bySize;
    for (const Placed& g : std::as_const(placed)) {
        SizeRun& run = bySize[-g.scale];
        if (run.glyphs.isEmpty()) {
            run.glyphs.reserve(placed.size());
            run.places.reserve(placed.size());
            run.clusters.reserve(placed.size());
        }
        run.glyphs.append(g.glyph);
        run.places.append(QPointF(g.x * scale, -g.y * scale));
        run.clusters.append(int(g.cluster));
    }
    Line line;
    for (auto& [size, sized] : bySize) {
        QGlyphRun run;
        run.setRawFont(rawFont(font, pixelSize * -size));
        run.setGlyphIndexes(sized.glyphs);
        run.setPositions(sized.places);
        line.runs.append(run);
        line.clusters.append(sized.clusters);
    }
    line.advance = pen * scale;
    return line;
}

void TextShaper::compactStacks(const Face& f, QList<Placed>& glyphs) const
{
    const double em = f.unitsPerEm;
    const double ceiling = kMarkCeiling * em;
    const double gap = kStackGap * em;
    for (qsizetype start = 0; start < glyphs.size();) {
        qsizetype end = start + 1;
        while (end < glyphs.size() && glyphs[end].cluster == glyphs[start].cluster)
            ++end;

        // The cluster's upper marks from the lowest up, and the consonant's top.
        QList<Placed*> upper;
        double top = -1e9, baseTop = -1e9;
        for (qsizetype i = start; i < end; ++i) {
            Placed& g = glyphs[i];
            if (!g.mark)
                baseTop = std::max(baseTop, g.inkTop());
            else if (g.inkBottom() >= kUpperMarkFloor * em) {
                upper.append(&g);
                top = std::max(top, g.inkTop());
            }
        }
        start = end;
        if (upper.isEmpty() || top <= ceiling)
            continue;
        std::sort(upper.begin(), upper.end(),
                  [](const Placed* a, const Placed* b) { return a->inkBottom() < b->inkBottom(); });
        if (upper.size() == 1) {
            upper.front()->y -= top - ceiling;
            continue;
        }

        // The stack sits a gap above the consonant (or where it was, over a
        // tall one whose stem it clears) and shrinks until it fits.
        double bottom = upper.front()->inkBottom();
        if (baseTop > 0 && baseTop + gap < bottom)
            bottom = baseTop + gap;
        double height = 0;
        for (const Placed* g : std::as_const(upper))
            height += -double(g->ink.height);
        height += gap * (upper.size() - 1);
        const double fitting = (ceiling - bottom) / height;
        const double scale = std::floor(std::min(1.0, fitting) / kScaleStep) * kScaleStep;
        for (Placed* g : std::as_const(upper)) {
            const double centre = g->x + g->ink.x_bearing + g->ink.width / 2.0;
            g->scale = scale;
            g->x = centre - scale * (g->ink.x_bearing + g->ink.width / 2.0);
            g->y = bottom - scale * (g->ink.y_bearing + g->ink.height);
            bottom = g->inkTop() + scale * gap;
        }
    }
}

QTextLine LayOutSingleLine(QTextLayout& layout)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    return line;
}

} // namespace mervane
