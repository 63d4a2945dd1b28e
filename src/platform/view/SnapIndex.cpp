/*
 * Indexes one page's segments in a uniform grid and answers snap queries against it. The
 * constructor drops segments with non-finite or equal ends and sizes the cells from the bounds and
 * the segment count. It then fills a compressed-row layout in passes: count the entries per cell,
 * prefix-sum the counts into m_cellStart, then scatter segment numbers into m_cellItems. Both
 * passes walk cells with the same forEachCell, so the counts and the writes match cell for cell.
 * snap() gathers the segments listed in the cells under the query square and removes duplicates.
 * It offers every snap kind to a Best, which keeps the best-ranked kind and the closest point of
 * that kind.
 */
#include "platform/view/SnapIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The cell of a coordinate given in cells, within 0..count-1 (NaN: 0).
int cellOf(double cells, int count) {
    // The comparison against count - 1 comes before any int conversion, so huge values never
    // overflow the cast, and NaN fails both tests and lands on 0. Example: 3.7 cells with count 5
    // gives 3; -2 gives 0; 9 gives 4.
    const double c = std::floor(cells);
    if (c >= double(count - 1))
        return count - 1;
    return c >= 0 ? int(c) : 0;
}

// Calls `visit(cell)` for every grid cell the segment passes through: row by
// row, the part of the segment inside the row's band gives a run of columns.
template <typename Visit>
void forEachCell(double ax, double ay, double bx, double by, double originX, double originY, double cell,
                 int columns, int rows, Visit&& visit) {
    // Coordinates outside the grid clamp to the border column or row, so segments that reach past
    // the bounds are listed in the edge cells.
    const auto column = [&](double x) { return cellOf((x - originX) / cell, columns); };
    const auto row = [&](double y) { return cellOf((y - originY) / cell, rows); };
    // Ordering the ends by y lets the row loop run upward and keeps top and bottom within the
    // segment's own y range.
    if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const int r0 = row(ay), r1 = row(by);
    const double dy = by - ay;
    for (int r = r0; r <= r1; ++r) {
        double xs, xe;
        // A segment within one row, or a horizontal one, spans its whole x range there; this also
        // avoids dividing by a zero dy.
        if (r0 == r1 || dy == 0) {
            xs = ax;
            xe = bx;
        } else {
            // Clips the segment to the row's band and interpolates x at the clipped top and
            // bottom. Example: segment (0,0)-(10,10), origin 0, cell 4: row 1 has band y 4..8, so
            // xs = 4, xe = 8, and columns 1..2 are visited.
            const double top = std::max(ay, originY + r * cell);
            const double bottom = std::min(by, originY + (r + 1) * cell);
            xs = ax + (bx - ax) * ((top - ay) / dy);
            xe = ax + (bx - ax) * ((bottom - ay) / dy);
        }
        // x can fall along the segment, so the smaller x of the run gives the first column.
        const int c0 = column(std::min(xs, xe)), c1 = column(std::max(xs, xe));
        for (int c = c0; c <= c1; ++c)
            visit(r * columns + c);
    }
}

double distanceSquared(double x, double y, double px, double py) {
    const double dx = x - px, dy = y - py;
    return dx * dx + dy * dy;
}

// Rank of a kind: lower is better.
int rank(SnapKind kind) {
    switch (kind) {
    case SnapKind::Endpoint:
        return 0;
    case SnapKind::Intersection:
        return 1;
    case SnapKind::Midpoint:
        return 2;
    case SnapKind::Perpendicular:
        return 3;
    case SnapKind::Nearest:
        return 4;
    case SnapKind::None:
        break;
    }
    return 5;
}

struct Best {
    SnapKind kind = SnapKind::None;
    double x = 0, y = 0;
    double d2 = 0;

    // Takes the candidate when nothing is held yet, when its kind ranks better, or when it is the
    // same kind and strictly closer. A worse-ranked kind never replaces a better one, however
    // close it is, and an equal distance keeps the earlier point.
    void offer(SnapKind k, double px, double py, double distance2) {
        if (kind == SnapKind::None || rank(k) < rank(kind) || (k == kind && distance2 < d2)) {
            kind = k;
            x = px;
            y = py;
            d2 = distance2;
        }
    }
};

} // namespace

SnapIndex::SnapIndex(PdfPageGeometry&& geometry) {
    m_truncated = geometry.truncated;
    std::vector<PdfGeometrySegment> input = std::move(geometry.segments);
    // Only segments with finite ends and a length can be found again.
    input.erase(std::remove_if(input.begin(), input.end(),
                               [](const PdfGeometrySegment& s) {
                                   // A segment whose ends are equal has no direction, so the
                                   // projection, midpoint and intersection maths below would have
                                   // nothing to work with.
                                   return !(std::isfinite(s.a.x()) && std::isfinite(s.a.y()) && std::isfinite(s.b.x()) &&
                                            std::isfinite(s.b.y())) ||
                                          s.a == s.b;
                               }),
                input.end());
    // When the geometry's bounds are unusable, they are rebuilt from the segments. Each box is
    // padded by half a unit on every side, so a horizontal segment (0,5)-(10,5) still gives the
    // area (-0.5,4.5) 11 by 1.
    QRectF bounds = geometry.bounds;
    if (!(bounds.width() > 0) || !(bounds.height() > 0) || !std::isfinite(bounds.width()) ||
        !std::isfinite(bounds.height())) {
        bounds = QRectF();
        for (const PdfGeometrySegment& s : input)
            bounds |= QRectF(s.a, s.b).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
    }
    // With nothing left, the index stays empty: m_segments is empty and snap() returns None.
    if (input.empty() || !(bounds.width() > 0) || !(bounds.height() > 0))
        return;
    m_bounds = bounds;
    // About two segments a cell, never more than kMaximumCells cells, never
    // finer than a quarter point.
    const double area = bounds.width() * bounds.height();
    // Example: bounds 600 by 800 (area 480000) with 1000 segments gives sqrt(480000 / 500) ≈
    // 30.98. The floors of 0.25 and sqrt(480000 / 1048576) ≈ 0.68 do not raise it. That makes
    // ceil(19.37) = 20 columns and ceil(25.8) = 26 rows, 520 cells, about 1.9 segments a cell.
    double cell = std::sqrt(area / std::max<double>(1.0, double(input.size()) / 2.0));
    cell = std::max({cell, 0.25, std::sqrt(area / double(kMaximumCells))});
    m_cellSize = cell;
    m_columns = std::clamp(int(std::ceil(bounds.width() / cell)), 1, int(kMaximumCells));
    // Rows are clamped to kMaximumCells / m_columns, so columns times rows never exceeds
    // kMaximumCells even after ceil rounds both up.
    m_rows = std::clamp(int(std::ceil(bounds.height() / cell)), 1, int(kMaximumCells / m_columns));
    const size_t cells = size_t(m_columns) * size_t(m_rows);
    const double ox = bounds.left(), oy = bounds.top();

    // Count per cell; a segment that would take the lists past their bound is left out.
    std::vector<quint32> counts(cells + 1, 0);
    std::vector<quint8> kept(input.size(), 0);
    qint64 entries = 0;
    // The dry walk counts a segment's cells before any are recorded, so a segment is either listed
    // in all its cells or in none. The loop continues rather than stopping, so a later segment
    // that touches fewer cells can still fit under the bound.
    for (size_t i = 0; i < input.size(); ++i) {
        const PdfGeometrySegment& s = input[i];
        qint64 touched = 0;
        forEachCell(s.a.x(), s.a.y(), s.b.x(), s.b.y(), ox, oy, cell, m_columns, m_rows, [&](int) { ++touched; });
        if (entries + touched > kMaximumCellEntries) {
            m_truncated = true;
            continue;
        }
        entries += touched;
        kept[i] = 1;
        forEachCell(s.a.x(), s.a.y(), s.b.x(), s.b.y(), ox, oy, cell, m_columns, m_rows,
                    [&](int c) { ++counts[size_t(c)]; });
    }
    m_segments.reserve(input.size());
    // Kept segments are renumbered densely; numbers maps an input position to its place in
    // m_segments, which is what the cell lists store.
    std::vector<quint32> numbers(input.size(), 0);
    for (size_t i = 0; i < input.size(); ++i) {
        if (!kept[i])
            continue;
        const PdfGeometrySegment& s = input[i];
        numbers[i] = quint32(m_segments.size());
        m_segments.push_back(Segment{s.a.x(), s.a.y(), s.b.x(), s.b.y(), s.flags});
    }
    // byteSize() counts capacity, so the reserve made for dropped segments is asked to be released
    // here.
    m_segments.shrink_to_fit();
    // Prefix sum: m_cellStart[c] is where cell c's items begin and m_cellStart[cells] is the
    // total. Example: counts {2,0,3} give starts {0,2,2,5}.
    m_cellStart.assign(cells + 1, 0);
    quint32 running = 0;
    for (size_t c = 0; c < cells; ++c) {
        m_cellStart[c] = running;
        running += counts[c];
    }
    m_cellStart[cells] = running;
    m_cellItems.assign(size_t(running), 0);
    // Each cell's write position starts at its own offset and advances once per listing. The walk
    // repeats the counting walk, so cell c receives exactly counts[c] numbers and stops at the
    // next cell's start.
    std::vector<quint32> cursor(m_cellStart.begin(), m_cellStart.end() - 1);
    for (size_t i = 0; i < input.size(); ++i) {
        if (!kept[i])
            continue;
        const PdfGeometrySegment& s = input[i];
        const quint32 number = numbers[i];
        forEachCell(s.a.x(), s.a.y(), s.b.x(), s.b.y(), ox, oy, cell, m_columns, m_rows,
                    [&](int c) { m_cellItems[cursor[size_t(c)]++] = number; });
    }
}

// Capacities rather than sizes are counted, so the result reflects memory actually reserved; the
// cache uses it for its byte bound.
qint64 SnapIndex::byteSize() const {
    return qint64(sizeof(*this)) + qint64(m_segments.capacity() * sizeof(Segment)) +
           qint64(m_cellStart.capacity() * sizeof(quint32)) + qint64(m_cellItems.capacity() * sizeof(quint32));
}

// Each corner is clamped on its own, so a query square partly or wholly outside the bounds still
// maps to a valid range of border cells.
void SnapIndex::cellRange(double x0, double y0, double x1, double y1, int* cx0, int* cy0, int* cx1, int* cy1) const {
    *cx0 = cellOf((x0 - m_bounds.left()) / m_cellSize, m_columns);
    *cx1 = cellOf((x1 - m_bounds.left()) / m_cellSize, m_columns);
    *cy0 = cellOf((y0 - m_bounds.top()) / m_cellSize, m_rows);
    *cy1 = cellOf((y1 - m_bounds.top()) / m_cellSize, m_rows);
}

SnapResult SnapIndex::snap(QPointF pagePoint, double radius, std::optional<QPointF> previous) const {
    SnapResult result;
    const double px = pagePoint.x(), py = pagePoint.y();
    // A NaN radius fails radius > 0; with no segments the default None result is returned.
    if (m_segments.empty() || !(radius > 0) || !std::isfinite(radius) || !std::isfinite(px) || !std::isfinite(py))
        return result;
    // Never look further than the page itself. (Segments beyond the bounds
    // are listed in the grid's border cells, and found from there.)
    radius = std::min(radius, std::hypot(m_bounds.width(), m_bounds.height()));
    int cx0, cy0, cx1, cy1;
    cellRange(px - radius, py - radius, px + radius, py + radius, &cx0, &cy0, &cx1, &cy1);

    // The scratch buffers are per thread: concurrent const queries on different threads never
    // share them, and repeated queries on one thread reuse their memory.
    thread_local std::vector<quint32> candidates;
    candidates.clear();
    for (int r = cy0; r <= cy1; ++r) {
        // Cells cx0..cx1 of one row are consecutive in the compressed layout, so their items form
        // one range from the first cell's start to the start after the last cell.
        const size_t rowStart = size_t(r) * size_t(m_columns);
        const quint32 begin = m_cellStart[rowStart + size_t(cx0)];
        const quint32 end = m_cellStart[rowStart + size_t(cx1) + 1];
        candidates.insert(candidates.end(), m_cellItems.begin() + begin, m_cellItems.begin() + end);
    }
    // A segment is listed in every cell it passes: keep each once (an
    // open-addressing set; sorting the list cost more than the rest of the query).
    {
        thread_local std::vector<quint32> seen;
        // The table size is a power of two, at least 64 and at least twice the candidates. It
        // stays at most half full, so linear probing always reaches an empty slot, and the mask
        // can stand in for a modulo.
        size_t size = 64;
        while (size < candidates.size() * 2)
            size *= 2;
        seen.assign(size, std::numeric_limits<quint32>::max());
        const size_t mask = size - 1;
        size_t kept = 0;
        for (const quint32 id : candidates) {
            // The probe stops at an empty slot or at the same id. Survivors are compacted in
            // place, keeping each id's first occurrence in order.
            size_t slot = (size_t(id) * 2654435761u) & mask;
            while (seen[slot] != std::numeric_limits<quint32>::max() && seen[slot] != id)
                slot = (slot + 1) & mask;
            if (seen[slot] == id)
                continue;
            seen[slot] = id;
            candidates[kept++] = id;
        }
        candidates.resize(kept);
    }

    const double r2 = radius * radius;
    Best best;
    struct Near {
        double d2;
        quint32 index;
    };
    thread_local std::vector<Near> near;
    near.clear();
    const bool hasPrevious = previous && std::isfinite(previous->x()) && std::isfinite(previous->y());
    for (const quint32 i : candidates) {
        const Segment& s = m_segments[i];
        const double dx = s.bx - s.ax, dy = s.by - s.ay;
        const double len2 = dx * dx + dy * dy;
        // The projection clamped to [0,1] gives the closest point on the segment. Example: segment
        // (0,0)-(10,0) with point (4,3) gives t = 0.4, nearest point (4,0), d2 = 9.
        double t = len2 > 0 ? ((px - s.ax) * dx + (py - s.ay) * dy) / len2 : 0.0;
        t = std::clamp(t, 0.0, 1.0);
        const double nx = s.ax + t * dx, ny = s.ay + t * dy;
        const double d2 = distanceSquared(nx, ny, px, py);
        // An endpoint is never closer than the nearest point, so a segment outside the radius
        // cannot offer anything.
        if (d2 > r2)
            continue;
        near.push_back(Near{d2, i});
        // Only ends marked EndpointA or EndpointB are offered as endpoints.
        if (s.flags & PdfGeometrySegment::EndpointA) {
            const double e2 = distanceSquared(s.ax, s.ay, px, py);
            if (e2 <= r2)
                best.offer(SnapKind::Endpoint, s.ax, s.ay, e2);
        }
        if (s.flags & PdfGeometrySegment::EndpointB) {
            const double e2 = distanceSquared(s.bx, s.by, px, py);
            if (e2 <= r2)
                best.offer(SnapKind::Endpoint, s.bx, s.by, e2);
        }
        // The loop still goes on to later candidates, because one of them may have a closer
        // endpoint.
        if (best.kind == SnapKind::Endpoint)
            continue; // nothing below an endpoint can win any more
        if (!(s.flags & PdfGeometrySegment::Chord)) {
            const double mx = (s.ax + s.bx) * 0.5, my = (s.ay + s.by) * 0.5;
            const double m2 = distanceSquared(mx, my, px, py);
            if (m2 <= r2)
                best.offer(SnapKind::Midpoint, mx, my, m2);
        }
        if (hasPrevious && len2 > 0) {
            // This is the foot of the perpendicular from previous onto the segment's line. It
            // counts only when it falls within the segment and lies within the radius of the
            // pointer. Example: previous (3,-5) onto (0,0)-(10,0) gives ft = 0.3, foot (3,0).
            const double ft = ((previous->x() - s.ax) * dx + (previous->y() - s.ay) * dy) / len2;
            if (ft >= 0 && ft <= 1) {
                const double fx = s.ax + ft * dx, fy = s.ay + ft * dy;
                const double f2 = distanceSquared(fx, fy, px, py);
                if (f2 <= r2)
                    best.offer(SnapKind::Perpendicular, fx, fy, f2);
            }
        }
        // Nearest is offered last and ranks lowest, so it only survives when nothing better was
        // found.
        best.offer(SnapKind::Nearest, nx, ny, d2);
    }
    // Intersections are skipped once an endpoint is held, since they rank below it, and they need
    // at least two segments within the radius.
    if (best.kind != SnapKind::Endpoint && near.size() >= 2) {
        // Intersections among the straight segments nearest the point.
        const auto straightEnd = std::partition(near.begin(), near.end(), [&](const Near& n) {
            return !(m_segments[n.index].flags & PdfGeometrySegment::Chord);
        });
        const size_t straight = size_t(straightEnd - near.begin());
        const size_t count = std::min<size_t>(straight, kMaximumIntersectionSegments);
        if (straight > count)
            std::partial_sort(near.begin(), near.begin() + count, straightEnd,
                              [](const Near& a, const Near& b) { return a.d2 < b.d2; });
        struct Box {
            double x0, y0, x1, y1;
        };
        Box boxes[kMaximumIntersectionSegments];
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = m_segments[near[i].index];
            boxes[i] = {std::min(s.ax, s.bx), std::min(s.ay, s.by), std::max(s.ax, s.bx), std::max(s.ay, s.by)};
        }
        for (size_t i = 0; i < count; ++i) {
            const Segment& s = m_segments[near[i].index];
            const double sx = s.bx - s.ax, sy = s.by - s.ay;
            for (size_t j = i + 1; j < count; ++j) {
                // Segments whose bounding boxes do not overlap cannot cross, which spares the
                // division below.
                if (boxes[j].x0 > boxes[i].x1 || boxes[j].x1 < boxes[i].x0 || boxes[j].y0 > boxes[i].y1 ||
                    boxes[j].y1 < boxes[i].y0)
                    continue; // cannot cross
                const Segment& o = m_segments[near[j].index];
                const double ox = o.bx - o.ax, oy = o.by - o.ay;
                const double denominator = sx * oy - sy * ox;
                if (denominator == 0)
                    continue; // parallel or overlapping: no single point
                const double qx = o.ax - s.ax, qy = o.ay - s.ay;
                // t is the position along s and u the position along o. Example: s (0,0)-(10,0), o
                // (5,-5)-(5,5): denominator 100, q (5,-5), t = 0.5, u = 0.5, so the point is
                // (5,0).
                const double t = (qx * oy - qy * ox) / denominator;
                const double u = (qx * sy - qy * sx) / denominator;
                constexpr double kSlack = 1e-12;
                // The slack lets segments that meet exactly at a shared end still count despite
                // rounding.
                if (t < -kSlack || t > 1 + kSlack || u < -kSlack || u > 1 + kSlack)
                    continue;
                const double ix = s.ax + t * sx, iy = s.ay + t * sy;
                const double i2 = distanceSquared(ix, iy, px, py);
                if (i2 <= r2)
                    best.offer(SnapKind::Intersection, ix, iy, i2);
            }
        }
    }
    // For None the point is Best's default (0,0).
    result.kind = best.kind;
    result.point = QPointF(best.x, best.y);
    return result;
}
