// PdfView's text selection: text chosen with the pointer, kept as the points
// that chose it (page space) and made again from the pages' characters
// whenever they arrive from the document state worker.

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PageTextCache.h"
#include "platform/view/PdfView.h"

#include <algorithm>

void PdfView::setupTextSelection() {
    m_textCache = new PageTextCache(m_stateWorker, this);
    // Only a page inside the anchor–focus span of an active gesture rebuilds; for Word, Line and
    // Page gestures the span is the anchor's page alone.
    connect(m_textCache, &PageTextCache::loaded, this, [this](int page) {
        if (m_textGesture == TextGesture::None)
            return;
        const int first = std::min(m_textAnchor.page, m_textFocus.page);
        const int last = std::max(m_textAnchor.page, m_textFocus.page);
        if (page >= first && page <= last)
            rebuildTextSelection();
    });
}

PdfView::TextPoint PdfView::textPointAt(const QPointF& viewPoint) const {
    if (!m_document)
        return {};
    // The page whose cell holds the point: between two pages, the nearer one.
    const int index = m_layout.pageAtOffset((viewPoint + m_clipOrigin).y());
    const PdfPage* page = index >= 0 ? m_document->page(index) : nullptr;
    if (!page || !m_layout.isPageLaidOut(index))
        return {};
    return TextPoint{index, convertRectToPage(QRectF(viewPoint, QSizeF(0, 0)), page).topLeft()};
}

void PdfView::setTextGesture(TextGesture gesture, TextPoint anchor, TextPoint focus) {
    // A point that found no page turns the gesture into None, so the rebuild empties the
    // selection.
    if (anchor.page < 0 || focus.page < 0)
        gesture = TextGesture::None;
    m_textGesture = gesture;
    m_textAnchor = anchor;
    m_textFocus = focus;
    // The anchor's caret belongs to the old anchor; the rebuild computes it again.
    m_anchorCaretLayout.reset();
    rebuildTextSelection();
}

void PdfView::selectTextBetween(const QPointF& from, const QPointF& to) {
    setTextGesture(TextGesture::Between, textPointAt(from), textPointAt(to));
}

void PdfView::extendTextSelection(const QPointF& to) {
    // Only a Between gesture extends; a focus off any page keeps the previous focus.
    if (m_textGesture != TextGesture::Between)
        return;
    const TextPoint focus = textPointAt(to);
    if (focus.page < 0)
        return;
    m_textFocus = focus;
    rebuildTextSelection();
}

void PdfView::selectWordAt(const QPointF& point) {
    const TextPoint at = textPointAt(point);
    setTextGesture(TextGesture::Word, at, at);
}

void PdfView::selectLineAt(const QPointF& point) {
    const TextPoint at = textPointAt(point);
    setTextGesture(TextGesture::Line, at, at);
}

void PdfView::selectPageText(int page) {
    if (!m_document || page < 0 || page >= m_document->pageCount()) {
        clearTextSelection();
        return;
    }
    // A whole-page gesture needs no point: the rebuild takes all of the page's text.
    setTextGesture(TextGesture::Page, TextPoint{page, {}}, TextPoint{page, {}});
}

void PdfView::clearTextSelection() {
    setTextGesture(TextGesture::None, {}, {});
}

void PdfView::rebuildTextSelection() {
    QList<PdfSelection> result;
    switch (m_textGesture) {
    case TextGesture::None:
        break;
    case TextGesture::Word:
    case TextGesture::Line:
    case TextGesture::Page: {
        const auto layout = m_textCache->layout(m_textAnchor.page);
        if (!layout)
            break; // made when the page's characters arrive
        PdfTextRange range = layout->all();
        if (m_textGesture != TextGesture::Page) {
            const int index = layout->characterNearest(m_textAnchor.point);
            if (index < 0)
                break;
            range = m_textGesture == TextGesture::Word ? layout->wordAt(index) : layout->lineAt(index);
        }
        const PdfSelection selection = layout->selectionForRange(range);
        if (!selection.isEmpty())
            result.append(selection);
        break;
    }
    case TextGesture::Between: {
        TextPoint a = m_textAnchor;
        TextPoint b = m_textFocus;
        auto la = m_textCache->layout(a.page);
        auto lb = a.page == b.page ? la : m_textCache->layout(b.page);
        // A page still being read keeps what is shown until it arrives.
        if ((!la && !m_textCache->isUnavailable(a.page)) || (!lb && !m_textCache->isUnavailable(b.page)))
            return;
        // The anchor's caret is found once per layout and kept while the focus moves, so a drag
        // only finds the focus caret each time.
        if (la && m_anchorCaretLayout != la) {
            m_anchorCaret = la->caretAt(a.point);
            m_anchorCaretLayout = la;
        }
        int ca = la ? m_anchorCaret : 0;
        int cb = lb ? lb->caretAt(b.point) : 0;
        // Puts the earlier end first. Example: anchor caret 40 and focus caret 10 on the same page
        // swap, giving the range 10 to 40.
        if (b.page < a.page || (b.page == a.page && cb < ca)) {
            std::swap(a, b);
            std::swap(la, lb);
            std::swap(ca, cb);
        }
        // At most kMaximumSelectionPages pages are selected, counted from the earlier end; any
        // pages past that are left out.
        const int last = std::min(b.page, a.page + kMaximumSelectionPages - 1);
        for (int page = a.page; page <= last; ++page) {
            const auto layout = page == a.page ? la : (page == b.page ? lb : m_textCache->layout(page));
            if (!layout)
                continue; // asked for; the selection is made again when it comes
            // The first page starts at its caret and the last ends at its caret; pages between are
            // whole. On one page both apply: carets 10 and 40 give PdfTextRange{10, 30}.
            const int start = page == a.page ? ca : 0;
            const int end = page == b.page ? cb : int(layout->text.size());
            // Equal carets select nothing on that page.
            if (end <= start)
                continue;
            const PdfSelection selection = layout->selectionForRange(PdfTextRange{start, end - start});
            if (!selection.isEmpty())
                result.append(selection);
        }
        break;
    }
    }
    // An unchanged result causes no repaint and no signal.
    if (result == m_textSelection)
        return;
    m_textSelection = std::move(result);
    viewport()->update();
    emit textSelectionChanged();
}

QString PdfView::selectedText() const {
    QString text;
    for (const PdfSelection& selection : m_textSelection) {
        // Selections are joined with a newline unless the text already ends with one.
        if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
            text.append(QLatin1Char('\n')); // a page's edge ends a line
        text.append(selection.string());
    }
    return text;
}

bool PdfView::isTextAt(const QPointF& point) {
    const PdfPage* page = pageForPoint(point);
    if (!page)
        return false;
    const auto layout = m_textCache->layout(page->index());
    // Only a page whose characters are already cached can report text; any other page reports
    // none.
    return layout && layout->hasTextAt(convertRectToPage(QRectF(point, QSizeF(0, 0)), page).topLeft(), 1.0);
}

bool PdfView::isOnTextSelection(const QPointF& point) const {
    const PdfPage* page = pageForPoint(point);
    if (!page)
        return false;
    const QPointF inPage = convertRectToPage(QRectF(point, QSizeF(0, 0)), page).topLeft();
    // Only rects of selections on the page under the point are tested, in page space.
    for (const PdfSelection& selection : m_textSelection) {
        if (selection.pageIndex() != page->index())
            continue;
        for (const QRectF& rect : selection.rects()) {
            if (rect.contains(inPage))
                return true;
        }
    }
    return false;
}
