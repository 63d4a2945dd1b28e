// Presentation mode: the single-page layout without page breaks, and the
// window's full-screen state, requested on the next event-loop turn.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/pdf/PdfDocument.h"

#include <QGuiApplication>
#include <QWidget>

namespace {
bool isFullScreen(const QWidget* window) {
    return window->windowState().testFlag(Qt::WindowFullScreen);
}
void toggleFullScreen(QWidget* window) {
    // Exclusive-or flips only the full-screen bit, so other window-state flags such as maximized
    // or minimized are left as they were.
    window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}
} // namespace

QWidget* PDFViewerModel::viewWindow() const {
    return m_pdfView ? m_pdfView->window() : nullptr;
}

bool PDFViewerModel::applicationIsActive() const {
    // An injected activity check, when the services provide one, replaces the platform's
    // application state.
    if (m_services.isApplicationActive)
        return m_services.isApplicationActive();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void PDFViewerModel::applyLayout(bool presentation) {
    if (!m_pdfView)
        return;
    // Presentation shows one page at a time without page breaks; the reading layout scrolls
    // continuously with breaks. Both re-enable auto-scaling, and the resulting scale is recorded.
    m_pdfView->setDisplayMode(presentation ? PdfDisplayMode::SinglePage
                                           : PdfDisplayMode::SinglePageContinuous);
    m_pdfView->setDisplaysPageBreaks(!presentation);
    m_pdfView->setAutoScales(true);
    recordCurrentScale();
}

void PDFViewerModel::enterPresentationMode(bool toggleSystemFullScreen) {
    // No pages, or already presenting, returns before the generation is bumped, so a pending
    // full-screen request from the first entry stays valid.
    if (m_pageCount < 1 || m_isPresentationMode)
        return;
    // This counter voids earlier deferred requests; restoreReadingLayout increments it too.
    const quint64 generation = ++m_presentationGeneration;
    setIsPresentationMode(true);
    applyLayout(true);
    setStatusText(PDFViewerTexts::presenting());

    // The presentation layout and status stay in place even when full screen is skipped because
    // the application or its window is not active.
    if (!toggleSystemFullScreen || !applicationIsActive())
        return;
    QWidget* window = viewWindow();
    if (!window || !window->isActiveWindow())
        return;

    // Deferred so the layout change and the current event are processed first;
    // a newer enter/restore, another document or another window voids it.
    QPointer<PDFViewerModel> self(this);
    QPointer<QWidget> weakWindow(window);
    const std::weak_ptr<PdfDocument> weakDocument = m_pdfView->document();
    QMetaObject::invokeMethod(
        this,
        [self, weakWindow, weakDocument, generation] {
            const std::shared_ptr<PdfDocument> document = weakDocument.lock();
            if (!self || !weakWindow || !document)
                return;
            // Exiting and re-entering before this runs gives a newer generation, so only the
            // latest request acts.
            if (self->m_presentationGeneration != generation || !self->m_isPresentationMode)
                return;
            if (!self->m_pdfView || self->m_pdfView->document() != document ||
                self->viewWindow() != weakWindow)
                return;
            // Only ever enters full screen; a hidden window or one already full-screen is left
            // alone.
            if (weakWindow->isVisible() && !isFullScreen(weakWindow))
                toggleFullScreen(weakWindow);
        },
        Qt::QueuedConnection);
}

void PDFViewerModel::exitPresentationMode(bool toggleSystemFullScreen) {
    if (!m_isPresentationMode)
        return;
    // Bumps the generation first, so a queued full-screen request from enterPresentationMode that
    // has not yet run returns without acting.
    restoreReadingLayout();
    QWidget* window = viewWindow();
    // Only leaves full screen; a window that is already windowed is untouched.
    if (toggleSystemFullScreen && window && isFullScreen(window))
        toggleFullScreen(window);
}

void PDFViewerModel::restoreReadingLayout() {
    ++m_presentationGeneration;
    setIsPresentationMode(false);
    applyLayout(false);
    // With no file open the status falls back to the idle text instead of announcing the end.
    setStatusText(m_fileURL.isEmpty() ? PDFViewerTexts::idle() : PDFViewerTexts::presentationEnded());
}
