#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "render/PageScene.h"

namespace mervane::pdf {

class PdfFonts;
class PlannedTexts;
struct PreparedText;
struct PlanGlyph;
struct ShownGlyph;

// Writes scene items as content-stream operators, in the scene's device
// units: the stream that holds them starts with a matrix from device units
// (y down) to points (y up).
class PdfContent {
public:
    PdfContent(std::string& out, PdfFonts& fonts, PlannedTexts& plans) : out_(out), fonts_(fonts), plans_(plans) {}

    // `text`: a text item's text as prepared (PdfTextPlans), needed for a
    // text item. `textFrom`: where the readers must take its text to start,
    // in device units (see TextStarts); NaN: where its first glyph is.
    void add(const SceneItem& item, const std::shared_ptr<const PreparedText>& text,
             double textFrom = std::numeric_limits<double>::quiet_NaN());
    // The faces the operators so far use, by index in PdfFonts.
    const std::set<int>& faces() const { return faces_; }
    // The forms they draw, by object number (named /X<number>).
    const std::set<int>& xobjects() const { return xobjects_; }

private:
    void fill(const SceneFill& fill);
    void ellipse(const SceneEllipse& ellipse);
    void line(const SceneLine& line);
    struct TextObject;
    void text(const SceneText& text, const std::shared_ptr<const PreparedText>& prepared, double textFrom);
    void show(TextObject& object, const ShownGlyph& shown);
    void setTextState(TextObject& object, bool invisible, double rise);
    void outline(const TextObject& object, const PlanGlyph& glyph);
    void setFill(const Colour& colour);
    void rectangle(const QRectF& rect);

    std::string& out_;
    PdfFonts& fonts_;
    PlannedTexts& plans_;
    std::set<int> faces_;
    std::set<int> xobjects_;
    std::optional<Colour> fillColour_; // not known in this stream
    bool strokeBlack_ = false;
    double lineWidth_ = -1;
    // The text rise, which lasts from one text object to the next; not
    // known at the start, where a form inherits the page's.
    double rise_ = std::numeric_limits<double>::quiet_NaN();
    int renderMode_ = -1; // the text rendering mode, as the rise
};

// Where the readers must take the text of a scene's item to start, in
// device units; NaN where its first glyph's place will do. Poppler puts a
// text that starts inside a letter of another on its line (a value written
// over a label's dots, a hair before the end of the label's words) into that
// line, and interleaves the two texts: the text starts past that letter.
// The scene's texts are sorted by baseline once, so that a page's items are
// not each compared with all the others.
class TextStarts {
public:
    // `texts`: the scene's text items as prepared, by item.
    TextStarts(const PageScene& scene, const std::vector<std::shared_ptr<const PreparedText>>& texts);
    double past(std::size_t index) const;

private:
    struct Placed {
        double y;
        std::size_t index;
    };
    const PageScene& scene_;
    const std::vector<std::shared_ptr<const PreparedText>>& texts_;
    std::vector<Placed> byBaseline_;
};

// Appends `matrix`'s scale from a scene's device units to points, y flipped.
void AppendDeviceMatrix(std::string& out, const PageScene& scene);

} // namespace mervane::pdf
