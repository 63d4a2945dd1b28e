/*
 * Keeps rendered images in a hash keyed by tile, alongside a per-page list of keys and a running
 * byte total, and evicts the least recently used entries whenever the total exceeds the budget.
 * Entries in the visible set are never evicted. find and insert stamp each entry with a rising
 * tick, which evict sorts on. insert, setByteBudget and setVisible each end by calling evict.
 * remove is the single place that keeps m_bytes and m_byPage in step with m_entries, so every
 * removal path goes through it.
 */
#include "platform/view/TileCache.h"

#include <algorithm>
#include <vector>

// A negative budget clamps to zero, and a zero budget evicts every non-visible tile as soon as it
// is inserted.
TileCache::TileCache(qint64 byteBudget) : m_budget(std::max<qint64>(0, byteBudget)) {}

void TileCache::setByteBudget(qint64 bytes) {
    m_budget = std::max<qint64>(0, bytes);
    evict();
}

const QImage* TileCache::find(const TileKey& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    // The pre-increment makes ticks start at 1 and gives each later use a strictly larger stamp,
    // which is the order evict relies on.
    it->lastUse = ++m_tick;
    return &it->image;
}

void TileCache::insert(const TileKey& key, const QImage& image) {
    if (image.isNull())
        return;
    // Replacing a key first subtracts its old bytes and its page-list entry; without this,
    // re-inserting would count the bytes twice and list the key twice under its page.
    remove(key);
    Entry entry{image, image.sizeInBytes(), ++m_tick};
    m_bytes += entry.bytes;
    m_entries.insert(key, std::move(entry));
    m_byPage[key.page].append(key);
    // The new tile carries the newest tick, so it sorts last among the candidates. It is evicted
    // only if removing every older non-visible tile still leaves the total over budget.
    evict();
}

void TileCache::clear() {
    m_entries.clear();
    m_byPage.clear();
    m_visible.clear();
    m_bytes = 0;
}

void TileCache::setVisible(QSet<TileKey> keys) {
    m_visible = std::move(keys);
    evict();
}

void TileCache::dropTilesOutside(int first, int last) {
    // The keys are gathered first and removed afterwards, because remove edits m_byPage, which
    // this loop is iterating.
    QList<TileKey> doomed;
    for (auto page = m_byPage.cbegin(); page != m_byPage.cend(); ++page) {
        if (page.key() >= first && page.key() <= last)
            continue;
        for (const TileKey& key : page.value()) {
            if (!key.isPreview() && !m_visible.contains(key))
                doomed.append(key);
        }
    }
    for (const TileKey& key : doomed)
        remove(key);
}

void TileCache::remove(const TileKey& key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    m_bytes -= it->bytes;
    m_entries.erase(it);
    auto page = m_byPage.find(key.page);
    if (page != m_byPage.end()) {
        page->removeOne(key);
        if (page->isEmpty())
            m_byPage.erase(page);
    }
}

void TileCache::evict() {
    if (m_bytes <= m_budget)
        return;
    // Only non-visible entries are candidates. For example, with ticks 3, 7 and 5, tick 3 goes
    // first, then 5, then 7, stopping as soon as the total fits. If the visible tiles alone exceed
    // the budget, the loop runs out with the total still above it.
    std::vector<std::pair<quint64, TileKey>> candidates;
    candidates.reserve(m_entries.size());
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!m_visible.contains(it.key()))
            candidates.emplace_back(it->lastUse, it.key());
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [tick, key] : candidates) {
        if (m_bytes <= m_budget)
            break;
        remove(key);
    }
}
