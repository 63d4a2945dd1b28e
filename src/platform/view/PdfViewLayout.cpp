#include "platform/view/PdfView.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PdfViewGeometry.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

// Laying the pages out and placing the scroll bars: the automatic scale, the
// layout passes, the anchor that keeps what is shown in place, and the one-pass
// scroll-bar decision. Main thread only, like the rest of the view.

namespace {
// Scroll bars hold ints; beyond this range one scroll step covers several pixels.
constexpr double kMaximumScrollRange = 1e9;
// Layouts asked for during a layout are done after it, at most this many times.
constexpr int kMaximumExtraLayoutPasses = 2;
} // namespace

double PdfView::automaticScale() const {
    const int count = m_layout.pageCount();
    if (!m_document || count == 0)
        return m_scale;
    const QSizeF available = areaSize();
    // Margins are points, scaled with the pages: a page of w points needs
    // (w + left + right) × scale logical pixels.
    const QMarginsF margins =
        m_displaysPageBreaks ? DocumentLayout::sanitizedMargins(m_pageBreakMargins) : QMarginsF();
    const double horizontal = margins.left() + margins.right();
    const double vertical = margins.top() + margins.bottom();
    auto rotatedSize = [this](int i) {
        const PdfPage* page = m_document->page(i);
        return DocumentLayout::sanitizedPageSize(
            PdfGeometry::rotatedSize(m_pageBoxes[i], page ? page->rotation() : 0));
    };
    double scale = m_scale;
    if (m_displayMode == PdfDisplayMode::SinglePage) {
        const QSizeF size = rotatedSize(std::clamp(m_currentPage, 0, count - 1));
        scale = std::min(available.width() / (size.width() + horizontal),
                         available.height() / (size.height() + vertical));
    } else {
        double widest = 0.0;
        double totalHeight = 0.0;
        for (int i = 0; i < count; ++i) {
            const QSizeF size = rotatedSize(i);
            widest = std::max(widest, size.width());
            totalHeight += size.height() + vertical;
        }
        scale = available.width() / (widest + horizontal);
        // A column taller than the viewport brings the vertical scroll bar,
        // which takes its width from the viewport.
        if (totalHeight * scale > available.height() + 0.5) {
            scale = (available.width() - scrollBarExtents().width()) / (widest + horizontal);
        }
    }
    if (!std::isfinite(scale) || scale <= 0.0)
        return m_minScale;
    return std::clamp(scale, m_minScale, m_maxScale);
}

void PdfView::relayout(bool keepAnchor) {
    // Not re-entrant: a layout asked for while one runs (a page change it
    // announced, a resize of the viewport) is done once more after it, with
    // what is shown kept, and at most twice, so no chain of them can recurse.
    if (m_inLayout) {
        m_relayoutPending = true;
        return;
    }
    const double oldScale = m_scale;
    m_inLayout = true;
    layoutPass(keepAnchor);
    for (int again = 0; m_relayoutPending && again < kMaximumExtraLayoutPasses; ++again) {
        m_relayoutPending = false;
        layoutPass(true);
    }
    m_relayoutPending = false;
    m_inLayout = false;
    viewport()->update();
    scheduleRenderUpdate();
    emit layoutChanged();
    if (m_scale != oldScale)
        emit scaleChanged();
}

void PdfView::layoutPass(bool keepAnchor) {
    const Anchor anchor = !keepAnchor           ? Anchor{}
                          : m_currentPagePinned ? anchorAtCurrentPageTop()
                                                : anchorAtViewportCentre();
    if (!m_document) {
        m_layoutSizes.clear();
    } else if (!m_layoutSizesValid || m_document->rotationRevision() != m_layoutRotationRevision) {
        if (m_standInBound && m_layoutSizesValid)
            clearStandInPicture(); // a page was turned: the picture no longer fits
        const int count = m_document->pageCount();
        m_layoutSizes.clear();
        m_layoutSizes.reserve(count);
        for (int i = 0; i < count; ++i) {
            const PdfPage* page = m_document->page(i);
            m_layoutSizes.push_back(PdfGeometry::rotatedSize(m_pageBoxes[i], page ? page->rotation() : 0));
        }
        m_layoutRotationRevision = m_document->rotationRevision();
        m_layoutSizesValid = true;
    }
    const std::vector<QSizeF>& sizes = m_layoutSizes;
    DocumentLayoutOptions options;
    options.mode = m_displayMode;
    options.displaysPageBreaks = m_displaysPageBreaks;
    options.pageBreakMargins = m_pageBreakMargins;
    options.scale = m_scale;
    options.singlePageIndex = std::max(0, m_currentPage);
    m_layout = DocumentLayout(sizes, options);

    if (m_autoScales) {
        const double automatic = automaticScale();
        if (automatic != m_scale) {
            m_scale = automatic;
            options.scale = m_scale;
            m_layout = DocumentLayout(sizes, options);
        }
    }
    updateScrollBars();
    if (keepAnchor)
        restoreAnchor(anchor);
    else
        setClipOrigin(m_clipOrigin, false);
}

PdfView::Anchor PdfView::anchorAtViewportCentre() const {
    Anchor anchor;
    const QSizeF size = viewportSize();
    anchor.viewPoint = QPointF(size.width() / 2.0, size.height() / 2.0);
    const QPointF inCanvas = anchor.viewPoint + m_clipOrigin;
    anchor.page = m_layout.pageAtOffset(inCanvas.y());
    if (anchor.page >= 0)
        anchor.pointInPage = (inCanvas - m_layout.pageRect(anchor.page).topLeft()) / m_layout.scale();
    return anchor;
}

PdfView::Anchor PdfView::anchorAtCurrentPageTop() const {
    if (!m_layout.isPageLaidOut(m_currentPage))
        return anchorAtViewportCentre();
    Anchor anchor;
    anchor.page = m_currentPage;
    const QRectF page = m_layout.pageRect(m_currentPage);
    const double centreX = viewportSize().width() / 2.0;
    anchor.viewPoint = QPointF(centreX, page.top() - m_clipOrigin.y());
    anchor.pointInPage = QPointF((centreX + m_clipOrigin.x() - page.left()) / m_layout.scale(), 0.0);
    return anchor;
}

void PdfView::restoreAnchor(const Anchor& anchor) {
    if (anchor.page < 0 || !m_layout.isPageLaidOut(anchor.page)) {
        setClipOrigin(m_clipOrigin, false);
        return;
    }
    const QPointF inCanvas = m_layout.pageRect(anchor.page).topLeft() + anchor.pointInPage * m_layout.scale();
    setClipOrigin(inCanvas - anchor.viewPoint, false);
}

QSizeF PdfView::areaSize() const {
    return QSizeF(contentsRect().size());
}

QSizeF PdfView::scrollBarExtents() const {
    return QSizeF(verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height());
}

PdfView::ScrollBarNeeds PdfView::scrollBarsFor(const QSizeF& canvas, const QSizeF& area, const QSizeF& bars) {
    // Half a pixel of slack: a canvas that fits up to rounding needs no bar.
    auto over = [](double content, double room) { return content - room > 0.5; };
    ScrollBarNeeds needs;
    needs.horizontal = over(canvas.width(), area.width());
    needs.vertical = over(canvas.height(), area.height());
    // A bar takes its breadth from the other direction, which may then need its own.
    if (needs.vertical && !needs.horizontal)
        needs.horizontal = over(canvas.width(), area.width() - bars.width());
    if (needs.horizontal && !needs.vertical)
        needs.vertical = over(canvas.height(), area.height() - bars.height());
    return needs;
}

void PdfView::updateScrollBars() {
    m_syncingScrollBars = true;
    const QSizeF canvas = m_layout.canvasSize();
    // Both bars are decided in one pass from the canvas and the whole area, never
    // from a viewport that a bar just shrank: deciding from the viewport made a
    // fit width that needs the vertical bar without it, and not with it, toggle
    // the bar (and lay the view out again) for ever.
    const ScrollBarNeeds needs = scrollBarsFor(canvas, areaSize(), scrollBarExtents());
    const Qt::ScrollBarPolicy horizontalPolicy = needs.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    const Qt::ScrollBarPolicy verticalPolicy = needs.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    {
        // Changing a policy sizes the viewport at once; its resize event must not
        // lay the view out again inside this one (see resizeEvent).
        const bool nested = m_placingScrollBars;
        m_placingScrollBars = true;
        if (horizontalScrollBarPolicy() != horizontalPolicy)
            setHorizontalScrollBarPolicy(horizontalPolicy);
        if (verticalScrollBarPolicy() != verticalPolicy)
            setVerticalScrollBarPolicy(verticalPolicy);
        // Size the viewport now, not on a later turn of the event loop, so
        // geometry read right after a layout is final.
        QEvent layoutRequest(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &layoutRequest);
        m_placingScrollBars = nested;
    }
    const QSizeF port = viewportSize();
    const double horizontal = std::max(0.0, std::ceil(canvas.width() - port.width() - 0.5));
    const double vertical = std::max(0.0, std::ceil(canvas.height() - port.height() - 0.5));
    m_scrollUnit = std::max(1.0, std::ceil(std::max(horizontal, vertical) / kMaximumScrollRange));
    horizontalScrollBar()->setRange(0, int(horizontal / m_scrollUnit));
    horizontalScrollBar()->setPageStep(std::max(1, int(port.width() / m_scrollUnit)));
    horizontalScrollBar()->setSingleStep(std::max(1, int(40 / m_scrollUnit)));
    verticalScrollBar()->setRange(0, int(vertical / m_scrollUnit));
    verticalScrollBar()->setPageStep(std::max(1, int(port.height() / m_scrollUnit)));
    verticalScrollBar()->setSingleStep(std::max(1, int(40 / m_scrollUnit)));
    m_clipOrigin = m_clipView->constrainBoundsRect(QRectF(m_clipOrigin, port)).topLeft();
    horizontalScrollBar()->setValue(int(std::lround(std::max(0.0, m_clipOrigin.x()) / m_scrollUnit)));
    verticalScrollBar()->setValue(int(std::lround(std::max(0.0, m_clipOrigin.y()) / m_scrollUnit)));
    m_syncingScrollBars = false;
}
