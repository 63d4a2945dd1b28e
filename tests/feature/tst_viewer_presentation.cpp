// Presentation mode on a real top-level window (offscreen platform).

#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"

#include <QtTest>

namespace {
// Exercises presentation mode on a real window: entering switches the view to single pages without
// page breaks and asks for full screen one event-loop turn later, and exiting restores the
// continuous reading layout. isReadingLayout and isPresentationLayout describe the two view setups
// the asserts compare against. openShown builds a fixture holding a harness, a model and a shown,
// active window with the test PDF open, returning null if activation or the open fails.
// presentationGeneration is expected to rise by one for each real enter or exit and to stay put
// for repeated calls, so the tests use it to tell work done from a no-op.
const QString kIdle = QStringLiteral("拖入 PDF，或者点“打开”。");

bool isReadingLayout(const PdfView& view) {
    return view.displayMode() == PdfDisplayMode::SinglePageContinuous && view.displaysPageBreaks() &&
           view.autoScales();
}
bool isPresentationLayout(const PdfView& view) {
    // Both layouts use automatic scale, which is why a user zoom made before entering is not
    // expected to survive.
    return view.displayMode() == PdfDisplayMode::SinglePage && !view.displaysPageBreaks() &&
           view.autoScales();
}
} // namespace

class TestViewerPresentation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withoutDocumentNothingHappens();
    void enterAndExitWithFullScreen();
    void inactiveApplicationKeepsTheWindow();
    void exitBeforeTheDeferredRequestRuns();
    void closingTheDocumentVoidsTheRequest();
    void windowLeavingFullScreenRestores();
    void alreadyFullScreenWindow();

private:
    // Members are destroyed in reverse order: the window first, then the model, and the harness
    // they use last.
    struct Fixture {
        ViewerHarness h;
        std::unique_ptr<PDFViewerModel> model;
        std::unique_ptr<QWidget> window;
    };
    std::unique_ptr<Fixture> openShown(bool applicationActive = true);

    // One temporary folder and one three-page file shared by every slot, written once in
    // initTestCase.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestViewerPresentation::initTestCase() {
    m_path = m_dir.filePath(QStringLiteral("drawing.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(m_path, 3));
}

std::unique_ptr<TestViewerPresentation::Fixture> TestViewerPresentation::openShown(bool applicationActive) {
    auto f = std::make_unique<Fixture>();
    if (!applicationActive)
        f->h.applicationActive = [] { return false; };
    f->model = f->h.makeModel();
    f->window = ViewerHarness::showView(*f->model);
    f->window->activateWindow();
    // Returns null rather than failing here, so the caller's QVERIFY(f) reports it.
    if (!QTest::qWaitForWindowActive(f->window.get()) || !ViewerHarness::openAndWait(*f->model, m_path))
        return nullptr;
    return f;
}

void TestViewerPresentation::withoutDocumentNothingHappens() {
    ViewerHarness h;
    auto model = h.makeModel();
    const quint64 generation = model->presentationGeneration();
    // With no document, entering is refused without touching status, generation or layout.
    model->enterPresentationMode(true);
    QVERIFY(!model->isPresentationMode());
    QCOMPARE(model->statusText(), kIdle);
    QCOMPARE(model->presentationGeneration(), generation);
    QVERIFY(isReadingLayout(*model->pdfView()));

    model->restoreReadingLayout(); // unconditional
    QCOMPARE(model->statusText(), kIdle);
    // Restoring bumps the generation even with nothing shown, unlike a refused
    // enterPresentationMode.
    QCOMPARE(model->presentationGeneration(), generation + 1);
}

void TestViewerPresentation::enterAndExitWithFullScreen() {
    auto f = openShown();
    QVERIFY(f);
    PDFViewerModel& model = *f->model;
    model.zoomIn(); // a user scale is not kept across presentation
    const quint64 generation = model.presentationGeneration();

    model.enterPresentationMode(true);
    QVERIFY(model.isPresentationMode());
    QCOMPARE(model.presentationGeneration(), generation + 1);
    QVERIFY(isPresentationLayout(*model.pdfView()));
    QCOMPARE(model.statusText(), QStringLiteral("投影模式"));
    QVERIFY(!f->window->isFullScreen()); // deferred to the next turn
    QTRY_VERIFY(f->window->isFullScreen());

    model.enterPresentationMode(true); // idempotent
    QCOMPARE(model.presentationGeneration(), generation + 1);

    model.exitPresentationMode(true);
    QVERIFY(!model.isPresentationMode());
    QVERIFY(!f->window->isFullScreen());
    QVERIFY(isReadingLayout(*model.pdfView()));
    QCOMPARE(model.statusText(), QStringLiteral("已退出投影模式"));
    QCOMPARE(model.presentationGeneration(), generation + 2);

    const QString status = model.statusText();
    model.exitPresentationMode(true); // idempotent
    QCOMPARE(model.presentationGeneration(), generation + 2);
    QCOMPARE(model.statusText(), status);
}

void TestViewerPresentation::inactiveApplicationKeepsTheWindow() {
    auto f = openShown(false);
    QVERIFY(f);
    f->model->enterPresentationMode(true);
    QVERIFY(f->model->isPresentationMode());
    QCOMPARE(f->model->statusText(), QStringLiteral("投影模式"));
    // A short wait gives the deferred full-screen request time to run and show it did nothing.
    QTest::qWait(50);
    QVERIFY(!f->window->isFullScreen());
}

void TestViewerPresentation::exitBeforeTheDeferredRequestRuns() {
    auto f = openShown();
    QVERIFY(f);
    f->model->enterPresentationMode(true);
    // Exit comes before the next turn, so the queued full-screen request must do nothing when it
    // runs.
    f->model->exitPresentationMode(true);
    QCOMPARE(f->model->statusText(), QStringLiteral("已退出投影模式"));
    QTest::qWait(50);
    QVERIFY(!f->window->isFullScreen());
}

void TestViewerPresentation::closingTheDocumentVoidsTheRequest() {
    auto f = openShown();
    QVERIFY(f);
    f->model->enterPresentationMode(true);
    // Closing leaves presentation mode and voids the pending full-screen request.
    f->model->closeDocument();
    QVERIFY(!f->model->isPresentationMode());
    QVERIFY(isReadingLayout(*f->model->pdfView()));
    QTest::qWait(50);
    QVERIFY(!f->window->isFullScreen());
}

void TestViewerPresentation::windowLeavingFullScreenRestores() {
    auto f = openShown();
    QVERIFY(f);
    f->model->enterPresentationMode(true);
    QTRY_VERIFY(f->window->isFullScreen());
    // The system takes the window out of full screen; the root view then restores.
    f->window->setWindowState(f->window->windowState() & ~Qt::WindowFullScreen);
    // Stands in for the root view's reaction to the window leaving full screen.
    f->model->restoreReadingLayout();
    QVERIFY(!f->model->isPresentationMode());
    QVERIFY(isReadingLayout(*f->model->pdfView()));
    QCOMPARE(f->model->statusText(), QStringLiteral("已退出投影模式"));
}

void TestViewerPresentation::alreadyFullScreenWindow() {
    auto f = openShown();
    QVERIFY(f);
    // The window is already full screen before entering, so the request must not toggle it out.
    f->window->setWindowState(f->window->windowState() | Qt::WindowFullScreen);
    f->model->enterPresentationMode(true);
    QTest::qWait(50);
    QVERIFY(f->window->isFullScreen()); // not toggled out
    // Exiting still takes the window out of full screen, even though presentation did not put it
    // there.
    f->model->exitPresentationMode(true);
    QVERIFY(!f->window->isFullScreen());
}

QTEST_MAIN(TestViewerPresentation)
#include "tst_viewer_presentation.moc"
