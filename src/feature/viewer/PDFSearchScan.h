#pragma once

#include "platform/pdf/PdfFile.h"
#include "platform/pdf/PdfSelection.h"
#include "platform/pdf/PdfTypes.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <atomic>

class PdfCookie;

// Bounds of one text scan, so a search stays safe on very large drawing sets.
inline constexpr qsizetype kPDFSearchMaximumQueryBytes = 1024; // UTF-8, after trimming
inline constexpr qint64 kPDFSearchMaximumFileSize = 268435456; // bytes; at least 1
inline constexpr int kPDFSearchMaximumPages = 5000;
inline constexpr qsizetype kPDFSearchMaximumPageText = 1000000;   // UTF-16 units
inline constexpr qsizetype kPDFSearchMaximumTotalText = 32000000; // UTF-16 units
inline constexpr int kPDFSearchMaximumHits = 1000;

// One occurrence found by a scan: the page and the UTF-16 range in the page's
// text. `selection` carries the occurrence's highlight geometry, computed on the
// gate from the scan's own document, so the main thread only wraps it and never
// parses a page.
struct PDFSearchHit {
    int pageIndex = 0;
    PdfTextRange range;
    PdfSelection selection;
};

// The result of one scan: hits in page order and, within a page, in text
// order (at most kPDFSearchMaximumHits); `reachedSafeScanLimit` when the scan
// did not cover the whole document (a limit stopped it, more than 5,000 pages,
// the file could not be scanned, or the scan was cancelled).
// `fileChanged`: the file was rewritten in place since the shown document
// opened it, so the scan refused (no hits) rather than report text of one
// version of the file on the pages of another.
struct PDFSearchScan {
    QList<PDFSearchHit> hits;
    bool reachedSafeScanLimit = false;
    bool fileChanged = false;
};

// Scans `file` for case-insensitive, non-overlapping occurrences of `query`
// on a document of its own (never the one on screen). `file` is a duplicate
// of the shown document's descriptor (PdfDocument::duplicateFile()), so the
// scan reads the very file that is shown whatever happened to its path since;
// if that file was rewritten in place (its stamp moved from the one recorded
// when it was opened), before the scan or while it ran, the scan refuses
// (`fileChanged`).
// Thread: the serial work gate only; touches no model state.
// `cancelled` is looked at first and before every page. `cookie`, when given,
// is handed to every page's text extraction: cancelling it (from any thread)
// stops the page being read, and the scan ends as a cancelled one.
PDFSearchScan scanPDF(PdfFile file, const QString& query, const std::atomic_bool& cancelled,
                      PdfCookie* cookie = nullptr);
// The same on the file at `location`, opened afresh.
PDFSearchScan scanPDF(const QUrl& location, const QString& query, const std::atomic_bool& cancelled,
                      PdfCookie* cookie = nullptr);
