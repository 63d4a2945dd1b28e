#pragma once

// The text side of a page comparison: words with their boxes, which region
// holds which words, and which words one revision has and the other lacks.
// Pure functions on plain values; any thread.

#include <QList>
#include <QRectF>
#include <QString>
#include <QTransform>

struct PdfTextLayout;

struct CompareWord {
    QString text;
    QRectF rect; // page space (of the shown page once mapped)
};

namespace CompareText {

// The words of a page (runs of characters between white space) in reading
// order, each with the union of its characters' boxes.
QList<CompareWord> words(const PdfTextLayout& layout);
// The same words with their boxes mapped through `transform` (old page space
// onto the shown page's).
QList<CompareWord> mapped(const QList<CompareWord>& words, const QTransform& transform);
// The words whose boxes meet `rect` grown by `margin`, in reading order,
// joined by single spaces.
QString textIn(const QList<CompareWord>& words, const QRectF& rect, double margin);
// The boxes of the words of `a` that `b` lacks: no word of the same text
// whose centre lies within `tolerance` of it (both in the same page space).
QList<QRectF> unmatched(const QList<CompareWord>& a, const QList<CompareWord>& b, double tolerance);

} // namespace CompareText
