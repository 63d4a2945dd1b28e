/*
 * Caches per-page display lists of the current document generation for render workers. In
 * acquire(), a held list is returned at once, and a page another worker is building is waited for
 * on the condition variable. Otherwise the worker registers a cookie, builds outside the mutex,
 * then stores the list and trims the cache. reset() cancels running builds, installs a new
 * document and generation, and hands the old document and lists to the chores thread for freeing.
 * setNearRange() and cancelAll() cancel builds through their cookies, and the near ranges decide
 * which lists trim() evicts first.
 */
#include "platform/view/DisplayListCache.h"

#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/LaunchTrace.h"

#include <algorithm>

namespace {

// What a reset lets go of: freed on the document's chores thread, or here
// when the engine no longer takes work.
struct Released {
    std::shared_ptr<PdfDocument> document;
    std::vector<PdfDisplayList> lists;
};

// The task's capture holds the last reference, so the frees run on the chores thread. Without
// chores workers the parameter drops the lists here on return.
void releaseOffThread(std::shared_ptr<Released> released) {
    if (!released->document)
        return; // no document: no list either
    const std::shared_ptr<WorkerThreads> chores = released->document->choreWorkers();
    if (chores)
        chores->submit([released = std::move(released)]() mutable { released.reset(); });
}

} // namespace

DisplayListCache::~DisplayListCache() {
    // A generation different from the stored one keeps any build still finishing from storing its
    // list.
    reset(nullptr, m_generation + 1);
}

void DisplayListCache::reset(std::shared_ptr<PdfDocument> document, quint64 generation) {
    auto released = std::make_shared<Released>();
    {
        std::lock_guard lock(m_mutex);
        // Cancelled cookies stay in m_building; each builder erases its own when it returns.
        for (auto& [page, cookie] : m_building)
            cookie->cancel();
        released->document = std::move(m_document);
        // Lists move out under the lock but are freed only after it is released.
        for (auto& [page, entry] : m_entries)
            released->lists.push_back(std::move(entry.list));
        m_document = std::move(document);
        m_generation = generation;
        m_entries.clear();
        m_bytes = 0;
        m_failed.clear();
        // Waiters re-check; for an old generation they return a null list instead of waiting.
        m_built.notify_all();
    }
    releaseOffThread(std::move(released));
}

PdfDisplayList DisplayListCache::acquire(quint64 generation, int page, bool* failed) {
    *failed = false;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // A stale generation or no document gives a null list with failed left false.
        if (generation != m_generation || !m_document)
            return {};
        // A remembered failure is not rebuilt until the next reset.
        if (m_failed.count(page)) {
            *failed = true;
            return {};
        }
        auto found = m_entries.find(page);
        if (found != m_entries.end()) {
            found->second.lastUse = ++m_tick;
            return found->second.list;
        }
        if (!m_building.count(page))
            break;
        // Another worker builds this page; after each wake-up everything is re-checked, since that
        // build may have stored, failed or been cancelled, or a reset may have happened.
        m_built.wait(lock);
    }
    auto cookie = std::make_shared<PdfCookie>();
    // Registering before unlocking makes other acquirers of this page wait rather than build it
    // twice.
    m_building[page] = cookie;
    // The local copy keeps the document alive during the build even if reset() replaces it.
    const std::shared_ptr<PdfDocument> document = m_document;
    lock.unlock();

    LaunchTrace::mark("list-begin", QString::number(page));
    PdfDisplayList list = document->buildDisplayList(page, cookie.get());
    LaunchTrace::mark("list-end", QStringLiteral("%1 %2 bytes").arg(page).arg(list.byteSize()));

    std::vector<PdfDisplayList> dropped;
    lock.lock();
    auto building = m_building.find(page);
    // The entry is erased only if it is still this build's cookie; after a reset, a newer build of
    // the page may own it.
    if (building != m_building.end() && building->second == cookie)
        m_building.erase(building);
    // A list built for an old generation is returned to the caller but not stored.
    if (generation == m_generation) {
        if (!list.isNull()) {
            Entry& entry = m_entries[page];
            // When replacing an entry, its bytes are subtracted first and its list is freed after
            // unlocking.
            m_bytes -= entry.bytes;
            if (!entry.list.isNull())
                dropped.push_back(std::move(entry.list));
            entry = Entry{list, std::max<qint64>(0, list.byteSize()), ++m_tick};
            m_bytes += entry.bytes;
            trim(&dropped);
        } else if (!cookie->isCancelled()) {
            m_failed.insert(page);
            *failed = true;
        }
    }
    m_built.notify_all();
    lock.unlock();
    dropped.clear(); // engine frees, outside the mutex, on this worker
    return list;
}

void DisplayListCache::setNearRange(int client, int first, int last) {
    std::lock_guard lock(m_mutex);
    m_near[client] = {first, last};
    // A build is kept if its page lies in any client's range, including the one just updated.
    for (auto& [page, cookie] : m_building) {
        if (!isNear(page))
            cookie->cancel();
    }
    // No trimming here: dropping a display list releases engine memory under
    // the engine's locks, which belongs on a worker (the next acquire trims).
}

void DisplayListCache::cancelAll() {
    std::lock_guard lock(m_mutex);
    for (auto& [page, cookie] : m_building)
        cookie->cancel();
}

int DisplayListCache::count() const {
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

qint64 DisplayListCache::byteSize() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

bool DisplayListCache::isNear(int page) const {
    for (const auto& [client, range] : m_near) {
        if (page >= range.first && page <= range.second)
            return true;
    }
    return false;
}

void DisplayListCache::trim(std::vector<PdfDisplayList>* dropped) {
    // The byte bound applies only while more than one list is held, so a single oversized list
    // stays.
    while (int(m_entries.size()) > kMaximumLists || (m_bytes > kMaximumBytes && m_entries.size() > 1)) {
        // Oldest list outside every near range; failing that, the oldest of all
        // but the most recently used one.
        auto victim = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (isNear(it->first))
                continue;
            if (victim == m_entries.end() || it->second.lastUse < victim->second.lastUse)
                victim = it;
        }
        if (victim == m_entries.end()) {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                // The just-used entry, whose lastUse equals m_tick, is spared; with 13 lists all
                // near, the oldest other one goes.
                if (it->second.lastUse == m_tick)
                    continue;
                if (victim == m_entries.end() || it->second.lastUse < victim->second.lastUse)
                    victim = it;
            }
        }
        // Only the newest list is left, so trimming stops.
        if (victim == m_entries.end())
            break;
        m_bytes -= victim->second.bytes;
        dropped->push_back(std::move(victim->second.list));
        m_entries.erase(victim);
    }
}
