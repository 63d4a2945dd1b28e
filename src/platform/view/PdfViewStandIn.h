#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

class QPainter;

// A picture of what a drawing view showed of a document, standing in for it
// while the document loads and, once it is shown, under the tiles that are not
// rendered yet (see PdfView::setStandInPicture).
//
// Geometry: the picture covers `canvasRect` of the canvas (document space,
// logical pixels) laid out at `scale`. The canvas grows linearly with the
// scale (page breaks are points), so at scale s the picture covers
// canvasRect × s / scale. Before the document is shown the stand-in keeps a
// scale and clip origin of its own, which a pan or a zoom moves, and which the
// view takes over when the document comes.
//
// Thread: main thread (owned by its PdfView).
class PdfViewStandIn {
public:
    PdfViewStandIn(QImage picture, const QRectF& canvasRect, double scale, bool followsWidth);

    const QImage& picture() const { return m_picture; }
    QRectF canvasRect() const { return m_canvasRect; }
    double pictureScale() const { return m_pictureScale; }

    // --- before the document is shown ---------------------------------------
    // The scale and clip origin (document space at that scale) shown now.
    double scale() const { return m_scale; }
    QPointF origin() const { return m_origin; }
    // Whether the scale still follows the viewport's width (automatic scaling
    // of the view, and no zoom of the user's since).
    bool followsWidth() const { return m_followsWidth; }
    // Takes the viewport's size: while the scale follows the width, a viewport
    // of another width than the picture's scales it (a stand-in, blurred).
    void fitViewport(const QSizeF& viewport);
    // Moves the picture with the pointer by `translation` (logical pixels).
    void pan(const QPointF& translation);
    // Multiplies the scale by `factor`, keeping `viewPoint` (view space) in place.
    void zoom(double factor, const QPointF& viewPoint);
    // Paints the whole picture as the view would show it now; the rest of
    // `viewport` is left as it is.
    void paint(QPainter& painter) const;

    // --- once the document is shown --------------------------------------------
    // Where the picture lies in view space for a view at `scale` scrolled to
    // `clipOrigin`.
    QRectF rectInView(double scale, const QPointF& clipOrigin) const;
    // Paints the picture at that place (within the painter's clip).
    void paintUnder(QPainter& painter, double scale, const QPointF& clipOrigin) const;

private:
    QImage m_picture;
    QRectF m_canvasRect;
    double m_pictureScale;
    double m_scale;
    QPointF m_origin;
    bool m_followsWidth;
    double m_fittedWidth = 0.0;
};
