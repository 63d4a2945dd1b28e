#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

// A landscape A1 construction sheet (841 × 594 mm) with real vector lines and
// three viewports (/VP), written object by object, for the measuring tools.
// Every position below is in page space (points, y down from the top-left
// corner), so a test can click exactly there.
//
//  "Plan"     1:100, metres (/X, /D, /A with two decimals): over planViewport().
//             Holds a rectangle of 84.1 × 59.4 mm on paper (8.41 × 5.94 m),
//             a concave L-shaped outline (75 m² at 1:100), two lines that
//             cross at crossing() and a horizontal segment for midpoints.
//  "Detail"   1:50, metres: over detailViewport(); a 50 mm line (2.50 m).
//  "Imperial" "1 in = 10 ft", feet and inches (ft, then in to eighths):
//             over imperialViewport(); a 1.25 in line (12 ft 6 in).
// Outside every viewport (paper units until calibrated): a 100 mm line and
// a 150 mm line.
namespace MeasureSheetFixtures {

constexpr double mm(double millimetres) {
    return millimetres * 72.0 / 25.4;
}
constexpr double kWidth = mm(841);
constexpr double kHeight = mm(594);

bool writeSheet(const QString& path);
// The same drawing with `viewports` as the page's /VP value (raw PDF syntax;
// empty: no /VP at all), for sheets whose scale is missing, unsupported or broken.
bool writeSheetWithViewports(const QString& path, const QByteArray& viewports);
// A viewport of the whole page whose /Measure is geospatial (/GEO).
QByteArray geoViewports();

// Page space of a point given in millimetres from the bottom-left corner.
QPointF at(double xMm, double yMm);

QRectF planViewport();
QRectF detailViewport();
QRectF imperialViewport();

// The rectangle's corners, clockwise from the lower left on paper.
QList<QPointF> rectangleCorners();
// The L-shaped outline's corners in order.
QList<QPointF> concaveOutline();
QPointF crossing();
// The ends of the two crossing lines: first line a→b, second c→d.
QList<QPointF> crossingLineEnds();
QPair<QPointF, QPointF> midpointSegment();
QPair<QPointF, QPointF> detailLine();
QPair<QPointF, QPointF> imperialLine();
QPair<QPointF, QPointF> paperLine100();
QPair<QPointF, QPointF> paperLine150();

} // namespace MeasureSheetFixtures
