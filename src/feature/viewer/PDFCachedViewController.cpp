#include "feature/viewer/PDFCachedViewController.h"

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewCache.h"
#include "platform/LaunchTrace.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PdfThumbnailView.h"

#include <QElapsedTimer>
#include <cmath>

namespace {

// A page box read again from the same file agrees to far better than this.
constexpr double kBoxTolerance = 0.01; // points

// Whether `cached` was taken of `document` as `view` shows it (page count,
// the stored page's box, display mode).
bool fitsDocument(const CachedView& cached, const PdfDocument& document, const BlueprintPDFView& view) {
    if (cached.pageCount != document.pageCount() || cached.page < 0 || cached.page >= document.pageCount() ||
        cached.displayMode != int(view.displayMode()))
        return false;
    const PdfPage* page = document.page(cached.page);
    const QSizeF size = page ? page->boundsForBox(view.displayBox()).size() : QSizeF();
    return std::abs(size.width() - cached.pageSize.width()) <= kBoxTolerance &&
           std::abs(size.height() - cached.pageSize.height()) <= kBoxTolerance;
}

} // namespace

PDFCachedViewController::PDFCachedViewController(std::shared_ptr<PDFViewCache> cache,
                                                 std::function<BlueprintPDFView*()> view, QObject* parent)
    : QObject(parent), m_cache(std::move(cache)), m_view(std::move(view)) {}

PDFCachedViewController::~PDFCachedViewController() = default;

void PDFCachedViewController::openStarted(const QString& path) {
    const quint64 generation = ++m_generation;
    m_opening = true;
    m_openingKey.reset();
    m_openingView.reset();
    if (BlueprintPDFView* view = m_view(); view && view->pendingStandInPicture())
        view->clearStandInPicture(); // the picture of an open this one replaces
    if (!m_cache || path.isEmpty())
        return;
    m_cache->lookup(path, this, [this, generation](ViewCacheLookupResult result) {
        lookedUp(generation, std::move(result));
    });
}

void PDFCachedViewController::lookedUp(quint64 generation, ViewCacheLookupResult result) {
    if (generation != m_generation)
        return; // another open, or a close, came since
    if (!m_opening) {
        if (m_shownGeneration != generation)
            return;
        // The document came first. The picture still stands in under the
        // tiles not yet drawn when the view shows the document exactly as
        // it was left (the same scale and position: nothing moves), no
        // page is turned, and the view has not been sharp yet.
        m_shownKey = result.key;
        BlueprintPDFView* view = m_view();
        const std::shared_ptr<PdfDocument> document = view ? view->document() : nullptr;
        if (!result.view || result.view->picture.isNull() || !m_cache->isEnabled() || !document ||
            view->hasStandInPicture() || view->lastPaintWasSharp() || !result.view->rotations.isEmpty() ||
            !fitsDocument(*result.view, *document, *view))
            return;
        const CachedView& cached = *result.view;
        const QPointF origin = view->clipView()->bounds().topLeft();
        if (std::abs(view->scaleFactor() - cached.scale) > 1e-9 * cached.scale ||
            std::abs(origin.x() - cached.scrollOrigin.x()) > 0.5 ||
            std::abs(origin.y() - cached.scrollOrigin.y()) > 0.5)
            return;
        LaunchTrace::mark("view-cache-shown", QStringLiteral("under tiles"));
        view->setStandInPicture(cached.picture, cached.pictureRect.translated(cached.scrollOrigin), cached.scale,
                                cached.autoScales);
        view->bindStandInPicture();
        return;
    }
    m_openingKey = result.key;
    if (!result.view || result.view->picture.isNull() || !m_cache->isEnabled())
        return;
    BlueprintPDFView* view = m_view();
    if (!view)
        return;
    m_openingView = std::move(result.view);
    const CachedView& cached = *m_openingView;
    LaunchTrace::mark("view-cache-shown");
    // The picture's place in the viewport, scrolled to where it was: its
    // rectangle on the canvas laid out at the stored scale.
    view->setStandInPicture(cached.picture, cached.pictureRect.translated(cached.scrollOrigin), cached.scale,
                            cached.autoScales);
}

void PDFCachedViewController::openEnded() {
    m_opening = false;
    m_openingKey.reset();
    m_openingView.reset();
    ++m_generation;
    if (BlueprintPDFView* view = m_view(); view && view->pendingStandInPicture())
        view->clearStandInPicture();
}

std::optional<CachedView> PDFCachedViewController::documentInstalling(const PdfDocument& document) {
    m_opening = false;
    m_shownGeneration = m_generation;
    m_shownKey = m_openingKey;
    std::optional<CachedView> cached = std::move(m_openingView);
    m_openingKey.reset();
    m_openingView.reset();
    BlueprintPDFView* view = m_view();
    if (!cached || !view || !view->pendingStandInPicture())
        return std::nullopt;
    if (!fitsDocument(*cached, document, *view)) {
        view->clearStandInPicture();
        return std::nullopt;
    }
    return cached;
}

void PDFCachedViewController::documentInstalled() {
    if (BlueprintPDFView* view = m_view())
        view->bindStandInPicture();
}

void PDFCachedViewController::documentLeaving(bool reading) {
    BlueprintPDFView* view = m_view();
    if (!m_cache || !m_cache->isEnabled() || !m_shownKey || !view || !view->document())
        return;
    QElapsedTimer timer;
    timer.start();
    const ViewCacheKey key = *std::exchange(m_shownKey, std::nullopt);
    const std::shared_ptr<PdfDocument> document = view->document();
    QRectF canvasRect;
    const QImage picture = !reading ? QImage() : view->sharpViewportPicture(&canvasRect);
    const PdfPage* current = view->currentPage();
    if (picture.isNull() || !current) {
        m_cache->remove(key.path); // an older picture would not show how it was left
        return;
    }
    CachedView cached;
    cached.key = key;
    cached.pageCount = document->pageCount();
    cached.page = current->index();
    cached.pageSize = current->boundsForBox(view->displayBox()).size();
    cached.scale = view->scaleFactor();
    cached.autoScales = view->autoScales();
    cached.displayMode = int(view->displayMode());
    cached.scrollOrigin = view->clipView()->bounds().topLeft();
    // The user's turns: each page's rotation beyond its file's own.
    bool turned = false;
    for (int i = 0; i < cached.pageCount && !turned; ++i) {
        const PdfPage* page = document->page(i);
        turned = page && page->rotation() != page->fileRotation();
    }
    if (turned) {
        cached.rotations.resize(cached.pageCount);
        for (int i = 0; i < cached.pageCount; ++i) {
            const PdfPage* page = document->page(i);
            cached.rotations[i] = page ? (((page->rotation() - page->fileRotation()) % 360) + 360) % 360 : 0;
        }
    }
    cached.windowSize = view->window()->size();
    cached.devicePixelRatio = view->viewport()->devicePixelRatioF();
    cached.picture = picture;
    cached.pictureRect = QRectF(QPointF(0, 0), canvasRect.size()); // the whole viewport
    // The thumbnails drawn so far, of the strip linked to this view.
    if (QWidget* window = view->window()) {
        for (const PdfThumbnailView* strip : window->findChildren<PdfThumbnailView*>()) {
            if (strip->pdfView() == view)
                cached.thumbnails = strip->renderedThumbnails();
        }
    }
    m_lastCaptureMs = timer.nsecsElapsed() / 1e6;
    LaunchTrace::mark("view-cache-capture", QStringLiteral("ms %1").arg(m_lastCaptureMs, 0, 'f', 2));
    m_cache->store(std::move(cached));
}

void PDFCachedViewController::documentReloaded() {
    if (m_cache && m_shownKey)
        m_cache->remove(m_shownKey->path);
    m_shownKey.reset();
}
