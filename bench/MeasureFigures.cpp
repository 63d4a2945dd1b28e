// Snapping figures on the dense A0 sheet of 400,000 segments: how long its
// snap index takes to build (against a fit render of the same page), how much
// memory it holds and how long a snap query takes.

#include "BenchFiles.h"
#include "Measurements.h"
#include "RawMupdf.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfPageGeometry.h"
#include "platform/view/SnapIndex.h"
#include "platform/view/SnapIndexCache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>

namespace bench {

namespace {

// The 99th percentile of `queries` snap queries (ms) at random points of the
// page, within `radius` page points, with a previous point.
double queryP99(const SnapIndex& index, QRectF page, double radius, int queries) {
    // A fixed seed gives the same query points on every run.
    QRandomGenerator random(42);
    std::vector<double> times;
    times.reserve(size_t(queries));
    QElapsedTimer clock;
    // Counting hits through a volatile keeps the compiler from dropping the snap calls as unused.
    volatile int found = 0;
    for (int i = 0; i < queries; ++i) {
        // Both points are drawn uniformly from the page rectangle, which keeps them inside the
        // page.
        const QPointF at(page.left() + random.bounded(page.width()), page.top() + random.bounded(page.height()));
        const QPointF previous(page.left() + random.bounded(page.width()), page.top() + random.bounded(page.height()));
        // The timer is restarted for each query, so only the snap call is timed and drawing the
        // points is not.
        clock.start();
        const SnapResult r = index.snap(at, radius, previous);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        found = found + (r.kind != SnapKind::None);
    }
    std::sort(times.begin(), times.end());
    // The element at position floor(n × 0.99), capped at the last one: for 20,000 queries that is
    // the element at index 19,800 of the sorted times.
    return times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
}

} // namespace

void measureSnapping(const BenchFiles& files, Report& report, QTextStream& log) {
    // The sheet is kept beside the dense A0 file and reused when it is already there.
    const QString path = QFileInfo(files.denseA0).dir().filePath(QStringLiteral("snap-a0-400k.pdf"));
    if (!QFileInfo::exists(path) && !writeDenseDrawing(path, 400000)) {
        report.note(QStringLiteral("measure: the 400,000-segment sheet could not be written"));
        return;
    }
    log << "measure: snap index of the dense A0 sheet (400,000 segments)\n";
    log.flush();
    PdfEngine engine; // first: shut down after the document
    const PdfLoadResult loaded = PdfDocument::load(engine, path);
    if (!loaded.ok()) {
        report.note(QStringLiteral("measure: the 400,000-segment sheet did not load"));
        return;
    }
    const std::shared_ptr<PdfDocument> doc = loaded.document;
    // All figures are taken on the crop box of page 0.
    const QRectF box = doc->page(0)->boundsForBox(PdfDisplayBox::Crop);
    // The scale at which the whole page fits the viewport: a page of 3,370 × 2,384 points in a
    // 1,600 × 1,000 viewport gives min(0.475, 0.419) = 0.419.
    const double fit = std::min(kViewportWidth / box.width(), kViewportHeight / box.height());

    std::vector<double> fitRenders, fullBuilds, fromList;
    std::unique_ptr<SnapIndex> index;
    // Three runs, each reported by its median, so a single slow run does not set the figure.
    for (int run = 0; run < 3; ++run) {
        // The raw MuPDF fit render of the same page serves as the yardstick for the build times.
        fitRenders.push_back(rawmupdf::renderRegion(path, fit, PdfGeometry::deviceRect(box, 0, fit)));
        QElapsedTimer clock;
        clock.start();
        // Recording the display list is timed apart from collecting the geometry, so the index can
        // be reported both with and without it.
        const PdfDisplayList list = doc->buildDisplayList(0);
        const double recorded = double(clock.nsecsElapsed()) / 1e6;
        QElapsedTimer collect;
        collect.start();
        // Collection is limited to the page budget of the cache, so the index may come out
        // truncated; the memory figure uses the index from the last run.
        index = std::make_unique<SnapIndex>(collectPageGeometry(list, SnapIndexCache::kPageBudgetBytes));
        const double built = double(collect.nsecsElapsed()) / 1e6;
        fromList.push_back(built);
        fullBuilds.push_back(recorded + built);
    }
    const double rawFit = median(fitRenders);
    report.add({QStringLiteral("measure: dense A0 (400,000 segments) snap index from the page's display list"),
                median(fromList), QStringLiteral("ms"), rawFit, 1.0});
    report.add({QStringLiteral("measure: dense A0 snap index with its display list recorded"), median(fullBuilds),
                QStringLiteral("ms"), rawFit, 0});
    // Bytes are shown in MiB, divided by 1,048,576.
    report.add({QStringLiteral("measure: dense A0 snap index memory (%1 segments%2)")
                    .arg(index->segmentCount())
                    .arg(index->truncated() ? QStringLiteral(", truncated") : QString()),
                double(index->byteSize()) / (1024.0 * 1024.0), QStringLiteral("MiB"), 0, 64, true});
    // 10 screen pixels at fit and at 100 %.
    report.add({QStringLiteral("measure: dense A0 snap query p99, 10 px at fit"), queryP99(*index, box, 10.0 / fit, 20000),
                QStringLiteral("ms"), 0, 1, true});
    // With one page point per screen pixel at 100 %, the radius is 10 points; at fit it is 10 /
    // fit points, which is larger.
    report.add({QStringLiteral("measure: dense A0 snap query p99, 10 px at 100 %"), queryP99(*index, box, 10.0, 20000),
                QStringLiteral("ms"), 0, 1, true});
}

} // namespace bench
