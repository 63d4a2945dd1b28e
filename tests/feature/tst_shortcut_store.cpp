/*
 * Tests PDFViewerShortcutStore against a real preference file. It covers loading missing,
 * unreadable, partly malformed, deletion-bearing, clean and repairable documents, then update,
 * reset, resetAll and restoreAllDeleted, and reloads on the restore notification, including one
 * posted from another thread and one posted after the store is gone. Each slot builds its own
 * TestEnvironment, NotificationCenter and suite. fileHolds syncs and reopens the suite so that
 * checks see what reached the file, not only the in-memory value. Two backup keys hold data the
 * store drops: one for documents with deletions and one for unreadable or malformed bytes, each
 * written once and left alone afterwards.
 */
#include "TestEnvironment.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "platform/NotificationCenter.h"
#include "platform/PreferenceSuite.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

using A = PDFViewerShortcutAction;
using Error = PDFViewerShortcutValidationError;

namespace {
const QString suiteName = QStringLiteral("org.folvix.hotkey.feature.folvix-pdf");
const QString storageKey = QStringLiteral("feature.folvix-pdf.shortcut-configuration-v1");
// Receives a document that carried deletedActionIDs, before the store drops them.
const QString backupKey =
    QStringLiteral("feature.folvix-pdf.shortcut-configuration-v1.beforeBuiltInProtectionV2");
// Receives the raw bytes of a document that could not be read, wholly or in part.
const QString unreadableBackupKey =
    QStringLiteral("feature.folvix-pdf.shortcut-configuration-v1.unreadable-backup");

// Builds an expected shortcut from a key string and a raw modifiers value, as the stored JSON
// carries them.
PDFViewerShortcut sc(const QString& key, qint64 modifiers) {
    return PDFViewerShortcut(PDFViewerShortcutKey(key), PDFViewerShortcutModifiers(modifiers));
}
QByteArray json(const char* text) {
    return QByteArray(text).replace('\'', '"');
}
} // namespace

namespace {
// What another reader of the file finds once the store has written its queue.
std::shared_ptr<PreferenceSuite> fileHolds(PreferenceSuite& suite, const TestEnvironment& env) {
    // sync flushes any queued writes first; a fresh suite is returned on each call.
    suite.sync();
    return env.openSuite(suite.suiteName());
}
} // namespace

class TestShortcutStore : public QObject {
    Q_OBJECT
private slots:
    // With nothing stored, the store loads defaults, reports no changes and writes nothing under
    // the key.
    void noStoredValue() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QCOMPARE(store.configuration(), PDFViewerShortcutConfiguration());
        QVERIFY(!store.hasChanges());
        QCOMPARE(suite->data(storageKey), std::nullopt);
    }

    // A document that cannot be read at all is removed; its bytes are kept
    // once under the unreadable-value backup (never under the deletions' one).
    void unreadableDataIsRemovedAndKeptOnce_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QByteArray>>("kept");
        QTest::newRow("not JSON") << QByteArray("\x01garbage") << std::optional(QByteArray("\x01garbage"));
        QTest::newRow("empty bytes") << QByteArray() << std::optional<QByteArray>();
        QTest::newRow("wrong shape") << json("{'overrides':[]}") << std::optional(json("{'overrides':[]}"));
        QTest::newRow("deleted but unreadable") << json("{'overrides':3,'deletedActionIDs':['zoomIn']}")
                                                << std::optional(json("{'overrides':3,'deletedActionIDs':['zoomIn']}"));
    }
    void unreadableDataIsRemovedAndKeptOnce() {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QByteArray>, kept);
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        suite->setData(storageKey, stored);
        PDFViewerShortcutStore store(suite, storageKey, center);
        // In every row the store falls back to defaults, removes the stored key and writes no
        // deletions backup.
        QCOMPARE(store.configuration(), PDFViewerShortcutConfiguration());
        QCOMPARE(fileHolds(*suite, env)->data(storageKey), std::nullopt);
        QCOMPARE(fileHolds(*suite, env)->data(backupKey), std::nullopt);
        QCOMPARE(fileHolds(*suite, env)->data(unreadableBackupKey), kept);
    }

    // One malformed override costs only itself: every other custom shortcut
    // stays, the document is written back without the bad entry, and the
    // bytes as read are kept once (an earlier backup is left alone).
    void malformedOverrideIsDroppedAlone_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QByteArray>>("existingBackup");
        QTest::addColumn<QByteArray>("rewritten");
        // Only zoomIn's entry is bad here; twoGood is what the file must hold after the store
        // drops it.
        const QByteArray fractional =
            json("{'overrides':{'zoomIn':{'key':'i','modifiers':8.5},'zoomOut':{'key':'o','modifiers':10},"
                 "'fitPage':{'key':'p','modifiers':10}}}");
        const QByteArray twoGood = json("{'overrides':{'fitPage':{'key':'p','modifiers':10},"
                                        "'zoomOut':{'key':'o','modifiers':10}}}");
        QTest::newRow("fractional modifiers") << fractional << std::optional<QByteArray>() << twoGood;
        QTest::newRow("fractional modifiers, backup exists")
            << fractional << std::optional(QByteArray("older")) << twoGood;
        // The same result follows from a missing key, a null override or string modifiers in place
        // of fractional ones.
        QTest::newRow("override without key")
            << json("{'overrides':{'nextPage':{'modifiers':10},'zoomOut':{'key':'o','modifiers':10},"
                    "'fitPage':{'key':'p','modifiers':10}}}")
            << std::optional<QByteArray>() << twoGood;
        QTest::newRow("override null")
            << json("{'overrides':{'zoomIn':null,'zoomOut':{'key':'o','modifiers':10},"
                    "'fitPage':{'key':'p','modifiers':10}}}")
            << std::optional<QByteArray>() << twoGood;
        QTest::newRow("string modifiers")
            << json("{'overrides':{'zoomIn':{'key':'i','modifiers':'8'},'zoomOut':{'key':'o','modifiers':10},"
                    "'fitPage':{'key':'p','modifiers':10}}}")
            << std::optional<QByteArray>() << twoGood;
    }
    void malformedOverrideIsDroppedAlone() {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QByteArray>, existingBackup);
        QFETCH(QByteArray, rewritten);
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        suite->setData(storageKey, stored);
        if (existingBackup)
            suite->setData(unreadableBackupKey, *existingBackup);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QCOMPARE(store.configuration().activeShortcut(A::zoomOut), std::optional(sc("o", 10)));
        QCOMPARE(store.configuration().activeShortcut(A::fitPage), std::optional(sc("p", 10)));
        // Once its bad override is dropped, zoomIn falls back to its default; hasChanges stays
        // true because of the two good overrides.
        QCOMPARE(store.configuration().activeShortcut(A::zoomIn), std::optional(sc("=", 2)));
        QVERIFY(store.hasChanges());

        auto reopened = fileHolds(*suite, env);
        // The backup holds the earlier backup when one existed, otherwise the bytes exactly as
        // read.
        QCOMPARE(reopened->data(unreadableBackupKey), std::optional(existingBackup.value_or(stored)));
        QCOMPARE(reopened->data(backupKey), std::nullopt);
        // Both sides are parsed before comparing, so key order and spacing do not matter.
        QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(*reopened->data(storageKey)),
                 PDFViewerShortcutConfiguration::fromJsonData(rewritten));

        // Another bad document later (a restore) leaves the first backup alone.
        suite->setData(storageKey, json("{'overrides':{'zoomIn':{'key':'i','modifiers':1.5}}}"));
        store.reload();
        QCOMPARE(fileHolds(*suite, env)->data(unreadableBackupKey), std::optional(existingBackup.value_or(stored)));
        // The new bad document held only zoomIn's entry, so after the reload nothing is
        // customised.
        QVERIFY(!store.hasChanges());
    }

    void deletionsAreBackedUpOnceAndDropped_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<std::optional<QByteArray>>("existingBackup");
        QTest::addColumn<std::optional<QByteArray>>("rewritten");
        const QByteArray withOverride = json(
            "{ 'deletedActionIDs' : ['zoomIn'], 'overrides':{'zoomOut':{'modifiers':10,'key':'\\u002D'}}}");
        const QByteArray onlyDeletion = json("{'deletedActionIDs':['zoomIn','nextPage']}");
        const auto cleanOverride =
            std::optional(json("{'overrides':{'zoomOut':{'key':'-','modifiers':10}}}"));
        QTest::newRow("no backup yet, override remains")
            << withOverride << std::optional<QByteArray>() << cleanOverride;
        QTest::newRow("backup exists") << withOverride << std::optional(QByteArray("older")) << cleanOverride;
        // With only deletions there is nothing left to store, so the key is removed.
        QTest::newRow("nothing remains")
            << onlyDeletion << std::optional<QByteArray>() << std::optional<QByteArray>();
    }
    void deletionsAreBackedUpOnceAndDropped() {
        QFETCH(QByteArray, stored);
        QFETCH(std::optional<QByteArray>, existingBackup);
        QFETCH(std::optional<QByteArray>, rewritten);
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        suite->setData(storageKey, stored);
        if (existingBackup)
            suite->setData(backupKey, *existingBackup);
        PDFViewerShortcutStore store(suite, storageKey, center);
        // Deletions are ignored on load: none remain, and zoomIn is still active with its default.
        QVERIFY(store.configuration().deletedActionIDs.isEmpty());
        QCOMPARE(store.configuration().activeShortcut(A::zoomIn), std::optional(sc("=", 2)));

        auto reopened = fileHolds(*suite, env);
        QCOMPARE(reopened->data(backupKey), std::optional(existingBackup.value_or(stored)));
        const auto now = reopened->data(storageKey);
        // The key exists afterwards only when overrides remain, and the rewritten text no longer
        // names deletedActionIDs.
        QCOMPARE(now.has_value(), rewritten.has_value());
        if (rewritten) {
            QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(*now),
                     PDFViewerShortcutConfiguration::fromJsonData(*rewritten));
            QVERIFY(!now->contains("deletedActionIDs"));
        }
        // A second load leaves the first backup alone.
        suite->setData(storageKey, json("{'deletedActionIDs':['fitPage']}"));
        store.reload();
        QCOMPARE(reopened->data(backupKey), std::optional(existingBackup.value_or(stored)));
    }

    void cleanDocumentIsNotRewritten() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        // Valid but not in the encoder's own spelling: any rewrite would show.
        const QByteArray stored =
            json("{ 'overrides' : { 'zoomIn' : { 'modifiers' : 10, 'key' : '=' } }, 'x':1 }");
        suite->setData(storageKey, stored);
        PDFViewerShortcutStore store(suite, storageKey, center);
        // The override with modifiers 10 is active, and the bytes stay identical, extra field and
        // spacing included.
        QCOMPARE(store.configuration().activeShortcut(A::zoomIn), std::optional(sc("=", 10)));
        QCOMPARE(fileHolds(*suite, env)->data(storageKey), std::optional(stored));
    }

    void repairedDocumentIsWrittenBack() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        suite->setData(storageKey,
                       json("{'overrides':{'fitPage':{'key':'q','modifiers':8},'zoomIn':{'key':'[',"
                            "'modifiers':2},'bogus':{'key':'b','modifiers':8}}}"));
        PDFViewerShortcutStore store(suite, storageKey, center);
        PDFViewerShortcutConfiguration expected;
        // The expected result keeps zoomIn's override and records previousPage as explicitly
        // unassigned. It has neither the fitPage entry nor the unknown "bogus" id, and this
        // repaired form is also what reaches the file.
        expected.overrides = {{"zoomIn", sc("[", 2)}, {"previousPage", PDFViewerShortcut::unassigned()}};
        QCOMPARE(store.configuration(), expected);
        QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(*fileHolds(*suite, env)->data(storageKey)),
                 std::optional(expected));
    }

    void updatePersistsAndNotifiesAroundTheAssignment() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QList<PDFViewerShortcutConfiguration> seenBefore;
        QList<PDFViewerShortcutConfiguration> seenAfter;
        // configurationWillChange must fire while the old configuration is still current, and
        // configurationChanged after the assignment.
        connect(&store, &PDFViewerShortcutStore::configurationWillChange, this,
                [&] { seenBefore.append(store.configuration()); });
        connect(&store, &PDFViewerShortcutStore::configurationChanged, this,
                [&] { seenAfter.append(store.configuration()); });

        // update returns nullopt on success and writes through at once, as the parsed file shows.
        QCOMPARE(store.update(sc("=", 10), A::zoomIn), std::nullopt);
        QCOMPARE(seenBefore, QList{PDFViewerShortcutConfiguration()});
        QCOMPARE(seenAfter.size(), 1);
        QCOMPARE(seenAfter.first().activeShortcut(A::zoomIn), std::optional(sc("=", 10)));
        QVERIFY(store.hasChanges());
        QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(*fileHolds(*suite, env)->data(storageKey)),
                 std::optional(store.configuration()));

        // Back to the default: the only override disappears, and the key with it.
        QCOMPARE(store.update(sc("=", 2), A::zoomIn), std::nullopt);
        QVERIFY(!store.hasChanges());
        QCOMPARE(fileHolds(*suite, env)->data(storageKey), std::nullopt);
    }

    void refusedChangesLeaveEverythingAlone() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QCOMPARE(store.update(sc("=", 10), A::zoomIn), std::nullopt);
        QCOMPARE(store.update(sc("=", 2), A::zoomOut), std::nullopt); // zoomOut takes zoomIn's default
        const QByteArray before = *suite->data(storageKey);
        QSignalSpy changed(&store, &PDFViewerShortcutStore::configurationChanged);

        // Resetting zoomIn would give it Alt+=, now held by zoomOut, so it is refused with a
        // duplicate error naming zoomOut.
        QCOMPARE(store.reset(A::zoomIn), std::optional<Error>(Error::duplicateOf(A::zoomOut)));
        // A "c" shortcut with modifiers 8 is refused as reserved; neither refusal emits a signal
        // or changes the stored bytes.
        QCOMPARE(store.update(sc("c", 8), A::fitPage), std::optional<Error>(Error::reserved));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(suite->data(storageKey), std::optional(before));

        // Freeing Alt+= first lets zoomIn be reset.
        QCOMPARE(store.reset(A::zoomOut), std::nullopt);
        QCOMPARE(store.reset(A::zoomIn), std::nullopt);
        QVERIFY(!store.hasChanges());
    }

    void resetAllKeepsTheBackup() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        // A deletions backup from before must survive resetAll.
        suite->setData(backupKey, "old backup");
        PDFViewerShortcutStore store(suite, storageKey, center);
        QCOMPARE(store.update(sc("n", 10), A::nextPage), std::nullopt);
        QSignalSpy changed(&store, &PDFViewerShortcutStore::configurationChanged);
        // resetAll emits exactly one change and removes the stored key, not just the overrides.
        store.resetAll();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.configuration(), PDFViewerShortcutConfiguration());
        QCOMPARE(suite->data(storageKey), std::nullopt);
        QCOMPARE(suite->data(backupKey), std::optional(QByteArray("old backup")));
    }

    void restoreAllDeletedWithNothingDeleted() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QCOMPARE(store.update(sc("n", 10), A::nextPage), std::nullopt);
        const PDFViewerShortcutConfiguration before = store.configuration();
        suite->remove(storageKey); // shows that the document is written again
        QSignalSpy changed(&store, &PDFViewerShortcutStore::configurationChanged);
        // Even with nothing deleted, restoreAllDeleted emits once and writes the document again,
        // so the removed key is back.
        store.restoreAllDeleted();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.configuration(), before);
        QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(*suite->data(storageKey)),
                 std::optional(before));
    }

    void reloadsOnTheRestoreNotification() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QSignalSpy changed(&store, &PDFViewerShortcutStore::configurationChanged);

        // Another component rewrites the stored document; other names are ignored.
        env.openSuite(suiteName)->setData(storageKey,
                                          json("{'overrides':{'fitPage':{'key':'g','modifiers':3}}}"));
        center.post(QStringLiteral("SomethingElse"));
        QCOMPARE(changed.count(), 0);
        center.post(PDFViewerShortcutStore::restoreNotificationName());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(store.configuration().activeShortcut(A::fitPage), std::optional(sc("g", 3)));

        // Observers hear of a reload even when nothing changed.
        center.post(PDFViewerShortcutStore::restoreNotificationName());
        QCOMPARE(changed.count(), 2);
    }

    void restoreNotificationFromAnotherThreadArrivesOnTheMainThread() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        PDFViewerShortcutStore store(suite, storageKey, center);
        QThread* reloadThread = nullptr;
        connect(&store, &PDFViewerShortcutStore::configurationChanged, this,
                [&] { reloadThread = QThread::currentThread(); });
        suite->setData(storageKey, json("{'overrides':{'zoomIn':{'key':'i','modifiers':8}}}"));
        // The notification is posted from a worker thread; wait(5000) bounds the test if the
        // thread hangs.
        std::unique_ptr<QThread> poster(
            QThread::create([&] { center.post(PDFViewerShortcutStore::restoreNotificationName()); }));
        poster->start();
        QVERIFY(poster->wait(5000));
        // QTRY spins the event loop until the reload, delivered to the main thread, has run.
        QTRY_COMPARE(store.configuration().activeShortcut(A::zoomIn), std::optional(sc("i", 8)));
        QCOMPARE(reloadThread, QThread::currentThread());
    }

    void subscriptionEndsWithTheStore() {
        TestEnvironment env;
        NotificationCenter center;
        auto suite = env.openSuite(suiteName);
        { PDFViewerShortcutStore store(suite, storageKey, center); }
        center.post(PDFViewerShortcutStore::restoreNotificationName()); // must not touch the dead store
    }
};

// No widgets are needed, so a QCoreApplication is enough; its event loop still carries the
// cross-thread reload.
QTEST_GUILESS_MAIN(TestShortcutStore)
#include "tst_shortcut_store.moc"
