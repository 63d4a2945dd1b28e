/*
 * Computes where a page lands on a printer sheet and how its visible part is cut into render
 * bands. place() picks a scale: the printer's resolution for actual size, or for fit-to-paper the
 * largest scale whose whole-pixel size fits. It centres the page rectangle on whole pixels and
 * clips it to the printable area, giving visiblePart in page-local coordinates. bands() then
 * splits such a rectangle into full-width strips of whole rows, each bounded by a pixel count.
 */
#include "platform/print/PdfPrintLayout.h"

#include <algorithm>
#include <cmath>

namespace PdfPrintLayout {

PdfPrintPlacement place(QSizeF pageSize, const QRectF& printableArea, double dpi, PdfPrintScaling scaling) {
    PdfPrintPlacement result;
    if (!(pageSize.width() > 0) || !(pageSize.height() > 0) || printableArea.isEmpty() || !(dpi >= 1))
        return result;
    // Device pixels per point; for example, 600 dpi gives 8.333.
    const double actual = dpi / 72.0;
    double scale = actual;
    if (scaling == PdfPrintScaling::FitToPaper) {
        // Example: a 612×792 page into a 4800×6000 area gives min(7.843, 7.576) = 7.576. Width
        // 4636.4 floors to 4636, and the epsilon keeps the height at 6000. The recomputed scale,
        // min(7.5752, 7.5758) = 7.5752, makes the rounded-up size below exactly 4636×6000.
        scale = std::min(printableArea.width() / pageSize.width(), printableArea.height() / pageSize.height());
        // Floor the device size so the page never overhangs by a rounding pixel.
        const double w = std::floor(pageSize.width() * scale + 1e-6);
        const double h = std::floor(pageSize.height() * scale + 1e-6);
        scale = std::min(w / pageSize.width(), h / pageSize.height());
    }
    if (!(scale > 0))
        return result;
    result.scale = scale;
    // The -1e-6 stops an exact product such as 4636.0000001 from rounding up a pixel; a page is
    // never smaller than one pixel.
    const int width = std::max(1, int(std::ceil(pageSize.width() * scale - 1e-6)));
    const int height = std::max(1, int(std::ceil(pageSize.height() * scale - 1e-6)));
    const QRect area = printableArea.toAlignedRect();
    // Centred on the printable area, on whole pixels so no band is resampled.
    const int x = int(std::lround(printableArea.center().x() - width / 2.0));
    const int y = int(std::lround(printableArea.center().y() - height / 2.0));
    result.pageOnPaper = QRect(x, y, width, height);
    // Clipped to the aligned printable area, then shifted so the page's own top-left is the
    // origin.
    result.visiblePart = result.pageOnPaper.intersected(area).translated(-x, -y);
    return result;
}

QPageLayout::Orientation orientationFor(QSizeF pageSize) {
    return pageSize.width() > pageSize.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QList<QRect> bands(const QRect& area, qint64 maxPixels) {
    QList<QRect> result;
    if (area.isEmpty())
        return result;
    // Rows per band come from dividing the pixel budget by the width; 8 Mi pixels over a
    // 4636-pixel width gives 1809 rows. A width above the budget still gets one row.
    const qint64 rows = std::max<qint64>(1, maxPixels / std::max(1, area.width()));
    for (int top = area.top(); top <= area.bottom();) {
        // The last band takes only the rows that remain.
        const int height = int(std::min<qint64>(rows, area.bottom() - top + 1));
        result.append(QRect(area.left(), top, area.width(), height));
        top += height;
    }
    return result;
}

} // namespace PdfPrintLayout
