#pragma once

#include <QPainterPath>
#include <QRectF>

// The card's blueprint grid: lines every 24 points from the rectangle's minimum
// edges, vertical lines first (x = minX, minX + 24, … while x ≤ maxX), then
// horizontal ones, each line its own sub-path. Pure.
struct PDFHelpBlueprintGrid {
    static constexpr qreal spacing = 24;
    static QPainterPath path(const QRectF& rect);
};
