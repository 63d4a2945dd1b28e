/*
 * Builds and runs one viewer window's model. The constructor fills each missing service with a
 * default, creates the drawing view, the cached-view controller, the file watcher and the
 * comparison session, then loads the recent list, follows changes to it in the store, and starts
 * watching the view's page and scale. Page and scale changes are recorded on a later event-loop
 * turn. The recent list is read, checked, trimmed and written back through the preference suite,
 * and bytes that could not be read in full are kept as a one-time backup. The destructor cancels
 * work still in flight before deleting the view.
 */
#include "feature/viewer/PDFViewerModel.h"

#include "feature/memory/ReadingPositionLedger.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFCachedViewController.h"
#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFDocumentWatcher.h"
#include "feature/viewer/PDFReadingPositions.h"
#include "feature/viewer/PDFViewCache.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/FileAccess.h"
#include "platform/PreferenceSuite.h"
#include "platform/PreferenceSuiteChanges.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/SystemAlert.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <cmath>
#include <limits>

PDFViewerModel::PDFViewerModel(std::shared_ptr<PreferenceSuite> defaults, QString recentDocumentsKey,
                               QString readingPositionsKey, Services services, QObject* parent)
    : QObject(parent), m_statusText(PDFViewerTexts::idle()), m_defaults(std::move(defaults)),
      m_recentDocumentsKey(std::move(recentDocumentsKey)),
      m_readingPositionsKey(std::move(readingPositionsKey)), m_services(std::move(services)) {
    if (!m_services.fileAccess)
        m_services.fileAccess = std::make_shared<FileAccess>();
    if (!m_services.alert)
        m_services.alert = std::make_shared<ApplicationSystemAlert>();
    // The engine is dereferenced just below to build the fallback recent-files registry and
    // reading positions; the assert only checks this in debug builds.
    Q_ASSERT(m_services.engine);
    if (!m_services.recentFiles)
        m_services.recentFiles = std::make_shared<XbelRecentFilesRegistry>(
            XbelRecentFilesRegistry::defaultFilePath(), XbelRecentFilesRegistry::kDefaultLockTimeoutMs,
            m_services.engine->choresShared());
    if (!m_services.readingPositions)
        m_services.readingPositions =
            std::make_shared<PDFReadingPositions>(m_defaults, m_readingPositionsKey, *m_services.engine);
    // release() hands the view to a QPointer, so a window that deletes it first leaves the pointer
    // null instead of dangling.
    m_pdfView = makePDFView().release(); // owned: deleted in the destructor or on replacement
    // The controller gets a getter rather than the pointer, so it always reaches the current view
    // after setPdfView replaces it; viewCache may be empty.
    m_cachedViews = std::make_unique<PDFCachedViewController>(m_services.viewCache,
                                                              [this] { return m_pdfView.data(); });
    QPointer<PDFViewerModel> self(this);
    // The QPointer makes the activity check answer false once the model is gone, even if the
    // watcher asks later.
    m_documentWatcher = std::make_unique<PDFDocumentWatcher>([self] { return self && self->windowIsActive(); });
    connect(m_documentWatcher.get(), &PDFDocumentWatcher::changeNoticed, this,
            &PDFViewerModel::fileChangeNoticed);
    // A change that has held still reloads with onDemand false, unlike the reload command.
    connect(m_documentWatcher.get(), &PDFDocumentWatcher::changeSettled, this, [this] { startReload(false); });
    connect(m_documentWatcher.get(), &PDFDocumentWatcher::fileVanished, this, &PDFViewerModel::fileVanished);
    m_comparison = new PDFComparisonSession(this);
    connect(m_comparison, &PDFComparisonSession::status, this, &PDFViewerModel::setStatusText);
    connect(m_comparison, &PDFComparisonSession::ended, this, &PDFViewerModel::comparisonEnded);
    // The recent list is loaded before its store is followed, so the first change notice is
    // compared against a loaded list; view observers come last, once the view exists.
    loadPersistence();
    followStoredRecentDocuments();
    observePageChanges();
}

PDFViewerModel::~PDFViewerModel() {
    // Disconnecting first stops the view from scheduling page or scale records during teardown.
    removePageChangeObserver();
    // Each running task is flagged through its cancellation handle, so a completion that arrives
    // later finds it cancelled.
    if (m_searchTask)
        m_searchTask->store(true);
    if (m_searchCookie)
        m_searchCookie->cancel();
    if (m_openTask)
        m_openTask->store(true);
    if (m_reloadTask)
        m_reloadTask->store(true);
    // Destroying the watcher here stops its signals from starting a reload during the rest of
    // teardown.
    m_documentWatcher.reset();
    if (m_compareTask)
        m_compareTask->store(true);
    m_comparison->end(false);
    // Access is stopped only if it was started and a URL is recorded, so it is never stopped twice
    // or for nothing.
    if (m_isAccessingSecurityScopedURL && !m_securityScopedURL.isEmpty())
        m_services.fileAccess->stopAccessingSecurityScopedResource(m_securityScopedURL);
    // The view is ours even when a window has adopted it as a child; a window
    // that went first has already deleted it (the QPointer is then null).
    delete m_pdfView.data();
}

// --- observable setters ---------------------------------------------------------

void PDFViewerModel::setFileURL(const QUrl& url) {
    // Each setter emits its signal on every write, even when the value is unchanged.
    m_fileURL = url;
    emit fileURLChanged();
}
void PDFViewerModel::setPageIndex(int value) {
    m_pageIndex = value;
    emit pageIndexChanged();
}
void PDFViewerModel::setPageCount(int value) {
    m_pageCount = value;
    emit pageCountChanged();
}
void PDFViewerModel::setRecentDocuments(const QList<RecentPDFDocument>& list) {
    m_recentDocuments = list;
    emit recentDocumentsChanged();
}
void PDFViewerModel::setSearchResultCount(int value) {
    m_searchResultCount = value;
    emit searchResultCountChanged();
}
void PDFViewerModel::setSelectedSearchResult(int value) {
    m_selectedSearchResult = value;
    emit selectedSearchResultChanged();
}
void PDFViewerModel::setZoomPercentage(int value) {
    m_zoomPercentage = value;
    emit zoomPercentageChanged();
}
void PDFViewerModel::setIsPresentationMode(bool value) {
    m_isPresentationMode = value;
    emit isPresentationModeChanged();
}
void PDFViewerModel::setIsSearching(bool value) {
    m_isSearching = value;
    emit isSearchingChanged();
}
void PDFViewerModel::setSearchText(const QString& text) {
    m_searchText = text;
    emit searchTextChanged();
}
void PDFViewerModel::setStatusText(const QString& text) {
    m_statusText = text;
    emit statusTextChanged();
}
void PDFViewerModel::setErrorText(const QString& text) {
    m_errorText = text;
    emit errorTextChanged();
}
void PDFViewerModel::setPdfView(BlueprintPDFView* view) {
    m_pdfView = view;
    emit pdfViewChanged();
}

// --- derived values -------------------------------------------------------------

QString PDFViewerModel::documentTitle() const {
    // For example, "/docs/plan.v2.pdf" gives "plan.v2".
    if (m_fileURL.isEmpty())
        return PDFViewerTexts::defaultTitle();
    return FileAccess::lastPathComponentWithoutExtension(m_fileURL);
}

// --- page and scale tracking ----------------------------------------------------

void PDFViewerModel::observePageChanges() {
    BlueprintPDFView* view = m_pdfView;
    if (!view)
        return;
    // The view's signal only schedules the work: it runs in a later turn of the
    // main event loop, and only if the model still exists then.
    QPointer<PDFViewerModel> self(this);
    m_pageChangeObserver = connect(view, &PdfView::pageChanged, this, [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->recordCurrentPage();
            },
            Qt::QueuedConnection);
    });
    // Scale changes are deferred and guarded the same way as page changes.
    m_scaleChangeObserver = connect(view, &PdfView::scaleChanged, this, [self] {
        QMetaObject::invokeMethod(
            self.data(),
            [self] {
                if (self)
                    self->recordCurrentScale();
            },
            Qt::QueuedConnection);
    });
    // The drawing-view connections are added with the others, and removePageChangeObserver takes
    // them away again.
    observeDrawingView();
}

void PDFViewerModel::removePageChangeObserver() {
    if (m_pageChangeObserver)
        disconnect(m_pageChangeObserver);
    // Resetting the handle makes a second call a no-op.
    m_pageChangeObserver = {};
    if (m_scaleChangeObserver)
        disconnect(m_scaleChangeObserver);
    m_scaleChangeObserver = {};
    stopObservingDrawingView();
}

void PDFViewerModel::recordCurrentPage() {
    if (!m_pdfView)
        return;
    const std::shared_ptr<PdfDocument> document = m_pdfView->document();
    PdfPage* page = m_pdfView->currentPage();
    if (!document || !page || m_fileURL.isEmpty())
        return;
    // A page the document cannot find gives a negative index, which is stored as page 0.
    const int index = document->indexForPage(page);
    const int previous = m_pageIndex;
    setPageIndex(index < 0 ? 0 : index);
    setPageCount(document->pageCount());
    // The label is shown only when the page really changed, so repeated signals for the same page
    // leave the status line alone.
    if (m_pageIndex != previous)
        showPageLabel(m_pageIndex);

    // One shared ledger for every window: nothing is decoded here unless
    // another process wrote the stored value (PDFReadingPositions::record).
    readingPositions().record(FileAccess::path(FileAccess::standardized(m_fileURL)), m_pageIndex);
}

void PDFViewerModel::recordCurrentScale() {
    if (!m_pdfView)
        return;
    // For example, a scale factor of 1.255 gives 125.5, which rounds to 126.
    const double percentage = m_pdfView->scaleFactor() * 100.0;
    // A working view never reports a scale outside 0.1 … 8.0; anything not
    // representable is ignored rather than turned into a nonsense percentage.
    if (!std::isfinite(percentage) || std::fabs(percentage) > double(std::numeric_limits<int>::max()))
        return;
    setZoomPercentage(int(std::round(percentage))); // std::round: halves away from zero
}

// --- persistence ----------------------------------------------------------------

void PDFViewerModel::preserveUnreadableValue(const QString& key, const QByteArray& bytes) {
    const QString backupKey = key + unreadableBackupKeySuffix();
    // The backup is written only when none exists yet, so the first unreadable copy is never
    // overwritten by a later one.
    if (m_defaults && !m_defaults->data(backupKey))
        m_defaults->setData(backupKey, bytes);
}

void PDFViewerModel::loadPersistence() {
    if (!m_defaults)
        return;
    const std::optional<QByteArray> data = m_defaults->data(m_recentDocumentsKey);
    // With nothing stored there is nothing to back up, and the shown list stays as it is.
    if (!data) {
        m_unreadableRecentDocuments.reset();
        return;
    }
    int dropped = 0;
    // decodeList gives nothing for an unreadable value and counts skipped entries in `dropped`;
    // either case keeps the raw bytes, and on total failure the in-memory list is left untouched.
    std::optional<QList<RecentPDFDocument>> list = RecentPDFDocument::decodeList(*data, &dropped);
    if (!list || dropped > 0)
        m_unreadableRecentDocuments = *data;
    else
        m_unreadableRecentDocuments.reset();
    if (!list)
        return;
    // For example, 12 stored entries become the first 10.
    if (list->size() > kMaximumRecentDocuments)
        list->resize(kMaximumRecentDocuments);
    setRecentDocuments(*list);
}

void PDFViewerModel::followStoredRecentDocuments() {
    if (!m_defaults)
        return;
    const PreferenceSuiteChanges& changes = m_defaults->changes();
    // valueWritten is narrowed to the recent-list key; fileChanged has no key, so every file
    // change triggers the check.
    connect(&changes, &PreferenceSuiteChanges::valueWritten, this, [this](const QString& key) {
        if (key == m_recentDocumentsKey)
            storedRecentDocumentsMayHaveChanged();
    });
    connect(&changes, &PreferenceSuiteChanges::fileChanged, this,
            &PDFViewerModel::storedRecentDocumentsMayHaveChanged);
}

void PDFViewerModel::storedRecentDocumentsMayHaveChanged() {
    const std::optional<QByteArray> data = m_defaults ? m_defaults->data(m_recentDocumentsKey) : std::nullopt;
    if (!data)
        return;
    // The stored list is decoded and trimmed the same way as in loadPersistence, so the comparison
    // below is like for like. The model's own save writes a list equal to the shown one, so it
    // causes no reload and no extra signal.
    std::optional<QList<RecentPDFDocument>> list = RecentPDFDocument::decodeList(*data);
    if (!list)
        return;
    if (list->size() > kMaximumRecentDocuments)
        list->resize(kMaximumRecentDocuments);
    if (*list != m_recentDocuments)
        loadPersistence();
}

void PDFViewerModel::saveRecentDocuments() {
    if (!m_defaults)
        return;
    const std::optional<QByteArray> data = RecentPDFDocument::encodeList(m_recentDocuments);
    if (!data)
        return;
    // The unreadable original is copied aside once, just before it is overwritten, and then
    // forgotten.
    if (m_unreadableRecentDocuments) {
        preserveUnreadableValue(m_recentDocumentsKey, *m_unreadableRecentDocuments);
        m_unreadableRecentDocuments.reset();
    }
    m_defaults->setData(m_recentDocumentsKey, *data);
}

void PDFViewerModel::clearRecentDocuments() {
    // Reloading first picks up what other windows stored and any unreadable bytes, so the save
    // below backs them up before writing the empty list.
    loadPersistence();
    setRecentDocuments({});
    saveRecentDocuments();
    if (m_services.viewCache)
        m_services.viewCache->clear();
}

void PDFViewerModel::removeRecentDocument(const QUrl& location) {
    // Reloading first makes the removal apply to the latest stored list rather than a stale copy.
    loadPersistence();
    const QString path = FileAccess::path(FileAccess::standardized(location));
    QList<RecentPDFDocument> list = m_recentDocuments;
    // Entries are matched by standardized path, so two URL spellings of one file match the same
    // entry.
    list.removeIf([&](const RecentPDFDocument& entry) { return entry.path == path; });
    setRecentDocuments(list);
    saveRecentDocuments();
}

// --- pages ----------------------------------------------------------------------

void PDFViewerModel::goToPage(int number) {
    if (!m_pdfView)
        return;
    const std::shared_ptr<PdfDocument> document = m_pdfView->document();
    if (!document)
        return;
    const int count = document->pageCount();
    // Page numbers are one-based and clamped: 0 or 1 gives index 0, and with 5 pages, 3 gives
    // index 2 and 9 gives index 4. An empty document gives index 0, and if page() returns nothing
    // the view does not move.
    const int target = (number < 2 || count < 1) ? 0 : std::min(number, count) - 1;
    if (PdfPage* page = document->page(target))
        m_pdfView->goToPage(page);
}

// --- the drawing view -----------------------------------------------------------

std::unique_ptr<BlueprintPDFView> PDFViewerModel::makePDFView() {
    // Each call returns a new view owned by the caller; the constructor hands it to the QPointer.
    return BlueprintPDFView::makeConfigured();
}
