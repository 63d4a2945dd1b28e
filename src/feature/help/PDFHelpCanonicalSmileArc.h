#pragma once

#include <QPainterPath>
#include <QRectF>

// The card's smile: one cubic curve designed on a 128 × 17 box, scaled
// uniformly to fit the rectangle and centred in it. With y growing downwards it
// sags between its two end points. Pure.
struct PDFHelpCanonicalSmileArc {
    static QPainterPath path(const QRectF& rect);
};
