#include "platform/compare/CompareRaster.h"

#include <QRectF>
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace CompareRaster {
namespace {

// Coverage of pixel (x, y) of `image`; 0 (paper) outside it.
inline int coverageAt(const QImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    return 255 - image.constScanLine(y)[x];
}

// Row `y` of the shown grid as coverage, `image` read shifted by `shift`.
void coverageRow(const QImage& image, QPoint shift, int y, int width, uint8_t* out) {
    std::fill(out, out + width, uint8_t(0));
    const int sy = y - shift.y();
    if (sy < 0 || sy >= image.height())
        return;
    const uchar* src = image.constScanLine(sy);
    const int x0 = std::max(0, shift.x()), x1 = std::min(width, image.width() + shift.x());
    for (int x = x0; x < x1; ++x)
        out[x] = uint8_t(255 - src[x - shift.x()]);
}

// Horizontal maximum over x-1..x+1.
void horizontalMax(const uint8_t* in, int width, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        uint8_t m = in[x];
        if (x > 0)
            m = std::max(m, in[x - 1]);
        if (x + 1 < width)
            m = std::max(m, in[x + 1]);
        out[x] = m;
    }
}

struct Points {
    std::vector<QPoint> shown, other;
};

// Ink pixels of each bitmap (other already in the shown grid, unshifted),
// on every `rowStep`-th row, at most about `cap` of each.
Points inkPoints(const QImage& shown, const QImage& other, int rowStep, size_t cap = 1500000) {
    Points p;
    const auto collect = [&](const QImage& image, std::vector<QPoint>& out) {
        for (int y = 0; y < image.height(); y += rowStep) {
            const uchar* row = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                if (255 - row[x] >= kInkCoverage)
                    out.emplace_back(x, y);
        }
        if (out.size() > cap) { // keep an even spread
            const size_t step = (out.size() + cap - 1) / cap;
            size_t k = 0;
            for (size_t i = 0; i < out.size(); i += step)
                out[k++] = out[i];
            out.resize(k);
        }
    };
    collect(shown, p.shown);
    collect(other, p.other);
    return p;
}

struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(size_t(n)) { std::iota(parent.begin(), parent.end(), 0); }
    int find(int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    }
    void join(int a, int b) {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[size_t(std::max(a, b))] = std::min(a, b);
    }
};

} // namespace

QRect inkBounds(const QImage& gray) {
    int x0 = gray.width(), y0 = gray.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* row = gray.constScanLine(y);
        int first = -1, last = -1;
        for (int x = 0; x < gray.width(); ++x)
            if (255 - row[x] >= kInkCoverage) {
                first = x;
                break;
            }
        if (first < 0)
            continue;
        for (int x = gray.width() - 1; x >= first; --x)
            if (255 - row[x] >= kInkCoverage) {
                last = x;
                break;
            }
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

QPoint bestShift(const QImage& shown, const QImage& other, QPoint around, int radius, int rowStep) {
    const Points p = inkPoints(shown, other, std::max(1, rowStep));
    QPoint best = around;
    qint64 bestScore = -1;
    for (int dy = around.y() - radius; dy <= around.y() + radius; ++dy) {
        for (int dx = around.x() - radius; dx <= around.x() + radius; ++dx) {
            qint64 score = 0;
            for (const QPoint& q : p.shown)
                score += coverageAt(other, q.x() - dx, q.y() - dy) >= kInkCoverage;
            for (const QPoint& q : p.other)
                score += coverageAt(shown, q.x() + dx, q.y() + dy) >= kInkCoverage;
            // Ties go to the shift nearest the estimate.
            const int distance = std::abs(dx - around.x()) + std::abs(dy - around.y());
            const int bestDistance = std::abs(best.x() - around.x()) + std::abs(best.y() - around.y());
            if (score > bestScore || (score == bestScore && distance < bestDistance)) {
                bestScore = score;
                best = QPoint(dx, dy);
            }
        }
    }
    return best;
}

double inkAgreement(const QImage& shown, const QImage& other, QPoint shift, int rowStep) {
    const Points p = inkPoints(shown, other, std::max(1, rowStep));
    const auto near = [](const QImage& image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (coverageAt(image, x + dx, y + dy) >= kNeighbourCoverage)
                    return true;
        return false;
    };
    qint64 agreeing = 0;
    for (const QPoint& q : p.shown)
        agreeing += near(other, q.x() - shift.x(), q.y() - shift.y());
    for (const QPoint& q : p.other)
        agreeing += near(shown, q.x() + shift.x(), q.y() + shift.y());
    const qint64 total = qint64(p.shown.size() + p.other.size());
    return total == 0 ? 1.0 : double(agreeing) / double(total);
}

QList<QRect> changedRegions(const QImage& shown, const QImage& other, QPoint shift, int cellPixels,
                            int mergeGapPixels, int minimumPixels) {
    const int width = shown.width(), height = shown.height();
    if (width <= 0 || height <= 0)
        return {};
    cellPixels = std::max(1, cellPixels);
    const int cellsX = (width + cellPixels - 1) / cellPixels, cellsY = (height + cellPixels - 1) / cellPixels;

    // Per cell: changed pixels and their bounding box (grid pixels).
    struct Cell {
        int count = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Cell> cells(size_t(cellsX) * size_t(cellsY));

    // Three rows of coverage and of their horizontal maxima per revision,
    // rolling: the 3×3 maximum of a row needs the rows above and below.
    std::vector<uint8_t> covS(size_t(width) * 3), covO(size_t(width) * 3), maxS(size_t(width) * 3),
        maxO(size_t(width) * 3);
    const QImage& shownImage = shown;
    const auto prepare = [&](int y) {
        const size_t slot = size_t((y + 3) % 3) * size_t(width);
        if (y < 0 || y >= height) {
            std::fill_n(covS.data() + slot, width, uint8_t(0));
            std::fill_n(covO.data() + slot, width, uint8_t(0));
        } else {
            coverageRow(shownImage, QPoint(0, 0), y, width, covS.data() + slot);
            coverageRow(other, shift, y, width, covO.data() + slot);
        }
        horizontalMax(covS.data() + slot, width, maxS.data() + slot);
        horizontalMax(covO.data() + slot, width, maxO.data() + slot);
    };
    prepare(-1);
    prepare(0);
    for (int y = 0; y < height; ++y) {
        prepare(y + 1);
        const size_t above = size_t((y + 2) % 3) * size_t(width), here = size_t(y % 3) * size_t(width),
                     below = size_t((y + 1) % 3) * size_t(width);
        const uint8_t* cs = covS.data() + here;
        const uint8_t* co = covO.data() + here;
        Cell* cellRow = cells.data() + size_t(y / cellPixels) * size_t(cellsX);
        for (int x = 0; x < width; ++x) {
            if (cs[x] < kChangedCoverage && co[x] < kChangedCoverage)
                continue;
            bool changed = false;
            if (cs[x] >= kChangedCoverage) {
                const uint8_t m = std::max({maxO[above + size_t(x)], maxO[here + size_t(x)], maxO[below + size_t(x)]});
                changed = m < kNeighbourCoverage;
            }
            if (!changed && co[x] >= kChangedCoverage) {
                const uint8_t m = std::max({maxS[above + size_t(x)], maxS[here + size_t(x)], maxS[below + size_t(x)]});
                changed = m < kNeighbourCoverage;
            }
            if (!changed)
                continue;
            Cell& c = cellRow[x / cellPixels];
            if (c.count == 0) {
                c.x0 = c.x1 = x;
                c.y0 = c.y1 = y;
            } else {
                c.x0 = std::min(c.x0, x);
                c.x1 = std::max(c.x1, x);
                c.y1 = y;
            }
            ++c.count;
        }
    }

    // Join changed cells closer than the merge gap.
    std::vector<int> flagged;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].count > 0)
            flagged.push_back(int(i));
    std::vector<int> slotOf(cells.size(), -1);
    for (size_t k = 0; k < flagged.size(); ++k)
        slotOf[size_t(flagged[k])] = int(k);
    const int reach = std::max(1, (mergeGapPixels + cellPixels - 1) / cellPixels - 1);
    UnionFind groups(int(flagged.size()));
    for (size_t k = 0; k < flagged.size(); ++k) {
        const int cx = flagged[k] % cellsX, cy = flagged[k] / cellsX;
        // Only neighbours after this cell in row order: each pair once.
        for (int dy = 0; dy <= reach && cy + dy < cellsY; ++dy) {
            for (int dx = -reach; dx <= reach; ++dx) {
                if (dy == 0 && dx <= 0)
                    continue;
                const int nx = cx + dx;
                if (nx < 0 || nx >= cellsX)
                    continue;
                const int s = slotOf[size_t(cy + dy) * size_t(cellsX) + size_t(nx)];
                if (s >= 0)
                    groups.join(int(k), s);
            }
        }
    }
    std::vector<QRect> boxes(flagged.size());
    std::vector<int> counts(flagged.size(), 0);
    for (size_t k = 0; k < flagged.size(); ++k) {
        const int root = groups.find(int(k));
        const Cell& c = cells[size_t(flagged[k])];
        const QRect r(QPoint(c.x0, c.y0), QPoint(c.x1, c.y1));
        boxes[size_t(root)] = counts[size_t(root)] ? boxes[size_t(root)].united(r) : r;
        counts[size_t(root)] += c.count;
    }
    QList<QRect> regions;
    for (size_t k = 0; k < flagged.size(); ++k)
        if (groups.find(int(k)) == int(k) && counts[k] >= minimumPixels)
            regions.append(boxes[k]);
    return regions;
}

QList<QRectF> mergeNear(QList<QRectF> rects, double gap) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (qsizetype i = 0; i < rects.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < rects.size(); ++j) {
                const QRectF& a = rects[i];
                const QRectF& b = rects[j];
                const double gx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
                const double gy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
                if (std::max(gx, gy) < gap) {
                    rects[i] = a.united(b);
                    rects.removeAt(j);
                    merged = true;
                    break;
                }
            }
        }
    }
    return rects;
}

} // namespace CompareRaster
