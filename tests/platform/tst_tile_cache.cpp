/*
 * Exercises TileCache, a byte-budgeted store of tile images keyed by TileKey. The tests cover
 * least-recently-used eviction past the budget, and setVisible pinning the tiles on screen against
 * eviction. They also cover dropTilesOutside for a page range, which keeps previews and visible
 * tiles, and the per-page key index. TileKey is checked as a hashable value type. Every tile is a
 * 512 x 512 white RGB32 image, so each costs the same number of bytes and budgets can be written
 * as counts of tiles.
 */
#include "platform/view/TileCache.h"

#include <QtTest>

class TstTileCache : public QObject {
    Q_OBJECT

private slots:
    void evictsLeastRecentlyUsedBeyondBudget();
    void neverEvictsVisibleTiles();
    void dropsTilesOfFarPages();
    void keysAreValues();
};

static QImage tile(int side = 512) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Column x becomes a 512-pixel-wide rect starting at x * 512, so keys on one page differ only by
// their rect; the scale goes through scaleKeyFor as the cache's own keys do.
static TileKey key(int page, int x, double scale = 1.0) {
    return TileKey{page, TileKey::scaleKeyFor(scale), 0, QRect(x * 512, 0, 512, 512), 100};
}

void TstTileCache::evictsLeastRecentlyUsedBeyondBudget() {
    const qint64 one = tile().sizeInBytes();
    // The budget is exactly three tiles, so the fourth insert at 64 must push one out.
    TileCache cache(3 * one);
    QCOMPARE(TileCache().byteBudget(), 160ll * 1024 * 1024);
    cache.insert(key(0, 0), tile());
    cache.insert(key(0, 1), tile());
    cache.insert(key(0, 2), tile());
    // find counts as a use, so (0, 1) becomes the oldest entry and is the one evicted when (1, 0)
    // arrives.
    QVERIFY(cache.find(key(0, 0))); // now the most recent
    cache.insert(key(1, 0), tile());
    QCOMPARE(cache.count(), 3);
    QVERIFY(cache.byteSize() <= cache.byteBudget());
    QVERIFY(!cache.contains(key(0, 1))); // the oldest went
    QVERIFY(cache.contains(key(0, 0)));
    QCOMPARE(cache.keysForPage(0).size(), 2);
    // Re-inserting an existing key replaces its image: still three tiles and 3 * one bytes, not
    // four.
    cache.insert(key(0, 2), tile()); // replacing does not double count
    QCOMPARE(cache.byteSize(), 3 * one);
    cache.clear();
    QCOMPARE(cache.byteSize(), 0);
    QVERIFY(cache.keysForPage(0).isEmpty());
}

void TstTileCache::neverEvictsVisibleTiles() {
    const qint64 one = tile().sizeInBytes();
    // The budget is two tiles but three are visible; visible tiles stay past the budget, so the
    // non-visible (5, 0) cannot stay.
    TileCache cache(2 * one);
    QSet<TileKey> visible{key(0, 0), key(0, 1), key(0, 2)};
    cache.setVisible(visible);
    for (const TileKey& k : visible)
        cache.insert(k, tile());
    cache.insert(key(5, 0), tile());
    for (const TileKey& k : visible)
        QVERIFY(cache.contains(k));
    QVERIFY(!cache.contains(key(5, 0)));
    // Unpinning lets the cache trim back under its budget.
    cache.setVisible({});
    QVERIFY(cache.byteSize() <= 2 * one);
}

void TstTileCache::dropsTilesOfFarPages() {
    TileCache cache;
    const TileKey preview{9, TileKey::kPreviewScaleKey, 0, QRect(), 0};
    const TileKey visibleFar = key(40, 0);
    for (int page : {1, 5, 6, 7, 9, 12})
        cache.insert(key(page, 0), tile());
    cache.insert(preview, tile(64));
    cache.insert(visibleFar, tile());
    cache.setVisible({visibleFar});
    // Pages 1, 9 and 12 go. Left are 5, 6 and 7, the 64-pixel preview of page 9 and the visible
    // tile of page 40, which gives the four full tiles plus one preview counted at 109.
    cache.dropTilesOutside(5, 7);
    for (int page : {5, 6, 7})
        QVERIFY(cache.contains(key(page, 0)));
    for (int page : {1, 9, 12})
        QVERIFY(!cache.contains(key(page, 0)));
    QVERIFY(cache.contains(preview));    // previews stay as stand-ins
    QVERIFY(cache.contains(visibleFar)); // what is on screen stays
    QVERIFY(cache.keysForPage(12).isEmpty());
    QCOMPARE(cache.byteSize(), 4 * tile().sizeInBytes() + tile(64).sizeInBytes());
}

void TstTileCache::keysAreValues() {
    QCOMPARE(key(3, 1, 2.0), key(3, 1, 2.0));
    QVERIFY(!(key(3, 1, 2.0) == key(3, 1, 2.5)));
    // scaleKeyFor quantises the scale: a 1e-9 difference maps to the same key, while 1e-4 does
    // not.
    QCOMPARE(TileKey::scaleKeyFor(1.0), TileKey::scaleKeyFor(1.0 + 1e-9));
    QVERIFY(TileKey::scaleKeyFor(1.0) != TileKey::scaleKeyFor(1.0001));
    QCOMPARE(qHash(key(3, 1)), qHash(key(3, 1)));
    TileKey rotated = key(3, 1);
    rotated.rotation = 90;
    QVERIFY(!(rotated == key(3, 1)));
}

QTEST_GUILESS_MAIN(TstTileCache)
#include "tst_tile_cache.moc"
