#pragma once

#include "platform/pdf/PdfSelection.h"

#include <QList>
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
};
