#include "platform/view/PdfViewStandIn.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

PdfViewStandIn::PdfViewStandIn(QImage picture, const QRectF& canvasRect, double scale, bool followsWidth)
    : m_picture(std::move(picture)), m_canvasRect(canvasRect),
      m_pictureScale(std::isfinite(scale) && scale > 0 ? scale : 1.0), m_scale(m_pictureScale),
      m_origin(canvasRect.topLeft()), m_followsWidth(followsWidth), m_fittedWidth(canvasRect.width()) {}

void PdfViewStandIn::fitViewport(const QSizeF& viewport) {
    if (!m_followsWidth || viewport.width() <= 0 || m_canvasRect.width() <= 0 ||
        viewport.width() == m_fittedWidth)
        return;
    // Fitting the width scales the canvas by the ratio of the widths.
    const double factor = viewport.width() / m_fittedWidth;
    m_scale *= factor;
    m_origin *= factor;
    m_fittedWidth = viewport.width();
}

void PdfViewStandIn::pan(const QPointF& translation) {
    m_origin -= translation;
}

void PdfViewStandIn::zoom(double factor, const QPointF& viewPoint) {
    if (!std::isfinite(factor) || factor <= 0)
        return;
    m_followsWidth = false;
    // Example: origin (0,100), viewPoint (50,50), factor 2: (50,150) becomes (100,300) − (50,50) =
    // (50,250), keeping that point under viewPoint.
    const QPointF inCanvas = m_origin + viewPoint;
    m_scale *= factor;
    m_origin = inCanvas * factor - viewPoint;
}

QRectF PdfViewStandIn::rectInView(double scale, const QPointF& clipOrigin) const {
    const double k = scale / m_pictureScale;
    return QRectF(m_canvasRect.topLeft() * k - clipOrigin, m_canvasRect.size() * k);
}

void PdfViewStandIn::paint(QPainter& painter) const {
    painter.drawImage(rectInView(m_scale, m_origin), m_picture);
}

void PdfViewStandIn::paintUnder(QPainter& painter, double scale, const QPointF& clipOrigin) const {
    painter.drawImage(rectInView(scale, clipOrigin), m_picture);
}
