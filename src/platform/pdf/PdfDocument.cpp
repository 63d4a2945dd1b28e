#include "platform/pdf/PdfDocument.h"

#include "platform/LaunchTrace.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfDocumentPrivate.h"
#include "platform/pdf/PdfGeometry.h"

#include <cmath>

using namespace mupdf_glue;

PdfDocumentPrivate::~PdfDocumentPrivate() {
    prefetched.reset(); // before the document it was recorded from
    if (doc)
        closeDocument(core->context(), doc);
}

PdfDocument::PdfDocument() : m_d(std::make_unique<PdfDocumentPrivate>()) {}

PdfDocument::~PdfDocument() {
    // Pages first: they point at the document.
    m_pages.clear();
}

namespace {
// Hands the document to the chores thread; frees it here when the engine no
// longer takes work.
void releaseDocument(const std::shared_ptr<WorkerThreads>& chores, PdfDocument* document) {
    if (!chores || !chores->submit([document] { delete document; }))
        delete document;
}
} // namespace

PdfLoadResult PdfDocument::load(const PdfEngine& engine, const QString& path, PdfPageTable table,
                                int maximumPages) {
    return load(engine, PdfFile::open(path), path, table, maximumPages);
}

PdfLoadResult PdfDocument::load(const PdfEngine& engine, PdfFile file, const QString& path, PdfPageTable table,
                                int maximumPages) {
    PdfLoadResult result;
    const std::shared_ptr<PdfEngineCore> core = engine.core();
    fz_context* ctx = core ? core->context() : nullptr;
    if (!ctx || !file.isValid())
        return result;
    LaunchTrace::mark("load-begin");
    // The page tree is loaded here for a whole table only; a deferred one
    // starts provisional (see pageTableComplete()). The count comes from the
    // tree's /Count either way.
    OpenedDocument opened{};
    int status = openDocument(ctx, file.descriptor(), &opened);
    if (status == OpenOk && opened.pageCount > maximumPages) {
        // Before the page tree is loaded and before any page exists.
        closeDocument(ctx, opened.doc);
        result.error = PdfLoadError::TooManyPages;
        return result;
    }
    const bool deferred =
        status == OpenOk && table == PdfPageTable::Deferred && opened.pageCount >= kDeferredPageTableMinimum;
    // A broken tree is never loaded. A small one that is broken only by
    // sharing its nodes (or by its size) keeps its pages, found one by one
    // (a page that cannot be found makes the file unreadable below); a
    // malformed one (a node of another kind, pages not matching its /Count)
    // and a large one read whole are unreadable at once (each page found by
    // walking the tree would make the read quadratic).
    int overBudget = 0;
    if (status == OpenOk && !deferred && opened.pageCount > 0 && !loadPageTree(ctx, opened.doc, &overBudget) &&
        (!overBudget || opened.pageCount >= kDeferredPageTableMinimum)) {
        closeDocument(ctx, opened.doc);
        status = OpenUnreadable;
    }
    // A page far into a flat tree (a remembered reading position) is then
    // found at once; the page table checks the guess when it is read.
    const bool guessed = deferred && guessFlatPageTree(ctx, opened.doc, opened.pageCount);
    LaunchTrace::mark("load-opened", QString::number(opened.pageCount));
    if (status == OpenLocked) {
        result.error = PdfLoadError::Locked;
        return result;
    }
    if (status != OpenOk)
        return result;

    const std::shared_ptr<WorkerThreads> chores = core->chores;
    std::shared_ptr<PdfDocument> document(new PdfDocument(),
                                          [chores](PdfDocument* d) { releaseDocument(chores, d); });
    document->m_d->core = core;
    document->m_path = path;
    document->m_file = std::move(file); // before the engine document: it reads through it
    document->m_d->doc = opened.doc;    // owned from here on
    document->m_d->pageTreeGuessed = guessed;
    document->m_encrypted = opened.encrypted != 0;
    document->m_repaired = opened.repaired != 0;

    std::vector<RawPageInfo> infos(deferred ? 1 : size_t(opened.pageCount));
    if (deferred ? !readPageInfo(ctx, opened.doc, 0, infos.data())
                 : opened.pageCount > 0 && !readPageInfos(ctx, opened.doc, opened.pageCount, infos.data()))
        return result;
    document->m_pageTableComplete.store(!deferred, std::memory_order_release);
    LaunchTrace::mark("load-boxes-read");
    document->m_boxes.resize(infos.size());
    for (size_t i = 0; i < infos.size(); ++i)
        saneBoxes(infos[i], &document->m_boxes[i].media, &document->m_boxes[i].crop);
    for (int i = 0; i < opened.pageCount; ++i) {
        // Provisionally, every page of a deferred table is the first page.
        const size_t from = deferred ? 0 : size_t(i);
        document->m_pages.emplace_back(document.get(), i, &document->m_boxes[from],
                                       PdfGeometry::normalizedRotation(infos[from].rotate));
    }
    document->readLayers();
    LaunchTrace::mark("load-end");
    result.document = std::move(document);
    result.error = PdfLoadError::None;
    return result;
}

std::shared_ptr<WorkerThreads> PdfDocument::renderWorkers() const {
    return m_d->core->render;
}

std::shared_ptr<WorkerThreads> PdfDocument::choreWorkers() const {
    return m_d->core->chores;
}

std::shared_ptr<WorkerThreads> PdfDocument::documentStateWorkers() const {
    return m_d->core->documentState;
}

std::shared_ptr<WorkerThreads> PdfDocument::printWorkers() const {
    return m_d->core->print;
}

PdfPage* PdfDocument::page(int index) const {
    if (index < 0 || index >= pageCount())
        return nullptr;
    return const_cast<PdfPage*>(&m_pages[size_t(index)]);
}

int PdfDocument::indexForPage(const PdfPage* page) const {
    if (!page || page->document() != this)
        return -1;
    return page->index();
}

PdfDisplayList PdfDocument::buildDisplayList(int pageIndex, PdfCookie* cookie) const {
    if (!page(pageIndex) || (cookie && cookie->isCancelled()))
        return {};
    const auto takePrefetched = [&]() -> std::shared_ptr<PdfDisplayListPrivate> {
        std::lock_guard guard(m_d->prefetchLock);
        if (m_d->prefetched && m_d->prefetched->pageIndex == pageIndex)
            return std::move(m_d->prefetched);
        return {};
    };
    if (auto list = takePrefetched())
        return PdfDisplayList(std::move(list));
    std::lock_guard guard(m_d->lock);
    // A prefetch of this page that was still recording has stored its list by now.
    if (auto list = takePrefetched())
        return PdfDisplayList(std::move(list));
    return PdfDisplayList(recordLocked(pageIndex, cookie));
}

void PdfDocument::prefetchDisplayList(int pageIndex, PdfCookie* cookie) const {
    if (!page(pageIndex) || (cookie && cookie->isCancelled()))
        return;
    std::lock_guard guard(m_d->lock);
    {
        std::lock_guard prefetchGuard(m_d->prefetchLock);
        if (m_d->prefetched && m_d->prefetched->pageIndex == pageIndex)
            return;
    }
    std::shared_ptr<PdfDisplayListPrivate> list = recordLocked(pageIndex, cookie);
    std::lock_guard prefetchGuard(m_d->prefetchLock);
    m_d->prefetched = std::move(list);
}

std::shared_ptr<PdfDisplayListPrivate> PdfDocument::recordLocked(int pageIndex, PdfCookie* cookie) const {
    const PdfPage* p = page(pageIndex);
    fz_context* ctx = m_d->core->context();
    if (!p || !ctx)
        return {};
    QRectF media, crop;
    engineBoxesLocked(pageIndex, &media, &crop);
    const fz_rect bounds =
        fz_make_rect(float(media.left()), float(media.top()), float(media.right()), float(media.bottom()));
    long long listBytes = 0;
    fz_display_list* list = recordPage(ctx, m_d->doc, pageIndex, bounds,
                                       cookie ? &cookie->d()->cookie : nullptr, &listBytes);
    if (!list)
        return {};
    auto d = std::make_shared<PdfDisplayListPrivate>();
    d->core = m_d->core;
    d->list = list;
    d->pageIndex = pageIndex;
    d->media = bounds;
    d->crop = fz_make_rect(float(crop.left()), float(crop.top()), float(crop.right()), float(crop.bottom()));
    // What the recording itself allocated (see recordPage); fonts and images
    // live in the engine's shared, separately bounded store.
    d->bytes = qint64(std::max(0LL, listBytes));
    return d;
}
