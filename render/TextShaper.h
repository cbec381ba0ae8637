#pragma once
#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QTextLayout>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct hb_font_t;
struct hb_buffer_t;
struct hb_glyph_extents_t;

namespace mervane {

// One line of text set in one font file by HarfBuzz. The page never wraps, so
// the general text layout's line breaking (a dictionary walk for Thai) and its
// font merging are work it does not need: this is most of the cost of a page
// drawn the first time.
//
// Thai marks are kept within one em above the baseline, where the page's
// original font kept them: the substitutes stack a tone mark over an upper
// vowel up to 1.2 em, into the letters of the line above, which stands only a
// little more than an em higher. Such a stack is drawn smaller and lower, its
// marks each about their own centre; everything else is as HarfBuzz set it.
class TextShaper {
public:
    struct Line {
        // Glyphs placed from the pen's start on the baseline: the text at the
        // font's size, then any stacks drawn smaller, one run per size.
        QList<QGlyphRun> runs;
        // For each glyph of each run, the byte in the UTF-8 text where the
        // grapheme it belongs to starts.
        QList<QList<int>> clusters;
        double advance = 0; // device units
    };

    TextShaper() = default;
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;
    ~TextShaper();

    // `font` is the face as the font database has it (loaded from fontFile), so
    // that a PDF embeds the file; pixelSize is its size on the device. Empty
    // when the file lacks a glyph for some character: the caller then takes
    // the general layout, which can fall back to another font.
    std::optional<Line> shape(const QString& fontFile, const QFont& font, double pixelSize, const std::string& utf8);

private:
    struct Face {
        hb_font_t* font = nullptr;
        double unitsPerEm = 0;
        // Each glyph's ink as asked for the first time, by glyph id: a month's
        // pages ask for the same few hundred glyphs a quarter of a million
        // times, and HarfBuzz works each one out anew.
        // (x bearing, y bearing, width, height, as HarfBuzz has them)
        std::vector<std::array<qint32, 4>> extents;
        std::vector<bool> extentsKnown;
    };
    struct Placed;
    Face& face(const QString& fontFile);
    static hb_glyph_extents_t extents(Face& f, quint32 glyph);
    void compactStacks(const Face& f, QList<Placed>& glyphs) const;
    const QRawFont& rawFont(const QFont& font, double pixelSize);

    QHash<QString, Face> faces_;
    // By the font itself: its key() text, built at every text shaped, took a
    // twentieth of a batch's time.
    QHash<std::pair<QFont, double>, QRawFont> rawFonts_;
    hb_buffer_t* buffer_ = nullptr;
};

// Lays `layout` out the way the page draws a text that HarfBuzz alone cannot:
// one line, never wrapped, in design metrics. Returns that line.
QTextLine LayOutSingleLine(QTextLayout& layout);

} // namespace mervane
