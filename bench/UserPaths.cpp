// The user's paths through the whole viewer: a facade with its real model,
// root view and main window on the offscreen platform, preferences in a
// private temporary folder. Each figure starts where the user acts (opening a
// file, pressing Return in the search field, dragging the scroll bar) and ends
// when the result is on screen.

#include "EventLoop.h"
#include "Measurements.h"
#include "RawMupdf.h"
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/memory/ReadingPositionLedger.h"
#include "feature/viewer/PDFSearchScan.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfSelection.h"
#include "platform/view/TileCache.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QSet>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace bench {
namespace {

// One viewer as a host runs it: its own preference suite, notification
// centre and facade; the main window is shown at its default size.
class Viewer {
public:
    static FolvixPDFFeatureConfiguration configuration() {
        const QString bundle = QStringLiteral("org.folvix.bench");
        return FolvixPDFFeatureConfiguration(
            FolvixPDFReleaseChannel::stable, FolvixPDFStorageNamespace(bundle, QStringLiteral("folvix-pdf")),
            FolvixPDFDefaultAssociationPolicy::disabled, QStringLiteral("1.0"), QStringLiteral("1"));
    }

    Viewer() {
        const FolvixPDFFeatureConfiguration configuration = Viewer::configuration();
        const QString suite = configuration.storageNamespace().preferencesSuiteName();
        auto creation = FolvixPDFFeatureFacade::create(
            configuration, FolvixPDFPreferences(suite, PreferenceSuite::open(suite)), m_notifications,
            m_engine);
        if (auto* created = std::get_if<std::shared_ptr<FolvixPDFFeatureFacade>>(&creation))
            m_facade = *created;
    }
    ~Viewer() {
        if (m_facade)
            m_facade->closeAllWindows();
    }

    bool ok() const { return m_facade != nullptr; }
    PDFViewerModel& model() const { return m_facade->model(); }
    PdfView* view() const { return m_facade->model().pdfView(); }

    // Shows the main window without a document and lets it settle.
    void showEmpty() {
        m_facade->showWindow();
        QElapsedTimer clock;
        clock.start();
        waitUntil(
            clock, [] { return false; }, 300);
    }

    void open(const QString& path) { m_facade->openDocument(QUrl::fromLocalFile(path)); }

    // The document is installed and its first screen is painted sharp.
    bool shownSharp() const {
        const PdfView* v = view();
        return !model().isOpening() && model().pageCount() > 0 && v && v->document() && paintedSharp(*v);
    }

    // Opens `path` and waits until it is on screen sharp; milliseconds or -1.
    double openAndWait(const QString& path, qint64 timeoutMs, double* longest = nullptr) {
        QElapsedTimer clock;
        clock.start();
        open(path);
        return waitUntil(
            clock, [this] { return shownSharp(); }, timeoutMs, longest);
    }

private:
    PdfEngine m_engine;            // first: shut down after the facade
    TestEnvironment m_environment; // the suite opens inside it
    NotificationCenter m_notifications;
    std::shared_ptr<FolvixPDFFeatureFacade> m_facade;
};

double medianOf(int runs, const std::function<double()>& once) {
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(once());
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

void measureOpen(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "user path: open 20,000 pages to the first page drawn sharp\n";
    log.flush();
    Viewer viewer;
    if (!viewer.ok()) {
        report.note(QStringLiteral("open: the facade could not be created"));
        return;
    }
    viewer.showEmpty();
    // Once outside the figures, so both sides find the file in the page cache.
    rawmupdf::openSizesAndFitRender(files.manyPages, QSize(kViewportWidth, kViewportHeight));

    double longest = 0;
    const double ours = viewer.openAndWait(files.manyPages, 60000, &longest);
    // The rest of the page table is read after the first screen is sharp and
    // laid out on the main thread: its turns count too.
    QElapsedTimer tableClock;
    tableClock.start();
    const double table = waitUntil(
        tableClock,
        [&] {
            const PdfView* v = viewer.view();
            return v && v->document() && v->document()->pageTableComplete();
        },
        60000, &longest);
    // The same pixels as the view drew: its viewport, its scale.
    const QSize port = viewer.view()->viewport()->size();
    const double scale = viewer.view()->scaleFactor();
    const double raw =
        medianOf(3, [&] { return rawmupdf::openSizesAndFitRender(files.manyPages, port, scale); });
    report.add({QStringLiteral("open 20,000 pages, first page drawn sharp (model + window)"), ours,
                QStringLiteral("ms"), raw, 2.0});
    report.add({QStringLiteral("open 20,000 pages: every page's box laid out, after the first view"), ours + table,
                QStringLiteral("ms")});
    report.add(
        {QStringLiteral("open 20,000 pages: longest main-thread turn"), longest, QStringLiteral("ms")});
    report.note(QStringLiteral("open: viewport %1 x %2, scale %3; raw = open + every page box + page 1 "
                               "drawn whole at that scale")
                    .arg(port.width())
                    .arg(port.height())
                    .arg(scale, 0, 'f', 3));
}

void measureSearch(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "user path: search the 6,000-page text file\n";
    log.flush();
    Viewer viewer;
    if (!viewer.ok()) {
        report.note(QStringLiteral("search: the facade could not be created"));
        return;
    }
    viewer.showEmpty();
    if (viewer.openAndWait(files.textPages, 60000) < 0) {
        report.note(QStringLiteral("search: the text file did not open"));
        return;
    }
    PDFViewerModel& model = viewer.model();
    long long charactersBefore = 0;
    const double rawBefore = rawmupdf::openAndExtractText(
        files.textPages, std::min(model.pageCount(), kPDFSearchMaximumPages), &charactersBefore);
    // Pages 432 and 4320-4329 hold it: hits on a few pages, a scan of them all.
    const QString query = QStringLiteral("Sheet 432");
    model.setSearchText(query);
    double longest = 0;
    QElapsedTimer clock;
    clock.start();
    double ours = -1;
    longest = std::max(longest, timedTurn([&] { model.performSearch(); }));
    ours = waitUntil(
        clock, [&] { return !model.isSearching(); }, 120000, &longest);
    QSet<int> pages;
    for (const PdfSelection& s : model.searchSelections())
        pages.insert(s.pageIndex());

    const int scanned = std::min(model.pageCount(), kPDFSearchMaximumPages);
    long long characters = 0;
    // Raw once before the search (the viewer is idle then) and once after,
    // averaged, so a load that drifts during the run weighs on both sides alike.
    const double rawAfter = rawmupdf::openAndExtractText(files.textPages, scanned, &characters);
    const double raw = (rawBefore + rawAfter) / 2;
    report.add({QStringLiteral("search 6,000-page text, hits on a few pages (model)"), ours,
                QStringLiteral("ms"), raw, 1.1});
    report.add({QStringLiteral("search: longest main-thread turn"), longest, QStringLiteral("ms")});
    report.note(QStringLiteral("search \"%1\": %2 hits on %3 pages; the scan reads the first %4 pages (its "
                               "page limit), raw MuPDF opens the file and extracts the same %4 pages "
                               "(%5 characters)")
                    .arg(query)
                    .arg(model.searchResultCount())
                    .arg(pages.size())
                    .arg(scanned)
                    .arg(characters));
}

namespace {

// Stores a reading-position ledger of `entries` other documents, as months of
// use leave it (entries are never removed).
void seedLedger(int entries) {
    const FolvixPDFFeatureConfiguration configuration = Viewer::configuration();
    ReadingPositionLedger ledger;
    ledger.pageIndexByPath.reserve(entries);
    for (int i = 0; i < entries; ++i)
        ledger.pageIndexByPath.insert(
            QStringLiteral("/home/user/项目/drawings-%1/sheet set %2.pdf").arg(i / 100).arg(i), i % 500);
    auto suite = PreferenceSuite::open(configuration.storageNamespace().preferencesSuiteName());
    suite->setData(configuration.storageNamespace().readingPositionsKey(), ledger.encode());
    suite->sync();
}

// The scroll bar dragged from top to bottom in 200 moves; after each move the
// view gets up to half a second to become sharp, as a reading user gives it.
// Every page change records the reading position, so with a big ledger this
// also times keeping it.
struct ScrollRun {
    double longest = -1;
    int sharpSteps = 0;
    int steps = 200;
    double rssOpen = 0;
};

ScrollRun scrollEndToEnd(const BenchFiles& files, Report& report, const QString& label,
                         const std::function<void(PdfView&, PDFViewerModel&)>& after = {}) {
    ScrollRun run;
    Viewer viewer;
    if (!viewer.ok()) {
        report.note(QStringLiteral("%1: the facade could not be created").arg(label));
        return run;
    }
    viewer.showEmpty();
    if (viewer.openAndWait(files.manyPages, 60000) < 0) {
        report.note(QStringLiteral("%1: the 20,000-page file did not open").arg(label));
        return run;
    }
    run.rssOpen = currentRssMiB();
    PdfView* view = viewer.view();
    QScrollBar* bar = view->verticalScrollBar();
    double longest = 0;
    for (int i = 1; i <= run.steps; ++i) {
        longest =
            std::max(longest, timedTurn([&] { bar->setValue(int(qint64(bar->maximum()) * i / run.steps)); }));
        QElapsedTimer step;
        step.start();
        if (waitUntil(
                step, [&] { return paintedSharp(*view); }, 500, &longest) >= 0)
            ++run.sharpSteps;
    }
    // Let the queued page records and the last renders finish.
    QElapsedTimer settle;
    settle.start();
    waitUntil(
        settle, [] { return false; }, 300, &longest);
    run.longest = longest;
    if (after)
        after(*view, viewer.model());
    return run;
}

} // namespace

void measureScroll(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "user path: scroll 20,000 pages end to end\n";
    log.flush();
    const ScrollRun plain = scrollEndToEnd(files, report, QStringLiteral("scroll"), [&](PdfView& view,
                                                                                       PDFViewerModel& model) {
        report.add({QStringLiteral("scroll 20,000 pages: peak RSS (whole process)"), peakRssMiB(),
                    QStringLiteral("MiB"), 0, 300, true});
        report.add({QStringLiteral("scroll 20,000 pages: RSS after"), currentRssMiB(), QStringLiteral("MiB"), 0,
                    300, true});
        report.note(QStringLiteral("scroll: tile cache %1 MiB in %2 tiles at the end")
                        .arg(view.tileCache()->byteSize() / 1048576.0, 0, 'f', 1)
                        .arg(view.tileCache()->count()));
        report.note(QStringLiteral("scroll: ends on page %1 of %2").arg(model.pageIndex() + 1).arg(model.pageCount()));
    });
    if (plain.longest < 0)
        return;
    report.add({QStringLiteral("scroll 20,000 pages: longest main-thread turn"), plain.longest,
                QStringLiteral("ms"), 0, 16, true});
    report.note(QStringLiteral("scroll: RSS %1 MiB once open; %2 of %3 moves sharp within 0.5 s")
                    .arg(plain.rssOpen, 0, 'f', 1)
                    .arg(plain.sharpSteps)
                    .arg(plain.steps));

    log << "user path: scroll 20,000 pages with a 10,000-entry reading-position ledger\n";
    log.flush();
    seedLedger(10000);
    const ScrollRun ledger = scrollEndToEnd(files, report, QStringLiteral("scroll with ledger"));
    if (ledger.longest < 0)
        return;
    report.add({QStringLiteral("scroll 20,000 pages, 10,000-entry ledger: longest main-thread turn"),
                ledger.longest, QStringLiteral("ms"), 0, 16, true});
}

} // namespace bench
