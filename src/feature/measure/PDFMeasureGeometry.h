#pragma once

#include <QList>
#include <QPointF>

// Plane geometry of the measuring tools, in page space (points). Pure
// functions; QtCore only.
namespace PDFMeasureGeometry {

// `point` moved onto the nearest ray from `anchor` whose angle is a multiple
// of 15°, keeping its distance along that ray (the projection). `anchor`
// itself when the two coincide.
QPointF constrainedTo15Degrees(const QPointF& anchor, const QPointF& point);

// Length of the open path through `points`.
double pathLength(const QList<QPointF>& points);
// Length of the closed outline through `points` (the last back to the first).
double perimeter(const QList<QPointF>& points);

} // namespace PDFMeasureGeometry
