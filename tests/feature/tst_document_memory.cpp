// The viewer's memory of documents against a real preference file: stored
// values with bad parts, recent entries whose file went away or whose inode was
// reused, and the reading-position ledger kept in memory between page changes.

#include "EventLoopPauseMeter.h"
#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "feature/memory/ReadingPositionLedger.h"
#include "feature/memory/RecentPDFDocument.h"
#include "feature/viewer/PDFReadingPositions.h"
#include "feature/ui/PDFRecentMenu.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/PreferenceSuite.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>

namespace {

using PageMap = QHash<QString, qint64>;

// Remembers on which threads bookmarks were resolved.
class ThreadRecordingFileAccess : public FileAccess {
public:
    std::optional<ResolvedFileBookmark> resolveBookmarkData(const QByteArray& data) const override {
        resolvedOnMainThread.store(QThread::currentThread() == qApp->thread());
        ++resolutions;
        return FileAccess::resolveBookmarkData(data);
    }
    mutable std::atomic_bool resolvedOnMainThread{false};
    mutable std::atomic_int resolutions{0};
};

std::optional<PageMap> storedPositions(PreferenceSuite& suite) {
    const auto bytes = suite.data(ViewerHarness::readingKey());
    if (!bytes)
        return std::nullopt;
    const auto ledger = ReadingPositionLedger::decode(*bytes);
    return ledger ? std::optional(ledger->pageIndexByPath) : std::nullopt;
}

QStringList pathsOf(const QList<RecentPDFDocument>& list) {
    QStringList paths;
    for (const RecentPDFDocument& entry : list)
        paths.append(entry.path);
    return paths;
}

QStringList storedRecentPaths(PreferenceSuite& suite) {
    const auto bytes = suite.data(ViewerHarness::recentKey());
    const auto list = bytes ? RecentPDFDocument::decodeList(*bytes) : std::nullopt;
    return list ? pathsOf(*list) : QStringList();
}

// The paths a recent-documents menu lists when it is opened.
QStringList menuPaths(PDFRecentMenu& button) {
    emit button.menu()->aboutToShow();
    QStringList paths;
    for (const QAction* item : button.menu()->actions())
        paths.append(item->data().toString());
    return paths;
}

} // namespace

class TestDocumentMemory : public QObject {
    Q_OBJECT
private slots:
    // A stored ledger with a bad part: the good entries survive the next page
    // change, and the stored value is kept once under the backup key.
    void badLedgerValuesCostOnlyThemselves_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<PageMap>("kept");
        QTest::newRow("one text value among integers")
            << QByteArray(R"({"pageIndexByPath":{"/d/a.pdf":4,"/d/b.pdf":"7","/d/c.pdf":9}})")
            << PageMap{{"/d/a.pdf", 4}, {"/d/c.pdf", 9}};
        QTest::newRow("a fraction") << QByteArray(R"({"pageIndexByPath":{"/d/a.pdf":2.5,"/d/c.pdf":1}})")
                                    << PageMap{{"/d/c.pdf", 1}};
        QTest::newRow("not JSON at all") << QByteArray("\x01not json") << PageMap{};
        QTest::newRow("member missing") << QByteArray(R"({"positions":{"/d/a.pdf":1}})") << PageMap{};
    }
    void badLedgerValuesCostOnlyThemselves() {
        QFETCH(QByteArray, stored);
        QFETCH(PageMap, kept);
        ViewerHarness h;
        const QString path = h.file(QStringLiteral("five.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 5));
        h.suite->setData(ViewerHarness::readingKey(), stored);
        auto model = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*model, path));
        model->goToPage(3);
        QTRY_COMPARE(model->pageIndex(), 2);

        PageMap expected = kept;
        expected.insert(path, 2);
        QTRY_COMPARE(storedPositions(*h.suite), std::optional(expected));
        const QString backupKey = ViewerHarness::readingKey() + PDFViewerModel::unreadableBackupKeySuffix();
        QCOMPARE(h.suite->data(backupKey), std::optional(stored));

        // Positions keep being saved, and the backup is made once only.
        model->goToPage(5);
        QTRY_COMPARE(model->pageIndex(), 4);
        expected.insert(path, 4);
        QTRY_COMPARE(storedPositions(*h.suite), std::optional(expected));
        h.suite->setData(ViewerHarness::readingKey(), QByteArray("garbage again"));
        auto second = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*second, path));
        second->goToPage(2);
        QTRY_COMPARE(second->pageIndex(), 1);
        QTRY_COMPARE(storedPositions(*h.suite), std::optional(PageMap{{path, 1}}));
        QCOMPARE(h.suite->data(backupKey), std::optional(stored));
    }

    // One bad recent entry costs only itself; the stored value is backed up once.
    void badRecentEntriesCostOnlyThemselves() {
        ViewerHarness h;
        const QString path = h.file(QStringLiteral("plan.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 2));
        const QByteArray stored =
            R"([{"path":"/d/kept.pdf","displayName":"kept","openedAt":10},)"
            R"({"path":"/d/bad.pdf","displayName":"bad"},)"
            R"({"path":"/d/also.pdf","displayName":"also","openedAt":5}])";
        h.suite->setData(ViewerHarness::recentKey(), stored);
        auto model = h.makeModel();
        QCOMPARE(model->recentDocuments().size(), 2);
        QVERIFY(ViewerHarness::openAndWait(*model, path));
        const auto list = RecentPDFDocument::decodeList(*h.suite->data(ViewerHarness::recentKey()));
        QVERIFY(list);
        QStringList paths;
        for (const RecentPDFDocument& entry : *list)
            paths.append(entry.path);
        QCOMPARE(paths, (QStringList{path, "/d/kept.pdf", "/d/also.pdf"}));
        QCOMPARE(h.suite->data(ViewerHarness::recentKey() + PDFViewerModel::unreadableBackupKeySuffix()),
                 std::optional(stored));
    }

    // A preference file with a section header without "]": the recent list and
    // the reading positions around the fault are still read, so opening a
    // document adds to them instead of replacing them with one entry; the
    // file's bytes are kept beside it before it is rewritten.
    void brokenPreferenceFileLosesNothing() {
        ViewerHarness h;
        const QString path = h.file(QStringLiteral("plan.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 4));
        h.suite->setData(ViewerHarness::recentKey(),
                         R"([{"path":"/d/kept.pdf","displayName":"kept","openedAt":10}])");
        h.suite->setData(ViewerHarness::readingKey(), R"({"pageIndexByPath":{"/d/kept.pdf":7}})");
        h.suite->sync();
        QFile file(h.suite->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray broken = file.readAll();
        file.close();
        QVERIFY(broken.contains("[General]\n"));
        broken.replace("[General]\n", "[General\n");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        file.close();

        auto suite = std::make_shared<PreferenceSuite>(h.suite->suiteName(), h.suite->filePath());
        h.suite = suite;
        auto model = h.makeModel();
        QCOMPARE(model->recentDocuments().size(), 1);
        QVERIFY(ViewerHarness::openAndWait(*model, path));
        model->goToPage(3);
        QTRY_COMPARE(model->pageIndex(), 2);
        suite->sync();

        PreferenceSuite reread(suite->suiteName(), suite->filePath());
        const auto list = RecentPDFDocument::decodeList(reread.data(ViewerHarness::recentKey()).value_or(""));
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(1).path, QStringLiteral("/d/kept.pdf"));
        QCOMPARE(storedPositions(reread), std::optional(PageMap{{"/d/kept.pdf", 7}, {path, 2}}));
        QFile kept(PreferenceSuite::unreadableBackupPath(suite->filePath()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
    }

    // Picking an entry whose file is gone while another file took its inode
    // number: nothing opens, the entry goes, the user is told.
    void entryOfAFileGoneIsRemovedEvenWhenItsInodeIsReused() {
        ViewerHarness h;
        const QString a = h.file(QStringLiteral("A.pdf"));
        const QString b = h.file(QStringLiteral("B.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(a, 3));
        auto model = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*model, a));
        model->closeDocument();
        RecentPDFDocument entry = model->recentDocuments().constFirst();
        QVERIFY(entry.bookmarkData);

        // A is deleted and B takes its inode number: staged by pointing the
        // record at B's inode, as ext4 does when it reuses the number at once.
        QVERIFY(QFile::remove(a));
        QVERIFY(PdfFixtures::writeTextPages(b, 4));
        const QByteArray header("folvix-bookmark-1\n");
        QJsonObject record = QJsonDocument::fromJson(entry.bookmarkData->mid(header.size())).object();
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(b).constData(), &st) == 0);
        record.insert("inode", QString::number(quint64(st.st_ino)));
        entry.bookmarkData = header + QJsonDocument(record).toJson(QJsonDocument::Compact);

        const int beeps = h.alert->beeps;
        model->openRecentDocument(entry);
        QTRY_COMPARE(model->statusText(), PDFViewerTexts::fileMissing());
        QVERIFY(!model->isOpening());
        QCOMPARE(model->fileURL(), QUrl());
        QCOMPARE(h.alert->beeps, beeps + 1);
        QVERIFY(model->recentDocuments().isEmpty());
    }

    // A file renamed in its folder is found by the folder search, which runs
    // off the main thread; a file still at its path opens without one.
    void folderSearchRunsOffTheMainThread() {
        ViewerHarness h;
        auto files = std::make_shared<ThreadRecordingFileAccess>();
        h.files = files;
        const QString plan = h.file(QStringLiteral("plan.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(plan, 3));
        auto model = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*model, plan));
        model->closeDocument();
        const RecentPDFDocument entry = model->recentDocuments().constFirst();

        model->openRecentDocument(entry);
        QVERIFY(ViewerHarness::waitUntilIdle(*model));
        QTRY_COMPARE(model->fileURL(), QUrl::fromLocalFile(plan));
        QVERIFY(files->resolvedOnMainThread); // at its path: a stat, no search
        model->closeDocument();

        const QString moved = h.file(QStringLiteral("plan v2.pdf"));
        QVERIFY(QFile::rename(plan, moved));
        const int before = files->resolutions;
        model->openRecentDocument(entry);
        QTRY_COMPARE(model->fileURL(), QUrl::fromLocalFile(moved));
        QVERIFY(files->resolutions > before);
        QVERIFY(!files->resolvedOnMainThread);
    }

    // Every window of one application shares one decoded ledger: opening a
    // document and turning pages in two windows never decode the stored
    // ledger on the main thread, not even right after the other window wrote
    // it; the one decode runs on the gate and bounds the ledger.
    void oneLedgerServesEveryWindow() {
        ViewerHarness h;
        const QString a = h.file(QStringLiteral("a.pdf"));
        const QString b = h.file(QStringLiteral("b.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(a, 6));
        QVERIFY(PdfFixtures::writeTextPages(b, 6));
        ReadingPositionLedger stored;
        for (int i = 0; i < 50000; ++i)
            stored.pageIndexByPath.insert(QStringLiteral("/gone/%1.pdf").arg(i), 1 + i % 9);
        stored.pageIndexByPath.insert(a, 2);
        stored.pageIndexByPath.insert(b, 4);
        h.suite->setData(ViewerHarness::readingKey(), stored.encode());
        h.suite->sync();
        h.readingPositions = std::make_shared<PDFReadingPositions>(h.suite, ViewerHarness::readingKey(), h.engine);
        auto first = h.makeModel();
        auto second = h.makeModel();

        EventLoopPauseMeter meter;
        meter.start();
        QVERIFY(ViewerHarness::openAndWait(*first, a));
        QCOMPARE(first->pageIndex(), 2);
        first->goToPage(5);
        QTRY_COMPARE(first->pageIndex(), 4);
        QVERIFY(ViewerHarness::openAndWait(*second, b));
        QCOMPARE(second->pageIndex(), 4);
        second->goToPage(2);
        QTRY_COMPARE(second->pageIndex(), 1);
        first->goToPage(6);
        QTRY_COMPARE(first->pageIndex(), 5);
        QVERIFY(ViewerHarness::openAndWait(*second, a)); // the other window's latest entry
        QCOMPARE(second->pageIndex(), 5);
        meter.stop();

        QCOMPARE(h.readingPositions->decodeCount(), 1);
        // Decoding 50,000 entries alone takes tens of milliseconds of one turn.
        QVERIFY2(meter.longestCpu() < 25.0, qPrintable(QString::number(meter.longestCpu())));
        const auto positions = storedPositions(*h.suite);
        QVERIFY(positions);
        QCOMPARE(positions->size(), PDFReadingPositions::kMaximumEntries);
        QCOMPARE(positions->value(a), 5);
        QCOMPARE(positions->value(b), 1);
    }

    // Over the bound, entries at the first page go first, then those of files
    // that are gone, then the last in path order; never below the bound.
    void prunesToTheBound_data() {
        QTest::addColumn<PageMap>("stored");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<int>("bound");
        QTest::addColumn<PageMap>("kept");
        const PageMap four{{"/a", 1}, {"/b", 0}, {"/c", 3}, {"/d", 4}};
        QTest::newRow("within the bound") << four << QStringList{} << 4 << four;
        QTest::newRow("first pages go first")
            << four << QStringList{} << 3 << PageMap{{"/a", 1}, {"/c", 3}, {"/d", 4}};
        QTest::newRow("all first pages go, even under the bound")
            << PageMap{{"/a", 0}, {"/b", 0}, {"/c", 3}} << QStringList{} << 2 << PageMap{{"/c", 3}};
        QTest::newRow("then files that are gone")
            << four << QStringList{"/a", "/d"} << 2 << PageMap{{"/a", 1}, {"/d", 4}};
        QTest::newRow("gone files only as far as needed")
            << four << QStringList{"/d"} << 2 << PageMap{{"/c", 3}, {"/d", 4}};
        QTest::newRow("then the end of the path order")
            << four << QStringList{"/a", "/c", "/d"} << 2 << PageMap{{"/a", 1}, {"/c", 3}};
    }
    void prunesToTheBound() {
        QFETCH(PageMap, stored);
        QFETCH(QStringList, existing);
        QFETCH(int, bound);
        QFETCH(PageMap, kept);
        ReadingPositionLedger ledger{stored};
        PDFReadingPositions::prune(ledger, bound, [&](const QString& path) { return existing.contains(path); });
        QCOMPARE(ledger.pageIndexByPath, kept);
    }

    // Two windows of one application: each window's recent list (and menu)
    // follows what the other stores, and an open in either keeps the other's
    // entries.
    void otherWindowsFollowTheStoredRecentList() {
        ViewerHarness h;
        QStringList paths;
        for (const char* name : {"first.pdf", "second.pdf", "third.pdf"}) {
            paths.append(h.file(QLatin1String(name)));
            QVERIFY(PdfFixtures::writeTextPages(paths.last(), 2));
        }
        auto earlier = h.makeModel();
        auto later = h.makeModel();
        PDFRecentMenu earlierMenu(earlier.get());
        PDFRecentMenu laterMenu(later.get());

        QVERIFY(ViewerHarness::openAndWait(*earlier, paths[0]));
        QVERIFY(ViewerHarness::openAndWait(*later, paths[1]));
        QCOMPARE(storedRecentPaths(*h.suite), (QStringList{paths[1], paths[0]}));
        QTRY_COMPARE(pathsOf(earlier->recentDocuments()), (QStringList{paths[1], paths[0]}));
        QCOMPARE(menuPaths(earlierMenu), (QStringList{paths[1], paths[0]}));

        QVERIFY(ViewerHarness::openAndWait(*earlier, paths[2]));
        QCOMPARE(storedRecentPaths(*h.suite), (QStringList{paths[2], paths[1], paths[0]}));
        QTRY_COMPARE(pathsOf(later->recentDocuments()), (QStringList{paths[2], paths[1], paths[0]}));
        QCOMPARE(menuPaths(laterMenu), (QStringList{paths[2], paths[1], paths[0]}));
    }

    // Another instance writing the same preferences file: the window's list
    // follows the file, and its next open keeps the other instance's entry.
    void anotherInstancesRecentListIsFollowed() {
        ViewerHarness h;
        const QString mine = h.file(QStringLiteral("mine.pdf"));
        const QString next = h.file(QStringLiteral("next.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(mine, 2));
        QVERIFY(PdfFixtures::writeTextPages(next, 2));
        auto model = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*model, mine));
        h.suite->sync();
        QSignalSpy followed(model.get(), &PDFViewerModel::recentDocumentsChanged);
        const QString theirs = QStringLiteral("/elsewhere/theirs.pdf");
        {
            PreferenceSuite other(h.suite->suiteName(), h.suite->filePath());
            auto list = RecentPDFDocument::decodeList(*other.data(ViewerHarness::recentKey()));
            QVERIFY(list);
            RecentPDFDocument entry;
            entry.path = theirs;
            entry.displayName = QStringLiteral("theirs");
            entry.openedAt = QDateTime::currentDateTimeUtc();
            list->prepend(entry);
            other.setData(ViewerHarness::recentKey(), *RecentPDFDocument::encodeList(*list));
        } // written before the other instance goes
        QTRY_COMPARE(pathsOf(model->recentDocuments()), (QStringList{theirs, mine}));
        QCOMPARE(followed.count(), 1);

        QVERIFY(ViewerHarness::openAndWait(*model, next));
        QCOMPARE(storedRecentPaths(*h.suite), (QStringList{next, theirs, mine}));
    }

    // The ledger is kept in memory: page changes do not read the file again,
    // yet an entry another process wrote meanwhile is kept.
    void ledgerIsReadAgainOnlyWhenTheFileChanged() {
        ViewerHarness h;
        const QString path = h.file(QStringLiteral("ten.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 10));
        auto model = h.makeModel();
        QVERIFY(ViewerHarness::openAndWait(*model, path));
        h.suite->sync();
        h.suite->data(ViewerHarness::readingKey()); // the one read after sync()
        const quint64 reads = h.suite->fileReadCount();
        for (int page = 2; page <= 8; ++page) {
            model->goToPage(page);
            QTRY_COMPARE(model->pageIndex(), page - 1);
        }
        QCOMPARE(h.suite->fileReadCount(), reads);

        // Another process adds its entry to the file.
        h.suite->sync();
        {
            PreferenceSuite other(h.suite->suiteName(), h.suite->filePath());
            auto ledger = ReadingPositionLedger::decode(*other.data(ViewerHarness::readingKey()));
            QVERIFY(ledger);
            ledger->pageIndexByPath.insert(QStringLiteral("/elsewhere/other.pdf"), 41);
            other.setData(ViewerHarness::readingKey(), ledger->encode());
        } // written before the store goes
        model->goToPage(3);
        QTRY_COMPARE(model->pageIndex(), 2);
        QTRY_COMPARE(storedPositions(*h.suite),
                     std::optional(PageMap{{path, 2}, {QStringLiteral("/elsewhere/other.pdf"), 41}}));
    }
};

QTEST_MAIN(TestDocumentMemory)
#include "tst_document_memory.moc"
