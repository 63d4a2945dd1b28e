#pragma once

#include "platform/pdf/PdfSelection.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

// A page's text with the box of every UTF-16 unit, in page space. Built from
// the engine's structured text (PdfTextLayout.cpp); plain data afterwards.
struct PdfTextLayout {
    int pageIndex = -1;
    QString text;
    // One entry per UTF-16 unit of `text`. Line separators have a null box.
    std::vector<QRectF> boxes;
    // Line number of each unit (separators carry their line's number).
    std::vector<int> lines;

    // Highlight rectangles for `range`: one per line it touches, each the
    // union of that line's character boxes within the range.
    QList<QRectF> rectsForRange(PdfTextRange range) const;
    PdfSelection selectionForRange(PdfTextRange range) const;

    // --- selecting by pointer (page space, points) ----------------------------
    // The caret position (0…text.size()) nearest to `point`: the character on
    // the line nearest vertically (then nearest horizontally) gives the caret
    // before it, or after it when the point lies past its middle. 0 for a page
    // without characters. O(characters).
    int caretAt(const QPointF& point) const;
    // The index of that nearest character, or -1 without characters.
    int characterNearest(const QPointF& point) const;
    // Whether a character box, grown by `slop` on every side, contains `point`.
    bool hasTextAt(const QPointF& point, double slop) const;
    // The word holding the character at `index`: a run of letters, digits and
    // marks, or the single character when it is none of these; empty on a line end.
    PdfTextRange wordAt(int index) const;
    // The line holding the character at `index`, without its line end.
    PdfTextRange lineAt(int index) const;
    // The whole text without the final line end.
    PdfTextRange all() const;
    // Bytes held (text, boxes, line numbers), for cache budgets.
    qint64 byteSize() const;
};
