/*
 * Tests DocumentLayout, which stacks page sizes into one vertical canvas. Each page sits in a cell
 * as wide as the canvas, with scaled margins around it, and is centred across the width. The tests
 * check page and cell rectangles, canvas size, the mapping from a vertical offset to a page,
 * single-page mode with its clamped index, and how non-finite or extreme sizes, margins and scales
 * are clamped. Every layout comes from the options helper, which sets 12-point margins on all
 * sides.
 */
#include "platform/view/DocumentLayout.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cmath>
#include <limits>

class TstDocumentLayout : public QObject {
    Q_OBJECT

private slots:
    void continuousColumnWithMargins();
    void marginsScaleWithThePages();
    void withoutPageBreaksPagesTouch();
    void singlePageModeLaysOutOnePage_data();
    void singlePageModeLaysOutOnePage();
    void pageAtOffsetFindsCells();
    void twentyThousandPagesLookupIsFast();
    void absurdInputIsClamped_data();
    void absurdInputIsClamped();
    void emptyDocument();
};

// Builds options with uniform 12-point page-break margins. Page breaks default to on and the
// single-page index to 0; callers may overwrite any field afterwards.
static DocumentLayoutOptions options(PdfDisplayMode mode, double scale, bool breaks = true, int single = 0) {
    DocumentLayoutOptions o;
    o.mode = mode;
    o.scale = scale;
    o.displaysPageBreaks = breaks;
    o.pageBreakMargins = QMarginsF(12, 12, 12, 12);
    o.singlePageIndex = single;
    return o;
}

// The canvas width comes from the widest page: 800 + 12 + 12 = 824. Page 0 is centred at x = (824
// - 600) / 2 = 112. Page 1's cell starts where cell 0 ends, at 12 + 800 + 12 = 824, and its cell
// is 600 + 24 = 624 tall.
void TstDocumentLayout::continuousColumnWithMargins() {
    const std::vector<QSizeF> sizes{{600, 800}, {800, 600}, {400, 400}};
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePageContinuous, 1.0));
    QCOMPARE(layout.pageCount(), 3);
    // Widest page 800 plus 12 on each side; three cells of 12 + h + 12.
    QCOMPARE(layout.canvasSize(), QSizeF(824, 800 + 600 + 400 + 6 * 12));
    QCOMPARE(layout.pageRect(0), QRectF(12 + 100, 12, 600, 800));
    QCOMPARE(layout.pageRect(1), QRectF(12, 12 + 800 + 24, 800, 600));
    QCOMPARE(layout.pageRect(2), QRectF(12 + 200, 800 + 600 + 5 * 12, 400, 400));
    QCOMPARE(layout.pageCell(1), QRectF(0, 824, 824, 624));
    // An index past the last page is not laid out, and index -1 yields an empty rectangle instead
    // of failing.
    QVERIFY(layout.isPageLaidOut(2));
    QVERIFY(!layout.isPageLaidOut(3));
    QVERIFY(layout.pageRect(-1).isEmpty());
}

void TstDocumentLayout::marginsScaleWithThePages() {
    // 12-point margins are 30 pixels at 250 % and 1.2 at 10 %: a page plus its
    // margins keeps its proportions at every scale.
    const std::vector<QSizeF> sizes{{100, 200}, {100, 200}};
    // At 2.5 the margin is 12 * 2.5 = 30 and the page is 250 x 500. Each cell is 500 + 60 = 560
    // tall and the canvas is 250 + 60 = 310 wide.
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePageContinuous, 2.5));
    QCOMPARE(layout.effectiveMargins(), QMarginsF(30, 30, 30, 30));
    QCOMPARE(layout.pageRect(0), QRectF(30, 30, 250, 500));
    QCOMPARE(layout.pageRect(1), QRectF(30, 560 + 30, 250, 500));
    QCOMPARE(layout.canvasSize(), QSizeF(310, 2 * 560));
    // At 0.1 the page is 10 x 20 and the margin 1.2. The width is 10 + 2.4 = 12.4 and each cell is
    // 20 + 2.4 = 22.4 tall.
    const DocumentLayout small(sizes, options(PdfDisplayMode::SinglePageContinuous, 0.1));
    QCOMPARE(small.pageRect(0).topLeft(), QPointF(1.2, 1.2));
    QCOMPARE(small.canvasSize(), QSizeF(12.4, 2 * 22.4));
}

void TstDocumentLayout::withoutPageBreaksPagesTouch() {
    const std::vector<QSizeF> sizes{{100, 100}, {100, 50}};
    // With page breaks off the margins collapse to zero, so page 1 starts exactly at page 0's
    // bottom edge.
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePageContinuous, 1.0, false));
    QCOMPARE(layout.effectiveMargins(), QMarginsF());
    QCOMPARE(layout.pageRect(0), QRectF(0, 0, 100, 100));
    QCOMPARE(layout.pageRect(1), QRectF(0, 100, 100, 50));
    QCOMPARE(layout.canvasSize(), QSizeF(100, 150));
}

void TstDocumentLayout::singlePageModeLaysOutOnePage_data() {
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("shown");
    QTest::newRow("first") << 0 << 0;
    QTest::newRow("middle") << 1 << 1;
    // The index is clamped to the pages there are: 9 becomes the last of three (2), and -4 becomes
    // 0.
    QTest::newRow("beyond the end") << 9 << 2;
    QTest::newRow("negative") << -4 << 0;
}

void TstDocumentLayout::singlePageModeLaysOutOnePage() {
    QFETCH(int, requested);
    QFETCH(int, shown);
    const std::vector<QSizeF> sizes{{100, 100}, {300, 200}, {50, 80}};
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePage, 1.0, true, requested));
    QCOMPARE(layout.firstLaidOutPage(), shown);
    QCOMPARE(layout.lastLaidOutPage(), shown);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(layout.isPageLaidOut(i), i == shown);
    const QSizeF size = sizes[shown];
    // Only the shown page is laid out. It sits at the margin's corner, and the canvas is that one
    // page plus 24 of margins.
    QCOMPARE(layout.pageRect(shown), QRectF(QPointF(12, 12), size));
    QCOMPARE(layout.canvasSize(), size + QSizeF(24, 24));
    // Any offset, however far outside the canvas, maps to the one page shown.
    QCOMPARE(layout.pageAtOffset(1e9), shown);
    QCOMPARE(layout.pageAtOffset(-5), shown);
}

void TstDocumentLayout::pageAtOffsetFindsCells() {
    // 76 + 12 + 12 gives cells exactly 100 tall, so cell i spans [100 i, 100 i + 100).
    const std::vector<QSizeF> sizes(5, QSizeF(100, 76)); // cells of 100
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePageContinuous, 1.0));
    QCOMPARE(layout.pageAtOffset(0), 0);
    QCOMPARE(layout.pageAtOffset(99.9), 0);
    // A cell's top edge belongs to that cell, not to the one above.
    QCOMPARE(layout.pageAtOffset(100), 1);
    QCOMPARE(layout.pageAtOffset(450), 4);
    // Offsets past the end clamp to the last page; negative offsets and NaN clamp to the first.
    QCOMPARE(layout.pageAtOffset(1e12), 4);
    QCOMPARE(layout.pageAtOffset(-1), 0);
    QCOMPARE(layout.pageAtOffset(std::numeric_limits<double>::quiet_NaN()), 0);
    // 150..320 touches cells 1 (100-200), 2 and 3 (300-400). A range below the 500-tall canvas
    // gives (-1, -2), a first index above the last.
    QCOMPARE(layout.pagesInRange(150, 320), std::make_pair(1, 3));
    QCOMPARE(layout.pagesInRange(600, 700), std::make_pair(-1, -2));
}

void TstDocumentLayout::twentyThousandPagesLookupIsFast() {
    std::vector<QSizeF> sizes;
    for (int i = 0; i < 20000; ++i)
        sizes.emplace_back(i % 2 ? QSizeF(2384, 3370) : QSizeF(3370, 2384));
    QElapsedTimer timer;
    timer.start();
    const DocumentLayout layout(sizes, options(PdfDisplayMode::SinglePageContinuous, 0.25));
    QVERIFY2(timer.elapsed() < 50, "building the layout of 20,000 pages must stay cheap");
    timer.restart();
    int found = 0;
    const double height = layout.canvasSize().height();
    // Offsets are spread evenly over the whole canvas, and each one must land on some page.
    for (int i = 0; i < 200000; ++i)
        found += layout.pageAtOffset(height * (i / 200000.0)) >= 0 ? 1 : 0;
    QCOMPARE(found, 200000);
    QVERIFY2(timer.elapsed() < 100, "lookups must be logarithmic");
    for (int i : {0, 1, 9999, 19999}) {
        const QRectF r = layout.pageRect(i);
        QCOMPARE(layout.pageAtOffset(r.center().y()), i);
        // Subtracting the top margin from the page's top gives its cell's top edge, which must
        // still map to that page.
        QCOMPARE(layout.pageAtOffset(r.top() - layout.effectiveMargins().top()), i); // the cell's top
    }
}

void TstDocumentLayout::absurdInputIsClamped_data() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QSizeF>("expected");
    // Each dimension is checked on its own. A zero, NaN, negative or infinite value takes the
    // default 612 for width or 792 for height, while a valid partner is kept.
    QTest::newRow("zero") << QSizeF(0, 0) << QSizeF(612, 792);
    QTest::newRow("negative") << QSizeF(-10, 300) << QSizeF(612, 300);
    QTest::newRow("nan") << QSizeF(nan, nan) << QSizeF(612, 792);
    QTest::newRow("infinite") << QSizeF(inf, 20) << QSizeF(612, 20);
    // Finite values are clamped into [1, 14400]: 1e30 and 5e6 both become 14400, and 1e-9 and 0.5
    // both become 1.
    QTest::newRow("gigantic") << QSizeF(1e30, 5e6) << QSizeF(14400, 14400);
    QTest::newRow("tiny") << QSizeF(1e-9, 0.5) << QSizeF(1, 1);
}

void TstDocumentLayout::absurdInputIsClamped() {
    QFETCH(QSizeF, size);
    QFETCH(QSizeF, expected);
    QCOMPARE(DocumentLayout::sanitizedPageSize(size), expected);
    DocumentLayoutOptions o = options(PdfDisplayMode::SinglePageContinuous, 1.0);
    // Margins are cleaned per side: -3 and NaN become 0, 1e12 is capped at kMaximumMargin, and 4
    // is kept.
    o.pageBreakMargins = QMarginsF(-3, std::numeric_limits<double>::quiet_NaN(), 1e12, 4);
    const DocumentLayout layout({size, size}, o);
    QCOMPARE(layout.effectiveMargins(), QMarginsF(0, 0, DocumentLayout::kMaximumMargin, 4));
    QCOMPARE(layout.pageRect(0).size(), expected);
    QVERIFY(std::isfinite(layout.canvasSize().width()) && std::isfinite(layout.canvasSize().height()));
    // A zero, negative, NaN or huge scale still yields a scale in (0, kMaximumScale] and a canvas
    // of positive height.
    for (double scale : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e9}) {
        o.scale = scale;
        const DocumentLayout scaled({size}, o);
        QVERIFY(scaled.scale() > 0 && scaled.scale() <= DocumentLayout::kMaximumScale);
        QVERIFY(scaled.canvasSize().height() > 0);
    }
}

void TstDocumentLayout::emptyDocument() {
    // With no pages, offset lookups return -1 and a range returns (-1, -2), in both display modes.
    const DocumentLayout layout({}, options(PdfDisplayMode::SinglePageContinuous, 1.0));
    QCOMPARE(layout.pageCount(), 0);
    QCOMPARE(layout.pageAtOffset(10), -1);
    QCOMPARE(layout.pagesInRange(0, 100), std::make_pair(-1, -2));
    QVERIFY(layout.pageRect(0).isEmpty());
    const DocumentLayout single({}, options(PdfDisplayMode::SinglePage, 1.0));
    QCOMPARE(single.pageAtOffset(0), -1);
}

QTEST_GUILESS_MAIN(TstDocumentLayout)
#include "tst_document_layout.moc"
