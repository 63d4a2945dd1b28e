// A search at the edges of its safe-scan bounds, through the viewer model with
// the real scan on the serial gate: the page limit (5,000 pages) and the hit
// limit (1,000). Each search must end within a stated time, report the right
// status text, and leave the main thread free while the scan runs.

#include "RawPdfWriter.h"
#include "Sanitizers.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFSerialWorkGate.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QTimer>
#include <QtTest>

namespace {

// Here a search of 5,000 small pages takes well under a second, and one that
// reads 32,000,000 units of text about ten; the bound leaves room for a loaded
// machine.
constexpr int kSearchBoundMs = 30000;
// The longest the main thread may go without running its event loop while a
// search is under way (scan on the gate, results handed over in portions).
constexpr int kStallBoundMs = 500;
// From cancelling a search to the gate being free. Not stretched for the
// sanitizer build: once cancelled, the engine stops at its next operator.
constexpr int kCancelBoundMs = 2000;

// Letter-sized pages on Helvetica (/F1) in one flat page tree, written
// directly: thousands of pages in a fraction of a second. Pages may share a
// content stream, so a file can carry far more text than it holds bytes.
class FlatPdf {
public:
    int stream(const QByteArray& content, const QByteArray& dictionaryExtras = {}) {
        return m_pdf.addStream(content, dictionaryExtras);
    }
    void addPage(int content) {
        const int page = m_pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(m_pagesNode) +
                                         " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                                         QByteArray::number(m_font) + " 0 R >> >> /Contents " +
                                         QByteArray::number(content) + " 0 R >>");
        m_kids += QByteArray::number(page) + " 0 R ";
        ++m_count;
    }
    bool save(const QString& path) {
        m_pdf.setObject(m_pagesNode, "<< /Type /Pages /Kids [" + m_kids + "] /Count " +
                                         QByteArray::number(m_count) + " >>");
        m_pdf.setObject(m_catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m_pagesNode) + " 0 R >>");
        return m_pdf.save(path, m_catalog);
    }

private:
    RawPdfWriter m_pdf;
    const int m_catalog = m_pdf.reserve();
    const int m_pagesNode = m_pdf.reserve();
    const int m_font = m_pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QByteArray m_kids;
    int m_count = 0;
};

// `count` small pages. Page i reads "Page" unless `special` has text for it;
// that text is set in lines of at most 50 words, so a page can carry a
// thousand words that all extract.
bool writePages(const QString& path, int count, const QMap<int, QByteArray>& special) {
    FlatPdf pdf;
    const int plain = pdf.stream("BT /F1 12 Tf 72 720 Td (Page) Tj ET\n");
    for (int i = 0; i < count; ++i) {
        int content = plain;
        if (const auto it = special.constFind(i); it != special.constEnd()) {
            const QList<QByteArray> words = it->split(' ');
            QByteArray text = "BT /F1 4 Tf 5 TL 20 780 Td\n";
            for (qsizetype w = 0; w < words.size(); w += 50)
                text += "(" + words.mid(w, 50).join(' ') + ") Tj T*\n";
            content = pdf.stream(text + "ET\n");
        }
        pdf.addPage(content);
    }
    return pdf.save(path);
}

// `fillers` pages that all show one shared line of `fillerChars` letters x (so
// the file stays about one filler line in size), then a last page with one
// line: "needle" followed by `tailChars` letters y.
bool writeTextVolume(const QString& path, int fillers, int fillerChars, int tailChars) {
    const auto line = [](const QByteArray& text) { return "BT /F1 1 Tf 10 400 Td (" + text + ") Tj ET\n"; };
    FlatPdf pdf;
    const int filler = pdf.stream(line(QByteArray(fillerChars, 'x')));
    for (int i = 0; i < fillers; ++i)
        pdf.addPage(filler);
    pdf.addPage(pdf.stream(line("needle" + QByteArray(tailChars, 'y'))));
    return pdf.save(path);
}

// A page of `objects` text objects with 1,000 letters each (compressed, so the
// file stays small however much text the page draws), then a page reading
// "needle".
bool writeDensePage(const QString& path, int objects) {
    QByteArray content;
    const QByteArray object = "BT /F1 1 Tf 10 400 Td (" + QByteArray(1000, 'x') + ") Tj ET\n";
    content.reserve(qsizetype(objects) * object.size());
    for (int i = 0; i < objects; ++i)
        content += object;
    FlatPdf pdf;
    pdf.addPage(pdf.stream(qCompress(content, 9).mid(4), "/Filter /FlateDecode"));
    pdf.addPage(pdf.stream("BT /F1 12 Tf 72 720 Td (needle) Tj ET\n"));
    return pdf.save(path);
}

// Page index -> the words on that page.
using PageWords = QMap<int, QByteArray>;

QByteArray words(const QByteArray& word, int count) {
    QList<QByteArray> list(count, word);
    return list.join(' ');
}

} // namespace

class TestViewerSearchBounds : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads
private slots:
    void searchAtTheSafeScanLimits_data();
    void searchAtTheSafeScanLimits();
    void textVolumeLimits_data();
    void textVolumeLimits();
    void cancellingStopsTheScanInsideAPage();
    void pageWithFarTooMuchTextIsNotReadToItsEnd_data();
    void pageWithFarTooMuchTextIsNotReadToItsEnd();
};

void TestViewerSearchBounds::searchAtTheSafeScanLimits_data() {
    QTest::addColumn<int>("pages");
    // Page index -> its words (every other page reads "Page").
    QTest::addColumn<PageWords>("special");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("selections");
    QTest::addColumn<QString>("status");

    const QByteArray needle = "needle";
    // Page limit: the last page scanned is index 4,999.
    QTest::newRow("5000 pages, match on the last")
        << 5000 << PageWords{{4999, needle}} << "needle" << 1 << QStringLiteral("找到 1 处");
    QTest::newRow("5001 pages, match on the last scanned")
        << 5001 << PageWords{{4999, needle}, {5000, needle}} << "needle" << 1
        << QStringLiteral("找到 1 处（已到安全扫描上限）");
    QTest::newRow("5001 pages, match only beyond the limit")
        << 5001 << PageWords{{5000, needle}} << "needle" << 0
        << QStringLiteral("没有找到“needle”（已到安全扫描上限）");
    // Hit limit: holding 1,000 hits ends the scan, even when nothing more would come.
    QTest::newRow("999 hits") << 3 << PageWords{{1, words("hit", 999)}} << "hit" << 999
                              << QStringLiteral("找到 999 处");
    QTest::newRow("1000 hits") << 3 << PageWords{{1, words("hit", 1000)}} << "hit" << 1000
                               << QStringLiteral("找到 1000 处（已到安全扫描上限）");
    QTest::newRow("1000 hits over two pages")
        << 3 << PageWords{{0, words("hit", 400)}, {2, words("hit", 600)}} << "hit" << 1000
        << QStringLiteral("找到 1000 处（已到安全扫描上限）");
    QTest::newRow("1001 hits, the last cut off")
        << 3 << PageWords{{0, words("hit", 999)}, {1, words("hit", 2)}} << "hit" << 1000
        << QStringLiteral("找到 1000 处（已到安全扫描上限）");
    QTest::newRow("hit limit reached early in a 5000-page document")
        << 5000 << PageWords{{0, words("hit", 1000)}, {4999, words("hit", 5)}} << "hit" << 1000
        << QStringLiteral("找到 1000 处（已到安全扫描上限）");
}

void TestViewerSearchBounds::searchAtTheSafeScanLimits() {
    QFETCH(int, pages);
    QFETCH(PageWords, special);
    QFETCH(QString, query);
    QFETCH(int, selections);
    QFETCH(QString, status);

    ViewerHarness h;
    const QString path = h.file(QStringLiteral("bounds.pdf"));
    QVERIFY(writePages(path, pages, special));
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QCOMPARE(model->pageCount(), pages);

    // Measures the longest gap between turns of the main thread's event loop.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, this, [&] { longestGap = std::max(longestGap, sinceTick.restart()); });

    QElapsedTimer elapsed;
    elapsed.start();
    sinceTick.start();
    tick.start();
    model->setSearchText(query);
    model->performSearch();
    QVERIFY(model->isSearching());
    QVERIFY2(QTest::qWaitFor([&] { return !model->isSearching(); }, kSearchBoundMs * Sanitizers::kSlowdown),
             "the search did not end within its bound");
    const qint64 took = elapsed.elapsed();
    tick.stop();

    QCOMPARE(model->statusText(), status);
    QCOMPARE(model->searchResultCount(), selections);
    QVERIFY(model->errorText().isEmpty());
    QVERIFY2(longestGap <= kStallBoundMs * Sanitizers::kSlowdown,
             qPrintable(QStringLiteral("main thread stalled for %1 ms").arg(longestGap)));
    qInfo("%d pages: search took %lld ms, longest main-thread gap %lld ms", pages, took, longestGap);
}

void TestViewerSearchBounds::textVolumeLimits_data() {
    QTest::addColumn<int>("fillers");
    QTest::addColumn<int>("fillerChars");
    QTest::addColumn<int>("tailChars");
    QTest::addColumn<qsizetype>("total"); // UTF-16 units of all pages' text
    QTest::addColumn<QString>("status");
    // A line of text reads as its letters and a line break.
    QTest::newRow("one page of 1,000,000 units")
        << 1 << 999999 << 0 << qsizetype(1000000 + 7) << QStringLiteral("找到 1 处");
    QTest::newRow("one page of 1,000,001 units") << 1 << 1000000 << 0 << qsizetype(1000001 + 7)
                                                 << QStringLiteral("没有找到“needle”（已到安全扫描上限）");
    // 32 pages of 999,000 units, then the needle's page of 32,001: the scan
    // stops before the page that would take the total past 32,000,000.
    QTest::newRow("32,000,001 units in all") << 32 << 998999 << 31994 << qsizetype(32000001)
                                             << QStringLiteral("没有找到“needle”（已到安全扫描上限）");
}

void TestViewerSearchBounds::textVolumeLimits() {
    QFETCH(int, fillers);
    QFETCH(int, fillerChars);
    QFETCH(int, tailChars);
    QFETCH(qsizetype, total);
    QFETCH(QString, status);

    ViewerHarness h;
    const QString path = h.file(QStringLiteral("volume.pdf"));
    QVERIFY(writeTextVolume(path, fillers, fillerChars, tailChars));
    QVERIFY(QFileInfo(path).size() < 1100000);
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QCOMPARE(model->pageCount(), fillers + 1);
    {
        // The engine reads the text volume each row is built around.
        const std::shared_ptr<PdfDocument> document = model->pdfView()->document();
        QCOMPARE(fillers * document->page(0)->text().size() + document->page(fillers)->text().size(), total);
    }

    QElapsedTimer elapsed;
    elapsed.start();
    model->setSearchText(QStringLiteral("needle"));
    model->performSearch();
    QVERIFY2(QTest::qWaitFor([&] { return !model->isSearching(); }, kSearchBoundMs * Sanitizers::kSlowdown),
             "the search did not end within its bound");
    QCOMPARE(model->statusText(), status);
    qInfo("%d pages, %lld units of text: search took %lld ms", fillers + 1, qint64(total), elapsed.elapsed());
}

void TestViewerSearchBounds::cancellingStopsTheScanInsideAPage() {
    // Reading the dense page's text takes seconds.
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("dense.pdf"));
    QVERIFY(writeDensePage(path, 6000));
    QVERIFY(QFileInfo(path).size() < 200000);
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));

    model->setSearchText(QStringLiteral("needle"));
    model->performSearch();
    QVERIFY(QTest::qWaitFor([&] { return PDFSerialWorkGate(h.engine).isBusy(); }, 1000));
    // Give the scan time to get into the page; it is still reading it after that.
    QTest::qWait(300);
    QVERIFY(model->isSearching());
    QElapsedTimer sinceCancel;
    sinceCancel.start();
    model->clearSearch();
    // The page is abandoned where the engine was, not read to its end.
    QVERIFY2(QTest::qWaitFor([&] { return !PDFSerialWorkGate(h.engine).isBusy(); }, kCancelBoundMs),
             "the cancelled scan kept the gate busy");
    qInfo("gate free %lld ms after cancelling", sinceCancel.elapsed());
    QVERIFY(!model->isSearching());
}

void TestViewerSearchBounds::pageWithFarTooMuchTextIsNotReadToItsEnd_data() {
    QTest::addColumn<int>("objects"); // text objects of 1,000 glyphs on the dense page
    QTest::addColumn<int>("budget");  // glyphs
    QTest::addColumn<bool>("tooLong");
    QTest::newRow("20,000 glyphs, budget 20,000") << 20 << 20000 << false;
    QTest::newRow("21,000 glyphs, budget 20,000") << 21 << 20000 << true;
    // The search's own budget: twice the per-page limit.
    QTest::newRow("8,000,000 glyphs, search") << 8000 << 0 << true;
}

void TestViewerSearchBounds::pageWithFarTooMuchTextIsNotReadToItsEnd() {
    QFETCH(int, objects);
    QFETCH(int, budget);
    QFETCH(bool, tooLong);
    ViewerHarness h;
    const QString path = h.file(QStringLiteral("dense.pdf"));
    QVERIFY(writeDensePage(path, objects));

    if (budget > 0) {
        const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
        QVERIFY(loaded.ok());
        bool over = !tooLong;
        const QString text = loaded.document->page(0)->boundedText(budget, nullptr, &over);
        QCOMPARE(over, tooLong);
        QCOMPARE(text.isNull(), tooLong);
        if (!tooLong)
            QVERIFY(text.size() >= qsizetype(objects) * 1000);
        return;
    }

    // Through the search: the page ends the scan like any page over the
    // limit, after reading at most the budget's worth of it.
    auto model = h.makeModel();
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    QElapsedTimer elapsed;
    elapsed.start();
    model->setSearchText(QStringLiteral("needle"));
    model->performSearch();
    QVERIFY(QTest::qWaitFor([&] { return !model->isSearching(); }, kSearchBoundMs * Sanitizers::kSlowdown));
    QCOMPARE(model->statusText(), QStringLiteral("没有找到“needle”（已到安全扫描上限）"));
    qInfo("a page of %d glyphs: search took %lld ms", objects * 1000, elapsed.elapsed());
}

QTEST_MAIN(TestViewerSearchBounds)
#include "tst_viewer_search_bounds.moc"
