#pragma once

#include "platform/pdf/PdfLinks.h"

#include <QList>
#include <QString>
#include <QStringList>

// One entry of a document's outline (its bookmarks), in document order.
// Plain value; any thread.
struct PdfOutlineEntry {
    // The title as the file gives it (PDFDocEncoding or UTF-16), control
    // characters dropped, at most PdfOutline::kMaximumTitleCharacters.
    QString title;
    // Index of the parent entry in PdfOutline::entries, -1 at the first level.
    // A parent always comes before its children.
    int parent = -1;
    int depth = 0;
    // The file marks the entry open (its children shown): a positive /Count.
    bool open = false;
    // Where the entry leads, as a link on a page would (targetPage -1 when
    // it leads nowhere; rect is empty).
    PdfLink target;
};

// A document's outline, read with a bounded walk (see PdfDocument::outline).
struct PdfOutline {
    QList<PdfOutlineEntry> entries;
    // The file has an outline with at least one entry.
    bool hasOutline() const { return !entries.isEmpty(); }
    // The walk stopped at its budget (entries, nesting or time): the entries
    // are those that fit, in document order.
    bool truncated = false;

    static constexpr int kMaximumEntries = 100000;
    static constexpr int kMaximumDepth = 64;
    static constexpr int kMaximumTitleCharacters = 1000;
};

// The page labels of a document (/PageLabels): one label per page, or none
// at all. Plain value; any thread.
struct PdfPageLabels {
    // One numbering range as the file's number tree gives it.
    struct Range {
        int firstPage = 0;  // 0-based page index where the range starts
        char style = 0;     // 'D', 'R', 'r', 'A', 'a', or 0: the prefix alone
        QString prefix;     // at most kMaximumPrefixCharacters
        qint64 start = 1;   // the number of the range's first page (/St)
    };

    // Empty when the file has no labels; otherwise exactly pageCount labels.
    QStringList labels;

    bool isEmpty() const { return labels.isEmpty(); }
    // The label of page `index` (0-based), empty when there is none.
    QString label(int index) const { return index >= 0 && index < labels.size() ? labels.at(index) : QString(); }
    // The page whose label is `text`: an exact match first, then one that
    // differs only in case; -1 when no page has that label.
    int pageForLabel(const QString& text) const;

    // The labels of `pageCount` pages from `ranges` (in any order; of two
    // ranges starting on the same page the later one counts). Ranges outside
    // the document are ignored; pages before the first range get their page
    // number. Styles other than the five known ones show the prefix alone; a
    // start below 1 counts as 1; numbers too large for roman numerals or
    // letters are written in decimal. O(pageCount + ranges).
    static PdfPageLabels fromRanges(QList<Range> ranges, int pageCount);
    // The number `value` (>= 1) in `style`.
    static QString formatNumber(qint64 value, char style);

    static constexpr int kMaximumRanges = 10000;
    static constexpr int kMaximumPrefixCharacters = 200;
};
