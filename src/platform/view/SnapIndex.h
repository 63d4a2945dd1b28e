#pragma once

// A spatial index of one page's segments (PdfPageGeometry) that answers
// "which point of the drawing should a measurement take here". Immutable
// once built; built on a worker (SnapIndexCache), queried on the main thread
// (const methods are safe from any number of threads).
//
// Layout: the segments in a flat array of doubles, and a uniform grid over
// their bounds (compressed rows: a start offset per cell and one array of
// segment numbers), sized to a few segments per cell. A segment is listed in
// every cell its bounding box touches. Memory is bounded: the grid never has
// more than kMaximumCells cells, and a segment whose cells would take the
// cell lists past kMaximumCellEntries is left out (truncated()).

#include "platform/pdf/PdfPageGeometry.h"

#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

enum class SnapKind { None, Endpoint, Intersection, Midpoint, Perpendicular, Nearest };

struct SnapResult {
    SnapKind kind = SnapKind::None;
    QPointF point; // page space; meaningless for None
};

class SnapIndex {
public:
    static constexpr qint64 kMaximumCells = 1 << 20;
    static constexpr qint64 kMaximumCellEntries = 6'000'000;
    // Intersections are looked for among at most this many segments nearest
    // the pointer (pairs grow with its square).
    static constexpr int kMaximumIntersectionSegments = 32;

    SnapIndex() = default;
    // Takes the geometry's segments (moved out). Its truncated flag carries over.
    explicit SnapIndex(PdfPageGeometry&& geometry);

    // The best point within `radius` (page units) of `pagePoint`: the best
    // kind first (endpoint, intersection of two segments, midpoint,
    // perpendicular foot from `previous` onto a segment, nearest point on a
    // segment), the closest of that kind. Midpoints and intersections are
    // computed from the segments' own coordinates, exactly. None when no
    // segment comes within `radius`.
    SnapResult snap(QPointF pagePoint, double radius, std::optional<QPointF> previous = std::nullopt) const;

    qint64 byteSize() const;
    bool truncated() const { return m_truncated; }
    int segmentCount() const { return int(m_segments.size()); }
    QRectF bounds() const { return m_bounds; }

private:
    struct Segment {
        double ax, ay, bx, by;
        quint8 flags;
    };
    // Cells of the grid touched by the box (clamped).
    void cellRange(double x0, double y0, double x1, double y1, int* cx0, int* cy0, int* cx1, int* cy1) const;

    std::vector<Segment> m_segments;
    std::vector<quint32> m_cellStart; // m_columns * m_rows + 1 offsets into m_cellItems
    std::vector<quint32> m_cellItems;
    QRectF m_bounds;
    double m_cellSize = 1.0;
    int m_columns = 0;
    int m_rows = 0;
    bool m_truncated = false;
};
