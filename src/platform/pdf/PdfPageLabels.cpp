// Page labels from their numbering ranges: pure string work, no engine.

#include "platform/pdf/PdfNavigation.h"

#include <algorithm>
#include <limits>

namespace {
// Roman numerals beyond this and letter labels longer than this are written
// in decimal: no real document numbers its pages that far, and a hostile
// /St must not make one label megabytes long.
constexpr qint64 kMaximumRoman = 4999;
constexpr qint64 kMaximumLetterRepeats = 32;

// Greedy subtraction from the largest entry down: 1994 takes M (994 left), CM (94 left), XC (4
// left), then IV, giving MCMXCIV; 4999 gives MMMMCMXCIX.
QString roman(qint64 value) {
    static const struct {
        int value;
        const char* text;
    } kDigits[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
                   {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& digit : kDigits) {
        while (value >= digit.value) {
            out += QLatin1String(digit.text);
            value -= digit.value;
        }
    }
    return out;
}
} // namespace

// Numbers below 1 print as 1. A style other than D, R, r, A or a gives an empty string, so the
// label is just its range's prefix.
QString PdfPageLabels::formatNumber(qint64 value, char style) {
    if (value < 1)
        value = 1;
    switch (style) {
    case 'D':
        return QString::number(value);
    case 'R':
    case 'r': {
        if (value > kMaximumRoman)
            return QString::number(value);
        const QString text = roman(value);
        return style == 'R' ? text : text.toLower();
    }
    case 'A':
    case 'a': {
        // 1..26 = A..Z, 27..52 = AA..ZZ, and so on.
        const qint64 repeats = (value - 1) / 26 + 1;
        if (repeats > kMaximumLetterRepeats)
            return QString::number(value);
        const QChar letter(char16_t((style == 'A' ? u'A' : u'a') + (value - 1) % 26));
        return QString(int(repeats), letter);
    }
    default:
        return QString();
    }
}

PdfPageLabels PdfPageLabels::fromRanges(QList<Range> ranges, int pageCount) {
    PdfPageLabels out;
    ranges.removeIf([pageCount](const Range& r) { return r.firstPage < 0 || r.firstPage >= pageCount; });
    if (ranges.isEmpty() || pageCount < 1)
        return out;
    // The sort is stable, so ranges with one first page keep their listed order, which the skip
    // below relies on to keep the last of them.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range& a, const Range& b) { return a.firstPage < b.firstPage; });
    out.labels.reserve(pageCount);
    // Pages before the first range are labelled with their 1-based number.
    for (int page = 0; page < ranges.first().firstPage; ++page)
        out.labels.append(QString::number(page + 1));
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        // Of ranges starting on one page, the last listed one counts.
        if (i + 1 < ranges.size() && ranges.at(i + 1).firstPage == ranges.at(i).firstPage)
            continue;
        const Range& range = ranges.at(i);
        // Each range runs up to the next kept range's first page, and the last one runs to the end
        // of the document.
        const int end = i + 1 < ranges.size() ? ranges.at(i + 1).firstPage : pageCount;
        const qint64 start = std::max<qint64>(1, range.start);
        for (int page = range.firstPage; page < end; ++page) {
            // When start is within `page` of the qint64 maximum, every page of the range repeats
            // start instead of overflowing.
            const qint64 number = start > (std::numeric_limits<qint64>::max() - page) ? start
                                                                                     : start + (page - range.firstPage);
            out.labels.append(range.prefix + formatNumber(number, range.style));
        }
    }
    return out;
}

// An exact match wins first, then a case-insensitive one. Among equal labels the lowest page index
// is returned, and -1 when nothing matches or the text is empty.
int PdfPageLabels::pageForLabel(const QString& text) const {
    if (text.isEmpty())
        return -1;
    const qsizetype exact = labels.indexOf(text);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (labels.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}
