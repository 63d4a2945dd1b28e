/*
 * Builds the smile curve on a 128 × 17 unit box, where u is the largest scale that fits both the
 * height (h / 17) and the width (w / 128), and the box is centred in the rectangle.
 */
#include "feature/help/PDFHelpCanonicalSmileArc.h"

#include <algorithm>

QPainterPath PDFHelpCanonicalSmileArc::path(const QRectF& rect) {
    const qreal u = std::min(rect.height() / 17.0, rect.width() * 0.0078125);
    const qreal x0 = rect.center().x() - 128.0 * u * 0.5;
    const qreal y0 = rect.center().y() - 17.0 * u * 0.5;
    QPainterPath arc;
    arc.moveTo(x0, y0);
    arc.cubicTo(x0 + 34.0 * u, y0 + 17.0 * u, x0 + 94.0 * u, y0 + 17.0 * u, x0 + 128.0 * u, y0);
    return arc;
}
