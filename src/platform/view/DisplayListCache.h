#pragma once

#include "platform/pdf/PdfDisplayList.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class PdfCookie;
class PdfDocument;

// Per-page display lists of one document, built on demand by render workers
// and shared by every tile of the page. Bounded by count and bytes; pages
// inside the "near" ranges (what the views show) are kept first. A build that
// is already running is waited for, never started twice. Builds of pages that
// leave every near range are cancelled through their cookie.
//
// Memory: each list is charged what the engine allocated to record it (see
// PdfDisplayList::byteSize); after every build the oldest lists go until the
// held lists fit both bounds (a single list larger than the byte bound is
// kept alone).
//
// Thread: acquire() on worker threads; everything else from any thread. All
// state is behind one mutex; the build itself runs outside it, and so does
// every free: lists trimmed after a build are dropped by that worker after it
// lets go of the mutex, and reset() hands the lists and the document it
// replaces to the engine's chores thread, so the main thread never frees
// engine memory here and never waits for a free under the mutex.
class DisplayListCache {
public:
    static constexpr int kMaximumLists = 12;
    // Part of the viewer's memory budget (see TileCache.h).
    static constexpr qint64 kMaximumBytes = 96ll * 1024 * 1024;

    ~DisplayListCache();
    // Forgets every list and failure; later acquire() calls for `generation` use `document`.
    void reset(std::shared_ptr<PdfDocument> document, quint64 generation);
    // The page's list, building it if needed. A null list when the generation
    // is stale, the build was cancelled, or the page failed to parse (then it
    // is remembered as failed and not tried again).
    PdfDisplayList acquire(quint64 generation, int page, bool* failed);
    // Ranges of pages (inclusive) that views currently want, per client.
    void setNearRange(int client, int first, int last);
    void cancelAll();
    int count() const;
    // Bytes of the lists held now (never above kMaximumBytes unless one list alone is).
    qint64 byteSize() const;

private:
    bool isNear(int page) const;
    // Moves the lists over the bounds out of the cache (the caller drops them
    // after unlocking).
    void trim(std::vector<PdfDisplayList>* dropped);

    mutable std::mutex m_mutex;
    std::condition_variable m_built;
    std::shared_ptr<PdfDocument> m_document;
    quint64 m_generation = 0;
    quint64 m_tick = 0;
    qint64 m_bytes = 0;
    struct Entry {
        PdfDisplayList list;
        qint64 bytes = 0;
        quint64 lastUse = 0;
    };
    std::map<int, Entry> m_entries;
    std::map<int, std::shared_ptr<PdfCookie>> m_building;
    std::set<int> m_failed;
    std::map<int, std::pair<int, int>> m_near;
};
