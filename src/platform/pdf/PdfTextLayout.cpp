#include "platform/pdf/PdfTextLayout.h"

#include "platform/pdf/PdfDocumentPrivate.h"

PdfTextLayout makeTextLayout(fz_stext_page* page, int pageIndex, bool withBoxes) {
    PdfTextLayout layout;
    layout.pageIndex = pageIndex;
    int line = 0;
    for (fz_stext_block* block = page ? page->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next, ++line) {
            for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next) {
                const char32_t c = char32_t(ch->c);
                const int units = QChar::requiresSurrogates(c) ? 2 : 1;
                if (units == 2) {
                    layout.text.append(QChar(QChar::highSurrogate(c)));
                    layout.text.append(QChar(QChar::lowSurrogate(c)));
                } else {
                    layout.text.append(QChar(char16_t(c <= 0xFFFF ? c : 0xFFFD)));
                }
                if (withBoxes) {
                    const fz_rect r = fz_rect_from_quad(ch->quad);
                    const QRectF box(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
                    for (int u = 0; u < units; ++u) {
                        layout.boxes.push_back(box);
                        layout.lines.push_back(line);
                    }
                }
            }
            layout.text.append(QLatin1Char('\n'));
            if (withBoxes) {
                layout.boxes.push_back(QRectF());
                layout.lines.push_back(line);
            }
        }
    }
    return layout;
}

QList<QRectF> PdfTextLayout::rectsForRange(PdfTextRange range) const {
    QList<QRectF> rects;
    if (!range.isValid() || range.end() > int(boxes.size()))
        return rects;
    int currentLine = -1;
    for (int i = range.location; i < range.end(); ++i) {
        const QRectF& box = boxes[size_t(i)];
        if (box.isNull())
            continue;
        if (lines[size_t(i)] != currentLine || rects.isEmpty()) {
            rects.append(box);
            currentLine = lines[size_t(i)];
        } else {
            rects.last() = rects.last().united(box);
        }
    }
    return rects;
}

PdfSelection PdfTextLayout::selectionForRange(PdfTextRange range) const {
    if (!range.isValid() || range.length == 0 || range.end() > text.size())
        return {};
    return PdfSelection(pageIndex, range, text.mid(range.location, range.length), rectsForRange(range));
}
