#include "render/FreeTypeFont.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_GLYPH_H
#include FT_MODULE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "model/Error.h"

// Every number below is computed the way Qt 6.4's QFontEngineFT and
// QFontEngine compute it (qfontengine_ft.cpp, qfontengine.cpp, qfixed_p.h),
// down to the integer types it passes through: a page laid out with these
// measures must break and place its text exactly where Qt's would.

namespace mervane {

namespace {

// FreeType's 26.6 fixed point, as Qt rounds it.
constexpr int floor26(int x) { return x & -64; }
constexpr int ceil26(int x) { return (x + 63) & -64; }
constexpr int trunc26(int x) { return x >> 6; }

// Qt's qRound() on x86-64.
int qtRound(double d) { return int(d + std::copysign(0.5, d)); }

// QFixed::fromReal(r) / QFixed(divisor): truncated to 1/64, then divided with
// rounding to the nearest 1/64.
int qtFixedRatio(double r, int divisor)
{
    qint64 a = int(r * 64.0);
    qint64 b = qint64(divisor) * 64;
    bool negative = false;
    if (a < 0) {
        a = -a;
        negative = true;
    }
    if (b < 0) {
        b = -b;
        negative = !negative;
    }
    const int result = int(((a << 6) + (b >> 1)) / b);
    return negative ? -result : result;
}

qint16 bigEndian16(const QByteArray& data, int at)
{
    return qint16(quint16(quint8(data[at])) << 8 | quint8(data[at + 1]));
}

std::string fileNameOf(const QString& file) { return QFileInfo(file).fileName().toStdString(); }

} // namespace

// One file's FreeType face, shared by all its sizes. FreeType's objects are not
// thread-safe: everything that touches the face, its sizes or the glyph slot
// holds `mutex`.
struct FreeTypeFont::Face {
    std::mutex mutex;
    QString file;
    FT_Face face = nullptr;
    QString family;
    QString style;
};

std::shared_ptr<const FreeTypeFont> FreeTypeFont::open(const QString& file, double pixelSize)
{
    // Qt's own size in 26.6 is an int: a size past it, or none at all, is no
    // size for a font. Checked first: a NaN would find any size in the map.
    if (!std::isfinite(pixelSize) || pixelSize <= 0 || pixelSize * 64 >= double(std::numeric_limits<int>::max()))
        throw Error("Font size " + QString::number(pixelSize).toStdString() + " pixels cannot be used with "
                    + fileNameOf(file));

    // One FreeType library for the process, and every face and size opened.
    // Never destroyed: a font kept by some other static object could
    // otherwise be used after its face was freed at exit.
    struct Registry {
        std::mutex mutex;
        FT_Library library = nullptr;
        std::map<QString, std::shared_ptr<Face>> faces;
        std::map<std::pair<QString, double>, std::shared_ptr<const FreeTypeFont>> fonts;
    };
    static Registry* const registry = new Registry;
    Registry& r = *registry;
    const std::lock_guard lock(r.mutex);
    const auto key = std::make_pair(file, pixelSize);
    if (const auto found = r.fonts.find(key); found != r.fonts.end())
        return found->second;

    if (!r.library) {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            throw Error("Font file " + fileNameOf(file) + " could not be loaded ("
                        + QDir::toNativeSeparators(file).toStdString() + ")");
        // Qt turns stem darkening on for CFF outlines; it changes their
        // measures, so it is on here too.
        FT_Bool noStemDarkening = false;
        FT_Property_Set(library, "cff", "no-stem-darkening", &noStemDarkening);
        r.library = library;
    }

    std::shared_ptr<Face>& face = r.faces[file];
    if (!face) {
        FT_Face ftFace = nullptr;
        const bool opened = FT_New_Face(r.library, QFile::encodeName(file).constData(), 0, &ftFace) == 0;
        // Qt sizes a face without outlines to its bitmaps' sizes: nothing here
        // would measure it as Qt does.
        if (!opened || !FT_IS_SCALABLE(ftFace)) {
            if (opened)
                FT_Done_Face(ftFace);
            r.faces.erase(file);
            throw Error("Font file " + fileNameOf(file) + " could not be loaded ("
                        + QDir::toNativeSeparators(file).toStdString() + ")");
        }
        face = std::make_shared<Face>();
        face->file = file;
        face->face = ftFace;
        // The names as Qt's engine reports them for a font made from a file.
        face->family = QString::fromLatin1(ftFace->family_name);
        face->style = QString::fromUtf8(ftFace->style_name);
    }

    std::shared_ptr<const FreeTypeFont> font(new FreeTypeFont(face, pixelSize));
    r.fonts.emplace(key, font);
    return font;
}

FreeTypeFont::FreeTypeFont(std::shared_ptr<Face> face, double pixelSize) : face_(std::move(face)), pixelSize_(pixelSize)
{
    const std::lock_guard lock(face_->mutex);
    FT_Face ft = face_->face;
    FT_Size size = nullptr;
    if (FT_New_Size(ft, &size) != 0)
        throw Error("Font size " + QString::number(pixelSize).toStdString() + " pixels cannot be used with "
                    + fileNameOf(face_->file));
    FT_Activate_Size(size);
    // Qt asks for the size in 26.6 at 72 dpi, as wide as it is high (the page
    // draws its calibrated widths as a transform, never through the font).
    const int ysize = qtRound(pixelSize * 64);
    if (FT_Set_Char_Size(ft, ysize, ysize, 0, 0) != 0) {
        FT_Done_Size(size);
        throw Error("Font size " + QString::number(pixelSize).toStdString() + " pixels cannot be used with "
                    + fileNameOf(face_->file));
    }
    size_ = size;
    glyphCount_ = quint32(ft->num_glyphs);
    glyphs_ = std::make_unique<Glyph[]>(glyphCount_);

    // The ascent: the size's own, unless the file has no bitmaps, where the
    // hhea table's and then the OS/2 table's (typographic if the font says
    // to use them, else Windows') take its place, scaled without rounding.
    int ascent = int(ft->size->metrics.ascender);
    const auto table = [ft](FT_ULong tag) {
        FT_ULong length = 0;
        QByteArray data;
        if (FT_IS_SFNT(ft) && FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) == 0 && length > 0) {
            data.resize(qsizetype(length));
            if (FT_Load_Sfnt_Table(ft, tag, 0, reinterpret_cast<FT_Byte*>(data.data()), &length) != 0)
                data.clear();
        }
        return data;
    };
    const auto hasTable = [ft](FT_ULong tag) {
        FT_ULong length = 0;
        return FT_IS_SFNT(ft) && FT_Load_Sfnt_Table(ft, tag, 0, nullptr, &length) == 0 && length > 0;
    };
    const bool bitmaps = hasTable(FT_MAKE_TAG('E', 'B', 'L', 'C')) || hasTable(FT_MAKE_TAG('C', 'B', 'L', 'C'))
                         || hasTable(FT_MAKE_TAG('b', 'd', 'a', 't'));
    if (!bitmaps) {
        const int unitsPerEm = ft->units_per_EM;
        const QByteArray hhea = table(TTAG_hhea);
        if (hhea.size() >= 10) {
            const qint16 hheaAscent = bigEndian16(hhea, 4);
            if (hheaAscent != 0 || bigEndian16(hhea, 6) != 0)
                ascent = qtFixedRatio(hheaAscent * pixelSize, unitsPerEm);
        }
        const QByteArray os2 = table(TTAG_OS2);
        if (os2.size() >= 78) {
            constexpr quint16 kUseTypoMetrics = 0x80;
            const quint16 fsSelection = quint16(bigEndian16(os2, 62));
            if (fsSelection & kUseTypoMetrics) {
                const qint16 typoAscent = bigEndian16(os2, 68);
                if (typoAscent != 0 || bigEndian16(os2, 70) != 0)
                    ascent = qtFixedRatio(typoAscent * pixelSize, unitsPerEm);
            } else {
                const quint16 winAscent = quint16(bigEndian16(os2, 74));
                if (winAscent != 0 || bigEndian16(os2, 76) != 0)
                    ascent = qtFixedRatio(winAscent * pixelSize, unitsPerEm);
            }
        }
    }
    ascent_ = ascent / 64.0;
}

FreeTypeFont::~FreeTypeFont()
{
    if (!size_)
        return;
    const std::lock_guard lock(face_->mutex);
    FT_Done_Size(size_);
}

QString FreeTypeFont::file() const { return face_->file; }

QString FreeTypeFont::familyName() const { return face_->family; }

QString FreeTypeFont::styleName() const { return face_->style; }

QRectF FreeTypeFont::boundingRect(quint32 id) const
{
    const Glyph& g = glyph(id);
    return QRectF(g.left, -g.top, g.width, g.height);
}

double FreeTypeFont::advance(quint32 id) const { return glyph(id).advance / 64.0; }

QByteArray FreeTypeFont::fontTable(const char* tag) const
{
    QByteArray data;
    if (!tag || qstrlen(tag) < 4)
        return data;
    const FT_ULong ftTag = FT_MAKE_TAG(quint8(tag[0]), quint8(tag[1]), quint8(tag[2]), quint8(tag[3]));
    const std::lock_guard lock(face_->mutex);
    FT_Face ft = face_->face;
    FT_ULong length = 0;
    if (!FT_IS_SFNT(ft) || FT_Load_Sfnt_Table(ft, ftTag, 0, nullptr, &length) != 0 || length == 0)
        return data;
    data.resize(qsizetype(length));
    if (FT_Load_Sfnt_Table(ft, ftTag, 0, reinterpret_cast<FT_Byte*>(data.data()), &length) != 0)
        data.clear();
    return data;
}

const FreeTypeFont::Glyph& FreeTypeFont::glyph(quint32 id) const
{
    static const Glyph none;
    if (id >= glyphCount_)
        return none; // Qt's engine fails to load it and measures it empty
    Glyph& g = glyphs_[id];
    if (!g.known.load(std::memory_order_acquire)) {
        const std::lock_guard lock(face_->mutex);
        if (!g.known.load(std::memory_order_relaxed)) {
            measure(id, g);
            g.known.store(true, std::memory_order_release);
        }
    }
    return g;
}

void FreeTypeFont::measure(quint32 id, Glyph& out) const
{
    FT_Face ft = face_->face;
    FT_Activate_Size(size_);
    FT_Set_Transform(ft, nullptr, nullptr);

    // Unhinted, outlines rather than any embedded bitmap, and the advance from
    // the glyph's own metrics.
    FT_Int32 flags = FT_LOAD_DEFAULT | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
    FT_Error error = FT_Load_Glyph(ft, id, flags);
    if (error) {
        flags &= ~FT_LOAD_NO_BITMAP;
        error = FT_Load_Glyph(ft, id, flags);
    }
    if (error) {
        out.left = out.top = out.width = out.height = out.advance = 0;
        return;
    }

    FT_GlyphSlot slot = ft->glyph;

    const int linearAdvance = int(slot->linearHoriAdvance >> 10);
    int left = int(slot->metrics.horiBearingX);
    int right = int(slot->metrics.horiBearingX + slot->metrics.width);
    int top = int(slot->metrics.horiBearingY);
    int bottom = int(slot->metrics.horiBearingY - slot->metrics.height);
    left = floor26(left);
    right = ceil26(right);
    bottom = floor26(bottom);
    top = ceil26(top);

    // Qt keeps a glyph's measures in shorts and bytes. One that does not fit
    // is measured again from the slot as it is.
    const auto width = quint16(trunc26(right - left));
    const auto height = quint16(trunc26(top - bottom));
    if (width > 0xFF || height > 0xFF || linearAdvance > 0x7FFF) {
        const int slotLeft = floor26(int(slot->metrics.horiBearingX));
        const int slotRight = ceil26(int(slot->metrics.horiBearingX + slot->metrics.width));
        const int slotTop = ceil26(int(slot->metrics.horiBearingY));
        const int slotBottom = floor26(int(slot->metrics.horiBearingY - slot->metrics.height));
        out.left = trunc26(slotLeft);
        out.top = trunc26(slotTop);
        out.width = trunc26(slotRight - slotLeft);
        out.height = trunc26(slotTop - slotBottom);
        out.advance = int(slot->linearHoriAdvance >> 10);
        return;
    }
    out.left = qint16(trunc26(left));
    out.top = qint16(trunc26(top));
    out.width = width;
    out.height = height;
    out.advance = qint16(linearAdvance);
}

} // namespace mervane
