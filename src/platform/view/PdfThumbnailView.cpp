/*
 * Caches rendered thumbnail images in a hash keyed by TileKey, whose key folds in the page, scale,
 * rotation, device ratio, content revision and minimum line width, so changing any of them simply
 * misses the cache. Scrolling, resizing, showing and settings changes all call scheduleRequests(),
 * which merges them into one updateRequests() on the next event-loop turn; that replaces this
 * client's wanted list in the linked view's render scheduler with the uncached pages in and near
 * the visible rows. Images arrive through tileReady, get a use tick, and the oldest ticks are
 * evicted past the cap. Painting reads the cache, borrows a near match while a picture is missing,
 * and asks again.
 */
#include "platform/view/PdfThumbnailView.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PaperFrame.h"
#include "platform/view/DocumentNavigation.h"
#include "platform/view/PdfView.h"
#include "platform/view/RenderScheduler.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kPrefetchRows = 4;
// Rows in view get this value and prefetch rows get 10 more, so the scheduler can rank the two
// apart.
constexpr int kThumbnailPriority = 100; // after everything the drawing view wants
} // namespace

PdfThumbnailView::PdfThumbnailView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent fills the whole exposed rectangle itself, so Qt need not erase the viewport
    // first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    m_backgroundColor = controlBackgroundColor(this);
    setObjectName(QStringLiteral("pdf-thumbnails"));
}

PdfThumbnailView::~PdfThumbnailView() {
    // Clearing this client's wanted list stops the scheduler from rendering thumbnails for a strip
    // that no longer exists.
    if (m_pdfView && m_pdfView->renderScheduler())
        m_pdfView->renderScheduler()->setWanted(RenderScheduler::ThumbnailClient, {});
}

QColor PdfThumbnailView::controlBackgroundColor(const QWidget* widget) {
    return widget->palette().color(QPalette::Active, QPalette::Base);
}

QString PdfThumbnailView::pageText(int page) const {
    // With no view or an empty label, the row falls back to the 1-based page number.
    const QString label = m_pdfView ? m_pdfView->navigation()->pageLabels().label(page) : QString();
    if (label.isEmpty())
        return QString::number(page + 1);
    // A long label is cut with an ellipsis to the row's width.
    return fontMetrics().elidedText(label, Qt::ElideRight, viewport()->width() - 8);
}

void PdfThumbnailView::setPdfView(PdfView* view) {
    if (view == m_pdfView)
        return;
    // Only the connections this object made are cut, so other users of the old view keep theirs.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    // The old view's scheduler would otherwise keep rendering this strip's last wanted pages.
    if (m_pdfView && m_pdfView->renderScheduler())
        m_pdfView->renderScheduler()->setWanted(RenderScheduler::ThumbnailClient, {});
    m_pdfView = view;
    if (view) {
        m_connections << connect(view, &PdfView::documentChanged, this, &PdfThumbnailView::documentChanged);
        m_connections << connect(view, &PdfView::pageChanged, this, &PdfThumbnailView::currentPageChanged);
        // Labels read later only change the text under each thumbnail, so a repaint is enough.
        m_connections << connect(view->navigation(), &DocumentNavigation::changed, viewport(),
                                 qOverload<>(&QWidget::update));
        m_connections << connect(view, &PdfView::renderSettingsChanged, this, [this] {
            viewport()->update();
            scheduleRequests();
        });
        m_connections << connect(view, &PdfView::layoutChanged, this, [this] {
            viewport()->update();
            scheduleRequests();
        });
        // The scheduler emits tiles for every client; only this strip's are taken.
        m_connections << connect(
            view->renderScheduler(), &RenderScheduler::tileReady, this,
            [this](RenderScheduler::Client client, const TileKey& key, const QImage& image) {
                if (client == RenderScheduler::ThumbnailClient)
                    thumbnailReady(key, image);
            });
        m_connections << connect(view->renderScheduler(), &RenderScheduler::pageFailed, viewport(),
                                 qOverload<>(&QWidget::update));
    }
    // Runs even for a null view, which empties the cache and the scroll range.
    documentChanged();
}

void PdfThumbnailView::setThumbnailSize(const QSize& size) {
    // A request of 2000 × 10 becomes 1024 × 16.
    const QSize sane(std::clamp(size.width(), 16, 1024), std::clamp(size.height(), 16, 1024));
    if (sane == m_thumbnailSize)
        return;
    m_thumbnailSize = sane;
    // A new size changes every key's scale, so no old image could match again; clearing frees them
    // at once.
    m_thumbnails.clear();
    m_lastUse.clear();
    updateScrollRange();
    viewport()->update();
    scheduleRequests();
}

void PdfThumbnailView::setBackgroundColor(const QColor& color) {
    m_backgroundColor = color;
    viewport()->update();
}

int PdfThumbnailView::pageCount() const {
    return (m_pdfView && m_pdfView->document()) ? m_pdfView->document()->pageCount() : 0;
}

QRect PdfThumbnailView::rowRect(int page) const {
    // Rows stack with no gap: at the default 112 × 148 a row is 148 + 18 + 10 = 176 pixels, so
    // page 3 at scroll 100 starts at 428.
    return QRect(0, page * rowHeight() - verticalScrollBar()->value(), viewport()->width(), rowHeight());
}

int PdfThumbnailView::pageAt(const QPoint& point) const {
    const int y = point.y() + verticalScrollBar()->value();
    if (y < 0)
        return -1;
    // A point at y 300 with scroll 100 lies 400 pixels down, in row 400 / 176 = 2; past the last
    // page it gives -1.
    const int page = y / rowHeight();
    return page < pageCount() ? page : -1;
}

bool PdfThumbnailView::hasThumbnail(int page) const {
    // keyFor() writes through both pointers, so dummy outputs are needed even though only the key
    // is used.
    double scale = 0;
    QSize size;
    return m_thumbnails.contains(keyFor(page, &scale, &size));
}

void PdfThumbnailView::documentChanged() {
    m_thumbnails.clear();
    m_lastUse.clear();
    // -1 when there is no view or the view has no current page.
    m_currentPage = m_pdfView ? (m_pdfView->currentPage() ? m_pdfView->currentPage()->index() : -1) : -1;
    updateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    scheduleRequests();
}

void PdfThumbnailView::currentPageChanged() {
    const int page = (m_pdfView && m_pdfView->currentPage()) ? m_pdfView->currentPage()->index() : -1;
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    if (page >= 0) {
        const QRect row = rowRect(page);
        // The strip scrolls only as far as needed: with a 500-pixel viewport, a row below the view
        // for page 5 ends at 1056, so the value becomes 1056 − 500 = 556.
        if (row.top() < 0)
            verticalScrollBar()->setValue(page * rowHeight());
        else if (row.bottom() > viewport()->height())
            verticalScrollBar()->setValue((page + 1) * rowHeight() - viewport()->height());
    }
    viewport()->update();
}

void PdfThumbnailView::updateScrollRange() {
    // The product is taken in 64 bits before the range is cut to an int, floored at 0 when all
    // rows fit.
    const qint64 total = qint64(pageCount()) * rowHeight();
    verticalScrollBar()->setRange(0, int(std::max<qint64>(0, total - viewport()->height())));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height()));
    verticalScrollBar()->setSingleStep(rowHeight() / 2);
}

TileKey PdfThumbnailView::keyFor(int page, double* deviceScale, QSize* logicalSize) const {
    const auto document = m_pdfView ? m_pdfView->document() : nullptr;
    const PdfPage* pdfPage = document ? document->page(page) : nullptr;
    if (!pdfPage)
        return {};
    const QRectF box = pdfPage->boundsForBox(m_pdfView->displayBox());
    const int rotation = pdfPage->rotation();
    const QSizeF size = PdfGeometry::rotatedSize(box, rotation);
    // A 612 × 792 box into 112 × 148 takes min(0.183, 0.187) = 0.183, giving a 112 × 145
    // thumbnail; at ratio 2 the device scale is about 0.366.
    const double fit =
        std::min(m_thumbnailSize.width() / size.width(), m_thumbnailSize.height() / size.height());
    const double dpr = viewport()->devicePixelRatioF();
    *deviceScale = fit * dpr;
    *logicalSize = (size * fit).toSize().expandedTo(QSize(1, 1));
    return TileKey{page,
                   TileKey::scaleKeyFor(*deviceScale),
                   rotation,
                   QRect(),
                   TileKey::dprKeyFor(dpr),
                   m_pdfView->contentRevision(),
                   TileKey::lineWidthKeyFor(m_pdfView->minimumLineWidth())};
}

void PdfThumbnailView::scheduleRequests() {
    if (m_requestsScheduled)
        return;
    m_requestsScheduled = true;
    // The flag is cleared before updateRequests() runs, so a trigger during that pass schedules
    // one more.
    QTimer::singleShot(0, this, [this] {
        m_requestsScheduled = false;
        updateRequests();
    });
}

void PdfThumbnailView::updateRequests() {
    if (!m_pdfView || !m_pdfView->renderScheduler())
        return;
    RenderScheduler* scheduler = m_pdfView->renderScheduler();
    const int count = pageCount();
    // A hidden strip or one without pages wants nothing, so the scheduler does no thumbnail work.
    if (count == 0 || !isVisible()) {
        scheduler->setWanted(RenderScheduler::ThumbnailClient, {});
        return;
    }
    const int top = verticalScrollBar()->value();
    // At scroll 1000 with a 500-pixel viewport and 176-pixel rows, visible rows are 5 to 8, so
    // requests cover 1 to 12 (capped at the last page).
    const int first = std::max(0, top / rowHeight() - kPrefetchRows);
    const int last = std::min(count - 1, (top + viewport()->height()) / rowHeight() + kPrefetchRows);
    QList<RenderRequest> requests;
    for (int page = first; page <= last; ++page) {
        double scale = 0;
        QSize size;
        const TileKey key = keyFor(page, &scale, &size);
        // Failed pages are skipped, or every paint would request them again.
        if (key.page < 0 || m_thumbnails.contains(key) || scheduler->hasFailed(page))
            continue;
        const bool visible = rowRect(page).intersects(viewport()->rect());
        requests.append(
            RenderRequest{key, scale, m_pdfView->displayBox(), kThumbnailPriority + (visible ? 0 : 10),
                          m_pdfView->minimumLineWidth()});
    }
    scheduler->setNearPages(RenderScheduler::ThumbnailClient, first, last);
    scheduler->setWanted(RenderScheduler::ThumbnailClient, requests);
}

void PdfThumbnailView::thumbnailReady(const TileKey& key, const QImage& image) {
    // m_lastUse always holds the same keys as m_thumbnails; once past 400, entries with the lowest
    // ticks go first until the count is back at the cap.
    m_thumbnails.insert(key, image);
    m_lastUse.insert(key, ++m_tick);
    if (m_thumbnails.size() > kMaximumCachedThumbnails) {
        QList<std::pair<quint64, TileKey>> byAge;
        for (auto it = m_lastUse.cbegin(); it != m_lastUse.cend(); ++it)
            byAge.append({it.value(), it.key()});
        std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (int i = 0; i < byAge.size() && m_thumbnails.size() > kMaximumCachedThumbnails; ++i) {
            m_thumbnails.remove(byAge[i].second);
            m_lastUse.remove(byAge[i].second);
        }
    }
    // Only that page's row is repainted; a row scrolled out of view gives an empty update.
    viewport()->update(rowRect(key.page));
}

void PdfThumbnailView::paintEvent(QPaintEvent* event) {
    QPainter p(viewport());
    p.fillRect(event->rect(), m_backgroundColor);
    const int count = pageCount();
    if (count == 0)
        return;
    const int top = verticalScrollBar()->value();
    // Only the rows crossing the exposed rectangle are drawn.
    const int first = std::max(0, (top + event->rect().top()) / rowHeight());
    const int last = std::min(count - 1, (top + event->rect().bottom()) / rowHeight());
    bool missing = false;
    const QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
    for (int page = first; page <= last; ++page) {
        double scale = 0;
        QSize size;
        const TileKey key = keyFor(page, &scale, &size);
        const QRect row = rowRect(page);
        // The picture is centred across the row and inside the thumbnail box below half the
        // spacing: a 145-pixel-high picture sits 5 + 1 pixels below the row top.
        const QRect paper(row.left() + (row.width() - size.width()) / 2,
                          row.top() + kSpacing / 2 + (m_thumbnailSize.height() - size.height()) / 2,
                          size.width(), size.height());
        if (page == m_currentPage) {
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            // A rounded accent plate 4 pixels larger than the paper marks the current page.
            p.drawRoundedRect(QRectF(paper).adjusted(-4, -4, 4, 4), 4, 4);
        }
        p.fillRect(paper, Qt::white);
        // On the current page the hairline is shaded from the accent, so it reads as a darker
        // accent.
        PaperFrame::drawEdge(p, QRectF(paper), page == m_currentPage ? accent : m_backgroundColor,
                             viewport()->devicePixelRatioF());
        auto it = m_thumbnails.find(key);
        if (it != m_thumbnails.end()) {
            // Painting counts as a use, so thumbnails on screen are the last to be evicted.
            m_lastUse[key] = ++m_tick;
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(paper), it.value());
        } else if (m_pdfView && m_pdfView->renderScheduler() &&
                   !m_pdfView->renderScheduler()->hasFailed(page)) {
            // A page whose picture is missing and has not failed triggers another request pass
            // after painting.
            missing = true;
            // Until it comes, the picture drawn for another layer state or line width.
            for (auto other = m_thumbnails.cbegin(); other != m_thumbnails.cend(); ++other) {
                const TileKey& k = other.key();
                // Content revision and line width are ignored here, so after a layer toggle the
                // old picture shows instead of blank paper.
                if (k.page == key.page && k.scaleKey == key.scaleKey && k.rotation == key.rotation &&
                    k.dprKey == key.dprKey) {
                    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    p.drawImage(QRectF(paper), other.value());
                    break;
                }
            }
        }
        p.setPen(page == m_currentPage ? accent : palette().color(QPalette::Active, QPalette::Text));
        // The label sits 6 pixels below the paper, across the whole row.
        p.drawText(QRect(row.left(), paper.bottom() + 6, row.width(), kLabelHeight),
                   Qt::AlignCenter | Qt::TextSingleLine, pageText(page));
    }
    if (missing)
        scheduleRequests();
}

void PdfThumbnailView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    scheduleRequests();
}

// The offsets are ignored: rows are placed from the scroll value, so the whole viewport repaints.
void PdfThumbnailView::scrollContentsBy(int, int) {
    viewport()->update();
    scheduleRequests();
}

void PdfThumbnailView::mousePressEvent(QMouseEvent* event) {
    // Other buttons, or a strip with no document, fall through to the base class.
    if (event->button() != Qt::LeftButton || !m_pdfView || !m_pdfView->document()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int page = pageAt(event->position().toPoint());
    // A click below the last row gives -1 and is still accepted, with no page change.
    if (page >= 0)
        m_pdfView->goToPage(m_pdfView->document()->page(page));
    event->accept();
}

bool PdfThumbnailView::viewportEvent(QEvent* event) {
    // Show arrives both here and in event(); scheduleRequests() merges the two into one pass.
    if (event->type() == QEvent::Show)
        scheduleRequests();
    return QAbstractScrollArea::viewportEvent(event);
}

bool PdfThumbnailView::event(QEvent* event) {
    // The base class runs first, so the palette is already updated when the new background is
    // read.
    const bool result = QAbstractScrollArea::event(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        setBackgroundColor(controlBackgroundColor(this));
        break;
    case QEvent::Show:
        scheduleRequests();
        break;
    default:
        break;
    }
    return result;
}

QList<QPair<int, QImage>> PdfThumbnailView::renderedThumbnails() const {
    QList<QPair<int, QImage>> rendered;
    const int count = pageCount();
    for (auto it = m_thumbnails.cbegin(); it != m_thumbnails.cend(); ++it) {
        const int page = it.key().page;
        if (page < 0 || page >= count)
            continue;
        double scale = 0;
        QSize size;
        // Images kept for another revision or line width, used only as fallbacks in painting, are
        // left out.
        if (keyFor(page, &scale, &size) == it.key()) // of the current size and settings
            rendered.append({page, it.value()});
    }
    // Hash order is arbitrary, so the list is sorted by page.
    std::sort(rendered.begin(), rendered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return rendered;
}
