// Engine-side figures: our MuPDF adapter (display lists, tiles on two
// threads, page boxes from the page tree, cached text) against MuPDF called
// the plain way on the same files.

#include "Measurements.h"
#include "RawMupdf.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"

#include <QImage>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace bench {
namespace {

// Unlike bench::median, an empty list gives 0 here; otherwise it returns the upper middle after
// sorting.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Runs `once` the given number of times, one after another, and returns the median of the results.
double medianOf(int runs, const std::function<double()>& once) {
    std::vector<double> values;
    for (int i = 0; i < runs; ++i)
        values.push_back(once());
    return median(values);
}

// Renders `region` of the list's page as kTileSize tiles on kRenderThreads
// threads; returns false if any tile failed.
bool renderRegionTiled(const PdfDisplayList& list, double scale, const QRect& region) {
    // Tiles start at the region's top-left in kTileSize steps and are clipped to it. A 1600 × 1000
    // region at the origin gives four columns and two rows, with the last column 64 px wide and
    // the last row 488 px high.
    std::vector<QRect> tiles;
    for (int y = region.top(); y <= region.bottom(); y += kTileSize)
        for (int x = region.left(); x <= region.right(); x += kTileSize)
            tiles.push_back(QRect(x, y, kTileSize, kTileSize).intersected(region));
    // Each worker claims the next index by atomic post-increment, so every tile is rendered by
    // exactly one thread. A worker stops once the index passes the end.
    std::atomic<size_t> nextTile{0};
    // Only ever cleared, so one failed tile makes the whole region fail.
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    for (int t = 0; t < kRenderThreads; ++t)
        workers.emplace_back([&] {
            for (size_t i = nextTile++; i < tiles.size(); i = nextTile++)
                if (renderTile(list, PdfDisplayBox::Crop, scale, 0, tiles[i]).isNull())
                    ok = false;
        });
    // The workers hold references to these locals, so they are joined before returning.
    for (auto& w : workers)
        w.join();
    return ok;
}

// The smaller of the two ratios fits the whole box: a 3370 × 2384 pt box gives min(0.475, 0.419) =
// 0.419.
double fitScale(const QRectF& box) {
    return std::min(kViewportWidth / box.width(), kViewportHeight / box.height());
}

// A viewport-sized rectangle centred on the page and clipped to it, so a page smaller than the
// viewport returns the page itself.
QRect centredViewport(const QRect& page) {
    QRect r(0, 0, kViewportWidth, kViewportHeight);
    r.moveCenter(page.center());
    return r.intersected(page);
}

} // namespace

void measureEngine(const BenchFiles& files, Report& report, QTextStream& log) {
    PdfEngine engine; // first: shut down after every document of the group
    const QSize viewport(kViewportWidth, kViewportHeight);

    // 1. A 20,000-page file: open, every page size, first page drawn at fit.
    log << "engine: 20,000 pages open + first fit render\n";
    log.flush();
    const double rawOpen =
        medianOf(3, [&] { return rawmupdf::openSizesAndFitRender(files.manyPages, viewport); });
    // A failed load returns early, so the timing then covers only the load attempt.
    const double oursOpen = medianOf(3, [&] {
        return timeMs([&] {
            const PdfLoadResult loaded = PdfDocument::load(engine, files.manyPages);
            if (!loaded.ok())
                return;
            const PdfPage* page = loaded.document->page(0);
            const QRectF box = page->boundsForBox(PdfDisplayBox::Crop);
            const double scale = fitScale(box);
            const PdfDisplayList list = loaded.document->buildDisplayList(0);
            renderRegionTiled(list, scale, PdfGeometry::deviceRect(box, 0, scale));
        });
    });
    report.add({QStringLiteral("20,000 pages: open + all sizes + page 1 at fit (engine)"), oursOpen,
                QStringLiteral("ms"), rawOpen, 2.0});

    // 2-4. The dense A0 sheet.
    log << "engine: dense A0 at fit and at 800 %\n";
    log.flush();
    const PdfLoadResult a0 = PdfDocument::load(engine, files.denseA0);
    // Without the sheet the remaining figures, text included, are not reported.
    if (!a0.ok()) {
        report.note(QStringLiteral("the dense A0 file did not load"));
        return;
    }
    const QRectF a0Box = a0.document->page(0)->boundsForBox(PdfDisplayBox::Crop);
    const double a0Fit = fitScale(a0Box);
    const QRect a0FitRect = PdfGeometry::deviceRect(a0Box, 0, a0Fit);

    // Keeps the last run's build time, not a median, and a0List keeps the last run's list for the
    // later figures.
    double listMs = 0;
    PdfDisplayList a0List;
    const double oursFit = medianOf(3, [&] {
        return timeMs([&] {
            listMs = timeMs([&] { a0List = a0.document->buildDisplayList(0); });
            renderRegionTiled(a0List, a0Fit, a0FitRect);
        });
    });
    const double rawFit =
        medianOf(3, [&] { return rawmupdf::renderRegion(files.denseA0, a0Fit, a0FitRect); });
    report.add({QStringLiteral("dense A0 at fit: display list + 2 threads (engine)"), oursFit,
                QStringLiteral("ms"), rawFit, 0.8});
    // No raw value and no budget: reported but never judged.
    report.add({QStringLiteral("dense A0: display list build alone"), listMs, QStringLiteral("ms")});

    const double previewScale = 0.1;
    const double oursPreview = medianOf(3, [&] {
        return timeMs([&] {
            const PdfDisplayList list = a0.document->buildDisplayList(0);
            renderPage(list, PdfDisplayBox::Crop, previewScale, 0);
        });
    });
    // An absolute budget of 300 ms, with no raw counterpart.
    report.add({QStringLiteral("dense A0 first stand-in: list + 10 % preview (engine)"), oursPreview,
                QStringLiteral("ms"), 0, 300, true});
    const double previewAlone = medianOf(
        3, [&] { return timeMs([&] { renderPage(a0List, PdfDisplayBox::Crop, previewScale, 0); }); });
    report.add(
        {QStringLiteral("dense A0: 10 % preview alone, list ready"), previewAlone, QStringLiteral("ms")});

    // One viewport at the centre of the page, drawn at 8 times the point size.
    const QRect deep = centredViewport(PdfGeometry::deviceRect(a0Box, 0, 8.0));
    const double ours800 = medianOf(3, [&] { return timeMs([&] { renderRegionTiled(a0List, 8.0, deep); }); });
    const double raw800 = medianOf(3, [&] { return rawmupdf::renderRegion(files.denseA0, 8.0, deep); });
    report.add({QStringLiteral("dense A0 at 800 %, one viewport, list ready (engine)"), ours800,
                QStringLiteral("ms"), raw800, 1500, true});
    // The same tile time plus the last list build, for a first visit at 800 %.
    report.add({QStringLiteral("dense A0 at 800 %, one viewport, incl. list (engine)"), ours800 + listMs,
                QStringLiteral("ms"), raw800, 1500, true});

    // 5. Text of 6,000 pages, the way a search scan reads it.
    log << "engine: text of 6,000 pages\n";
    log.flush();
    long long rawChars = 0;
    const double rawText = rawmupdf::extractText(files.textPages, 6000, &rawChars);
    qint64 ourUnits = 0;
    const double oursText = timeMs([&] {
        const PdfLoadResult loaded = PdfDocument::load(engine, files.textPages);
        if (!loaded.ok())
            return;
        // Caps at 6,000 pages so the engine reads the same pages as the raw count.
        const int n = std::min(6000, loaded.document->pageCount());
        // Sums UTF-16 units, which the note beside it sets against raw MuPDF's character count.
        for (int i = 0; i < n; ++i)
            ourUnits += loaded.document->page(i)->text().size();
    });
    report.add({QStringLiteral("text of 6,000 pages (engine, incl. open)"), oursText, QStringLiteral("ms"),
                rawText, 1.1});
    report.note(
        QStringLiteral("text: raw MuPDF saw %1 characters, the engine %2 UTF-16 units (with line ends)")
            .arg(rawChars)
            .arg(ourUnits));
    // Reported with no budget, so it never fails.
    report.add({QStringLiteral("peak RSS after the engine figures"), peakRssMiB(), QStringLiteral("MiB")});
}

} // namespace bench
