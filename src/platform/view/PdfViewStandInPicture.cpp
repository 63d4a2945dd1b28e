// PdfView's stand-in picture: set, bound to the document shown, dropped.
// Painting it is PdfViewPainting.cpp's.

#include "platform/view/PdfView.h"
#include "platform/view/PdfViewStandIn.h"

void PdfView::setStandInPicture(const QImage& picture, const QRectF& canvasRect, double scale, bool followsWidth) {
    if (picture.isNull() || canvasRect.isEmpty()) {
        clearStandInPicture();
        return;
    }
    const bool had = m_standIn != nullptr;
    m_standIn = std::make_unique<PdfViewStandIn>(picture, canvasRect, scale, followsWidth);
    // Fitted at once, so a width-following picture already has the viewport's scale at its first
    // paint.
    m_standIn->fitViewport(viewportSize());
    // A replacement starts unbound even when the previous picture was bound.
    m_standInBound = false;
    viewport()->update();
    // The signal only marks going from no picture to one; a replacement stays quiet.
    if (!had)
        emit standInPictureChanged();
}

void PdfView::bindStandInPicture() {
    if (!m_standIn || m_standInBound)
        return;
    m_standInBound = true;
    viewport()->update();
}

void PdfView::clearStandInPicture() {
    if (!m_standIn)
        return;
    m_standIn.reset();
    m_standInBound = false;
    viewport()->update();
    emit standInPictureChanged();
}
