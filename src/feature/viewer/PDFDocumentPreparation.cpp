#include "feature/viewer/PDFDocumentPreparation.h"

#include "feature/viewer/PDFViewerTexts.h"
#include "platform/FileAccess.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfFile.h"

namespace {
PDFOpenOutcome failure(const QString& message) {
    return PDFOpenOutcome{nullptr, message};
}
} // namespace

PDFOpenOutcome preparePDFDocument(const PdfEngine& engine, const QUrl& location,
                                  const std::atomic_bool& cancelled) {
    using namespace PDFViewerTexts;
    if (cancelled.load())
        return failure(openCancelled());

    // The path's attributes say what kind of thing it names, so a FIFO or a
    // device is refused without being opened.
    const std::optional<FileResourceValues> values = FileAccess::resourceValues(location);
    if (!values)
        return failure(fileInfoUnreadable());
    if (values->isRegularFile != true)
        return failure(notRegularFile());
    if (!values->fileSize || *values->fileSize > kPDFMaximumFileSize)
        return failure(tooLarge());

    // The limits hold for the file the engine reads: it is opened once here,
    // checked again on that descriptor (fstat), and the engine reads that
    // descriptor and nothing else. A file swapped in at the path after the
    // check above is the one checked now, and one swapped in later is never read.
    const QString path = FileAccess::path(location);
    PdfFile file = PdfFile::open(path);
    if (!file.isValid()) {
        const std::optional<PdfFileStamp> now = PdfFile::stampAtPath(path);
        return failure(now && !now->isRegularFile ? notRegularFile() : unreadable());
    }
    if (file.stamp().size > kPDFMaximumFileSize)
        return failure(tooLarge());
    // A zero-byte file cannot hold a PDF: refused at the size check, so the
    // engine never sees it, with the words of an unreadable document.
    if (file.stamp().size < 1)
        return failure(unreadable());

    if (cancelled.load())
        return failure(openCancelled());

    // A large document's page table is read after it is shown (by the view
    // that shows it), so its first page is not held up by all the others.
    // The page limit is told by the load itself, before a page is set up
    // (a 41 KB file may claim 8,000,000 pages).
    PdfLoadResult loaded =
        PdfDocument::load(engine, std::move(file), path, PdfPageTable::Deferred, kPDFMaximumPageCount);
    if (!loaded.ok()) {
        if (cancelled.load())
            return failure(openCancelled());
        if (loaded.error == PdfLoadError::Locked)
            return failure(PDFViewerTexts::locked());
        if (loaded.error == PdfLoadError::TooManyPages)
            return failure(tooManyPages());
        return failure(unreadable());
    }
    if (loaded.document->isLocked())
        return failure(PDFViewerTexts::locked());
    const int pageCount = loaded.document->pageCount();
    if (pageCount < kPDFMinimumPageCount)
        return failure(noPages());
    if (pageCount > kPDFMaximumPageCount)
        return failure(tooManyPages());

    auto prepared = std::make_shared<PreparedPDFDocument>();
    prepared->document = std::move(loaded.document);
    prepared->pageCount = pageCount;
    return PDFOpenOutcome{std::move(prepared), QString()};
}

PDFOpenOutcome prepareReloadedPDFDocument(const PdfEngine& engine, const QUrl& location,
                                          const std::atomic_bool& cancelled) {
    PDFOpenOutcome outcome = preparePDFDocument(engine, location, cancelled);
    if (outcome.succeeded() && outcome.prepared->document->wasRepaired())
        return failure(PDFViewerTexts::unreadable());
    return outcome;
}
