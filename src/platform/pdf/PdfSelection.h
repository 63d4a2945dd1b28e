#pragma once

#include "platform/pdf/PdfTypes.h"

#include <QList>
#include <QRectF>
#include <QString>

// A piece of text on one page and where it lies: a plain value, cheap to copy
// and safe to pass between threads. Made by PdfPage::selectionForRange (off
// the UI thread), or wrapped from geometry computed elsewhere (for example a
// background search scan on its own document), so the UI thread never has to
// touch the engine to get one.
class PdfSelection {
public:
    PdfSelection() = default;
    // `rects` are highlight rectangles in page space (see PdfTypes.h), one
    // per run of characters on a line, in text order.
    PdfSelection(int pageIndex, PdfTextRange range, QString string, QList<QRectF> rects);

    // An empty selection (default constructed) stands for "no selection".
    bool isEmpty() const { return m_pageIndex < 0; }

    int pageIndex() const { return m_pageIndex; }
    PdfTextRange range() const { return m_range; }
    const QString& string() const { return m_string; }
    const QList<QRectF>& rects() const { return m_rects; }
    // The union of rects(); empty when there are none.
    QRectF bounds() const;

    friend bool operator==(const PdfSelection&, const PdfSelection&) = default;

private:
    int m_pageIndex = -1;
    PdfTextRange m_range;
    QString m_string;
    QList<QRectF> m_rects;
};

Q_DECLARE_METATYPE(PdfSelection)
