// Text search through the viewer model: real files, the real scan on the
// serial gate and the real view.

#include "PdfFixtures.h"
#include "RawPdfWriter.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFSearchScan.h"

#include <QtTest>

namespace {
// Four pages with 300 "abc" each (1,200 in all) and one "xyz" on the first.
bool writeManyHits(const QString& path) {
    // Each page gets 15 lines of 20 repeats of "abc ", which is 300 hits per page. The lines start
    // at y 60 and are 20 apart, so the last one sits at 340, well above the "xyz" at 700.
    QList<PdfFixtures::PageSpec> pages;
    for (int p = 0; p < 4; ++p) {
        PdfFixtures::PageSpec page;
        for (int line = 0; line < 15; ++line)
            page.items.append({QStringLiteral("abc ").repeated(20), QPointF(36, 60 + line * 20), 10});
        // Only page 0 holds "xyz", so this file also gives a query with exactly one hit, which
        // newerSearchVoidsOlder relies on.
        if (p == 0)
            page.items.append({QStringLiteral("xyz"), QPointF(36, 700), 10});
        pages.append(page);
    }
    return PdfFixtures::writeDocument(path, pages);
}

// Runs the event loop until the model reports it is no longer searching, for up to 60 seconds. It
// returns false on timeout, so callers wrap it in QVERIFY.
bool finished(const PDFViewerModel& model) {
    return QTest::qWaitFor([&] { return !model.isSearching(); }, 60000);
}

// The text must be set before performSearch, because the status shown right after the call already
// names the set query.
void search(PDFViewerModel& model, const QString& query) {
    model.setSearchText(query);
    model.performSearch();
}
} // namespace

class TestViewerSearch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void matchesAreCaseInsensitiveAndDisjoint();
    void queryLength_data();
    void queryLength();
    void blankQueryClearsSilently();
    void pagesBeyondTheScanLimitAreNotSearched();
    void hitLimitAndEarlyFirstResult();
    void overlongPageTextEndsTheScan();
    void newerSearchVoidsOlder();
    void editingTheQuery();
    void steppingWrapsAround();

private:
    // Holds every fixture written in initTestCase for the whole run. The files go away with the
    // test object.
    QTemporaryDir m_dir;
    // Two pages: "abc ABC Abc", then "aaaa".
    QString m_simple;
    QString m_manyHits;
};

// The two shared files are written once here. Tests that need other documents write them through
// the harness instead.
void TestViewerSearch::initTestCase() {
    m_simple = m_dir.filePath(QStringLiteral("simple.pdf"));
    QVERIFY(PdfFixtures::writeDocument(
        m_simple, {PdfFixtures::PageSpec{PdfFixtures::kLetter, {{QStringLiteral("abc ABC Abc")}}},
                   PdfFixtures::PageSpec{PdfFixtures::kLetter, {{QStringLiteral("aaaa")}}}}));
    m_manyHits = m_dir.filePath(QStringLiteral("hits.pdf"));
    QVERIFY(writeManyHits(m_manyHits));
}

void TestViewerSearch::matchesAreCaseInsensitiveAndDisjoint() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));

    // The query is padded, yet the status names "abc", so surrounding blanks are trimmed. The
    // three differently cased words all count, which shows matching ignores case.
    search(*model, QStringLiteral("  abc "));
    // The searching status and isSearching are set synchronously by performSearch, before the scan
    // has produced anything.
    QCOMPARE(model->statusText(), QStringLiteral("正在搜索“abc”…"));
    QVERIFY(model->isSearching());
    QVERIFY(finished(*model));
    QCOMPARE(model->statusText(), QStringLiteral("找到 3 处"));
    QCOMPARE(model->searchResultCount(), 3);

    // "aaaa" holds "aa" three times if overlaps count, but only 2 hits come back, at {0,2} and
    // {2,2}. So each match resumes after the previous one ends.
    search(*model, QStringLiteral("aa"));
    QVERIFY(finished(*model));
    QCOMPARE(model->searchResultCount(), 2);
    const QList<PdfSelection>& found = model->searchSelections();
    QCOMPARE(found[0].pageIndex(), 1);
    QCOMPARE(found[0].range(), (PdfTextRange{0, 2}));
    QCOMPARE(found[1].range(), (PdfTextRange{2, 2}));
    // Each selection carries page geometry, not just a text range.
    QVERIFY(!found[0].rects().isEmpty());

    search(*model, QStringLiteral("nothing"));
    QVERIFY(finished(*model));
    QCOMPARE(model->statusText(), QStringLiteral("没有找到“nothing”"));
    QCOMPARE(model->searchResultLabel(), QStringLiteral("0"));
    // A search with no hits is not an error: it gives no beep and the label reads "0".
    QCOMPARE(h.alert->beeps, 0);
}

// The limit counts bytes, not characters. In UTF-8, "图" takes 3 bytes, so 341 of them are 1,023
// bytes and fit, while 342 are 1,026 and do not.
void TestViewerSearch::queryLength_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1,024 bytes") << QStringLiteral("a").repeated(1024) << true;
    QTest::newRow("1,025 bytes") << QStringLiteral("a").repeated(1025) << false;
    QTest::newRow("341 Chinese characters") << QStringLiteral("图").repeated(341) << true;
    QTest::newRow("342 Chinese characters") << QStringLiteral("图").repeated(342) << false;
}

void TestViewerSearch::queryLength() {
    QFETCH(QString, query);
    QFETCH(bool, accepted);
    ViewerHarness h;
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));
    search(*model, QStringLiteral("abc"));
    QVERIFY(finished(*model));
    QCOMPARE(model->searchResultCount(), 3);

    search(*model, query);
    // The count drops to 0 at once, before an accepted search ends and also when the query is
    // rejected.
    QCOMPARE(model->searchResultCount(), 0); // earlier results are gone either way
    if (accepted) {
        QVERIFY(finished(*model));
        QCOMPARE(model->statusText(), QStringLiteral("没有找到“%1”").arg(query));
        QVERIFY(model->errorText().isNull());
        QCOMPARE(h.alert->beeps, 0);
    } else {
        // A rejected query never starts a scan. Its message becomes both status and error text,
        // and the alert beeps exactly once.
        QVERIFY(!model->isSearching());
        QCOMPARE(model->statusText(), QStringLiteral("搜索词过长，请缩短到 1,024 字节以内。"));
        QCOMPARE(model->errorText(), model->statusText());
        QCOMPARE(h.alert->beeps, 1);
    }
}

// A whitespace-only query trims to empty. It drops results, active query and selection, but leaves
// the previous status text in place.
void TestViewerSearch::blankQueryClearsSilently() {
    ViewerHarness h;
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));
    search(*model, QStringLiteral("abc"));
    QVERIFY(finished(*model));
    const QString status = model->statusText();
    search(*model, QStringLiteral(" \t\n "));
    QCOMPARE(model->searchResultCount(), 0);
    QVERIFY(model->activeSearchQuery().isEmpty());
    QCOMPARE(model->statusText(), status);
    QVERIFY(model->pdfView()->currentSelection().isEmpty());
}

// Builds a 6,000-page file whose only "needle" is page index 5,499, past the scan's page limit.
// The status therefore reports a miss with the limit suffix rather than a plain miss.
void TestViewerSearch::pagesBeyondTheScanLimitAreNotSearched() {
    ViewerHarness h;
    const QString many = h.file(QStringLiteral("many.pdf"));
    const QString needle = h.file(QStringLiteral("needle.pdf"));
    const QString merged = h.file(QStringLiteral("merged.pdf"));
    QVERIFY(PdfFixtures::writeManyPages(many, 5999));
    QVERIFY(PdfFixtures::writeTextPages(needle, 1, PdfFixtures::kA4,
                                        [](int) { return QStringLiteral("needle"); }));
    // qpdf starts from an empty document and takes pages 1-5499 of many, page 1 of needle, then
    // pages 5500-5999 of many. That gives 5,499 + 1 + 500 = 6,000 pages.
    QVERIFY(PdfFixtures::runQpdf({QStringLiteral("--empty"), QStringLiteral("--pages"), many,
                                  QStringLiteral("1-5499"), needle, QStringLiteral("1"), many,
                                  QStringLiteral("5500-5999"), QStringLiteral("--"), merged}));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, merged));
    QCOMPARE(model->pageCount(), 6000);
    search(*model, QStringLiteral("needle"));
    QVERIFY(finished(*model));
    QCOMPARE(model->statusText(), QStringLiteral("没有找到“needle”（已到安全扫描上限）"));

    // The scan itself: every page up to the limit is read, the hit beyond it is not.
    std::atomic_bool cancelled{false};
    // Here the flag comes from the hit limit: the 1,000th page matching "page" is reached long
    // before the page limit.
    const PDFSearchScan scan = scanPDF(ViewerHarness::url(merged), QStringLiteral("page"), cancelled);
    QVERIFY(scan.reachedSafeScanLimit);
    QCOMPARE(scan.hits.size(), 1000); // "Page" on each page; stops at 1,000 hits
}

// The file holds 1,200 "abc", and the uppercase query still matches them. The scan stops at 1,000
// and selects the first hit while results are still arriving.
void TestViewerSearch::hitLimitAndEarlyFirstResult() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, m_manyHits));

    bool firstShownWhileSearching = false;
    QStringList progress;
    // Seeing 25 and 975 but never 26 shows that results are handed over in portions of 25. With
    // 1,000 hits that is 40 portions.
    connect(model.get(), &PDFViewerModel::statusTextChanged, this, [&] {
        progress.append(model->statusText());
        // By the first progress report the first occurrence is already highlighted.
        if (model->searchResultCount() == 25)
            firstShownWhileSearching = model->isSearching() && model->pdfView()->currentSelection() ==
                                                                   model->searchSelections().first();
    });

    // The handler is connected before the search starts, so the very first progress status is
    // recorded.
    search(*model, QStringLiteral("ABC"));
    QVERIFY(finished(*model));
    // The count stops at 1,000 even though 200 more occurrences exist, and the limit suffix marks
    // that.
    QCOMPARE(model->statusText(), QStringLiteral("找到 1000 处（已到安全扫描上限）"));
    QCOMPARE(model->searchResultCount(), 1000);
    QCOMPARE(model->searchResultLabel(), QStringLiteral("1 / 1000"));
    QVERIFY(firstShownWhileSearching);
    QVERIFY(progress.contains(QStringLiteral("正在整理“ABC” · 25 处")));
    QVERIFY(progress.contains(QStringLiteral("正在整理“ABC” · 975 处")));
    QVERIFY(!progress.contains(QStringLiteral("正在整理“ABC” · 26 处")));
}

// The middle page has 1,000,001 characters, over the per-page text limit. The scan ends there, so
// only page 0's "needle" is found and the third page's copy is never reached.
void TestViewerSearch::overlongPageTextEndsTheScan() {
    // Pages: "needle", then one with more than 1,000,000 characters, then "needle" again.
    RawPdfWriter pdf;
    // The catalog and page-tree numbers are reserved first because each page names its parent
    // before the tree's kids list is known. Both are filled in afterwards with setObject.
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const QList<QByteArray> texts = {"needle", QByteArray(1000001, 'x'), "needle"};
    QByteArray kids;
    for (const QByteArray& text : texts) {
        const int content = pdf.addStream("BT /F1 1 Tf 10 10 Td (" + text + ") Tj ET\n");
        const int page = pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                       " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                                       QByteArray::number(font) + " 0 R >> >> /Contents " +
                                       QByteArray::number(content) + " 0 R >>");
        kids += QByteArray::number(page) + " 0 R ";
    }
    // /Count must match the three kids appended in the loop.
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    const QString path = m_dir.filePath(QStringLiteral("long.pdf"));
    QVERIFY(pdf.save(path, catalog));

    std::atomic_bool cancelled{false};
    const PDFSearchScan scan = scanPDF(ViewerHarness::url(path), QStringLiteral("needle"), cancelled);
    QVERIFY(scan.reachedSafeScanLimit);
    QCOMPARE(scan.hits.size(), 1);
    QCOMPARE(scan.hits.first().pageIndex, 0);

    // With the flag already set, the scan reports the limit as reached and returns no hits, even
    // though page 0 matches.
    cancelled = true; // a cancelled scan returns nothing
    const PDFSearchScan none = scanPDF(ViewerHarness::url(path), QStringLiteral("needle"), cancelled);
    QVERIFY(none.reachedSafeScanLimit);
    QVERIFY(none.hits.isEmpty());
}

// A long "abc" search (1,000 hits) is followed at once by "xyz". The handler is connected only
// after the second call, so it records only what follows the replacement, and none of that may
// mention "abc".
void TestViewerSearch::newerSearchVoidsOlder() {
    ViewerHarness h;
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, m_manyHits));
    search(*model, QStringLiteral("abc"));
    QStringList afterSecond;
    search(*model, QStringLiteral("xyz"));
    connect(model.get(), &PDFViewerModel::statusTextChanged, this,
            [&] { afterSecond.append(model->statusText()); });
    QVERIFY(finished(*model));
    // The gate must be free and queued events delivered before checking, so that any late result
    // from the voided scan would already have shown up.
    QTRY_VERIFY(!PDFSerialWorkGate::shared().isBusy());
    QTest::qWait(0);
    QCOMPARE(model->statusText(), QStringLiteral("找到 1 处"));
    QCOMPARE(model->searchResultCount(), 1);
    for (const QString& text : afterSecond)
        QVERIFY2(!text.contains(QStringLiteral("abc")), qPrintable(text));
}

void TestViewerSearch::editingTheQuery() {
    ViewerHarness h;
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));

    // Typing into an idle field leaves the status alone.
    const QString idleStatus = model->statusText();
    // Editing without pressing Enter while no search is active changes nothing visible.
    model->setSearchText(QStringLiteral("ab"));
    model->searchTextDidChange();
    QCOMPARE(model->statusText(), idleStatus);

    search(*model, QStringLiteral("abc"));
    QVERIFY(finished(*model));
    QVERIFY(!model->pdfView()->currentSelection().isEmpty());
    // After trimming, this equals the active query, so the existing results and selection are
    // kept.
    model->setSearchText(QStringLiteral(" abc ")); // the active query, retyped
    model->searchTextDidChange();
    QCOMPARE(model->searchResultCount(), 3);

    // A different query drops results and selection and prompts for Enter. No search starts.
    model->setSearchText(QStringLiteral("ab"));
    model->searchTextDidChange();
    QCOMPARE(model->statusText(), QStringLiteral("按回车搜索“ab”"));
    QCOMPARE(model->searchResultCount(), 0);
    QVERIFY(model->pdfView()->currentSelection().isEmpty());

    search(*model, QStringLiteral("abc"));
    QVERIFY(finished(*model));
    // Clearing the field after a search reports the clearing and leaves the search text empty.
    model->setSearchText(QString());
    model->searchTextDidChange();
    QCOMPARE(model->statusText(), QStringLiteral("搜索已清除"));
    QCOMPARE(model->searchText(), QString());
}

void TestViewerSearch::steppingWrapsAround() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));
    model->selectNextSearchResult(); // no results: nothing
    QCOMPARE(model->selectedSearchResult(), 0);

    search(*model, QStringLiteral("abc"));
    QVERIFY(finished(*model));
    QCOMPARE(model->searchResultLabel(), QStringLiteral("1 / 3"));
    // Going back from the first hit wraps to the last. The label counts from 1 while
    // searchSelections counts from 0, so "3 / 3" is index 2.
    model->selectPreviousSearchResult();
    QCOMPARE(model->searchResultLabel(), QStringLiteral("3 / 3"));
    QCOMPARE(model->pdfView()->currentSelection(), model->searchSelections()[2]);
    // A selected hit is rung by the find indicator for a moment, then only highlighted.
    QVERIFY(model->pdfView()->isShowingFindIndicator());
    QVERIFY(!model->pdfView()->findIndicatorRect().isEmpty());
    // The find indicator switches itself off within 10 seconds, and the hit stays selected.
    QTRY_VERIFY_WITH_TIMEOUT(!model->pdfView()->isShowingFindIndicator(), 10000);
    QCOMPARE(model->pdfView()->currentSelection(), model->searchSelections()[2]);
    // Going forward from the last hit wraps to the first.
    model->selectNextSearchResult();
    QCOMPARE(model->searchResultLabel(), QStringLiteral("1 / 3"));
    QCOMPARE(model->pdfView()->currentSelection(), model->searchSelections()[0]);

    // Opening the document again clears the search.
    QVERIFY(ViewerHarness::openAndWait(*model, m_simple));
    QCOMPARE(model->searchResultCount(), 0);
    QVERIFY(model->pdfView()->currentSelection().isEmpty());
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestViewerSearch)
#include "tst_viewer_search.moc"
