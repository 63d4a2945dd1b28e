#pragma once

#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>

class PdfDocument;
class PdfEngine;

// Safety limits applied before a document is shown.
inline constexpr qint64 kPDFMaximumFileSize = 268435456; // 256 × 1024 × 1024 bytes, inclusive
inline constexpr int kPDFMaximumPageCount = 20000;       // inclusive
inline constexpr int kPDFMinimumPageCount = 1;

// A document that passed every check, loaded on the serial gate and handed to
// the main thread, which from then on is its only user.
struct PreparedPDFDocument {
    std::shared_ptr<PdfDocument> document;
    int pageCount = 0;
};

// Result of preparation: exactly one of a prepared document or a failure
// message (one of the fixed opening failure sentences).
struct PDFOpenOutcome {
    std::shared_ptr<const PreparedPDFDocument> prepared;
    QString failure;

    bool succeeded() const { return prepared != nullptr; }
};

// The background checks of opening a file, in their fixed order: cancelled,
// file attributes readable, a regular file, 1 … kPDFMaximumFileSize bytes,
// cancelled, loads, not locked, kPDFMinimumPageCount … kPDFMaximumPageCount
// pages. The first that applies ends preparation with its message. The file
// is opened once: the size is checked on that descriptor and the engine reads
// it, so a file put at the path meanwhile can neither slip past the size limit
// nor be read instead (the same for a reload).
//
// Thread: the serial work gate only (it reads and parses the file), loading
// through `engine`. `location`
// is already standardized. `cancelled` is looked at before the attributes are
// read, before loading and after a failed load.
PDFOpenOutcome preparePDFDocument(const PdfEngine& engine, const QUrl& location,
                                  const std::atomic_bool& cancelled);

// The same checks for a new version of the document shown, and one more: the
// engine must open the file without repairing it, since a file still being
// written (or cut short) opens only by repair. Such a file fails as
// unreadable (PDFViewerTexts::unreadable()). Thread: the serial work gate only.
PDFOpenOutcome prepareReloadedPDFDocument(const PdfEngine& engine, const QUrl& location,
                                          const std::atomic_bool& cancelled);
