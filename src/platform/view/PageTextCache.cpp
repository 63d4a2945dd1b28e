/*
 * Keeps parsed page text layouts in a hash, a recency list and a running byte total, and store()
 * keeps all three in step. layout() either serves a hit and moves it to the end of the list, or
 * marks the page pending and asks the worker to parse it. The completion stores the result only if
 * this cache still exists, holds the same document and generation, and the document's content
 * revision has not moved. clear() bumps the generation, so completions for earlier requests are
 * ignored.
 */
#include "platform/view/PageTextCache.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/DocumentStateWorker.h"

#include <QPointer>
#include <algorithm>

PageTextCache::PageTextCache(DocumentStateWorker* worker, QObject* parent) : QObject(parent), m_worker(worker) {}

void PageTextCache::setDocument(std::shared_ptr<PdfDocument> document) {
    m_document = std::move(document);
    clear();
}

void PageTextCache::clear() {
    ++m_generation;
    m_layouts.clear();
    m_order.clear();
    m_pending.clear();
    m_unavailable.clear();
    m_bytes = 0;
}

std::shared_ptr<const PdfTextLayout> PageTextCache::cached(int page) const {
    return m_layouts.value(page);
}

std::shared_ptr<const PdfTextLayout> PageTextCache::layout(int page) {
    // An out-of-range page or no document returns nullptr without a request, so no loaded()
    // follows.
    if (!m_document || page < 0 || page >= m_document->pageCount())
        return nullptr;
    if (const auto found = m_layouts.constFind(page); found != m_layouts.constEnd()) {
        // Most recently used goes last.
        m_order.remove(page);
        m_order.push_back(page);
        return found.value();
    }
    // The pending set stops duplicate requests; an unavailable page is not asked for again until
    // the next clear().
    if (m_pending.contains(page) || m_unavailable.contains(page))
        return nullptr;
    m_pending.insert(page);
    const std::shared_ptr<PdfDocument> document = m_document;
    const quint64 generation = m_generation;
    const quint64 revision = document->contentRevision();
    QPointer<PageTextCache> self(this);
    using Result = std::shared_ptr<const PdfTextLayout>;
    m_worker->run<Result>(
        *document,
        [document, page]() -> Result {
            const PdfPage* p = document->page(page);
            return p ? p->textLayout(kMaximumGlyphs) : nullptr;
        },
        [self, document, page, generation, revision](Result result) {
            // A completion from before setDocument() or clear() leaves m_pending alone, as clear()
            // has already emptied it.
            if (!self || self->m_document != document || self->m_generation != generation)
                return;
            self->m_pending.remove(page);
            // The page leaves the pending set first, so the nested layout() call queues a fresh
            // parse; no loaded() is emitted for the stale result.
            if (document->contentRevision() != revision) {
                self->layout(page); // read under another layer state: read again
                return;
            }
            self->store(page, std::move(result));
            emit self->loaded(page);
        });
    return nullptr;
}

void PageTextCache::store(int page, std::shared_ptr<const PdfTextLayout> layout) {
    // A null layout records the page as unavailable; the completion still emits loaded(page).
    if (!layout) {
        m_unavailable.insert(page);
        return;
    }
    const qint64 bytes = layout->byteSize();
    // The newest page always stays, even alone over the budget: it is the one
    // being selected on.
    while (!m_order.empty() && m_bytes + bytes > kMaximumBytes) {
        const int oldest = m_order.front();
        m_order.pop_front();
        if (const auto old = m_layouts.take(oldest))
            m_bytes -= old->byteSize();
    }
    m_layouts.insert(page, std::move(layout));
    m_order.push_back(page);
    m_bytes += bytes;
}
