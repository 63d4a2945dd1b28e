// The drawing view's figures: what a user sees on screen, measured through the
// real BlueprintPDFView on the offscreen platform (device pixel ratio 1).

#include "EventLoop.h"
#include "Measurements.h"
#include "RawMupdf.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <functional>

namespace bench {

namespace {

bool sharp(const PdfView& view) {
    return paintedSharp(view);
}

void centrePage(PdfView& view) {
    PdfClipView* clip = view.clipView();
    const QRectF page = view.layout().pageRect(0);
    clip->scrollToPoint(page.center() - QPointF(clip->bounds().width() / 2, clip->bounds().height() / 2));
}

void measureDrawing(const BenchFiles& files, Report& report, QTextStream& log) {
    log << "view: dense A0 in the drawing view\n";
    log.flush();
    PdfEngine engine; // first: shut down after the view and the document
    const PdfLoadResult a0 = PdfDocument::load(engine, files.denseA0);
    if (!a0.ok()) {
        report.note(QStringLiteral("view: the dense A0 file did not load"));
        return;
    }
    auto view = BlueprintPDFView::makeConfigured();
    view->resize(kViewportWidth, kViewportHeight);
    view->show();
    QCoreApplication::processEvents();
    // Whole page in the viewport, as "fit page" shows it.
    view->setDisplayMode(PdfDisplayMode::SinglePage);

    QElapsedTimer clock;
    clock.start();
    view->setDocument(a0.document);
    double standIn = -1;
    const double firstSharp = waitUntil(
        clock,
        [&] {
            if (standIn < 0 && view->lastPaintHadContent())
                standIn = double(clock.nsecsElapsed()) / 1e6;
            return sharp(*view);
        },
        60000);
    const QRectF box = a0.document->page(0)->boundsForBox(PdfDisplayBox::Crop);
    const double fit = view->scaleFactor();
    const double rawFit = rawmupdf::renderRegion(files.denseA0, fit, PdfGeometry::deviceRect(box, 0, fit));
    report.add({QStringLiteral("view: dense A0 first stand-in on screen at fit"), standIn,
                QStringLiteral("ms"), 0, 300, true});
    report.add({QStringLiteral("view: dense A0 first sharp paint at fit"), firstSharp, QStringLiteral("ms"),
                rawFit, 0.8});

    // 800 %: one viewport in the middle of the sheet.
    view->setDisplayMode(PdfDisplayMode::SinglePageContinuous);
    view->setAutoScales(false);
    clock.restart();
    view->setScaleFactor(8.0);
    centrePage(*view);
    const double deepSharp = waitUntil(
        clock, [&] { return sharp(*view); }, 60000);
    const QRect deviceRect = PdfGeometry::deviceRect(box, 0, 8.0);
    const QRect deep(deviceRect.center() - QPoint(kViewportWidth / 2, kViewportHeight / 2),
                     QSize(kViewportWidth, kViewportHeight));
    const double raw800 = rawmupdf::renderRegion(files.denseA0, 8.0, deep);
    report.add({QStringLiteral("view: dense A0 sharp at 800 %, one viewport"), deepSharp,
                QStringLiteral("ms"), raw800, 1500, true});

    // 50 wheel zooms and 50 drag pans, as fast as the events come.
    log << "view: 50 wheel zooms + 50 drag pans\n";
    log.flush();
    view->setScaleFactor(2.0);
    centrePage(*view);
    waitUntil(
        clock, [&] { return sharp(*view); }, clock.elapsed() + 20000);
    QWidget* port = view->viewport();
    const QPointF middle(port->width() / 2.0, port->height() / 2.0);
    double longest = 0;
    for (int i = 0; i < 50; ++i) {
        const int notch = (i / 10) % 2 == 0 ? 120 : -120; // in and out in runs of ten
        QWheelEvent wheel(middle, port->mapToGlobal(middle), QPoint(), QPoint(0, notch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        longest = std::max(longest, timedEvent(port, &wheel));
    }
    view->setScaleFactor(8.0);
    centrePage(*view);
    QMouseEvent press(QEvent::MouseButtonPress, middle, port->mapToGlobal(middle), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    longest = std::max(longest, timedEvent(port, &press));
    QPointF at = middle;
    for (int i = 0; i < 50; ++i) {
        at += QPointF((i / 10) % 2 == 0 ? -40 : 40, (i / 5) % 2 == 0 ? -25 : 25);
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        longest = std::max(longest, timedEvent(port, &move));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    longest = std::max(longest, timedEvent(port, &release));
    clock.restart();
    waitUntil(
        clock, [&] { return sharp(*view); }, 20000, &longest);
    report.add({QStringLiteral("view: longest main-thread turn, 50 wheel zooms + 50 pans"), longest,
                QStringLiteral("ms"), 0, 16, true});
    report.add({QStringLiteral("view: peak RSS after panning at 800 % (whole process)"), peakRssMiB(),
                QStringLiteral("MiB"), 0, 400, true});
    view.reset();
}

} // namespace

void measureView(const BenchFiles& files, Report& report, QTextStream& log) {
    measureDrawing(files, report, log);
}

} // namespace bench
