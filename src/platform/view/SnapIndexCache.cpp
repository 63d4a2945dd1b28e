/*
 * Keeps snap indexes for a few pages of one document, built on the document's render workers and
 * handed back on the main thread. index() is the entry point. It returns a stored index whose
 * content revision matches, or else starts a build, unless one is already running for that
 * revision or the page failed at it. start() captures the generation, revision and a build order
 * number in the worker task. The delivery checks them against the cache's current state before
 * storing, so results of a cleared cache, a replaced document, a superseded build or an outdated
 * revision are dropped. store() then evicts least recently used entries by count and by bytes.
 */
#include "platform/view/SnapIndexCache.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"

#include <QPointer>

SnapIndexCache::SnapIndexCache(QObject* parent) : QObject(parent) {}

// Returns at once: builds in flight are cancelled and their results dropped
// where they arrive (the completion finds this object gone).
SnapIndexCache::~SnapIndexCache() {
    // Only cancels; builds are not waited for, and their deliveries find the QPointer null.
    for (auto& [page, build] : m_builds)
        build.cookie->cancel();
}

void SnapIndexCache::setListSource(ListSource source) {
    m_listSource = std::move(source);
}

void SnapIndexCache::setDocument(std::shared_ptr<PdfDocument> document) {
    // The same document keeps everything; any different pointer, null included, clears first.
    if (document == m_document)
        return;
    clear();
    m_document = std::move(document);
}

void SnapIndexCache::clear() {
    // Raising the generation makes any delivery from an earlier build, even one already finished
    // and queued, fail its check.
    ++m_generation;
    for (auto& [page, build] : m_builds)
        build.cookie->cancel();
    m_builds.clear();
    m_entries.clear();
    m_lru.clear();
    m_failed.clear();
    m_bytes = 0;
}

bool SnapIndexCache::truncated(int page) const {
    const auto found = m_entries.find(page);
    return found != m_entries.end() && found->second.index->truncated();
}

void SnapIndexCache::touch(int page) {
    // Moves the page to the back, the most recently used end.
    m_lru.remove(page);
    m_lru.push_back(page);
}

const SnapIndex* SnapIndexCache::index(std::shared_ptr<PdfDocument> document, int page) {
    if (!document || page < 0 || page >= document->pageCount())
        return nullptr;
    // A different document clears the cache here, before any lookup.
    setDocument(std::move(document));
    const quint64 revision = m_document->contentRevision();
    if (const auto found = m_entries.find(page); found != m_entries.end()) {
        if (found->second.revision == revision) {
            touch(page);
            return found->second.index.get();
        }
        // Read under another layer state: collect again.
        m_bytes -= found->second.index->byteSize();
        m_entries.erase(found);
        m_lru.remove(page);
    }
    // A page that failed at this revision is not retried; at a newer revision it is.
    if (const auto failed = m_failed.find(page); failed != m_failed.end() && failed->second == revision)
        return nullptr;
    if (const auto building = m_builds.find(page); building != m_builds.end()) {
        if (building->second.revision == revision)
            return nullptr;
        // A build for an older revision is cancelled and replaced.
        building->second.cookie->cancel();
        m_builds.erase(building);
    }
    start(page);
    return nullptr;
}

void SnapIndexCache::start(int page) {
    const std::shared_ptr<WorkerThreads> workers = m_document->renderWorkers();
    // Without render workers nothing is recorded, so every later call tries again.
    if (!workers)
        return;
    // A request beyond the bound cancels the oldest build (the pointer has moved on).
    while (int(m_builds.size()) >= kMaximumBuilds) {
        auto oldest = std::min_element(m_builds.begin(), m_builds.end(),
                                       [](const auto& a, const auto& b) { return a.second.order < b.second.order; });
        oldest->second.cookie->cancel();
        m_builds.erase(oldest);
    }
    Build build;
    build.cookie = std::make_shared<PdfCookie>();
    build.revision = m_document->contentRevision();
    build.order = ++m_order;
    m_builds[page] = build;

    const std::shared_ptr<PdfDocument> document = m_document;
    const quint64 generation = m_generation;
    const quint64 revision = build.revision;
    const quint64 order = build.order;
    const std::shared_ptr<PdfCookie> cookie = build.cookie;
    // The source is copied into the task, so the worker never reads m_listSource.
    const ListSource source = m_listSource;
    QPointer<SnapIndexCache> self(this);
    // A raw pointer: the group outlives every task it runs (its threads hold it).
    WorkerThreads* group = workers.get();
    workers->submit(
        [group, self, document, page, generation, revision, order, cookie, source] {
            std::shared_ptr<const SnapIndex> index;
            // A build cancelled before it ran does no work, and index stays null.
            if (!cookie->isCancelled()) {
                PdfDisplayList list = source ? source(document, page, cookie.get())
                                             : document->buildDisplayList(page, cookie.get());
                if (!list.isNull() && !cookie->isCancelled()) {
                    PdfPageGeometry geometry = collectPageGeometry(list, kPageBudgetBytes, cookie.get());
                    if (!geometry.failed)
                        index = std::make_shared<const SnapIndex>(std::move(geometry));
                }
            }
            // Read after the work, so a build cancelled midway is not taken for an unreadable
            // page.
            const bool cancelled = cookie->isCancelled();
            group->deliver([self, document, page, generation, revision, order, index, cancelled] {
                if (!self || self->m_generation != generation || self->m_document != document)
                    return;
                const auto build = self->m_builds.find(page);
                // The order number tells this build from a newer request for the same page.
                if (build == self->m_builds.end() || build->second.order != order)
                    return; // replaced by a newer request
                self->m_builds.erase(build);
                // The build entry is already erased, so the next index() call starts afresh.
                if (document->contentRevision() != revision)
                    return; // the layers changed meanwhile: index() collects again
                if (!index) {
                    if (!cancelled)
                        self->m_failed[page] = revision; // the page cannot be read: not again
                    return;
                }
                self->store(page, revision, index);
                emit self->indexReady(page);
            });
        },
        [cookie] { cookie->cancel(); });
}

void SnapIndexCache::store(int page, quint64 revision, std::shared_ptr<const SnapIndex> index) {
    const qint64 bytes = index->byteSize();
    m_entries[page] = Entry{std::move(index), revision};
    m_bytes += bytes;
    touch(page);
    // The newest index always stays, even alone over the bound.
    while (m_lru.size() > 1 && (int(m_entries.size()) > kMaximumIndexes || m_bytes > kMaximumBytes)) {
        const int oldest = m_lru.front();
        m_lru.pop_front();
        if (const auto found = m_entries.find(oldest); found != m_entries.end()) {
            m_bytes -= found->second.index->byteSize();
            m_entries.erase(found);
        }
    }
}
