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
#include "platform/view/PageTextCache.h"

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

// Scrolls so that page 0's centre lands in the middle of the visible area: half the clip bounds
// are subtracted from the page centre to get the scroll point. A centre of (5000, 3500) in bounds
// of 1000 × 800 scrolls to (4500, 3100).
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
    // Lets the window show before the clock starts, so showing it is not counted in the first
    // paint.
    QCoreApplication::processEvents();
    // Whole page in the viewport, as "fit page" shows it.
    view->setDisplayMode(PdfDisplayMode::SinglePage);

    QElapsedTimer clock;
    clock.start();
    view->setDocument(a0.document);
    // Stays −1 if no paint with content happens before the page is sharp.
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
    // The raw figure renders the crop box whole at the same fit scale the view chose.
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
    // A viewport-sized rectangle centred on the page's device rectangle at 8×, the same region
    // centrePage brings into view.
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
    // The clock was not restarted, so the deadline clock.elapsed() + 20000 gives 20 s from now.
    waitUntil(
        clock, [&] { return sharp(*view); }, clock.elapsed() + 20000);
    QWidget* port = view->viewport();
    const QPointF middle(port->width() / 2.0, port->height() / 2.0);
    double longest = 0;
    for (int i = 0; i < 50; ++i) {
        // Moves 0–9 zoom in, 10–19 out, 20–29 in, and so on: three runs in and two out, with 120
        // as one wheel notch.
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
        // x flips every ten moves and y every five. The y steps cancel out, while x ends 400
        // pixels to the left: three runs of −40 × 10 against two of +40 × 10.
        at += QPointF((i / 10) % 2 == 0 ? -40 : 40, (i / 5) % 2 == 0 ? -25 : 25);
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        longest = std::max(longest, timedEvent(port, &move));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    longest = std::max(longest, timedEvent(port, &release));
    clock.restart();
    // Passing longest means the turns spent catching up to a sharp paint count toward the figure
    // too.
    waitUntil(
        clock, [&] { return sharp(*view); }, 20000, &longest);
    report.add({QStringLiteral("view: longest main-thread turn, 50 wheel zooms + 50 pans"), longest,
                QStringLiteral("ms"), 0, 16, true});
    report.add({QStringLiteral("view: peak RSS after panning at 800 % (whole process)"), peakRssMiB(),
                QStringLiteral("MiB"), 0, 400, true});
    // Releases the view here, before the document result and the engine that were declared ahead
    // of it.
    view.reset();
}

// Shift+drag over the first page of `path` shown whole: once its characters
// are read (on the worker; not timed), every pointer move rebuilds the
// selection and the paint that follows draws it. The longest main-thread turn
// of 60 moves, and whether a selection came out of them.
void measureTextSelection(const QString& path, const QString& what, Report& report, QTextStream& log) {
    log << "view: Shift+drag selecting text, " << what << '\n';
    log.flush();
    PdfEngine engine; // first: shut down after the view and the document
    const PdfLoadResult loaded = PdfDocument::load(engine, path);
    if (!loaded.ok()) {
        report.note(QStringLiteral("view: %1 did not load").arg(what));
        return;
    }
    auto view = BlueprintPDFView::makeConfigured();
    view->resize(kViewportWidth, kViewportHeight);
    view->show();
    view->setDisplayMode(PdfDisplayMode::SinglePage);
    view->setDocument(loaded.document);
    QElapsedTimer clock;
    clock.start();
    // The wait is for the text layout of page 0 to be ready; the clock starts just after
    // setDocument.
    const double read = waitUntil(
        clock, [&] { return view->textCache()->layout(0) != nullptr; }, 60000);
    waitUntil(
        clock, [&] { return sharp(*view); }, clock.elapsed() + 20000);
    QWidget* port = view->viewport();
    // Converts page 0's crop box into view coordinates, so the drag points fall on the page as it
    // is shown.
    const QRectF page = view->convertRectFromPage(loaded.document->page(0)->boundsForBox(PdfDisplayBox::Crop),
                                                  loaded.document->page(0));
    const QPointF from = page.topLeft() + QPointF(page.width() * 0.05, page.height() * 0.05);
    QMouseEvent press(QEvent::MouseButtonPress, from, port->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    double longest = timedEvent(port, &press);
    double slowestMove = 0; // the selection made again, without the paint
    QPointF at = from;
    for (int i = 1; i <= 60; ++i) {
        // Move i lands at i / 60 of 90 % of the page along the diagonal, so move 60 ends 95 %
        // across and down from the top-left.
        at = from + QPointF(page.width() * 0.9 * i / 60.0, page.height() * 0.9 * i / 60.0);
        QMouseEvent move(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::ShiftModifier);
        QElapsedTimer handler;
        handler.start();
        // Only the handler is timed here, which is the rebuilding of the selection.
        QApplication::sendEvent(port, &move);
        slowestMove = std::max(slowestMove, double(handler.nsecsElapsed()) / 1e6);
        // An empty timedTurn, so its time is whatever else that turn handles, such as the paint
        // the move queued.
        longest = std::max(longest, timedTurn([] {}));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, port->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::ShiftModifier);
    longest = std::max(longest, timedEvent(port, &release));
    if (!view->hasTextSelection())
        report.note(QStringLiteral("view: Shift+drag on %1 selected nothing").arg(what));
    report.add({QStringLiteral("view: page text read for selecting, %1 (worker)").arg(what), read,
                QStringLiteral("ms"), 0, 0, true});
    report.add({QStringLiteral("view: slowest selection update per pointer move, %1").arg(what), slowestMove,
                QStringLiteral("ms"), 0, 8, true});
    // The handler time was measured outside any timed turn, so the figure takes whichever is
    // larger.
    report.add({QStringLiteral("view: longest main-thread turn, Shift+drag selecting text, %1").arg(what),
                std::max(longest, slowestMove), QStringLiteral("ms"), 0, 16, true});
    view.reset();
}

} // namespace

// Three independent runs; each has its own engine and view, which are released before the next run
// starts.
void measureView(const BenchFiles& files, Report& report, QTextStream& log) {
    measureDrawing(files, report, log);
    measureTextSelection(files.denseA0, QStringLiteral("dense A0 sheet with 8,000 labels"), report, log);
    measureTextSelection(files.textPages, QStringLiteral("6,000-page text document"), report, log);
}

} // namespace bench
