#include "render/TextShaper.h"

#include <QFile>
#include <hb-aat.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>

#include "model/Error.h"
#include "render/FreeTypeFont.h"
#include "render/PageFontFiles.h"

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
// Words kept per font file before the store starts over, so that a batch of
// any length holds no more than about a megabyte of them.
constexpr std::size_t kMaxWords = 4096;
// Texts of more than one word a font sets whole before it puts them
// together from words.
constexpr unsigned kWholeTextsFirst = 64;

// The characters of texts put together from words: the page's values are
// Thai and printable ASCII. Texts with anything else (controls, joiners,
// other scripts and their marks) are shaped whole.
bool wordCharacter(hb_codepoint_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0x0E01 && c <= 0x0E3A) || (c >= 0x0E3F && c <= 0x0E5B);
}

// Thai characters HarfBuzz joins to the grapheme before them, even a space:
// the vowels and marks above and below the letter, and SARA AM, whose
// nikhahit it moves back over the tone marks. A word never starts with one.
bool joinsPrevious(hb_codepoint_t c)
{
    return c == 0x0E31 || (c >= 0x0E33 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
}

// Reads a font table's big-endian numbers; a read past its end reads 0 and
// marks the table as bad.
class TableReader {
public:
    explicit TableReader(hb_blob_t* blob)
        : data_(reinterpret_cast<const unsigned char*>(hb_blob_get_data(blob, &size_)))
    {}
    bool empty() const { return size_ == 0; }
    bool bad() const { return bad_; }
    unsigned u16(std::size_t at)
    {
        if (at + 2 > size_) {
            bad_ = true;
            return 0;
        }
        return unsigned(data_[at] << 8 | data_[at + 1]);
    }
    std::size_t u32(std::size_t at) { return std::size_t(u16(at)) << 16 | u16(at + 2); }

private:
    unsigned size_ = 0;
    const unsigned char* data_ = nullptr;
    bool bad_ = false;
};

// Whether a class-based (chained) context subtable has a rule with class 0
// after its first glyph: class 0 is every glyph its class definition leaves
// out, the space among them, and HarfBuzz does not list those glyphs as ones
// the lookup looks at.
bool matchesClassZero(TableReader& table, std::size_t subtable, bool chained)
{
    const std::size_t sets = subtable + (chained ? 10 : 6);
    const unsigned setCount = table.u16(sets);
    for (unsigned k = 0; k < setCount && !table.bad(); ++k) {
        const unsigned setOffset = table.u16(sets + 2 + 2 * k);
        if (setOffset == 0)
            continue;
        const std::size_t set = subtable + setOffset;
        const unsigned ruleCount = table.u16(set);
        for (unsigned r = 0; r < ruleCount && !table.bad(); ++r) {
            std::size_t at = set + table.u16(set + 2 + 2 * r);
            // Backtrack, input and lookahead; a plain context has the input
            // alone, its count followed by that of its lookups. The input's
            // first glyph is in the coverage and not among the classes.
            for (int sequence = chained ? 0 : 1; sequence < (chained ? 3 : 2); ++sequence) {
                const bool input = sequence == 1;
                const unsigned count = table.u16(at);
                const unsigned classes = input ? std::max(count, 1u) - 1 : count;
                at += input && !chained ? 4 : 2;
                for (unsigned i = 0; i < classes; ++i)
                    if (table.u16(at + 2 * i) == 0)
                        return true;
                at += 2 * classes;
            }
        }
    }
    return false;
}

// Whether a lookup of a GSUB or GPOS table can reach across a space without
// the space among the glyphs HarfBuzz lists for it: by skipping base glyphs
// (then marks on both sides of a space match), or by a class-0 context. A
// table that cannot be read counts as reaching.
bool reachesUnlisted(hb_face_t* face, hb_tag_t tag)
{
    constexpr unsigned kIgnoreBaseGlyphs = 0x0002;
    const bool gsub = tag == HB_OT_TAG_GSUB;
    const unsigned extension = gsub ? 7 : 9, context = gsub ? 5 : 7, chainedContext = gsub ? 6 : 8;
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    TableReader table(blob);
    bool reaches = false;
    if (!table.empty()) {
        const std::size_t list = table.u16(8);
        const unsigned lookupCount = table.u16(list);
        for (unsigned i = 0; i < lookupCount && !reaches && !table.bad(); ++i) {
            const std::size_t lookup = list + table.u16(list + 2 + 2 * i);
            const unsigned type = table.u16(lookup);
            reaches = table.u16(lookup + 2) & kIgnoreBaseGlyphs;
            const unsigned subtableCount = table.u16(lookup + 4);
            for (unsigned s = 0; s < subtableCount && !reaches && !table.bad(); ++s) {
                std::size_t subtable = lookup + table.u16(lookup + 6 + 2 * s);
                unsigned subtableType = type;
                if (type == extension) {
                    subtableType = table.u16(subtable + 2);
                    subtable += table.u32(subtable + 4);
                }
                if ((subtableType == context || subtableType == chainedContext) && table.u16(subtable) == 2)
                    reaches = matchesClassZero(table, subtable, subtableType == chainedContext);
            }
        }
    }
    reaches = reaches || table.bad();
    hb_blob_destroy(blob);
    return reaches;
}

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

TextShaper::TextShaper() = default;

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

const std::shared_ptr<const GlyphFont>& TextShaper::glyphFont(const QString& fontFile, const PageFontKey& font,
                                                              double pixelSize)
{
    for (const SizedFont& sized : glyphFonts_)
        if (sized.pixelSize == pixelSize && sized.key == font)
            return sized.font;
    return glyphFonts_.push_back({font, pixelSize, PageGlyphFont(fontFile, font, pixelSize)}), glyphFonts_.back().font;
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

bool TextShaper::shapesWordsApart(const QString& fontFile) { return wordsApart(face(fontFile)); }

bool TextShaper::wordsApart(Face& f)
{
    if (f.wordsApart)
        return *f.wordsApart;
    hb_face_t* face = hb_font_get_face(f.font);
    hb_codepoint_t space = 0;
    // A space classed as a mark or a ligature is passed over by lookups that
    // skip those, which then reach across it. The old kern table and Apple's
    // tables are not read here for the space: a font with any of them is
    // shaped whole.
    const hb_ot_layout_glyph_class_t spaceClass = hb_font_get_nominal_glyph(f.font, ' ', &space)
                                                      ? hb_ot_layout_get_glyph_class(face, space)
                                                      : HB_OT_LAYOUT_GLYPH_CLASS_MARK;
    bool apart =
        (spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_BASE_GLYPH || spaceClass == HB_OT_LAYOUT_GLYPH_CLASS_UNCLASSIFIED)
        && !hb_aat_layout_has_substitution(face) && !hb_aat_layout_has_positioning(face)
        && !hb_aat_layout_has_tracking(face);
    if (apart) {
        hb_blob_t* kern = hb_face_reference_table(face, HB_TAG('k', 'e', 'r', 'n'));
        apart = hb_blob_get_length(kern) == 0;
        hb_blob_destroy(kern);
    }
    hb_set_t* glyphs = hb_set_create();
    for (const hb_tag_t table : {HB_OT_TAG_GSUB, HB_OT_TAG_GPOS}) {
        apart = apart && !reachesUnlisted(face, table);
        const unsigned lookups = apart ? hb_ot_layout_table_get_lookup_count(face, table) : 0;
        // Every glyph a lookup reads, changes or looks at around it.
        for (unsigned i = 0; i < lookups; ++i)
            hb_ot_layout_lookup_collect_glyphs(face, table, i, glyphs, glyphs, glyphs, glyphs);
    }
    apart = apart && !hb_set_has(glyphs, space);
    hb_set_destroy(glyphs);
    f.wordsApart = apart;
    return apart;
}

void TextShaper::readShaped(hb_buffer_t* buffer, std::vector<Shaped>& out)
{
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const std::size_t start = out.size();
    out.resize(start + count);
    for (unsigned i = 0; i < count; ++i)
        out[start + i] = {infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset,
                          positions[i].y_offset};
}

bool TextShaper::shapeByWords(Face& f, const std::string& utf8)
{
    // A word is a run of characters and the spaces after it; leading spaces
    // make one of their own.
    unsigned count = 0;
    const hb_glyph_info_t* chars = hb_buffer_get_glyph_infos(buffer_, &count);
    wordStarts_.clear();
    for (unsigned i = 0; i < count; ++i) {
        if (!wordCharacter(chars[i].codepoint))
            return false;
        if (i > 0 && chars[i - 1].codepoint == ' ' && chars[i].codepoint != ' ' && !joinsPrevious(chars[i].codepoint))
            wordStarts_.push_back(chars[i].cluster);
    }
    // One word is shaped whole: the renderer keeps whole texts' shapes. So
    // are a font's first texts: a single certificate's few would gain
    // nothing from words and pay for looking through the font's rules.
    if (wordStarts_.empty() || (!shapeWords_.has_value() && ++f.textsOfWords <= kWholeTextsFirst) || !wordsApart(f))
        return false;
    wordStarts_.insert(wordStarts_.begin(), 0);
    wordStarts_.push_back(quint32(utf8.size()));

    hb_segment_properties_t props;
    hb_buffer_get_segment_properties(buffer_, &props);
    if (f.wordCount >= kMaxWords) {
        f.words.clear();
        f.wordCount = 0;
    }
    const auto same = [&](const Words& w) {
        return w.script == quint32(props.script) && w.direction == int(props.direction) && w.language == props.language;
    };
    auto words = std::find_if(f.words.begin(), f.words.end(), same);
    if (words == f.words.end()) {
        f.words.push_back({quint32(props.script), int(props.direction), props.language, {}});
        words = std::prev(f.words.end());
    }

    for (std::size_t w = 0; w + 1 < wordStarts_.size(); ++w) {
        const quint32 start = wordStarts_[w];
        const std::string_view word(utf8.data() + start, wordStarts_[w + 1] - start);
        auto known = words->shaped.find(word);
        if (known == words->shaped.end()) {
            hb_buffer_clear_contents(buffer_);
            hb_buffer_add_utf8(buffer_, word.data(), int(word.size()), 0, int(word.size()));
            hb_buffer_set_segment_properties(buffer_, &props);
            hb_shape(f.font, buffer_, nullptr, 0);
            std::vector<Shaped> glyphs;
            readShaped(buffer_, glyphs);
            known = words->shaped.emplace(std::string(word), std::move(glyphs)).first;
            ++f.wordCount;
        }
        for (Shaped g : known->second) {
            g.cluster += start;
            shaped_.push_back(g);
        }
    }
    return true;
}

std::optional<TextShaper::Line> TextShaper::shape(const QString& fontFile, const PageFontKey& font, double pixelSize,
                                                  const std::string& utf8, bool keepMissing)
{
    Face& f = face(fontFile);
    if (!buffer_)
        buffer_ = hb_buffer_create();
    hb_buffer_clear_contents(buffer_);
    hb_buffer_add_utf8(buffer_, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(buffer_);
    shaped_.clear();
    if (!shapeWords_.value_or(true) || !shapeByWords(f, utf8)) {
        hb_shape(f.font, buffer_, nullptr, 0);
        readShaped(buffer_, shaped_);
    }

    placed_.clear();
    double pen = 0;
    for (const Shaped& s : shaped_) {
        if (s.glyph == 0 && !keepMissing)
            return std::nullopt;
        Placed& g = placed_.emplace_back();
        g.glyph = s.glyph;
        g.cluster = s.cluster;
        g.x = pen + s.xOffset;
        g.y = s.yOffset;
        g.mark = s.xAdvance == 0;
        g.ink = extents(f, g.glyph);
        pen += s.xAdvance;
    }
    compactStacks(f, placed_);

    // One run per size, the text's own first.
    const double scale = pixelSize / f.unitsPerEm;
    sizes_.clear();
    for (const Placed& g : placed_)
        if (std::find(sizes_.begin(), sizes_.end(), g.scale) == sizes_.end())
            sizes_.push_back(g.scale);
    std::sort(sizes_.begin(), sizes_.end(), std::greater<>());
    Line line;
    line.runs.reserve(qsizetype(sizes_.size()));
    line.clusters.reserve(qsizetype(sizes_.size()));
    for (const double size : sizes_) {
        const auto sized = [size](const Placed& g) { return g.scale == size; };
        const qsizetype count = sizes_.size() == 1 ? qsizetype(placed_.size())
                                                   : qsizetype(std::count_if(placed_.begin(), placed_.end(), sized));
        QList<quint32> glyphs(count);
        QList<QPointF> places(count);
        QList<int> clusters(count);
        quint32* glyph = glyphs.data();
        QPointF* place = places.data();
        int* cluster = clusters.data();
        for (const Placed& g : placed_) {
            if (!sized(g))
                continue;
            *glyph++ = g.glyph;
            *place++ = QPointF(g.x * scale, -g.y * scale);
            *cluster++ = int(g.cluster);
        }
        GlyphRun run;
        run.setFont(glyphFont(fontFile, font, pixelSize * size));
        run.setGlyphIndexes(glyphs);
        run.setPositions(places);
        line.runs.append(run);
        line.clusters.append(clusters);
    }
    line.advance = pen * scale;
    return line;
}

void TextShaper::compactStacks(const Face& f, std::vector<Placed>& glyphs)
{
    const double em = f.unitsPerEm;
    const double ceiling = kMarkCeiling * em;
    const double gap = kStackGap * em;
    std::vector<Placed*>& upper = upper_;
    for (std::size_t start = 0; start < glyphs.size();) {
        std::size_t end = start + 1;
        while (end < glyphs.size() && glyphs[end].cluster == glyphs[start].cluster)
            ++end;

        // The cluster's upper marks from the lowest up, and the consonant's top.
        upper.clear();
        double top = -1e9, baseTop = -1e9;
        for (std::size_t i = start; i < end; ++i) {
            Placed& g = glyphs[i];
            if (!g.mark)
                baseTop = std::max(baseTop, g.inkTop());
            else if (g.inkBottom() >= kUpperMarkFloor * em) {
                upper.push_back(&g);
                top = std::max(top, g.inkTop());
            }
        }
        start = end;
        if (upper.empty() || top <= ceiling)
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
        for (const Placed* g : upper)
            height += -double(g->ink.height);
        height += gap * double(upper.size() - 1);
        const double fitting = (ceiling - bottom) / height;
        const double scale = std::floor(std::min(1.0, fitting) / kScaleStep) * kScaleStep;
        for (Placed* g : upper) {
            const double centre = g->x + g->ink.x_bearing + g->ink.width / 2.0;
            g->scale = scale;
            g->x = centre - scale * (g->ink.x_bearing + g->ink.width / 2.0);
            g->y = bottom - scale * (g->ink.y_bearing + g->ink.height);
            bottom = g->inkTop() + scale * gap;
        }
    }
}

namespace {

// A page font measured from its file, as Qt's engine measures it, so that the
// page lays out the same with or without a GUI.
class FileFont final : public GlyphFont {
public:
    FileFont(std::shared_ptr<const FreeTypeFont> font, const PageFontKey& key) : font_(std::move(font)), key_(key) {}
    double pixelSize() const override { return font_->pixelSize(); }
    QRectF boundingRect(quint32 glyph) const override { return font_->boundingRect(glyph); }
    double advance(quint32 glyph) const override { return font_->advance(glyph); }
    QString familyName() const override { return font_->familyName(); }
    QString styleName() const override { return font_->styleName(); }
    QByteArray fontTable(const char* tag) const override { return font_->fontTable(tag); }
    QString file() const override { return font_->file(); }
    PageFontKey pageFont() const override { return key_; }

private:
    std::shared_ptr<const FreeTypeFont> font_;
    PageFontKey key_;
};

} // namespace

std::shared_ptr<const GlyphFont> PageGlyphFont(const QString& fontFile, const PageFontKey& font, double pixelSize)
{
    // The file as it is, which the PDF embeds: a screen's engine may draw a
    // style the page asks of it by making the face bolder or slanted, which
    // changes no glyph's place.
    return std::make_shared<FileFont>(FreeTypeFont::open(fontFile, pixelSize), font);
}

} // namespace mervane
