/*
 * Implements PdfView's coordinate-space handles by reading its clip origin, canvas size and
 * viewport size, so every conversion is a translation between origins in view space. Document and
 * clip view both put their origin at the negated clip origin, which makes converting between them
 * the identity. Scrolling goes through PdfView::setClipOrigin, and the scroll view hands tiling to
 * the view's scroll bar update.
 */
#include "platform/view/PdfViewGeometry.h"

#include "platform/view/PdfView.h"

// Shifts by the difference of origins: from view space (null, origin 0,0) into document space with
// clip origin (100, 50), whose origin is (-100, -50), a rect at (10, 10) becomes (110, 60).
QRectF PdfViewSpace::convertRectFromView(const QRectF& rect, const PdfViewSpace* from) const {
    const QPointF fromOrigin = from ? from->originInViewSpace() : QPointF();
    return rect.translated(fromOrigin - originInViewSpace());
}

QRectF PdfViewSpace::convertRectToView(const QRectF& rect, const PdfViewSpace* to) const {
    const QPointF toOrigin = to ? to->originInViewSpace() : QPointF();
    return rect.translated(originInViewSpace() - toOrigin);
}

QPointF PdfViewSpace::convertPointFromView(const QPointF& point, const PdfViewSpace* from) const {
    const QPointF fromOrigin = from ? from->originInViewSpace() : QPointF();
    return point + fromOrigin - originInViewSpace();
}

QRectF PdfDocumentView::bounds() const {
    return QRectF(QPointF(0, 0), m_view->m_layout.canvasSize());
}

PdfScrollView* PdfDocumentView::enclosingScrollView() const {
    return m_view->scrollView();
}

QPointF PdfDocumentView::originInViewSpace() const {
    return -m_view->m_clipOrigin;
}

QRectF PdfClipView::bounds() const {
    return QRectF(m_view->m_clipOrigin, m_view->viewportSize());
}

QRectF PdfClipView::constrainBoundsRect(const QRectF& proposed) const {
    const QSizeF canvas = m_view->m_layout.canvasSize();
    // With a 300-wide canvas in a 500-wide viewport the origin is -100, centring it. With a
    // 1000-wide canvas and a 400-wide viewport, 700 clamps to 600, and a negative or NaN origin
    // gives 0.
    auto axis = [](double origin, double length, double extent) {
        if (!(extent > length)) // shorter canvas (or NaN): centre it
            return (extent - length) / 2.0;
        if (!(origin > 0.0))
            return 0.0;
        return std::min(origin, extent - length);
    };
    return QRectF(axis(proposed.x(), proposed.width(), canvas.width()),
                  axis(proposed.y(), proposed.height(), canvas.height()), proposed.width(),
                  proposed.height());
}

void PdfClipView::scrollToPoint(const QPointF& point) {
    const QRectF constrained = constrainBoundsRect(QRectF(point, m_view->viewportSize()));
    m_view->setClipOrigin(constrained.topLeft(), true);
}

// The clip view's bounds are document space, so its origin in view space is
// the same as the canvas'.
QPointF PdfClipView::originInViewSpace() const {
    return -m_view->m_clipOrigin;
}

PdfClipView* PdfScrollView::contentView() const {
    return m_view->clipView();
}

PdfDocumentView* PdfScrollView::documentView() const {
    return m_view->documentView();
}

void PdfScrollView::tile() {
    m_view->updateScrollBars();
}

void PdfScrollView::reflectScrolledClipView(PdfClipView*) {
    m_view->updateScrollBars();
}
