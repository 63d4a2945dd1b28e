/*
 * Pure plane helpers for the measuring tools. One turns a point's direction from an anchor into
 * the nearest 15° step. The others sum segment lengths for an open path, and for a closed outline
 * by adding the closing edge to pathLength.
 */
#include "feature/measure/PDFMeasureGeometry.h"

#include <QLineF>
#include <cmath>
#include <numbers>

namespace PDFMeasureGeometry {

QPointF constrainedTo15Degrees(const QPointF& anchor, const QPointF& point) {
    const QPointF delta = point - anchor;
    if (delta.isNull())
        return anchor;
    const double step = std::numbers::pi / 12.0;
    // Step is pi/12, which is 15°. For example, delta (10, 3) has atan2 ≈ 16.7°, which divided by
    // 15° is ≈ 1.11, rounds to 1, and gives an angle of 15°.
    const double angle = std::round(std::atan2(delta.y(), delta.x()) / step) * step;
    const QPointF direction(std::cos(angle), std::sin(angle));
    // The dot product with the unit direction is the projected length, so the result stays on the
    // chosen ray.
    const double along = delta.x() * direction.x() + delta.y() * direction.y();
    return anchor + direction * along;
}

double pathLength(const QList<QPointF>& points) {
    double length = 0;
    for (qsizetype i = 1; i < points.size(); ++i)
        length += QLineF(points[i - 1], points[i]).length();
    return length;
}

double perimeter(const QList<QPointF>& points) {
    // Guards an empty or single-point list, because last() and first() are only valid on a
    // non-empty list.
    if (points.size() < 2)
        return 0;
    return pathLength(points) + QLineF(points.last(), points.first()).length();
}

} // namespace PDFMeasureGeometry
