// Live reload: watching the shown file, preparing a new version of it on the
// serial gate through the checks of an open, and installing it where the
// reader was.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDocumentPreparation.h"
#include "feature/viewer/PDFDocumentWatcher.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFCachedViewController.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/FileAccess.h"
#include "platform/SystemAlert.h"
#include "platform/pdf/PdfDocument.h"

#include <QWidget>
#include <utility>

bool PDFViewerModel::windowIsActive() const {
    const QWidget* window = viewWindow();
    return window && window->isActiveWindow() && applicationIsActive();
}

void PDFViewerModel::watchShownDocument() {
    const std::shared_ptr<PdfDocument> document = m_pdfView ? m_pdfView->document() : nullptr;
    if (!document || m_fileURL.isEmpty()) {
        m_documentWatcher->stop();
        return;
    }
    m_documentWatcher->watch(FileAccess::path(m_fileURL), document->fileStamp());
}

void PDFViewerModel::fileChangeNoticed() {
    if (!m_fileURL.isEmpty())
        setStatusText(PDFViewerTexts::fileChangedOnDisk(documentTitle()));
}

void PDFViewerModel::fileVanished() {
    // The shown document keeps its own open file, so nothing it shows or
    // searches is lost; a file that comes back is reloaded then.
    if (!m_fileURL.isEmpty())
        setStatusText(PDFViewerTexts::fileDeleted(documentTitle()));
}

void PDFViewerModel::reloadDocument() {
    startReload(true);
}

void PDFViewerModel::abandonReload() {
    ++m_reloadGeneration;
    if (m_reloadTask)
        m_reloadTask->store(true);
    m_reloadTask.reset();
    m_reloadAgain = false;
    m_reloadAgainOnDemand = false;
}

void PDFViewerModel::startReload(bool onDemand) {
    if (m_fileURL.isEmpty() || !m_pdfView || !m_pdfView->document())
        return;
    if (m_openTask)
        return; // the open under way replaces the document anyway
    if (m_reloadTask) {
        // However many arrive while one runs: one more after it.
        m_reloadAgain = true;
        m_reloadAgainOnDemand = m_reloadAgainOnDemand || onDemand;
        return;
    }
    const QUrl location = m_fileURL;
    if (onDemand && !FileAccess::fileExists(FileAccess::path(location))) {
        reportReloadFailure(PDFViewerTexts::fileDeleted(documentTitle()), true);
        return;
    }

    const qint64 openGeneration = m_openGeneration;
    const qint64 reloadGeneration = ++m_reloadGeneration;
    const PDFWorkCancellation task = makePDFWorkCancellation();
    m_reloadTask = task;
    QPointer<PDFViewerModel> self(this);
    const PdfEngine* engine = m_services.engine;
    PDFSerialWorkGate(*engine).run<PDFOpenOutcome>(
        task,
        [engine, location](const std::atomic_bool& cancelled) {
            return prepareReloadedPDFDocument(*engine, location, cancelled);
        },
        [self, location, openGeneration, reloadGeneration, onDemand](PDFOpenOutcome outcome) {
            if (self)
                self->completeReload(outcome, location, openGeneration, reloadGeneration, onDemand);
        });
}

void PDFViewerModel::completeReload(const PDFOpenOutcome& outcome, const QUrl& location,
                                    qint64 openGeneration, qint64 reloadGeneration, bool onDemand) {
    // An open or close since (both bump the reload generation) owns the
    // document now; its result is not ours to show.
    if (reloadGeneration != m_reloadGeneration)
        return;
    m_reloadTask.reset();
    const bool again = std::exchange(m_reloadAgain, false);
    const bool againOnDemand = std::exchange(m_reloadAgainOnDemand, false);
    if (openGeneration != m_openGeneration || location != m_fileURL)
        return;

    if (outcome.succeeded())
        installReloadedDocument(*outcome.prepared);
    else if (outcome.failure != PDFViewerTexts::openCancelled())
        reportReloadFailure(outcome.failure, onDemand);

    if (again)
        startReload(againOnDemand);
}

void PDFViewerModel::reportReloadFailure(const QString& message, bool onDemand) {
    const QString name = documentTitle();
    QString text;
    if (message == PDFViewerTexts::unreadable())
        text = PDFViewerTexts::reloadIncomplete(name); // still being written, or cut short
    else if (message == PDFViewerTexts::fileDeleted(name))
        text = message;
    else
        text = PDFViewerTexts::reloadFailed(name, message);
    setErrorText(text);
    setStatusText(text);
    // A change noticed by the watcher is no reason to beep at someone who may
    // be looking at another window; a command the user gave is.
    if (onDemand)
        m_services.alert->beep();
}

void PDFViewerModel::carryOverRotations(const PdfDocument& shown, const PdfDocument& reloaded) {
    if (shown.pageCount() != reloaded.pageCount()) {
        // Other pages: a turn of "page 5" may now belong to another sheet.
        m_originalPageRotations.clear();
        return;
    }
    // The user's turn of each page is kept as a turn, on top of whatever
    // rotation the new version gives the page itself.
    QMap<int, int> carried;
    for (auto it = m_originalPageRotations.cbegin(); it != m_originalPageRotations.cend(); ++it) {
        const PdfPage* before = shown.page(it.key());
        PdfPage* after = reloaded.page(it.key());
        if (!before || !after)
            continue;
        const int turned = before->rotation() - it.value();
        carried.insert(it.key(), after->rotation());
        after->setRotation(after->rotation() + turned);
    }
    m_originalPageRotations = carried;
}


void PDFViewerModel::installReloadedDocument(const PreparedPDFDocument& prepared) {
    const std::shared_ptr<PdfDocument> shown = m_pdfView ? m_pdfView->document() : nullptr;
    if (!shown)
        return;
    // Selections belong to the pages of the version shown: a search running
    // or finished is started again on the new one.
    const QString query = m_activeSearchQuery;
    clearSearch();

    m_cachedViews->documentReloaded(); // the picture was of the version that goes
    carryOverRotations(*shown, *prepared.document);
    // The new engine document starts with its file's default layers; the view
    // forgets the old version's links and layer state (and says so through
    // documentChanged, which refreshes the layer menu).
    m_pdfView->replaceDocument(prepared.document);
    setPageCount(prepared.pageCount);
    recordCurrentScale();

    if (!query.isEmpty() && m_searchText.trimmed() == query)
        performSearch();
    // After the search's start, so the reload is what the status says until
    // the search has something to report.
    setStatusText(PDFViewerTexts::reloaded(documentTitle()));
    setErrorText(QString());
    m_documentWatcher->setShownVersion(prepared.document->fileStamp());
    // The replaced version stays open for "与重新载入前对比"; a comparison runs
    // again on the new one (its status follows the reload's).
    shownDocumentReplaced(shown, true);
    emit documentReloaded();
}
