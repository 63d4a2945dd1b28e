// The viewer model's own state: initial values, persistence hooks, page and
// scale tracking, goToPage.

#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "feature/memory/ReadingPositionLedger.h"
#include "feature/memory/RecentPDFDocument.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"

#include <QtTest>

// Checks the viewer model's own behaviour: the defaults of a new model and its view, loading of
// the stored recent list, writes to the shared reading-position ledger, page clamping in goToPage,
// and the deferred tracking of the view's scale. Each slot builds its own ViewerHarness, and
// models made from one harness share its settings store (h.suite), which is where recent and
// reading data are read back and checked. Page numbers passed to goToPage are one-based while
// pageIndex is zero-based, so goToPage(3) is expected to land on index 2.
class TestViewerModel : public QObject {
    Q_OBJECT
private slots:
    void freshModel();
    void recentListLoading();
    void garbageLedgerIsReplacedByCurrentDocument();
    void twoWindowsShareTheLedger();
    void goToPageClamps_data();
    void goToPageClamps();
    void scaleIsTrackedInALaterStep_data();
    void scaleIsTrackedInALaterStep();
    void notificationsAfterTheModelIsGoneDoNothing();
};

void TestViewerModel::freshModel() {
    ViewerHarness h;
    auto model = h.makeModel();
    QCOMPARE(model->fileURL(), QUrl());
    QCOMPARE(model->pageIndex(), 0);
    QCOMPARE(model->pageCount(), 0);
    QCOMPARE(model->zoomPercentage(), 100);
    QCOMPARE(model->statusText(), QStringLiteral("拖入 PDF，或者点“打开”。"));
    QVERIFY(model->errorText().isNull());
    QVERIFY(model->recentDocuments().isEmpty());
    QCOMPARE(model->documentTitle(), QStringLiteral("PDF 浏览器"));
    QCOMPARE(model->searchResultLabel(), QStringLiteral("0"));
    QVERIFY(!model->isSearching());
    QVERIFY(!model->isPresentationMode());
    QVERIFY(model->searchText().isEmpty());
    QVERIFY(model->pdfView());
    QVERIFY(model->pdfView()->autoScales());
    QCOMPARE(model->pdfView()->minScaleFactor(), 0.1);
    QCOMPARE(model->pdfView()->maxScaleFactor(), 8.0);
    QCOMPARE(model->pdfView()->displayMode(), PdfDisplayMode::SinglePageContinuous);
    QVERIFY(model->pdfView()->displaysPageBreaks());
}

void TestViewerModel::recentListLoading() {
    ViewerHarness h;
    // Twelve entries, two more than the model keeps, each with its own path, name and a time one
    // second apart, so the cut can be checked by exact list comparison.
    QList<RecentPDFDocument> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(RecentPDFDocument{QStringLiteral("/d/%1.pdf").arg(i), QString::number(i),
                                        QDateTime::fromSecsSinceEpoch(1700000000 + i, Qt::UTC),
                                        std::nullopt});
    // The store is seeded before the model is made, because the model reads the list when it is
    // created.
    h.suite->setData(ViewerHarness::recentKey(), *RecentPDFDocument::encodeList(twelve));
    auto model = h.makeModel();
    // Only the first ten in stored order are kept, entries 0 to 9; entries 10 and 11 are dropped
    // from the model but not from the store.
    QCOMPARE(model->recentDocuments(), twelve.mid(0, 10));
    // Loading does not rewrite the store.
    QCOMPARE(RecentPDFDocument::decodeList(*h.suite->data(ViewerHarness::recentKey()))->size(), 12);

    // A payload that is not a valid encoded list must leave a new model with an empty list rather
    // than failing.
    h.suite->setData(ViewerHarness::recentKey(), QByteArray("\x01garbage", 8));
    QVERIFY(h.makeModel()->recentDocuments().isEmpty());
}

void TestViewerModel::garbageLedgerIsReplacedByCurrentDocument() {
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("five.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(path, 5));
    // A ledger that cannot be decoded is already in the store when the model loads.
    h.suite->setData(ViewerHarness::readingKey(), QByteArray("not json"));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    model->goToPage(3);
    QTRY_COMPARE(model->pageIndex(), 2);
    const auto ledger = ReadingPositionLedger::decode(*h.suite->data(ViewerHarness::readingKey()));
    QVERIFY(ledger);
    // The garbage is replaced, not merged: after one page change the ledger holds exactly this
    // document, at index 2 for page 3.
    QCOMPARE(ledger->pageIndexByPath.size(), 1);
    QCOMPARE(ledger->pageIndex(path), std::optional<qint64>(2));
}

void TestViewerModel::twoWindowsShareTheLedger() {
    ViewerHarness h;
    const QString a = h.file(QStringLiteral("a.pdf"));
    const QString b = h.file(QStringLiteral("b.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(a, 6));
    QVERIFY(PdfFixtures::writeTextPages(b, 6));
    // Two models from one harness stand for two windows writing to the same store; a later write
    // from the first must not lose the second's entry.
    auto first = h.makeModel();
    auto second = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*first, a));
    QVERIFY(ViewerHarness::openAndWait(*second, b));
    first->goToPage(4);
    QTRY_COMPARE(first->pageIndex(), 3);
    second->goToPage(6);
    QTRY_COMPARE(second->pageIndex(), 5);
    first->goToPage(2);
    QTRY_COMPARE(first->pageIndex(), 1);

    const auto ledger = ReadingPositionLedger::decode(*h.suite->data(ViewerHarness::readingKey()));
    QVERIFY(ledger);
    // a ends at index 1 from its last goToPage(2), while b keeps the 5 it wrote between a's two
    // moves.
    QCOMPARE(ledger->pageIndex(a), std::optional<qint64>(1));
    QCOMPARE(ledger->pageIndex(b), std::optional<qint64>(5));
}

void TestViewerModel::goToPageClamps_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("expectedIndex");
    // number is the one-based page passed to goToPage and expectedIndex the zero-based result on a
    // five-page file: 0 and negatives clamp to index 0, 4 gives index 3, and 99 clamps to the last
    // index, 4.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("-3") << -3 << 0;
    QTest::newRow("1") << 1 << 0;
    QTest::newRow("4") << 4 << 3;
    QTest::newRow("beyond") << 99 << 4;
}

void TestViewerModel::goToPageClamps() {
    QFETCH(int, number);
    QFETCH(int, expectedIndex);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("five.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(path, 5));
    auto model = h.makeModel();

    model->goToPage(number); // without a document: nothing
    QCOMPARE(model->pageIndex(), 0);

    QVERIFY(ViewerHarness::openAndWait(*model, path));
    // Moving to index 2 first makes a clamp to index 0 a visible change rather than the starting
    // value.
    model->goToPage(3);
    QTRY_COMPARE(model->pageIndex(), 2);
    model->goToPage(number);
    QTRY_COMPARE(model->pageIndex(), expectedIndex);
    // The view's own current page must agree with the model, proving the clamped page reached the
    // view and not only the model's number.
    QCOMPARE(model->pdfView()->document()->indexForPage(model->pdfView()->currentPage()), expectedIndex);
}

void TestViewerModel::scaleIsTrackedInALaterStep_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("percentage");
    // Expected percentages are rounded: 0.125 gives 12.5 and is expected as 13, 0.254 gives 25.4
    // and is expected as 25; 0.1 is the view's minimum scale.
    QTest::newRow("0.125") << 0.125 << 13;
    QTest::newRow("0.254") << 0.254 << 25;
    QTest::newRow("2") << 2.0 << 200;
    QTest::newRow("0.1") << 0.1 << 10;
}

void TestViewerModel::scaleIsTrackedInALaterStep() {
    QFETCH(double, scale);
    QFETCH(int, percentage);
    ViewerHarness h;
    auto model = h.makeModel();
    model->pdfView()->setAutoScales(false);
    model->pdfView()->setScaleFactor(scale);
    // The view's signal is handled in a later turn of the event loop, not inside it.
    QCOMPARE(model->zoomPercentage(), 100);
    QTRY_COMPARE(model->zoomPercentage(), percentage);
}

void TestViewerModel::notificationsAfterTheModelIsGoneDoNothing() {
    ViewerHarness h;
    auto model = h.makeModel();
    // A QPointer becomes null when its object is destroyed, which lets the test show the view went
    // with the model.
    QPointer<BlueprintPDFView> view = model->pdfView();
    model->pdfView()->setAutoScales(false);
    model->pdfView()->setScaleFactor(3.0); // handling is queued…
    model.reset();                         // …and the model (with its view) is gone first
    QVERIFY(view.isNull());
    // Delivers the queued scale notification after its receiver is gone; the slot succeeds if this
    // returns without touching the destroyed model.
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestViewerModel)
#include "tst_viewer_model.moc"
