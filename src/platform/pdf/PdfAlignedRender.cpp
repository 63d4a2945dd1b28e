/*
 * Renders a recorded page through an extra page-to-page transform, so its tile lands on another
 * page's device grid. Inputs are checked first, then the transform is composed with the frame
 * page's device mapping, narrowed to the engine's six-float matrix and replayed into a new RGB32
 * image; any failure gives a null image.
 */
#include "platform/pdf/PdfAlignedRender.h"

#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

#include <cmath>

using namespace mupdf_glue;

namespace {
// The 64 Mi pixel bound renderTile also uses: 8192 by 8192 passes, 8192 by 8193 is refused.
constexpr qint64 kMaxTilePixels = 64ll * 1024 * 1024;

bool isFinite(const QTransform& t) {
    for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()}) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}
} // namespace

QImage renderTileInFrame(const PdfDisplayList& list, const QTransform& toFramePage, const QRectF& frameBox,
                         int rotation, double scale, const QRect& tile, PdfCookie* cookie,
                         double minimumLineWidth) {
    if (list.isNull() || tile.isEmpty() || !(scale > 0) || !std::isfinite(scale) ||
        qint64(tile.width()) * tile.height() > kMaxTilePixels || !PdfGeometry::isUsableBox(frameBox))
        return {};
    // The engine's matrix has only six entries, so a projective transform cannot be expressed, and
    // a singular one would collapse the page.
    if (toFramePage.isAffine() == false || !toFramePage.isInvertible() || !isFinite(toFramePage))
        return {};
    if (cookie && cookie->isCancelled())
        return {};
    fz_context* ctx = list.d()->core->context();
    if (!ctx)
        return {};
    QImage image(tile.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // Qt composes left to right: first into the frame page, then onto its device pixels.
    const QTransform t = toFramePage * PdfGeometry::pageToDevice(frameBox, rotation, scale);
    // Two finite transforms can still multiply into an overflow, e.g. at a huge scale, so the
    // product is checked again.
    if (!isFinite(t))
        return {};
    const fz_matrix ctm = fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                                         float(t.dx()), float(t.dy()));
    const fz_irect bbox{tile.left(), tile.top(), tile.left() + tile.width(), tile.top() + tile.height()};
    if (!drawList(ctx, list.d()->list, ctm, bbox, 1, int(image.bytesPerLine()), image.bits(),
                  cookie ? &cookie->d()->cookie : nullptr, float(minimumLineWidth)))
        return {};
    return image;
}
