#pragma once
#include <QPainter>

#include "page/Layout.h"
#include "render/PageRenderer.h"
#include "render/PageScene.h"

namespace mervane {

// The QPainter back end: draws a scene on the painter's device, whose origin
// must be the paper's corner and whose resolution the scene was placed for. A
// transform the caller set applies on top. Glyphs are drawn by Qt's engine
// from the same faces the page was measured with.
void DrawScene(QPainter& painter, const PageScene& scene);

// The page placed for the painter's device by `renderer`, and drawn.
void RenderPage(QPainter& painter, PageRenderer& renderer, const Page& page);

// RenderPage() with one renderer shared by the whole process (and its cache).
void renderPage(QPainter& painter, const Page& page);

// One generation of the page: PreparePage, then the page drawn. Every output
// on a painter (preview, printer, image) goes through these two.
void GeneratePage(QPainter& painter, Page& page, const PageStart& pageStart);

} // namespace mervane
