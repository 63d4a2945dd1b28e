/*
 * Flattens the engine's structured text page into a UTF-16 string with per-unit box and
 * line-number arrays, then answers range, selection and pointer queries from those arrays alone.
 * makeTextLayout walks text blocks, lines and characters in engine order, and every query assumes
 * boxes and lines are index-aligned with text. A layout built without boxes still has its text,
 * but rectsForRange returns nothing and the pointer queries find no character.
 */
#include "platform/pdf/PdfTextLayout.h"

#include "platform/pdf/PdfDocumentPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Fonts often map a CJK ideograph's glyph to its Kangxi radical twin (U+2F00…
// U+2FD5: 文 read as ⽂); the text carries the ideograph a reader typed and
// searches for. One unit for one unit, so text indices stay put.
char32_t unifiedIdeograph(char32_t c) {
    if (c < 0x2F00 || c > 0x2FD5)
        return c;
    // NFKC maps a Kangxi radical to its ideograph. The result is used only when it is a single
    // unit, so the text and box arrays stay the same length.
    const QString folded = QString(QChar(char16_t(c))).normalized(QString::NormalizationForm_KC);
    return folded.size() == 1 ? char32_t(folded.at(0).unicode()) : c;
}

} // namespace

PdfTextLayout makeTextLayout(fz_stext_page* page, int pageIndex, bool withBoxes) {
    PdfTextLayout layout;
    layout.pageIndex = pageIndex;
    // Counts engine lines across all text blocks, so line numbers are unique on the page; other
    // blocks do not advance it.
    int line = 0;
    for (fz_stext_block* block = page ? page->first_block : nullptr; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (fz_stext_line* ln = block->u.t.first_line; ln; ln = ln->next, ++line) {
            for (fz_stext_char* ch = ln->first_char; ch; ch = ch->next) {
                const char32_t c = unifiedIdeograph(char32_t(ch->c));
                // A code point beyond U+FFFF takes two units, and both get the same box and line
                // so indices stay aligned.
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
            // Every engine line, the last included, ends with a separator whose null box marks it
            // as having no geometry.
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
    // A range reaching past the boxes gives no rectangles, which also covers a layout built
    // without boxes.
    if (!range.isValid() || range.end() > int(boxes.size()))
        return rects;
    int currentLine = -1;
    for (int i = range.location; i < range.end(); ++i) {
        const QRectF& box = boxes[size_t(i)];
        if (box.isNull())
            continue;
        // A new rectangle starts whenever the line number changes: a range over "ab\ncd" gives one
        // rectangle for ab and one for cd, with the separator skipped.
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
    // Empty, invalid or overrunning ranges give the default selection, whose page index of -1
    // reads as empty.
    if (!range.isValid() || range.length == 0 || range.end() > text.size())
        return {};
    return PdfSelection(pageIndex, range, text.mid(range.location, range.length), rectsForRange(range));
}

namespace {

// Distance from `value` to the interval [low, high]; 0 inside.
double outside(double value, double low, double high) {
    // For example, 5 against [10, 20] is 5, and 25 against it is also 5.
    return value < low ? low - value : (value > high ? value - high : 0.0);
}

bool isWordUnit(QChar c) {
    if (c.isSurrogate())
        return true; // letters beyond the basic plane: part of the word they stand in
    return c.isLetterOrNumber() || c.isMark() || c == QLatin1Char('_');
}

} // namespace

int PdfTextLayout::characterNearest(const QPointF& point) const {
    const int count = int(std::min<size_t>(boxes.size(), size_t(text.size())));
    int best = -1;
    double bestDy = std::numeric_limits<double>::infinity();
    double bestDx = bestDy;
    for (int i = 0; i < count; ++i) {
        const QRectF& box = boxes[size_t(i)];
        if (box.isNull())
            continue;
        // Half a point of vertical slack: boxes of one line differ slightly.
        const double dy = std::floor(outside(point.y(), box.top(), box.bottom()) * 2.0) / 2.0;
        if (dy > bestDy)
            continue;
        const double dx = outside(point.x(), box.left(), box.right());
        if (dy < bestDy || dx < bestDx) {
            best = i;
            bestDy = dy;
            bestDx = dx;
        }
    }
    return best;
}

int PdfTextLayout::caretAt(const QPointF& point) const {
    const int count = int(std::min<size_t>(boxes.size(), size_t(text.size())));
    const int best = characterNearest(point);
    if (best < 0)
        return 0;
    const QRectF& box = boxes[size_t(best)];
    // A point at or left of the box's middle puts the caret before the character.
    if (point.x() <= box.center().x())
        return best;
    int after = best + 1;
    // Both units of a surrogate pair share one box: the caret goes past the pair.
    while (after < count && text.at(after).isLowSurrogate())
        ++after;
    return after;
}

bool PdfTextLayout::hasTextAt(const QPointF& point, double slop) const {
    for (const QRectF& box : boxes) {
        if (!box.isNull() && box.adjusted(-slop, -slop, slop, slop).contains(point))
            return true;
    }
    return false;
}

PdfTextRange PdfTextLayout::wordAt(int index) const {
    const int size = int(text.size());
    // An index outside the text or on a line end gives an empty range at the clamped index.
    if (index < 0 || index >= size || text.at(index) == QLatin1Char('\n'))
        return PdfTextRange{std::clamp(index, 0, size), 0};
    if (!isWordUnit(text.at(index)))
        return PdfTextRange{index, text.at(index).isHighSurrogate() && index + 1 < size ? 2 : 1};
    int start = index;
    while (start > 0 && isWordUnit(text.at(start - 1)))
        --start;
    int end = index + 1;
    while (end < size && isWordUnit(text.at(end)))
        ++end;
    return PdfTextRange{start, end - start};
}

PdfTextRange PdfTextLayout::lineAt(int index) const {
    const int size = int(text.size());
    if (index < 0 || index >= size)
        return PdfTextRange{std::clamp(index, 0, size), 0};
    int start = index;
    // An index on a line end gives the line that it ends.
    while (start > 0 && text.at(start - 1) != QLatin1Char('\n'))
        --start;
    int end = index;
    while (end < size && text.at(end) != QLatin1Char('\n'))
        ++end;
    return PdfTextRange{start, end - start};
}

PdfTextRange PdfTextLayout::all() const {
    int size = int(text.size());
    // For "ab\ncd\n" the range is {0, 5}, leaving the last separator out.
    if (size > 0 && text.at(size - 1) == QLatin1Char('\n'))
        --size;
    return PdfTextRange{0, size};
}

qint64 PdfTextLayout::byteSize() const {
    // Counts sizes, not the capacities the containers may hold.
    return qint64(sizeof(PdfTextLayout)) + qint64(text.size()) * qint64(sizeof(QChar)) +
           qint64(boxes.size()) * qint64(sizeof(QRectF)) + qint64(lines.size()) * qint64(sizeof(int));
}
