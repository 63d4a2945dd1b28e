// Quitting and closing while background work runs: the application and its
// facades torn down, then the engine owner shut down, as the entry point does.
// Test hooks hold a prepared document or a render at a known point, so each
// case is the same on every run (and clean under ASan+UBSan).

#include "DrawingFixtures.h"
#include "PdfFixtures.h"
#include "RawPdfWriter.h"
#include "Sanitizers.h"
#include "TestEnvironment.h"
#include "app/PDFApplication.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/memory/ReadingPositionLedger.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfEngine.h"

#include <QElapsedTimer>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// A page of `strokes` short strokes: slow enough to draw that a render is
// certainly in flight when the test acts.
bool writeHatchedPage(const QString& path, int strokes) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    QByteArray content = "0 0 0 RG 0.1 w\n";
    quint32 seed = 5;
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
    for (int i = 0; i < strokes; ++i) {
        const quint32 x = next() % 2300, y = next() % 3300;
        content += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " +
                   QByteArray::number(x + next() % 40) + ' ' + QByteArray::number(y + next() % 40) + " l S\n";
    }
    const int stream = pdf.addStream(content);
    const int page = pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                   " 0 R /MediaBox [0 0 2384 3370] /Contents " + QByteArray::number(stream) +
                                   " 0 R >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

// Blocks the calling worker until `until` holds (polled; the hook models an
// engine call that does not look at its cookie).
void holdUntil(const std::function<bool()>& until) {
    while (!until())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// An application as the entry point runs it: the engine first, the shell
// over it, no dialogs.
struct Rig {
    std::unique_ptr<PdfEngine> engine = std::make_unique<PdfEngine>();
    std::unique_ptr<PDFApplication> app;

    Rig() {
        PDFApplication::Services services;
        services.openPanel = [](QWidget*, const QString&) { return QList<QUrl>(); };
        services.presentError = [](QWidget*, const QString&) {};
        services.presentInformation = [](QWidget*, const QString&) {};
        services.terminate = [] {};
        app = std::make_unique<PDFApplication>(*engine, QStringLiteral("org.folvix.tests"),
                                               QStringLiteral("0.1.0"), services);
    }
    // The engine has begun its shutdown (it no longer takes work).
    bool stopping() const { return !engine->serialWork().isAccepting(); }
    FolvixPDFFeatureFacade& reader() const { return *app->readers().front().second; }
    // Closes the first reader window and lets the turns that delete its view
    // and release its facade run; the longest of those turns, in ms.
    double closeFirstWindow() const {
        PlatformWindow* window = app->readers().front().first;
        QElapsedTimer turn;
        turn.start();
        window->close();
        double longest = double(turn.nsecsElapsed()) / 1e6;
        for (int i = 0; i < 5; ++i) {
            turn.restart();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
        }
        return longest;
    }
    // What main() does after the event loop returns.
    bool quit(std::chrono::milliseconds bound = PdfEngine::kQuitJoinBound) {
        app.reset();
        return engine->shutdown(bound);
    }
};

} // namespace

class TestQuit : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    QString m_heavy;
    QString m_text;
    QString m_layered;

private slots:
    void initTestCase() {
        m_env = std::make_unique<TestEnvironment>();
        m_heavy = m_env->filePath(QStringLiteral("heavy.pdf"));
        m_text = m_env->filePath(QStringLiteral("text.pdf"));
        QVERIFY(writeHatchedPage(m_heavy, 200000));
        QVERIFY(PdfFixtures::writeTextPages(m_text, 400));
        m_layered = m_env->filePath(QStringLiteral("layered.pdf"));
        QVERIFY(DrawingFixtures::writeLayeredDrawing(m_layered));
    }
    void cleanupTestCase() { m_env.reset(); }

    // Quit while a document is being prepared: its result is held until the
    // teardown has started, then dropped on the gate's thread; the engine's
    // contexts are freed only after that.
    void quitWhileAnOpenIsInFlight() {
        Rig rig;
        std::atomic_bool held{false};
        rig.engine->setTestHooks({.heldSerialResult = [&] {
            held = true;
            holdUntil([&] { return rig.stopping(); });
        }});
        rig.app->present(QUrl::fromLocalFile(m_text));
        QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 30000));
        QVERIFY(rig.reader().isOpeningOrDisplayingDocument());
        QVERIFY(rig.quit());
    }

    // Quit while renders and a search run: both are held until the teardown
    // has started; everything ends within the bound.
    void quitWhileRendersAndASearchRun() {
        Rig rig;
        rig.app->present(QUrl::fromLocalFile(m_heavy));
        PDFViewerModel& model = rig.reader().model();
        QVERIFY(QTest::qWaitFor([&] { return model.pageCount() == 1; }, 30000));
        std::atomic_int renders{0};
        std::atomic_bool searchHeld{false};
        rig.engine->setTestHooks({.heldSerialResult =
                                      [&] {
                                          searchHeld = true;
                                          holdUntil([&] { return rig.stopping(); });
                                      },
                                  .beforeRender = [&] {
                                      ++renders;
                                      holdUntil([&] { return rig.stopping(); });
                                  }});
        model.zoomIn(); // new tiles: renders start and are held
        model.setSearchText(QStringLiteral("Page"));
        model.performSearch();
        QVERIFY(QTest::qWaitFor([&] { return renders.load() >= 1 && searchHeld.load(); }, 30000));
        QVERIFY(model.isSearching());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.quit());
        QVERIFY2(clock.elapsed() < 1500 * Sanitizers::kSlowdown, qPrintable(QString::number(clock.elapsed())));
    }

    // Closing a window while its render is blocked in the engine returns to
    // the event loop at once: the view hands the render to the engine.
    void closingAViewWithABlockedRenderReturnsAtOnce() {
        Rig rig;
        std::atomic_bool release{false};
        std::atomic_int renders{0};
        rig.engine->setTestHooks({.beforeRender = [&] {
            ++renders;
            holdUntil([&] { return release.load() || rig.stopping(); });
        }});
        rig.app->present(QUrl::fromLocalFile(m_heavy));
        QVERIFY(QTest::qWaitFor([&] { return renders.load() >= 1; }, 30000));
        const double longest = rig.closeFirstWindow();
        QVERIFY(rig.app->readers().empty());
        QVERIFY2(longest < 50.0 * Sanitizers::kSlowdown, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        release = true;
        QVERIFY(rig.quit());
    }

    // Closing a window while its layer change is held in the engine returns
    // to the event loop at once: the change finishes on the engine's
    // document-state thread, unreported, and the quit that follows is clean.
    void closingAViewWithAHeldLayerChangeReturnsAtOnce() {
        Rig rig;
        rig.app->present(QUrl::fromLocalFile(m_layered));
        PDFViewerModel& model = rig.reader().model();
        QVERIFY(QTest::qWaitFor([&] { return model.pageCount() == 1 && model.layers().entries.size() > 1; },
                                30000));
        std::atomic_bool release{false};
        std::atomic_bool held{false};
        rig.engine->setTestHooks({.beforeDocumentState = [&] {
            held = true;
            holdUntil([&] { return release.load() || rig.stopping(); });
        }});
        model.setLayerVisible(1, false);
        QVERIFY(QTest::qWaitFor([&] { return held.load(); }, 30000));
        const double longest = rig.closeFirstWindow();
        QVERIFY(rig.app->readers().empty());
        QVERIFY2(longest < 50.0 * Sanitizers::kSlowdown, qPrintable(QStringLiteral("%1 ms").arg(longest)));
        release = true;
        QVERIFY(rig.quit());
    }

    // The writes that must land are done before the engine's shutdown
    // begins, never behind engine work: with the engine's chores thread held
    // (document frees that take long), the application's teardown has
    // written the recent-files note and the reading position.
    void writesThatMustLandGoBeforeTheEngineShutdown() {
        QFile::remove(XbelRecentFilesRegistry::defaultFilePath());
        Rig rig;
        auto release = std::make_shared<std::atomic_bool>(false);
        auto held = std::make_shared<std::atomic_bool>(false);
        QVERIFY(rig.engine->chores().submit([release, held] {
            *held = true;
            holdUntil([release] { return release->load(); });
        }));
        QVERIFY(QTest::qWaitFor([&] { return held->load(); }, 30000));
        rig.app->present(QUrl::fromLocalFile(m_text));
        PDFViewerModel& model = rig.reader().model();
        QVERIFY(QTest::qWaitFor([&] { return model.pageCount() == 400; }, 30000));
        model.goToPage(7);
        QTRY_COMPARE(model.pageIndex(), 6);
        const QString suiteName = rig.app->storageNamespace().preferencesSuiteName();
        const QString positionsKey = rig.app->storageNamespace().readingPositionsKey();

        rig.app.reset();
        QFile recent(XbelRecentFilesRegistry::defaultFilePath());
        QVERIFY(recent.open(QIODevice::ReadOnly));
        QVERIFY(recent.readAll().contains(QUrl::fromLocalFile(m_text).toEncoded()));
        PreferenceSuite stored(suiteName, PreferenceSuite::filePathForSuite(suiteName));
        const auto ledger = ReadingPositionLedger::decode(stored.data(positionsKey).value_or(QByteArray()));
        QVERIFY(ledger);
        QCOMPARE(ledger->pageIndex(m_text), std::optional<qint64>(6));

        release->store(true);
        QVERIFY(rig.engine->shutdown(PdfEngine::kQuitJoinBound));
    }

    // Quitting closes every window before any queued release runs (as Qt's
    // quit does); the teardown still frees the settings window and every
    // reader window, windows before their facades.
    void quitFreesEveryWindowAfterQtClosedThem() {
        Rig rig;
        rig.app->present();
        rig.app->showSettings();
        QPointer<PlatformWindow> settings = rig.app->settingsWindow();
        QPointer<PlatformWindow> reader = rig.app->readers().front().first;
        QVERIFY(settings && reader);
        settings->close();
        reader->close();
        rig.app->applicationWillTerminate();
        QVERIFY(rig.quit());
        const bool settingsFreed = settings.isNull();
        delete settings.data(); // a leak would otherwise outlive the test
        QVERIFY(settingsFreed);
        QVERIFY(reader.isNull());
    }

    // A render stuck in the engine (it never looks at its cookie) does not
    // keep the application from ending: the join gives up after its bound and
    // the stuck thread keeps what it holds.
    void quitWithAStuckRenderEndsWithinTheBound() {
        Rig rig;
        auto release = std::make_shared<std::atomic_bool>(false);
        auto renders = std::make_shared<std::atomic_int>(0);
        rig.engine->setTestHooks({.beforeRender = [release, renders] {
            ++*renders;
            holdUntil([release] { return release->load(); });
        }});
        rig.app->present(QUrl::fromLocalFile(m_heavy));
        QVERIFY(QTest::qWaitFor([&] { return renders->load() >= 1; }, 30000));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!rig.quit());
        QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
        release->store(true); // the detached thread finishes on its own
    }
};

QTEST_MAIN(TestQuit)
#include "tst_quit.moc"
