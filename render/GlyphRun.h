#pragma once
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <memory>
#include <utility>

#include "page/Layout.h"

namespace mervane {

// Which of the page's fonts a face is: enough for a back end with a font
// engine of its own (the screen, the printer) to draw the same face.
struct PageFontKey {
    FontFace face = FontFace::None;
    bool bold = false;
    bool italic = false;
    bool operator==(const PageFontKey&) const = default;
};

// A face at one pixel size, as the page is measured in: unhinted, so that
// widths do not depend on the output's resolution. The page's own fonts are
// measured from their files without a GUI; a face a fallback layout chose is
// measured by the engine that chose it.
class GlyphFont {
public:
    virtual ~GlyphFont() = default;
    virtual double pixelSize() const = 0;
    // The glyph's ink from its origin on the baseline, y down, on whole
    // pixels.
    virtual QRectF boundingRect(quint32 glyph) const = 0;
    virtual double advance(quint32 glyph) const = 0;
    virtual QString familyName() const = 0;
    virtual QString styleName() const = 0;
    virtual QByteArray fontTable(const char* tag) const = 0;
    // The file the face comes from; empty when it is not the page's.
    virtual QString file() const { return {}; }
    // The page font it is; FontFace::None for a face a fallback layout chose.
    virtual PageFontKey pageFont() const { return {}; }
};

// Glyphs of one face, placed from a common origin on the baseline.
class GlyphRun {
public:
    const std::shared_ptr<const GlyphFont>& font() const { return font_; }
    void setFont(std::shared_ptr<const GlyphFont> font) { font_ = std::move(font); }
    const QList<quint32>& glyphIndexes() const { return glyphs_; }
    void setGlyphIndexes(QList<quint32> glyphs) { glyphs_ = std::move(glyphs); }
    const QList<QPointF>& positions() const { return positions_; }
    void setPositions(QList<QPointF> positions) { positions_ = std::move(positions); }

    // The union of the glyphs' ink boxes where they are placed; empty without
    // a font or glyphs.
    QRectF boundingRect() const
    {
        if (!font_)
            return {};
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        const qsizetype n = std::min(glyphs_.size(), positions_.size());
        for (qsizetype i = 0; i < n; ++i) {
            const QRectF ink = font_->boundingRect(glyphs_[i]).translated(positions_[i]);
            if (i == 0) {
                minX = ink.left();
                minY = ink.top();
                maxX = ink.right();
                maxY = ink.bottom();
            } else {
                minX = std::min(ink.left(), minX);
                minY = std::min(ink.top(), minY);
                maxX = std::max(ink.right(), maxX);
                maxY = std::max(ink.bottom(), maxY);
            }
        }
        return QRectF(QPointF(minX, minY), QPointF(maxX, maxY));
    }

private:
    std::shared_ptr<const GlyphFont> font_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

} // namespace mervane
