/*
 * Lays items out in rows that wrap. arrange walks the items in order and starts a new line when
 * the next size hint would pass the right edge. It either only measures, for heightForWidth, or
 * also sets each item's geometry, for setGeometry. sizeHint puts everything on one line, while
 * minimumSize asks only for the widest single item, so an enclosing layout can narrow the bar down
 * to one item per line. Items that report isEmpty are skipped in every pass.
 */
#include "feature/ui/PDFFlowLayout.h"

#include <QWidget>
#include <algorithm>

PDFFlowLayout::PDFFlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

PDFFlowLayout::~PDFFlowLayout() {
    // takeAt(0) returns nullptr once the list is empty, which ends the loop; each owned item is
    // deleted here.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void PDFFlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* PDFFlowLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* PDFFlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int PDFFlowLayout::heightForWidth(int width) const {
    // A zero-height rectangle is enough here, because arrange never reads the bottom edge and only
    // counts lines.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize PDFFlowLayout::sizeHint() const {
    // One line: as wide as every item side by side.
    const QMargins m = contentsMargins();
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    // Spacing goes only between shown items: three items give two gaps, and no items give none.
    width += std::max(0, shown - 1) * m_spacing;
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize PDFFlowLayout::minimumSize() const {
    // The widest single item: anything narrower would clip it.
    const QMargins m = contentsMargins();
    QSize size;
    for (const QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->sizeHint());
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void PDFFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int PDFFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x(), y = area.y(), lineHeight = 0;
    // Items of a line are centred vertically on it: collect a line, then place it.
    QList<QPair<QLayoutItem*, QPoint>> line;
    // Each item moves down by half the gap between its height and the tallest one on its line; for
    // example, a 20 px item on a 30 px line sits 5 px lower.
    const auto placeLine = [&] {
        if (apply)
            for (const auto& [item, at] : line) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (lineHeight - hint.height()) / 2), hint));
            }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The !line.isEmpty() guard keeps an item wider than the area on a line of its own, so no
        // empty lines are produced. area.right() + 1 is the first pixel past the area, so an item
        // that ends exactly on the edge still fits.
        if (!line.isEmpty() && x + hint.width() > area.right() + 1) {
            placeLine();
            x = area.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        line.append({item, QPoint(x, y)});
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    // The last line is placed here, because inside the loop a line is only placed when the next
    // item breaks to a new line.
    placeLine();
    // Returns the height from the top of rect through the last line, plus the bottom margin; y
    // began at area.y(), which already includes the top margin. With nothing shown, this is just
    // the two margins.
    return y + lineHeight - rect.y() + m.bottom();
}
