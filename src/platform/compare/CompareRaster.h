#pragma once

// Pixel work of a page comparison on ink masks: drawings reduced to ink or
// paper, one bit a pixel, that share one pixel grid (the shown page's space
// at the comparison resolution). Pure functions; any thread; no engine.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QtGlobal>
#include <vector>

namespace CompareRaster {

// Grey coverage (255 - grey) from which a pixel of a drawing is ink. The
// drawings are made without anti-aliasing, so anything but paper white is
// ink, down to pale colours.
inline constexpr int kInkCoverage = 16;

// A drawing as ink or paper: bit (x % 64) of word (x / 64) of row y is
// pixel (x, y). Bits past the width are always clear. A 16 Mpx A0 grid takes
// 2 MB. Rows may be written by different threads at once (setBand of
// disjoint bands).
class InkMask {
public:
    InkMask() = default;
    InkMask(int width, int height);
    bool isNull() const { return m_width <= 0 || m_height <= 0; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int wordsPerRow() const { return m_words; }
    const quint64* row(int y) const { return m_bits.data() + size_t(y) * size_t(m_words); }
    quint64* row(int y) { return m_bits.data() + size_t(y) * size_t(m_words); }
    bool ink(int x, int y) const;
    // Rows [y0, y0 + rows) from a grey band (one byte a pixel, `stride`
    // bytes a row, width() pixels a row).
    void setBand(int y0, const uchar* gray, qsizetype stride, int rows);
    qint64 byteSize() const { return qint64(m_bits.size() * sizeof(quint64)); }

private:
    int m_width = 0;
    int m_height = 0;
    int m_words = 0;
    std::vector<quint64> m_bits;
};

// The bounding box of every ink pixel; empty for a blank mask.
QRect inkBounds(const InkMask& mask);

// The whole-pixel shift (within ±radius of `around` on both axes) of
// `other` that makes the most ink of both meet: pixel (x, y) of the shown
// grid is then other(x - dx, y - dy). Samples every `rowStep`-th row.
QPoint bestShift(const InkMask& shown, const InkMask& other, QPoint around, int radius, int rowStep = 2);

// Of the ink pixels of both masks (other shifted by `shift`), the share that
// has ink of the other revision within its 3×3 neighbourhood: 1.0 when the
// revisions' ink agrees everywhere (or both are blank).
double inkAgreement(const InkMask& shown, const InkMask& other, QPoint shift);

// Changed pixels: ink in one revision with no ink of the other anywhere in
// its 3×3 neighbourhood (the one-pixel tolerance: stair-steps of edges and
// sub-pixel shifts of the same ink never count, a stroke present on one side
// only always does). They are clustered: the grid is divided into cells of
// `cellPixels` (at most 255), cells with changed pixels are joined with every
// such cell closer than `mergeGapPixels`, and each group gives the bounding
// box of its changed pixels (shown grid pixels). Groups with fewer than
// `minimumPixels` changed pixels are noise and dropped. `other` is read
// shifted by `shift`.
QList<QRect> changedRegions(const InkMask& shown, const InkMask& other, QPoint shift, int cellPixels,
                            int mergeGapPixels, int minimumPixels = 3);

// Changes that are one drawn shape moved: a door shifted by less than its
// width leaves a strip of change at each end, farther apart than the merge
// gap. Regions (shown grid pixels, from changedRegions) whose changed ink
// belongs to one shape, or to shapes that overlap, in either revision become
// one region. A shape is the 8-connected ink around a changed pixel,
// followed at most `reachPixels` from it: ink that runs on farther (a wall
// the shape touches, the sheet's frame) is no shape and joins nothing.
// Regions wider or taller than 2 × reachPixels are kept as they are, and
// pages with more than kMaximumShapeRegions regions are returned unchanged
// (the work is two bounded flood fills per region).
inline constexpr int kMaximumShapeRegions = 64;
//
// A shape drawn against other ink (a door in its wall) is no such shape; its
// move still leaves twin strips: two regions with the same extent across
// the move (within `tolerancePixels`), of the same length along it, less
// than `reachPixels` apart, one with ink only the other revision has and
// the other with ink only the shown one has. Those are joined too.
QList<QRect> joinMovedShapes(const InkMask& shown, const InkMask& other, QPoint shift, QList<QRect> regions,
                             int reachPixels, int tolerancePixels = 4);

// Groups rectangles whose gaps are below `gap` (same units) and returns the
// union of each group. Quadratic or worse: for a few hundred rectangles.
QList<QRectF> mergeNear(QList<QRectF> rects, double gap);

} // namespace CompareRaster
