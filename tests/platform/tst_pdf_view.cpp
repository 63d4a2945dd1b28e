#include "DrawingFixtures.h"
#include "PdfFixtures.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/FindIndicator.h"
#include "platform/view/PdfThumbnailView.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/PdfView.h"
#include "platform/view/TileCache.h"
#include "platform/WorkerThreads.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <optional>
#include <thread>

// The fit-the-current-page procedure the viewer model runs against the view,
// written here against the view's public geometry so the test proves that the
// coordinate spaces support it as it stands.
static std::optional<double> fittingScale(PdfView& view, PdfPage* page, const QMarginsF& insets) {
    PdfDocumentView* documentView = view.documentView();
    PdfClipView* clip = documentView->enclosingScrollView()->contentView();
    const QRectF p = documentView->convertRectFromView(
        view.convertRectFromPage(page->boundsForBox(view.displayBox()), page), &view);
    const QRectF v = documentView->convertRectFromView(clip->bounds(), clip);
    // The insets are points, laid out at the current scale like the page.
    const double s = view.scaleFactor();
    const double neededWidth = s * insets.right() + (s * insets.left() + p.width());
    const double neededHeight = s * insets.bottom() + (s * insets.top() + p.height());
    if (!std::isfinite(neededWidth) || !std::isfinite(neededHeight) || neededWidth <= 0 || neededHeight <= 0)
        return std::nullopt;
    if (!(v.width() > 0) || !(v.height() > 0))
        return std::nullopt;
    const double candidate = s * std::min(v.height() / neededHeight, v.width() / neededWidth);
    if (!std::isfinite(candidate) || candidate < view.minScaleFactor())
        return std::nullopt;
    return std::floor(std::min(view.maxScaleFactor(), candidate) * 1e9) / 1e9;
}

static bool fitCurrentPage(PdfView& view) {
    PdfPage* page = view.currentPage();
    if (!page)
        return false;
    view.layoutDocumentView();
    PdfDocumentView* documentView = view.documentView();
    PdfScrollView* scroll = documentView->enclosingScrollView();
    PdfClipView* clip = scroll->contentView();
    const QMarginsF insets = view.displaysPageBreaks() ? view.pageBreakMargins() : QMarginsF();
    auto candidate = fittingScale(view, page, insets);
    if (!candidate)
        return false;
    view.setAutoScales(false);
    QList<double> tried;
    const double eps = 1e-6;
    for (int pass = 0; pass < 4; ++pass) {
        for (double t : tried) {
            if (std::abs(*candidate - t) <= eps)
                return false;
        }
        if (std::abs(*candidate - view.scaleFactor()) > eps)
            view.setScaleFactor(*candidate);
        tried.append(view.scaleFactor());
        view.layoutDocumentView();
        scroll->tile();
        const QRectF pageRect = documentView->convertRectFromView(
            view.convertRectFromPage(page->boundsForBox(view.displayBox()), page), &view);
        const QRectF r = clip->convertRectFromView(pageRect, documentView);
        const QRectF b = clip->bounds();
        const QRectF proposed(r.center().x() - b.width() / 2, r.center().y() - b.height() / 2, b.width(),
                              b.height());
        clip->scrollToPoint(clip->constrainBoundsRect(proposed).topLeft());
        scroll->reflectScrolledClipView(clip);
        scroll->tile();
        candidate = fittingScale(view, page, insets);
        if (!candidate)
            return false;
        if (std::abs(*candidate - view.scaleFactor()) <= eps) {
            const QRectF settled = clip->convertRectFromView(
                documentView->convertRectFromView(
                    view.convertRectFromPage(page->boundsForBox(view.displayBox()), page), &view),
                documentView);
            return clip->bounds().adjusted(-0.5, -0.5, 0.5, 0.5).contains(settled);
        }
    }
    return false;
}

class TstPdfView : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private slots:
    void initTestCase();
    void documentAndPageSignals();
    void scrollingChangesTheCurrentPage();
    void scaleSignalsAndLimits();
    void autoScalesFitsWidthOrWholePage();
    void geometryMatchesTheLayout();
    void fitAlgorithmSettles_data();
    void fitAlgorithmSettles();
    void rotationRelaysOut();
    void tiledRenderAppears();
    void highZoomUsesOnlyTiles();
    void standInWhileZooming();
    void aPaintDrawsTilesAlreadyRendered();
    void selectionIsShownAndScrolledTo();
    void findIndicatorRingsTheHitForASecond_data();
    void findIndicatorRingsTheHitForASecond();
    void keyboardNavigation_data();
    void keyboardNavigation();
    void twentyThousandPages();
    void pageTableArrivesWithoutMovingTheReader();
    void misplacedPagesAreDrawnAgainWithTheTable_data();
    void misplacedPagesAreDrawnAgainWithTheTable();
    void tilesOfPagesLeftBehindAreFreed();
    void thumbnailsRenderAndNavigate();
    void thumbnailsWaitForTheView();
    void linksKeptAreBoundedInBytes();

private:
    std::shared_ptr<PdfDocument> load(const QString& name, const QList<PdfFixtures::PageSpec>& pages);
    std::shared_ptr<PdfDocument> loadMany(int count, QSizeF size = PdfFixtures::kA4);
    QTemporaryDir m_dir;
};

void TstPdfView::initTestCase() {
    QVERIFY(m_dir.isValid());
}

std::shared_ptr<PdfDocument> TstPdfView::load(const QString& name,
                                              const QList<PdfFixtures::PageSpec>& pages) {
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path) && !PdfFixtures::writeDocument(path, pages))
        return nullptr;
    return PdfDocument::load(m_engine, path).document;
}

std::shared_ptr<PdfDocument> TstPdfView::loadMany(int count, QSizeF size) {
    const QString path =
        m_dir.filePath(QStringLiteral("many-%1-%2x%3.pdf").arg(count).arg(size.width()).arg(size.height()));
    if (!QFile::exists(path) && !PdfFixtures::writeManyPages(path, count, size))
        return nullptr;
    return PdfDocument::load(m_engine, path).document;
}

static std::unique_ptr<PdfView> shownView(QSize size = QSize(640, 480)) {
    auto view = std::make_unique<PdfView>();
    view->resize(size);
    view->show();
    return view;
}

void TstPdfView::documentAndPageSignals() {
    auto view = shownView();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(!view->currentPage());
    QVERIFY(!view->canGoToNextPage());
    const auto document = loadMany(6);
    QVERIFY(document);
    QSignalSpy pageSpy(view.get(), &PdfView::pageChanged);
    view->setDocument(document);
    QCOMPARE(pageSpy.count(), 1);
    QCOMPARE(view->currentPage(), document->page(0));
    QVERIFY(!view->canGoToPreviousPage());
    QVERIFY(view->canGoToNextPage());

    view->goToPage(document->page(3));
    QCOMPARE(pageSpy.count(), 2);
    QCOMPARE(view->currentPage(), document->page(3));
    // The page's top margin sits at the top of the viewport.
    QCOMPARE(view->clipView()->bounds().top(), view->layout().pageCell(3).top());
    view->goToPage(document->page(3));
    QCOMPARE(pageSpy.count(), 2); // no change, no signal
    view->goToNextPage();
    QCOMPARE(view->currentPage(), document->page(4));
    view->goToPreviousPage();
    view->goToPreviousPage();
    QCOMPARE(view->currentPage(), document->page(2));
    QCOMPARE(pageSpy.count(), 5);
    // The last page cannot scroll to the top but is still the current page.
    view->goToPage(document->page(5));
    QCOMPARE(view->currentPage(), document->page(5));
    QVERIFY(!view->canGoToNextPage());

    const auto other = loadMany(2);
    view->goToPage(other->page(0)); // a page of another document is ignored
    QCOMPARE(view->currentPage(), document->page(5));

    view->setDisplayMode(PdfDisplayMode::SinglePage);
    QCOMPARE(view->currentPage(), document->page(5));
    QCOMPARE(view->layout().firstLaidOutPage(), 5);
    view->goToPreviousPage();
    QCOMPARE(view->layout().firstLaidOutPage(), 4);
    QCOMPARE(view->currentPage(), document->page(4));

    view->setDocument(nullptr);
    QVERIFY(!view->currentPage());
    QCOMPARE(pageSpy.last().size(), 0);
}

void TstPdfView::scrollingChangesTheCurrentPage() {
    auto view = shownView();
    const auto document = loadMany(10);
    view->setDocument(document);
    view->setScaleFactor(1.0);
    QSignalSpy pageSpy(view.get(), &PdfView::pageChanged);
    // Put the middle of page 4 (index 3) in the middle of the viewport through the scroll bar.
    const QRectF cell = view->layout().pageCell(3);
    view->verticalScrollBar()->setValue(int(cell.center().y() - view->viewport()->height() / 2.0));
    QCOMPARE(view->currentPage(), document->page(3));
    QCOMPARE(pageSpy.count(), 1);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCOMPARE(view->currentPage(), document->page(9));
    view->verticalScrollBar()->setValue(0);
    QCOMPARE(view->currentPage(), document->page(0));
}

void TstPdfView::scaleSignalsAndLimits() {
    auto view = shownView();
    view->setDocument(loadMany(3));
    QSignalSpy scaleSpy(view.get(), &PdfView::scaleChanged);
    view->setScaleFactor(2.0);
    QCOMPARE(view->scaleFactor(), 2.0);
    QCOMPARE(scaleSpy.count(), 1);
    view->setScaleFactor(2.0);
    QCOMPARE(scaleSpy.count(), 1);
    view->setScaleFactor(50.0);
    QCOMPARE(view->scaleFactor(), 8.0);
    view->setScaleFactor(0.0001);
    QCOMPARE(view->scaleFactor(), 0.1);
    view->setScaleFactor(std::nan(""));
    QCOMPARE(view->scaleFactor(), 0.1);
    QCOMPARE(scaleSpy.count(), 3);
    view->setMinScaleFactor(0.5);
    QCOMPARE(view->scaleFactor(), 0.5);
    QCOMPARE(scaleSpy.count(), 4);
    // The layout follows the scale: a page is its size in points times the scale.
    QCOMPARE(view->layout().pageRect(0).size(), PdfFixtures::kA4 * 0.5);
}

void TstPdfView::autoScalesFitsWidthOrWholePage() {
    auto view = shownView(QSize(700, 500));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    view->setDocument(loadMany(4));
    QSignalSpy scaleSpy(view.get(), &PdfView::scaleChanged);
    view->setAutoScales(true);
    QCOMPARE(scaleSpy.count(), 1);
    // Continuous: the page width plus the margins (24 points at the scale) fills the viewport's width.
    auto margins = [&view] { return 24 * view->scaleFactor(); };
    const QRectF page = view->layout().pageRect(0);
    QVERIFY(std::abs(page.width() + margins() - view->viewport()->width()) < 1.0);
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // It follows resizes.
    view->resize(900, 500);
    QTRY_VERIFY(std::abs(view->layout().pageRect(0).width() + margins() - view->viewport()->width()) < 1.0);
    QVERIFY(scaleSpy.count() >= 2);
    // Single page: the whole page with its margins fits.
    view->setDisplayMode(PdfDisplayMode::SinglePage);
    const QRectF single = view->layout().pageRect(0);
    QVERIFY(single.height() + margins() <= view->viewport()->height() + 0.5);
    QVERIFY(std::abs(single.height() + margins() - view->viewport()->height()) < 1.0);
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    // Switching automatic scaling off keeps the scale.
    const double scale = view->scaleFactor();
    view->setAutoScales(false);
    view->resize(500, 400);
    QCOMPARE(view->scaleFactor(), scale);
}

void TstPdfView::geometryMatchesTheLayout() {
    auto view = shownView();
    const auto document = loadMany(3);
    view->setDocument(document);
    view->setScaleFactor(1.5);
    PdfPage* page = document->page(1);
    const QRectF box = page->boundsForBox(view->displayBox());
    const QRectF inView = view->convertRectFromPage(box, page);
    const QRectF inCanvas = view->documentView()->convertRectFromView(inView, view.get());
    QCOMPARE(inCanvas, view->layout().pageRect(1));
    // Back again.
    const QRectF back = view->convertRectToPage(inView, page);
    QVERIFY(std::abs(back.width() - box.width()) < 1e-9 && std::abs(back.top() - box.top()) < 1e-9);
    // The clip view's bounds are document space; the canvas is its bounds.
    PdfClipView* clip = view->clipView();
    clip->scrollToPoint(QPointF(0, 300));
    QCOMPARE(clip->bounds().topLeft(), QPointF(clip->bounds().left(), 300));
    QCOMPARE(view->documentView()->convertRectFromView(clip->bounds(), clip), clip->bounds());
    QCOMPARE(view->verticalScrollBar()->value(), 300);
    // Constraining clamps into the canvas and centres a narrower canvas.
    const QSizeF canvas = view->documentView()->bounds().size();
    const QRectF constrained = clip->constrainBoundsRect(QRectF(QPointF(-50, 1e9), clip->bounds().size()));
    QCOMPARE(constrained.top(), canvas.height() - clip->bounds().height());
    if (canvas.width() < clip->bounds().width())
        QCOMPARE(constrained.left(), (canvas.width() - clip->bounds().width()) / 2);
    // A point on page 1 finds page 1.
    QCOMPARE(view->pageForPoint(inView.center()), page);
}

void TstPdfView::fitAlgorithmSettles_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("breaks");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("startScale");
    QTest::newRow("continuous") << 1 << true << 0 << 1.0;
    QTest::newRow("continuous from high zoom") << 1 << true << 0 << 6.0;
    QTest::newRow("continuous rotated") << 1 << true << 90 << 0.3;
    QTest::newRow("single page") << 0 << true << 0 << 2.0;
    QTest::newRow("no page breaks") << 0 << false << 270 << 1.0;
}

void TstPdfView::fitAlgorithmSettles() {
    QFETCH(int, mode);
    QFETCH(bool, breaks);
    QFETCH(int, rotation);
    QFETCH(double, startScale);
    auto view = shownView(QSize(800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const auto document = loadMany(5, PdfFixtures::kA0Landscape);
    view->setDocument(document);
    view->setDisplayMode(PdfDisplayMode(mode));
    view->setDisplaysPageBreaks(breaks);
    view->goToPage(document->page(2));
    document->page(2)->setRotation(rotation);
    view->layoutDocumentView();
    view->setScaleFactor(startScale);
    QVERIFY(fitCurrentPage(*view));
    QCOMPARE(view->currentPage(), document->page(2));
    QVERIFY(!view->autoScales());
}

void TstPdfView::rotationRelaysOut() {
    auto view = shownView();
    const auto document = loadMany(2, PdfFixtures::kA4);
    view->setDocument(document);
    view->setScaleFactor(1.0);
    const QSizeF before = view->layout().pageRect(0).size();
    document->page(0)->setRotation(90);
    view->layoutDocumentView();
    QCOMPARE(view->layout().pageRect(0).size(), before.transposed());
    // A rectangle at the page's top-left corner ends at the top-right after a clockwise turn.
    const QRectF corner = view->convertRectFromPage(QRectF(0, 0, 10, 10), document->page(0));
    const QRectF pageInView =
        view->convertRectFromPage(document->page(0)->boundsForBox(view->displayBox()), document->page(0));
    QVERIFY(std::abs(corner.right() - pageInView.right()) < 1e-6);
    QVERIFY(std::abs(corner.top() - pageInView.top()) < 1e-6);
}

static int darkPixels(const QImage& image, const QRect& area) {
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += 1)
        for (int x = r.left(); x <= r.right(); x += 1)
            if (qGray(image.pixel(x, y)) < 128)
                ++count;
    return count;
}

void TstPdfView::tiledRenderAppears() {
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    PdfFixtures::PageSpec page;
    page.items.append({QStringLiteral("HELLO TILES 你好"), QPointF(72, 100), 40});
    const auto document = load(QStringLiteral("text.pdf"), {page, page});
    QVERIFY(document);
    view->setDocument(document);
    view->setScaleFactor(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp() && view->lastPaintedSharpTiles() > 0, 10000);
    const QImage shot = view->viewport()->grab().toImage();
    const QRectF pageRect = view->convertRectFromPage(QRectF(60, 50, 500, 70), document->page(0));
    QVERIFY2(darkPixels(shot, pageRect.toAlignedRect()) > 50, "the text must be drawn");
    // Paper outside the text stays white, background stays the background.
    QCOMPARE(QColor(shot.pixel(
                 view->convertRectFromPage(QRectF(300, 300, 1, 1), document->page(0)).topLeft().toPoint())),
             QColor(Qt::white));
}

void TstPdfView::highZoomUsesOnlyTiles() {
    auto view = shownView(QSize(800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    PdfFixtures::PageSpec sheet;
    sheet.size = PdfFixtures::kA0Landscape;
    sheet.items.append({QStringLiteral("A0 DRAWING"), QPointF(1600, 1200), 60});
    const auto document = load(QStringLiteral("a0.pdf"), {sheet});
    QVERIFY(document);
    view->setDocument(document);
    view->setScaleFactor(8.0);
    // Centre the label.
    const QRectF label = view->convertRectFromPage(QRectF(1600, 1150, 300, 60), document->page(0));
    view->clipView()->scrollToPoint(view->documentView()->convertRectFromView(label, view.get()).topLeft() -
                                    QPointF(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 15000);
    QVERIFY(view->tileCache()->byteSize() < 64ll * 1024 * 1024);
    for (const TileKey& key : view->tileCache()->keysForPage(0)) {
        if (key.isPreview())
            continue;
        QVERIFY(key.rect.width() <= 512 && key.rect.height() <= 512);
    }
}

void TstPdfView::standInWhileZooming() {
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    PdfFixtures::PageSpec page;
    page.items.append({QStringLiteral("STAND IN"), QPointF(72, 100), 40});
    const auto document = load(QStringLiteral("standin.pdf"), {page});
    view->setDocument(document);
    view->setScaleFactor(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 10000);
    view->setScaleFactor(1.3);
    view->viewport()->repaint();
    // Whether or not the sharp tiles are back yet, the page is never blank.
    QVERIFY(view->lastPaintHadContent());
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 10000);
}

void TstPdfView::aPaintDrawsTilesAlreadyRendered() {
    // A window's first paint comes after its build, when the first screen is
    // often rendered already: that paint must draw it, not the one after.
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    PdfFixtures::PageSpec page;
    page.items.append({QStringLiteral("READY BEFORE THE PAINT"), QPointF(72, 100), 30});
    const auto document = load(QStringLiteral("ready.pdf"), {page});
    QVERIFY(document);
    view->setDocument(document);
    view->setScaleFactor(1.0);
    QTRY_VERIFY(view->renderScheduler()->pendingCount(RenderScheduler::ViewClient) > 0);
    // Let the render threads finish without letting the event loop deliver.
    const std::shared_ptr<WorkerThreads> workers = document->renderWorkers();
    QElapsedTimer waited;
    waited.start();
    while (workers->isBusy() && waited.elapsed() < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    QVERIFY(!workers->isBusy());
    view->viewport()->repaint();
    QVERIFY(view->lastPaintWasSharp());
    QVERIFY(view->lastPaintedSharpTiles() > 0);
    QCOMPARE(view->renderScheduler()->pendingCount(RenderScheduler::ViewClient), 0);
}

void TstPdfView::selectionIsShownAndScrolledTo() {
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const auto document = loadMany(8);
    view->setDocument(document);
    view->setScaleFactor(1.0);
    const PdfSelection selection(6, PdfTextRange{0, 4}, QStringLiteral("Page"), {QRectF(100, 400, 80, 20)});
    view->setCurrentSelection(selection, true);
    QCOMPARE(view->currentSelection(), selection);
    QSignalSpy pageSpy(view.get(), &PdfView::pageChanged);
    view->goToSelection(selection);
    QCOMPARE(view->currentPage(), document->page(6));
    QCOMPARE(pageSpy.count(), 1);
    const QRectF highlight = view->convertRectFromPage(selection.rects().first(), document->page(6));
    QVERIFY(view->viewport()->rect().contains(highlight.toAlignedRect()));
    // The highlight is painted.
    const QImage shot = view->viewport()->grab().toImage();
    const QColor c(shot.pixel(highlight.center().toPoint()));
    QVERIFY2(c.blue() < c.red() - 40, "highlight colour expected");
    view->setCurrentSelection(PdfSelection(), false);
    QVERIFY(view->currentSelection().isEmpty());
}

// A hit on a sheet at fit is a few pixels across: for about a second after it
// is selected with `animate`, a ring at least 24 pixels across surrounds it at
// any scale; then only the highlight stays.
void TstPdfView::findIndicatorRingsTheHitForASecond_data() {
    QTest::addColumn<double>("scale");
    QTest::newRow("10 %") << 0.1;
    QTest::newRow("100 %") << 1.0;
    QTest::newRow("800 %") << 8.0;
}

void TstPdfView::findIndicatorRingsTheHitForASecond() {
    QFETCH(double, scale);
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    const auto document = loadMany(3, PdfFixtures::kA0Landscape);
    view->setDocument(document);
    view->setScaleFactor(scale);
    const PdfSelection hit(1, PdfTextRange{0, 3}, QStringLiteral("A-1"), {QRectF(1200, 900, 24, 10)});

    // Without animate: the plain highlight only.
    view->setCurrentSelection(hit, false);
    QVERIFY(!view->isShowingFindIndicator());
    QVERIFY(view->findIndicatorRect().isEmpty());

    QElapsedTimer clock;
    clock.start();
    view->setCurrentSelection(hit, true);
    view->goToSelection(hit);
    QVERIFY(view->isShowingFindIndicator());
    const QRectF shownHit = view->convertRectFromPage(hit.bounds(), document->page(1));
    const QRectF ring = view->findIndicatorRect();
    QVERIFY2(ring.contains(shownHit), "the ring surrounds the hit");
    QVERIFY2(ring.width() >= 24 && ring.height() >= 24, qPrintable(QStringLiteral("%1×%2").arg(ring.width()).arg(ring.height())));
    QVERIFY(std::abs(ring.center().x() - shownHit.center().x()) < 1 &&
            std::abs(ring.center().y() - shownHit.center().y()) < 1);

    // It is painted: left of the hit, on the row through its centre, the
    // ring's colour appears (the page is white or grey there otherwise).
    const QImage shot = view->viewport()->grab().toImage();
    bool ringed = false;
    const int row = int(shownHit.center().y());
    for (int x = std::max(0, int(shownHit.left()) - 80); x < int(shownHit.left()) && !ringed; ++x) {
        const QColor c = shot.pixelColor(x, row);
        ringed = c.red() > 200 && c.green() < 200 && c.blue() < 120;
    }
    QVERIFY2(ringed, "the ring is drawn in its accent colour");

    // About a second later it is gone; never before the second is over.
    QTRY_VERIFY_WITH_TIMEOUT(!view->isShowingFindIndicator(), 10000);
    QVERIFY(clock.elapsed() >= FindIndicator::kDurationMs);
    QVERIFY(view->findIndicatorRect().isEmpty());
    QCOMPARE(view->currentSelection(), hit); // the highlight stays

    // A new document or a cleared selection ends a running indicator at once.
    view->setCurrentSelection(hit, true);
    QVERIFY(view->isShowingFindIndicator());
    view->setCurrentSelection(PdfSelection(), true);
    QVERIFY(!view->isShowingFindIndicator());
    view->setCurrentSelection(hit, true);
    view->setDocument(loadMany(2));
    QVERIFY(!view->isShowingFindIndicator());
}

// The focused view's own keys. Rows start on page 3 (index 2) of six, scrolled
// 100 pixels into it in continuous mode; `dy` is the expected vertical scroll
// (NaN: not checked), `page` the page index after (-1: not checked).
void TstPdfView::keyboardNavigation_data() {
    const double nan = std::nan("");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("fitWhole"); // single page fitted whole, as in presentation
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<double>("dy");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("accepted");
    const int cont = int(PdfDisplayMode::SinglePageContinuous);
    const int single = int(PdfDisplayMode::SinglePage);
    const int none = int(Qt::NoModifier);
    QTest::newRow("↓ scrolls a line") << cont << false << int(Qt::Key_Down) << none << 40.0 << -1 << true;
    QTest::newRow("↑ scrolls a line back") << cont << false << int(Qt::Key_Up) << none << -40.0 << -1 << true;
    QTest::newRow("Page Down: a screenful") << cont << false << int(Qt::Key_PageDown) << none << 0.9 << -1 << true;
    QTest::newRow("Page Up: a screenful back") << cont << false << int(Qt::Key_PageUp) << none << -0.9 << -1 << true;
    QTest::newRow("Space: a screenful") << cont << false << int(Qt::Key_Space) << none << 0.9 << -1 << true;
    QTest::newRow("Shift+Space: back") << cont << false << int(Qt::Key_Space) << int(Qt::ShiftModifier) << -0.9 << -1
                                       << true;
    QTest::newRow("Home: first page") << cont << false << int(Qt::Key_Home) << none << nan << 0 << true;
    QTest::newRow("End: last page") << cont << false << int(Qt::Key_End) << none << nan << 5 << true;
    QTest::newRow("Alt+↓ is the window's") << cont << false << int(Qt::Key_Down) << int(Qt::AltModifier) << 0.0 << 2
                                           << false;
    QTest::newRow("Ctrl+End is the window's") << cont << false << int(Qt::Key_End) << int(Qt::ControlModifier) << 0.0
                                              << 2 << false;
    QTest::newRow("a letter is not ours") << cont << false << int(Qt::Key_A) << none << 0.0 << 2 << false;
    QTest::newRow("sheet: Page Down") << single << true << int(Qt::Key_PageDown) << none << nan << 3 << true;
    QTest::newRow("sheet: Space") << single << true << int(Qt::Key_Space) << none << nan << 3 << true;
    QTest::newRow("sheet: →") << single << true << int(Qt::Key_Right) << none << nan << 3 << true;
    QTest::newRow("sheet: ↓") << single << true << int(Qt::Key_Down) << none << nan << 3 << true;
    QTest::newRow("sheet: Page Up") << single << true << int(Qt::Key_PageUp) << none << nan << 1 << true;
    QTest::newRow("sheet: ←") << single << true << int(Qt::Key_Left) << none << nan << 1 << true;
    QTest::newRow("sheet: ↑") << single << true << int(Qt::Key_Up) << none << nan << 1 << true;
    QTest::newRow("sheet: Home") << single << true << int(Qt::Key_Home) << none << nan << 0 << true;
    QTest::newRow("sheet: End") << single << true << int(Qt::Key_End) << none << nan << 5 << true;
    QTest::newRow("zoomed sheet: ↓ scrolls within it")
        << single << false << int(Qt::Key_Down) << none << 40.0 << 2 << true;
}

void TstPdfView::keyboardNavigation() {
    QFETCH(int, mode);
    QFETCH(bool, fitWhole);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(double, dy);
    QFETCH(int, page);
    QFETCH(bool, accepted);
    auto view = shownView(QSize(640, 480));
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
    const auto document = loadMany(6);
    view->setDocument(document);
    view->setDisplayMode(PdfDisplayMode(mode));
    if (fitWhole) {
        view->setAutoScales(true);
    } else {
        view->setAutoScales(false);
        view->setScaleFactor(1.0);
    }
    view->goToPage(document->page(2));
    PdfClipView* clip = view->clipView();
    if (mode == int(PdfDisplayMode::SinglePageContinuous))
        clip->scrollToPoint(clip->bounds().topLeft() + QPointF(0, 100));
    const QPointF before = clip->bounds().topLeft();
    const int pageBefore = view->currentPage()->index();

    QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers),
                    key == Qt::Key_Space ? QStringLiteral(" ") : QString());
    QApplication::sendEvent(view.get(), &press);
    QCOMPARE(press.isAccepted(), accepted);

    const double moved = clip->bounds().top() - before.y();
    if (!std::isnan(dy)) {
        // Fractions are shares of the viewport's height.
        const double expected = std::abs(dy) < 1 ? dy * view->viewport()->height() : dy;
        QVERIFY2(std::abs(moved - expected) < 1.0, qPrintable(QStringLiteral("moved %1, not %2").arg(moved).arg(expected)));
    }
    if (page >= 0)
        QCOMPARE(view->currentPage()->index(), page);
    if (!accepted)
        QCOMPARE(view->currentPage()->index(), pageBefore);
}

void TstPdfView::twentyThousandPages() {
    const auto document = loadMany(20000);
    QVERIFY(document);
    auto view = shownView();
    QElapsedTimer timer;
    timer.start();
    view->setDocument(document);
    view->setAutoScales(true);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    view->goToPage(document->page(19999));
    QCOMPARE(view->currentPage(), document->page(19999));
    view->goToPage(document->page(12345));
    QCOMPARE(view->currentPage(), document->page(12345));
    view->setScaleFactor(8.0);
    QCOMPARE(view->currentPage(), document->page(12345));
    QVERIFY(view->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 10000);
}

// A large document is shown before its page table is read: the view lays the
// pages out as copies of the first, reads the table once the screen is sharp
// (or after a second when nothing is painted) and lays them out again with
// their own sizes, keeping the reader where they were.
// A shown view of `document` at half scale, at page `index`.
static std::unique_ptr<PdfView> halfScaleViewAt(const std::shared_ptr<PdfDocument>& document, int index) {
    auto view = shownView();
    view->setDocument(document);
    view->setScaleFactor(0.5);
    view->goToPage(document->page(index));
    return view;
}

void TstPdfView::pageTableArrivesWithoutMovingTheReader() {
    const QString path = m_dir.filePath(QStringLiteral("mixed-sizes.pdf"));
    QVERIFY(PdfFixtures::writeManyPages(path, 1200, [](int i) {
        return PdfFixtures::PageShape{i >= 100 && i < 200 ? PdfFixtures::kA0Landscape : PdfFixtures::kA4, 0};
    }));
    const auto document = PdfDocument::load(m_engine, path, PdfPageTable::Deferred).document;
    QVERIFY(document && !document->pageTableComplete());
    const auto view = halfScaleViewAt(document, 600);
    const QRectF before = view->convertRectFromPage(QRectF(0, 0, 10, 10), document->page(600));
    QCOMPARE(view->layout().pageRect(150).size(), view->layout().pageRect(0).size());

    QTRY_VERIFY_WITH_TIMEOUT(document->pageTableComplete(), 10000);
    QTRY_COMPARE(view->layout().pageRect(150).size(), PdfFixtures::kA0Landscape * 0.5);
    QCOMPARE(view->currentPage(), document->page(600));
    const QRectF after = view->convertRectFromPage(QRectF(0, 0, 10, 10), document->page(600));
    QVERIFY2(std::abs(after.top() - before.top()) < 1.0 && std::abs(after.left() - before.left()) < 1.0,
             qPrintable(QStringLiteral("page 600 moved from %1,%2 to %3,%4")
                            .arg(before.left()).arg(before.top()).arg(after.left()).arg(after.top())));
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 10000);

    // A view that is never painted still gets the table.
    const auto unseen = PdfDocument::load(m_engine, path, PdfPageTable::Deferred).document;
    PdfView hidden;
    hidden.resize(640, 480);
    hidden.setDocument(unseen);
    QTRY_VERIFY_WITH_TIMEOUT(unseen->pageTableComplete(), 5000);
    QTRY_COMPARE(hidden.layout().pageRect(150).width(), hidden.layout().pageRect(0).width() *
                                                             PdfFixtures::kA0Landscape.width() /
                                                             PdfFixtures::kA4.width());
}

// Until the page table is read a flat tree's pages are found by position; a
// view showing a page the real tree places elsewhere draws it again once the
// table is read, and only then.
void TstPdfView::misplacedPagesAreDrawnAgainWithTheTable_data() {
    QTest::addColumn<bool>("cancellingNodes");
    QTest::newRow("flat") << false;
    QTest::newRow("empty and double page nodes among the kids") << true;
}

void TstPdfView::misplacedPagesAreDrawnAgainWithTheTable() {
    QFETCH(bool, cancellingNodes);
    const QString path = m_dir.filePath(QStringLiteral("flat-%1.pdf").arg(cancellingNodes));
    QVERIFY(PdfFixtures::writeFlatPageTree(path, 1200, cancellingNodes));
    const auto document = PdfDocument::load(m_engine, path, PdfPageTable::Deferred).document;
    QVERIFY(document && !document->pageTableComplete());
    const auto view = halfScaleViewAt(document, 600);
    // The first sharp paint asks for the table; its generation is the one drawn before.
    const quint64 drawnBefore = view->renderScheduler()->generation();
    QTRY_VERIFY_WITH_TIMEOUT(document->pageTableComplete(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp(), 10000);
    QCOMPARE(view->renderScheduler()->generation() != drawnBefore, cancellingNodes);
    QCOMPARE(view->currentPage(), document->page(600));
    QCOMPARE(view->layout().pageRect(600).width(), 900 * 0.5);
}

// Moving far through a long document keeps tiles only near the view, so the
// cache does not fill with pages the reader has left.
void TstPdfView::tilesOfPagesLeftBehindAreFreed() {
    const auto document = loadMany(60);
    QVERIFY(document);
    auto view = shownView();
    view->setDocument(document);
    view->setScaleFactor(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(view->lastPaintWasSharp() && view->lastPaintedSharpTiles() > 0, 10000);
    QVERIFY(!view->tileCache()->keysForPage(0).isEmpty());
    // Sizes compare once the prefetch around each place is drawn too (a paint
    // can be sharp before the tiles beyond the viewport have come back).
    QTRY_COMPARE_WITH_TIMEOUT(view->renderScheduler()->pendingCount(RenderScheduler::ViewClient), 0, 10000);
    const qint64 nearTheStart = view->tileCache()->byteSize();

    view->goToPage(document->page(40));
    QTRY_VERIFY_WITH_TIMEOUT(!view->tileCache()->keysForPage(40).isEmpty(), 10000);
    QTRY_VERIFY(view->tileCache()->keysForPage(0).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(view->renderScheduler()->pendingCount(RenderScheduler::ViewClient), 0, 10000);
    QVERIFY(view->tileCache()->byteSize() <= 2 * nearTheStart);
}

void TstPdfView::thumbnailsRenderAndNavigate() {
    auto view = shownView();
    const auto document = loadMany(30);
    view->setDocument(document);
    PdfThumbnailView thumbnails;
    thumbnails.resize(170, 500);
    thumbnails.setPdfView(view.get());
    thumbnails.show();
    QVERIFY(QTest::qWaitForWindowExposed(&thumbnails));
    QCOMPARE(thumbnails.thumbnailSize(), QSize(112, 148));
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.hasThumbnail(0) && thumbnails.hasThumbnail(1), 10000);
    QVERIFY(!thumbnails.hasThumbnail(29)); // far away: not rendered
    const QRect row = thumbnails.rowRect(2);
    QTest::mouseClick(thumbnails.viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(view->currentPage(), document->page(2));
    // The current page follows the view and is scrolled into the strip.
    view->goToPage(document->page(25));
    QVERIFY(thumbnails.viewport()->rect().intersects(thumbnails.rowRect(25)));
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.hasThumbnail(25), 10000);
    // The background follows the palette.
    QPalette dark = thumbnails.palette();
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    thumbnails.setPalette(dark);
    QCOMPARE(thumbnails.backgroundColor(), QColor(20, 20, 20));
}

// A thumbnail replays a whole page; on a dense sheet that costs as much as the
// view's share of the first screen, so it must not take a render thread while
// the view still waits for its tiles, even when the strip asks first.
void TstPdfView::thumbnailsWaitForTheView() {
    auto view = std::make_unique<PdfView>();
    view->resize(640, 480);
    PdfThumbnailView thumbnails;
    thumbnails.resize(170, 500);
    thumbnails.setPdfView(view.get());
    thumbnails.show();
    QVERIFY(QTest::qWaitForWindowExposed(&thumbnails));
    QList<RenderScheduler::Client> deliveries;
    connect(view->renderScheduler(), &RenderScheduler::tileReady, this,
            [&](RenderScheduler::Client client, const TileKey&, const QImage&) { deliveries.append(client); });
    // The strip learns of the document before the view is even shown.
    view->setDocument(loadMany(3));
    QTest::qWait(50);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTRY_VERIFY_WITH_TIMEOUT(thumbnails.hasThumbnail(0) && view->lastPaintWasSharp(), 10000);
    const qsizetype firstThumbnail = deliveries.indexOf(RenderScheduler::ThumbnailClient);
    QVERIFY(firstThumbnail > 0);
    QCOMPARE(deliveries.lastIndexOf(RenderScheduler::ViewClient), firstThumbnail - 1);
}

// A view keeps the links of the pages it read, but not without end: 30 pages
// each with 1 MiB of link addresses (about 2 MiB as text) are never all kept.
void TstPdfView::linksKeptAreBoundedInBytes() {
    const QString path = m_dir.filePath(QStringLiteral("link-heavy.pdf"));
    QVERIFY(DrawingFixtures::writeLongAddressLinks(path, 128, 8000, true, 30));
    const std::shared_ptr<PdfDocument> document = PdfDocument::load(m_engine, path).document;
    QVERIFY(document);
    QCOMPARE(document->links(0).size(), 128); // within a page's budget
    auto view = shownView();
    view->setDocument(document);
    for (int page = 0; page < 30; ++page)
        QTRY_VERIFY(view->links(page));
    int kept = 0;
    for (int page = 0; page < 30; ++page)
        kept += view->links(page) ? 1 : 0;
    QVERIFY2(kept >= 1 && kept <= 8, qPrintable(QString::number(kept)));
}

QTEST_MAIN(TstPdfView)
#include "tst_pdf_view.moc"
