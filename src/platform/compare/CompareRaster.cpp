/*
 * Turns grey renders into one-bit ink masks and compares two of them on the shown page's grid.
 * bestShift finds the whole-pixel offset that overlaps the most ink. inkAgreement then scores the
 * masks, and changedRegions locates pixels whose ink has no counterpart within one pixel; both
 * stream the masks three rows at a time through RollingRows, moving the other mask with shiftedRow
 * and growing each row by a pixel with dilate. changedRegions clusters changes by cells grouped
 * with UnionFind, joinMovedShapes merges regions that trace one moved shape using bounded flood
 * fills, and mergeNear unions rectangles closer than a gap. Every shift follows one rule: grid
 * pixel (x, y) reads other(x - dx, y - dy).
 */
#include "platform/compare/CompareRaster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <utility>

namespace CompareRaster {
namespace {

// Row `y` of `mask` moved right by `dx` pixels (left when negative), as a
// row of `words` words of the grid; paper outside the mask.
void shiftedRow(const InkMask& mask, int y, int dx, quint64* out, int words) {
    // The row is cleared first, so a row outside the mask, and any part reaching past the source
    // row, reads as paper.
    std::fill_n(out, words, quint64(0));
    if (y < 0 || y >= mask.height())
        return;
    const quint64* src = mask.row(y);
    const int srcWords = mask.wordsPerRow();
    // Grid bit x holds source bit x - dx.
    const int s = -dx;
    // q is floor(s / 64) for either sign and r the remaining bit offset, so grid word i draws on
    // source words i + q and i + q + 1. Example: dx = 3 gives s = -3, q = -1, r = 61, and out[0] =
    // (word(-1) >> 61) | (word(0) << 3) with word(-1) reading as zero: grid bit 3 is source bit 0.
    const int q = s >= 0 ? s / 64 : -((-s + 63) / 64);
    const int r = s - q * 64; // 0..63
    // Words past either end of the source row are paper; since source bits past its width are
    // clear, the shift brings in no stray ink.
    const auto word = [&](int i) { return i >= 0 && i < srcWords ? src[i] : quint64(0); };
    for (int i = 0; i < words; ++i) {
        const quint64 lo = word(i + q), hi = word(i + q + 1);
        // The r == 0 case is separate because shifting a 64-bit word by 64 is undefined.
        out[i] = r == 0 ? lo : (lo >> r) | (hi << (64 - r));
    }
}

// The 3×3 dilation of the middle row of three: ink wherever any of the nine
// neighbours has ink.
void dilate(const quint64* a, const quint64* b, const quint64* c, int words, quint64* out) {
    for (int i = 0; i < words; ++i) {
        // v is the vertical OR of the three rows; shifting it one bit each way then adds the
        // horizontal neighbours, so out covers all nine.
        const quint64 v = a[i] | b[i] | c[i];
        const quint64 left = i > 0 ? (a[i - 1] | b[i - 1] | c[i - 1]) : 0;
        const quint64 right = i + 1 < words ? (a[i + 1] | b[i + 1] | c[i + 1]) : 0;
        // v << 1 moves ink at x onto x + 1 and v >> 1 onto x - 1; across word boundaries bit 63 of
        // the previous word becomes bit 0 (left >> 63) and bit 0 of the next word becomes bit 63
        // (right << 63). Past the row ends is paper.
        out[i] = v | (v << 1) | (left >> 63) | (v >> 1) | (right << 63);
    }
}

// Rows of one mask, shifted onto the grid, three at a time (a row with the
// rows above and below), rolling down the grid.
class RollingRows {
public:
    // Keeps a reference to the mask, which must outlive this object; m_rows is a ring of three
    // grid rows.
    RollingRows(const InkMask& mask, QPoint shift, int words)
        : m_mask(mask), m_shift(shift), m_words(words), m_rows(size_t(words) * 3, 0) {}
    // Fills the slot of grid row y with mask row y - shift.y moved by shift.x. Loading y + 1
    // overwrites the slot of y - 2, so callers load rows in increasing order and use only y - 1, y
    // and y + 1 together.
    void load(int y) { shiftedRow(m_mask, y - m_shift.y(), m_shift.x(), slot(y), m_words); }
    // The double modulo keeps negative rows in 0..2: row -1 maps to slot 2.
    quint64* slot(int y) { return m_rows.data() + size_t((y % 3 + 3) % 3) * size_t(m_words); }

private:
    const InkMask& m_mask;
    QPoint m_shift;
    int m_words;
    std::vector<quint64> m_rows;
};

// Disjoint sets over indices 0..n-1: find halves the path as it walks and join hangs the larger
// root under the smaller, so a set's root is always its smallest member index.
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

// Negative sizes become 0, giving a null mask with no storage; each row takes ceil(width / 64)
// words, all zero (paper).
InkMask::InkMask(int width, int height)
    : m_width(std::max(0, width)), m_height(std::max(0, height)), m_words((m_width + 63) / 64),
      m_bits(size_t(m_words) * size_t(m_height), 0) {}

bool InkMask::ink(int x, int y) const {
    // Pixels outside the mask read as paper, which GridMask relies on for shifted reads.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    return (row(y)[x / 64] >> (x % 64)) & 1;
}

void InkMask::setBand(int y0, const uchar* gray, qsizetype stride, int rows) {
    // With kInkCoverage at 16 this is 239: a grey byte of 239 or darker is ink, 240 to 255 paper.
    const int paperFrom = 255 - kInkCoverage; // grey above this is paper
    // Rows before 0 or from height() on are skipped, so a band may overhang the mask; gray is
    // still indexed by r, so skipped rows consume their stride.
    for (int r = 0; r < rows && y0 + r < m_height; ++r) {
        if (y0 + r < 0)
            continue;
        const uchar* g = gray + qsizetype(r) * stride;
        quint64* out = row(y0 + r);
        for (int i = 0; i < m_words; ++i) {
            quint64 w = 0;
            // The last word takes only the pixels left in the row, keeping bits past the width
            // clear; whole words are written per row, so rows never share a word and disjoint
            // bands can be filled concurrently.
            const int x0 = i * 64, n = std::min(64, m_width - x0);
            for (int b = 0; b < n; ++b)
                w |= quint64(g[x0 + b] <= paperFrom) << b;
            out[i] = w;
        }
    }
}

// Each row contributes the lowest set bit of its first non-zero word and the highest of its last;
// the box spans the first and last inked rows and the extreme columns. x0 starts at width() so any
// ink lowers it.
QRect inkBounds(const InkMask& mask) {
    int x0 = mask.width(), y0 = -1, x1 = -1, y1 = -1;
    for (int y = 0; y < mask.height(); ++y) {
        const quint64* row = mask.row(y);
        int first = -1, last = -1;
        for (int i = 0; i < mask.wordsPerRow(); ++i) {
            if (!row[i])
                continue;
            if (first < 0)
                first = i * 64 + std::countr_zero(row[i]);
            last = i * 64 + 63 - std::countl_zero(row[i]);
        }
        if (first < 0)
            continue;
        if (y0 < 0)
            y0 = y;
        y1 = y;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
    }
    // QRect(QPoint, QPoint) is inclusive, so a single ink pixel gives a 1×1 rectangle; x1 still at
    // -1 means no ink was found.
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

// Exhaustive search: each of the (2 × radius + 1)² candidates is scored by the count of pixels
// inked in both masks over the sampled rows, so cost grows with radius squared times height /
// rowStep times words. A negative radius tries nothing and returns around.
QPoint bestShift(const InkMask& shown, const InkMask& other, QPoint around, int radius, int rowStep) {
    const int words = shown.wordsPerRow();
    rowStep = std::max(1, rowStep);
    std::vector<quint64> buffer(size_t(std::max(1, words)));
    QPoint best = around;
    // -1 lets the first candidate win even with a score of 0.
    qint64 bestScore = -1;
    for (int dy = around.y() - radius; dy <= around.y() + radius; ++dy) {
        for (int dx = around.x() - radius; dx <= around.x() + radius; ++dx) {
            qint64 score = 0;
            for (int y = 0; y < shown.height(); y += rowStep) {
                shiftedRow(other, y - dy, dx, buffer.data(), words);
                const quint64* s = shown.row(y);
                for (int i = 0; i < words; ++i)
                    score += std::popcount(s[i] & buffer[size_t(i)]);
            }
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

// Both directions count: a shown ink pixel agrees when the dilated other row has ink there, an
// other ink pixel when the dilated shown row does. Example: 90 shown and 110 other ink pixels, 85
// and 100 agreeing, give 185 / 200 = 0.925.
double inkAgreement(const InkMask& shown, const InkMask& other, QPoint shift) {
    const int words = shown.wordsPerRow(), height = shown.height();
    // A mask with no pixels counts as full agreement.
    if (words == 0 || height == 0)
        return 1.0;
    RollingRows o(other, shift, words);
    RollingRows s(shown, QPoint(0, 0), words);
    std::vector<quint64> dilO(static_cast<size_t>(words)), dilS(static_cast<size_t>(words));
    qint64 agreeing = 0, total = 0;
    // Rows -1 and 0 are loaded up front so each step only adds y + 1; for other, row -1 can hold
    // real ink once shifted, which the dilation of row 0 needs.
    o.load(-1), o.load(0), s.load(-1), s.load(0);
    for (int y = 0; y < height; ++y) {
        o.load(y + 1);
        s.load(y + 1);
        dilate(o.slot(y - 1), o.slot(y), o.slot(y + 1), words, dilO.data());
        dilate(s.slot(y - 1), s.slot(y), s.slot(y + 1), words, dilS.data());
        const quint64* sr = s.slot(y);
        const quint64* orow = o.slot(y);
        for (int i = 0; i < words; ++i) {
            total += std::popcount(sr[i]) + std::popcount(orow[i]);
            agreeing += std::popcount(sr[i] & dilO[size_t(i)]) + std::popcount(orow[i] & dilS[size_t(i)]);
        }
    }
    return total == 0 ? 1.0 : double(agreeing) / double(total);
}

// Two passes: one sweep down the grid files each changed pixel into its cell, keeping a count and
// the box of its pixels; then flagged cells within reach are grouped and each group's boxes
// united. Regions come out in row-major order of each group's first cell.
QList<QRect> changedRegions(const InkMask& shown, const InkMask& other, QPoint shift, int cellPixels,
                            int mergeGapPixels, int minimumPixels) {
    const int width = shown.width(), height = shown.height(), words = shown.wordsPerRow();
    if (width <= 0 || height <= 0)
        return {};
    // Capped at 255 so in-cell offsets fit the quint8 fields of Cell; below 1 would divide by
    // zero.
    cellPixels = std::clamp(cellPixels, 1, 255);
    // Rounded up: width 1000 with 8-pixel cells gives 125 cells, and a partial last cell still
    // gets one.
    const int cellsX = (width + cellPixels - 1) / cellPixels, cellsY = (height + cellPixels - 1) / cellPixels;

    // Per cell: changed pixels (saturating) and their bounding box relative
    // to the cell's corner; six bytes a cell (a millimetre): 6 MB for A0.
    struct Cell {
        quint16 count = 0;
        quint8 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::vector<Cell> cells(size_t(cellsX) * size_t(cellsY));

    RollingRows o(other, shift, words);
    RollingRows s(shown, QPoint(0, 0), words);
    std::vector<quint64> dilO(static_cast<size_t>(words)), dilS(static_cast<size_t>(words));
    o.load(-1), o.load(0), s.load(-1), s.load(0);
    for (int y = 0; y < height; ++y) {
        o.load(y + 1);
        s.load(y + 1);
        dilate(o.slot(y - 1), o.slot(y), o.slot(y + 1), words, dilO.data());
        dilate(s.slot(y - 1), s.slot(y), s.slot(y + 1), words, dilS.data());
        const quint64* sr = s.slot(y);
        const quint64* orow = o.slot(y);
        Cell* cellRow = cells.data() + size_t(y / cellPixels) * size_t(cellsX);
        const quint8 cy = quint8(y % cellPixels);
        for (int i = 0; i < words; ++i) {
            // A pixel changes when it is ink on one side with nothing of the other within one
            // pixel; the OR catches ink that appeared and ink that vanished alike.
            quint64 changed = (sr[i] & ~dilO[size_t(i)]) | (orow[i] & ~dilS[size_t(i)]);
            while (changed) {
                const int x = i * 64 + std::countr_zero(changed);
                changed &= changed - 1;
                // Bits are taken lowest first, so once x passes the shown width (ink of a wider
                // other mask shifted in) the rest of the word does too.
                if (x >= width)
                    break;
                Cell& c = cellRow[x / cellPixels];
                const quint8 cx = quint8(x % cellPixels);
                // The first pixel seeds the box; rows arrive top-down, so y0 stays at the first
                // row and y1 is simply the current one.
                if (c.count == 0) {
                    c.x0 = c.x1 = cx;
                    c.y0 = c.y1 = cy;
                } else {
                    c.x0 = std::min(c.x0, cx);
                    c.x1 = std::max(c.x1, cx);
                    c.y1 = cy;
                }
                // The count saturates at 65535 instead of wrapping to 0, which would unflag the
                // cell.
                if (c.count < 0xffff)
                    ++c.count;
            }
        }
    }

    // Join changed cells closer than the merge gap.
    std::vector<int> flagged;
    // Cells are pushed in increasing index, so flagged is sorted as slotOf's binary search needs.
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].count > 0)
            flagged.push_back(int(i));
    // `flagged` is sorted: a neighbour is found by binary search (no table
    // as large as the grid of cells).
    const auto slotOf = [&](int cell) {
        const auto it = std::lower_bound(flagged.cbegin(), flagged.cend(), cell);
        // A cell's position in flagged is its UnionFind index; -1 means the cell has no change.
        return it != flagged.cend() && *it == cell ? int(it - flagged.cbegin()) : -1;
    };
    // Radius in cells: ceil(mergeGapPixels / cellPixels) - 1, at least 1. Example: a 20-pixel gap
    // with 8-pixel cells gives 3 - 1 = 2, joining cells up to two apart, diagonals included; any
    // gap up to one cell joins only touching cells.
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
                const int slot = slotOf((cy + dy) * cellsX + nx);
                if (slot >= 0)
                    groups.join(int(k), slot);
            }
        }
    }
    std::vector<QRect> boxes(flagged.size());
    std::vector<int> counts(flagged.size(), 0);
    for (size_t k = 0; k < flagged.size(); ++k) {
        const int root = groups.find(int(k));
        const Cell& c = cells[size_t(flagged[k])];
        // The cell's top-left pixel; adding the stored offsets turns its box back into inclusive
        // grid pixels.
        const QPoint corner((flagged[k] % cellsX) * cellPixels, (flagged[k] / cellsX) * cellPixels);
        const QRect r(corner + QPoint(c.x0, c.y0), corner + QPoint(c.x1, c.y1));
        // Box and count gather on the group's root; counts[root] is 0 only before the group's
        // first cell is added, as each flagged cell counts at least 1.
        boxes[size_t(root)] = counts[size_t(root)] ? boxes[size_t(root)].united(r) : r;
        counts[size_t(root)] += c.count;
    }
    QList<QRect> regions;
    for (size_t k = 0; k < flagged.size(); ++k)
        if (groups.find(int(k)) == int(k) && counts[k] >= minimumPixels)
            regions.append(boxes[k]);
    return regions;
}

namespace {

// A mask read on the shown grid: pixel (x, y) of the grid is the mask's
// (x - shift.x, y - shift.y).
struct GridMask {
    const InkMask& mask;
    QPoint shift;
    // Reads outside the mask come back as paper through InkMask::ink, so shifted reads need no
    // bounds checks.
    bool ink(int x, int y) const { return mask.ink(x - shift.x(), y - shift.y()); }
    // The per-pixel counterpart of dilate: true when any of the nine pixels around (x, y) is ink.
    bool inkNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink(x + dx, y + dy))
                    return true;
        return false;
    }
};

// A pixel of `r` with ink in `a` and no ink of `b` in its 3×3 neighbourhood.
std::optional<QPoint> changedPixelIn(const GridMask& a, const GridMask& b, const QRect& r) {
    // Row-major scan of the inclusive rectangle; the first hit is returned, so each call gives at
    // most one seed.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.ink(x, y) && !b.inkNear(x, y))
                return QPoint(x, y);
    return std::nullopt;
}

// The bounding box (grid pixels) of the ink of `m` 8-connected to `seed`,
// or a null rectangle when that ink reaches farther than `reach` from it.
QRect boundedShape(const GridMask& m, QPoint seed, int reach) {
    // seen is a side×side grid centred on seed; at() is only reached after the distance check, so
    // its index stays in range.
    const int side = 2 * reach + 1;
    std::vector<quint8> seen(size_t(side) * size_t(side), 0);
    const auto at = [&](QPoint p) -> quint8& {
        return seen[size_t(p.y() - seed.y() + reach) * size_t(side) + size_t(p.x() - seed.x() + reach)];
    };
    std::vector<QPoint> stack{seed};
    at(seed) = 1;
    int x0 = seed.x(), x1 = seed.x(), y0 = seed.y(), y1 = seed.y();
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        // Depth-first fill: each popped pixel widens the box, and each inked neighbour is pushed
        // once, guarded by its flag.
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x()), y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QPoint q(p.x() + dx, p.y() + dy);
                if (!m.ink(q.x(), q.y()))
                    continue;
                // Chebyshev distance from seed: one inked neighbour beyond reach abandons the
                // whole fill.
                if (std::abs(q.x() - seed.x()) > reach || std::abs(q.y() - seed.y()) > reach)
                    return QRect(); // runs on: part of something larger
                quint8& flag = at(q);
                if (!flag) {
                    flag = 1;
                    stack.push_back(q);
                }
            }
        }
    }
    return QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace

namespace {

// Whether `a` and `b` could be the two ends of one shape moved along x
// (or, transposed, along y): the same extent across, the same length
// along, and apart by less than `reach`.
bool twinStrips(const QRect& a, const QRect& b, int reach, int tolerance) {
    // Example along x with tolerance 4 and reach 20: columns 10..19 and 30..39, both on rows 0..5,
    // match in top, bottom and width, and their gap is 30 - 19 = 11 < 20, so they are twins.
    // Overlapping strips give a negative gap and pass as well.
    const auto close = [&](int u, int v) { return std::abs(u - v) <= tolerance; };
    const bool alongX = close(a.top(), b.top()) && close(a.bottom(), b.bottom()) && close(a.width(), b.width()) &&
                        std::max(a.left(), b.left()) - std::min(a.right(), b.right()) < reach;
    const bool alongY = close(a.left(), b.left()) && close(a.right(), b.right()) &&
                        close(a.height(), b.height()) &&
                        std::max(a.top(), b.top()) - std::min(a.bottom(), b.bottom()) < reach;
    return alongX || alongY;
}

} // namespace

// Two tests feed one UnionFind over the regions: traced shapes that intersect (a shape traced in
// the shown mask at its new place and in the other at its old place overlap when the move is
// shorter than the shape), and complementary twin strips. Each group becomes the union of its
// regions, placed at its first member's position. Pairs are compared quadratically, hence the cap.
QList<QRect> joinMovedShapes(const InkMask& shown, const InkMask& other, QPoint shift, QList<QRect> regions,
                             int reachPixels, int tolerancePixels) {
    // Fewer than two regions leave nothing to join; above the cap or with no reach the input is
    // returned as it is.
    if (regions.size() < 2 || regions.size() > kMaximumShapeRegions || reachPixels < 1)
        return regions;
    // b reads other through shift so both masks sit on the shown grid.
    const GridMask a{shown, QPoint(0, 0)}, b{other, shift};
    // Per region, the shapes its changed ink belongs to (at most one of each
    // revision: the first changed pixel found of each kind).
    std::vector<std::vector<QRect>> shapes(size_t(regions.size()));
    // Whether a region has ink only the shown revision has, and ink only the other has.
    std::vector<std::array<bool, 2>> kinds(size_t(regions.size()), {false, false});
    for (qsizetype i = 0; i < regions.size(); ++i) {
        const QRect& r = regions[i];
        // A large region gets no shapes and no kinds, so it joins nothing; the bound also keeps
        // changedPixelIn's per-pixel scan small.
        if (r.width() > 2 * reachPixels || r.height() > 2 * reachPixels)
            continue;
        int kind = 0;
        // Pass 0 looks for shown ink with no other ink near (kind 0), pass 1 the reverse (kind 1);
        // each traces its shape in the mask that holds the ink.
        for (const auto& [mine, theirs] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
            if (const auto seed = changedPixelIn(*mine, *theirs, r)) {
                kinds[size_t(i)][size_t(kind)] = true;
                const QRect shape = boundedShape(*mine, *seed, reachPixels);
                if (!shape.isNull())
                    shapes[size_t(i)].push_back(shape.adjusted(-1, -1, 1, 1)); // touching counts
            }
            ++kind;
        }
    }
    UnionFind groups(int(regions.size()));
    for (qsizetype i = 0; i < regions.size(); ++i) {
        for (qsizetype j = i + 1; j < regions.size(); ++j) {
            for (const QRect& si : shapes[size_t(i)])
                for (const QRect& sj : shapes[size_t(j)])
                    if (si.intersects(sj))
                        groups.join(int(i), int(j));
            const auto& ki = kinds[size_t(i)];
            const auto& kj = kinds[size_t(j)];
            // One region holds shown-only ink and the other other-only ink: where a shape arrived
            // and where it left.
            const bool complementary = (ki[0] && kj[1]) || (ki[1] && kj[0]);
            if (complementary && twinStrips(regions[i], regions[j], reachPixels, tolerancePixels))
                groups.join(int(i), int(j));
        }
    }
    QList<QRect> joined;
    // Maps a group root to its index in joined; -1 until the group's first member appends itself.
    std::vector<int> slot(size_t(regions.size()), -1);
    for (qsizetype i = 0; i < regions.size(); ++i) {
        const int root = groups.find(int(i));
        if (slot[size_t(root)] < 0) {
            slot[size_t(root)] = int(joined.size());
            joined.append(regions[i]);
        } else {
            joined[slot[size_t(root)]] = joined[slot[size_t(root)]].united(regions[i]);
        }
    }
    return joined;
}

// Merges the first pair found with a gap below gap and restarts the scan, until a full pass merges
// nothing; each merge removes one rectangle, so it ends after at most n - 1 merges. The restart
// catches a union that has come within gap of a rectangle already passed.
QList<QRectF> mergeNear(QList<QRectF> rects, double gap) {
    bool merged = true;
    while (merged) {
        merged = false;
        for (qsizetype i = 0; i < rects.size() && !merged; ++i) {
            for (qsizetype j = i + 1; j < rects.size(); ++j) {
                const QRectF& a = rects[i];
                const QRectF& b = rects[j];
                // Gap along each axis, 0 when the projections overlap; the larger must be under
                // gap. Example: a's right edge at 10 and b's left at 13 with overlapping rows give
                // gx 3, gy 0, merged for any gap above 3. A gap of 0 or less merges nothing, not
                // even overlapping rectangles.
                const double gx = std::max({0.0, b.left() - a.right(), a.left() - b.right()});
                const double gy = std::max({0.0, b.top() - a.bottom(), a.top() - b.bottom()});
                if (std::max(gx, gy) < gap) {
                    rects[i] = a.united(b);
                    // Removing j invalidates a and b, hence the immediate break.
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
