#pragma once

#include "platform/view/TileKey.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>

// Rendered tiles and page previews, bounded in bytes. Least recently used
// tiles go first; tiles marked visible are never evicted (so the budget may be
// exceeded while the visible set alone is larger than it).
//
// Thread: main thread only (workers hand images over through the scheduler).
class TileCache {
public:
    static constexpr qint64 kDefaultByteBudget = 256ll * 1024 * 1024;

    explicit TileCache(qint64 byteBudget = kDefaultByteBudget);

    qint64 byteBudget() const { return m_budget; }
    void setByteBudget(qint64 bytes);
    qint64 byteSize() const { return m_bytes; }
    int count() const { return int(m_entries.size()); }

    bool contains(const TileKey& key) const { return m_entries.contains(key); }
    // The tile, or nullptr; marks it as recently used.
    const QImage* find(const TileKey& key);
    void insert(const TileKey& key, const QImage& image);
    void clear();

    // Keys protected from eviction (those the last paint needed).
    void setVisible(QSet<TileKey> keys);
    const QSet<TileKey>& visible() const { return m_visible; }

    // Every cached key of `page` (any scale), for painting stand-ins.
    QList<TileKey> keysForPage(int page) const { return m_byPage.value(page); }

private:
    struct Entry {
        QImage image;
        qint64 bytes = 0;
        quint64 lastUse = 0;
    };
    void evict();
    void remove(const TileKey& key);

    qint64 m_budget;
    qint64 m_bytes = 0;
    quint64 m_tick = 0;
    QHash<TileKey, Entry> m_entries;
    QHash<int, QList<TileKey>> m_byPage;
    QSet<TileKey> m_visible;
};
