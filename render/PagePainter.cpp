#include "render/PagePainter.h"

#include <QGlyphRun>
#include <QPaintDevice>
#include <QPen>

#include "render/PageFonts.h"

namespace mervane {

void RenderPage(QPainter& painter, PageRenderer& renderer, const Page& page)
{
    QPaintDevice* device = painter.device();
    DrawScene(painter, renderer.place(page, device->logicalDpiX(), device->logicalDpiY()));
}

namespace {

QColor qColour(const Colour& colour) { return QColor(colour.red, colour.green, colour.blue, colour.alpha); }

// A run as Qt's engine draws it: the same glyphs, positions and face.
QGlyphRun qtRun(const GlyphRun& run)
{
    QGlyphRun drawn;
    if (run.font())
        drawn.setRawFont(RawFontOf(*run.font()));
    drawn.setGlyphIndexes(run.glyphIndexes());
    drawn.setPositions(run.positions());
    return drawn;
}

// What the painter is set to while a scene is drawn. Each change of pen or
// transform costs a PDF page a block of state operators, so they change only
// when an item needs another.
struct PainterState {
    QTransform page;    // the caller's transform
    double stretch = 1; // horizontal scale now applied on top of it
    QColor textColour;  // invalid: the pen is not a text pen
};

void useStretch(QPainter& painter, PainterState& state, double stretch)
{
    if (stretch == state.stretch)
        return;
    painter.setWorldTransform(QTransform::fromScale(stretch, 1) * state.page);
    state.stretch = stretch;
}

void drawText(QPainter& painter, PainterState& state, const SceneText& text)
{
    const QColor colour = qColour(text.colour);
    if (colour != state.textColour) {
        painter.setPen(colour);
        state.textColour = colour;
    }
    if (text.clip) {
        useStretch(painter, state, 1);
        painter.save();
        painter.setClipRect(*text.clip, Qt::IntersectClip);
    }
    // Glyphs stay on their grid relative to each other wherever the text
    // starts, so a PDF still gets whole-number steps between them.
    for (const GlyphPiece& piece : text.shape->pieces) {
        useStretch(painter, state, piece.stretch);
        painter.drawGlyphRun(QPointF((text.origin.x() + piece.x) / piece.stretch, text.origin.y()), qtRun(piece.run));
    }
    if (text.clip) {
        painter.restore(); // back to the transform saved at stretch 1
        state.stretch = 1;
    }
}

void drawLine(QPainter& painter, const SceneLine& line)
{
    QPen pen(Qt::black, line.width, Qt::SolidLine, Qt::FlatCap);
    if (line.gap > 0)
        pen.setDashPattern({line.dash / line.width, line.gap / line.width});
    painter.setPen(pen);
    painter.drawLine(line.from, line.to);
    painter.setPen(Qt::NoPen);
}

} // namespace

void DrawScene(QPainter& painter, const PageScene& scene)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush());
    PainterState state{painter.worldTransform(), 1, QColor()};
    for (const SceneItem& item : scene.items) {
        if (const auto* text = std::get_if<SceneText>(&item.what)) {
            drawText(painter, state, *text);
            continue;
        }
        useStretch(painter, state, 1);
        if (const auto* fill = std::get_if<SceneFill>(&item.what)) {
            painter.fillRect(fill->rect, qColour(fill->colour));
        } else if (const auto* line = std::get_if<SceneLine>(&item.what)) {
            drawLine(painter, *line);
            state.textColour = QColor();
        } else if (const auto* ellipse = std::get_if<SceneEllipse>(&item.what)) {
            painter.setPen(ellipse->pen > 0 ? QPen(Qt::black, ellipse->pen) : QPen(Qt::NoPen));
            painter.setBrush(ellipse->fill.alpha != 0 ? QBrush(qColour(ellipse->fill)) : QBrush());
            painter.drawEllipse(ellipse->rect);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QBrush());
            state.textColour = QColor();
        }
    }
    painter.restore();
}

void renderPage(QPainter& painter, const Page& page)
{
    // Never destroyed: its cached glyph runs hold font engines, which must not
    // outlive the application object that a static's destructor runs after.
    static PageRenderer* const shared = new PageRenderer;
    RenderPage(painter, *shared, page);
}

void GeneratePage(QPainter& painter, Page& page, const PageStart& pageStart)
{
    PreparePage(page, pageStart);
    renderPage(painter, page);
}

} // namespace mervane
