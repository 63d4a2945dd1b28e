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
// The default budget leaves room, within the viewer's 400 MiB when panning a
// dense drawing at 800 %, for the process itself (~75 MiB with a document
// open), the engine's resource store and the display lists of the pages near
// the view (see MupdfContext.cpp and DisplayListCache.h).
//
// Thread: main thread only (workers hand images over through the scheduler).
class TileCache {
public:
    static constexpr qint64 kDefaultByteBudget = 160ll * 1024 * 1024;

    explicit TileCache(qint64 byteBudget = kDefaultByteBudget);

    qint64 byteBudget() const { return m_budget; }
    void setByteBudget(qint64 bytes);
    qint64 byteSize() const { return m_bytes; }
    int count() const { return int(m_entries.size()); }

    bool contains(const TileKey& key) const { return m_entries.contains(key); }
    // The tile, or nullptr; marks it as recently used.
    const QImage* find(const TileKey& key);
    // The tile, or nullptr, without marking it used.
    const QImage* peek(const TileKey& key) const {
        const auto it = m_entries.constFind(key);
        return it == m_entries.constEnd() ? nullptr : &it->image;
    }
    void insert(const TileKey& key, const QImage& image);
    void clear();

    // Keys protected from eviction (those the last paint needed).
    void setVisible(QSet<TileKey> keys);
    const QSet<TileKey>& visible() const { return m_visible; }

    // Drops the sharp tiles of every page outside first…last (inclusive), except
    // visible ones; page previews stay (they are small and bounded by the
    // budget). A view calls this as it moves on, so tiles of pages it has left
    // do not hold memory until the budget pushes them out.
    void dropTilesOutside(int first, int last);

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
