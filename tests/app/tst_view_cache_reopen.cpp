// Reopening a document from the cached first view, in the real application:
// a real window on the offscreen platform, the real engine, generated PDFs,
// real preferences and a real cache folder (XDG_CACHE_HOME) in a temporary
// folder. Each "launch" is a fresh engine and application over the same
// folders, as a second run of the program is. The engine's hook holds the
// prepared document, so what the window shows before the document is
// installed can be looked at.

#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "app/PDFApplication.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/viewer/PDFViewCache.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/ViewCache.h"
#include "platform/ViewCacheLaunchLookup.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PdfViewStandIn.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// One run of the application: the engine first, the shell over it, no dialogs.
struct Launch {
    std::unique_ptr<PdfEngine> engine = std::make_unique<PdfEngine>();
    std::unique_ptr<PDFApplication> app;
    std::atomic_bool hold{false};
    std::atomic_bool held{false};

    explicit Launch(bool holdPreparedDocument = false) {
        hold = holdPreparedDocument;
        // The prepared document waits here until release().
        engine->setTestHooks({.heldSerialResult = [this] {
            if (!hold)
                return;
            held = true;
            while (hold && engine->serialWork().isAccepting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }});
        PDFApplication::Services services;
        services.openPanel = [](QWidget*, const QString&) { return QList<QUrl>(); };
        services.presentError = [](QWidget*, const QString&) {};
        services.presentInformation = [](QWidget*, const QString&) {};
        services.terminate = [] {};
        app = std::make_unique<PDFApplication>(*engine, QStringLiteral("org.folvix.tests"),
                                               QStringLiteral("0.1.0"), services);
    }
    ~Launch() { quit(); }
    void release() { hold = false; }
    // As the entry point would, with the file looked up beside the start.
    void openAtLaunch(const QString& path) {
        auto lookup = ViewCacheLaunchLookup::start(path, ViewCache::defaultFolder());
        QVERIFY(QTest::qWaitFor([&] { return lookup->isDone(); }, 10000));
        app->setLaunchViewCacheLookup(lookup);
        app->open({OpenRequestItem::file(path)});
    }
    FolvixPDFFeatureFacade& reader() const { return *app->readers().front().second; }
    PDFViewerModel& model() const { return reader().model(); }
    BlueprintPDFView* view() const { return model().pdfView(); }
    PlatformWindow* window() const { return app->readers().front().first; }
    // The view painted all sharp (a paint is asked for until it has).
    bool settledSharp() const {
        BlueprintPDFView* v = view();
        if (!v || !v->document())
            return false;
        v->viewport()->repaint();
        return v->lastPaintWasSharp();
    }
    QAction* menuItem(const QString& name) const { return window()->findChild<QAction*>(name); }
    void closeWindow() {
        window()->close();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
    void quit() {
        hold = false;
        if (!app)
            return;
        app->applicationWillTerminate();
        app.reset();
        engine->shutdown(std::chrono::seconds(5)); // the chores thread finishes the cache's writes
    }
};

QImage rgb(const QImage& image) {
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    copy.setDevicePixelRatio(1.0);
    return copy;
}

} // namespace

class TestViewCacheReopen : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    QByteArray m_oldCache;
    QString m_cacheFolder;
    int m_fileNumber = 0;

    // A fresh three-page document with text on every page.
    QString newDocument() {
        const QString path = m_env->filePath(QStringLiteral("drawing-%1.pdf").arg(++m_fileNumber));
        [&] { QVERIFY(PdfFixtures::writeTextPages(path, 3, PdfFixtures::kA4)); }();
        return path;
    }
    int cacheEntries() const {
        return int(QDir(m_cacheFolder).entryList(QDir::Files | QDir::NoDotAndDotDot).size());
    }
    // Opens `path`, brings the view to a sharp state (after `arrange`), and
    // quits: the cache then holds the view as it was left.
    CachedView populate(const QString& path, const std::function<void(Launch&)>& arrange = {}) {
        CachedView stored;
        [&] {
            const int before = cacheEntries();
            Launch launch;
            launch.app->open({OpenRequestItem::file(path)});
            QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
            if (arrange)
                arrange(launch);
            QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
            launch.quit();
            QCOMPARE(cacheEntries(), before + 1);
            const auto key = ViewCacheKey::forFile(path);
            QVERIFY(key);
            const auto found = ViewCache(m_cacheFolder).lookup(*key);
            QVERIFY(found);
            QVERIFY(!found->picture.isNull());
            stored = *found;
        }();
        return stored;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>();
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_env->filePath(QStringLiteral("cache")).toUtf8());
        m_cacheFolder = ViewCache::defaultFolder();
        QVERIFY(m_cacheFolder.startsWith(m_env->path()));
    }
    void cleanupTestCase() {
        qputenv("XDG_CACHE_HOME", m_oldCache);
        m_env.reset();
    }

    // The window's first paint shows the picture of the view as it was left,
    // before the document is installed; then the real document is shown with
    // the same geometry, the picture under its missing tiles, until a sharp
    // paint replaces it.
    void reopenPaintsTheCachedPictureThenTheSharpView() {
        const QString path = newDocument();
        const CachedView stored = populate(path, [](Launch& launch) { launch.model().zoomIn(); });
        QVERIFY(!stored.autoScales);

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        BlueprintPDFView* view = launch.view();
        QVERIFY(view->hasStandInPicture());
        QVERIFY(!view->isStandInPictureBound());
        QCOMPARE(launch.model().pageCount(), 0);
        QCOMPARE(launch.model().statusText(), QStringLiteral("正在打开 %1…").arg(QFileInfo(path).completeBaseName()));
        // The real window at the stored size: its first paint is the picture itself.
        QTRY_VERIFY(view->isVisible());
        QCOMPARE(launch.window()->size(), stored.windowSize);
        // (The view of the stored picture had scroll bars, which come with the
        // document: the picture fills the viewport but for their strips.)
        const QImage first = rgb(view->viewport()->grab().toImage());
        QVERIFY(view->lastPaintHadContent());
        const QImage picture = rgb(stored.picture);
        QVERIFY(first.width() >= picture.width() && first.height() >= picture.height());
        QCOMPARE(first.copy(picture.rect()), picture);

        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        // Installed with the stored geometry.
        QCOMPARE(view->scaleFactor(), stored.scale);
        QCOMPARE(view->clipView()->bounds().topLeft(), stored.scrollOrigin);
        QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
        QTRY_VERIFY(!view->hasStandInPicture());
        // The sharp view is the picture: nothing moved.
        QCOMPARE(rgb(view->viewport()->grab().toImage()), picture);
    }

    // The document is shown before its cached view is read (the lookup waits
    // behind other work of the chores thread): with the same geometry and no
    // tile drawn yet, the picture still stands in under the missing tiles.
    void pictureReadAfterTheDocumentStandsInUnderItsTiles() {
        const QString path = newDocument();
        const CachedView stored = populate(path);
        QVERIFY(stored.autoScales);

        Launch launch;
        std::atomic_bool releaseChores{false};
        std::atomic_bool releaseRenders{false};
        launch.engine->setTestHooks({.beforeRender = [&] {
            while (!releaseRenders && launch.engine->renderWork().isAccepting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }});
        launch.engine->chores().submit([&] {
            while (!releaseChores && launch.engine->chores().isAccepting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        launch.app->open({OpenRequestItem::file(path)});
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        BlueprintPDFView* view = launch.view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(!view->hasStandInPicture());
        QCOMPARE(view->clipView()->bounds().topLeft(), stored.scrollOrigin);
        releaseChores = true;
        QTRY_VERIFY_WITH_TIMEOUT(view->isStandInPictureBound(), 30000);
        // No tile drawn, and the window shows the picture.
        QCOMPARE(rgb(view->viewport()->grab().toImage()), rgb(stored.picture));
        QCOMPARE(view->lastPaintedSharpTiles(), 0);
        releaseRenders = true;
        QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
        QTRY_VERIFY(!view->hasStandInPicture());
        QCOMPARE(rgb(view->viewport()->grab().toImage()), rgb(stored.picture));
    }

    // A turned page is shown turned again, under its picture, and "reset
    // rotation" still knows the file's own turn.
    void turnedPagesAreCarriedOver() {
        const QString path = newDocument();
        const CachedView stored = populate(path, [](Launch& launch) { launch.model().rotateCurrentPageRight(); });
        QCOMPARE(stored.rotations.size(), 3);
        QCOMPARE(stored.rotations.value(0), 90);

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        BlueprintPDFView* view = launch.view();
        QVERIFY(view->hasStandInPicture());
        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        QCOMPARE(view->document()->page(0)->rotation(), 90);
        QCOMPARE(view->document()->page(1)->rotation(), 0);
        QCOMPARE(view->clipView()->bounds().topLeft(), stored.scrollOrigin);
        QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
        QCOMPARE(rgb(view->viewport()->grab().toImage()), rgb(stored.picture));
        launch.model().resetCurrentPageRotation();
        QCOMPARE(view->document()->page(0)->rotation(), 0);
    }

    // Any change of the file since the picture was taken: the picture is not shown.
    void changedFileIsNotShown_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("modification time") << "mtime";
        QTest::newRow("size") << "size";
        QTest::newRow("sampled content, same size and time") << "content";
    }
    void changedFileIsNotShown() {
        QFETCH(QString, change);
        const QString path = newDocument();
        populate(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime modified = QFileInfo(path).lastModified();
        if (change == "mtime") {
            QVERIFY(file.setFileTime(modified.addSecs(-60), QFileDevice::FileModificationTime));
        } else if (change == "size") {
            QVERIFY(file.seek(file.size()));
            file.write("\n% appended\n");
        } else {
            // A comment's bytes in the first window changed; size and time kept.
            const QByteArray head = file.read(64);
            const qsizetype at = head.indexOf('%', 1); // the binary comment after the header
            QVERIFY(at >= 0 && at + 2 < head.size());
            QVERIFY(file.seek(at + 1));
            file.write("X");
            file.close();
            QFile again(path);
            QVERIFY(again.open(QIODevice::ReadWrite));
            QVERIFY(again.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        file.close();

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        QVERIFY(!launch.view()->hasStandInPicture());
        QVERIFY(launch.reader().mainWindow());
        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        QVERIFY(!launch.view()->hasStandInPicture());
    }

    // The stored page count (or page box) does not match the real document:
    // the picture goes the moment the document arrives.
    void mismatchedDocumentDropsThePicture_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("page count") << "count";
        QTest::newRow("page box") << "box";
    }
    void mismatchedDocumentDropsThePicture() {
        QFETCH(QString, field);
        const QString path = newDocument();
        CachedView stored = populate(path, [](Launch& launch) { launch.model().zoomIn(); });
        if (field == "count")
            stored.pageCount = 4;
        else
            stored.pageSize = stored.pageSize + QSizeF(0, 1);
        QVERIFY(ViewCache(m_cacheFolder).store(stored));

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        BlueprintPDFView* view = launch.view();
        QVERIFY(view->hasStandInPicture());
        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        QVERIFY(!view->hasStandInPicture());
        // Shown as an open without a cache shows it: fitted, from its page.
        QVERIFY(view->autoScales());
    }

    // An open that fails with a picture on screen: the picture goes and the
    // window is as an open without a cache leaves it.
    void failedOpenLeavesTheWindowAsWithoutACache() {
        const QString path = m_env->filePath(QStringLiteral("broken.pdf"));
        QVERIFY(PdfFixtures::writeGarbage(path));
        // A picture stored for exactly this file (as another version of the
        // program might have left it).
        const QString good = newDocument();
        CachedView stored = populate(good);
        const auto key = ViewCacheKey::forFile(path);
        QVERIFY(key);
        stored.key = *key;
        QVERIFY(ViewCache(m_cacheFolder).store(stored));

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        BlueprintPDFView* view = launch.view();
        QVERIFY(view->hasStandInPicture());
        auto* area = launch.window()->findChild<PDFDocumentArea*>();
        QVERIFY(area);
        QVERIFY(!area->isShowingEmptyState());
        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(!launch.model().isOpening(), 30000);
        QVERIFY(!view->hasStandInPicture());
        QVERIFY(!launch.model().errorText().isEmpty());
        QCOMPARE(launch.model().pageCount(), 0);
        QTRY_VERIFY(area->isShowingEmptyState());
    }

    // "视图 › 打开时先显示上次的画面" off: the folder is emptied, nothing is
    // shown or stored any more, and the choice is kept in the preferences.
    void turningThePreferenceOffClearsAndStops() {
        const QString path = newDocument();
        populate(path);
        QVERIFY(cacheEntries() > 0);
        {
            Launch launch;
            launch.app->open({OpenRequestItem::file(path)});
            QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
            QAction* item = launch.menuItem(QStringLiteral("pdf-menu-cached-first-view"));
            QVERIFY(item);
            QCOMPARE(item->text(), QStringLiteral("打开时先显示上次的画面"));
            QVERIFY(item->isCheckable());
            QVERIFY(item->isChecked());
            item->trigger();
            QVERIFY(!item->isChecked());
            QVERIFY(!launch.app->viewCache()->isEnabled());
            QTRY_COMPARE(cacheEntries(), 0);
            QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
        } // quits: nothing is stored
        QCOMPARE(cacheEntries(), 0);
        auto suite = m_env->openSuite(QStringLiteral("org.folvix.tests.feature.folvix-pdf"));
        QCOMPARE(suite->data(QStringLiteral("feature.folvix-pdf.cached-first-view-v1")).value_or(QByteArray()),
                 QByteArray("false"));

        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        QVERIFY(!launch.app->viewCache()->isEnabled());
        QVERIFY(!launch.view()->hasStandInPicture());
        // On again for the tests that follow.
        launch.menuItem(QStringLiteral("pdf-menu-cached-first-view"))->trigger();
        QVERIFY(launch.app->viewCache()->isEnabled());
    }

    // A reload discards the picture of the version it replaces, and nothing
    // is stored for the new one until it is opened again.
    void reloadDiscardsThePictureOfThePreviousVersion() {
        const QString path = newDocument();
        populate(path);
        const int before = cacheEntries();
        QVERIFY(before > 0);
        {
            Launch launch;
            launch.openAtLaunch(path);
            QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
            QVERIFY(PdfFixtures::writeTextPages(path + ".new", 2, PdfFixtures::kA4));
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::rename(path + ".new", path));
            QSignalSpy reloaded(&launch.model(), &PDFViewerModel::documentReloaded);
            launch.model().reloadDocument();
            QTRY_COMPARE_WITH_TIMEOUT(reloaded.count(), 1, 30000);
            QVERIFY(!launch.view()->hasStandInPicture());
            QTRY_COMPARE(cacheEntries(), before - 1);
            QTRY_VERIFY_WITH_TIMEOUT(launch.settledSharp(), 30000);
        } // quits
        QCOMPARE(cacheEntries(), before - 1);
    }

    // "文件 › 最近打开 › 清除最近打开" empties the list and the cache.
    void clearingTheRecentListClearsTheCache() {
        const QString path = newDocument();
        populate(path);
        QVERIFY(cacheEntries() > 0);
        Launch launch;
        launch.app->open({OpenRequestItem::file(path)});
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        QVERIFY(!launch.model().recentDocuments().isEmpty());
        auto* recent = launch.window()->findChild<QMenu*>(QStringLiteral("pdf-menu-recent"));
        QVERIFY(recent);
        QCOMPARE(recent->title(), QStringLiteral("最近打开"));
        emit recent->aboutToShow();
        QAction* clear = launch.menuItem(QStringLiteral("pdf-menu-clear-recent"));
        QVERIFY(clear);
        QCOMPARE(clear->text(), QStringLiteral("清除最近打开"));
        QVERIFY(clear->isEnabled());
        clear->trigger();
        QVERIFY(launch.model().recentDocuments().isEmpty());
        QTRY_COMPARE(cacheEntries(), 0);
    }

    // A pan or a zoom of the picture before the document is installed is
    // where the document is shown.
    void interactionBeforeInstallCarriesOver_data() {
        QTest::addColumn<bool>("zoom");
        QTest::newRow("drag") << false;
        QTest::newRow("wheel zoom, then drag") << true;
    }
    void interactionBeforeInstallCarriesOver() {
        QFETCH(bool, zoom);
        const QString path = newDocument();
        const CachedView stored = populate(path, [](Launch& launch) {
            launch.model().zoomIn();
            launch.model().zoomIn();
        });
        Launch launch(true);
        launch.openAtLaunch(path);
        QVERIFY(QTest::qWaitFor([&] { return launch.held.load(); }, 30000));
        BlueprintPDFView* view = launch.view();
        QTRY_VERIFY(view->isVisible());
        QVERIFY(view->pendingStandInPicture());
        double scale = stored.scale;
        if (zoom) {
            scale = view->applyScrollZoom(2.0, false); // two wheel notches
            QVERIFY(scale > stored.scale);
        }
        const QPointF before = view->pendingStandInPicture()->origin();
        QVERIFY(view->applyPanTranslation(QPointF(-30, -40)));
        const QPointF origin = view->pendingStandInPicture()->origin();
        QCOMPARE(origin, before + QPointF(30, 40));
        QCOMPARE(view->pendingStandInPicture()->scale(), scale);
        launch.release();
        QTRY_VERIFY_WITH_TIMEOUT(launch.model().pageCount() == 3, 30000);
        QCOMPARE(view->scaleFactor(), scale);
        QCOMPARE(view->clipView()->bounds().topLeft(), origin);
    }
};

QTEST_MAIN(TestViewCacheReopen)
#include "tst_view_cache_reopen.moc"
