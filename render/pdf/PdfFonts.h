#pragma once
#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "render/GlyphRun.h"

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace mervane::pdf {

class Deflater;

class PdfFile;

// A face's tables as the file needs them, fetched from the font engine once,
// on the thread that shapes the text: the engine is not for two threads at
// once, and the pages are written on a thread of their own. Never changed
// after, so that thread reads them freely.
struct FaceTables {
    FaceTables() = default;
    FaceTables(const FaceTables&) = delete;
    FaceTables& operator=(const FaceTables&) = delete;
    ~FaceTables();

    // The face's own glyph for a character, as the font engine maps it
    // (no-break space and tab fall back to the space); 0: none.
    quint32 glyphFor(char32_t character) const;

    QString family;
    QString name; // PostScript name
    double unitsPerEm = 1000;
    QByteArray head;
    QByteArray hhea;
    QByteArray hmtx;
    int longMetrics = 0;
    // The tables a reader draws the font from, each by its tag.
    std::vector<std::pair<const char*, QByteArray>> drawing;
    QByteArray cmap;
    hb_font_t* characters = nullptr; // over cmap alone
    // The font file, mapped, when the tables are read from it: the tables
    // above then point into it instead of holding copies.
    hb_blob_t* file = nullptr;
};

// The faces the pages' runs are drawn in, one FaceTables for each face
// however many sizes and runs show it. Used where the text is shaped.
class FaceCatalogue {
public:
    // `file`: the file whose failure a font that cannot be embedded is; none:
    // the failure is the font's alone.
    explicit FaceCatalogue(const PdfFile* file) : file_(file) {}

    // `file`: the file the font was loaded from, if known; its tables are
    // then read from it (when it is the font's file) rather than copied out
    // of the font engine. Throws mervane::Error naming the font when it has
    // no TrueType outlines.
    std::shared_ptr<const FaceTables> of(const std::shared_ptr<const GlyphFont>& font);

private:
    const PdfFile* file_;
    struct Known {
        std::shared_ptr<const GlyphFont> font; // kept, so that its address is not another's
        std::shared_ptr<const FaceTables> tables;
    };
    std::unordered_map<const GlyphFont*, Known> byFont_; // a cache in front of the identities
    QHash<QByteArray, std::shared_ptr<const FaceTables>> byIdentity_;
};

// The document's fonts: one embedded font per face, whatever the sizes it is
// drawn at, subset to the glyphs the pages used.
//
// Codes are our own, one per pair of glyph and the text it stands for, so
// that one glyph can carry different texts: the tone mark that is a cluster's
// last glyph in one place and carries nothing of its own in another. The
// ToUnicode map gives each code its text; CIDToGIDMap its glyph.
// A glyph's outline in font units, y down: moves, lines and cubic curves
// (each curve's two control points, then its end), each contour closed.
struct GlyphOutline {
    enum Kind : unsigned char { Move, Line, Curve };
    std::vector<std::pair<Kind, QPointF>> points;
};

class PdfFonts {
public:
    explicit PdfFonts(PdfFile& file);
    ~PdfFonts();
    PdfFonts(const PdfFonts&) = delete;
    PdfFonts& operator=(const PdfFonts&) = delete;

    // The face a run is drawn in, by its index; a new face gets its font's
    // object number now, so that pages refer to it before it is written.
    int face(const std::shared_ptr<const FaceTables>& tables);
    int objectId(int face) const { return faces_[std::size_t(face)].fontId; }
    // The code that shows `glyph` and stands for `text` (may be empty).
    quint16 code(int face, quint32 glyph, QStringView text);
    // The code's advance as the file gives it, thousandths of an em.
    int width(int face, quint16 code) const { return faces_[std::size_t(face)].widths[code]; }

    // A glyph as a form of its outline in font units (y down, from its
    // origin), for a glyph that must show but stand for no text; its object
    // number. Written the first time it is asked for.
    int outlineForm(int face, quint32 glyph);
    double unitsPerEm(int face) const { return faces_[std::size_t(face)].source->unitsPerEm; }

    // Writes every font, subset to what was used.
    void writeAll();

private:
    struct Face {
        std::shared_ptr<const FaceTables> source;
        int fontId = 0;
        QHash<QPair<quint32, QString>, quint16> codes;
        QHash<quint64, quint16> singleCodes; // by glyph and one UTF-16 unit, most of them
        std::vector<quint32> glyphs;         // by code; code 0 is .notdef
        std::vector<QString> texts;          // by code
        std::vector<int> widths;             // by code
        QHash<quint32, int> outlines;        // outline forms by glyph
        // The drawing tables as one face, for the outlines and the subset.
        hb_face_t* tables = nullptr;
        hb_font_t* drawn = nullptr;
    };
    // A face's subset, made apart from the file: on any thread, one face at
    // a time each.
    struct Subset {
        bool made = false;     // subset
        bool deflated = false; // and compressed
        std::string cidToGid;  // by code, two bytes each
        std::string font;      // the subset font file, deflated
        unsigned length = 0;   // before it was
    };
    static Subset subsetOf(Face& face, Deflater& deflater);
    static hb_face_t* tablesOf(Face& face);
    static GlyphOutline outlineOf(Face& face, quint32 glyph);
    void writeFace(Face& face, const Subset& subset);
    [[noreturn]] void fail(const QString& family, const char* why) const;

    PdfFile& file_;
    std::vector<Face> faces_;
    std::unordered_map<const FaceTables*, int> byTables_;
};

} // namespace mervane::pdf
