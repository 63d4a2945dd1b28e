/*
 * Checks PDF rendering through display lists. A helper writes a one-page PDF with a red square at
 * a known place, optionally rotated, cropped or crowded with strokes. Each test loads it through
 * PdfDocument::load, builds a display list for a page, and renders tiles, whole pages or grey
 * images from that list. Pixel colours at points mapped with PdfGeometry show that the drawing
 * lands where the transform says. Other cases cover bad requests giving null images, cancellation
 * through PdfCookie, concurrent renders of one list, a list used after its document is gone,
 * clamping of malformed page boxes, and text read back from a list.
 */
#include "PdfFixtures.h"
#include "RawPdfWriter.h"
#include "RevisionFixtures.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfTextLayout.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <future>
#include <thread>

namespace {

// One 600 x 800 pt page with a red square filling page-space (100, 100)-(150, 200)
// (PDF user space 100..150 x 600..700), optional /Rotate and crop box, and
// optionally `strokes` thin random lines to make it slow to draw.
bool writeMarkedPage(const QString& path, int rotate = 0, const QByteArray& cropBox = {}, int strokes = 0) {
    RawPdfWriter pdf;
    // The catalog and pages node are reserved first because the page object must name the pages
    // node's number before that node's content can be written; both are filled in with setObject
    // at the end.
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    // In user space the square spans x 100..150 and y 600..700; with an 800 pt media box, page
    // space counts from the top, so y becomes 800 - 700 = 100 to 800 - 600 = 200.
    QByteArray content = "1 0 0 rg 100 600 50 100 re f\n";
    if (strokes > 0) {
        content += "0 0 0 RG 0.1 w\n";
        quint32 seed = 7;
        // A linear congruential generator with a fixed seed, so every run draws the same strokes;
        // the shift drops the low bits, which cycle fastest.
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        // Short strokes all over the page, like the hatching of a drawing.
        for (int i = 0; i < strokes; ++i) {
            // Starts lie in 0..599 x 0..799 and ends up to 19 pt further, so a few strokes run
            // slightly past the media box.
            const quint32 x = next() % 600, y = next() % 800;
            content += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " +
                       QByteArray::number(x + next() % 20) + ' ' + QByteArray::number(y + next() % 20) +
                       " l S\n";
        }
    }
    const int stream = pdf.addStream(content);
    QByteArray page = "<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                      " 0 R /MediaBox [0 0 600 800] /Contents " + QByteArray::number(stream) + " 0 R";
    // A rotation of 0 writes no /Rotate key at all.
    if (rotate)
        page += " /Rotate " + QByteArray::number(rotate);
    if (!cropBox.isEmpty())
        page += " /CropBox [" + cropBox + "]";
    const int pageObj = pdf.addObject(page + " >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + QByteArray::number(pageObj) + " 0 R] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    // A failed save returns false, which every caller checks with QVERIFY before loading.
    return pdf.save(path, catalog);
}

// Loose thresholds leave room for small colour shifts; callers only sample points well inside the
// square or well away from it.
bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
bool isWhite(QRgb c) {
    return qRed(c) > 245 && qGreen(c) > 245 && qBlue(c) > 245;
}

} // namespace

class TestPdfRender : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private:
    // Files go into a temporary directory that is removed with the test object; data-driven rows
    // reuse the same name, so each row overwrites the previous row's file.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private slots:
    void geometryIsConsistent_data();
    void geometryIsConsistent();
    void tilesLandWhereTheGeometrySays_data();
    void tilesLandWhereTheGeometrySays();
    void cropBoxShiftsTheDrawing();
    void badRequestsGiveNullImages();
    void cancelStopsARender();
    void parallelTilesAgree();
    void listOutlivesItsDocument();
    void absurdBoxesAreClamped();
    void greyRenderThroughATransform_data();
    void greyRenderThroughATransform();
    void textFromTheListIsThePagesText();
};

void TestPdfRender::geometryIsConsistent_data() {
    QTest::addColumn<int>("rotation");
    QTest::addColumn<QPointF>(
        "expected"); // device position of page point (10, 20) on a 100 x 200 box at scale 2
    // Worked case at 90: the 100 x 200 box becomes 400 x 200 device pixels, and a clockwise turn
    // sends (x, y) to (200*2 - 20*2... ) — that is (400 - 40, 10*2) = (360, 20). At 180 it is (200
    // - 20, 400 - 40), and at 270 it is (20*2, 200 - 10*2).
    QTest::newRow("0") << 0 << QPointF(20, 40);
    QTest::newRow("90") << 90 << QPointF(360, 20);
    QTest::newRow("180") << 180 << QPointF(180, 360);
    QTest::newRow("270") << 270 << QPointF(40, 180);
    // -90 must behave exactly like 270.
    QTest::newRow("-90") << -90 << QPointF(40, 180);
}

void TestPdfRender::geometryIsConsistent() {
    QFETCH(int, rotation);
    QFETCH(QPointF, expected);
    const QRectF box(0, 0, 100, 200);
    const QTransform t = PdfGeometry::pageToDevice(box, rotation, 2.0);
    QCOMPARE(t.map(QPointF(10, 20)), expected);
    const QRect device = PdfGeometry::deviceRect(box, rotation, 2.0);
    QCOMPARE(t.mapRect(box).toAlignedRect(), device);
    // The expected value (rotation + 360) % 360 is correct only for the angles in these rows, -90
    // included.
    QCOMPARE(PdfGeometry::normalizedRotation(rotation), (rotation + 360) % 360);
}

void TestPdfRender::tilesLandWhereTheGeometrySays_data() {
    QTest::addColumn<int>("fileRotate");
    QTest::addColumn<int>("viewRotation");
    QTest::newRow("upright") << 0 << 0;
    QTest::newRow("view-90") << 0 << 90;
    // setRotation replaces the file's /Rotate, so a file rotation of 90 followed by a view
    // rotation of 90 is not turned twice.
    QTest::newRow("file-90") << 90 << 90;
    QTest::newRow("file-90-view-180") << 90 << 180;
    QTest::newRow("view-270") << 0 << 270;
}

// The red square's centre, mapped with PdfGeometry, must be red in a tile
// around it, and a point well outside it white, for any rotation.
void TestPdfRender::tilesLandWhereTheGeometrySays() {
    QFETCH(int, fileRotate);
    QFETCH(int, viewRotation);
    QVERIFY(writeMarkedPage(path("marked.pdf"), fileRotate));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("marked.pdf"));
    QVERIFY(loaded.ok());
    PdfPage* page = loaded.document->page(0);
    QCOMPARE(page->rotation(), fileRotate);
    page->setRotation(viewRotation);
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    QVERIFY(!list.isNull());
    QCOMPARE(list.pageIndex(), 0);
    QVERIFY(list.byteSize() > 0);

    const double scale = 1.5;
    const QRectF box = page->boundsForBox(PdfDisplayBox::Crop);
    const QTransform t = PdfGeometry::pageToDevice(box, page->rotation(), scale);
    // (125, 150) is the square's centre in page space; (300, 500) is far from it on the paper.
    const QPoint centre = t.map(QPointF(125, 150)).toPoint();
    const QPoint outside = t.map(QPointF(300, 500)).toPoint();
    // The tile starts 64 pixels up and left of the mapped centre, so that centre falls at (64, 64)
    // inside the tile.
    const QRect tile(centre - QPoint(64, 64), QSize(256, 256));
    const QImage image = renderTile(list, PdfDisplayBox::Crop, scale, page->rotation(), tile);
    QCOMPARE(image.size(), tile.size());
    QVERIFY(isRed(image.pixel(centre - tile.topLeft())));
    QVERIFY(isWhite(image.pixel(tile.width() - 2, tile.height() - 2)) ||
            isWhite(image.pixel(1, 1))); // paper around the square

    // The whole page at scale 1.5 must have exactly the size deviceRect gives for the crop box,
    // under the same rotation.
    const QImage whole = renderPage(list, PdfDisplayBox::Crop, scale, page->rotation());
    QCOMPARE(whole.size(), PdfGeometry::deviceRect(box, page->rotation(), scale).size());
    QVERIFY(isRed(whole.pixel(centre)));
    QVERIFY(isWhite(whole.pixel(outside)));
    // The tile is exactly that part of the whole page.
    QCOMPARE(image.copy(QRect(QPoint(0, 0), QSize(200, 200))),
             whole.copy(QRect(tile.topLeft(), QSize(200, 200))));
}

void TestPdfRender::cropBoxShiftsTheDrawing() {
    // Crop to user space 50..550 x 100..750: page space starts at the crop
    // box, so the square moves by (-50, -50); the media box reaches out.
    QVERIFY(writeMarkedPage(path("cropped.pdf"), 0, "50 100 550 750"));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("cropped.pdf"));
    QVERIFY(loaded.ok());
    PdfPage* page = loaded.document->page(0);
    // Crop 50..550 x 100..750 gives 500 x 650. The media box starts 50 pt left of it and 50 pt
    // above it (800 - 750), hence (-50, -50).
    QCOMPARE(page->boundsForBox(PdfDisplayBox::Crop), QRectF(0, 0, 500, 650));
    QCOMPARE(page->boundsForBox(PdfDisplayBox::Media), QRectF(-50, -50, 600, 800));
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    const QImage crop = renderPage(list, PdfDisplayBox::Crop, 1.0, 0);
    QCOMPARE(crop.size(), QSize(500, 650));
    // The square moves to (50..100, 50..150), so (75, 100) is its centre, while the old centre
    // (125, 150) is now paper.
    QVERIFY(isRed(crop.pixel(75, 100)));
    QVERIFY(isWhite(crop.pixel(125, 150)));
    const QImage media = renderPage(list, PdfDisplayBox::Media, 1.0, 0);
    QCOMPARE(media.size(), QSize(600, 800));
    // Rendering the media box puts the square back at its uncropped place.
    QVERIFY(isRed(media.pixel(125, 150)));
}

void TestPdfRender::badRequestsGiveNullImages() {
    QVERIFY(writeMarkedPage(path("bad.pdf")));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("bad.pdf"));
    QVERIFY(loaded.ok());
    // The document has one page, so indices 1 and -1 both give a null list.
    QVERIFY(loaded.document->buildDisplayList(1).isNull());
    QVERIFY(loaded.document->buildDisplayList(-1).isNull());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    // Each of these calls must return a null image: a null list, an empty tile, a zero or NaN
    // scale, or a 100000-pixel-square tile.
    QVERIFY(renderTile(PdfDisplayList(), PdfDisplayBox::Crop, 1, 0, QRect(0, 0, 10, 10)).isNull());
    QVERIFY(renderTile(list, PdfDisplayBox::Crop, 1, 0, QRect()).isNull());
    QVERIFY(renderTile(list, PdfDisplayBox::Crop, 0, 0, QRect(0, 0, 10, 10)).isNull());
    QVERIFY(renderTile(list, PdfDisplayBox::Crop, qQNaN(), 0, QRect(0, 0, 10, 10)).isNull());
    QVERIFY(renderTile(list, PdfDisplayBox::Crop, 1, 0, QRect(0, 0, 100000, 100000)).isNull());
    // A tile beyond the page is plain paper, not an error.
    const QImage beyond = renderTile(list, PdfDisplayBox::Crop, 1, 0, QRect(5000, 5000, 16, 16));
    QVERIFY(!beyond.isNull());
    QVERIFY(isWhite(beyond.pixel(8, 8)));
    PdfCookie cancelled;
    cancelled.cancel();
    QVERIFY(cancelled.isCancelled());
    // A cookie cancelled before the call stops both rendering and list building before any result
    // is made.
    QVERIFY(renderTile(list, PdfDisplayBox::Crop, 1, 0, QRect(0, 0, 64, 64), &cancelled).isNull());
    QVERIFY(loaded.document->buildDisplayList(0, &cancelled).isNull());
}

void TestPdfRender::cancelStopsARender() {
    // 20000 strokes make the page slow enough that cancelling partway through is measurable.
    QVERIFY(writeMarkedPage(path("heavy.pdf"), 0, {}, 20000));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("heavy.pdf"));
    QVERIFY(loaded.ok());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    QVERIFY(!list.isNull());
    // A large tile of a dense page takes far longer than the moment we wait.
    const QRect tile(0, 0, 2048, 2048);
    QElapsedTimer full;
    full.start();
    // The uncancelled render measures the full cost, which sets both the wait before cancelling
    // and the time limit below.
    QVERIFY(!renderTile(list, PdfDisplayBox::Crop, 3.0, 0, tile).isNull());
    const qint64 fullMs = full.elapsed();

    PdfCookie cookie;
    QElapsedTimer timer;
    timer.start();
    auto future = std::async(std::launch::async,
                             [&] { return renderTile(list, PdfDisplayBox::Crop, 3.0, 0, tile, &cookie); });
    // Cancel after a tenth of the full time, so the render is still running when the cookie is
    // set.
    std::this_thread::sleep_for(std::chrono::milliseconds(fullMs / 10));
    cookie.cancel();
    const QImage image = future.get();
    QVERIFY(image.isNull());
    // A cancelled render must give a null image and finish sooner than a full render.
    QVERIFY2(timer.elapsed() < fullMs,
             qPrintable(QStringLiteral("%1 of %2 ms").arg(timer.elapsed()).arg(fullMs)));
}

void TestPdfRender::parallelTilesAgree() {
    QVERIFY(writeMarkedPage(path("parallel.pdf"), 0, {}, 5000));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("parallel.pdf"));
    QVERIFY(loaded.ok());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    const QRect tile(100, 100, 512, 512);
    // The reference is rendered on this thread first, so the four concurrent renders of the same
    // list and parameters can be compared with it pixel for pixel.
    const QImage reference = renderTile(list, PdfDisplayBox::Crop, 2.0, 90, tile);
    QVERIFY(!reference.isNull());
    std::vector<std::future<QImage>> futures;
    for (int i = 0; i < 4; ++i)
        futures.push_back(std::async(std::launch::async,
                                     [&] { return renderTile(list, PdfDisplayBox::Crop, 2.0, 90, tile); }));
    for (auto& f : futures)
        QCOMPARE(f.get(), reference);
}

void TestPdfRender::listOutlivesItsDocument() {
    QVERIFY(writeMarkedPage(path("short.pdf")));
    PdfDisplayList list;
    {
        PdfLoadResult loaded = PdfDocument::load(m_engine, path("short.pdf"));
        QVERIFY(loaded.ok());
        // The load result and its document are destroyed at the end of this block, leaving only
        // the list.
        list = loaded.document->buildDisplayList(0);
    }
    const QImage image = renderPage(list, PdfDisplayBox::Crop, 0.5, 0);
    // 600 x 800 pt at scale 0.5 gives 300 x 400; the square's centre (125, 150) halves to (62.5,
    // 75), sampled at 62.
    QCOMPARE(image.size(), QSize(300, 400));
    QVERIFY(isRed(image.pixel(62, 75)));
}

void TestPdfRender::absurdBoxesAreClamped() {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    // Page i gets box i: empty, negative extent, huge, a name in place of a number, a sliver,
    // three numbers, and a number too long for ordinary ranges.
    const QList<QByteArray> boxes{"0 0 0 0",
                                  "0 0 -100 -200",
                                  "0 0 1000000000 1000000000",
                                  "0 0 5 /Name",
                                  "0 0 0.001 800",
                                  "10 20 30",
                                  "0 0 99999999999999999999999999999999999999999999 5"};
    QByteArray kids;
    for (const QByteArray& box : boxes)
        kids += QByteArray::number(pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                                 " 0 R /MediaBox [" + box + "] >>")) +
                " 0 R ";
    pdf.setObject(pagesNode,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(boxes.size()) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    QVERIFY(pdf.save(path("absurd.pdf"), catalog));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("absurd.pdf"));
    QVERIFY(loaded.ok());
    QCOMPARE(loaded.document->pageCount(), int(boxes.size()));
    for (int i = 0; i < loaded.document->pageCount(); ++i) {
        for (PdfDisplayBox which : {PdfDisplayBox::Crop, PdfDisplayBox::Media}) {
            const QRectF box = loaded.document->page(i)->boundsForBox(which);
            // The row index in the message identifies which malformed box failed.
            QVERIFY2(PdfGeometry::isUsableBox(box), qPrintable(QString::number(i)));
            QVERIFY(box.width() >= PdfGeometry::kMinPageSide && box.width() <= PdfGeometry::kMaxPageSide);
            QVERIFY(box.height() >= PdfGeometry::kMinPageSide && box.height() <= PdfGeometry::kMaxPageSide);
        }
        // Rendering such a page small must not fail or blow up.
        const PdfDisplayList list = loaded.document->buildDisplayList(i);
        QVERIFY(!list.isNull());
        // Each page, even a clamped one, must build a list and render at scale 0.01.
        QVERIFY(!renderPage(list, PdfDisplayBox::Crop, 0.01, 0).isNull());
    }
    // A negative box is normalised; the giant one is cut to the limit.
    QCOMPARE(loaded.document->page(1)->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(100, 200));
    QCOMPARE(loaded.document->page(0)->boundsForBox(PdfDisplayBox::Crop).size(), QSizeF(612, 792));
    QCOMPARE(loaded.document->page(2)->boundsForBox(PdfDisplayBox::Crop).size(),
             QSizeF(PdfGeometry::kMaxPageSide, PdfGeometry::kMaxPageSide));
    // Page 4's 0.001 pt width is raised to kMinPageSide.
    QCOMPARE(loaded.document->page(4)->boundsForBox(PdfDisplayBox::Crop).width(), PdfGeometry::kMinPageSide);
}

void TestPdfRender::greyRenderThroughATransform_data() {
    QTest::addColumn<int>("antialiasBits");
    QTest::newRow("anti-aliased") << 8;
    QTest::newRow("ink or paper") << 0;
}

// The red square (page space (100, 100)-(150, 200)) drawn grey through a
// transform that shifts and scales the page lands where the transform says;
// without anti-aliasing every pixel is either paper or the square's grey.
void TestPdfRender::greyRenderThroughATransform() {
    QFETCH(int, antialiasBits);
    QVERIFY(writeMarkedPage(path("grey.pdf")));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("grey.pdf"));
    QVERIFY(loaded.ok());
    const PdfDisplayList list = loaded.document->buildDisplayList(0);
    QTransform t;
    t.translate(-40, 30);
    // Scaling applies before the translation: (125, 150) maps to (62.5 - 40, 75 + 30) = (22.5,
    // 105), inside the square's device rect 10..35 x 80..130, while (250, 150) maps to (85, 105),
    // on paper.
    t.scale(0.5, 0.5);
    const QRect tile(0, 0, 200, 200);
    const QImage grey = renderGrayTile(list, t, tile, nullptr, 0.0, antialiasBits);
    QCOMPARE(grey.format(), QImage::Format_Grayscale8);
    QCOMPARE(grey.size(), tile.size());
    const QPoint inside = t.map(QPointF(125, 150)).toPoint(), outside = t.map(QPointF(250, 150)).toPoint();
    QVERIFY(qGray(grey.pixel(inside)) < 128);
    QCOMPARE(qGray(grey.pixel(outside)), 255);
    // Collects every grey level in the tile; with anti-aliasing off there must be exactly two,
    // paper (255) and the square's grey.
    QSet<int> levels;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            levels.insert(grey.constScanLine(y)[x]);
    if (antialiasBits == 0)
        QCOMPARE(levels.size(), 2);
    // A cancelled cookie draws nothing.
    PdfCookie cookie;
    cookie.cancel();
    QVERIFY(renderGrayTile(list, t, tile, &cookie).isNull());
    std::vector<uchar> buffer(200 * 200);
    // The buffer holds 200 rows of 200 bytes; a stride of 100 is shorter than one tile row, so the
    // call must refuse.
    QVERIFY(!renderGrayInto(list, t, tile, buffer.data(), 100)); // stride shorter than a row
    QVERIFY(!renderGrayInto(PdfDisplayList(), t, tile, buffer.data(), 200));
}

// Words read back from a display list are the page's own, with their boxes.
void TestPdfRender::textFromTheListIsThePagesText() {
    RevisionFixtures::Sheet sheet;
    sheet.noteAdded = true;
    // Writes a two-page sheet whose text includes "3600" and, with noteAdded set, "NOTE: FIRE
    // DOOR".
    QVERIFY(RevisionFixtures::writeSheet(path("words.pdf"), sheet, 2));
    const PdfLoadResult loaded = PdfDocument::load(m_engine, path("words.pdf"));
    QVERIFY(loaded.ok());
    for (int i = 0; i < 2; ++i) {
        // textLayout(0) reads straight from the page; the list-based layout must match it in text
        // and in the number of boxes.
        const auto fromPage = loaded.document->page(i)->textLayout(0);
        const auto fromList = textLayoutFromList(loaded.document->buildDisplayList(i));
        QVERIFY(fromPage && fromList);
        QCOMPARE(fromList->pageIndex, i);
        QCOMPARE(fromList->text, fromPage->text);
        QVERIFY(fromList->text.contains(QStringLiteral("3600")));
        QVERIFY(fromList->text.contains(QStringLiteral("NOTE: FIRE DOOR")));
        QCOMPARE(fromList->boxes.size(), fromPage->boxes.size());
        for (size_t k = 0; k < fromList->boxes.size(); ++k)
            QVERIFY(QLineF(fromList->boxes[k].center(), fromPage->boxes[k].center()).length() < 0.01);
    }
    // A null list gives no layout at all.
    QVERIFY(!textLayoutFromList(PdfDisplayList()));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestPdfRender)
#include "tst_pdf_render.moc"
