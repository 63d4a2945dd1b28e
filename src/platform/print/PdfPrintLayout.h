#pragma once

// Where a page goes on a sheet of paper, and in which bands it is rendered.
// Pure geometry, no printer and no engine: the print job and its tests share it.
//
// Units: page sizes in points (1/72 inch) after the page's rotation; paper
// areas and everything placed on them in printer device pixels at `dpi`.

#include <QList>
#include <QPageLayout>
#include <QRect>
#include <QRectF>
#include <QSizeF>

enum class PdfPrintScaling {
    FitToPaper, // the whole page as large as the printable area allows (never cut)
    ActualSize, // 1 point = 1/72 inch on paper, centred; what does not fit is cut off
};

struct PdfPrintPlacement {
    // Device pixels per point.
    double scale = 0;
    // The page's whole device rectangle at `scale`, placed on the paper
    // (painter coordinates); may reach beyond the printable area (ActualSize).
    QRect pageOnPaper;
    // The part of the page's device rectangle (origin at the page's top-left)
    // that lands inside the printable area; only this part is rendered.
    QRect visiblePart;
};

namespace PdfPrintLayout {

// Places a page of `pageSize` (points, rotated) into `printableArea` (device
// pixels, painter coordinates). Nothing (scale 0, empty rectangles) for an
// empty page, an empty area or a resolution below 1 dpi.
PdfPrintPlacement place(QSizeF pageSize, const QRectF& printableArea, double dpi, PdfPrintScaling scaling);

// The sheet orientation a page of `pageSize` asks for: landscape when wider
// than tall, else portrait.
QPageLayout::Orientation orientationFor(QSizeF pageSize);

// Splits `area` into horizontal bands of whole rows, each at most
// `maxPixels` pixels (at least one row each, however wide the area), top to
// bottom. Empty for an empty area.
QList<QRect> bands(const QRect& area, qint64 maxPixels);

} // namespace PdfPrintLayout
