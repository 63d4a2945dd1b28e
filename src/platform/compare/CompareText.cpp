/*
 * Builds word lists from a PDF text layout and compares them between revisions: words() splits the
 * layout into words with boxes, mapped() carries the old revision's words into the shown page's
 * space, textIn() gathers the text a region touches, and unmatched() finds the words one side
 * lacks.
 */
#include "platform/compare/CompareText.h"

#include "platform/pdf/PdfTextLayout.h"

#include <QHash>
#include <cmath>

namespace CompareText {

QList<CompareWord> words(const PdfTextLayout& layout) {
    QList<CompareWord> out;
    CompareWord current;
    int currentLine = -1;
    // Appends the word under way, if any, and starts an empty one.
    const auto flush = [&] {
        if (!current.text.isEmpty())
            out.append(current);
        current = CompareWord();
    };
    // Only characters that have both text and a box are read.
    const qsizetype n = std::min<qsizetype>(layout.text.size(), qsizetype(layout.boxes.size()));
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = layout.text.at(i);
        const QRectF& box = layout.boxes[size_t(i)];
        // A character past the line table keeps the current line, so it never breaks a word.
        const int line = i < qsizetype(layout.lines.size()) ? layout.lines[size_t(i)] : currentLine;
        // White space, a character without a box, or a new line each end the current word; the
        // first two are then dropped.
        if (c.isSpace() || box.isNull() || line != currentLine)
            flush();
        currentLine = line;
        if (c.isSpace() || box.isNull())
            continue;
        current.text += c;
        current.rect = current.rect.isNull() ? box : current.rect.united(box);
    }
    flush();
    return out;
}

QList<CompareWord> mapped(const QList<CompareWord>& words, const QTransform& transform) {
    QList<CompareWord> out;
    out.reserve(words.size());
    for (const CompareWord& w : words)
        out.append({w.text, transform.mapRect(w.rect)});
    return out;
}

QString textIn(const QList<CompareWord>& words, const QRectF& rect, double margin) {
    const QRectF area = rect.adjusted(-margin, -margin, margin, margin);
    QStringList found;
    for (const CompareWord& w : words)
        if (w.rect.intersects(area) || area.contains(w.rect.center()))
            found.append(w.text);
    return found.join(QLatin1Char(' '));
}

QList<QRectF> unmatched(const QList<CompareWord>& a, const QList<CompareWord>& b, double tolerance) {
    QMultiHash<QString, QPointF> centres;
    for (const CompareWord& w : b)
        centres.insert(w.text, w.rect.center());
    QList<QRectF> out;
    for (const CompareWord& w : a) {
        bool found = false;
        const QPointF c = w.rect.center();
        // Entries of one text sit together in the hash; a word of b may match any number of words
        // of a, as none is consumed.
        for (auto it = centres.constFind(w.text); it != centres.cend() && it.key() == w.text; ++it) {
            if (std::hypot(it.value().x() - c.x(), it.value().y() - c.y()) <= tolerance) {
                found = true;
                break;
            }
        }
        if (!found)
            out.append(w.rect);
    }
    return out;
}

} // namespace CompareText
