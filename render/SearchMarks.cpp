#include "render/SearchMarks.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "render/PageFonts.h"
#include "render/PageRenderer.h"
#include "render/TextShaper.h"

namespace mervane {

namespace {

constexpr double kMicronsPerInch = 25400;

// UTF-16 position of a byte offset into UTF-8 text.
int utf16Position(const std::string& text, std::size_t byte)
{
    return int(QString::fromUtf8(text.data(), qsizetype(std::min(byte, text.size()))).size());
}

} // namespace

QRectF MatchArea(const Page& page, const TextMatch& match, QPaintDevice* device)
{
    const PageElement& element = page.elements()[match.element];
    const std::string& text = page.textAt(match.element);
    const double scaleX = device->logicalDpiX() / kMicronsPerInch;
    const double scaleY = device->logicalDpiY() / kMicronsPerInch;

    // The same font, metrics and single unwrapped line as the page's text, so
    // that cursor positions fall between the glyphs as drawn, clusters of Thai
    // marks included.
    QTextLayout layout(QString::fromUtf8(text.data(), qsizetype(text.size())), PageFont(element), device);
    const QTextLine line = LayOutSingleLine(layout);
    double advance = line.horizontalAdvance();
    // A value too long for its place is drawn narrower: so are its marks.
    TextFitting fitting;
    if (element.fit.narrows()) {
        QRectF ink;
        for (const QGlyphRun& run : layout.glyphRuns())
            ink |= run.boundingRect();
        fitting = FitText(element, advance, ink.left(), ink.right(), device->logicalDpiX());
        advance *= fitting.scale;
    }

    const double boxLeft = (paper::kBandLeft + element.left) * scaleX;
    const double boxWidth = element.width * scaleX;
    double textLeft = boxLeft;
    if (element.align == Align::Centre)
        textLeft = boxLeft + (boxWidth - advance) / 2;
    else if (element.align == Align::Right)
        textLeft = boxLeft + boxWidth - advance;

    double left = textLeft + line.cursorToX(utf16Position(text, match.begin)) * fitting.scale;
    double right = textLeft + line.cursorToX(utf16Position(text, match.end)) * fitting.scale;
    if (left > right) // a right-to-left run; none on this page, but harmless
        std::swap(left, right);
    if (!element.autoSize || element.fit.narrows()) {
        const double cutLeft = element.fit.narrows() ? fitting.left : boxLeft;
        const double cutRight = element.fit.narrows() ? fitting.right : boxLeft + boxWidth;
        left = std::max(left, cutLeft);
        right = std::min(right, cutRight);
        if (right <= left)
            return {};
    }
    const double top = (element.bandTop() + element.top) * scaleY;
    return QRectF(left, top, right - left, element.height * scaleY);
}

void DrawMatchMarks(QPainter& painter, std::span<const QRectF> areas, std::optional<std::size_t> current)
{
    painter.save();
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (!areas[i].isEmpty())
            painter.fillRect(areas[i], i == current ? kCurrentMatchMark : kMatchMark);
    painter.restore();
}

} // namespace mervane
