/*
 * Wraps a shared, immutable recording of one page and replays it into pixels or text. Each entry
 * point checks its inputs and the cookie, takes the engine context from the recording's core, and
 * turns a Qt transform into the engine's six-float matrix and a tile into an integer box. It then
 * hands both to drawList, drawListGray or extractTextFromList; a failure gives a null image, false
 * or nullptr.
 */
#include "platform/pdf/PdfDisplayList.h"

#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

#include <algorithm>

using namespace mupdf_glue;

// Drops the recording with the context of the core it holds, so the context it was made in is
// still alive here.
PdfDisplayListPrivate::~PdfDisplayListPrivate() {
    if (list)
        fz_drop_display_list(core->context(), list);
}

PdfDisplayList::PdfDisplayList(std::shared_ptr<const PdfDisplayListPrivate> d) : m_d(std::move(d)) {}

int PdfDisplayList::pageIndex() const {
    return m_d ? m_d->pageIndex : -1;
}

static QRectF toQt(const fz_rect& r) {
    return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
}

QRectF PdfDisplayList::mediaBox() const {
    return m_d ? toQt(m_d->media) : QRectF();
}
QRectF PdfDisplayList::cropBox() const {
    return m_d ? toQt(m_d->crop) : QRectF();
}
QRectF PdfDisplayList::boundsForBox(PdfDisplayBox box) const {
    return box == PdfDisplayBox::Media ? mediaBox() : cropBox();
}
qint64 PdfDisplayList::byteSize() const {
    return m_d ? m_d->bytes : 0;
}

namespace {
// Up to 64 Mi pixels (8192 by 8192 = 67,108,864). Width times height is formed in 64 bits, so a
// 50,000 by 50,000 tile is refused instead of wrapping an int.
constexpr qint64 kMaxTilePixels = 64ll * 1024 * 1024;
}

QImage renderTile(const PdfDisplayList& list, PdfDisplayBox box, double scale, int rotation,
                  const QRect& tile, PdfCookie* cookie, double minimumLineWidth) {
    if (list.isNull() || tile.isEmpty() || !(scale > 0) || !std::isfinite(scale) ||
        qint64(tile.width()) * tile.height() > kMaxTilePixels)
        return {};
    if (cookie && cookie->isCancelled())
        return {};
    fz_context* ctx = list.d()->core->context();
    if (!ctx)
        return {};
    // BGRA in memory is Format_RGB32 on little-endian machines: the view
    // paints it without conversion. The paper is opaque, so alpha stays 255.
    QImage image(tile.size(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const QTransform t = PdfGeometry::pageToDevice(list.boundsForBox(box), rotation, scale);
    const fz_matrix ctm = fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                                         float(t.dx()), float(t.dy()));
    // fz_irect takes two corners: a 256 by 256 tile at (100, 200) becomes {100, 200, 356, 456}.
    const fz_irect bbox{tile.left(), tile.top(), tile.left() + tile.width(), tile.top() + tile.height()};
    if (!drawList(ctx, list.d()->list, ctm, bbox, 1, int(image.bytesPerLine()), image.bits(),
                  cookie ? &cookie->d()->cookie : nullptr, float(minimumLineWidth)))
        return {};
    return image;
}

QImage renderPage(const PdfDisplayList& list, PdfDisplayBox box, double scale, int rotation,
                  PdfCookie* cookie, double minimumLineWidth) {
    if (list.isNull())
        return {};
    // The tile is the whole device rectangle, so a page whose render at this scale exceeds the
    // pixel bound gives a null image; it is not split.
    return renderTile(list, box, scale, rotation,
                      PdfGeometry::deviceRect(list.boundsForBox(box), rotation, scale), cookie,
                      minimumLineWidth);
}

bool renderGrayInto(const PdfDisplayList& list, const QTransform& pageToDevice, const QRect& tile,
                    uchar* samples, qsizetype stride, PdfCookie* cookie, double minimumLineWidth,
                    int antialiasBits) {
    // One byte a pixel, so a stride narrower than the tile's width would make rows overlap; a
    // non-affine or singular map has no six-entry engine matrix.
    if (list.isNull() || tile.isEmpty() || !samples || stride < tile.width() ||
        qint64(tile.width()) * tile.height() > kMaxTilePixels || !pageToDevice.isAffine() ||
        !pageToDevice.isInvertible())
        return false;
    if (cookie && cookie->isCancelled())
        return false;
    fz_context* ctx = list.d()->core->context();
    if (!ctx)
        return false;
    const QTransform& t = pageToDevice;
    const fz_matrix ctm = fz_make_matrix(float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                                         float(t.dx()), float(t.dy()));
    const fz_irect bbox{tile.left(), tile.top(), tile.left() + tile.width(), tile.top() + tile.height()};
    // antialiasBits is clamped into 0..8, so 12 draws as 8 and -1 as 0.
    return drawListGray(ctx, list.d()->list, ctm, bbox, int(stride), samples,
                        cookie ? &cookie->d()->cookie : nullptr, float(minimumLineWidth),
                        std::clamp(antialiasBits, 0, 8)) != 0;
}

QImage renderGrayTile(const PdfDisplayList& list, const QTransform& pageToDevice, const QRect& tile,
                      PdfCookie* cookie, double minimumLineWidth, int antialiasBits) {
    // Checked before the image is allocated, so an absurd tile costs no memory; renderGrayInto
    // checks again.
    if (tile.isEmpty() || qint64(tile.width()) * tile.height() > kMaxTilePixels)
        return {};
    QImage image(tile.size(), QImage::Format_Grayscale8);
    if (image.isNull())
        return {};
    // bytesPerLine, not width, is the stride: Qt pads each row to a multiple of 4 bytes, so a 10
    // pixel wide tile has a stride of 12.
    if (!renderGrayInto(list, pageToDevice, tile, image.bits(), image.bytesPerLine(), cookie, minimumLineWidth,
                        antialiasBits))
        return {};
    return image;
}

std::shared_ptr<const PdfTextLayout> textLayoutFromList(const PdfDisplayList& list, PdfCookie* cookie) {
    if (list.isNull() || (cookie && cookie->isCancelled()))
        return nullptr;
    fz_context* ctx = list.d()->core->context();
    if (!ctx)
        return nullptr;
    fz_stext_page* stext = extractTextFromList(ctx, list.d()->list, list.d()->media,
                                               cookie ? &cookie->d()->cookie : nullptr);
    if (!stext)
        return nullptr;
    auto layout = std::make_shared<PdfTextLayout>(makeTextLayout(stext, list.d()->pageIndex, true));
    // The engine's text page is released once it has been converted; only the layout is returned.
    fz_drop_stext_page(ctx, stext);
    return layout;
}
