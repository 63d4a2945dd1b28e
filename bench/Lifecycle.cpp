// The main thread while windows and the engine come and go: opening a file
// when the desktop's recent-files list is large, closing a window while its
// drawing still renders, and quitting. Each figure is the longest main-thread
// turn (budget 16 ms): the work itself (the list's lock wait, parse and fsync,
// the display lists and the document being freed, the render being cancelled)
// belongs on the engine's threads.

#include "EventLoop.h"
#include "Measurements.h"
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/RecentFilesRegistry.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/view/RenderScheduler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace bench {
namespace {

// A freedesktop list of `bytes` bytes or more, of entries of other applications.
bool writeLargeRecentList(const QString& path, qint64 bytes) {
    // Creates the parent directory, because the list's location may not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
               "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
               "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    // The size is checked before each entry, so the file ends at least `bytes` long and overshoots
    // by less than one entry.
    for (int i = 0; file.size() < bytes; ++i) {
        // Each entry gets its own index, which keeps every href distinct.
        const QByteArray n = QByteArray::number(i);
        file.write("  <bookmark href=\"file:///home/user/projects/site-" + n + "/sheet-" + n +
                   ".pdf\" added=\"2024-01-01T10:00:00.000000Z\" modified=\"2024-01-01T10:00:00.000000Z\" "
                   "visited=\"2024-01-01T10:00:00.000000Z\">\n    <info>\n      <metadata "
                   "owner=\"http://freedesktop.org\">\n        <mime:mime-type type=\"application/pdf\"/>\n"
                   "        <bookmark:applications>\n          <bookmark:application name=\"other-viewer\" "
                   "exec=\"&apos;other-viewer %u&apos;\" modified=\"2024-01-01T10:00:00.000000Z\" "
                   "count=\"1\"/>\n        </bookmark:applications>\n      </metadata>\n    </info>\n"
                   "  </bookmark>\n");
    }
    file.write("</xbel>\n");
    // Reports any write error from the whole run of writes; the file is closed when `file` goes
    // out of scope.
    return file.error() == QFile::NoError;
}

// One viewer over its own engine, torn down in the entry point's order on quit().
class Session {
public:
    // The engine is created in the initializer because the facade is created over it in the body.
    Session() : m_engine(std::make_unique<PdfEngine>()) {
        const QString bundle = QStringLiteral("org.folvix.bench");
        const FolvixPDFFeatureConfiguration configuration(
            FolvixPDFReleaseChannel::stable, FolvixPDFStorageNamespace(bundle, QStringLiteral("folvix-pdf")),
            FolvixPDFDefaultAssociationPolicy::disabled, QStringLiteral("1.0"), QStringLiteral("1"));
        const QString suite = configuration.storageNamespace().preferencesSuiteName();
        auto creation = FolvixPDFFeatureFacade::create(
            configuration, FolvixPDFPreferences(suite, PreferenceSuite::open(suite)), m_notifications,
            *m_engine);
        // Any result other than the facade pointer leaves m_facade null, and ok() then reports
        // false.
        if (auto* created = std::get_if<std::shared_ptr<FolvixPDFFeatureFacade>>(&creation))
            m_facade = *created;
    }
    // Runs quit for a session the benchmark did not quit itself; after an earlier quit, the reset
    // engine makes this call return at once.
    ~Session() { quit(nullptr); }

    bool ok() const { return m_facade != nullptr; }
    FolvixPDFFeatureFacade& facade() const { return *m_facade; }
    PdfEngine& engine() const { return *m_engine; }

    // Runs the loop for 300 ms with a predicate that never holds, so the window can map and paint
    // before anything is measured.
    void show() {
        m_facade->showWindow();
        QElapsedTimer clock;
        clock.start();
        waitUntil(
            clock, [] { return false; }, 300);
    }
    bool openAndWait(const QString& path, double* longest) {
        PDFViewerModel& model = m_facade->model();
        QElapsedTimer clock;
        clock.start();
        *longest = std::max(*longest, timedTurn([&] { m_facade->openDocument(QUrl::fromLocalFile(path)); }));
        return waitUntil(
                   clock,
                   [&] {
                       // Done once opening has finished, there is at least one page, and the view
                       // exists and drew sharp.
                       return !model.isOpening() && model.pageCount() > 0 && model.pdfView() &&
                              paintedSharp(*model.pdfView());
                   },
                   60000, longest) >= 0;
    }
    // Windows and facade go (one turn), then the engine shuts down. Returns the
    // teardown turn; `shutdownMs` gets the bounded join.
    double quit(double* shutdownMs) {
        // A second call finds the engine gone and returns 0 without touching anything.
        if (!m_engine)
            return 0;
        // Dropping the facade inside timedTurn measures the window and facade teardown, together
        // with the events it posts, as one turn.
        const double teardown = timedTurn([&] { m_facade.reset(); });
        // The engine shutdown is timed apart from the teardown turn, since its join is bounded by
        // kQuitJoinBound rather than by the frame budget.
        const double join = timeMs([&] { m_engine->shutdown(PdfEngine::kQuitJoinBound); });
        if (shutdownMs)
            *shutdownMs = join;
        // Freed only after shutdown, so later quit calls and the destructor see it as gone.
        m_engine.reset();
        return teardown;
    }

private:
    std::unique_ptr<PdfEngine> m_engine; // first: outlives the facade
    TestEnvironment m_environment;
    NotificationCenter m_notifications;
    std::shared_ptr<FolvixPDFFeatureFacade> m_facade;
};

// Shows `session` with the dense sheet open and drawn sharp; notes it when not.
bool showDenseSheet(Session& session, const BenchFiles& files, Report& report) {
    // The turns of showing and opening the sheet are not reported: `longest` here is thrown away.
    session.show();
    double longest = 0;
    if (session.openAndWait(files.denseA0, &longest))
        return true;
    report.note(QStringLiteral("lifecycle: the dense A0 file did not open"));
    return false;
}

} // namespace

void measureLifecycle(const BenchFiles& files, Report& report, QTextStream& log) {
    // Flushed so the progress line appears before the slow steps that follow.
    log << "lifecycle: open with a 10 MB recent-files list, close mid-render, quit\n";
    log.flush();
    {
        // Each figure gets its own session in its own scope, so every session is torn down before
        // the next one is created.
        Session session;
        if (!session.ok()) {
            report.note(QStringLiteral("lifecycle: the facade could not be created"));
            return;
        }
        // The large list is written before the window is shown, so opening a file works against
        // it.
        const QString list = XbelRecentFilesRegistry::defaultFilePath();
        if (!writeLargeRecentList(list, 10ll * 1024 * 1024)) {
            report.note(QStringLiteral("lifecycle: the recent-files list could not be written"));
            return;
        }
        const qint64 before = QFileInfo(list).size();
        session.show();
        // Drops the turns of showing the window, so the figure covers only the open.
        BenchApplication::takeLongestEvent();
        double longest = 0;
        if (!session.openAndWait(files.textPages, &longest)) {
            report.note(QStringLiteral("lifecycle: the text file did not open"));
            return;
        }
        // Until the list has been rewritten on the chores thread.
        QElapsedTimer written;
        written.start();
        // Waits up to 10 s for the chores thread to go idle; a time-out is not reported, and the
        // figure is still added.
        waitUntil(
            written, [&] { return !session.engine().chores().isBusy(); }, 10000, &longest);
        // Adds any delivery that ended after waitUntil took its own maximum.
        longest = std::max(longest, BenchApplication::takeLongestEvent());
        report.add({QStringLiteral("open with a 10 MB recently-used.xbel: longest main-thread turn"), longest,
                    QStringLiteral("ms"), 0, 16, true});
        // The sizes before and after show whether the list was rewritten during the run.
        report.note(QStringLiteral("lifecycle: recently-used.xbel %1 -> %2 bytes")
                        .arg(before)
                        .arg(QFileInfo(list).size()));
    }
    {
        Session session;
        if (!showDenseSheet(session, files, report))
            return;
        PDFViewerModel& model = session.facade().model();
        // Zoom in: new tiles of the dense sheet start rendering.
        model.zoomIn();
        // Two zoom steps bring in new tiles that the cached ones cannot cover.
        model.zoomIn();
        QElapsedTimer started;
        started.start();
        // Waits up to 2 s for view renders to be pending; if none appear, the close still happens
        // and may not fall mid-render.
        waitUntil(
            started, [&] { return model.pdfView()->renderScheduler()->pendingCount(RenderScheduler::ViewClient) > 0; },
            2000);
        // Read before the close, because the view goes away with its window.
        const int lists = model.pdfView()->renderScheduler()->displayListCount();
        BenchApplication::takeLongestEvent();
        // The close turn itself starts the figure.
        double longest = timedTurn([&] { session.facade().mainWindow()->close(); });
        QElapsedTimer after;
        after.start();
        // A 500 ms loop that never ends early catches the deferred deletions and the results that
        // arrive after the close.
        waitUntil(
            after, [] { return false; }, 500, &longest);
        longest = std::max(longest, BenchApplication::takeLongestEvent());
        report.add({QStringLiteral("close a window mid-render (display lists dropped): longest main-thread turn"),
                    longest, QStringLiteral("ms"), 0, 16, true});
        report.note(QStringLiteral("lifecycle: the closed view held %1 display lists").arg(lists));
    }
    {
        Session session;
        if (!showDenseSheet(session, files, report))
            return;
        // A single zoom step, then 50 ms of event loop, so a render is in flight when quit is
        // called.
        session.facade().model().zoomIn();
        QElapsedTimer started;
        started.start();
        waitUntil(
            started, [] { return false; }, 50);
        double join = 0;
        // The session's destructor then finds the engine gone and does nothing more.
        const double teardown = session.quit(&join);
        report.add({QStringLiteral("quit mid-render: longest main-thread turn (windows gone)"), teardown,
                    QStringLiteral("ms"), 0, 16, true});
        report.add({QStringLiteral("quit mid-render: engine shutdown (cancel, drop, join, free)"), join,
                    QStringLiteral("ms"), 0, 1000, true});
    }
}

} // namespace bench
