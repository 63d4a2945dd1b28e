// The comparison overlay at 800 %: one viewport in the middle of the dense A0
// sheet drawn sharp with the other revision composed into every tile, against
// the same viewport of the sheet alone, in fresh views (nothing cached).

#include "EventLoop.h"
#include "Measurements.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/view/TileComparison.h"

#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace bench {

namespace {

// Time until one viewport at 800 % in the middle of page 0 is painted sharp,
// in a new view; with `other`, as the overlay of both revisions.
double sharpAt800(const std::shared_ptr<PdfDocument>& shown, const std::shared_ptr<PdfDocument>& other) {
    auto view = BlueprintPDFView::makeConfigured();
    view->resize(kViewportWidth, kViewportHeight);
    view->show();
    view->setAutoScales(false);
    view->setDocument(shown);
    if (other) {
        view->setComparison(other);
        view->setComparisonMode(TileComparison::Overlay);
    }
    QElapsedTimer clock;
    clock.start();
    view->setScaleFactor(8.0);
    PdfClipView* clip = view->clipView();
    const QRectF page = view->layout().pageRect(0);
    clip->scrollToPoint(page.center() - QPointF(clip->bounds().width() / 2, clip->bounds().height() / 2));
    return waitUntil(clock, [&] { return paintedSharp(*view); }, 60000);
}

} // namespace

void measureCompareOverlay(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "compare-overlay: dense A0 at 800 %, alone and overlaid with its revision\n";
    log.flush();
    PdfEngine engine; // first: shut down after the views and the documents
    const PdfLoadResult shown = PdfDocument::load(engine, files.denseA0Edited);
    const PdfLoadResult other = PdfDocument::load(engine, files.denseA0);
    if (!shown.ok() || !other.ok()) {
        report.note(QStringLiteral("compare-overlay: the dense A0 files did not load"));
        return;
    }
    std::vector<double> alone;
    std::vector<double> overlaid;
    for (int run = 0; run < 3; ++run) {
        alone.push_back(sharpAt800(shown.document, nullptr));
        overlaid.push_back(sharpAt800(shown.document, other.document));
        log << "compare-overlay: run " << run + 1 << ": alone " << alone.back() << " ms, overlay "
            << overlaid.back() << " ms\n";
        log.flush();
    }
    report.add({QStringLiteral("compare: overlay sharp at 800 %, one viewport (raw column: the sheet alone)"),
                median(overlaid), QStringLiteral("ms"), median(alone), 1.2});
}

} // namespace bench
