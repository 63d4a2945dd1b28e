#include "CorruptPdfs.h"
#include "Sanitizers.h"
#include "PdfFixtures.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

// Every hostile file goes through what the viewer does with a file: load,
// page boxes, a display list, a small tile render and the page text. Each
// file runs on a worker thread under a deadline, so a hang fails the case
// instead of stalling the run; a crash takes the whole test down, naming the
// case in the log.

namespace {

constexpr int kSlowdown = Sanitizers::kSlowdown;

// Per file, for everything below together.
constexpr std::chrono::seconds kBound{10 * kSlowdown};
// Pages probed per file: the first few and the last.
constexpr int kPagesProbed = 3;

// The cookie of the engine call running now, so the watchdog can cancel it.
struct Watch {
    std::mutex mutex;
    std::shared_ptr<PdfCookie> cookie;

    std::shared_ptr<PdfCookie> fresh() {
        std::lock_guard lock(mutex);
        cookie = std::make_shared<PdfCookie>();
        return cookie;
    }
    void cancel() {
        std::lock_guard lock(mutex);
        if (cookie)
            cookie->cancel();
    }
};

bool sideInRange(double v) {
    return v >= PdfGeometry::kMinPageSide && v <= PdfGeometry::kMaxPageSide;
}

// The deferred way a large document is opened: the first page's boxes at
// load, the whole table read and adopted afterwards, then links and a list
// of the last page.
QString probeDeferred(const PdfEngine& engine, const QString& path, Watch* watch) {
    const PdfLoadResult loaded = PdfDocument::load(engine, path, PdfPageTable::Deferred);
    if (!loaded.ok())
        return {};
    PdfDocument& doc = *loaded.document;
    if (doc.pageCount() < 0)
        return QStringLiteral("negative page count (deferred)");
    const std::vector<PdfPageFileValues> table = doc.readPageTable();
    if (!table.empty() && int(table.size()) != doc.pageCount())
        return QStringLiteral("page table of %1 rows for %2 pages").arg(table.size()).arg(doc.pageCount());
    doc.adoptPageTable(table);
    for (int i : {0, doc.pageCount() - 1}) {
        if (i < 0)
            continue;
        (void)doc.links(i);
        (void)doc.buildDisplayList(i, watch->fresh().get());
    }
    return {};
}

// Returns what went wrong (empty when the file was handled soundly).
QString probe(const PdfEngine& engine, const QString& path, Watch* watch, int* pagesOut) {
    const PdfLoadResult loaded = PdfDocument::load(engine, path);
    if (!loaded.ok()) {
        if (loaded.error != PdfLoadError::Unreadable && loaded.error != PdfLoadError::Locked)
            return QStringLiteral("failed load reported without an error");
        return probeDeferred(engine, path, watch);
    }
    PdfDocument& doc = *loaded.document;
    *pagesOut = doc.pageCount();
    if (doc.pageCount() < 0)
        return QStringLiteral("negative page count");
    QList<int> indices;
    for (int i = 0; i < std::min(kPagesProbed, doc.pageCount()); ++i)
        indices.append(i);
    if (doc.pageCount() > kPagesProbed)
        indices.append(doc.pageCount() - 1);
    for (int i : indices) {
        PdfPage* page = doc.page(i);
        if (!page)
            return QStringLiteral("page %1 missing").arg(i);
        for (PdfDisplayBox which : {PdfDisplayBox::Crop, PdfDisplayBox::Media}) {
            const QRectF box = page->boundsForBox(which);
            if (!PdfGeometry::isUsableBox(box) || !sideInRange(box.width()) || !sideInRange(box.height()))
                return QStringLiteral("page %1 has an unusable box").arg(i);
        }
        if (page->rotation() % 90 != 0 || page->rotation() < 0 || page->rotation() >= 360)
            return QStringLiteral("page %1 has rotation %2").arg(i).arg(page->rotation());
        const PdfDisplayList list = doc.buildDisplayList(i, watch->fresh().get());
        if (!list.isNull()) {
            for (int rotation : {0, 90}) {
                const QRect tile(0, 0, 48, 48);
                const QImage image =
                    renderTile(list, PdfDisplayBox::Crop, 0.05, rotation, tile, watch->fresh().get());
                if (!image.isNull() && image.size() != tile.size())
                    return QStringLiteral("page %1 tile has the wrong size").arg(i);
            }
        }
        const QString text = page->text(watch->fresh().get());
        if (!text.isNull() && !text.isEmpty())
            (void)page->rangeOfString(text.left(3), true, PdfTextRange{0, int(text.size())});
        for (const PdfLink& link : doc.links(i)) {
            if (link.kind == PdfLink::Kind::Page && (link.targetPage < 0 || link.targetPage >= doc.pageCount()))
                return QStringLiteral("page %1 links to page %2").arg(i).arg(link.targetPage);
        }
    }
    // One layer toggled, as a click in the layer list does, and the first page drawn again.
    const PdfLayerList layers = doc.layers();
    for (int e = 0; e < layers.entries.size(); ++e) {
        if (layers.entries[e].isToggleable()) {
            doc.setLayerSelected(e, !layers.entries[e].selected);
            if (doc.layers().entries.size() != layers.entries.size())
                return QStringLiteral("the layer list changed its length on a toggle");
            if (doc.pageCount() > 0)
                (void)doc.buildDisplayList(0, watch->fresh().get());
            break;
        }
    }
    return probeDeferred(engine, path, watch);
}

// The process's peak resident memory since the last resetPeakMemory(), in bytes.
qint64 peakMemory() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

class TestCorruptPdfs : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private:
    QTemporaryDir m_dir;
    int m_files = 0;
    int m_loaded = 0;

    QString m_sound; // a sound document opened beside each hostile one

private slots:
    void engineSurvivesHostileFiles_data();
    void engineSurvivesHostileFiles();
    void walksStayWithinBounds_data();
    void walksStayWithinBounds();
    void cleanupTestCase();
};

void TestCorruptPdfs::engineSurvivesHostileFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString source = m_dir.filePath(QStringLiteral("source.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(
        source, 3, PdfFixtures::kA4, [](int i) { return QStringLiteral("第 %1 页 Page text").arg(i + 1); }));
    QFile file(source);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray valid = file.readAll();
    QVERIFY(PdfDocument::load(m_engine, source).ok()); // the mutations start from a sound file
    for (const CorruptPdfs::Case& c : CorruptPdfs::all(valid))
        QTest::newRow(qPrintable(c.name)) << c.bytes;
}

void TestCorruptPdfs::engineSurvivesHostileFiles() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("case.pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    auto watch = std::make_shared<Watch>();
    auto pages = std::make_shared<int>(-1);
    std::packaged_task<QString()> task(
        [this, path, watch, pages] { return probe(m_engine, path, watch.get(), pages.get()); });
    std::future<QString> result = task.get_future();
    std::thread worker(std::move(task));
    if (result.wait_for(kBound) != std::future_status::ready) {
        watch->cancel();
        if (result.wait_for(std::chrono::seconds(10 * kSlowdown)) != std::future_status::ready)
            qFatal("hang: %s did not finish even after cancelling", QTest::currentDataTag());
        worker.join();
        QFAIL("took longer than the bound (finished only when cancelled)");
    }
    worker.join();
    const QString problem = result.get();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    ++m_files;
    if (*pages >= 0)
        ++m_loaded;
}

void TestCorruptPdfs::walksStayWithinBounds_data() {
    QTest::addColumn<QByteArray>("bytes");
    m_sound = m_dir.filePath(QStringLiteral("sound.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(m_sound, 2, PdfFixtures::kA4,
                                        [](int i) { return QStringLiteral("Sound page %1").arg(i + 1); }));
    for (const CorruptPdfs::Case& c : CorruptPdfs::unboundedWalks())
        QTest::newRow(qPrintable(c.name)) << c.bytes;
}

// Each file that once took the engine's own walks minutes or gigabytes: the
// whole probe (load, boxes, lists, renders, text, links, a layer toggle, the
// deferred table) ends well within the 2 s a user waits for a file, its peak
// memory stays far below the viewer's budget, and a sound document opened
// and drawn meanwhile on another thread is not held up.
void TestCorruptPdfs::walksStayWithinBounds() {
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(QStringLiteral("walk.pdf"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    resetPeakMemory();
    const qint64 memoryBefore = peakMemory(); // what is resident now
    auto watch = std::make_shared<Watch>();
    auto pages = std::make_shared<int>(-1);
    QElapsedTimer clock;
    clock.start();
    std::packaged_task<QString()> task(
        [this, path, watch, pages] { return probe(m_engine, path, watch.get(), pages.get()); });
    std::future<QString> result = task.get_future();
    std::thread worker(std::move(task));

    // Meanwhile another document opens and draws.
    QElapsedTimer other;
    other.start();
    const PdfLoadResult sound = PdfDocument::load(m_engine, m_sound);
    QVERIFY(sound.ok());
    const PdfDisplayList list = sound.document->buildDisplayList(0);
    QVERIFY(!list.isNull());
    QVERIFY(!renderTile(list, PdfDisplayBox::Crop, 0.25, 0, QRect(0, 0, 64, 64)).isNull());
    const qint64 otherMs = other.elapsed();

    const auto bound = std::chrono::milliseconds(2000 * kSlowdown);
    if (result.wait_for(bound) != std::future_status::ready) {
        watch->cancel();
        if (result.wait_for(std::chrono::seconds(60 * kSlowdown)) != std::future_status::ready)
            qFatal("hang: %s did not finish even after cancelling", QTest::currentDataTag());
        worker.join();
        QFAIL(qPrintable(QStringLiteral("took %1 ms, over the bound").arg(clock.elapsed())));
    }
    worker.join();
    const qint64 elapsed = clock.elapsed();
    const QString problem = result.get();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    const qint64 grown = peakMemory() - memoryBefore;
    qInfo("%s: %lld ms, peak memory %+.1f MiB, a sound document meanwhile in %lld ms", QTest::currentDataTag(),
          elapsed, grown / 1048576.0, otherMs);
    QVERIFY2(otherMs < 1000 * kSlowdown, qPrintable(QStringLiteral("the sound document took %1 ms").arg(otherMs)));
    QVERIFY2(grown < 150 * 1048576LL * kSlowdown,
             qPrintable(QStringLiteral("peak memory grew by %1 MiB").arg(grown / 1048576.0)));
}

void TestCorruptPdfs::cleanupTestCase() {
    qInfo("%d hostile files handled, %d of them opened (repaired or harmless)", m_files, m_loaded);
}

QTEST_MAIN(TestCorruptPdfs)
#include "tst_corrupt_pdfs.moc"
