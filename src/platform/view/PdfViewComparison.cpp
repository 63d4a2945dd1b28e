// Comparison of two revisions in PdfView: which tiles a comparison asks for
// (the mode and each page's alignment go into the tile key) and the changed
// regions drawn over the pages.

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PdfView.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/TileComparison.h"

#include <QPainter>
#include <atomic>

namespace {
// Revisions are unique in the process, so a key of an earlier comparison (or
// an earlier alignment of the page) never equals one asked for now.
quint64 nextCompareRevision() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}
} // namespace

void PdfView::setComparison(std::shared_ptr<PdfDocument> other) {
    if (other == m_compareOther)
        return;
    m_compareOther = std::move(other);
    m_compareTransforms.clear();
    m_compareRevisions.clear();
    m_compareRevisionBase = m_compareOther ? nextCompareRevision() : 0;
    if (!m_compareOther) {
        m_compareMarks.clear();
        m_currentCompareMark = -1;
    }
    m_scheduler->setComparisonDocument(m_compareOther);
    scheduleRenderUpdate();
    viewport()->update();
}

void PdfView::setComparisonMode(int mode) {
    if (mode != TileComparison::Overlay && mode != TileComparison::OtherOnly)
        mode = TileComparison::None;
    if (mode == m_compareMode)
        return;
    m_compareMode = mode;
    scheduleRenderUpdate();
    viewport()->update();
}

void PdfView::setComparisonAlignment(int page, const QTransform& otherToShown) {
    if (!m_compareOther || page < 0)
        return;
    if (m_compareTransforms.contains(page) && m_compareTransforms.value(page) == otherToShown)
        return;
    if (!m_compareTransforms.contains(page) && otherToShown.isIdentity())
        return; // what the page is drawn with already
    m_compareTransforms.insert(page, otherToShown);
    m_compareRevisions.insert(page, nextCompareRevision());
    scheduleRenderUpdate();
    viewport()->update();
}

void PdfView::setComparisonMarks(const QList<ComparisonMark>& marks, int current) {
    m_compareMarks = marks;
    m_currentCompareMark = current >= 0 && current < marks.size() ? current : -1;
    viewport()->update();
}

TileKey PdfView::withComparison(TileKey key) const {
    if (!m_compareOther || m_compareMode == TileComparison::None) {
        key.compareMode = 0;
        key.compareRevision = 0;
        return key;
    }
    key.compareMode = m_compareMode;
    key.compareRevision = m_compareRevisions.value(key.page, m_compareRevisionBase);
    return key;
}

void PdfView::paintComparisonMarks(QPainter& painter, int page, const PdfPage* pdfPage) const {
    if (!m_compareOther || m_compareMarks.isEmpty() || !pdfPage)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (int k = 0; k < m_compareMarks.size(); ++k) {
        const ComparisonMark& mark = m_compareMarks[k];
        if (mark.page != page)
            continue;
        const bool current = k == m_currentCompareMark;
        // A little room around the ink, so the mark does not cover what changed.
        QRectF r = convertRectFromPage(mark.rect, pdfPage).adjusted(-6, -6, 6, 6);
        QColor colour(0xCC, 0x33, 0x99); // reddish purple: neither overlay ink
        colour.setAlpha(current ? 255 : 190);
        QPen pen(colour, current ? 3.0 : 2.0); // logical pixels at any zoom
        pen.setCosmetic(true);
        painter.setPen(pen);
        const double radius = std::min(10.0, std::min(r.width(), r.height()) / 2);
        painter.drawRoundedRect(r, radius, radius);
    }
    painter.restore();
}

void PdfView::zoomToPageRect(int pageIndex, const QRectF& rect, double maximumScale) {
    if (!m_document)
        return;
    PdfPage* page = m_document->page(pageIndex);
    if (!page || pageIndex >= int(m_pageBoxes.size()))
        return;
    if (!m_layout.isPageLaidOut(pageIndex))
        goToPage(page);
    const QRectF area = rect.isEmpty() ? m_pageBoxes[size_t(pageIndex)] : rect;
    // The rectangle's turned size at scale 1.
    const QRectF atScale = convertRectFromPage(area, page);
    const QSizeF unit = m_scale > 0 ? atScale.size() / m_scale : QSizeF();
    const QSizeF port = viewportSize();
    if (unit.width() > 0 && unit.height() > 0 && port.width() > 0 && port.height() > 0) {
        const double fit = std::min(port.width() * 0.6 / unit.width(), port.height() * 0.6 / unit.height());
        setAutoScales(false);
        setScaleFactor(std::min(fit, std::max(maximumScale, m_minScale)));
    }
    const QRectF target = convertRectFromPage(area, page);
    const QPointF inCanvas = target.center() + m_clipOrigin;
    setClipOrigin(inCanvas - QPointF(port.width() / 2.0, port.height() / 2.0), false);
    m_currentPagePinned = true;
    setCurrentPageIndex(pageIndex);
    viewport()->update();
}
