#include "feature/viewer/PDFSearchScan.h"

#include "platform/FileAccess.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"

PDFSearchScan scanPDF(const QUrl& location, const QString& query, const std::atomic_bool& cancelled,
                      PdfCookie* cookie) {
    if (cancelled.load())
        return PDFSearchScan{{}, true};
    const std::optional<FileResourceValues> values = FileAccess::resourceValues(location);
    if (!values || !values->fileSize || *values->fileSize < 1 ||
        *values->fileSize > kPDFSearchMaximumFileSize)
        return PDFSearchScan{{}, true};
    return scanPDF(PdfFile::open(FileAccess::path(location)), query, cancelled, cookie);
}

PDFSearchScan scanPDF(PdfFile file, const QString& query, const std::atomic_bool& cancelled,
                      PdfCookie* cookie) {
    PDFSearchScan scan;
    const auto limited = [&scan]() -> PDFSearchScan {
        scan.reachedSafeScanLimit = true;
        return std::move(scan);
    };

    const auto cancelledScan = [] { return PDFSearchScan{{}, true}; };
    const auto refused = [] { return PDFSearchScan{{}, true, true}; };
    if (cancelled.load())
        return cancelledScan();
    if (!file.isValid())
        return limited();
    if (file.changedSinceOpened())
        return refused();
    const qint64 size = file.stamp().size;
    if (size < 1 || size > kPDFSearchMaximumFileSize)
        return limited();
    const PdfLoadResult loaded = PdfDocument::load(std::move(file), QString());
    if (!loaded.ok() || loaded.document->isLocked())
        return limited();
    const PdfDocument& document = *loaded.document;
    // The scan reads lazily: a rewrite while it runs would mix two versions
    // of the file, so its end is checked too (and every limited ending).
    const auto checked = [&document, &refused](PDFSearchScan result) {
        return document.fileChangedOnDisk() ? refused() : result;
    };

    const int pageCount = document.pageCount();
    const int pageLimit = std::min(pageCount, kPDFSearchMaximumPages);
    scan.reachedSafeScanLimit = pageCount > kPDFSearchMaximumPages;
    qsizetype totalText = 0;
    const QString needle = query.trimmed();

    for (int i = 0; i < pageLimit; ++i) {
        if (cancelled.load() || (cookie && cookie->isCancelled()))
            return cancelledScan();
        const PdfPage* page = document.page(i);
        if (!page)
            continue;
        // A page drawing more than twice the per-page limit in glyphs counts
        // as over the limit without being read to its end, which would cost
        // memory and time in proportion to its text. (Twice: a glyph normally
        // gives one character, but some give none.)
        bool tooLong = false;
        const QString text = page->boundedText(2 * kPDFSearchMaximumPageText, cookie, &tooLong);
        if (tooLong)
            return checked(limited());
        if (text.isNull()) {
            if (cookie && cookie->isCancelled())
                return cancelledScan(); // stopped in the middle of the page
            continue;
        }
        const qsizetype length = text.size();
        if (length > kPDFSearchMaximumPageText || totalText + length > kPDFSearchMaximumTotalText ||
            scan.hits.size() >= kPDFSearchMaximumHits)
            return checked(limited());
        totalText += length;

        QList<PdfTextRange> ranges;
        if (!needle.isEmpty() && length >= 1) {
            const qsizetype allowed = kPDFSearchMaximumHits - scan.hits.size();
            qsizetype start = 0;
            while (start < length && ranges.size() < allowed) {
                const std::optional<PdfTextRange> found =
                    page->rangeOfString(needle, true, PdfTextRange{int(start), int(length - start)});
                if (!found)
                    break;
                ranges.append(*found);
                // Never overlapping, and always moving on (an empty match advances by one).
                start = qsizetype(found->location) + std::max(found->length, 1);
            }
        }
        if (!ranges.isEmpty()) {
            const QList<PdfSelection> selections = page->selectionsForRanges(ranges);
            for (qsizetype k = 0; k < ranges.size(); ++k)
                scan.hits.append(
                    PDFSearchHit{i, ranges[k], k < selections.size() ? selections[k] : PdfSelection()});
        }
        if (scan.hits.size() >= kPDFSearchMaximumHits)
            return checked(limited());
    }
    return checked(std::move(scan));
}
