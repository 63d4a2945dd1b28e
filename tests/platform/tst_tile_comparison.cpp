// Comparison tiles: the other revision drawn into the shown page's pixels
// through a page-space transform, and the overlay's colours.

#include "RawPdfWriter.h"
#include "platform/pdf/PdfAlignedRender.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/view/TileComparison.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// One 600 x 800 pt page with a black square filling page-space (100, 100)-(150, 150).
bool writeSquarePage(const QString& path) {
    // The catalog and page-tree object numbers are reserved first because the page object must
    // name its parent before the page tree, which lists that page, can be written.
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    // PDF space has its origin at the bottom left. A 50 pt square at y 650 on an 800 pt page spans
    // 100 to 150 from the top, which is the page-space square this helper promises.
    const int stream = pdf.addStream("0 0 0 rg 100 650 50 50 re f\n");
    const int pageObj = pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                      " 0 R /MediaBox [0 0 600 800] /Contents " + QByteArray::number(stream) +
                                      " 0 R >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + QByteArray::number(pageObj) + " 0 R] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

// The image is only 4 x 4 because every pixel is equal and the overlay is judged by one sample.
QImage filled(QRgb colour) {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Compares red, green and blue separately within the tolerance and ignores alpha, so small
// blending differences still match.
bool near(QColor a, QColor b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestTileComparison : public QObject {
    Q_OBJECT
private slots:
    void overlayColours_data();
    void overlayColours();
    void overlayRefusesMismatchedImages();
    void otherRevisionLandsThroughTheTransform_data();
    void otherRevisionLandsThroughTheTransform();
    void unusableTransformsDrawNothing();

private:
    // One engine and one temporary folder serve all tests; each rendering test rewrites square.pdf
    // in the folder before loading it.
    PdfEngine m_engine;
    QTemporaryDir m_dir;
};

void TestTileComparison::overlayColours_data() {
    // Each row pairs a pixel of the shown revision with one of the other revision and gives the
    // overlay colour expected where they meet.
    QTest::addColumn<QRgb>("shown");
    QTest::addColumn<QRgb>("other");
    QTest::addColumn<bool>("otherMissing");
    QTest::addColumn<QColor>("expected");
    const QRgb ink = qRgb(0, 0, 0), paper = qRgb(255, 255, 255);
    QTest::newRow("paper in both") << paper << paper << false << QColor(Qt::white);
    QTest::newRow("ink in both") << ink << ink << false << TileComparison::commonInk();
    QTest::newRow("ink only in the shown revision") << ink << paper << false << TileComparison::shownInk();
    QTest::newRow("ink only in the other revision") << paper << ink << false << TileComparison::otherInk();
    // A null other image stands for a page the other revision lacks, so all ink on the shown page
    // counts as new.
    QTest::newRow("no other page: all ink is new") << ink << paper << true << TileComparison::shownInk();
    // A coloured line is ink as much as a black one: red and yellow drawings compare too.
    QTest::newRow("red only in the shown revision") << qRgb(255, 0, 0) << paper << false << TileComparison::shownInk();
    QTest::newRow("yellow in both") << qRgb(255, 255, 0) << qRgb(255, 255, 0) << false << TileComparison::commonInk();
    // An invalid QColor marks the partial-ink case, which overlayColours checks by its own rule
    // rather than by one colour.
    QTest::newRow("light grey in both") << qRgb(200, 200, 200) << qRgb(200, 200, 200) << false << QColor();
}

void TestTileComparison::overlayColours() {
    QFETCH(QRgb, shown);
    QFETCH(QRgb, other);
    QFETCH(bool, otherMissing);
    QFETCH(QColor, expected);
    // The overlay must keep the 4 x 4 size of its inputs; pixel (1, 1) stands for all of them.
    const QImage out = TileComparison::composeOverlay(filled(shown), otherMissing ? QImage() : filled(other));
    QCOMPARE(out.size(), QSize(4, 4));
    const QColor got = out.pixelColor(1, 1);
    // Light grey (55 of 255 away from paper) in both: the common grey at that strength.
    if (!expected.isValid()) {
        // Ink of partial strength in both revisions gives a neutral grey that is lighter than
        // commonInk and darker than white.
        QVERIFY(got.red() == got.green() && got.green() == got.blue());
        QVERIFY(got.red() > TileComparison::commonInk().red() && got.red() < 255);
        return;
    }
    QVERIFY2(near(got, expected), qPrintable(got.name()));
}

void TestTileComparison::overlayRefusesMismatchedImages() {
    // A null shown image, a size mismatch (4 x 4 against 2 x 2) and an ARGB32 shown image each
    // give a null result. An RGB32 shown image with no other page succeeds in overlayColours, so
    // in the last case the format is what fails.
    QVERIFY(TileComparison::composeOverlay(QImage(), filled(qRgb(0, 0, 0))).isNull());
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(Qt::white);
    QVERIFY(TileComparison::composeOverlay(filled(qRgb(0, 0, 0)), small).isNull());
    QVERIFY(TileComparison::composeOverlay(filled(qRgb(0, 0, 0)).convertToFormat(QImage::Format_ARGB32), QImage())
                .isNull());
}

void TestTileComparison::otherRevisionLandsThroughTheTransform_data() {
    QTest::addColumn<QTransform>("toFrame");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QRectF>("squareInFrame"); // where the square lands, frame page space
    // Rows map the square's page-space rect through toFrame. Translate (20, 10) moves (100, 100)
    // to (120, 110). Scale 2 gives (200, 200, 100, 100), drawn at scale 0.5, so it stays 50 device
    // pixels wide. Translate (-40, 30) gives (60, 130) before the 90-degree turn.
    QTest::newRow("identity") << QTransform() << 0 << 1.0 << QRectF(100, 100, 50, 50);
    QTest::newRow("shifted 20, 10") << QTransform::fromTranslate(20, 10) << 0 << 1.0 << QRectF(120, 110, 50, 50);
    QTest::newRow("scaled 2 about the origin") << QTransform::fromScale(2, 2) << 0 << 0.5 << QRectF(200, 200, 100, 100);
    QTest::newRow("shifted, page turned 90") << QTransform::fromTranslate(-40, 30) << 90 << 1.0
                                             << QRectF(60, 130, 50, 50);
}

void TestTileComparison::otherRevisionLandsThroughTheTransform() {
    QFETCH(QTransform, toFrame);
    QFETCH(int, rotation);
    QFETCH(double, scale);
    QFETCH(QRectF, squareInFrame);
    const QString path = m_dir.filePath(QStringLiteral("square.pdf"));
    QVERIFY(writeSquarePage(path));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    QVERIFY(!list.isNull());
    const QRectF frame(0, 0, 600, 800);
    // The tile covers the whole frame at this rotation and scale, so every point checked below
    // lies inside the rendered image.
    const QRect tile = PdfGeometry::deviceRect(frame, rotation, scale);
    const QImage image = renderTileInFrame(list, toFrame, frame, rotation, scale, tile);
    QCOMPARE(image.size(), tile.size());
    const QTransform device = PdfGeometry::pageToDevice(frame, rotation, scale);
    // The expected square in tile pixels is the frame-space rect sent through the same
    // page-to-device transform that placed the tile.
    const QRectF landed = device.mapRect(squareInFrame);
    const QPoint inside = landed.center().toPoint();
    // A point six pixels up and left of the square's corner must still be paper, which catches a
    // square drawn too large or in the wrong place.
    const QPoint outside = (landed.topLeft() - QPointF(6, 6)).toPoint();
    // A gray level below 40 counts as ink and one above 230 as paper, which leaves room for
    // anti-aliased edges.
    QVERIFY2(qGray(image.pixel(inside)) < 40, qPrintable(QStringLiteral("%1,%2").arg(inside.x()).arg(inside.y())));
    QVERIFY(qGray(image.pixel(outside)) > 230);
    // With no transform, the frame path must match a plain renderTile of the media box pixel for
    // pixel.
    if (toFrame.isIdentity())
        QCOMPARE(image, renderTile(list, PdfDisplayBox::Media, scale, rotation, tile));
}

void TestTileComparison::unusableTransformsDrawNothing() {
    const QString path = m_dir.filePath(QStringLiteral("square.pdf"));
    QVERIFY(writeSquarePage(path));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path);
    QVERIFY(loaded.ok());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    const QRectF frame(0, 0, 600, 800);
    const QRect tile(0, 0, 256, 256);
    // Each call below must give a null image: a singular scale, an infinite matrix entry, a
    // perspective term, an empty frame, a 9000 x 9000 tile and an empty display list.
    QVERIFY(renderTileInFrame(list, QTransform::fromScale(0, 0), frame, 0, 1.0, tile).isNull());
    QVERIFY(renderTileInFrame(list, QTransform(qInf(), 0, 0, 1, 0, 0), frame, 0, 1.0, tile).isNull());
    QVERIFY(renderTileInFrame(list, QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1), frame, 0, 1.0, tile).isNull());
    QVERIFY(renderTileInFrame(list, QTransform(), QRectF(), 0, 1.0, tile).isNull());
    QVERIFY(renderTileInFrame(list, QTransform(), frame, 0, 1.0, QRect(0, 0, 9000, 9000)).isNull());
    QVERIFY(renderTileInFrame(PdfDisplayList(), QTransform(), frame, 0, 1.0, tile).isNull());
}

QTEST_MAIN(TestTileComparison)
#include "tst_tile_comparison.moc"
