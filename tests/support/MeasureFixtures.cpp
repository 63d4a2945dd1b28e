/*
 * Writes the measuring fixtures. onePage() builds a one-page file in memory, letting a callback
 * add objects and return extra page-dictionary text, and save() writes the bytes out.
 * writeA1Sheet() assembles measure and viewport dictionaries from the string helpers into such a
 * page. The geometry accessors return the user-space values the content stream draws, so tests can
 * compare measured results with known lengths.
 */
#include "MeasureFixtures.h"

#include "RawPdfWriter.h"

#include <QFile>

namespace MeasureFixtures {

using RawPdfSyntax::ref;

QByteArray onePage(const QByteArray& content, const PageExtras& extras, const QByteArray& mediaBox) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int stream = pdf.addStream(content);
    // extras runs after the content stream is added, so any objects it creates are numbered after
    // the stream and before the page.
    const QByteArray more = extras ? extras(pdf) : QByteArray();
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox " + mediaBox +
                                   " /Contents " + ref(stream) + " " + more + " >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.finish(catalog);
}

bool save(const QString& path, const QByteArray& pdf) {
    QFile file(path);
    // Fails if the file cannot be opened or if fewer bytes than the whole buffer are written.
    return file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size();
}

QByteArray real(double value) {
    return QByteArray::number(value, 'f', 10);
}

QByteArray rlMeasure(const QByteArray& ratio, const QByteArray& formats) {
    return "<< /Type /Measure /Subtype /RL /R " + ratio + " " + formats + " >>";
}

QByteArray viewport(const QRectF& b, const QByteArray& measure, const QByteArray& name) {
    // With y up, a QRectF's top is its lower edge, so the /BBox is written [x0 y0 x1 y1] with y0
    // below y1. An empty measure leaves out /Measure.
    return "<< /Type /Viewport /BBox [" + real(b.left()) + ' ' + real(b.top()) + ' ' + real(b.right()) + ' ' +
           real(b.bottom()) + "] /Name " + name + (measure.isEmpty() ? QByteArray() : " /Measure " + measure) + " >>";
}

QRectF planViewportUser() {
    return QRectF(mm(20), mm(20), mm(554), mm(500));
}
QRectF detailViewportUser() {
    return QRectF(mm(300), mm(560), mm(274), mm(260));
}
QRectF a1RectangleUser() {
    return QRectF(mm(100), mm(100), mm(84.1), mm(59.4));
}
QPair<QPointF, QPointF> a1CalibrationLineUser() {
    return {QPointF(mm(100), mm(300)), QPointF(mm(200), mm(300))};
}
QPair<QPointF, QPointF> a1DetailLineUser() {
    return {QPointF(mm(350), mm(700)), QPointF(mm(400), mm(700))};
}

QPointF toPage(QPointF user, double pageHeight) {
    return QPointF(user.x(), pageHeight - user.y());
}

bool writeA1Sheet(const QString& path) {
    // 1:100 in metres: one point on paper is 25.4 / 72 mm, a hundred times that in the field.
    const double plan = 25.4 / 72.0 * 100.0 / 1000.0;
    // This gives about 0.0353 m per point at 1:100 and half that, 0.0176, at 1:50. The 100 mm
    // calibration line is 283.46 points, and 283.46 × 0.0353 gives 10 m.
    const double detail = 25.4 / 72.0 * 50.0 / 1000.0;
    const QByteArray squareMetres = "<FEFF006D00B2>"; // "m²" as UTF-16
    const QByteArray planMeasure = rlMeasure("(1:100)", "/X [<< /U (m) /C " + real(plan) + " /D 100 >>] /D [<< /U (m) /C 1 >>] /A [<< /U " +
                                                            squareMetres + " /C 1 >>]");
    const QByteArray detailMeasure = rlMeasure("(1:50)", "/X [<< /U (m) /C " + real(detail) + " >>]");
    const QRectF r = a1RectangleUser();
    const auto line = [](QPair<QPointF, QPointF> l) {
        return real(l.first.x()) + ' ' + real(l.first.y()) + " m " + real(l.second.x()) + ' ' + real(l.second.y()) +
               " l S\n";
    };
    // re takes r.top() as its y because in user space that is the lower edge.
    const QByteArray content = "0 0 0 RG 0.5 w\n" + real(r.left()) + ' ' + real(r.top()) + ' ' + real(r.width()) + ' ' +
                               real(r.height()) + " re S\n" + line(a1CalibrationLineUser()) + line(a1DetailLineUser());
    const QByteArray pdf = onePage(
        content,
        [&](RawPdfWriter&) {
            return "/VP [" + viewport(planViewportUser(), planMeasure, "(Plan)") + ' ' +
                   viewport(detailViewportUser(), detailMeasure, "(Detail)") + ']';
        },
        "[0 0 " + real(kA1Width) + ' ' + real(kA1Height) + ']');
    return save(path, pdf);
}

} // namespace MeasureFixtures
