#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

class RawPdfWriter;

// Fixture PDFs for measuring: pages with viewports (/VP) and measure
// dictionaries, and drawings with known geometry, written object by object.
namespace MeasureFixtures {

// Adds objects to the file and returns text for the page dictionary (/VP,
// /UserUnit, /Resources…).
using PageExtras = std::function<QByteArray(RawPdfWriter&)>;

// One page of `mediaBox` (PDF syntax) drawing `content`.
QByteArray onePage(const QByteArray& content, const PageExtras& extras = {},
                   const QByteArray& mediaBox = "[0 0 600 800]");
bool save(const QString& path, const QByteArray& pdf);

// A number written for a PDF file with enough decimals for a factor.
QByteArray real(double value);
// A /Measure dictionary of subtype /RL with /R `ratio` and `formats`
// (e.g. "/X [<< /U (m) /C 0.035 >>]").
QByteArray rlMeasure(const QByteArray& ratio, const QByteArray& formats);
// A viewport dictionary with a /BBox in user space.
QByteArray viewport(const QRectF& userBox, const QByteArray& measure, const QByteArray& name = "(VP)");

// Millimetres to points.
constexpr double mm(double millimetres) {
    return millimetres * 72.0 / 25.4;
}

// The A1 sheet (594 × 841 mm, portrait): viewport "Plan" at 1:100 in metres
// over the lower part (planViewportUser()), viewport "Detail" at 1:50 over the
// upper right (detailViewportUser()). Drawn: a rectangle of 84.1 × 59.4 mm
// on paper in the plan (a1RectangleUser()), a line of 100 mm (10 m at 1:100)
// in the plan (a1CalibrationLineUser()), and a line of 50 mm in the detail
// (a1DetailLineUser()). User space, points, y up.
bool writeA1Sheet(const QString& path);
constexpr double kA1Width = mm(594), kA1Height = mm(841);
QRectF planViewportUser();
QRectF detailViewportUser();
QRectF a1RectangleUser();
QPair<QPointF, QPointF> a1CalibrationLineUser();
QPair<QPointF, QPointF> a1DetailLineUser();
// User space → page space on a page whose media and crop box start at (0, 0).
QPointF toPage(QPointF user, double pageHeight);

} // namespace MeasureFixtures
