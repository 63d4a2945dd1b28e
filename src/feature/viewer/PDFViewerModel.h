#pragma once

#include "feature/memory/ReadingPositionLedger.h"
#include "feature/memory/RecentPDFDocument.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFSerialWorkGate.h"
#include "platform/pdf/PdfSelection.h"

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class FileAccess;
class PDFCachedViewController;
class PDFComparisonSession;
class PDFViewCache;
class PDFDocumentWatcher;
class PDFReadingPositions;
class PdfCookie;
class PdfDocument;
class PdfEngine;
class PdfPage;
class PreferenceSuite;
class RecentFilesRegistry;
class SystemAlert;
class QWidget;
struct CachedView;
struct PDFOpenOutcome;
struct PDFSearchScan;
struct PreparedPDFDocument;

// The observable state of one viewer window: the document shown, its current
// page and zoom, the status and error texts, the recent-documents list, the
// text search and presentation mode, and the drawing view that renders it.
//
// Thread: main thread only; the only work done elsewhere (document
// preparation, text scans) runs on PDFSerialWorkGate and comes back through
// completions that check the model (QPointer) and its generation counters.
//
// Engine: documents are loaded through the injected PdfEngine (Services),
// whose serial thread is the gate; the engine must be shut down only after
// the model is gone.
//
// Ownership: the model owns its drawing view (`pdfView`) and replaces it with a
// fresh one whenever the document is closed; a window that shows the view must
// follow pdfViewChanged. It shares the preference store with its facade and
// holds the injected platform services.
//
// Observable properties notify on every write (as a declarative view expects);
// "none" is an empty QUrl for `fileURL` and a null QString for `errorText`.
class PDFViewerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl fileURL READ fileURL NOTIFY fileURLChanged)
    Q_PROPERTY(int pageIndex READ pageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY pageCountChanged)
    Q_PROPERTY(QList<RecentPDFDocument> recentDocuments READ recentDocuments NOTIFY recentDocumentsChanged)
    Q_PROPERTY(int searchResultCount READ searchResultCount NOTIFY searchResultCountChanged)
    Q_PROPERTY(int selectedSearchResult READ selectedSearchResult NOTIFY selectedSearchResultChanged)
    Q_PROPERTY(int zoomPercentage READ zoomPercentage NOTIFY zoomPercentageChanged)
    Q_PROPERTY(bool isPresentationMode READ isPresentationMode NOTIFY isPresentationModeChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusTextChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(BlueprintPDFView* pdfView READ pdfView NOTIFY pdfViewChanged)
    Q_PROPERTY(bool thickensHairlines READ thickensHairlines NOTIFY thickensHairlinesChanged)
    Q_PROPERTY(QString linkTargetText READ linkTargetText NOTIFY linkTargetTextChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)

public:
    // Platform services the model uses. `engine` is required (the application's
    // engine owner, not owned); every other member may be left empty and then
    // falls back to the real service (fileAccess: a private instance; alert: the
    // application's beep; recentFiles: the freedesktop recently-used list,
    // written on the engine's chores thread; openPanel: QFileDialog;
    // isApplicationActive: QGuiApplication's state; readingPositions: a book
    // of this model's own over the reading-positions key).
    struct Services {
        const PdfEngine* engine = nullptr;
        std::shared_ptr<FileAccess> fileAccess;
        std::shared_ptr<SystemAlert> alert;
        std::shared_ptr<RecentFilesRegistry> recentFiles;
        // Modal open panel starting in startFolder (empty: where the panel was
        // last used): the chosen file location, or an empty QUrl.
        std::function<QUrl(QWidget* parent, const QString& startFolder)> openPanel;
        std::function<bool()> isApplicationActive;
        // The reading positions every window of the application shares (over
        // the same store and key); one decoded ledger per process.
        std::shared_ptr<PDFReadingPositions> readingPositions;
        // The application's cache of first views (PDFViewCache); empty: an
        // open shows no cached picture and nothing is stored.
        std::shared_ptr<PDFViewCache> viewCache;
    };

    PDFViewerModel(std::shared_ptr<PreferenceSuite> defaults, QString recentDocumentsKey,
                   QString readingPositionsKey, Services services, QObject* parent = nullptr);
    ~PDFViewerModel() override;

    // --- observable state -----------------------------------------------------
    QUrl fileURL() const { return m_fileURL; }
    int pageIndex() const { return m_pageIndex; }
    int pageCount() const { return m_pageCount; }
    QList<RecentPDFDocument> recentDocuments() const { return m_recentDocuments; }
    int searchResultCount() const { return m_searchResultCount; }
    int selectedSearchResult() const { return m_selectedSearchResult; }
    int zoomPercentage() const { return m_zoomPercentage; }
    bool isPresentationMode() const { return m_isPresentationMode; }
    bool isSearching() const { return m_isSearching; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    QString statusText() const { return m_statusText; }
    QString errorText() const { return m_errorText; }
    BlueprintPDFView* pdfView() const { return m_pdfView; }

    // "PDF 浏览器" without a document, else the file name without its last extension.
    QString documentTitle() const;
    // "0" without results, else "{selected + 1} / {count}".
    QString searchResultLabel() const;

    // --- opening and closing ----------------------------------------------------
    void choosePDF();
    // Starts opening a file location; the outcome arrives later on the main thread.
    void open(const QUrl& location);
    // Reopens an entry of the recent list: open() at the location its bookmark
    // resolves to, else at its path. When that needs a search of the file's
    // folder (nothing at its path), the search runs on the serial gate and the
    // open follows unless another open, close or pick came first.
    void openRecentDocument(const RecentPDFDocument& entry);
    void closeDocument();
    // Empties the recent-documents list (stored at once) and, with a view
    // cache, removes every cached view with it.
    void clearRecentDocuments();

    // --- live reload --------------------------------------------------------------
    // Loads the file at `fileURL` again (a new version written over the shown
    // one) and shows it where the reader was: page, scale, scroll position and,
    // with an unchanged page count, turned pages kept; the recent list is not
    // touched and the stored reading position not looked up (a reload is not
    // an open). A search that had a query runs again on the new version.
    // The version shown stays when the new one cannot be shown (still being
    // written, unreadable, over a limit, gone), with a status that says why.
    // Called by the "重新载入" command and, once a change of the file held
    // still for the watcher's quiet period, by the watcher. While a reload is
    // under way, any number of further requests give exactly one more after
    // it. Does nothing without a document or while an open is under way.
    void reloadDocument();
    bool canReloadDocument() const { return !m_fileURL.isEmpty(); }
    bool isReloading() const { return m_reloadTask != nullptr; }
    // The watcher of the shown file (tests and diagnostics).
    const PDFDocumentWatcher& documentWatcher() const { return *m_documentWatcher; }

    // --- comparing revisions (PDFViewerModelComparison.cpp) ----------------------
    // The comparison of the shown document with another revision (always
    // present; inactive while nothing is compared). Ends with every open or
    // close; a reload starts the same comparison again on the new version
    // (with the same other document).
    PDFComparisonSession* comparison() const { return m_comparison; }
    bool canCompare() const { return !m_fileURL.isEmpty() && m_pdfView && m_pdfView->document() && !m_openTask; }
    // "与另一版本对比…": an open panel; the chosen file is compared.
    void chooseComparisonPDF();
    // Opens `location` as the other revision with the checks and limits of an
    // open (the same messages; the shown document stays either way) on the
    // serial gate, then starts comparing. A newer request, an open, a close
    // or a reload drops an older one's result.
    void compareWith(const QUrl& location);
    // "与重新载入前对比": compares with the version the last reload replaced,
    // which the model keeps open (one version) until the next open or close,
    // a later reload (which keeps the version it replaced instead, unless a
    // comparison with the kept one runs), or the end of a comparison with it.
    void compareWithPreviousVersion();
    bool canCompareWithPreviousVersion() const { return canCompare() && m_previousVersion != nullptr; }
    bool holdsPreviousVersion() const { return m_previousVersion != nullptr; }
    bool isPreparingComparison() const { return m_compareTask != nullptr; }
    void endComparison();

    // --- pages ------------------------------------------------------------------
    // One-based page number; clamped into the document.
    void goToPage(int number);
    // Goes to the page whose label (the file's page labels) is `text`: an
    // exact match first, then one that differs only in case. False, and
    // nothing happens, when no page has that label (or the file has none).
    bool goToPageLabel(const QString& text);

    // --- zoom, fit, rotation ----------------------------------------------------
    void zoomIn();
    void zoomOut();
    void actualSize();
    void fitPage();
    void rotateCurrentPageLeft();
    void rotateCurrentPageRight();
    void resetCurrentPageRotation();

    // --- search -----------------------------------------------------------------
    void searchTextDidChange();
    void performSearch();
    void clearSearch();
    void selectPreviousSearchResult();
    void selectNextSearchResult();
    void showSelectedSearchResult();

    // --- presentation -----------------------------------------------------------
    void enterPresentationMode(bool toggleSystemFullScreen);
    void exitPresentationMode(bool toggleSystemFullScreen);
    void restoreReadingLayout();

    // --- for drawings: hairlines, layers, links (PDFViewerModelDrawings.cpp) ----
    // Whether strokes are drawn at least kHairlineWidth device pixels wide on
    // screen (tiles, previews, thumbnails). On by default; remembered under
    // the key given to rememberHairlinesUnder(). Printing draws true widths
    // whatever this says (it renders with a minimum width of 0). A quarter
    // more than one pixel: a line that falls across two pixels still darkens
    // each by more than 60 %, so it never fades to a grey wash.
    static constexpr double kHairlineWidth = 1.25;
    bool thickensHairlines() const { return m_thickensHairlines; }
    void setThickensHairlines(bool on);
    // Reads the stored choice under `key` of the preference store and keeps
    // every later change there (JSON true/false). Without a key the choice
    // lasts as long as the model.
    void rememberHairlinesUnder(const QString& key);
    // The drawing view's minimum stroke width for the current choice.
    double screenMinimumLineWidth() const { return m_thickensHairlines ? kHairlineWidth : 0.0; }

    // The layers of the shown document's default configuration as they stand
    // (empty without a document or without optional content).
    PdfLayerList layers() const;
    bool hasLayers() const { return layers().hasOptionalContent; }
    // Shows or hides entry `index` of layers(); the drawing is made again once
    // the engine has changed (layersChanged() then).
    void setLayerVisible(int index, bool visible);
    // Every layer back as the file gives it (a reload calls this too).
    void resetLayersToDefaults();

    // The link under the pointer, as the status bar shows it; empty when none.
    QString linkTargetText() const { return m_linkTargetText; }
    bool canGoBack() const { return m_pdfView && m_pdfView->canGoBack(); }
    // Back to the position before the last link followed.
    void goBack();

    // A new drawing view with the viewer's configuration (scale 0.1 … 8.0,
    // automatic scaling, continuous single pages with 12-point page breaks).
    static std::unique_ptr<BlueprintPDFView> makePDFView();

    // Suffix of the key under which a stored value that could not be read in
    // full (recent list, reading positions: PDFReadingPositions) is kept once
    // before it is replaced.
    static QString unreadableBackupKeySuffix() { return QStringLiteral(".unreadable-backup"); }

    // --- read-only views of internal state (window code and tests) -----------
    QString recentDocumentsKey() const { return m_recentDocumentsKey; }
    QString readingPositionsKey() const { return m_readingPositionsKey; }
    const QList<PdfSelection>& searchSelections() const { return m_searchSelections; }
    QString activeSearchQuery() const { return m_activeSearchQuery; }
    qint64 searchGeneration() const { return m_searchGeneration; }
    quint64 presentationGeneration() const { return m_presentationGeneration; }
    qint64 openGeneration() const { return m_openGeneration; }
    bool isOpening() const { return m_openTask != nullptr; }
    // The standardized location being opened now; empty when no open is in flight.
    QUrl openingURL() const { return m_openTask ? m_openingURL : QUrl(); }
    const QMap<int, int>& originalPageRotations() const { return m_originalPageRotations; }
    QUrl securityScopedURL() const { return m_securityScopedURL; }
    bool isAccessingSecurityScopedURL() const { return m_isAccessingSecurityScopedURL; }

signals:
    void fileURLChanged();
    void pageIndexChanged();
    void pageCountChanged();
    void recentDocumentsChanged();
    void searchResultCountChanged();
    void selectedSearchResultChanged();
    void zoomPercentageChanged();
    void isPresentationModeChanged();
    void isSearchingChanged();
    void searchTextChanged();
    void statusTextChanged();
    void errorTextChanged();
    void pdfViewChanged();
    // A new version of the shown file was installed by a reload.
    void documentReloaded();
    void thickensHairlinesChanged();
    void linkTargetTextChanged();
    void canGoBackChanged();
    void layersChanged();
    // The drawing view started or stopped showing a picture of the document
    // being opened or just installed (PdfView::hasStandInPicture).
    void standInPictureChanged();
    // Whether a comparison can start (or the previous version is held) may have changed.
    void comparisonAvailabilityChanged();

private:
    struct SearchHandOver;
    static constexpr int kMaximumRecentDocuments = 10;

    // Setters of the observable fields; each notifies.
    void setFileURL(const QUrl& url);
    void setPageIndex(int value);
    void setPageCount(int value);
    void setRecentDocuments(const QList<RecentPDFDocument>& list);
    void setSearchResultCount(int value);
    void setSelectedSearchResult(int value);
    void setZoomPercentage(int value);
    void setIsPresentationMode(bool value);
    void setIsSearching(bool value);
    void setStatusText(const QString& text);
    void setErrorText(const QString& text);
    void setPdfView(BlueprintPDFView* view);

    // Persistence and tracking.
    void loadPersistence();
    // Keeps `recentDocuments` equal to the stored list whenever another
    // window (through the shared store) or another process (through the file)
    // changes it, so a menu never shows a list that the store no longer holds.
    void followStoredRecentDocuments();
    void storedRecentDocumentsMayHaveChanged();
    void saveRecentDocuments();
    void removeRecentDocument(const QUrl& location);
    // The shared reading positions (Services::readingPositions).
    PDFReadingPositions& readingPositions() const { return *m_services.readingPositions; }
    // Copies a stored value that could not be read in full under
    // "{key}.unreadable-backup", unless a backup is there already.
    void preserveUnreadableValue(const QString& key, const QByteArray& bytes);
    void recordCurrentPage();
    // Shows "{label}（第 {n} 页）" in the status line when page `index` has a label.
    void showPageLabel(int index);
    void recordCurrentScale();
    void observePageChanges();
    void removePageChangeObserver();

    // Opening.
    void completeOpen(const PDFOpenOutcome& outcome, const QUrl& location, bool didStartSecurityScope,
                      qint64 generation, const PDFWorkCancellation& task);
    void installPreparedDocument(const PreparedPDFDocument& prepared, const QUrl& location,
                                 bool didStartSecurityScope);
    void releaseSecurityScopedResource();
    void reportFailure(const QString& message);
    // Asks for one PDF with the open panel (the injected one, else a file
    // dialog titled `title`), starting in the shown document's folder; an
    // empty URL when the reader cancels.
    QUrl askForPDF(const QString& title);

    // Live reload.
    void startReload(bool onDemand);
    void completeReload(const PDFOpenOutcome& outcome, const QUrl& location, qint64 openGeneration,
                        qint64 reloadGeneration, bool onDemand);
    void installReloadedDocument(const PreparedPDFDocument& prepared);
    void carryOverRotations(const PdfDocument& shown, const PdfDocument& reloaded);
    void reportReloadFailure(const QString& message, bool onDemand);
    // Forgets a reload under way (an open or close replaces the document).
    void abandonReload();
    void watchShownDocument();
    void fileChangeNoticed();
    void fileVanished();
    bool windowIsActive() const;

    // Comparing revisions.
    void completeComparisonOpen(const PDFOpenOutcome& outcome, const QUrl& location, bool didStartSecurityScope,
                                qint64 generation);
    // The shown document is replaced: `reloaded` restarts a running comparison on the new version.
    void shownDocumentReplaced(const std::shared_ptr<PdfDocument>& replaced, bool reloaded);
    void releaseComparisonAccess();
    void comparisonEnded(bool withPreviousVersion);

    // Zoom, fit, rotation.
    void setScaleWithinLimits(double scale);
    bool fitCurrentPageInViewport();
    void rotateCurrentPage(int degrees);
    void rememberOriginalRotation(PdfPage* page, const PdfDocument& document);

    // Search.
    void handOverSearch(std::shared_ptr<SearchHandOver> state);
    void finishSearch(const SearchHandOver& state);

    // Drawings: hairlines, layers, links.
    void observeDrawingView();
    void stopObservingDrawingView();
    void setLinkTargetText(const QString& text);
    void linkFollowed(const PdfLink& link, int outcome);

    // Presentation.
    void applyLayout(bool presentation);
    QWidget* viewWindow() const;
    bool applicationIsActive() const;

    // Fields, in their documented order.
    QUrl m_fileURL;
    int m_pageIndex = 0;
    int m_pageCount = 0;
    QList<RecentPDFDocument> m_recentDocuments;
    int m_searchResultCount = 0;
    int m_selectedSearchResult = 0;
    int m_zoomPercentage = 100;
    bool m_isPresentationMode = false;
    bool m_isSearching = false;
    QString m_searchText;
    QString m_statusText;
    QString m_errorText;
    QPointer<BlueprintPDFView> m_pdfView;
    std::shared_ptr<PreferenceSuite> m_defaults;
    QString m_recentDocumentsKey;
    QString m_readingPositionsKey;
    QList<PdfSelection> m_searchSelections;
    std::shared_ptr<PdfDocument> m_activeSearchDocument;
    QString m_activeSearchQuery;
    qint64 m_searchGeneration = 0;
    quint64 m_presentationGeneration = 0;
    PDFWorkCancellation m_searchTask;
    // Cancels the engine call of the running scan (a page's text extraction),
    // so a cancelled search does not finish reading a huge page first.
    std::shared_ptr<PdfCookie> m_searchCookie;
    qint64 m_openGeneration = 0;
    // Counts picks of recent entries whose location is still being resolved.
    quint64 m_recentResolutionGeneration = 0;
    PDFWorkCancellation m_openTask;
    QUrl m_openingURL; // what m_openTask opens
    QMap<int, int> m_originalPageRotations;
    QMetaObject::Connection m_pageChangeObserver;
    QMetaObject::Connection m_scaleChangeObserver;
    QUrl m_securityScopedURL;
    bool m_isAccessingSecurityScopedURL = false;

    // Live reload: the running preparation, its generation (bumped by every
    // reload, open and close, so a late result is dropped), whether another
    // reload was asked for while it ran (and whether on demand).
    PDFWorkCancellation m_reloadTask;
    qint64 m_reloadGeneration = 0;
    bool m_reloadAgain = false;
    bool m_reloadAgainOnDemand = false;
    std::unique_ptr<PDFDocumentWatcher> m_documentWatcher;

    Services m_services;

    bool m_thickensHairlines = true;
    QString m_hairlinesKey;
    QString m_linkTargetText;
    QList<QMetaObject::Connection> m_drawingViewObservers;

    // What the window showed of a document, shown on its next open (PDFCachedViewController.h).
    std::unique_ptr<PDFCachedViewController> m_cachedViews;
    // Shows the installed document with the geometry of its cached view.
    void restoreCachedGeometry(const CachedView& cached, const PdfDocument& document);

    // Comparing revisions: the session (child), the version the last reload
    // replaced, the other file's preparation and its generation, the access
    // started for the other file while it is compared.
    PDFComparisonSession* m_comparison = nullptr;
    std::shared_ptr<PdfDocument> m_previousVersion;
    PDFWorkCancellation m_compareTask;
    qint64 m_compareGeneration = 0;
    QUrl m_compareAccessURL;

    // The stored recent list when it could not be read in full, kept for its backup.
    std::optional<QByteArray> m_unreadableRecentDocuments;
};
