#pragma once
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "render/GlyphRun.h"

struct hb_font_t;
struct hb_buffer_t;
struct hb_glyph_extents_t;
struct hb_language_impl_t;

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
        QList<GlyphRun> runs;
        // For each glyph of each run, the byte in the UTF-8 text where the
        // grapheme it belongs to starts.
        QList<QList<int>> clusters;
        double advance = 0; // device units
    };

    TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;
    ~TextShaper();

    // `font` is which page font the file stands for, so that a back end with
    // a font engine of its own draws the same face; pixelSize is its size on
    // the device. Empty when the file lacks a glyph for some character,
    // unless keepMissing: the caller can then take a layout that falls back
    // to another font; with keepMissing the font's missing-glyph box stands
    // in, where no other font is to be had.
    std::optional<Line> shape(const QString& fontFile, const PageFontKey& font, double pixelSize,
                              const std::string& utf8, bool keepMissing = false);

    // Whether a text set in fontFile may be put together from its words, each
    // shaped once: true when the space takes part in none of the font's
    // substitutions, kerning or other layout rules, so that nothing the font
    // does reaches from one word into the next.
    bool shapesWordsApart(const QString& fontFile);
    // For tests: on, texts are put together from words from the first one;
    // off, every text is shaped whole, which the words' results are held to.
    void setShapeWords(bool on) { shapeWords_ = on; }

private:
    // HarfBuzz's output for one glyph, in font units: its cluster is the byte
    // where its grapheme starts.
    struct Shaped {
        quint32 glyph = 0;
        quint32 cluster = 0;
        qint32 xAdvance = 0, xOffset = 0, yOffset = 0;
    };
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    // Words with their following spaces, as shaped in one script, direction
    // and language: those of the whole text, which a word alone (digits, a
    // Latin name) would be guessed otherwise.
    struct Words {
        quint32 script = 0;
        int direction = 0;
        const hb_language_impl_t* language = nullptr;
        std::unordered_map<std::string, std::vector<Shaped>, TextHash, std::equal_to<>> shaped;
    };
    struct Face {
        hb_font_t* font = nullptr;
        double unitsPerEm = 0;
        // Each glyph's ink as asked for the first time, by glyph id: a month's
        // pages ask for the same few hundred glyphs a quarter of a million
        // times, and HarfBuzz works each one out anew.
        // (x bearing, y bearing, width, height, as HarfBuzz has them)
        std::vector<std::array<qint32, 4>> extents;
        std::vector<bool> extentsKnown;
        // A month's names and addresses are new texts made of the same few
        // hundred words (titles, บริษัท, จำกัด, roads, districts): shaping
        // them anew in every text took a sixth of a month's run.
        std::optional<bool> wordsApart; // decided when first needed
        std::vector<Words> words;
        std::size_t wordCount = 0;
        unsigned textsOfWords = 0;
    };
    struct Placed;
    Face& face(const QString& fontFile);
    static bool wordsApart(Face& f);
    bool shapeByWords(Face& f, const std::string& utf8);
    static void readShaped(hb_buffer_t* buffer, std::vector<Shaped>& out);
    static hb_glyph_extents_t extents(Face& f, quint32 glyph);
    void compactStacks(const Face& f, std::vector<Placed>& glyphs);
    const std::shared_ptr<const GlyphFont>& glyphFont(const QString& fontFile, const PageFontKey& font,
                                                      double pixelSize);

    QHash<QString, Face> faces_;
    // By the face and its size: looked up for every run shaped.
    struct SizedFont {
        PageFontKey key;
        double pixelSize;
        std::shared_ptr<const GlyphFont> font;
    };
    std::vector<SizedFont> glyphFonts_;
    hb_buffer_t* buffer_ = nullptr;
    std::optional<bool> shapeWords_;
    // The text being shaped: HarfBuzz's glyphs, where its words start, the
    // glyphs placed, a stack's upper marks and the sizes of its runs. Kept
    // from text to text, so that their memory is taken once.
    std::vector<Shaped> shaped_;
    std::vector<quint32> wordStarts_;
    std::vector<Placed> placed_;
    std::vector<Placed*> upper_;
    std::vector<double> sizes_;
};

// A page font's face from its file at pixelSize, measured without a GUI.
std::shared_ptr<const GlyphFont> PageGlyphFont(const QString& fontFile, const PageFontKey& font, double pixelSize);

} // namespace mervane
