#include "PdfFixtures.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PdfView.h"

#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cmath>

// Resizing the drawing view, whatever the document and the way it is scaled,
// settles at once: the scroll bars are decided from the canvas and the whole
// area in one pass, so a size at which a bar would change the fit (and the
// fit the bar) cannot make the view lay itself out for ever.
class TstPdfViewResize : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

public:
    enum class Mode { FitWidth, FitPage, ActualSize, RotatedFitWidth };
    Q_ENUM(Mode)

private slots:
    void initTestCase();
    void resizesSettle_data();
    void resizesSettle();
    void randomResizesSettle();
    void scrollBarsFollowTheCanvas_data();
    void scrollBarsFollowTheCanvas();

private:
    // Shows `view` at 1400 × 900 with the fixture `name`.
    bool showAt1400x900(PdfView& view, const QString& name);
    QTemporaryDir m_dir;
};

void TstPdfViewResize::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(PdfFixtures::writeManyPages(m_dir.filePath("a0-landscape.pdf"), 1, PdfFixtures::kA0Landscape));
    QVERIFY(PdfFixtures::writeManyPages(m_dir.filePath("a0-portrait.pdf"), 1,
                                        PdfFixtures::kA0Landscape.transposed()));
    QVERIFY(PdfFixtures::writeManyPages(m_dir.filePath("letter.pdf"), 12, PdfFixtures::kLetter));
    QVERIFY(PdfFixtures::writeManyPages(m_dir.filePath("set-20000.pdf"), 20000, PdfFixtures::kA4));
}

bool TstPdfViewResize::showAt1400x900(PdfView& view, const QString& name) {
    const auto document = PdfDocument::load(m_engine, m_dir.filePath(name)).document;
    if (!document)
        return false;
    view.resize(1400, 900);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.setDocument(document);
    return true;
}

// Puts `view` into `mode` as the viewer's commands do.
static void applyMode(PdfView& view, TstPdfViewResize::Mode mode) {
    using Mode = TstPdfViewResize::Mode;
    switch (mode) {
    case Mode::FitWidth:
        view.setAutoScales(true);
        break;
    case Mode::FitPage: {
        // Fit page is a fixed scale taken once: the page with its margins fills the viewport.
        view.setAutoScales(false);
        const QSizeF page = view.layout().pageRect(0).size() / view.scaleFactor();
        const QSizeF port = QSizeF(view.viewport()->size());
        view.setScaleFactor(std::min(port.width() / (page.width() + 24), port.height() / (page.height() + 24)));
        break;
    }
    case Mode::ActualSize:
        view.setAutoScales(false);
        view.setScaleFactor(1.0);
        break;
    case Mode::RotatedFitWidth:
        view.document()->page(0)->setRotation(90);
        view.layoutDocumentView();
        view.setAutoScales(true);
        break;
    }
}

// What a settled view looks like: each scroll bar is shown exactly when the
// canvas is larger than the viewport that way, its range covers the rest,
// fit width leaves nothing to scroll sideways, and laying out again changes nothing.
static void verifySettled(PdfView& view, TstPdfViewResize::Mode mode, const QByteArray& where) {
    const QSizeF canvas = view.layout().canvasSize();
    const QSize port = view.viewport()->size();
    const char* at = where.constData();
    QVERIFY2(view.horizontalScrollBar()->isVisible() == (canvas.width() - port.width() > 0.5), at);
    QVERIFY2(view.verticalScrollBar()->isVisible() == (canvas.height() - port.height() > 0.5), at);
    QVERIFY2(std::abs(view.verticalScrollBar()->maximum() - std::max(0.0, std::ceil(canvas.height() - port.height() - 0.5))) <= 1, at);
    if (mode == TstPdfViewResize::Mode::FitWidth || mode == TstPdfViewResize::Mode::RotatedFitWidth) {
        QVERIFY2(canvas.width() <= port.width() + 0.5 || view.scaleFactor() == view.minScaleFactor(), at);
        QVERIFY2(view.horizontalScrollBar()->maximum() == 0 || view.scaleFactor() == view.minScaleFactor(), at);
    }
    const double scale = view.scaleFactor();
    QSignalSpy layouts(&view, &PdfView::layoutChanged);
    view.layoutDocumentView();
    QVERIFY2(layouts.count() == 1, at);
    QVERIFY2(view.viewport()->size() == port, at);
    QVERIFY2(view.scaleFactor() == scale, at);
}

void TstPdfViewResize::resizesSettle_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Mode>("mode");
    const QStringList files{"a0-landscape.pdf", "a0-portrait.pdf", "letter.pdf", "set-20000.pdf"};
    for (const QString& file : files) {
        for (Mode mode : {Mode::FitWidth, Mode::FitPage, Mode::ActualSize, Mode::RotatedFitWidth}) {
            const QByteArray name = file.toLatin1() + ' ' + QMetaEnum::fromType<Mode>().valueToKey(int(mode));
            QTest::newRow(name.constData()) << file << mode;
        }
    }
}

// The sizes users went through: from a large window to a smaller one (the
// crash), the smallest and an 8K one, and sizes a scroll bar's width apart.
void TstPdfViewResize::resizesSettle() {
    QFETCH(QString, file);
    QFETCH(Mode, mode);
    PdfView view;
    QVERIFY(showAt1400x900(view, file));
    applyMode(view, mode);
    const int bar = view.verticalScrollBar()->sizeHint().width();
    const QList<QSize> sizes{{1000, 700}, {1600, 981}, {1000, 700}, {60, 40},      {7680, 4320},
                             {1001, 700}, {1000 + bar, 700},         {1000, 700 + bar}, {1400, 900}};
    for (const QSize& size : sizes) {
        QSignalSpy layouts(&view, &PdfView::layoutChanged);
        view.resize(size);
        QCoreApplication::processEvents();
        // One resize, a bounded number of layouts (each scroll bar may come or go once).
        QVERIFY2(layouts.count() <= 3, qPrintable(QString::number(layouts.count())));
        verifySettled(view, mode, QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()));
    }
}

// A few hundred sizes at random (seeded: the same every run), with the way
// the view scales switched now and then.
void TstPdfViewResize::randomResizesSettle() {
    PdfView view;
    QVERIFY(showAt1400x900(view, "a0-portrait.pdf"));
    Mode mode = Mode::FitWidth;
    applyMode(view, mode);
    QRandomGenerator random(20261214);
    for (int i = 0; i < 300; ++i) {
        if (i % 50 == 49) {
            mode = Mode(random.bounded(3)); // fit width, fit page, 100 %
            applyMode(view, mode);
        }
        const QSize size(40 + random.bounded(2400), 30 + random.bounded(1600));
        view.resize(size);
        QCoreApplication::processEvents();
        verifySettled(view, mode, "step " + QByteArray::number(i));
        if (QTest::currentTestFailed())
            return;
    }
}

void TstPdfViewResize::scrollBarsFollowTheCanvas_data() {
    QTest::addColumn<QSizeF>("canvas");
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    const QSizeF area(1000, 700);
    QTest::newRow("fits") << QSizeF(1000, 700) << area << false << false;
    QTest::newRow("fits up to rounding") << QSizeF(1000.4, 700.4) << area << false << false;
    QTest::newRow("taller") << QSizeF(980, 900) << area << false << true;
    // The vertical bar (15 wide) leaves 985: a 990-wide canvas then needs the other bar too.
    QTest::newRow("taller, then wider") << QSizeF(990, 900) << area << true << true;
    QTest::newRow("wider") << QSizeF(1200, 680) << area << true << false;
    QTest::newRow("wider, then taller") << QSizeF(1200, 690) << area << true << true;
    QTest::newRow("both") << QSizeF(3000, 3000) << area << true << true;
    QTest::newRow("empty area") << QSizeF(10, 10) << QSizeF(0, 0) << true << true;
}

void TstPdfViewResize::scrollBarsFollowTheCanvas() {
    QFETCH(QSizeF, canvas);
    QFETCH(QSizeF, area);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    const auto needs = PdfView::scrollBarsFor(canvas, area, QSizeF(15, 15));
    QCOMPARE(needs.horizontal, horizontal);
    QCOMPARE(needs.vertical, vertical);
}

QTEST_MAIN(TstPdfViewResize)
#include "tst_pdf_view_resize.moc"
