// Zoom, fit and rotation commands on a real drawing view.

#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"

#include <QtTest>

namespace {
// Returns the page the model's view reports as current. It has no null check, so it is only called
// after a document has opened.
PdfPage* currentPage(PDFViewerModel& model) {
    return model.pdfView()->currentPage();
}
} // namespace

class TestViewerZoom : public QObject {
    Q_OBJECT
private slots:
    void zoomStepsAndLimits_data();
    void zoomStepsAndLimits();
    void zoomInThenOutReturns_data();
    void zoomInThenOutReturns();
    void actualSize();
    void fit_data();
    void fit();
    void fitFromAnyStart_data();
    void fitFromAnyStart();
    void fitWithoutPageFails();
    void rotationBookkeeping();
    void rotationWithoutDocumentDoesNothing();
};

// Each row starts the view at `start`, makes one zoom step and gives the scale and rounded
// percentage that must follow. The step factor is 1.12: 1.0 → 1.12 (112%) in and 1.0 / 1.12 =
// 0.892857… (89%) out. Steps are clamped to 0.1…8.0: 7.5 × 1.12 = 8.4 becomes 8.0, and 0.105 /
// 1.12 = 0.09375 becomes 0.1. A step taken at a limit stays there.
void TestViewerZoom::zoomStepsAndLimits_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<bool>("in");
    QTest::addColumn<double>("expected");
    QTest::addColumn<int>("percentage");
    QTest::newRow("in from 1") << 1.0 << true << 1.12 << 112;
    QTest::newRow("out from 1") << 1.0 << false << 0.8928571428571428 << 89;
    QTest::newRow("in from 7.5") << 7.5 << true << 8.0 << 800;
    QTest::newRow("in at 8") << 8.0 << true << 8.0 << 800;
    QTest::newRow("out from 0.105") << 0.105 << false << 0.1 << 10;
    QTest::newRow("out at 0.1") << 0.1 << false << 0.1 << 10;
}

void TestViewerZoom::zoomStepsAndLimits() {
    QFETCH(double, start);
    QFETCH(bool, in);
    QFETCH(double, expected);
    QFETCH(int, percentage);
    ViewerHarness h;
    auto model = h.makeModel(); // the commands act on the view without a document too
    auto window = ViewerHarness::showView(*model);
    model->pdfView()->setScaleFactor(start);
    // Taken before the step so the test can show that zooming leaves the status line as it was.
    const QString status = model->statusText();
    in ? model->zoomIn() : model->zoomOut();
    // A zoom step switches automatic scaling off, so the view keeps the stepped scale.
    QVERIFY(!model->pdfView()->autoScales());
    QCOMPARE(model->pdfView()->scaleFactor(), expected);
    QCOMPARE(model->zoomPercentage(), percentage);
    QCOMPARE(model->statusText(), status);
}

void TestViewerZoom::zoomInThenOutReturns_data() {
    QTest::addColumn<double>("start");
    QTest::newRow("1.0") << 1.0;
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("2.0") << 2.0;
}

// Runs on an opened two-page document, unlike the document-less step rows, to check that one step
// in and one step out restore the starting scale.
void TestViewerZoom::zoomInThenOutReturns() {
    QFETCH(double, start);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("a.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(path, 2));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    model->pdfView()->setScaleFactor(start);
    model->zoomIn();
    model->zoomOut();
    // QVERIFY with == is used because QCOMPARE on doubles compares fuzzily; here the round trip
    // must give back the same double bit for bit.
    QVERIFY(model->pdfView()->scaleFactor() == start); // exactly
    // For example, a start of 0.5 must read as 50%.
    QCOMPARE(model->zoomPercentage(), qRound(start * 100));
}

void TestViewerZoom::actualSize() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    // 2.5 checks a real change. 1.0 checks that asking for actual size at 100% still turns
    // automatic scaling off and sets the status message.
    for (double start : {2.5, 1.0}) {
        model->pdfView()->setScaleFactor(start);
        model->actualSize();
        QCOMPARE(model->pdfView()->scaleFactor(), 1.0);
        QVERIFY(!model->pdfView()->autoScales());
        QCOMPARE(model->zoomPercentage(), 100);
        QCOMPARE(model->statusText(), QStringLiteral("已恢复 100% 实际大小"));
    }
}

// `fits` is false only where the fitted scale would fall below the 0.1 minimum. `scale` is checked
// only when it is positive, which is only in the row whose fit is clamped to the 8.0 maximum.
void TestViewerZoom::fit_data() {
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<double>("scale"); // 0: anything within the limits
    QTest::newRow("letter") << QSizeF(612, 792) << true << 0.0;
    QTest::newRow("A0 landscape") << QSizeF(3370, 2384) << true << 0.0;
    // At most 800 wide, the viewport gives 800 / 14400 ≈ 0.056 before any margins, which is
    // already below 0.1.
    QTest::newRow("huge: below the minimum") << QSizeF(14400, 14400) << false << 0.0;
    QTest::newRow("tiny: the maximum") << QSizeF(20, 20) << true << 8.0;
}

void TestViewerZoom::fit() {
    QFETCH(QSizeF, pageSize);
    QFETCH(bool, fits);
    QFETCH(double, scale);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("sheet.pdf"));
    QVERIFY(PdfFixtures::writeManyPages(path, 3, pageSize));
    auto model = h.makeModel();
    // A fixed window size makes the fit's outcome repeatable.
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    // Goes to the second page (index 1), which is the page whose placement is checked below.
    model->goToPage(2);
    BlueprintPDFView* view = model->pdfView();
    // Automatic scaling is switched off and the scale set to 1.0 so the fit starts from a known
    // scale. It also lets the spy see only the fit's own changes.
    view->setAutoScales(false);
    view->setScaleFactor(1.0);
    const double before = view->scaleFactor();
    // Created after the setup so that only scale changes caused by fitPage are counted.
    QSignalSpy scaleChanges(view, &PdfView::scaleChanged);

    model->fitPage();
    // Every pass that changes the scale emits once: the fit settles in one
    // pass, or two when a scroll bar comes or goes.
    QVERIFY2(scaleChanges.count() <= 2, qPrintable(QString::number(scaleChanges.count())));
    if (!fits) {
        QCOMPARE(model->statusText(), QStringLiteral("当前页面暂时无法完整适配"));
        QCOMPARE(view->scaleFactor(), before); // a fit that cannot start changes nothing
        return;
    }
    // Reached only in the rows whose page can be fitted; the status must then show the success
    // message.
    QCOMPARE(model->statusText(), QStringLiteral("已适合页面"));
    QVERIFY(!view->autoScales());
    if (scale > 0)
        QCOMPARE(view->scaleFactor(), scale);
    // The percentage follows the fitted scale, rounded to a whole number.
    QCOMPARE(model->zoomPercentage(), qRound(view->scaleFactor() * 100));
    // The page that was current lies wholly in the visible area.
    PdfPage* page = view->document()->page(1);
    // Maps the page's display box into viewport coordinates.
    const QRectF shown = view->convertRectFromPage(page->boundsForBox(view->displayBox()), page);
    const QRectF visible =
        QRectF(QPointF(0, 0), QSizeF(view->viewport()->size())).adjusted(-0.5, -0.5, 0.5, 0.5);
    QVERIFY2(visible.contains(shown), qPrintable(QStringLiteral("page %1,%2 %3x%4")
                                                     .arg(shown.x())
                                                     .arg(shown.y())
                                                     .arg(shown.width())
                                                     .arg(shown.height())));
    // The scale is truncated to nine decimals.
    const double nano = view->scaleFactor() * 1e9;
    // For example, a scale of 0.123456789 gives 123456789.0 and passes. One more significant
    // decimal would leave a fraction far above 1e-3.
    QVERIFY(std::fabs(nano - std::round(nano)) < 1e-3);
}

// Page sizes (as shown, after any stored /Rotate) × view sizes, each fitted from
// starting zooms across the whole range. The fit succeeds wherever the fitted
// scale lies within 0.1…8.0 (above 8.0 the page is shown at 8.0), settles in at
// most two passes and reaches the scale that page plus margins need.
void TestViewerZoom::fitFromAnyStart_data() {
    // The size as written to the file, before the view applies the stored rotation.
    QTest::addColumn<QSizeF>("pageSize"); // as stored
    QTest::addColumn<int>("rotate");      // stored /Rotate
    QTest::addColumn<QSize>("viewSize");
    struct Page {
        const char* name;
        QSizeF size;
        int rotate;
    };
    const Page pages[] = {{"letter", PdfFixtures::kLetter, 0},
                          {"A0 landscape", PdfFixtures::kA0Landscape, 0},
                          {"A1 turned 90", QSizeF(1684, 2384), 90},
                          {"tiny", QSizeF(20, 20), 0},
                          {"huge", QSizeF(14400, 14400), 0}};
    // Three view sizes with different aspect ratios, so both the width and the height can be what
    // limits the fit.
    const QSize views[] = {{800, 600}, {1280, 800}, {900, 660}};
    for (const Page& page : pages) {
        for (const QSize& view : views) {
            QTest::addRow("%s in %dx%d", page.name, view.width(), view.height())
                << page.size << page.rotate << view;
        }
    }
}

void TestViewerZoom::fitFromAnyStart() {
    QFETCH(QSizeF, pageSize);
    QFETCH(int, rotate);
    QFETCH(QSize, viewSize);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("sheet.pdf"));
    QVERIFY(PdfFixtures::writeManyPages(path, 3, pageSize, rotate));
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model, viewSize);
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    model->goToPage(2);
    BlueprintPDFView* view = model->pdfView();
    PdfPage* page = view->document()->page(1);
    // A stored rotation of 90 or 270 swaps width and height on screen. For example, A1 stored as
    // 1684×2384 at 90 is shown as 2384×1684.
    const QSizeF shownSize = rotate % 180 ? pageSize.transposed() : pageSize;
    const double margin = BlueprintPDFView::kPageBreakMargin;

    // The starting scales run from the 0.1 minimum to the 8.0 maximum, so the fit is checked from
    // both far smaller and far larger scales.
    for (double start : {0.1, 0.2, 0.25, 0.3, 0.45, 1.0, 2.0, 3.0, 4.0, 6.0, 8.0}) {
        const QString context = QStringLiteral("from %1").arg(start);
        view->setAutoScales(false);
        view->setScaleFactor(start);
        model->goToPage(2); // a small scale may have shown the whole column from page 1
        QCOMPARE(view->currentPage(), page);
        // A new spy for each start, so each start's pass count is counted on its own.
        QSignalSpy scaleChanges(view, &PdfView::scaleChanged);
        model->fitPage();

        // What page plus margins need in the viewport the fit ended with.
        const QSizeF port(view->viewport()->size());
        // The scale at which the page plus a margin on each side fills one dimension; the smaller
        // ratio is the one that limits. For example, with a 780×580 viewport and a margin of 10,
        // letter needs min(780/632, 580/812) = min(1.234, 0.714) ≈ 0.714.
        const double needed = std::min(port.width() / (shownSize.width() + 2 * margin),
                                       port.height() / (shownSize.height() + 2 * margin));
        // A fit that would need less than the minimum must fail, report it in the status line and
        // leave the starting scale as it was.
        if (needed < BlueprintPDFView::kMinimumScale) {
            QVERIFY2(model->statusText() == QStringLiteral("当前页面暂时无法完整适配"), qPrintable(context));
            QCOMPARE(view->scaleFactor(), start);
            continue;
        }
        QVERIFY2(model->statusText() == QStringLiteral("已适合页面"),
                 qPrintable(context + QStringLiteral(" at %1").arg(view->scaleFactor())));
        QVERIFY2(scaleChanges.count() <= 2,
                 qPrintable(context + QStringLiteral(": %1 passes").arg(scaleChanges.count())));
        // Pages that would need more than 8.0, such as the tiny one, are shown at the maximum.
        const double expected = std::min(BlueprintPDFView::kMaximumScale, needed);
        // The 1e-8 tolerance leaves room for the fitted scale being truncated to nine decimals.
        QVERIFY2(std::fabs(view->scaleFactor() - expected) < 1e-8,
                 qPrintable(context + QStringLiteral(": %1, not %2").arg(view->scaleFactor()).arg(expected)));
        const QRectF shown = view->convertRectFromPage(page->boundsForBox(view->displayBox()), page);
        // Checks that the fitted page lies within the viewport the fit ended with, with half a
        // pixel of slack.
        QVERIFY2(QRectF(QPointF(0, 0), port).adjusted(-0.5, -0.5, 0.5, 0.5).contains(shown), qPrintable(context));
        QCOMPARE(model->zoomPercentage(), qRound(view->scaleFactor() * 100));
    }
}

// With no document there is no current page, so the fit reports failure.
void TestViewerZoom::fitWithoutPageFails() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    model->fitPage();
    QCOMPARE(model->statusText(), QStringLiteral("当前页面暂时无法完整适配"));
    // The fit that failed has not switched automatic scaling off; the view still scales
    // automatically.
    QVERIFY(model->pdfView()->autoScales());
}

void TestViewerZoom::rotationBookkeeping() {
    ViewerHarness h;
    const QString plain = h.file(QStringLiteral("plain.pdf"));
    QVERIFY(PdfFixtures::writeManyPages(plain, 6));
    const QString stored90 = h.file(QStringLiteral("rotated.pdf"));
    // Writes a copy whose pages selected by "1" store a rotation of 90.
    QVERIFY(PdfFixtures::rotatePages(plain, stored90, 90, QStringLiteral("1")));

    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, stored90));
    PdfPage* first = currentPage(*model);
    QCOMPARE(first->rotation(), 90);

    // Never turned: nothing to restore, although the file stores it at 90°.
    model->resetCurrentPageRotation();
    // A reset before any turn reports that there is nothing to restore. It does not set the stored
    // 90° back to 0.
    QCOMPARE(model->statusText(), QStringLiteral("当前页已是默认方向"));
    QCOMPARE(first->rotation(), 90);

    model->rotateCurrentPageLeft();
    // A left turn subtracts 90: 90 → 0, and then 0 wraps to 270.
    QCOMPARE(first->rotation(), 0);
    QCOMPARE(model->statusText(), QStringLiteral("当前页已向左旋转 90°"));
    model->rotateCurrentPageLeft();
    QCOMPARE(first->rotation(), 270);
    model->resetCurrentPageRotation();
    // The reset restores the rotation recorded before the first turn (90), not 0.
    QCOMPARE(first->rotation(), 90);
    QCOMPARE(model->statusText(), QStringLiteral("当前页已恢复默认方向"));
    model->resetCurrentPageRotation();
    QCOMPARE(model->statusText(), QStringLiteral("当前页已恢复默认方向"));
    // The recorded original stays in the map after a reset, keyed by the zero-based page index.
    QCOMPARE(model->originalPageRotations(), (QMap<int, int>{{0, 90}}));

    // Four turns right come back; 270 + 90 = 0.
    for (int i = 0; i < 4; ++i)
        model->rotateCurrentPageRight();
    // 90 → 180 → 270 → 0 → 90.
    QCOMPARE(first->rotation(), 90);
    QCOMPARE(model->statusText(), QStringLiteral("当前页已向右旋转 90°"));

    // Pages 3 and 5 get entries of their own.
    model->goToPage(3);
    QTRY_COMPARE(model->pageIndex(), 2);
    model->rotateCurrentPageRight();
    model->goToPage(5);
    QTRY_COMPARE(model->pageIndex(), 4);
    model->rotateCurrentPageLeft();
    // The first turn on each page records its original rotation once: 0 for pages 3 and 5, kept
    // beside page 1's 90.
    QCOMPARE(model->originalPageRotations(), (QMap<int, int>{{0, 90}, {2, 0}, {4, 0}}));
    // Page 5 was turned left from 0, so it wraps to 270.
    QCOMPARE(model->pdfView()->document()->page(4)->rotation(), 270);

    // Another document forgets them.
    QVERIFY(ViewerHarness::openAndWait(*model, plain));
    // Opening another document clears the recorded originals.
    QVERIFY(model->originalPageRotations().isEmpty());
}

// The window is never shown and no document is opened. All three rotation commands must leave the
// status line and the map untouched.
void TestViewerZoom::rotationWithoutDocumentDoesNothing() {
    ViewerHarness h;
    auto model = h.makeModel();
    const QString status = model->statusText();
    model->rotateCurrentPageLeft();
    model->rotateCurrentPageRight();
    model->resetCurrentPageRotation();
    QCOMPARE(model->statusText(), status);
    QVERIFY(model->originalPageRotations().isEmpty());
}

QTEST_MAIN(TestViewerZoom)
#include "tst_viewer_zoom.moc"
