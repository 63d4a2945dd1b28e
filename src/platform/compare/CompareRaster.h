#pragma once

// Pixel work of a page comparison, on grey bitmaps (QImage::Format_Grayscale8,
// 255 = paper) that share one pixel grid: the shown page's space at the
// comparison resolution. Pure functions; any thread; no engine.
//
// Ink coverage of a pixel = 255 - grey.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

namespace CompareRaster {

// Coverage from which a pixel counts as ink when the ink's extent is
// measured and when shifts are matched.
inline constexpr int kInkCoverage = 64;
// A pixel is changed when its coverage is at least kChangedCoverage and no
// pixel of the other revision's 3×3 neighbourhood (the one-pixel tolerance)
// reaches kNeighbourCoverage: anti-aliased edges and sub-pixel shifts of the
// same ink never count, a stroke present on one side only always does.
inline constexpr int kChangedCoverage = 128;
inline constexpr int kNeighbourCoverage = 48;

// The bounding box of every ink pixel; empty for a blank bitmap.
QRect inkBounds(const QImage& gray);

// The whole-pixel shift (within ±radius of `around` on both axes) of `other`
// that makes the most ink of each bitmap meet ink of the other: pixel (x, y)
// of the shown grid is then other(x - dx, y - dy). Samples every
// `rowStep`-th row.
QPoint bestShift(const QImage& shown, const QImage& other, QPoint around, int radius, int rowStep = 2);

// Of the ink pixels of both bitmaps (other shifted by `shift`), the share
// that has ink of the other revision within its 3×3 neighbourhood: 1.0 when
// the revisions' ink agrees everywhere (or both are blank).
double inkAgreement(const QImage& shown, const QImage& other, QPoint shift, int rowStep = 2);

// The changed pixels (see kChangedCoverage), clustered: the grid is divided
// into cells of `cellPixels`, cells with changed pixels are joined with every
// such cell closer than `mergeGapPixels`, and each group gives the bounding
// box of its changed pixels (shown grid pixels). Groups with fewer than
// `minimumPixels` changed pixels are noise and dropped. `other` is read
// shifted by `shift`.
QList<QRect> changedRegions(const QImage& shown, const QImage& other, QPoint shift, int cellPixels,
                            int mergeGapPixels, int minimumPixels = 3);

// Groups rectangles whose gaps are below `gap` (same units) and returns the
// union of each group. O(n²); for word boxes, which are few.
QList<QRectF> mergeNear(QList<QRectF> rects, double gap);

} // namespace CompareRaster
