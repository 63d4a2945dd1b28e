// What a pointer move costs the main thread while a measuring tool is active
// on a dense sheet (400,000 segments): the snap query, the status, and the
// repaint of the damaged region only. Prints the median and the 95th
// percentile; fails only far above the 4 ms budget, since the machine the
// tests share may be busy.

#include "RawPdfWriter.h"
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>
#include <algorithm>

namespace {

// An A0 landscape sheet of `segments` short orthogonal strokes in polylines of 25.
bool writeDenseSheet(const QString& path, int segments) {
    // Dimensions are in PDF points and match the MediaBox written below. Each start point keeps a
    // 40-point margin and each move is clamped to 30 points from the edge, so no stroke leaves the
    // page.
    const double width = 3370, height = 2384;
    // A fixed seed gives the same sheet, and so comparable timings, on every run.
    QRandomGenerator random(7);
    QByteArray content;
    // About 20 bytes per segment covers one " x y l" entry with two decimals, so the buffer seldom
    // grows while 400,000 segments are appended.
    content.reserve(qsizetype(segments) * 20);
    // Sets a black stroke colour and a thin line width once, for every path that follows.
    content += "0 0 0 RG 0.3 w\n";
    int drawn = 0;
    // drawn counts segments across all polylines. The inner loop's own check ends the last
    // polyline early once the total is reached, so exactly `segments` lines are written; 400,000
    // gives 16,000 full polylines of 25.
    while (drawn < segments) {
        double x = 40 + random.bounded(width - 80), y = 40 + random.bounded(height - 80);
        content += QByteArray::number(x, 'f', 2) + ' ' + QByteArray::number(y, 'f', 2) + " m";
        for (int i = 0; i < 25 && drawn < segments; ++i, ++drawn) {
            // Steps run from 2 up to just under 40 points. Each goes either horizontally or
            // vertically, which keeps every segment orthogonal.
            const double step = 2 + random.bounded(38.0);
            if (random.bounded(2))
                x = std::clamp(x + (random.bounded(2) ? step : -step), 30.0, width - 30);
            else
                y = std::clamp(y + (random.bounded(2) ? step : -step), 30.0, height - 30);
            content += ' ' + QByteArray::number(x, 'f', 2) + ' ' + QByteArray::number(y, 'f', 2) + " l";
        }
        // S strokes the polyline begun with m, so the next iteration starts a new path.
        content += " S\n";
    }
    RawPdfWriter pdf;
    // The catalog and page-tree numbers are reserved first. The page must refer to its parent
    // before that parent's dictionary, which lists the page, can be written.
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int stream = pdf.addStream(content);
    const int page = pdf.addObject("<< /Type /Page /Parent " + RawPdfSyntax::ref(pages) +
                                   " /MediaBox [0 0 3370 2384] /Contents " + RawPdfSyntax::ref(stream) + " >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + RawPdfSyntax::ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + RawPdfSyntax::ref(pages) + " >>");
    // The catalog is passed as the document root; a false result fails the QVERIFY in the test.
    return pdf.save(path, catalog);
}

// Counts the viewport's paints and the largest area one of them covered.
class PaintWatcher : public QObject {
public:
    // Both counters only grow; the test reads them after removing the filter.
    int paints = 0;
    qint64 largestArea = 0;

protected:
    // Returning false lets every paint reach the viewport, so watching changes neither what is
    // drawn nor what is timed.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            const QRect rect = static_cast<QPaintEvent*>(event)->rect();
            // The width and height are multiplied in 64 bits, so a full-viewport rectangle cannot
            // overflow int.
            largestArea = std::max<qint64>(largestArea, qint64(rect.width()) * rect.height());
        }
        return false;
    }
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

class TestMeasuringPointerCost : public QObject {
    Q_OBJECT
    PdfEngine m_engine;
    // Supplies the scratch path where the generated sheet is written.
    TestEnvironment m_env;

private slots:
    void pointerMoveRepaintsOnlyTheTip();
};

void TestMeasuringPointerCost::pointerMoveRepaintsOnlyTheTip() {
    const QString path = m_env.filePath(QStringLiteral("dense.pdf"));
    QVERIFY(writeDenseSheet(path, 400000));
    const QString suiteName = QStringLiteral("org.example.hotkey.feature.folvix-pdf");
    NotificationCenter notifications;
    auto creation = FolvixPDFFeatureFacade::create(
        FolvixPDFFeatureConfiguration(FolvixPDFReleaseChannel::stable,
                                      FolvixPDFStorageNamespace(QStringLiteral("org.example.hotkey"),
                                                                QStringLiteral("folvix-pdf")),
                                      FolvixPDFDefaultAssociationPolicy::disabled, QStringLiteral("1.2"),
                                      QStringLiteral("45")),
        FolvixPDFPreferences(suiteName, PreferenceSuite::open(suiteName)), notifications, m_engine);
    // std::get throws if creation returned anything other than a facade, which ends the test with
    // an exception.
    auto facade = std::get<std::shared_ptr<FolvixPDFFeatureFacade>>(std::move(creation));
    PlatformWindow* window = facade->showWindow(QUrl::fromLocalFile(path));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(facade->model().pageCount() == 1 && facade->model().pdfView()->document(), 20000);
    BlueprintPDFView* view = facade->model().pdfView();
    QWidget* viewport = view->viewport();
    // Timing starts only after a sharp paint, so no first full render of the dense page falls
    // inside the measured moves.
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 30000);
    PDFMeasuring& measuring = facade->measuring();
    measuring.setTool(PDFMeasuring::Tool::Distance);

    const QPointF centre = QRectF(viewport->rect()).center();
    // sendEvent delivers the move synchronously, so the tool has handled it by the time the call
    // returns.
    const auto move = [&](const QPointF& at) {
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    // The index of the page is built on the workers first.
    QTRY_VERIFY_WITH_TIMEOUT((move(centre), measuring.candidateSnap() != SnapKind::None), 30000);
    // The click fixes the first point, so every later move draws a live segment from it to the
    // tip. The comparison checks that exactly one point was taken.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QCOMPARE(measuring.points().size(), 1);
    // Flushes the work queued by the click so it is neither timed nor counted by the watcher
    // installed next.
    QApplication::processEvents();

    PaintWatcher watcher;
    viewport->installEventFilter(&watcher);
    std::vector<double> costs;
    QElapsedTimer timer;
    for (int i = 0; i < 200; ++i) {
        // x offsets repeat every 40 moves and y offsets every 17, so consecutive positions differ:
        // move 41 goes to centre plus (21.5, 20.5). Every position stays within 78.5 by 34 pixels
        // of the centre.
        const QPointF at = centre + QPointF(20 + (i % 40) * 1.5, 10 + (i % 17) * 1.5);
        timer.start();
        move(at);
        // The repaint the move asked for, now: only its damaged region.
        QApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        // Nanoseconds are stored as milliseconds, covering the move and its flushed repaint
        // together.
        costs.push_back(double(timer.nsecsElapsed()) / 1e6);
        // The live tip must stay under a tenth of the viewport's area on every move.
        const QRect tip = measuring.liveTipRect();
        QVERIFY(tip.width() * tip.height() < viewport->width() * viewport->height() / 10);
    }
    viewport->removeEventFilter(&watcher);
    // Every move repainted, and no paint covered more than a small part of the view.
    QVERIFY2(watcher.paints >= 190, qPrintable(QString::number(watcher.paints)));
    QVERIFY2(watcher.largestArea < qint64(viewport->width()) * viewport->height() / 10,
             qPrintable(QString::number(watcher.largestArea)));
    const double median = percentile(costs, 0.5);
    const double p95 = percentile(costs, 0.95);
    qInfo("pointer move with a tool active on 400,000 segments: median %.2f ms, p95 %.2f ms", median, p95);
    // Only the median can fail the test, against four times the budget in the header; the 95th
    // percentile is printed only.
    QVERIFY2(median <= 16.0, qPrintable(QStringLiteral("median %1 ms").arg(median)));
    facade->closeAllWindows();
}

QTEST_MAIN(TestMeasuringPointerCost)
#include "tst_measuring_pointer_cost.moc"
