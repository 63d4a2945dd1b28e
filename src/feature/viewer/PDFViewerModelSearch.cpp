// Text search: starting a scan on the serial gate, handing its hits over to
// the view in portions on the main thread, stepping through the results.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFSearchScan.h"
#include "feature/viewer/PDFViewerModel.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/SystemAlert.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"

namespace {
// Every time the kept-selection count is a multiple of this, the hand-over yields to the event
// loop. While no hit has been kept the count is 0, which also matches, so each skipped hit yields
// then.
constexpr qsizetype kSearchHandOverPortion = 25;
} // namespace

// What a running hand-over carries between its portions.
struct PDFViewerModel::SearchHandOver {
    PDFWorkCancellation task;
    // The search generation current when the scan started; any mismatch means a newer search or a
    // clear.
    qint64 generation = 0;
    // Weak, so a hand-over in progress never keeps a replaced document alive.
    std::weak_ptr<PdfDocument> document;
    QString query;
    PDFSearchScan scan;
    // Index into scan.hits where the next portion resumes.
    qsizetype next = 0;
};

QString PDFViewerModel::searchResultLabel() const {
    if (m_searchSelections.isEmpty())
        return QStringLiteral("0");
    // One-based position over the total, for example "3 / 10".
    return QStringLiteral("%1 / %2").arg(m_selectedSearchResult + 1).arg(m_searchSelections.size());
}

void PDFViewerModel::clearSearch() {
    // Bumping the generation voids any scan completion or hand-over portion still queued; the flag
    // and the cookie tell the running scan to stop.
    ++m_searchGeneration;
    if (m_searchTask)
        m_searchTask->store(true);
    m_searchTask.reset();
    if (m_searchCookie)
        m_searchCookie->cancel();
    m_searchCookie.reset();
    m_activeSearchDocument.reset();
    m_activeSearchQuery.clear();
    m_searchSelections.clear();
    setSearchResultCount(0);
    setSelectedSearchResult(0);
    setIsSearching(false);
    if (m_pdfView)
        m_pdfView->setCurrentSelection(PdfSelection(), false);
}

void PDFViewerModel::performSearch() {
    if (!m_pdfView)
        return;
    const std::shared_ptr<PdfDocument> document = m_pdfView->document();
    if (!document || m_fileURL.isEmpty())
        return;

    const QString query = m_searchText.trimmed();
    if (query.isEmpty()) {
        clearSearch();
        return;
    }
    // The limit is counted in UTF-8 bytes, so a query of multibyte characters hits it with fewer
    // characters.
    if (query.toUtf8().size() > kPDFSearchMaximumQueryBytes) {
        clearSearch();
        setErrorText(PDFViewerTexts::queryTooLong());
        setStatusText(PDFViewerTexts::queryTooLong());
        m_services.alert->beep();
        return;
    }

    clearSearch();
    m_activeSearchDocument = document;
    m_activeSearchQuery = query;
    setIsSearching(true);
    setStatusText(PDFViewerTexts::searching(query));
    // Taken after clearSearch has already bumped the counter, so this is the value the completion
    // and every portion compare against.
    const qint64 generation = ++m_searchGeneration;

    const PDFWorkCancellation task = makePDFWorkCancellation();
    m_searchTask = task;
    const std::shared_ptr<PdfCookie> cookie = std::make_shared<PdfCookie>();
    m_searchCookie = cookie;
    // The scan reads the file the shown document has open, through a
    // descriptor of its own (never the path, which may name another file by
    // now). Shared only because the gate's work must be copyable.
    const auto file = std::make_shared<PdfFile>(document->duplicateFile());
    QPointer<PDFViewerModel> self(this);
    const std::weak_ptr<PdfDocument> weakDocument = document;
    PDFSerialWorkGate::shared().run<PDFSearchScan>(
        task,
        [file, query, cookie](const std::atomic_bool& cancelled) {
            // The lambda runs once, so moving the descriptor out of the shared pointer is fine.
            return scanPDF(std::move(*file), query, cancelled, cookie.get());
        },
        [self, weakDocument, task, generation, query](PDFSearchScan scan) {
            if (!self)
                return;
            auto state = std::make_shared<SearchHandOver>();
            state->task = task;
            state->generation = generation;
            state->document = weakDocument;
            state->query = query;
            state->scan = std::move(scan);
            const std::shared_ptr<PdfDocument> captured = weakDocument.lock();
            // The four guards: not cancelled, same generation, same document, same query.
            if (!captured || task->load() || self->m_searchGeneration != generation ||
                self->m_activeSearchDocument != captured || self->m_activeSearchQuery != query)
                return;
            // Runs on the main thread, where the view may be touched.
            self->handOverSearch(std::move(state));
        });
}

void PDFViewerModel::handOverSearch(std::shared_ptr<SearchHandOver> state) {
    const QList<PDFSearchHit>& hits = state->scan.hits;
    while (state->next < hits.size()) {
        // Checked before every hit, not only per portion, so a clear between two hits stops the
        // hand-over at once.
        if (state->task->load() || m_searchGeneration != state->generation)
            return;
        const std::shared_ptr<PdfDocument> captured = state->document.lock();
        if (!captured || m_activeSearchDocument != captured)
            return;

        const PDFSearchHit& hit = hits[state->next++];
        // The selection's geometry was computed by the scan from its own copy
        // of the file; here it is only attached to the displayed page.
        const std::shared_ptr<PdfDocument> displayed = m_pdfView ? m_pdfView->document() : nullptr;
        // A hit whose page the displayed document lacks, or whose selection is empty, is dropped
        // but still advances next.
        if (displayed && displayed->page(hit.pageIndex) && !hit.selection.isEmpty()) {
            m_searchSelections.append(hit.selection);
            setSearchResultCount(int(m_searchSelections.size()));
            // The first kept hit is shown at once; clearSearch has left the selected index at 0.
            if (m_searchSelections.size() == 1)
                showSelectedSearchResult();
        }
        if (m_searchSelections.size() % kSearchHandOverPortion == 0) {
            setStatusText(PDFViewerTexts::collecting(state->query, m_searchSelections.size()));
            // Yield: the rest continues in a later turn of the event loop, after
            // pending input and painting.
            QPointer<PDFViewerModel> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, state] {
                    if (self)
                        self->handOverSearch(state);
                },
                Qt::QueuedConnection);
            return;
        }
    }
    // Reached only after every hit is handed over without a guard failing.
    finishSearch(*state);
}

void PDFViewerModel::finishSearch(const SearchHandOver& state) {
    if (state.task->load() || m_searchGeneration != state.generation)
        return;
    m_searchTask.reset();
    m_searchCookie.reset();
    setIsSearching(false);
    // A file change mid-scan overrides the found or not-found text; selections already kept
    // remain.
    if (state.scan.fileChanged) {
        setStatusText(PDFViewerTexts::searchFileChanged(state.query));
        return;
    }
    QString text = m_searchSelections.isEmpty() ? PDFViewerTexts::notFound(state.query)
                                                : PDFViewerTexts::found(m_searchSelections.size());
    if (state.scan.reachedSafeScanLimit)
        text += PDFViewerTexts::scanLimitSuffix();
    setStatusText(text);
}

void PDFViewerModel::searchTextDidChange() {
    const QString query = m_searchText.trimmed();
    // A change that trims to the active query, such as a trailing space, keeps the results.
    if (query == m_activeSearchQuery)
        return;
    // Only clears when there is something to clear; the new query is not started here, only
    // announced.
    if (m_isSearching || m_searchTask || !m_searchSelections.isEmpty() || !m_activeSearchQuery.isEmpty()) {
        clearSearch();
        setStatusText(query.isEmpty() ? PDFViewerTexts::searchCleared()
                                      : PDFViewerTexts::pressReturnToSearch(query));
    }
}

void PDFViewerModel::selectPreviousSearchResult() {
    const qsizetype count = m_searchSelections.size();
    if (count == 0)
        return;
    // Wraps around: from 0 with 5 results, (0 - 1 + 5) % 5 gives 4.
    setSelectedSearchResult(int((m_selectedSearchResult - 1 + count) % count));
    showSelectedSearchResult();
}

void PDFViewerModel::selectNextSearchResult() {
    const qsizetype count = m_searchSelections.size();
    if (count == 0)
        return;
    // From the last of 5, (4 + 1) % 5 gives 0.
    setSelectedSearchResult(int((m_selectedSearchResult + 1) % count));
    showSelectedSearchResult();
}

void PDFViewerModel::showSelectedSearchResult() {
    if (!m_pdfView)
        return;
    // An index past the end, as with no results, clears the view's selection instead.
    if (m_selectedSearchResult < m_searchSelections.size()) {
        const PdfSelection& selection = m_searchSelections[m_selectedSearchResult];
        m_pdfView->setCurrentSelection(selection, true);
        m_pdfView->goToSelection(selection);
    } else {
        m_pdfView->setCurrentSelection(PdfSelection(), false);
    }
}
