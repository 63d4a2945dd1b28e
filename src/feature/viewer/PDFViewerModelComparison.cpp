// Comparing the shown document with another revision: opening the other file
// through the checks of an open, keeping the version a reload replaced, and
// starting, restarting and ending the comparison as the shown document changes.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "feature/viewer/PDFDocumentPreparation.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/FileAccess.h"
#include "platform/pdf/PdfDocument.h"


void PDFViewerModel::chooseComparisonPDF() {
    if (!canCompare())
        return;
    const QUrl chosen = askForPDF(PDFComparisonTexts::openPanelTitle());
    if (!chosen.isEmpty())
        compareWith(chosen);
}

void PDFViewerModel::compareWith(const QUrl& location) {
    if (!canCompare())
        return;
    const QUrl url = FileAccess::standardized(location);
    if (!FileAccess::isFileLocation(url) ||
        FileAccess::pathExtension(url).compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        reportFailure(PDFViewerTexts::onlyPDF());
        return;
    }
    if (!FileAccess::fileExists(FileAccess::path(url))) {
        reportFailure(PDFViewerTexts::fileMissing());
        return;
    }
    const qint64 generation = ++m_compareGeneration;
    if (m_compareTask)
        m_compareTask->store(true);
    const std::shared_ptr<FileAccess> fileAccess = m_services.fileAccess;
    const bool didStartSecurityScope = fileAccess->startAccessingSecurityScopedResource(url);
    setStatusText(PDFViewerTexts::opening(FileAccess::lastPathComponentWithoutExtension(url)));
    setErrorText(QString());

    const PDFWorkCancellation task = makePDFWorkCancellation();
    m_compareTask = task;
    QPointer<PDFViewerModel> self(this);
    const PdfEngine* engine = m_services.engine;
    PDFSerialWorkGate(*engine).run<PDFOpenOutcome>(
        task,
        [engine, url](const std::atomic_bool& cancelled) { return preparePDFDocument(*engine, url, cancelled); },
        [self, fileAccess, url, didStartSecurityScope, generation, task](PDFOpenOutcome outcome) {
            if (!self || task->load()) {
                if (didStartSecurityScope)
                    fileAccess->stopAccessingSecurityScopedResource(url);
                return;
            }
            self->completeComparisonOpen(outcome, url, didStartSecurityScope, generation);
        });
    emit comparisonAvailabilityChanged();
}

void PDFViewerModel::completeComparisonOpen(const PDFOpenOutcome& outcome, const QUrl& location,
                                            bool didStartSecurityScope, qint64 generation) {
    if (generation != m_compareGeneration || !canCompare()) {
        // A newer comparison, an open, a close or a reload came in between.
        if (didStartSecurityScope)
            m_services.fileAccess->stopAccessingSecurityScopedResource(location);
        return;
    }
    m_compareTask.reset();
    emit comparisonAvailabilityChanged();
    if (!outcome.succeeded()) {
        if (didStartSecurityScope)
            m_services.fileAccess->stopAccessingSecurityScopedResource(location);
        if (outcome.failure != PDFViewerTexts::openCancelled())
            reportFailure(outcome.failure);
        else
            setStatusText(PDFViewerTexts::opened(documentTitle()));
        return;
    }
    m_comparison->end(false);
    releaseComparisonAccess();
    if (didStartSecurityScope)
        m_compareAccessURL = location;
    m_comparison->start(m_pdfView, m_pdfView->document(), outcome.prepared->document, documentTitle(),
                        FileAccess::lastPathComponentWithoutExtension(location), location, false);
}

void PDFViewerModel::compareWithPreviousVersion() {
    if (!canCompareWithPreviousVersion())
        return;
    if (m_previousVersion->fileChangedOnDisk()) {
        // Its file was rewritten in place after the reload: its pages would read the new bytes.
        m_previousVersion.reset();
        emit comparisonAvailabilityChanged();
        reportFailure(PDFComparisonTexts::previousVersionRewritten());
        return;
    }
    ++m_compareGeneration; // a file still being prepared for comparison is not wanted any more
    if (m_compareTask)
        m_compareTask->store(true);
    m_compareTask.reset();
    m_comparison->end(false);
    releaseComparisonAccess();
    setErrorText(QString());
    m_comparison->start(m_pdfView, m_pdfView->document(), m_previousVersion, documentTitle(),
                        PDFComparisonTexts::previousVersionName(documentTitle()), QUrl(), true);
}

void PDFViewerModel::endComparison() {
    ++m_compareGeneration;
    if (m_compareTask)
        m_compareTask->store(true);
    m_compareTask.reset();
    m_comparison->end(true);
}

void PDFViewerModel::comparisonEnded(bool withPreviousVersion) {
    releaseComparisonAccess();
    // A comparison with the replaced version was its last use.
    if (withPreviousVersion)
        m_previousVersion.reset();
    emit comparisonAvailabilityChanged();
}

void PDFViewerModel::releaseComparisonAccess() {
    if (!m_compareAccessURL.isEmpty())
        m_services.fileAccess->stopAccessingSecurityScopedResource(std::exchange(m_compareAccessURL, QUrl()));
}

void PDFViewerModel::shownDocumentReplaced(const std::shared_ptr<PdfDocument>& replaced, bool reloaded) {
    ++m_compareGeneration;
    if (m_compareTask)
        m_compareTask->store(true);
    m_compareTask.reset();
    const bool wasComparing = m_comparison->isActive();
    const bool withPrevious = m_comparison->comparesWithPreviousVersion();
    const std::shared_ptr<PdfDocument> other = m_comparison->otherDocument();
    const QString otherName = m_comparison->otherName();
    const QUrl otherLocation = m_comparison->otherLocation();
    const QUrl access = std::exchange(m_compareAccessURL, QUrl()); // kept across a restart
    {
        const QSignalBlocker quiet(m_comparison); // no "ended" between end and restart
        m_comparison->end(false);
    }
    // One version kept: the one just replaced; an open or close keeps none.
    // While comparing with a replaced version, that version stays the one
    // compared with: a file saved twice must not turn the comparison into
    // one of two equal versions.
    // A version whose file was rewritten in place (the new version is the
    // same file) reads the new bytes now: it is not kept, and a comparison
    // with it (or with another file rewritten so) ends.
    m_previousVersion = !reloaded ? nullptr : withPrevious ? other : replaced;
    if (m_previousVersion && m_previousVersion->fileChangedOnDisk())
        m_previousVersion.reset();
    m_compareAccessURL = access;
    const bool otherIntact = other && !other->fileChangedOnDisk();
    if (reloaded && wasComparing && !otherIntact) {
        emit m_comparison->activeChanged();
        emit m_comparison->regionsChanged();
        emit m_comparison->changed();
        setStatusText(withPrevious ? PDFComparisonTexts::previousVersionRewritten()
                                   : PDFComparisonTexts::otherFileRewritten(otherName));
    } else if (reloaded && wasComparing && m_pdfView && m_pdfView->document()) {
        m_comparison->start(m_pdfView, m_pdfView->document(), other, documentTitle(), otherName, otherLocation,
                            withPrevious);
    } else if (wasComparing) {
        // Ended quietly above: now its observers hear of it.
        emit m_comparison->activeChanged();
        emit m_comparison->regionsChanged();
        emit m_comparison->changed();
    }
    if (!m_comparison->isActive())
        releaseComparisonAccess();
    emit comparisonAvailabilityChanged();
}
