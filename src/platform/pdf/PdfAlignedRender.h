#pragma once

#include "platform/pdf/PdfDisplayList.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

class PdfCookie;

// Renders the page recorded in `list` as it lands on ANOTHER page's tile: a
// point p of the list's page space is drawn where `toFramePage` maps it in the
// frame page's space (points, y down), and the frame page is laid out in
// device pixels as renderTile() lays out a page: `frameBox` (the frame page's
// display box, page space) turned by `rotation` at `scale`. `tile` is in those
// device pixels. So the tile of an older revision lines up pixel for pixel
// with the same tile of the page it is compared with.
//
// White paper, Format_RGB32, tile.size(); a null image when cancelled, on an
// empty or absurd tile (over 64 megapixels), a non-invertible or non-finite
// transform, or an engine error. Any thread; no lock on the document.
QImage renderTileInFrame(const PdfDisplayList& list, const QTransform& toFramePage, const QRectF& frameBox,
                         int rotation, double scale, const QRect& tile, PdfCookie* cookie = nullptr,
                         double minimumLineWidth = 0.0);
