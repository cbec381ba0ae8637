#include "render/pdf/PdfFonts.h"

#include <QCryptographicHash>
#include <QFile>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "model/Error.h"
#include "render/pdf/PdfFile.h"

namespace mervane::pdf {

namespace {

quint16 u16(const QByteArray& table, int at)
{
    if (at + 2 > table.size())
        return 0;
    return quint16(quint8(table[at]) << 8 | quint8(table[at + 1]));
}

qint16 s16(const QByteArray& table, int at) { return qint16(u16(table, at)); }

// The tables a PDF reader draws a TrueType font from; layout tables are of no
// use once the glyphs are placed, and the character map is ours (ToUnicode).
constexpr const char* kTables[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "loca",
                                   "glyf", "cvt ", "fpgm", "prep", "post"};

// A PostScript name: letters and digits of the family and style.
QString postScriptName(const GlyphFont& font)
{
    QString name;
    for (const QChar c : font.familyName() + QLatin1Char('-') + font.styleName())
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-'))
            name += c;
    return name.isEmpty() ? QStringLiteral("Font") : name;
}

// Six capitals standing for the subset, as a reader expects before its name.
// They come from what the subset holds (its glyphs, each code's glyph and
// text), so that files merged into one never hold two different subsets
// under one name, and the same subset keeps its name from file to file.
std::string subsetTag(const QString& name, const std::vector<quint32>& glyphs, const std::vector<QString>& texts)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(name.toUtf8());
    for (std::size_t c = 0; c < glyphs.size(); ++c) {
        const quint32 glyph = glyphs[c];
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&glyph), sizeof glyph));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(texts[c].utf16()), texts[c].size() * 2));
        hash.addData(QByteArrayView("\0", 1));
    }
    const QByteArray digest = hash.result();
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | quint8(digest[i]);
    std::string tag;
    for (int i = 0; i < 6; ++i, value /= 26)
        tag += char('A' + value % 26);
    return tag;
}

// Points this close are one: a contour that ends a rounding away from its
// start ends on it, and a segment to where the pen already is adds nothing.
bool samePoint(const QPointF& a, const QPointF& b)
{
    const auto same = [](double p, double q) {
        return p == 0 || q == 0 ? std::abs(p - q) <= 1e-12
                                : std::abs(p - q) * 1e12 <= std::min(std::abs(p), std::abs(q));
    };
    return same(a.x(), b.x()) && same(a.y(), b.y());
}

// Collects HarfBuzz's drawing of a glyph: quadratic curves as cubic ones, each
// contour closed by a line back to its start where it does not end there.
struct OutlineBuilder {
    GlyphOutline outline{{{GlyphOutline::Move, QPointF(0, 0)}}};
    std::size_t contourStart = 0;
    bool needsMove = false;

    const QPointF& last() const { return outline.points.back().second; }
    void moveTo(const QPointF& p)
    {
        needsMove = false;
        if (outline.points.back().first == GlyphOutline::Move)
            outline.points.back().second = p;
        else
            outline.points.emplace_back(GlyphOutline::Move, p);
        contourStart = outline.points.size() - 1;
    }
    void startIfNeeded()
    {
        if (needsMove) {
            outline.points.emplace_back(GlyphOutline::Move, last());
            needsMove = false;
        }
    }
    void lineTo(const QPointF& p)
    {
        startIfNeeded();
        if (samePoint(p, last()))
            return;
        outline.points.emplace_back(GlyphOutline::Line, p);
    }
    void quadTo(const QPointF& c, const QPointF& e)
    {
        const QPointF previous = last();
        if (samePoint(previous, c) && samePoint(c, e))
            return;
        cubicTo(QPointF((previous.x() + 2 * c.x()) / 3, (previous.y() + 2 * c.y()) / 3),
                QPointF((e.x() + 2 * c.x()) / 3, (e.y() + 2 * c.y()) / 3), e);
    }
    void cubicTo(const QPointF& c1, const QPointF& c2, const QPointF& e)
    {
        startIfNeeded();
        if (samePoint(last(), c1) && samePoint(c1, c2) && samePoint(c2, e))
            return;
        outline.points.emplace_back(GlyphOutline::Curve, c1);
        outline.points.emplace_back(GlyphOutline::Curve, c2);
        outline.points.emplace_back(GlyphOutline::Curve, e);
    }
    void close()
    {
        if (outline.points.size() == 1 && outline.points.front().first == GlyphOutline::Move)
            return;
        needsMove = true;
        const QPointF first = outline.points[contourStart].second;
        QPointF& end = outline.points.back().second;
        if (first == end)
            return;
        if (samePoint(first, end))
            end = first;
        else
            outline.points.emplace_back(GlyphOutline::Line, first);
    }
};

// Where a cubic curve reaches furthest along one axis, besides its ends: the
// roots of its derivative within the curve.
template <typename Reach>
void curveExtrema(double p1, double p2, double p3, double p4, const Reach& reach)
{
    const auto isNull = [](double v) { return std::abs(v) <= 1e-12; };
    const double a = 3 * (-p1 + 3 * p2 - 3 * p3 + p4);
    const double b = 6 * (p1 - 2 * p2 + p3);
    const double c = 3 * (-p1 + p2);
    if (isNull(a)) {
        if (!isNull(b))
            reach(-c / b);
        return;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    const double reciprocal = 1 / (2 * a);
    reach((-b + root) * reciprocal);
    reach((-b - root) * reciprocal);
}

// The outline's bounds, curves by their extent rather than their control
// points.
QRectF boundsOf(const std::vector<std::pair<GlyphOutline::Kind, QPointF>>& points)
{
    double minX = points.front().second.x(), maxX = minX;
    double minY = points.front().second.y(), maxY = minY;
    const auto take = [&](const QPointF& p) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    };
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (points[i].first != GlyphOutline::Curve) {
            take(points[i].second);
            continue;
        }
        const QPointF p1 = points[i - 1].second, p2 = points[i].second, p3 = points[i + 1].second,
                      p4 = points[i + 2].second;
        take(p4);
        const auto at = [&](double t) {
            if (t < 0 || t > 1)
                return;
            const double u = 1 - t;
            const auto along = [&](double a, double b, double c, double d) {
                double ab = a * u + b * t, bc = b * u + c * t;
                const double cd = c * u + d * t;
                ab = ab * u + bc * t;
                bc = bc * u + cd * t;
                return ab * u + bc * t;
            };
            take(QPointF(along(p1.x(), p2.x(), p3.x(), p4.x()), along(p1.y(), p2.y(), p3.y(), p4.y())));
        };
        curveExtrema(p1.x(), p2.x(), p3.x(), p4.x(), at);
        curveExtrema(p1.y(), p2.y(), p3.y(), p4.y(), at);
        i += 2;
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

PdfFonts::PdfFonts(PdfFile& file) : file_(file) {}

PdfFonts::~PdfFonts()
{
    for (const Face& f : faces_) {
        hb_font_destroy(f.drawn);
        hb_face_destroy(f.tables);
    }
}

void PdfFonts::fail(const QString& family, const char* why) const
{
    file_.fail(QStringLiteral("The font ") + family + QLatin1Char(' ') + QString::fromUtf8(why));
}

FaceTables::~FaceTables()
{
    hb_font_destroy(characters);
    // The tables only point into the mapping; their own ends touch nothing.
    hb_blob_destroy(file);
}

quint32 FaceTables::glyphFor(char32_t character) const
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(characters, character, &glyph) && (character == 0xA0 || character == 0x9))
        hb_font_get_nominal_glyph(characters, 0x20, &glyph);
    return glyph;
}

namespace {

// The file's tables, mapped and never copied, when its header is the font's;
// false (and nothing kept) otherwise.
bool readFromFile(FaceTables& tables, const QString& path, const QByteArray& head)
{
    hb_blob_t* file = hb_blob_create_from_file_or_fail(QFile::encodeName(path).constData());
    if (!file)
        return false;
    hb_face_t* face = hb_face_create(file, 0);
    const auto table = [face](const char* tag) {
        hb_blob_t* blob = hb_face_reference_table(face, hb_tag_from_string(tag, 4));
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        // The face's table blobs are parts of the file's, which outlives them.
        QByteArray bytes = QByteArray::fromRawData(data, qsizetype(length));
        hb_blob_destroy(blob);
        return bytes;
    };
    const bool same = table("head") == head;
    if (same) {
        tables.hhea = table("hhea");
        tables.hmtx = table("hmtx");
        tables.cmap = table("cmap");
        tables.drawing.reserve(std::size(kTables));
        for (const char* tag : kTables)
            tables.drawing.emplace_back(tag, table(tag));
        tables.file = hb_blob_reference(file);
    }
    hb_face_destroy(face);
    hb_blob_destroy(file);
    return same;
}

} // namespace

std::shared_ptr<const FaceTables> FaceCatalogue::of(const std::shared_ptr<const GlyphFont>& measured)
{
    if (const auto found = byFont_.find(measured.get()); found != byFont_.end())
        return found->second.tables;
    const GlyphFont& font = *measured;
    const QString file = font.file();
    // Faces are told apart by their header (which holds the file's checksum)
    // and names: the same file at another size is the same face.
    const QByteArray head = font.fontTable("head");
    const QByteArray identity = head + font.familyName().toUtf8() + '\0' + font.styleName().toUtf8();
    std::shared_ptr<const FaceTables> tables = byIdentity_.value(identity);
    if (!tables) {
        auto made = std::make_shared<FaceTables>();
        made->family = font.familyName();
        made->name = postScriptName(font);
        made->unitsPerEm = std::max<quint16>(16, u16(head, 18));
        made->head = head;
        if (file.isEmpty() || !readFromFile(*made, file, head)) {
            made->hhea = font.fontTable("hhea");
            made->hmtx = font.fontTable("hmtx");
            made->cmap = font.fontTable("cmap");
            made->drawing.reserve(std::size(kTables));
            for (const char* tag : kTables)
                made->drawing.emplace_back(tag, font.fontTable(tag));
        }
        const auto glyf = std::find_if(made->drawing.begin(), made->drawing.end(),
                                       [](const auto& table) { return std::strcmp(table.first, "glyf") == 0; });
        if (glyf == made->drawing.end() || glyf->second.isEmpty()) {
            const QString why = QStringLiteral("The font ") + font.familyName()
                                + QStringLiteral(" has no TrueType outlines and cannot be embedded.");
            if (file_)
                file_->fail(why);
            throw Error(why.toStdString());
        }
        made->longMetrics = u16(made->hhea, 34);
        hb_face_t* characters = hb_face_builder_create();
        hb_blob_t* blob = hb_blob_create(made->cmap.constData(), unsigned(made->cmap.size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
        hb_face_builder_add_table(characters, HB_TAG('c', 'm', 'a', 'p'), blob);
        hb_blob_destroy(blob);
        made->characters = hb_font_create(characters);
        hb_face_destroy(characters);
        tables = std::move(made);
        byIdentity_.insert(identity, tables);
    }
    // A batch meets a few fonts per face, one per size.
    if (byFont_.size() > 1024)
        byFont_.clear();
    byFont_.emplace(measured.get(), Known{measured, tables});
    return tables;
}

int PdfFonts::face(const std::shared_ptr<const FaceTables>& tables)
{
    if (const auto found = byTables_.find(tables.get()); found != byTables_.end())
        return found->second;
    Face f;
    f.source = tables;
    f.fontId = file_.reserve();
    f.glyphs.push_back(0);
    f.texts.emplace_back();
    f.widths.push_back(0);
    const int index = int(faces_.size());
    faces_.push_back(std::move(f));
    byTables_.emplace(tables.get(), index);
    return index;
}

quint16 PdfFonts::code(int face, quint32 glyph, QStringView text)
{
    Face& f = faces_[std::size_t(face)];
    const quint64 single = quint64(glyph) << 16 | (text.size() == 1 ? text[0].unicode() : 0);
    if (text.size() == 1) {
        if (const auto found = f.singleCodes.constFind(single); found != f.singleCodes.constEnd())
            return *found;
    }
    const QPair<quint32, QString> key(glyph, text.toString());
    if (const auto found = f.codes.constFind(key); found != f.codes.constEnd())
        return *found;
    if (f.glyphs.size() > 0xFFFF)
        fail(f.source->family, "is used with more than 65535 different glyphs and texts.");
    const FaceTables& t = *f.source;
    const quint16 code = quint16(f.glyphs.size());
    const int metric = t.longMetrics > 0 ? std::min<int>(int(glyph), t.longMetrics - 1) : 0;
    f.glyphs.push_back(glyph);
    f.texts.push_back(key.second);
    f.widths.push_back(int(std::lround(u16(t.hmtx, metric * 4) * 1000.0 / t.unitsPerEm)));
    f.codes.insert(key, code);
    if (text.size() == 1)
        f.singleCodes.insert(single, code);
    return code;
}

int PdfFonts::outlineForm(int face, quint32 glyph)
{
    Face& f = faces_[std::size_t(face)];
    if (const auto found = f.outlines.constFind(glyph); found != f.outlines.constEnd())
        return *found;
    const GlyphOutline path = outlineOf(f, glyph);
    std::string content;
    const auto point = [&content](const QPointF& p) {
        AppendNumber(content, p.x(), 1);
        content += ' ';
        AppendNumber(content, p.y(), 1);
        content += ' ';
    };
    for (std::size_t i = 0; i < path.points.size(); ++i) {
        const auto& [kind, at] = path.points[i];
        switch (kind) {
        case GlyphOutline::Move:
            if (i > 0)
                content += "h ";
            point(at);
            content += "m\n";
            break;
        case GlyphOutline::Line:
            point(at);
            content += "l\n";
            break;
        case GlyphOutline::Curve:
            point(at);
            point(path.points[i + 1].second);
            point(path.points[i + 2].second);
            content += "c\n";
            i += 2;
            break;
        }
    }
    content += "h f*\n";
    const QRectF box = boundsOf(path.points).adjusted(-1, -1, 1, 1);
    std::string dictionary = "/Type/XObject/Subtype/Form/BBox[";
    for (const double v : {box.left(), box.top(), box.right(), box.bottom()}) {
        AppendNumber(dictionary, v, 1);
        dictionary += ' ';
    }
    dictionary += "]";
    const int id = file_.reserve();
    file_.writeStream(id, dictionary, content);
    f.outlines.insert(glyph, id);
    return id;
}

hb_face_t* PdfFonts::tablesOf(Face& f)
{
    // The face rebuilt from the tables Qt holds for it: a face Qt fell back to
    // is embedded and drawn the same way as the page's own fonts.
    if (f.tables)
        return f.tables;
    f.tables = hb_face_builder_create();
    for (const auto& [tag, bytes] : f.source->drawing) {
        if (bytes.isEmpty())
            continue;
        hb_blob_t* blob =
            hb_blob_create(bytes.constData(), unsigned(bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
        hb_face_builder_add_table(f.tables, hb_tag_from_string(tag, 4), blob);
        hb_blob_destroy(blob);
    }
    return f.tables;
}

// In font units, y down, unhinted: as the embedded font draws the glyph in
// any reader. (The font engine, asked at one pixel a unit, ran the font's
// hinting at that size, which moved some points by several units, and set up
// that size anew for every glyph.)
GlyphOutline PdfFonts::outlineOf(Face& f, quint32 glyph)
{
    if (!f.drawn) {
        f.drawn = hb_font_create(tablesOf(f));
        hb_font_set_scale(f.drawn, int(f.source->unitsPerEm), int(f.source->unitsPerEm));
    }
    static hb_draw_funcs_t* const funcs = [] {
        hb_draw_funcs_t* made = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(
            made,
            [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
                static_cast<OutlineBuilder*>(path)->moveTo({x, -y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(
            made,
            [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float x, float y, void*) {
                static_cast<OutlineBuilder*>(path)->lineTo({x, -y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(
            made,
            [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float cx, float cy, float x, float y, void*) {
                static_cast<OutlineBuilder*>(path)->quadTo({cx, -cy}, {x, -y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(
            made,
            [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, float c1x, float c1y, float c2x, float c2y, float x,
               float y, void*) {
                static_cast<OutlineBuilder*>(path)->cubicTo({c1x, -c1y}, {c2x, -c2y}, {x, -y});
            },
            nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(
            made,
            [](hb_draw_funcs_t*, void* path, hb_draw_state_t*, void*) { static_cast<OutlineBuilder*>(path)->close(); },
            nullptr, nullptr);
        hb_draw_funcs_make_immutable(made);
        return made;
    }();
    OutlineBuilder path;
    hb_font_get_glyph_shape(f.drawn, glyph, funcs, &path);
    return std::move(path.outline);
}

void PdfFonts::writeAll()
{
    // The subsets are independent of one another and most of what closing a
    // one-page file costs: a second thread makes some while this one makes
    // the others. They are written in order, so the file is the same.
    std::vector<Subset> subsets(faces_.size());
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failed;
    const auto make = [&] {
        Deflater deflater;
        for (std::size_t i = next++; i < faces_.size(); i = next++)
            subsets[i] = subsetOf(faces_[i], deflater);
    };
    std::thread helper;
    try {
        if (faces_.size() > 1)
            helper = std::thread([&] {
                try {
                    make();
                } catch (...) {
                    failed = std::current_exception();
                }
            });
    } catch (const std::system_error&) {
        // No thread to be had: this one makes them all.
    }
    try {
        make();
    } catch (...) {
        if (helper.joinable())
            helper.join();
        throw;
    }
    if (helper.joinable())
        helper.join();
    if (failed)
        std::rethrow_exception(failed);
    for (std::size_t i = 0; i < faces_.size(); ++i)
        writeFace(faces_[i], subsets[i]);
}

PdfFonts::Subset PdfFonts::subsetOf(Face& f, Deflater& deflater)
{
    Subset made;
    hb_face_t* const builder = tablesOf(f);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input) {
        // Hinting instructions are for pixels on a screen; a PDF reader sets
        // the outlines at the printer's or the zoom's resolution.
        hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
        hb_set_t* glyphSet = hb_subset_input_glyph_set(input);
        for (const quint32 glyph : f.glyphs)
            hb_set_add(glyphSet, glyph);
    }
    hb_subset_plan_t* plan = input ? hb_subset_plan_create_or_fail(builder, input) : nullptr;
    hb_face_t* subset = plan ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    if (subset) {
        const hb_map_t* newGlyphs = hb_subset_plan_old_to_new_glyph_mapping(plan);
        made.cidToGid.reserve(f.glyphs.size() * 2);
        for (const quint32 glyph : f.glyphs) {
            const hb_codepoint_t mapped = hb_map_get(newGlyphs, glyph);
            const unsigned gid = mapped == HB_MAP_VALUE_INVALID ? 0 : mapped;
            made.cidToGid += char(gid >> 8);
            made.cidToGid += char(gid & 0xFF);
        }
        hb_blob_t* fontBlob = hb_face_reference_blob(subset);
        const char* fontData = hb_blob_get_data(fontBlob, &made.length);
        made.made = true;
        made.deflated = deflater.deflate(std::string_view(fontData, made.length), made.font);
        hb_blob_destroy(fontBlob);
        hb_face_destroy(subset);
    }
    if (plan)
        hb_subset_plan_destroy(plan);
    if (input)
        hb_subset_input_destroy(input);
    return made;
}

void PdfFonts::writeFace(Face& f, const Subset& subset)
{
    if (!subset.made)
        fail(f.source->family, "could not be subset.");
    if (!subset.deflated)
        file_.fail(QStringLiteral("A stream could not be compressed."));
    const int fileId = file_.reserve();
    file_.writeDeflated(fileId, "/Length1 " + std::to_string(subset.length), subset.font);
    const std::string& cidToGid = subset.cidToGid;

    const int mapId = file_.reserve();
    file_.writeStream(mapId, "", cidToGid);

    // Each code's text; a code that stands for nothing maps to an empty
    // string, so that a reader adds nothing for it (its cluster's text is on
    // the cluster's first glyph and in the span's ActualText).
    std::string cmap = "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                       "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000><FFFF>\nendcodespacerange\n";
    const std::size_t codes = f.glyphs.size();
    for (std::size_t first = 1; first < codes; first += 100) {
        const std::size_t last = std::min(codes, first + 100);
        cmap += std::to_string(last - first) + " beginbfchar\n";
        for (std::size_t c = first; c < last; ++c) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%04X>", unsigned(c));
            cmap += hex;
            AppendUtf16Hex(cmap, f.texts[c], false);
            cmap += '\n';
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    const int toUnicodeId = file_.reserve();
    file_.writeStream(toUnicodeId, "", cmap);

    const QByteArray& head = f.source->head;
    const QByteArray& hhea = f.source->hhea;
    const double unitsPerEm = f.source->unitsPerEm;
    const auto em = [unitsPerEm](double units) { return std::to_string(std::lround(units * 1000 / unitsPerEm)); };
    const std::string name = "/" + subsetTag(f.source->name, f.glyphs, f.texts) + "+" + f.source->name.toStdString();
    const int descriptorId = file_.reserve();
    file_.writeObject(descriptorId, "<</Type/FontDescriptor/FontName" + name + "/Flags 4/FontBBox[" + em(s16(head, 36))
                                        + " " + em(s16(head, 38)) + " " + em(s16(head, 40)) + " " + em(s16(head, 42))
                                        + "]/ItalicAngle 0/Ascent " + em(s16(hhea, 4)) + "/Descent " + em(s16(hhea, 6))
                                        + "/CapHeight " + em(s16(hhea, 4)) + "/StemV 80/FontFile2 "
                                        + std::to_string(fileId) + " 0 R>>");

    std::string widths = "[1[";
    for (std::size_t c = 1; c < codes; ++c) {
        if (c > 1)
            widths += ' ';
        widths += std::to_string(f.widths[c]);
    }
    widths += "]]";
    const int cidFontId = file_.reserve();
    file_.writeObject(cidFontId, "<</Type/Font/Subtype/CIDFontType2/BaseFont" + name
                                     + "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                                       "/FontDescriptor "
                                     + std::to_string(descriptorId) + " 0 R/W" + (codes > 1 ? widths : "[]")
                                     + "/CIDToGIDMap " + std::to_string(mapId) + " 0 R>>");
    file_.writeObject(f.fontId, "<</Type/Font/Subtype/Type0/BaseFont" + name + "/Encoding/Identity-H/DescendantFonts["
                                    + std::to_string(cidFontId) + " 0 R]/ToUnicode " + std::to_string(toUnicodeId)
                                    + " 0 R>>");
}

} // namespace mervane::pdf
