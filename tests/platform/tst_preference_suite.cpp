#include "TestEnvironment.h"
#include "platform/PreferenceSuite.h"
#include "platform/PreferenceSuiteChanges.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

class TestPreferenceSuite : public QObject {
    Q_OBJECT
private slots:
    void roundTripsBytesUnderFlatKeys_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("feature key") << "feature.folvix-pdf.recent-documents-v1" << QByteArray("[1,2]");
        QTest::newRow("slash and percent") << "a/b%c\\d" << QByteArray("{\"x\":\"中文\"}");
        QTest::newRow("empty value") << "k" << QByteArray();
    }
    void roundTripsBytesUnderFlatKeys() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        suite->setData(key, value);
        QCOMPARE(suite->data(key), std::optional<QByteArray>(value)); // at once
        suite->sync();
        auto reopened = env.openSuite(QStringLiteral("org.example.feature.folvix-pdf"));
        QCOMPARE(reopened->data(key), std::optional<QByteArray>(value));
        reopened->remove(key);
        QCOMPARE(reopened->data(key), std::nullopt);
        reopened->sync();
        QCOMPARE(suite->data(key), std::nullopt);
    }

    void fileLivesUnderXdgConfigHome() {
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("s.feature.f"));
        suite->setData(QStringLiteral("k"), "v");
        QTRY_VERIFY(QFile::exists(env.filePath(QStringLiteral("config/s.feature.f.conf"))));
    }

    void seesWritesOfAnotherInstance() {
        TestEnvironment env;
        auto a = env.openSuite(QStringLiteral("shared"));
        auto b = env.openSuite(QStringLiteral("shared"));
        a->setData(QStringLiteral("k"), "1");
        QTRY_COMPARE(b->data(QStringLiteral("k")), std::optional<QByteArray>("1"));
        b->setData(QStringLiteral("k"), "2");
        QTRY_COMPARE(a->data(QStringLiteral("k")), std::optional<QByteArray>("2"));
    }

    // Writes through the suite are announced by key, in a later turn; a
    // version of the file another instance wrote is announced as a file
    // change, the suite's own versions are not.
    void announcesWritesAndForeignVersions() {
        TestEnvironment env;
        auto mine = env.openSuite(QStringLiteral("watched"));
        auto theirs = env.openSuite(QStringLiteral("watched"));
        mine->setData(QStringLiteral("first"), "1"); // the folder exists from here on
        mine->sync();
        QSignalSpy written(&mine->changes(), &PreferenceSuiteChanges::valueWritten);
        QSignalSpy foreign(&mine->changes(), &PreferenceSuiteChanges::fileChanged);

        mine->setData(QStringLiteral("k"), "a");
        mine->setData(QStringLiteral("k"), "b");
        QCOMPARE(written.count(), 0); // never from inside the write
        QTRY_COMPARE(written.count(), 1);
        QCOMPARE(written.at(0).at(0).toString(), QStringLiteral("k"));
        mine->sync();

        for (int round = 1; round <= 3; ++round) {
            theirs->setData(QStringLiteral("other"), QByteArray::number(round));
            theirs->sync();
            QTRY_COMPARE(foreign.count(), round);
            QCOMPARE(mine->data(QStringLiteral("other")), std::optional(QByteArray::number(round)));
            // Our own version in between is not announced as foreign.
            mine->setData(QStringLiteral("k"), QByteArray::number(round));
            mine->sync();
        }
        QTRY_COMPARE(written.count(), 4);
    }

    // Written behind: visible in the same store at once, in the file moments
    // later, never overtaken by an older value, and never lost on exit.
    void writesBehindInOrder() {
        TestEnvironment env;
        const QString k = QStringLiteral("k");
        auto suite = env.openSuite(QStringLiteral("behind"));
        auto other = env.openSuite(QStringLiteral("behind"));
        for (int i = 0; i < 50; ++i)
            suite->setDataSoon(k, QByteArray::number(i));
        QCOMPARE(suite->data(k), std::optional<QByteArray>("49"));
        QTRY_COMPARE(other->data(k), std::optional<QByteArray>("49"));

        suite->setDataSoon(k, "soon");
        suite->setData(QStringLiteral("j"), "now");
        suite->remove(QStringLiteral("j"));
        suite->setData(QStringLiteral("i"), "after");
        QCOMPARE(suite->data(QStringLiteral("j")), std::nullopt);
        suite->sync();
        QCOMPARE(other->data(k), std::optional<QByteArray>("soon"));
        QCOMPARE(other->data(QStringLiteral("j")), std::nullopt);
        QCOMPARE(other->data(QStringLiteral("i")), std::optional<QByteArray>("after"));

        other->setData(k, "from another store");
        other->sync();
        QCOMPARE(suite->data(k), std::optional<QByteArray>("from another store"));

        suite->setDataSoon(k, "last");
        suite.reset(); // the store writes what is pending before it goes
        QCOMPARE(env.openSuite(QStringLiteral("behind"))->data(k), std::optional<QByteArray>("last"));
    }

    // No write waits for the file: with QSettings' lock file held by someone
    // else, setData() and remove() return at once and the values read back at
    // once; the file gets them, in order, once the lock is free.
    void writesNeverWaitForTheFile() {
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("locked"));
        auto other = env.openSuite(QStringLiteral("locked"));
        suite->setData(QStringLiteral("old"), "1");
        suite->sync();

        std::mutex mutex;
        std::condition_variable released;
        bool locked = false;
        bool release = false;
        std::thread holder([&] {
            QLockFile lock(suite->filePath() + QStringLiteral(".lock"));
            lock.setStaleLockTime(0);
            const bool ok = lock.lock();
            std::unique_lock guard(mutex);
            locked = ok;
            released.notify_all();
            released.wait_for(guard, std::chrono::seconds(20), [&] { return release; });
        });
        {
            std::unique_lock guard(mutex);
            released.wait(guard, [&] { return locked; });
        }
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < 20; ++i)
            suite->setData(QStringLiteral("k"), QByteArray::number(i));
        suite->remove(QStringLiteral("old"));
        QVERIFY2(timer.elapsed() < 1000, "a write waited for the file");
        QCOMPARE(suite->data(QStringLiteral("k")), std::optional<QByteArray>("19"));
        QCOMPARE(suite->data(QStringLiteral("old")), std::nullopt);
        // What the other instance reads meanwhile is not checked: the lock is
        // held by a thread of this same process, and whether QSettings' own
        // lock attempt waits for it then (rather than treating it as stale) is
        // up to Qt; it sometimes does not. What this store promises is above
        // and below: the caller never waits, and the file gets every change.
        {
            std::lock_guard guard(mutex);
            release = true;
        }
        released.notify_all();
        holder.join();
        // The removal was queued after the last write and may land in a later batch.
        QTRY_COMPARE(other->data(QStringLiteral("k")), std::optional<QByteArray>("19"));
        QTRY_COMPARE(other->data(QStringLiteral("old")), std::nullopt);
    }

    // Reading costs a stat while the file is unchanged, however often one
    // reads or writes; a change by someone else is read once.
    void readsTheFileOnlyWhenItChanged() {
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("cached"));
        suite->setData(QStringLiteral("big"), QByteArray(200000, 'x'));
        suite->sync();
        const quint64 reads = suite->fileReadCount();
        for (int i = 0; i < 200; ++i) {
            suite->setData(QStringLiteral("k"), QByteArray::number(i));
            QCOMPARE(suite->data(QStringLiteral("big"))->size(), 200000);
        }
        suite->sync();
        const quint64 afterSync = suite->fileReadCount(); // sync() reads once
        QVERIFY(afterSync - reads <= 1);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(suite->data(QStringLiteral("k")), std::optional<QByteArray>("199"));
        QCOMPARE(suite->fileReadCount(), afterSync);

        auto other = env.openSuite(QStringLiteral("cached"));
        other->setData(QStringLiteral("k"), "theirs");
        other->sync();
        QCOMPARE(suite->data(QStringLiteral("k")), std::optional<QByteArray>("theirs"));
        QCOMPARE(suite->data(QStringLiteral("big"))->size(), 200000);
        QCOMPARE(suite->fileReadCount(), afterSync + 1);
    }

    // A file with a format error (a section header without "]") reads as
    // every value that can be read around the fault, and the first write
    // keeps the broken version's bytes beside the file before replacing it,
    // once: later writes and later reads leave the backup alone.
    void brokenFileKeepsItsValuesAndItsBytes_data() {
        // `from` replaced by `to` in a file the store wrote; no `from`: appended.
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("general header without ]") << QByteArray("[General]\n") << QByteArray("[General\n");
        QTest::newRow("header without ] before the values")
            << QByteArray("[General]\n") << QByteArray("[Notes\n[General]\n");
        QTest::newRow("header without ] after the values") << QByteArray() << QByteArray("[Half\nx=1\n");
        QTest::newRow("line without =") << QByteArray() << QByteArray("stray words\n");
    }
    void brokenFileKeepsItsValuesAndItsBytes() {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        TestEnvironment env;
        const QString suiteName = QStringLiteral("org.example.feature.folvix-pdf");
        const QString recent = QStringLiteral("feature.folvix-pdf.recent-documents-v1");
        const QString ledger = QStringLiteral("feature.folvix-pdf.reading-positions-v1");
        const QByteArray list = R"([{"path":"/d/a.pdf","displayName":"a","openedAt":1}])";
        const QByteArray positions = R"({"pageIndexByPath":{"/d/a.pdf":11}})";
        const QString path = PreferenceSuite::filePathForSuite(suiteName);
        {
            auto suite = env.openSuite(suiteName);
            suite->setData(recent, list);
            suite->setData(ledger, positions);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray broken = file.readAll();
        file.close();
        if (from.isEmpty()) {
            broken.append(to);
        } else {
            QVERIFY(broken.contains(from));
            broken.replace(from, to);
        }
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
        file.close();

        auto suite = env.openSuite(suiteName);
        QCOMPARE(suite->data(recent), std::optional(list));
        QCOMPARE(suite->data(ledger), std::optional(positions));
        const QByteArray newer = R"([{"path":"/d/b.pdf","displayName":"b","openedAt":2}])";
        suite->setData(recent, newer);
        suite->sync();
        QCOMPARE(suite->data(recent), std::optional(newer));
        QCOMPARE(suite->data(ledger), std::optional(positions));

        const QString backup = PreferenceSuite::unreadableBackupPath(path);
        QFile kept(backup);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        kept.close();
        QCOMPARE(kept.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        auto reopened = env.openSuite(suiteName);
        QCOMPARE(reopened->data(recent), std::optional(newer));
        QCOMPARE(reopened->data(ledger), std::optional(positions));

        // The repaired file parses: further writes make no further backup.
        suite->setData(ledger, R"({"pageIndexByPath":{}})");
        suite->sync();
        QVERIFY(!QFile::exists(PreferenceSuite::unreadableBackupPath(path, 2)));

        // Broken again, differently: that version is kept too, the first stays.
        QVERIFY(file.open(QIODevice::Append));
        file.write("[Again\n");
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray brokenAgain = file.readAll();
        file.close();
        auto third = env.openSuite(suiteName);
        QCOMPARE(third->data(recent), std::optional(newer));
        third->setData(recent, list);
        third->sync();
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        kept.close();
        QFile second(PreferenceSuite::unreadableBackupPath(path, 2));
        QVERIFY(second.open(QIODevice::ReadOnly));
        QCOMPARE(second.readAll(), brokenAgain);
    }

    void garbageFileReadsAsAbsent() {
        TestEnvironment env;
        QFile f(PreferenceSuite::filePathForSuite(QStringLiteral("broken")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\x00\xff[[[\n=\n@ByteArray(", 20);
        f.close();
        auto suite = env.openSuite(QStringLiteral("broken"));
        QCOMPARE(suite->data(QStringLiteral("k")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestPreferenceSuite)
#include "tst_preference_suite.moc"
