/*
 * Keeps one shown document, its page boxes, its layout and the scroll position (m_clipOrigin, in
 * canvas space) in step, and mirrors that position into scroll bars counted in steps of
 * m_scrollUnit. Setting or replacing a document clears the selection, find indicator, tile cache
 * and document state, rereads the page boxes and lays the pages out again before any signal is
 * emitted. Scale and layout settings go through relayout, mostly keeping an anchor point in place.
 * The current page is either pinned by navigation or follows the scroll position once the user
 * scrolls. Scroll moves are coalesced by a zero-interval single-shot timer into one render-request
 * update and one drop of far tiles.
 */
#include "platform/view/PdfView.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/FindIndicator.h"
#include "platform/view/DocumentNavigation.h"
#include "platform/view/DocumentStateWorker.h"
#include "platform/view/PageTextCache.h"
#include "platform/view/PdfViewStandIn.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/TileCache.h"

#include <QCoreApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Sharp tiles are kept for the pages being prefetched (one viewport above and
// below) and this many pages on either side; tiles of pages further away are
// dropped as the view moves on.
constexpr int kTilePagesKeptAround = 2;

// Both scale limits go through the layout's own sanitizing, so a limit is one the layout accepts
// as a scale.
double sanitizedScaleLimit(double scale) {
    return DocumentLayout::sanitizedScale(scale);
}

} // namespace

PdfView::PdfView(QWidget* parent)
    : QAbstractScrollArea(parent), m_documentView(std::make_unique<PdfDocumentView>(this)),
      m_clipView(std::make_unique<PdfClipView>(this)), m_scrollView(std::make_unique<PdfScrollView>(this)),
      m_tileCache(std::make_unique<TileCache>()) {
    setFrameShape(QFrame::NoFrame);
    // The view decides both scroll bars itself from the canvas and the whole
    // area (updateScrollBars), so the toolkit never toggles one on a range
    // that depends on the other.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The paint event is taken to cover every pixel itself, so the toolkit erases nothing before
    // it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);

    // Child objects; the destructor deletes the scheduler, text cache and state worker explicitly
    // in that order rather than leaving it to QObject.
    m_scheduler = new RenderScheduler(this);
    m_stateWorker = new DocumentStateWorker(this);
    m_navigation = new DocumentNavigation(this);
    connect(m_scheduler, &RenderScheduler::tileReady, this,
            [this](RenderScheduler::Client client, const TileKey& key, const QImage& image) {
                // The scheduler can be shared with a thumbnail view, so tiles meant for another
                // client are not cached here.
                if (client != RenderScheduler::ViewClient)
                    return;
                m_tileCache->insert(key, image);
                tileOrFailureArrived();
            });
    // A failed page also repaints, just as an arriving tile does.
    connect(m_scheduler, &RenderScheduler::pageFailed, this, &PdfView::tileOrFailureArrived);

    m_findIndicator = new FindIndicator(this);
    connect(m_findIndicator, &FindIndicator::changed, viewport(), qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::StrongFocus);
    setupTextSelection();

    // Zero interval and single shot: however often scheduleRenderUpdate runs within one pass of
    // the event loop, the requests are updated and far tiles dropped once. The two slots run in
    // the order they are connected.
    m_renderTimer = new QTimer(this);
    m_renderTimer->setSingleShot(true);
    m_renderTimer->setInterval(0);
    connect(m_renderTimer, &QTimer::timeout, this, &PdfView::updateRenderRequests);
    connect(m_renderTimer, &QTimer::timeout, this, &PdfView::dropTilesOfFarPages);
    // Lays out the empty view once every member it reads exists.
    relayout(false);
}

PdfView::~PdfView() {
    // Before the cache and layout it reports into go away. Returns at once:
    // running renders are cancelled and left to the engine's threads, and
    // layer changes and link reads in flight finish there unreported.
    delete m_scheduler;
    m_scheduler = nullptr;
    delete m_textCache; // it asks the state worker for pages
    m_textCache = nullptr;
    delete m_stateWorker;
    m_stateWorker = nullptr;
}

// --- document and pages ------------------------------------------------------

void PdfView::setDocument(std::shared_ptr<PdfDocument> document) {
    if (m_standInBound)
        clearStandInPicture(); // a picture of the document that goes
    m_document = std::move(document);
    m_selection = PdfSelection();
    m_findIndicator->stop();
    m_tileCache->clear();
    m_scheduler->setDocument(m_document);
    resetDocumentState();
    reloadPageBoxes();
    // -1 marks no current page, both without a document and for a document of zero pages.
    m_currentPage = (m_document && m_document->pageCount() > 0) ? 0 : -1;
    // Pinned, so the view stays at the first page until the user scrolls.
    m_currentPagePinned = true;
    m_clipOrigin = QPointF(0, 0);
    relayout(false);
    setClipOrigin(QPointF(0, 0), false);
    schedulePageTable();
    emit documentChanged();
    emit pageChanged();
}

void PdfView::replaceDocument(std::shared_ptr<PdfDocument> document) {
    // The early return also guarantees count >= 1 below, which std::clamp needs (low bound not
    // above high bound).
    if (!m_document || !document || document->pageCount() < 1) {
        setDocument(std::move(document));
        return;
    }
    const bool pinned = m_currentPagePinned;
    // A pinned page keeps its top in place; otherwise the point under the viewport centre stays
    // put.
    Anchor anchor = pinned ? anchorAtCurrentPageTop() : anchorAtViewportCentre();
    const double oldScale = m_scale;
    const int count = document->pageCount();
    // Example: the anchor was on index 8 and the new version has 7 pages; the anchor moves to
    // index 6 at y 0, keeping its x.
    if (anchor.page >= count) {
        // The page under the anchor is gone: keep to the top of the new last page.
        anchor.page = count - 1;
        anchor.pointInPage.setY(0.0);
    }

    if (m_standInBound)
        clearStandInPicture(); // a picture of the version that goes
    m_document = std::move(document);
    m_selection = PdfSelection();
    m_findIndicator->stop();
    m_tileCache->clear();
    m_scheduler->setDocument(m_document);
    // Links and layer state belong to the version that was shown; the new one
    // starts from its file's default layers.
    resetDocumentState();
    reloadPageBoxes();
    // Example: current index 9 with 7 new pages becomes 6.
    m_currentPage = std::clamp(m_currentPage, 0, count - 1);
    m_currentPagePinned = pinned;
    relayout(false);
    // Restored only after relayout, since the anchor's page rectangle comes from the new layout.
    restoreAnchor(anchor);
    if (!pinned)
        updateCurrentPageFromScroll();
    schedulePageTable();
    emit documentChanged();
    emit pageChanged();
    // With automatic scaling the new page sizes can give another scale during relayout.
    if (m_scale != oldScale)
        emit scaleChanged();
}

PdfPage* PdfView::currentPage() const {
    if (!m_document || m_currentPage < 0)
        return nullptr;
    return m_document->page(m_currentPage);
}

void PdfView::goToPage(PdfPage* page) {
    // Only pages of the shown document are accepted; a page of another document is ignored.
    if (!m_document || !page || page->document() != m_document.get())
        return;
    const int index = page->index();
    if (index < 0 || index >= m_document->pageCount())
        return;
    m_currentPagePinned = true;
    // In single-page mode only a change of page needs a relayout, which shows the new page (and
    // fits it when scaling automatically); the scroll goes to its top.
    if (m_displayMode == PdfDisplayMode::SinglePage) {
        const bool changed = index != m_currentPage;
        m_currentPage = index;
        if (changed) {
            relayout(false);
            setClipOrigin(QPointF(m_clipOrigin.x(), 0), false);
            emit pageChanged();
        }
        return;
    }
    // Pinned is set first, so this setClipOrigin does not work out the current page from the
    // scroll position; the index is set directly after.
    setClipOrigin(QPointF(m_clipOrigin.x(), m_layout.pageCell(index).top()), false);
    setCurrentPageIndex(index);
}

bool PdfView::canGoToPreviousPage() const {
    return m_document && m_currentPage > 0;
}

void PdfView::goToPreviousPage() {
    if (canGoToPreviousPage())
        goToPage(m_document->page(m_currentPage - 1));
}

bool PdfView::canGoToNextPage() const {
    return m_document && m_currentPage >= 0 && m_currentPage + 1 < m_document->pageCount();
}

void PdfView::goToNextPage() {
    if (canGoToNextPage())
        goToPage(m_document->page(m_currentPage + 1));
}

// --- scale -------------------------------------------------------------------

void PdfView::setScaleFactor(double scale) {
    // NaN would pass std::clamp unchanged, so non-finite values are rejected first.
    if (!std::isfinite(scale))
        return;
    // Example: with limits 0.1 and 8, a request of 10 becomes 8.
    scale = std::clamp(scale, m_minScale, m_maxScale);
    if (scale == m_scale)
        return;
    const Anchor anchor = m_currentPagePinned ? anchorAtCurrentPageTop() : anchorAtViewportCentre();
    m_scale = scale;
    const bool autoScales = m_autoScales;
    // relayout would otherwise replace the requested scale with the automatic one; the flag is
    // restored after, so this call never switches automatic scaling off.
    m_autoScales = false; // lay out at exactly this scale
    relayout(false);
    m_autoScales = autoScales;
    restoreAnchor(anchor);
    emit scaleChanged();
}

void PdfView::setMinScaleFactor(double scale) {
    // A minimum above the maximum pulls the maximum up: minimum 10 with maximum 8 gives both 10.
    // The current scale is then moved inside the limits.
    m_minScale = sanitizedScaleLimit(scale);
    m_maxScale = std::max(m_maxScale, m_minScale);
    if (m_scale < m_minScale)
        setScaleFactor(m_minScale);
}

void PdfView::setMaxScaleFactor(double scale) {
    // The mirror of setMinScaleFactor: a maximum below the minimum pulls the minimum down.
    m_maxScale = sanitizedScaleLimit(scale);
    m_minScale = std::min(m_minScale, m_maxScale);
    if (m_scale > m_maxScale)
        setScaleFactor(m_maxScale);
}

void PdfView::setAutoScales(bool on) {
    // Switching off keeps the scale in use; switching on works out the automatic scale now.
    m_autoScales = on;
    if (on)
        relayout(true);
}

// --- layout settings ---------------------------------------------------------

void PdfView::setDisplayMode(PdfDisplayMode mode) {
    if (mode == m_displayMode)
        return;
    m_displayMode = mode;
    if (m_standInBound)
        clearStandInPicture();
    // The current page stays; continuous mode scrolls to its cell, single-page mode to the top.
    m_currentPagePinned = true;
    relayout(false);
    if (m_currentPage >= 0 && mode == PdfDisplayMode::SinglePageContinuous)
        setClipOrigin(QPointF(m_clipOrigin.x(), m_layout.pageCell(m_currentPage).top()), false);
    else
        setClipOrigin(QPointF(m_clipOrigin.x(), 0), false);
}

void PdfView::setDisplayDirection(PdfDisplayDirection) {
    // Only vertical stacking exists.
}

void PdfView::setDisplaysPageBreaks(bool on) {
    if (on == m_displaysPageBreaks)
        return;
    m_displaysPageBreaks = on;
    relayout(true);
}

void PdfView::setPageBreakMargins(const QMarginsF& margins) {
    // Compared after sanitizing, so a value that sanitizes to the margins in use causes no
    // relayout.
    const QMarginsF sane = DocumentLayout::sanitizedMargins(margins);
    if (sane == m_pageBreakMargins)
        return;
    m_pageBreakMargins = sane;
    relayout(true);
}

void PdfView::setBackgroundColor(const QColor& color) {
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    // The colour changes no geometry, so a repaint is enough.
    viewport()->update();
}

void PdfView::setDisplayBox(PdfDisplayBox box) {
    if (box == m_displayBox)
        return;
    m_displayBox = box;
    if (m_standInBound)
        clearStandInPicture();
    // Another box gives other page sizes and contents, so tiles go and boxes are reread before the
    // relayout.
    m_tileCache->clear();
    reloadPageBoxes();
    relayout(true);
}

// --- geometry ----------------------------------------------------------------

void PdfView::layoutDocumentView() {
    relayout(true);
}

QRectF PdfView::pageRectInCanvas(int index) const {
    return m_layout.pageRect(index);
}

QRectF PdfView::convertRectFromPage(const QRectF& rect, const PdfPage* page) const {
    if (!m_document || !page || page->document() != m_document.get())
        return {};
    const int index = page->index();
    // Empty when the page is not laid out (another page in single-page mode) or its box is not
    // loaded.
    if (!m_layout.isPageLaidOut(index) || index >= int(m_pageBoxes.size()))
        return {};
    const QTransform toPage = PdfGeometry::pageToDevice(m_pageBoxes[index], page->rotation(), m_scale);
    // Page space to device space by box, rotation and scale, then moved by the page's canvas
    // position less the scroll. Example: a page at canvas (12, 500) with the clip origin at (0,
    // 400) lands at view (12, 100).
    return toPage.mapRect(rect).translated(m_layout.pageRect(index).topLeft() - m_clipOrigin);
}

QRectF PdfView::convertRectToPage(const QRectF& rect, const PdfPage* page) const {
    if (!m_document || !page || page->document() != m_document.get())
        return {};
    const int index = page->index();
    if (!m_layout.isPageLaidOut(index) || index >= int(m_pageBoxes.size()))
        return {};
    const QTransform toPage = PdfGeometry::pageToDevice(m_pageBoxes[index], page->rotation(), m_scale);
    bool invertible = false;
    const QTransform fromPage = toPage.inverted(&invertible);
    // A transform that cannot be inverted gives an empty rectangle rather than a wrong one.
    if (!invertible)
        return {};
    return fromPage.mapRect(rect.translated(m_clipOrigin - m_layout.pageRect(index).topLeft()));
}

PdfPage* PdfView::pageForPoint(const QPointF& point) const {
    if (!m_document)
        return nullptr;
    const QPointF inCanvas = point + m_clipOrigin;
    // The layout finds a page by height alone; the containment test then rejects points in the
    // margins beside or between pages.
    const int index = m_layout.pageAtOffset(inCanvas.y());
    if (index < 0 || !m_layout.pageRect(index).contains(inCanvas))
        return nullptr;
    return m_document->page(index);
}

QSizeF PdfView::viewportSize() const {
    return QSizeF(viewport()->size());
}

void PdfView::reloadPageBoxes() {
    m_pageBoxes.clear();
    m_layoutSizesValid = false;
    if (!m_document)
        return;
    const int count = m_document->pageCount();
    m_pageBoxes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const PdfPage* page = m_document->page(i);
        // One entry per page, empty for a page that cannot be read, so entries stay indexed like
        // the pages; layout sizes are marked stale for the next layout.
        m_pageBoxes.push_back(page ? page->boundsForBox(m_displayBox) : QRectF());
    }
}

void PdfView::setClipOrigin(const QPointF& origin, bool fromUser) {
    // The clip view bounds the origin to what the canvas allows before anything is compared.
    const QPointF constrained = m_clipView->constrainBoundsRect(QRectF(origin, viewportSize())).topLeft();
    const bool moved = constrained != m_clipOrigin;
    m_clipOrigin = constrained;
    if (moved) {
        // scrollContentsBy ignores bar changes while this is set, so setting the bars does not
        // feed back as a user scroll.
        m_syncingScrollBars = true;
        // Bar values are origin divided by m_scrollUnit, with negative origins shown as 0.
        // Example: y 3000 with a unit of 2 gives 1500.
        horizontalScrollBar()->setValue(int(std::lround(std::max(0.0, m_clipOrigin.x()) / m_scrollUnit)));
        verticalScrollBar()->setValue(int(std::lround(std::max(0.0, m_clipOrigin.y()) / m_scrollUnit)));
        m_syncingScrollBars = false;
        viewport()->update();
        scheduleRenderUpdate();
    }
    if (fromUser)
        m_currentPagePinned = false;
    // An unpinned view follows the scroll even when this call did not move it.
    if (!m_currentPagePinned)
        updateCurrentPageFromScroll();
}

void PdfView::updateCurrentPageFromScroll() {
    if (m_displayMode == PdfDisplayMode::SinglePage || m_layout.pageCount() == 0)
        return;
    const double range = m_layout.canvasSize().height() - viewportSize().height();
    int page = 0;
    // Half-pixel tolerance: a canvas that fits, or a scroll at the top, gives the first page; at
    // the bottom, the last. Example: canvas 5000 high, viewport 1000, origin 2000 gives the page
    // at 2500.
    if (range <= 0.5 || m_clipOrigin.y() <= 0.5)
        page = m_layout.firstLaidOutPage();
    else if (m_clipOrigin.y() >= range - 0.5)
        page = m_layout.lastLaidOutPage();
    else
        page = m_layout.pageAtOffset(m_clipOrigin.y() + viewportSize().height() / 2.0);
    setCurrentPageIndex(page);
}

void PdfView::setCurrentPageIndex(int index) {
    // pageChanged is emitted only when the index really changes.
    if (index == m_currentPage)
        return;
    m_currentPage = index;
    emit pageChanged();
}

// --- selection ---------------------------------------------------------------

void PdfView::setCurrentSelection(const PdfSelection& selection, bool animate) {
    m_selection = selection;
    // Only a non-empty selection with animate starts the ring; any other call stops it.
    if (animate && !selection.isEmpty())
        m_findIndicator->start();
    else
        m_findIndicator->stop();
    viewport()->update();
}

bool PdfView::isShowingFindIndicator() const {
    return m_findIndicator->isActive();
}

QRectF PdfView::selectionRectInView() const {
    if (!m_document || m_selection.isEmpty())
        return {};
    const PdfPage* page = m_document->page(m_selection.pageIndex());
    if (!page || !m_layout.isPageLaidOut(page->index()))
        return {};
    return convertRectFromPage(m_selection.bounds(), page);
}

QRectF PdfView::findIndicatorRect() const {
    if (!m_findIndicator->isActive())
        return {};
    const QRectF hit = selectionRectInView();
    if (hit.isNull())
        return {};
    return FindIndicator::ringRect(hit, m_findIndicator->progress());
}

void PdfView::goToSelection(const PdfSelection& selection) {
    if (!m_document || selection.isEmpty())
        return;
    PdfPage* page = m_document->page(selection.pageIndex());
    if (!page)
        return;
    // A page not laid out (single-page mode) is shown first so the conversions below give a
    // rectangle.
    if (!m_layout.isPageLaidOut(page->index()))
        goToPage(page);
    QRectF target = convertRectFromPage(selection.bounds(), page);
    // A selection with no rectangles at all centres its whole page box instead.
    if (target.isEmpty() && selection.rects().isEmpty())
        target = convertRectFromPage(m_pageBoxes[page->index()], page);
    const QSizeF port = viewportSize();
    const QPointF inCanvas = target.center() + m_clipOrigin;
    setClipOrigin(inCanvas - QPointF(port.width() / 2.0, port.height() / 2.0), false);
    // Pinned after the scroll, so the page under the viewport centre does not replace the
    // selection's page.
    m_currentPagePinned = true;
    setCurrentPageIndex(page->index());
}

// --- events ------------------------------------------------------------------

void PdfView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The viewport is resized from within a layout when a scroll bar comes or
    // goes; that layout reads the final size itself.
    if (m_inLayout || m_placingScrollBars)
        return;
    relayout(true);
}

// The deltas are ignored; the origin is read back from the bar values times m_scrollUnit.
void PdfView::scrollContentsBy(int, int) {
    if (m_syncingScrollBars)
        return;
    QPointF origin = m_clipOrigin;
    // An axis without range keeps its origin, so an origin that is negative or not a whole number
    // of steps there is left as it is.
    if (horizontalScrollBar()->maximum() > 0)
        origin.setX(horizontalScrollBar()->value() * m_scrollUnit);
    if (verticalScrollBar()->maximum() > 0)
        origin.setY(verticalScrollBar()->value() * m_scrollUnit);
    setClipOrigin(origin, true);
}

bool PdfView::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

void PdfView::dropTilesOfFarPages() {
    if (!m_document || m_layout.pageCount() == 0)
        return;
    const double height = viewportSize().height();
    // From one viewport above the clip to one below it. Example: height 800 and origin 4000 cover
    // 3200 to 5600; pages 4 to 7 there keep tiles of pages 2 to 9.
    const auto [first, last] =
        m_layout.pagesInRange(m_clipOrigin.y() - height, m_clipOrigin.y() + 2 * height);
    // first < 0 means no page lies in that range, and nothing is dropped.
    if (first >= 0)
        m_tileCache->dropTilesOutside(first - kTilePagesKeptAround, last + kTilePagesKeptAround);
}

void PdfView::scheduleRenderUpdate() {
    // Only starting an idle timer coalesces repeated calls; the null check covers calls made
    // before the timer exists.
    if (m_renderTimer && !m_renderTimer->isActive())
        m_renderTimer->start();
}
