#pragma once

#include "platform/pdf/PdfLayers.h"
#include "platform/pdf/PdfLinks.h"
#include "platform/pdf/PdfSelection.h"
#include "platform/pdf/PdfTypes.h"
#include "platform/view/DocumentLayout.h"
#include "platform/view/PdfViewGeometry.h"
#include "platform/view/TileKey.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QColor>
#include <QMarginsF>
#include <functional>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

class DocumentStateWorker;
class DocumentNavigation;
class FindIndicator;
class PageTextCache;
class PdfViewStandIn;
struct PdfTextLayout;
class PdfDocument;
class PdfPage;
class RenderScheduler;
class TileCache;
class QTimer;
class QPainter;
class QRegion;

// The drawing view: shows one PdfDocument as pages on a canvas inside a scroll
// area, rendered in tiles off the main thread.
//
// Coordinate spaces (see PdfViewGeometry.h): view space is the viewport
// widget's; documentView() is the canvas (document space), scrollView()->
// contentView() the clip view whose bounds are in document space. Page space
// is the adapter's (points, unrotated, y down); convertRectFromPage() applies
// the page's rotation, the scale and the layout. So a page rectangle in the
// canvas is
//   documentView()->convertRectFromView(convertRectFromPage(page->boundsForBox(displayBox()), page), this)
// and the visible area is documentView()->convertRectFromView(clip->bounds(), clip).
//
// Scale: 1.0 shows one page point as one logical pixel. Page-break margins are
// points and grow with the scale like the pages (12 points are 12 logical
// pixels at 100 %, 1.2 at 10 %). Setting the scale keeps the point at the
// centre of the viewport in place.
//
// Current page: in single-page mode the page shown; in continuous mode the
// page a goToPage() brought into view, until the user scrolls; then the page
// under the vertical middle of the viewport (the first page at the top end of
// the scroll range, the last page at the bottom end).
//
// Automatic scaling: while autoScales() is on the view picks its own scale
// whenever its size, document, layout or (single-page mode) page changes: the
// widest page fills the width in continuous mode, the whole page (with its
// margins) fits in single-page mode.
//
// Signals pageChanged() and scaleChanged() are emitted synchronously after
// every change of the current page or the scale, whatever caused it.
//
// Thread: main thread only. Rendering runs on the render threads of the
// document's engine (see RenderScheduler); results are applied on the main
// thread only while still current. Destroying the view never waits for them.
class PdfView : public QAbstractScrollArea, public PdfViewSpace {
    Q_OBJECT

public:
    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    // --- document and pages -------------------------------------------------
    std::shared_ptr<PdfDocument> document() const { return m_document; }
    // Shows `document` (or nothing) from its first page; clears the selection.
    void setDocument(std::shared_ptr<PdfDocument> document);
    // Shows `document` in place of the one shown (a new version of the same
    // file) where the reader was: the current page (clamped into the new
    // page count), the scale or automatic scaling, and the scroll position in
    // page space are kept; the selection is cleared. Without a document shown
    // (or with a null `document`) the same as setDocument().
    void replaceDocument(std::shared_ptr<PdfDocument> document);

    // The page considered current, or nullptr without a document.
    PdfPage* currentPage() const;
    // Brings `page` into view: its top at the top of the viewport (continuous
    // mode) or shows it (single-page mode). Pages of another document are ignored.
    void goToPage(PdfPage* page);
    bool canGoToPreviousPage() const;
    void goToPreviousPage();
    bool canGoToNextPage() const;
    void goToNextPage();

    // --- scale --------------------------------------------------------------
    double scaleFactor() const { return m_scale; }
    // Clamped into [minScaleFactor, maxScaleFactor]; non-finite values are ignored.
    // Does not switch automatic scaling off by itself.
    void setScaleFactor(double scale);
    double minScaleFactor() const { return m_minScale; }
    void setMinScaleFactor(double scale);
    double maxScaleFactor() const { return m_maxScale; }
    void setMaxScaleFactor(double scale);
    bool autoScales() const { return m_autoScales; }
    void setAutoScales(bool on);

    // --- layout settings ----------------------------------------------------
    PdfDisplayMode displayMode() const { return m_displayMode; }
    void setDisplayMode(PdfDisplayMode mode);
    PdfDisplayDirection displayDirection() const { return PdfDisplayDirection::Vertical; }
    void setDisplayDirection(PdfDisplayDirection direction);
    bool displaysPageBreaks() const { return m_displaysPageBreaks; }
    void setDisplaysPageBreaks(bool on);
    // Top, left, bottom, right space around every page, in points (scaled with
    // the pages; see DocumentLayout).
    QMarginsF pageBreakMargins() const { return m_pageBreakMargins; }
    void setPageBreakMargins(const QMarginsF& margins);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    PdfDisplayBox displayBox() const { return m_displayBox; }
    void setDisplayBox(PdfDisplayBox box);

    // --- geometry -----------------------------------------------------------
    // Lays the pages out again now (page rotations and sizes are re-read) and
    // updates the scroll bars; keeps the current page and the visible point.
    void layoutDocumentView();
    PdfDocumentView* documentView() const { return m_documentView.get(); }
    PdfScrollView* scrollView() const { return m_scrollView.get(); }
    PdfClipView* clipView() const { return m_clipView.get(); }
    // Page space of `page` to view space (rotation, scale, layout and scroll
    // applied). An empty rectangle for a page that is not laid out.
    QRectF convertRectFromPage(const QRectF& rect, const PdfPage* page) const;
    // View space to the page space of `page` (the inverse of the above).
    QRectF convertRectToPage(const QRectF& rect, const PdfPage* page) const;
    // The page under `point` (view space), or nullptr.
    PdfPage* pageForPoint(const QPointF& point) const;
    const DocumentLayout& layout() const { return m_layout; }
    // Which scroll bars a canvas needs in an area with no bars (both logical
    // pixels) when the bars take `bars` (vertical bar's width, horizontal bar's
    // height). The view shows exactly these: decided from the canvas, never
    // from a viewport a bar has already shrunk.
    struct ScrollBarNeeds {
        bool horizontal = false;
        bool vertical = false;
    };
    static ScrollBarNeeds scrollBarsFor(const QSizeF& canvas, const QSizeF& area, const QSizeF& bars);

    // --- selection ----------------------------------------------------------
    // Highlights `selection` (an empty one removes the highlight) at once.
    // With `animate`, the find indicator also rings the selection for about
    // a second (see FindIndicator), so a hit a few pixels across is found.
    void setCurrentSelection(const PdfSelection& selection, bool animate);
    const PdfSelection& currentSelection() const { return m_selection; }
    // Whether the find indicator is running, and where its ring lies now (view
    // space; empty when it is not running or the selection's page is not laid out).
    bool isShowingFindIndicator() const;
    QRectF findIndicatorRect() const;
    // Scrolls so the selection's page shows and its rectangles are centred.
    void goToSelection(const PdfSelection& selection);

    // --- rendering ----------------------------------------------------------
    // The view's renderer, shared with a linked thumbnail view.
    RenderScheduler* renderScheduler() const { return m_scheduler; }
    TileCache* tileCache() const { return m_tileCache.get(); }
    // Number of sharp tiles painted by the last paint, and whether every visible
    // page was painted sharp (no stand-in, nothing missing). For tests and the benchmark.
    int lastPaintedSharpTiles() const { return m_lastSharpTiles; }
    bool lastPaintWasSharp() const { return m_lastPaintSharp; }
    bool lastPaintHadContent() const { return m_lastPaintHadContent; }

    // --- content: hairlines, layers, links (PdfViewDocumentState.cpp) ----------
    // Every stroke is drawn at least this many device pixels wide (0: the
    // widths the file gives). Tiles, previews and thumbnails follow; tiles of
    // another width are kept only as stand-ins until the new ones are drawn.
    double minimumLineWidth() const { return m_minimumLineWidth; }
    void setMinimumLineWidth(double devicePixels);
    // The document's layer list (PdfDocument::layers()); empty without a document.
    PdfLayerList layers() const;
    // Shows or hides entry `index` of layers(), or puts every layer back as
    // the file's default configuration has it. The engine state changes on the
    // document state worker, never on this thread; once it has, the display
    // lists and tiles are made again for the new state (the old tiles only
    // stand in) and layersChanged() follows. A layer change of a document no
    // longer shown is dropped.
    void setLayerSelected(int index, bool selected);
    void resetLayers();
    // The document's layer state the view draws (PdfDocument::contentRevision()).
    quint64 contentRevision() const { return m_contentRevision; }
    // The links of page `page`, or nullptr while they are read (off this
    // thread; linksLoaded(page) follows). Cached per page for the document,
    // for at most 64 pages and 16 MiB of links.
    const QList<PdfLink>* links(int page);
    // The topmost link under `point` (view space), if its page's links are read.
    std::optional<PdfLink> linkAt(const QPointF& point) const;
    DocumentStateWorker* documentStateWorker() const { return m_stateWorker; }
    // The shown document's outline and page labels, read off the main thread
    // whenever the document changes (see DocumentNavigation).
    DocumentNavigation* navigation() const { return m_navigation; }

    // --- text selection (PdfViewTextSelection.cpp) ------------------------------
    // Text chosen with the pointer, apart from the search highlight
    // (currentSelection()): one PdfSelection per page it covers, in reading
    // order, drawn in the palette's highlight colour, translucent. Points are
    // view space. A page's characters are read off this thread (textCache());
    // until they are, a selection waits for them and is made when they come.
    // Cleared with the document, a new version of it or a layer change.
    //
    // From the caret nearest `from` to the caret nearest `to` (either order);
    // over a page's edge it takes the rest of the page and the pages between
    // (at most kMaximumSelectionPages pages).
    void selectTextBetween(const QPointF& from, const QPointF& to);
    // Moves the end of a selection made by selectTextBetween to `to`.
    void extendTextSelection(const QPointF& to);
    // The word, or the line, under `point`.
    void selectWordAt(const QPointF& point);
    void selectLineAt(const QPointF& point);
    // Every character of page `page`.
    void selectPageText(int page);
    void clearTextSelection();
    bool hasTextSelection() const { return !m_textSelection.isEmpty(); }
    const QList<PdfSelection>& textSelection() const { return m_textSelection; }
    // The selected text as plain text: the pages' texts joined, line ends
    // where the engine has them.
    QString selectedText() const;
    // Whether a character lies under `point` (asks for the page's characters
    // when they are not read yet: false until they are).
    bool isTextAt(const QPointF& point);
    // Whether `point` lies on the drawn text selection.
    bool isOnTextSelection(const QPointF& point) const;
    PageTextCache* textCache() const { return m_textCache; }
    static constexpr int kMaximumSelectionPages = 200;

    // --- overlay ------------------------------------------------------------------
    // Drawn over the pages at the end of every paint (measurements): called
    // with the viewport's painter (view space, clipped to the repainted
    // region, which it is given) and must draw nothing outside what it asked
    // to repaint. Empty: none. Main thread; the painter's state is restored after.
    using OverlayPainter = std::function<void(QPainter& painter, const QRegion& region)>;
    void setOverlayPainter(OverlayPainter painter);

    // --- a stand-in picture (PdfViewStandIn.h, PdfViewStandInPicture.cpp) -------
    // A picture of what a view showed of a document (sharpViewportPicture() of
    // an earlier view), covering `canvasRect` of the canvas laid out at
    // `scale`. Until bindStandInPicture() it is all the view paints, whatever
    // document it shows, and a pan or zoom of the user's moves it
    // (standInPicture()->scale() and origin() tell where to). Bound, it is
    // painted under the tiles of the document now shown that are not rendered
    // yet, and dropped by the first paint that is all sharp, by another
    // document or version, a turned page, another display mode or box.
    // `followsWidth`: the picture was taken with automatic scaling, so a
    // viewport of another width scales it. standInPictureChanged() follows
    // every change of whether there is one (queued when a paint drops it).
    void setStandInPicture(const QImage& picture, const QRectF& canvasRect, double scale, bool followsWidth);
    void bindStandInPicture();
    void clearStandInPicture();
    bool hasStandInPicture() const { return m_standIn != nullptr; }
    bool isStandInPictureBound() const { return m_standIn && m_standInBound; }
    // The picture waiting for its document (not bound), or nullptr.
    PdfViewStandIn* pendingStandInPicture() const { return m_standIn && !m_standInBound ? m_standIn.get() : nullptr; }
    const PdfViewStandIn* standInPicture() const { return m_standIn.get(); }
    // What the viewport shows of the document, composed from the tile cache at
    // device resolution (background, pages' frames, sharp tiles; no
    // selection), and the canvas rectangle it covers; a null image when a
    // visible tile is not sharp or nothing is shown. No engine work.
    QImage sharpViewportPicture(QRectF* canvasRect = nullptr) const;

    // --- comparing two revisions (PdfViewComparison.cpp) ------------------------
    // While a comparison document is set, every tile of page i also draws page
    // i of `other` (pages paired by index) mapped into page i's space by the
    // page's alignment (other page space → shown page space, points; identity
    // until setComparisonAlignment), composed as the mode says
    // (TileComparison::Mode: Overlay, OtherOnly; None draws the shown page
    // alone). The mode and each page's alignment are part of the tile key, so
    // tiles of another mode or alignment only stand in. A null `other` ends
    // the comparison (and its marks); a new document keeps it (its owner decides).
    void setComparison(std::shared_ptr<PdfDocument> other);
    std::shared_ptr<PdfDocument> comparisonDocument() const { return m_compareOther; }
    void setComparisonMode(int mode);
    int comparisonMode() const { return m_compareMode; }
    void setComparisonAlignment(int page, const QTransform& otherToShown);
    // Changed regions drawn over the drawing as rounded rectangles (page
    // space rectangles of the shown pages) with a line of constant screen
    // width; `current` (an index into `marks`, or -1) is drawn stronger.
    struct ComparisonMark {
        int page = -1;
        QRectF rect;
    };
    void setComparisonMarks(const QList<ComparisonMark>& marks, int current);
    const QList<ComparisonMark>& comparisonMarks() const { return m_compareMarks; }
    // Shows `rect` (page space of page `page`) as large as fits the viewport
    // with a margin, at most `maximumScale`, centred; automatic scaling off.
    void zoomToPageRect(int page, const QRectF& rect, double maximumScale);
    // The key fields (compareMode, compareRevision) a tile of `page` carries now.
    TileKey withComparison(TileKey key) const;

signals:
    void standInPictureChanged();
    void pageChanged();
    void scaleChanged();
    void documentChanged();
    // After every relayout (scale, mode, rotation, size); for thumbnails and overlays.
    void layoutChanged();
    // After the layer state the view draws changed (layers() tells the new one).
    void layersChanged();
    // Whenever what pages look like changed (layers, minimum line width): a
    // thumbnail view asks for its pictures again.
    void renderSettingsChanged();
    void linksLoaded(int page);
    void textSelectionChanged();

protected:
    // Keyboard navigation of the focused view (see PdfViewKeyboard.cpp):
    // ↑/↓ scroll a line, Page Up/Page Down and Space (Shift+Space back) a
    // screenful, Home/End go to the first/last page. In single-page mode a key
    // that cannot scroll further within the page turns to the previous/next
    // page, and ←/→ do too. Keys with Ctrl, Alt or Meta are left to the window.
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    QPointF originInViewSpace() const override { return {}; }

private:
    friend class PdfDocumentView;
    friend class PdfClipView;
    friend class PdfScrollView;
    friend class PdfViewPainter;

    struct Anchor {
        int page = -1;
        QPointF pointInPage; // unscaled, relative to the page rectangle's top-left
        QPointF viewPoint;   // where that point should stay, in viewport coordinates
    };

    void reloadPageBoxes();
    // A large document's page table (PdfDocument::pageTableComplete()) is read
    // once the first screen is sharp, so its 0.2 s of parsing does not compete
    // with it, or after a second when nothing is painted:
    // requestPageTable() reads it on the document state worker and lays the
    // pages out again with it, keeping what is shown. Once per document.
    void schedulePageTable();
    void requestPageTable();
    // Lays the pages out (layoutPass), then announces layoutChanged() and, if
    // it changed, scaleChanged(). Safe to call from anything it triggers.
    void relayout(bool keepAnchor);
    void layoutPass(bool keepAnchor);
    Anchor anchorAtViewportCentre() const;
    Anchor anchorAtCurrentPageTop() const;
    void restoreAnchor(const Anchor& anchor);
    double automaticScale() const;
    void applyAutomaticScale();
    void setScaleInternal(double scale);
    void setClipOrigin(const QPointF& origin, bool fromUser);
    // The whole area the viewport can take (no scroll bars), logical pixels.
    QSizeF areaSize() const;
    // Vertical bar's width, horizontal bar's height.
    QSizeF scrollBarExtents() const;
    // Decides both scroll bars from the canvas and the whole area, sizes the
    // viewport and sets the ranges. Never lays the view out again.
    void updateScrollBars();
    void updateCurrentPageFromScroll();
    void setCurrentPageIndex(int index);
    QSizeF viewportSize() const;
    QRectF pageRectInCanvas(int index) const;
    void scheduleRenderUpdate();
    void updateRenderRequests();
    // A view tile or a page failure came back: repaint, unless a paint is taking it.
    void tileOrFailureArrived();
    // Keyboard helpers: scroll by `delta` logical pixels along one axis; false
    // when the view cannot move that way (already at the edge).
    bool scrollByKey(Qt::Orientation orientation, double delta);
    // The selection's hit rectangle in view space, or empty.
    QRectF selectionRectInView() const;
    // Frees the tiles of pages far from the view (see TileCache::dropTilesOutside).
    void dropTilesOfFarPages();
    // Document state: forgets links and takes the document's layer revision.
    void resetDocumentState();
    // Takes the document's current layer revision as the one drawn.
    void adoptContentRevision();
    // Reads the links of the pages first…last that are not read yet.
    void requestLinks(int first, int last);

    std::shared_ptr<PdfDocument> m_document;
    std::vector<QRectF> m_pageBoxes; // unrotated display box per page (page space)
    // Each page's turned size (points) the layout was built from; recomputed
    // only when the boxes or a page's turn change, since a resize or a zoom
    // of a 20,000-page document lays it out again with the same sizes.
    std::vector<QSizeF> m_layoutSizes;
    bool m_layoutSizesValid = false;
    quint64 m_layoutRotationRevision = 0;
    DocumentLayout m_layout;
    std::unique_ptr<PdfDocumentView> m_documentView;
    std::unique_ptr<PdfClipView> m_clipView;
    std::unique_ptr<PdfScrollView> m_scrollView;

    QPointF m_clipOrigin;      // clip view bounds origin, document space
    double m_scrollUnit = 1.0; // logical pixels per scroll bar step (> 1 only for gigantic canvases)
    bool m_syncingScrollBars = false;
    bool m_inLayout = false;
    bool m_relayoutPending = false;   // asked for while m_inLayout
    bool m_placingScrollBars = false; // updateScrollBars is sizing the viewport
    bool m_painting = false;             // paintEvent is taking finished renders
    bool m_arrivedWhilePainting = false; // one came in while it did
    int m_currentPage = -1;
    bool m_currentPagePinned = false;

    double m_scale = 1.0;
    double m_minScale = 0.1;
    double m_maxScale = 8.0;
    bool m_autoScales = false;
    PdfDisplayMode m_displayMode = PdfDisplayMode::SinglePageContinuous;
    bool m_displaysPageBreaks = true;
    QMarginsF m_pageBreakMargins{12, 12, 12, 12};
    QColor m_backgroundColor{0x80, 0x80, 0x80};
    PdfDisplayBox m_displayBox = PdfDisplayBox::Crop;
    PdfSelection m_selection;
    FindIndicator* m_findIndicator = nullptr; // child QObject

    RenderScheduler* m_scheduler = nullptr; // child QObject
    DocumentStateWorker* m_stateWorker = nullptr; // child QObject
    DocumentNavigation* m_navigation = nullptr;    // child QObject
    double m_minimumLineWidth = 0.0;
    quint64 m_contentRevision = 0;
    bool m_pageTableRequested = true; // see schedulePageTable()
    // Text selection (PdfViewTextSelection.cpp): what the pointer chose, in
    // page space, made again whenever a page's characters arrive.
    enum class TextGesture { None, Between, Word, Line, Page };
    struct TextPoint {
        int page = -1;
        QPointF point; // page space
    };
    void setupTextSelection();
    TextPoint textPointAt(const QPointF& viewPoint) const;
    void setTextGesture(TextGesture gesture, TextPoint anchor, TextPoint focus);
    void rebuildTextSelection();
    PageTextCache* m_textCache = nullptr; // child QObject
    TextGesture m_textGesture = TextGesture::None;
    TextPoint m_textAnchor;
    TextPoint m_textFocus;
    // The anchor's caret, worked out once per layout (a drag moves only the focus).
    int m_anchorCaret = -1;
    std::shared_ptr<const PdfTextLayout> m_anchorCaretLayout;
    QList<PdfSelection> m_textSelection;
    QHash<int, QList<PdfLink>> m_links;
    qint64 m_linkBytes = 0; // what m_links holds; stale (and reset) once m_links is emptied
    QSet<int> m_linksPending;
    std::unique_ptr<TileCache> m_tileCache;
    QTimer* m_renderTimer = nullptr;
    int m_lastSharpTiles = 0;
    bool m_lastPaintSharp = false;
    bool m_lastPaintHadContent = false;
    OverlayPainter m_overlayPainter;
    std::unique_ptr<PdfViewStandIn> m_standIn;
    bool m_standInBound = false;

    // Comparison (PdfViewComparison.cpp).
    void paintComparisonMarks(QPainter& painter, int page, const PdfPage* pdfPage) const;
    QTransform comparisonTransform(int page) const { return m_compareTransforms.value(page); }
    std::shared_ptr<PdfDocument> m_compareOther;
    int m_compareMode = 0;
    quint64 m_compareRevisionBase = 0;       // of pages without an alignment of their own
    QHash<int, quint64> m_compareRevisions;  // per page with one
    QHash<int, QTransform> m_compareTransforms;
    QList<ComparisonMark> m_compareMarks;
    int m_currentCompareMark = -1;
};
