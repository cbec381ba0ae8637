#pragma once
#include <QColor>
#include <QRectF>
#include <cstddef>
#include <optional>
#include <span>

#include "page/Layout.h"
#include "page/TextSearch.h"

class QPaintDevice;
class QPainter;

namespace mervane {

// The translucent marks over found texts: readable text underneath, and the
// current match plainly stronger than the others.
inline const QColor kMatchMark{255, 230, 0, 90};
inline const QColor kCurrentMatchMark{255, 140, 0, 140};

// Where a match lies on a device the page is drawn on, in the device's units
// from the paper's corner: across, the matched characters where the text is
// set in its box (anchored by its alignment, as the renderer does); down, the
// element's line. A fixed box's share is cut at the box's edges, as its text
// is; a match wholly cut off is empty.
QRectF MatchArea(const Page& page, const TextMatch& match, QPaintDevice* device);

// Marks the areas over a page the painter has drawn, `current` the stronger.
// For the screen only: a page that is printed or saved never gets them.
void DrawMatchMarks(QPainter& painter, std::span<const QRectF> areas, std::optional<std::size_t> current);

} // namespace mervane
