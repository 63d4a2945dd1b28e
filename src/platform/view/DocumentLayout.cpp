/*
 * Lays out pages in a vertical column from their sizes. Inputs are clamped, each page's pixel size
 * is computed at the scale, and the laid-out pages get cell tops stacked with margins. In
 * single-page mode only one page is laid out, otherwise all are. The canvas width follows the
 * widest laid-out page, page rectangles are centred within the margin-inset width, and
 * pageAtOffset() finds a page by binary search over the cell tops.
 */
#include "platform/view/DocumentLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN, infinite, zero or negative values give the fallback; anything else is clamped to
// 1…kMaximumPageExtent.
double sanitizedExtent(double value, double fallback) {
    if (!std::isfinite(value) || value <= 0.0)
        return fallback;
    return std::clamp(value, 1.0, DocumentLayout::kMaximumPageExtent);
}

double sanitizedMargin(double value) {
    if (!std::isfinite(value) || value <= 0.0)
        return 0.0;
    return std::min(value, DocumentLayout::kMaximumMargin);
}

} // namespace

QSizeF DocumentLayout::sanitizedPageSize(const QSizeF& size) {
    // Each axis falls back on its own; a 0×500 page becomes 612×500.
    return {sanitizedExtent(size.width(), 612.0), sanitizedExtent(size.height(), 792.0)};
}

double DocumentLayout::sanitizedScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0.0)
        return 1.0;
    return std::clamp(scale, kMinimumScale, kMaximumScale);
}

QMarginsF DocumentLayout::sanitizedMargins(const QMarginsF& m) {
    return {sanitizedMargin(m.left()), sanitizedMargin(m.top()), sanitizedMargin(m.right()),
            sanitizedMargin(m.bottom())};
}

DocumentLayout::DocumentLayout(const std::vector<QSizeF>& pageSizes, const DocumentLayoutOptions& options)
    : m_options(options) {
    m_scale = sanitizedScale(options.scale);
    // Margins are in points, scaled like the pages; 10 points at scale 2 become 20 pixels.
    m_margins = options.displaysPageBreaks ? sanitizedMargins(options.pageBreakMargins) * m_scale : QMarginsF();
    const int count = static_cast<int>(pageSizes.size());
    m_width.resize(count);
    m_height.resize(count);
    // Every page gets a slot, but only laid-out pages receive a real top.
    m_cellTop.assign(count, 0.0);
    double widest = 0.0;
    for (int i = 0; i < count; ++i) {
        const QSizeF size = sanitizedPageSize(pageSizes[i]);
        m_width[i] = size.width() * m_scale;
        m_height[i] = size.height() * m_scale;
    }
    if (count == 0) {
        m_first = 0;
        m_last = -1;
        // An empty document still has a canvas the size of the margins.
        m_canvas = QSizeF(m_margins.left() + m_margins.right(), m_margins.top() + m_margins.bottom());
        return;
    }
    if (options.mode == PdfDisplayMode::SinglePage) {
        // An out-of-range index is clamped; index 7 in a 5-page document shows page 4.
        m_first = m_last = std::clamp(options.singlePageIndex, 0, count - 1);
    } else {
        m_first = 0;
        m_last = count - 1;
    }
    double y = 0.0;
    for (int i = m_first; i <= m_last; ++i) {
        m_cellTop[i] = y;
        y += m_margins.top() + m_height[i] + m_margins.bottom();
        // Example: two 792-point pages with 10-point margins at scale 1 get tops 0 and 812, and a
        // canvas height of 1624.
        widest = std::max(widest, m_width[i]);
    }
    m_canvas = QSizeF(m_margins.left() + widest + m_margins.right(), y);
}

bool DocumentLayout::isPageLaidOut(int index) const {
    return index >= m_first && index <= m_last;
}

QRectF DocumentLayout::pageRect(int index) const {
    if (!isPageLaidOut(index))
        return {};
    const double inner = m_canvas.width() - m_margins.left() - m_margins.right();
    // The widest page starts exactly at the left margin, and narrower ones are centred.
    const double x = m_margins.left() + (inner - m_width[index]) / 2.0;
    return {x, m_cellTop[index] + m_margins.top(), m_width[index], m_height[index]};
}

QRectF DocumentLayout::pageCell(int index) const {
    if (!isPageLaidOut(index))
        return {};
    return {0.0, m_cellTop[index], m_canvas.width(), m_margins.top() + m_height[index] + m_margins.bottom()};
}

int DocumentLayout::pageAtOffset(double y) const {
    if (m_last < m_first)
        return -1;
    if (!(y > m_cellTop[m_first])) // also catches NaN
        return m_first;
    const auto begin = m_cellTop.begin() + m_first;
    const auto end = m_cellTop.begin() + m_last + 1;
    // The last cell whose top is at or above y.
    const auto it = std::upper_bound(begin, end, y);
    return static_cast<int>(it - m_cellTop.begin()) - 1;
}

std::pair<int, int> DocumentLayout::pagesInRange(double top, double bottom) const {
    // Returning (-1, -2) makes a first-to-last loop run zero times. Reversed or NaN bounds and
    // ranges wholly above or below the canvas give it.
    if (m_last < m_first || !(bottom >= top) || bottom < 0.0 || top > m_canvas.height())
        return {-1, -2};
    return {pageAtOffset(top), pageAtOffset(bottom)};
}
