#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// The edge and drop shadow around a page, drawn as opaque fills whose colours
// are black blended over the background they sit on. Translucent shapes as tall
// as a page are blended row by row, and the raster engine hands such long row
// lists to a thread pool, so every paint paid several thread hand-overs for a
// few lines of shading; opaque fills are plain memory fills.
//
// `paper` is in the painter's logical coordinates; `devicePixelRatio` sizes the
// hairline edge (one device pixel). Main thread only (painting).
namespace PaperFrame {

// Black at `alpha` (0…255) over `background`, as one opaque colour.
QColor shade(const QColor& background, int alpha);
// Two soft strips along the right and bottom edges.
void drawShadow(QPainter& painter, const QRectF& paper, const QColor& background);
// A hairline just outside the paper.
void drawEdge(QPainter& painter, const QRectF& paper, const QColor& background, double devicePixelRatio);

} // namespace PaperFrame
