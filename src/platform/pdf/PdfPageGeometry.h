#pragma once

// The straight segments a page draws (stroke and fill paths; clip paths,
// text, images and shadings are not geometry to measure against), read from
// its display list into page space, for snapping measurements to the
// drawing's own lines. QtCore only; collectPageGeometry() is in
// MupdfPageGeometry.cpp.

#include <QPointF>
#include <QRectF>
#include <QtGlobal>
#include <vector>

class PdfCookie;
class PdfDisplayList;

struct PdfGeometrySegment {
    enum Flag : quint8 {
        EndpointA = 1, // `a` ends a line, a curve or an arc (snaps as an endpoint)
        EndpointB = 2,
        Chord = 4,     // one chord of a flattened curve: no midpoint, no intersection
    };
    QPointF a; // page space (see PdfTypes.h)
    QPointF b;
    quint8 flags = 0;
};

struct PdfPageGeometry {
    std::vector<PdfGeometrySegment> segments;
    // The box the segments were clipped to (the page's media box, page space).
    QRectF bounds;
    // The page draws more than the byte budget holds: the segments read until
    // then are kept, the rest are not.
    bool truncated = false;
    // Cancelled through the cookie, or the engine failed: the segments are
    // incomplete and should not be used.
    bool failed = false;

    qint64 byteSize() const { return qint64(segments.capacity()) * qint64(sizeof(PdfGeometrySegment)); }
};

// Replays `list` (page space) through a collecting device: every stroke and
// fill path through its current transform, lines as they are, Bézier curves
// as a few chords whose outer ends are endpoints, each segment clipped to the
// page's media box; zero-length segments are left out. Stops adding segments
// once they would take more than `byteBudget` bytes (truncated), and stops
// altogether when `cookie` is cancelled (failed). Any thread; needs no
// document lock. A null list gives a failed, empty result.
PdfPageGeometry collectPageGeometry(const PdfDisplayList& list, qint64 byteBudget, PdfCookie* cookie = nullptr);
