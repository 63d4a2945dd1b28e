#pragma once

#include <QPointF>
#include <QRectF>

class PdfView;
class PdfScrollView;

// The coordinate spaces of the drawing view, shaped after a desktop scroll
// view so that geometry code written for one (fit a page, centre a rectangle,
// pan) works unchanged. All are logical pixels, origin top-left, y down; they
// differ only by translation:
//
//  * view space      — the PdfView's viewport widget (what is on screen);
//  * document space  — the canvas holding the laid-out pages (PdfDocumentView);
//                      (0, 0) is the canvas' top-left corner, one page point is
//                      scaleFactor() units;
//  * clip view space — the visible window onto the canvas (PdfClipView). Its
//                      bounds are expressed in document space, so converting
//                      between clip view and document view is the identity and
//                      bounds().topLeft() is the scroll position. When the canvas
//                      is smaller than the viewport, the origin is negative: the
//                      canvas is centred.
//
// Page space (of the PDF adapter: points, unrotated, y down) is converted with
// PdfView::convertRectFromPage().
//
// These are light handles owned by their PdfView; main thread only.
class PdfViewSpace {
public:
    virtual ~PdfViewSpace() = default;
    // `rect` given in `from`'s space, expressed in this space. `from` == nullptr
    // means the view space of the PdfView this object belongs to.
    QRectF convertRectFromView(const QRectF& rect, const PdfViewSpace* from) const;
    QRectF convertRectToView(const QRectF& rect, const PdfViewSpace* to) const;
    QPointF convertPointFromView(const QPointF& point, const PdfViewSpace* from) const;

protected:
    // Where this space's origin lies in view space.
    virtual QPointF originInViewSpace() const = 0;
};

// The canvas: the object holding the laid-out pages.
class PdfDocumentView : public PdfViewSpace {
public:
    explicit PdfDocumentView(PdfView* view) : m_view(view) {}
    // (0, 0, canvas width, canvas height).
    QRectF bounds() const;
    // The scroll view around the canvas (always present).
    PdfScrollView* enclosingScrollView() const;

protected:
    QPointF originInViewSpace() const override;

private:
    PdfView* m_view;
};

// The visible part of the canvas.
class PdfClipView : public PdfViewSpace {
public:
    explicit PdfClipView(PdfView* view) : m_view(view) {}
    // Origin = scroll position in document space; size = viewport size.
    QRectF bounds() const;
    // The nearest rectangle the clip view may show: per axis, a canvas longer
    // than the viewport keeps the origin within [0, canvas − viewport]; a shorter
    // one is centred (negative origin). The size is kept.
    QRectF constrainBoundsRect(const QRectF& proposed) const;
    // Scrolls so that the bounds' origin becomes `point` (constrained first).
    void scrollToPoint(const QPointF& point);

protected:
    QPointF originInViewSpace() const override;

private:
    PdfView* m_view;
};

// The scroll machinery around the canvas (the PdfView's scroll bars and viewport).
class PdfScrollView {
public:
    explicit PdfScrollView(PdfView* view) : m_view(view) {}
    PdfClipView* contentView() const;
    PdfDocumentView* documentView() const;
    // Recomputes the scroll bars and viewport geometry for the current canvas now.
    void tile();
    // Makes the scroll bars show the clip view's current position.
    void reflectScrolledClipView(PdfClipView* clipView);

private:
    PdfView* m_view;
};
