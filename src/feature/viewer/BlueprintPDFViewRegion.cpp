// Copying a region of the drawing as a picture: Ctrl+Shift+drag marks a
// rectangle (a rubber band); on release the part of the page under it is
// rendered on the render threads at twice the screen's resolution (at most
// kMaximumRegionSide pixels a side) and put on the pasteboard as PNG.

#include "feature/viewer/BlueprintPDFView.h"
#include "platform/Pasteboard.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"

#include <QBuffer>
#include <QMouseEvent>
#include <QPointer>
#include <QRubberBand>
#include <cmath>

// Returns true only when it consumes the event, so other handlers still see the rest. A press
// starts a band only when the left button is the only button down, both Ctrl and Shift are held
// (other modifiers may be too), and a document is shown.
bool BlueprintPDFView::handleRegionEvent(QEvent* event) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton ||
            (mouse->modifiers() & both) != both || !document())
            return false;
        endPan();
        m_regionStart = mouse->position();
        // The band is created once, as a child of the viewport, and is only hidden between drags,
        // so later drags reuse it.
        if (!m_regionBand)
            m_regionBand = new QRubberBand(QRubberBand::Rectangle, viewport());
        // Starting at zero size keeps the previous drag's rectangle from flashing when the band is
        // shown again.
        m_regionBand->setGeometry(QRect(m_regionStart.toPoint(), QSize()));
        m_regionBand->show();
        m_regionDragging = true;
        return true;
    }
    case QEvent::MouseMove:
        if (!m_regionDragging)
            return false;
        // A move without the left button means the release never arrived here. The drag is dropped
        // and nothing is copied.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_regionDragging = false; // the release went elsewhere
            m_regionBand->hide();
            return false;
        }
        // normalized() gives a positive size when the drag goes up or left. toAlignedRect() rounds
        // outward, so (10.4, 5) to (20.2, 8) covers x 10 to 21.
        m_regionBand->setGeometry(QRectF(m_regionStart, mouse->position()).normalized().toAlignedRect());
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_regionDragging || mouse->button() != Qt::LeftButton)
            return false;
        m_regionDragging = false;
        m_regionBand->hide();
        // The copy uses the unrounded rectangle to the release point, not the band's last pixel
        // geometry.
        copyRegion(QRectF(m_regionStart, mouse->position()).normalized());
        return true;
    default:
        return false;
    }
}

// Returns false when there is nothing to render. Otherwise it returns whether the render was
// submitted, and the picture reaches the pasteboard later through putRegionOnPasteboard().
bool BlueprintPDFView::copyRegion(const QRectF& viewRect) {
    const std::shared_ptr<PdfDocument> shown = document();
    // Takes the page under the rectangle's centre. When the centre falls between pages, it uses
    // the page under the press point.
    PdfPage* page = shown ? pageForPoint(viewRect.center()) : nullptr;
    if (!page)
        page = shown ? pageForPoint(m_regionStart) : nullptr;
    if (!page)
        return false;
    const PdfDisplayBox box = displayBox();
    const QRectF pageInView = convertRectFromPage(page->boundsForBox(box), page);
    const QRectF region = viewRect.intersected(pageInView);
    // Clipped to the page's box in view coordinates, a region under one view pixel on either side
    // copies nothing.
    if (region.width() < 1 || region.height() < 1)
        return false;
    // Twice the screen's pixels, then no side over the limit.
    double factor = 2.0 * devicePixelRatioF();
    const double longest = std::max(region.width(), region.height()) * factor;
    if (longest > kMaximumRegionSide)
        factor *= kMaximumRegionSide / longest;
    // The page is rendered at factor times its on-screen size.
    const double scale = scaleFactor() * factor;
    const int rotation = page->rotation();
    // full is the whole page in device pixels at that scale. The tile is measured from the page's
    // top-left in the view, then moved into full's space. Example: an offset of (50, 30) with a
    // factor of 4 becomes (200, 120) from full's corner.
    const QRect full = PdfGeometry::deviceRect(page->boundsForBox(box), rotation, scale);
    QRect tile = QRectF((region.topLeft() - pageInView.topLeft()) * factor, region.size() * factor).toRect();
    tile.translate(full.topLeft());
    tile = tile.intersected(full);
    // Caps each side again after rounding to whole pixels.
    tile.setWidth(std::min(tile.width(), kMaximumRegionSide));
    tile.setHeight(std::min(tile.height(), kMaximumRegionSide));
    if (tile.isEmpty())
        return false;
    // regionCopyStarted is emitted only once a render is about to be submitted.
    const std::shared_ptr<WorkerThreads> workers = shown->renderWorkers();
    if (!workers)
        return false;
    const int pageIndex = page->index();
    // Each region gets a new number. A result whose number is no longer the latest is dropped, so
    // after two quick drags only the last one reaches the pasteboard.
    const quint64 request = ++m_regionRequest;
    QPointer<BlueprintPDFView> self(this);
    WorkerThreads* group = workers.get(); // outlives its tasks (see DocumentStateWorker)
    emit regionCopyStarted(tile.width(), tile.height());
    // On the worker, png stays empty if the display list, the render or the encoding fails. That
    // empty result is reported as QSize() rather than skipped.
    return workers->submit([group, self, shown, pageIndex, box, scale, rotation, tile, request] {
        const PdfDisplayList list = shown->buildDisplayList(pageIndex);
        const QImage image = list.isNull() ? QImage() : renderTile(list, box, scale, rotation, tile);
        QByteArray png;
        if (!image.isNull()) {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (!image.save(&buffer, "PNG"))
                png.clear();
        }
        const QSize size = image.size();
        group->deliver([self, shown, png, size, request] {
            // A newer region, or another document, makes this one stale.
            if (!self || self->document() != shown || self->m_regionRequest != request)
                return;
            self->putRegionOnPasteboard(png, size);
        });
    });
}

// Every call emits regionCopied exactly once: the pixel size on success, or an empty size when
// there is no PNG, no pasteboard, or setData fails.
void BlueprintPDFView::putRegionOnPasteboard(const QByteArray& png, const QSize& size) {
    const QString type = QStringLiteral("image/png");
    if (png.isEmpty() || !m_pasteboard) {
        emit regionCopied(QSize());
        return;
    }
    // Clearing first and declaring only PNG leaves no older types on the pasteboard beside the
    // picture.
    m_pasteboard->clearContents();
    m_pasteboard->declareTypes({type});
    emit regionCopied(m_pasteboard->setData(png, type) ? size : QSize());
}
