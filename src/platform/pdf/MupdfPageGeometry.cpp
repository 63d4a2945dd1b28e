// The segments of a page's drawing, collected by replaying its display list
// through a device that keeps the paths and nothing else (see
// PdfPageGeometry.h). The shape is that of MuPDF's own bbox and trace
// devices: fill_path and stroke_path walk the path through the current
// transform; everything else is left as the base device leaves it (ignored).
//
// The device callbacks run inside the engine's fz_try frames: they hold no
// C++ objects with destructors across engine calls, and nothing they do
// throws (allocation failures end the collection as truncated).

#include "platform/pdf/PdfPageGeometry.h"

#include "platform/pdf/MupdfContext.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocumentPrivate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

struct Collector {
    std::vector<PdfGeometrySegment>* segments;
    size_t maximumSegments;
    double clipX0, clipY0, clipX1, clipY1;
    fz_cookie* run;          // the replay's own cookie: aborted to stop early
    const PdfCookie* caller; // the caller's, polled for cancellation
    int truncated;
    int cancelled;
    // The path last walked: a path both filled and stroked is drawn once.
    const fz_path* lastPath;
    fz_matrix lastCtm;
    // Walk state, in page space.
    fz_matrix ctm;
    double curX, curY, startX, startY;
    int hasCurrent;
    int closeSubpaths; // a fill: every subpath is closed, said or not
};

struct GeometryDevice {
    fz_device base;
    Collector* c;
};

void stop(Collector* dev) {
    __atomic_store_n(&dev->run->abort, 1, __ATOMIC_RELAXED);
}

// Liang–Barsky clipping of (x0,y0)–(x1,y1) to the clip box; false when
// nothing is left. `t0`/`t1` tell whether an end was cut.
bool clipSegment(const Collector* dev, double* x0, double* y0, double* x1, double* y1, bool* cut0,
                 bool* cut1) {
    const double dx = *x1 - *x0, dy = *y1 - *y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {*x0 - dev->clipX0, dev->clipX1 - *x0, *y0 - dev->clipY0, dev->clipY1 - *y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
    }
    *cut0 = t0 > 0;
    *cut1 = t1 < 1;
    const double ox = *x0, oy = *y0;
    if (*cut1) {
        *x1 = ox + t1 * dx;
        *y1 = oy + t1 * dy;
    }
    if (*cut0) {
        *x0 = ox + t0 * dx;
        *y0 = oy + t0 * dy;
    }
    return true;
}

void addSegment(Collector* dev, double x0, double y0, double x1, double y1, int flags) noexcept {
    if (dev->truncated || dev->cancelled)
        return;
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return;
    if (x0 == x1 && y0 == y1)
        return;
    bool cut0 = false, cut1 = false;
    if (!clipSegment(dev, &x0, &y0, &x1, &y1, &cut0, &cut1) || (x0 == x1 && y0 == y1))
        return;
    if (cut0)
        flags &= ~PdfGeometrySegment::EndpointA;
    if (cut1)
        flags &= ~PdfGeometrySegment::EndpointB;
    std::vector<PdfGeometrySegment>& v = *dev->segments;
    if (v.size() >= dev->maximumSegments) {
        dev->truncated = 1;
        stop(dev);
        return;
    }
    try {
        if (v.size() == v.capacity())
            v.reserve(std::min(dev->maximumSegments, std::max<size_t>(4096, v.capacity() * 2)));
        v.push_back(PdfGeometrySegment{QPointF(x0, y0), QPointF(x1, y1), quint8(flags)});
    } catch (...) {
        dev->truncated = 1;
        stop(dev);
    }
}

void transformed(const Collector* dev, float x, float y, double* ox, double* oy) {
    const fz_matrix& m = dev->ctm;
    *ox = double(x) * m.a + double(y) * m.c + m.e;
    *oy = double(x) * m.b + double(y) * m.d + m.f;
}

// The edge a fill draws back to a subpath's start when the path does not.
void closeOpenSubpath(Collector* dev) {
    if (dev->closeSubpaths && dev->hasCurrent && (dev->curX != dev->startX || dev->curY != dev->startY))
        addSegment(dev, dev->curX, dev->curY, dev->startX, dev->startY,
                   PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB);
}

void walkMoveTo(fz_context*, void* arg, float x, float y) {
    auto* dev = static_cast<Collector*>(arg);
    closeOpenSubpath(dev);
    transformed(dev, x, y, &dev->curX, &dev->curY);
    dev->startX = dev->curX;
    dev->startY = dev->curY;
    dev->hasCurrent = 1;
}

void walkLineTo(fz_context*, void* arg, float x, float y) {
    auto* dev = static_cast<Collector*>(arg);
    double px, py;
    transformed(dev, x, y, &px, &py);
    if (dev->hasCurrent)
        addSegment(dev, dev->curX, dev->curY, px, py,
                   PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB);
    else
        dev->startX = px, dev->startY = py;
    dev->curX = px;
    dev->curY = py;
    dev->hasCurrent = 1;
}

void walkCurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
    auto* dev = static_cast<Collector*>(arg);
    double p[4][2];
    p[0][0] = dev->curX;
    p[0][1] = dev->curY;
    transformed(dev, x1, y1, &p[1][0], &p[1][1]);
    transformed(dev, x2, y2, &p[2][0], &p[2][1]);
    transformed(dev, x3, y3, &p[3][0], &p[3][1]);
    if (!dev->hasCurrent) {
        p[0][0] = p[1][0];
        p[0][1] = p[1][1];
    }
    // A few chords: about one per 8 points of the control polygon, 2..32.
    const double polygon = std::hypot(p[1][0] - p[0][0], p[1][1] - p[0][1]) +
                           std::hypot(p[2][0] - p[1][0], p[2][1] - p[1][1]) +
                           std::hypot(p[3][0] - p[2][0], p[3][1] - p[2][1]);
    const int chords = std::isfinite(polygon) ? std::clamp(int(polygon / 8.0), 2, 32) : 2;
    double prevX = p[0][0], prevY = p[0][1];
    for (int i = 1; i <= chords; ++i) {
        double x, y;
        if (i == chords) {
            x = p[3][0]; // the true end, exactly
            y = p[3][1];
        } else {
            const double t = double(i) / chords, s = 1 - t;
            const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
            x = a * p[0][0] + b * p[1][0] + c * p[2][0] + d * p[3][0];
            y = a * p[0][1] + b * p[1][1] + c * p[2][1] + d * p[3][1];
        }
        int flags = PdfGeometrySegment::Chord;
        if (i == 1)
            flags |= PdfGeometrySegment::EndpointA;
        if (i == chords)
            flags |= PdfGeometrySegment::EndpointB;
        addSegment(dev, prevX, prevY, x, y, flags);
        prevX = x;
        prevY = y;
    }
    dev->curX = p[3][0];
    dev->curY = p[3][1];
    dev->hasCurrent = 1;
}

void walkClose(fz_context*, void* arg) {
    auto* dev = static_cast<Collector*>(arg);
    if (dev->hasCurrent && (dev->curX != dev->startX || dev->curY != dev->startY))
        addSegment(dev, dev->curX, dev->curY, dev->startX, dev->startY,
                   PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB);
    dev->curX = dev->startX;
    dev->curY = dev->startY;
}

const fz_path_walker kWalker = {walkMoveTo, walkLineTo, walkCurveTo, walkClose, nullptr, nullptr, nullptr, nullptr};

bool sameMatrix(const fz_matrix& a, const fz_matrix& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.e == b.e && a.f == b.f;
}

void collectPath(fz_context* ctx, Collector* dev, const fz_path* path, fz_matrix ctm, int fill) {
    if (dev->caller && dev->caller->isCancelled()) {
        dev->cancelled = 1;
        stop(dev);
        return;
    }
    if (dev->truncated || dev->cancelled)
        return;
    if (path == dev->lastPath && sameMatrix(ctm, dev->lastCtm))
        return; // filled and then stroked (or the other way): one outline
    dev->lastPath = path;
    dev->lastCtm = ctm;
    dev->ctm = ctm;
    dev->hasCurrent = 0;
    dev->closeSubpaths = fill;
    fz_walk_path(ctx, path, &kWalker, dev);
    closeOpenSubpath(dev);
}

void fillPath(fz_context* ctx, fz_device* d, const fz_path* path, int, fz_matrix ctm, fz_colorspace*, const float*,
              float, fz_color_params) {
    collectPath(ctx, reinterpret_cast<GeometryDevice*>(d)->c, path, ctm, 1);
}

void strokePath(fz_context* ctx, fz_device* d, const fz_path* path, const fz_stroke_state*, fz_matrix ctm,
                fz_colorspace*, const float*, float, fz_color_params) {
    collectPath(ctx, reinterpret_cast<GeometryDevice*>(d)->c, path, ctm, 0);
}

// Runs the replay; false on an engine error.
int replay(fz_context* ctx, fz_display_list* list, Collector* state) {
    GeometryDevice* dev = NULL;
    int ok = 1;
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        dev = fz_new_derived_device(ctx, GeometryDevice);
        dev->c = state;
        dev->base.fill_path = fillPath;
        dev->base.stroke_path = strokePath;
        fz_run_display_list(ctx, list, &dev->base, fz_identity, fz_infinite_rect, state->run);
        fz_close_device(ctx, &dev->base);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, (fz_device*)dev);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

} // namespace

PdfPageGeometry collectPageGeometry(const PdfDisplayList& list, qint64 byteBudget, PdfCookie* cookie) {
    PdfPageGeometry out;
    out.failed = true;
    if (list.isNull() || (cookie && cookie->isCancelled()))
        return out;
    fz_context* ctx = list.d()->core->context();
    if (!ctx)
        return out;
    const QRectF media = list.mediaBox();
    out.bounds = media;
    fz_cookie run;
    std::memset(&run, 0, sizeof run);
    Collector state;
    std::memset(static_cast<void*>(&state), 0, sizeof state);
    state.segments = &out.segments;
    state.maximumSegments = size_t(std::max<qint64>(0, byteBudget) / qint64(sizeof(PdfGeometrySegment)));
    state.clipX0 = media.left();
    state.clipY0 = media.top();
    state.clipX1 = media.right();
    state.clipY1 = media.bottom();
    state.run = &run;
    state.caller = cookie;
    const int ok = replay(ctx, list.d()->list, &state);
    out.truncated = state.truncated != 0;
    out.failed = !ok || state.cancelled != 0 || (cookie && cookie->isCancelled());
    if (out.failed)
        out.segments = {};
    return out;
}
