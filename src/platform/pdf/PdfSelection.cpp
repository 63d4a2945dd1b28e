/*
 * Stores a page's selection as a plain value and unites its highlight rectangles into one bounding
 * box, which is empty when there are none.
 */
#include "platform/pdf/PdfSelection.h"

PdfSelection::PdfSelection(int pageIndex, PdfTextRange range, QString string, QList<QRectF> rects)
    : m_pageIndex(pageIndex), m_range(range), m_string(std::move(string)), m_rects(std::move(rects)) {}

QRectF PdfSelection::bounds() const {
    QRectF r;
    for (const QRectF& rect : m_rects)
        r = r.isNull() ? rect : r.united(rect);
    return r;
}
