/*
 * Writes a measuring sheet whose shapes and viewports are given in millimetres from the
 * bottom-left corner. The content stream and /BBox entries turn those into user-space points,
 * while the accessors turn the same millimetre numbers into page-space points (y down) through
 * at(). writeSheet() supplies two metric viewports and an imperial one to
 * writeSheetWithViewports(), which draws the fixed geometry. The millimetre values there must
 * match the accessors for the tests to hold.
 */
#include "MeasureSheetFixtures.h"

#include "RawPdfWriter.h"

#include <QFile>

namespace MeasureSheetFixtures {

namespace {

using RawPdfSyntax::ref;

QByteArray real(double value) {
    return QByteArray::number(value, 'f', 10);
}

// Millimetres from the bottom-left corner, in user space (points, y up).
QByteArray userPoint(double xMm, double yMm) {
    return real(mm(xMm)) + ' ' + real(mm(yMm));
}

QByteArray line(double x0, double y0, double x1, double y1) {
    return userPoint(x0, y0) + " m " + userPoint(x1, y1) + " l S\n";
}

QByteArray outline(const QList<QPair<double, double>>& corners) {
    // corners must not be empty. The closing h joins the last corner back to the first.
    QByteArray path = userPoint(corners[0].first, corners[0].second) + " m ";
    for (int i = 1; i < corners.size(); ++i)
        path += userPoint(corners[i].first, corners[i].second) + " l ";
    return path + "h S\n";
}

QByteArray box(double x0, double y0, double x1, double y1) {
    return "[" + real(mm(x0)) + ' ' + real(mm(y0)) + ' ' + real(mm(x1)) + ' ' + real(mm(y1)) + "]";
}

QByteArray viewport(const QByteArray& name, const QByteArray& bbox, const QByteArray& measure) {
    return "<< /Type /Viewport /Name (" + name + ") /BBox " + bbox + " /Measure " + measure + " >>";
}

// Metres at 1:N: one point on paper is 25.4/72 mm, N times that in reality.
QByteArray metricMeasure(const QByteArray& ratio, double n) {
    // At 1:100 this is 0.0352777778 m per point, and /D 100 asks for hundredths.
    const double metresPerPoint = 25.4 / 72.0 * n / 1000.0;
    return "<< /Type /Measure /Subtype /RL /R (" + ratio + ") /X [<< /Type /NumberFormat /U (m) /C " +
           real(metresPerPoint) + " /D 100 >>] /D [<< /Type /NumberFormat /U (m) /C 1 /D 100 >>] "
           "/A [<< /Type /NumberFormat /U (m\\262) /C 1 /D 100 >>] >>";
}

// 1 in = 10 ft: one point is 10/72 ft; written in feet, then inches to eighths.
QByteArray imperialMeasure() {
    // The second format turns feet into inches (/C 12) shown in eighths. imperialLine() is 31.75
    // mm, which is 1.25 in on paper and so 12.5 ft, or 12 ft 6 in.
    return "<< /Type /Measure /Subtype /RL /R (1 in = 10 ft) /X [<< /Type /NumberFormat /U (ft) /C " +
           real(10.0 / 72.0) + " /F /T >> << /Type /NumberFormat /U (in) /C 12 /F /F /D 8 >>] >>";
}

} // namespace

QPointF at(double xMm, double yMm) {
    // y is flipped against kHeight, so a larger millimetre y lands higher on the sheet and lower
    // in page-space numbers.
    return QPointF(mm(xMm), kHeight - mm(yMm));
}

namespace {
QRectF pageRect(double x0, double y0, double x1, double y1) {
    // The top-left corner comes from (x0, y1) because y1 is the higher edge. planViewport()
    // therefore spans x from mm(20) to mm(360), with its top at 400 mm above the bottom.
    return QRectF(at(x0, y1), at(x1, y0));
}
} // namespace

QRectF planViewport() {
    return pageRect(20, 20, 360, 400);
}
QRectF detailViewport() {
    return pageRect(440, 330, 820, 574);
}
QRectF imperialViewport() {
    return pageRect(440, 20, 820, 300);
}

QList<QPointF> rectangleCorners() {
    return {at(100, 100), at(100, 159.4), at(184.1, 159.4), at(184.1, 100)};
}
QList<QPointF> concaveOutline() {
    return {at(220, 100), at(320, 100), at(320, 150), at(270, 150), at(270, 200), at(220, 200)};
}
QPointF crossing() {
    // Both lines from crossingLineEnds() pass through (100, 300) mm, which is their common
    // midpoint.
    return at(100, 300);
}
QList<QPointF> crossingLineEnds() {
    return {at(50, 250), at(150, 350), at(50, 350), at(150, 250)};
}
QPair<QPointF, QPointF> midpointSegment() {
    return {at(200, 300), at(300, 300)};
}
QPair<QPointF, QPointF> detailLine() {
    return {at(500, 400), at(550, 400)};
}
QPair<QPointF, QPointF> imperialLine() {
    return {at(500, 100), at(531.75, 100)};
}
QPair<QPointF, QPointF> paperLine100() {
    return {at(50, 450), at(150, 450)};
}
QPair<QPointF, QPointF> paperLine150() {
    return {at(200, 500), at(350, 500)};
}

QByteArray geoViewports() {
    // A measure of subtype /GEO rather than /RL, covering the whole 841 × 594 mm box.
    return "[<< /Type /Viewport /Name (Site) /BBox " + box(0, 0, 841, 594) +
           " /Measure << /Type /Measure /Subtype /GEO /Bounds [0 0 0 1 1 1 1 0] >> >>]";
}

bool writeSheet(const QString& path) {
    // These /BBox millimetre numbers repeat those in planViewport(), detailViewport() and
    // imperialViewport(), so both places must change together.
    const QByteArray viewports =
        "[" + viewport("Plan", box(20, 20, 360, 400), metricMeasure("1:100", 100)) + ' ' +
        viewport("Detail", box(440, 330, 820, 574), metricMeasure("1:50", 50)) + ' ' +
        viewport("Imperial", box(440, 20, 820, 300), imperialMeasure()) + "]";
    return writeSheetWithViewports(path, viewports);
}

bool writeSheetWithViewports(const QString& path, const QByteArray& viewports) {
    QByteArray content = "0.5 w 0 0 0 RG\n";
    // Each shape drawn here matches an accessor above, in the same millimetres:
    // rectangleCorners(), concaveOutline(), crossingLineEnds(), midpointSegment(), detailLine(),
    // imperialLine(), paperLine100() and paperLine150().
    content += outline({{100, 100}, {184.1, 100}, {184.1, 159.4}, {100, 159.4}});
    content += outline({{220, 100}, {320, 100}, {320, 150}, {270, 150}, {270, 200}, {220, 200}});
    content += line(50, 250, 150, 350);
    content += line(50, 350, 150, 250);
    content += line(200, 300, 300, 300);
    content += line(500, 400, 550, 400);
    content += line(500, 100, 531.75, 100);
    content += line(50, 450, 150, 450);
    content += line(200, 500, 350, 500);

    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int stream = pdf.addStream(content);
    // An empty viewports string leaves out /VP entirely, so the page carries no viewports.
    const QByteArray vp = viewports.isEmpty() ? QByteArray() : " /VP " + viewports;
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + real(kWidth) +
                                   ' ' + real(kHeight) + "] /Contents " + ref(stream) + vp + " >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.save(path, catalog);
}

} // namespace MeasureSheetFixtures
