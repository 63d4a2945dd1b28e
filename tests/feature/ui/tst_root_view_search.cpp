// The search field of the viewer window over a real model and a generated PDF.

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/ui/PDFSearchField.h"
#include "feature/ui/PDFViewerToolbar.h"
#include "feature/viewer/BlueprintPDFView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

// Each test builds its own RootViewRig, so window, toolbar and model start fresh; only the path of
// the generated PDF is shared between tests.
class TestRootViewSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void attributes();
    void typingSearchingAndStepping();
    void fieldFollowsTheModelAndEmptyingClears();
    void withoutDocumentReturnDoesNothing();

private:
    // The directory lives as long as the test object, so the PDF written in initTestCase stays on
    // disk for every test and is removed with the object.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestRootViewSearch::initTestCase() {
    m_path = m_dir.filePath(QStringLiteral("valves.pdf"));
    // Whether the pages are numbered from 0 or 1, exactly three of the six get the "Valve" line
    // with the Chinese word and the other three read "Pipe run", so both queries used below expect
    // 3 results.
    QVERIFY(PdfFixtures::writeTextPages(m_path, 6, PdfFixtures::kLetter, [](int page) {
        return page % 2 == 0 ? QStringLiteral("Valve V-%1 阀门").arg(page) : QStringLiteral("Pipe run");
    }));
}

void TestRootViewSearch::attributes() {
    RootViewRig rig;
    PDFSearchField* search = rig.root->toolbar()->searchField();
    QCOMPARE(search->objectName(), QStringLiteral("pdf-search"));
    QCOMPARE(search->toolTip(), QStringLiteral("搜索当前 PDF（Ctrl+F）"));
    QCOMPARE(search->lineEdit()->placeholderText(), QStringLiteral("搜索 PDF"));
    QCOMPARE(search->previousButton()->toolTip(), QStringLiteral("上一处"));
    QCOMPARE(search->previousButton()->accessibleName(), QStringLiteral("上一处搜索结果"));
    QCOMPARE(search->nextButton()->toolTip(), QStringLiteral("下一处"));
    QCOMPARE(search->nextButton()->accessibleName(), QStringLiteral("下一处搜索结果"));
    QCOMPARE(search->spinner()->accessibleName(), QStringLiteral("正在搜索"));
    // Drops are turned off on the search line edit, so text can reach it only by typing or from
    // the model.
    QVERIFY(!search->lineEdit()->acceptDrops());
}

void TestRootViewSearch::typingSearchingAndStepping() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_path));
    PDFSearchField* search = rig.root->toolbar()->searchField();
    // Before any text is typed, the result label, the step buttons and the spinner are all hidden.
    QVERIFY(!search->resultLabel()->isVisible());
    QVERIFY(!search->previousButton()->isVisible());
    QVERIFY(!search->spinner()->isVisible());

    // Typing shows the label and two disabled step buttons before any search runs.
    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Valve"));
    // Each keystroke writes the model's search text at once, but no search runs yet, so the label
    // reads "0".
    QCOMPARE(rig.model->searchText(), QStringLiteral("Valve"));
    QVERIFY(search->resultLabel()->isVisible());
    QCOMPARE(search->resultLabel()->text(), QStringLiteral("0"));
    QVERIFY(search->previousButton()->isVisible() && search->nextButton()->isVisible());
    QVERIFY(!search->previousButton()->isEnabled());
    QVERIFY(!search->nextButton()->isEnabled());

    // Return runs the search; while it runs the spinner shows and stepping stays off.
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    // The search may already be done when this runs, so the spinner checks apply only while it is
    // still in progress; the test holds either way.
    if (rig.model->isSearching()) {
        QVERIFY(search->spinner()->isVisible());
        QVERIFY(!search->nextButton()->isEnabled());
    }
    // QTRY_VERIFY keeps running the event loop until the search ends or the timeout is hit.
    QTRY_VERIFY(!rig.model->isSearching());
    QCOMPARE(rig.model->searchResultCount(), 3);
    QVERIFY(!search->spinner()->isVisible());
    // A finished search selects its first match, so the label reads "1 / 3" and both step buttons
    // are enabled.
    QCOMPARE(search->resultLabel()->text(), QStringLiteral("1 / 3"));
    QVERIFY(search->previousButton()->isEnabled());
    QVERIFY(search->nextButton()->isEnabled());

    QTest::mouseClick(search->nextButton(), Qt::LeftButton);
    QCOMPARE(search->resultLabel()->text(), QStringLiteral("2 / 3"));
    QTest::mouseClick(search->previousButton(), Qt::LeftButton);
    // From 2, two steps back go 2 → 1 → 3: stepping back from the first result wraps to the last.
    QTest::mouseClick(search->previousButton(), Qt::LeftButton);
    QCOMPARE(search->resultLabel()->text(), QStringLiteral("3 / 3")); // wraps around
}

void TestRootViewSearch::fieldFollowsTheModelAndEmptyingClears() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_path));
    PDFSearchField* search = rig.root->toolbar()->searchField();

    // The model writes the query: the field shows it.
    rig.model->setSearchText(QStringLiteral("阀门"));
    // The binding runs both ways: a query written to the model appears in the field without any
    // typing.
    QCOMPARE(search->lineEdit()->text(), QStringLiteral("阀门"));
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(rig.model->searchResultCount(), 3);
    // Running the search selects the first match in the PDF view, which is what emptying the field
    // must clear below.
    QVERIFY(!rig.model->pdfView()->currentSelection().isEmpty());

    // Emptying the field hides the result elements and clears the highlighted result.
    search->lineEdit()->setFocus();
    // Select all then one Backspace empties the field in a single edit, so the model goes straight
    // to empty text rather than through shorter queries.
    search->lineEdit()->selectAll();
    QTest::keyClick(search->lineEdit(), Qt::Key_Backspace);
    QCOMPARE(rig.model->searchText(), QString());
    QCOMPARE(rig.model->searchResultCount(), 0);
    QVERIFY(rig.model->pdfView()->currentSelection().isEmpty());
    QVERIFY(!search->resultLabel()->isVisible());
    QVERIFY(!search->previousButton()->isVisible());
    QVERIFY(!search->nextButton()->isVisible());
}

void TestRootViewSearch::withoutDocumentReturnDoesNothing() {
    RootViewRig rig;
    QVERIFY(rig.show());
    PDFSearchField* search = rig.root->toolbar()->searchField();
    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("Valve"));
    QCOMPARE(rig.model->searchText(), QStringLiteral("Valve"));
    // The status is read before Return, so the comparison shows that Return without a document
    // leaves the status text as it was.
    const QString status = rig.model->statusText();
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    // With no document the typed text is still kept in the model, but Return starts no search and
    // finds nothing.
    QVERIFY(!rig.model->isSearching());
    QCOMPARE(rig.model->searchResultCount(), 0);
    QCOMPARE(rig.model->statusText(), status);
}

QTEST_MAIN(TestRootViewSearch)
#include "tst_root_view_search.moc"
