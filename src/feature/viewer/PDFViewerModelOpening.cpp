// Opening and closing documents: the quick checks on the main thread, the
// preparation on the serial gate, the completion's staleness rules, installation
// and the security-scoped access that travels with each request.

#include "feature/memory/ReadingPositionLedger.h"
#include "feature/memory/RecentPDFPolicy.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFCachedViewController.h"
#include "platform/view/PdfViewStandIn.h"
#include "feature/viewer/PDFDocumentPreparation.h"
#include "feature/viewer/PDFDocumentWatcher.h"
#include "feature/viewer/PDFReadingPositions.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/FileAccess.h"
#include "platform/LaunchTrace.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/SystemAlert.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Records `page` of a just-prepared document on one of the engine's render
// threads. Thread: the serial gate. The cookie stops the recording when the
// engine shuts down.
void prefetchFirstPage(const PdfEngine& engine, const std::shared_ptr<PdfDocument>& document, int page) {
    auto cookie = std::make_shared<PdfCookie>();
    engine.renderWork().submit(
        [document, page, cookie] {
            LaunchTrace::mark("prefetch-begin", QString::number(page));
            document->prefetchDisplayList(std::min(page, document->pageCount() - 1), cookie.get());
            LaunchTrace::mark("prefetch-end");
        },
        [cookie] { cookie->cancel(); });
}

} // namespace

void PDFViewerModel::choosePDF() {
    const QUrl chosen = askForPDF(PDFViewerTexts::openPanelTitle());
    if (!chosen.isEmpty())
        open(chosen);
}

QUrl PDFViewerModel::askForPDF(const QString& title) {
    QWidget* parent = m_pdfView ? m_pdfView->window() : nullptr;
    // The folder of the shown document; without one, Qt's own memory of the
    // folder last used (an empty directory makes QFileDialog start there).
    const QString startFolder =
        m_fileURL.isLocalFile() ? QFileInfo(m_fileURL.toLocalFile()).absolutePath() : QString();
    if (m_services.openPanel)
        return m_services.openPanel(parent, startFolder);
    QFileDialog panel(parent, title, startFolder);
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setMimeTypeFilters({QStringLiteral("application/pdf")});
    panel.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.exec() == QDialog::Accepted && !panel.selectedUrls().isEmpty())
        return panel.selectedUrls().constFirst();
    return {};
}

void PDFViewerModel::reportFailure(const QString& message) {
    setErrorText(message);
    setStatusText(message);
    m_services.alert->beep();
}

void PDFViewerModel::open(const QUrl& location) {
    LaunchTrace::mark("open", location.fileName());
    const QUrl url = FileAccess::standardized(location);
    if (!FileAccess::isFileLocation(url) ||
        FileAccess::pathExtension(url).compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        reportFailure(PDFViewerTexts::onlyPDF());
        return;
    }
    // Existence only: nothing that reads the file's contents runs here.
    if (!FileAccess::fileExists(FileAccess::path(url))) {
        removeRecentDocument(url);
        reportFailure(PDFViewerTexts::fileMissing());
        return;
    }

    clearSearch();
    abandonReload();
    const qint64 generation = ++m_openGeneration;
    if (m_openTask)
        m_openTask->store(true);
    const std::shared_ptr<FileAccess> fileAccess = m_services.fileAccess;
    const bool didStartSecurityScope = fileAccess->startAccessingSecurityScopedResource(url);
    setStatusText(PDFViewerTexts::opening(FileAccess::lastPathComponentWithoutExtension(url)));
    setErrorText(QString());
    m_cachedViews->openStarted(FileAccess::path(url));

    const PDFWorkCancellation task = makePDFWorkCancellation();
    m_openTask = task;
    m_openingURL = url;
    QPointer<PDFViewerModel> self(this);
    // The page the window will show is recorded right after preparation, on a
    // render thread (idle then), while this thread is still building the
    // window; the view's first render takes the list instead of recording the
    // page itself. Not on the gate: a search or the next open must not wait
    // behind a page that takes long to record.
    // The stored page is looked up on the gate: a decode of the ledger that
    // another process changed is submitted first and has finished by then,
    // so the result's installation finds it decoded too.
    readingPositions().refresh();
    const std::function<qint64()> storedPage =
        readingPositions().pageIndexOnGate(FileAccess::path(url));
    const PdfEngine* engine = m_services.engine;
    PDFSerialWorkGate(*engine).run<PDFOpenOutcome>(
        task,
        [engine, url, storedPage](const std::atomic_bool& cancelled) {
            PDFOpenOutcome outcome = preparePDFDocument(*engine, url, cancelled);
            const int firstPage = int(std::clamp<qint64>(storedPage(), 0, kPDFMaximumPageCount - 1));
            if (outcome.succeeded() && !cancelled)
                prefetchFirstPage(*engine, outcome.prepared->document, firstPage);
            return outcome;
        },
        [self, fileAccess, url, didStartSecurityScope, generation, task](PDFOpenOutcome outcome) {
            if (!self) {
                // The model is gone; the access this request started is still ours to end.
                if (didStartSecurityScope)
                    fileAccess->stopAccessingSecurityScopedResource(url);
                return;
            }
            self->completeOpen(outcome, url, didStartSecurityScope, generation, task);
        });
}

void PDFViewerModel::openRecentDocument(const RecentPDFDocument& entry) {
    const std::shared_ptr<FileAccess> fileAccess = m_services.fileAccess;
    if (!entry.bookmarkData || !fileAccess->bookmarkNeedsFolderSearch(*entry.bookmarkData)) {
        open(RecentPDFPolicy::entryLocation(entry, *fileAccess));
        return;
    }
    // The file is not at its path any more and its folder has to be searched,
    // which reads the whole folder: on the serial gate, as a check of the
    // opening. The result counts only while no other open, close or pick came
    // in between; then open() checks the location as usual (a file that is
    // gone is reported and its entry removed).
    const qint64 generation = m_openGeneration;
    const quint64 resolution = ++m_recentResolutionGeneration;
    const PDFWorkCancellation task = makePDFWorkCancellation();
    QPointer<PDFViewerModel> self(this);
    PDFSerialWorkGate(*m_services.engine).run<QUrl>(
        task,
        [entry, fileAccess](const std::atomic_bool&) { return RecentPDFPolicy::entryLocation(entry, *fileAccess); },
        [self, generation, resolution](QUrl location) {
            if (!self || self->m_openGeneration != generation ||
                self->m_recentResolutionGeneration != resolution)
                return;
            self->open(location);
        });
}

void PDFViewerModel::completeOpen(const PDFOpenOutcome& outcome, const QUrl& location,
                                  bool didStartSecurityScope, qint64 generation,
                                  const PDFWorkCancellation& task) {
    if (task->load() || generation != m_openGeneration) {
        // Superseded by a newer open or a close: end silently; `m_openTask`
        // belongs to whoever superseded us.
        if (didStartSecurityScope)
            m_services.fileAccess->stopAccessingSecurityScopedResource(location);
        return;
    }
    m_openTask.reset();
    if (outcome.succeeded()) {
        installPreparedDocument(*outcome.prepared, location, didStartSecurityScope);
        return;
    }
    if (didStartSecurityScope)
        m_services.fileAccess->stopAccessingSecurityScopedResource(location);
    m_cachedViews->openEnded();
    if (outcome.failure == PDFViewerTexts::openCancelled())
        return;
    reportFailure(outcome.failure);
}

void PDFViewerModel::installPreparedDocument(const PreparedPDFDocument& prepared, const QUrl& location,
                                             bool didStartSecurityScope) {
    m_cachedViews->documentLeaving(!m_isPresentationMode);
    recordCurrentPage();
    clearSearch();
    releaseSecurityScopedResource();
    m_securityScopedURL = location;
    m_isAccessingSecurityScopedURL = didStartSecurityScope;
    setFileURL(location);
    if (!m_pdfView) {
        // A window deleted the view it had adopted; the model always needs one.
        setPdfView(makePDFView().release());
        observePageChanges();
    }
    LaunchTrace::mark("document-installed", QString::number(prepared.pageCount));
    shownDocumentReplaced(nullptr, false);
    m_pdfView->setDocument(prepared.document);
    setPageCount(prepared.pageCount);
    m_originalPageRotations.clear();

    loadPersistence();
    const std::optional<QByteArray> bookmark =
        m_services.fileAccess->bookmarkData(FileAccess::standardized(location));
    setRecentDocuments(RecentPDFPolicy::updating(m_recentDocuments, location, bookmark,
                                                 QDateTime::currentDateTimeUtc(), kMaximumRecentDocuments));
    saveRecentDocuments();

    int target = 0;
    if (m_pageCount >= 1) {
        if (const std::optional<qint64> stored =
                readingPositions().pageIndex(FileAccess::path(FileAccess::standardized(location))))
            target = int(std::clamp<qint64>(*stored, 0, m_pageCount - 1));
    }
    // With a picture of this very file on screen, it is shown as it was left.
    if (const std::optional<CachedView> cached = m_cachedViews->documentInstalling(*prepared.document)) {
        restoreCachedGeometry(*cached, *prepared.document);
        m_cachedViews->documentInstalled();
    } else {
        if (PdfPage* page = prepared.document->page(target))
            m_pdfView->goToPage(page);
        m_pdfView->setAutoScales(true);
    }
    recordCurrentPage();
    recordCurrentScale();

    setStatusText(PDFViewerTexts::opened(documentTitle()));
    setErrorText(QString());

    m_services.recentFiles->noteRecentDocument(location);
    watchShownDocument();
}

void PDFViewerModel::releaseSecurityScopedResource() {
    if (m_isAccessingSecurityScopedURL && !m_securityScopedURL.isEmpty())
        m_services.fileAccess->stopAccessingSecurityScopedResource(m_securityScopedURL);
    m_securityScopedURL = QUrl();
    m_isAccessingSecurityScopedURL = false;
}

void PDFViewerModel::closeDocument() {
    m_cachedViews->documentLeaving(!m_isPresentationMode);
    m_cachedViews->openEnded();
    ++m_openGeneration;
    if (m_openTask)
        m_openTask->store(true);
    m_openTask.reset();
    abandonReload();
    shownDocumentReplaced(nullptr, false);
    m_documentWatcher->stop();
    recordCurrentPage();
    clearSearch();

    removePageChangeObserver();
    BlueprintPDFView* old = m_pdfView;
    setPdfView(makePDFView().release()); // owned, like the first one
    // Deleted later, not now: a close may be triggered from inside one of the
    // old view's own event handlers.
    if (old)
        old->deleteLater();
    observePageChanges();

    setFileURL(QUrl());
    setPageIndex(0);
    setPageCount(0);
    setZoomPercentage(100);
    m_originalPageRotations.clear();
    setIsPresentationMode(false);
    releaseSecurityScopedResource();
    setStatusText(PDFViewerTexts::idle());
}

void PDFViewerModel::restoreCachedGeometry(const CachedView& cached, const PdfDocument& document) {
    // Turned pages first: they change the layout the scale and position refer to.
    if (cached.rotations.size() == document.pageCount()) {
        bool turned = false;
        for (int i = 0; i < cached.rotations.size(); ++i) {
            PdfPage* page = document.page(i);
            // The stored turn is beyond the file's own rotation.
            const int rotation = page ? (((page->fileRotation() + cached.rotations[i]) % 360) + 360) % 360 : 0;
            if (!page || rotation % 90 != 0 || page->rotation() == rotation)
                continue;
            rememberOriginalRotation(page, document);
            page->setRotation(rotation);
            turned = true;
        }
        if (turned)
            m_pdfView->layoutDocumentView();
    }
    if (PdfPage* page = document.page(cached.page))
        m_pdfView->goToPage(page);
    // Where the picture is now: as it was left, or where the user moved it
    // while the document loaded.
    const PdfViewStandIn* standIn = m_pdfView->standInPicture();
    const double scale = standIn ? standIn->scale() : cached.scale;
    const QPointF origin = standIn ? standIn->origin() : cached.scrollOrigin;
    if (cached.autoScales && (!standIn || standIn->followsWidth())) {
        m_pdfView->setAutoScales(true);
    } else {
        m_pdfView->setAutoScales(false);
        m_pdfView->setScaleFactor(scale);
    }
    const double k = scale > 0 ? m_pdfView->scaleFactor() / scale : 1.0;
    m_pdfView->clipView()->scrollToPoint(origin * k);
    m_pdfView->scrollView()->reflectScrolledClipView(m_pdfView->clipView());
}
