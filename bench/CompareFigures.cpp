// Comparing two revisions of the dense A0 sheet (the sheet against a copy
// with three small edits) with the drawing view showing the new one, against
// MuPDF rendering ONE revision single-threaded at the comparison resolution
// (what `mutool draw -r 101.6` does, without writing the file).

#include "EventLoop.h"
#include "Measurements.h"
#include "RawMupdf.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/compare/ComparePageJob.h"
#include "platform/compare/RevisionComparison.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/view/RenderScheduler.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>

namespace bench {

void measureCompare(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "compare: dense A0 against its three-edit revision\n";
    log.flush();
    PdfEngine engine; // first: shut down after the view and the documents
    const PdfLoadResult shown = PdfDocument::load(engine, files.denseA0Edited);
    const PdfLoadResult other = PdfDocument::load(engine, files.denseA0);
    if (!shown.ok() || !other.ok()) {
        report.note(QStringLiteral("compare: the dense A0 files did not load"));
        return;
    }

    // Showing one file: the new revision in the drawing view at fit, sharp.
    auto view = BlueprintPDFView::makeConfigured();
    view->resize(kViewportWidth, kViewportHeight);
    view->show();
    QCoreApplication::processEvents();
    view->setDisplayMode(PdfDisplayMode::SinglePage);
    QElapsedTimer clock;
    clock.start();
    view->setDocument(shown.document);
    if (waitUntil(
            clock, [&] { return paintedSharp(*view); }, 60000) < 0)
        report.note(QStringLiteral("compare: the view did not paint the sheet sharp"));
    const double showingPeak = peakRssMiB();

    // The whole comparison, from start() to finished(), the view still shown.
    std::vector<double> times;
    QList<ChangedRegion> regions;
    QString alignment;
    double mmPerPixel = 0;
    for (int run = 0; run < 3; ++run) {
        RevisionComparison comparison(shown.document, other.document);
        // As the window wires it: the shown page's list is the view's.
        comparison.setDisplayListSource(view->renderScheduler()->displayListSource());
        QEventLoop loop;
        QObject::connect(&comparison, &RevisionComparison::finished, &loop, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        comparison.start();
        loop.exec();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        log << "compare: run " << run + 1 << ": " << times.back() << " ms, peak RSS " << peakRssMiB()
            << " MiB\n";
        log.flush();
        regions = comparison.regions();
        alignment = comparison.page(0).alignment.describe();
        mmPerPixel = comparison.page(0).millimetresPerPixel;
        QCoreApplication::processEvents();
    }
    const double comparePeak = peakRssMiB();

    const QRectF box = shown.document->page(0)->boundsForBox(PdfDisplayBox::Crop);
    const double k = ComparePageJob::pixelsPerPoint(box.size());
    const QRect page = PdfGeometry::deviceRect(box, 0, k);
    std::vector<double> raw;
    for (int run = 0; run < 3; ++run)
        raw.push_back(rawmupdf::renderRegion(files.denseA0, k, page));

    report.add({QStringLiteral("compare: dense A0 vs three edits, whole comparison"), median(times),
                QStringLiteral("ms"), median(raw), 1.0});
    report.add({QStringLiteral("compare: peak RSS comparing (raw column: showing one file)"), comparePeak,
                QStringLiteral("MiB"), showingPeak, 2.0});
    report.note(QStringLiteral("compare: %1 x %2 px at %3 mm a pixel; %4 regions found (3 edits); %5")
                    .arg(page.width())
                    .arg(page.height())
                    .arg(mmPerPixel, 0, 'f', 2)
                    .arg(regions.size())
                    .arg(alignment));
    for (const ChangedRegion& r : regions)
        report.note(QStringLiteral("compare: region at (%1, %2) %3 x %4 pt, text '%5' -> '%6'")
                        .arg(r.rect.x(), 0, 'f', 0)
                        .arg(r.rect.y(), 0, 'f', 0)
                        .arg(r.rect.width(), 0, 'f', 0)
                        .arg(r.rect.height(), 0, 'f', 0)
                        .arg(r.oldText, r.newText));
}

} // namespace bench
