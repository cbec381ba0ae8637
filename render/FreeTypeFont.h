#pragma once
#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

struct FT_SizeRec_;

namespace mervane {

// One font file at one pixel size, unhinted, measured exactly as Qt's FreeType
// engine (Qt 6.4, a font with QFont::PreferNoHinting) measures it, but with
// Qt Core and FreeType alone: a PDF can then be laid out by a process without
// Qt Gui and still come out the same as the screen and the printer, which
// draw with Qt.
//
// Every method may be called from several threads at once. A glyph is
// measured once per size and then read from a table by its id.
class FreeTypeFont {
public:
    // The font in `file` at `pixelSize`. Throws mervane::Error "Font file
    // <file name> could not be loaded (<path>)" if FreeType cannot read it as
    // a scalable font, and "Font size <size> pixels cannot be used with <file
    // name>" for a size that is not a positive number FreeType can scale to.
    // The file is opened once per process; each size is made once and kept
    // for the process, so the same arguments give the same object. A style
    // the engine would make up for a face (bold of a regular file, a slant
    // of an upright one) is not: the page takes every style from a file.
    static std::shared_ptr<const FreeTypeFont> open(const QString& file, double pixelSize);

    FreeTypeFont(const FreeTypeFont&) = delete;
    FreeTypeFont& operator=(const FreeTypeFont&) = delete;
    ~FreeTypeFont();

    QString file() const;
    double pixelSize() const { return pixelSize_; }
    // Glyph ids run from 0 to glyphCount() - 1; any other id measures empty.
    quint32 glyphCount() const { return glyphCount_; }

    // A glyph's ink in whole pixels from the pen, y down: QRawFont::boundingRect().
    QRectF boundingRect(quint32 glyph) const;
    // Its design advance in 1/64 pixels: QRawFont::advancesForGlyphIndexes().
    double advance(quint32 glyph) const;
    // QRawFont::ascent(): from the OS/2 or hhea table, not rounded.
    double ascent() const { return ascent_; }
    QString familyName() const;
    QString styleName() const;
    // The table as stored in the file, empty if it has none: QRawFont::fontTable().
    QByteArray fontTable(const char* tag) const;

private:
    struct Face;
    // One glyph's measures, written once under the face's lock and published
    // by `known`.
    struct Glyph {
        std::atomic<bool> known{false};
        qint32 left = 0, top = 0, width = 0, height = 0; // pixels, y up
        qint32 advance = 0;                              // 1/64 pixel
    };

    FreeTypeFont(std::shared_ptr<Face> face, double pixelSize);
    const Glyph& glyph(quint32 id) const;
    void measure(quint32 id, Glyph& out) const;

    std::shared_ptr<Face> face_;
    FT_SizeRec_* size_ = nullptr;
    double pixelSize_ = 0;
    double ascent_ = 0;
    quint32 glyphCount_ = 0;
    std::unique_ptr<Glyph[]> glyphs_;
};

} // namespace mervane
