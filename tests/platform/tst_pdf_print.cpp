/*
 * Prints PDFs through PdfPrintJob and checks the result against what PdfEngine renders. The
 * helpers build source PDFs with RawPdfWriter, with coloured corners, hairlines and an optional
 * load of strokes. The job then runs to a QPrinter writing a PDF at 150 dpi while an
 * EventLoopPauseMeter watches the event loop. The printed file is reloaded and rendered again, so
 * it can be compared pixel by pixel or by where its corners land. Other tests cover PdfPrintLayout
 * placement and banding, cancelling, printer failures, destroying a running job, and a sheet held
 * inside the engine during job teardown or engine shutdown.
 */
#include "EventLoopPauseMeter.h"
#include "RawPdfWriter.h"
#include "Sanitizers.h"
#include "platform/WorkerThreads.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/print/PdfPrintJob.h"
#include "platform/print/PdfPrintLayout.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// The printers and every render use this resolution, so printed and source pages come out at the
// same pixel size.
constexpr double kDpi = 150;
// Pixels per point: a 576 pt wide page renders 576 × 150 / 72 = 1200 px wide.
constexpr double kScale = kDpi / 72.0;

// Pages of the given sizes (points). Each has a coloured square in every
// corner (red top-left, green top-right, blue bottom-right, black
// bottom-left), hairlines of 0.1 pt across it, and a grey bar whose position
// tells the page apart. `strokes` random short strokes per page make it slow.
bool writeSheets(const QString& path, const QList<QSizeF>& sizes, int strokes = 0) {
    RawPdfWriter pdf;
    // The catalog and page-tree numbers are reserved first because each page must name its parent
    // before that node's contents are known.
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    QByteArray kids;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const QByteArray w = QByteArray::number(sizes[i].width());
        const QByteArray h = QByteArray::number(sizes[i].height());
        // s is an eighth of the shorter side: 72 pt for a 576 × 792 page.
        const double s = std::min(sizes[i].width(), sizes[i].height()) / 8;
        const QByteArray sq = QByteArray::number(s);
        const QByteArray top = QByteArray::number(sizes[i].height() - s);
        const QByteArray right = QByteArray::number(sizes[i].width() - s);
        QByteArray content;
        content += "1 0 0 rg 0 " + top + " " + sq + " " + sq + " re f\n";
        content += "0 0.8 0 rg " + right + " " + top + " " + sq + " " + sq + " re f\n";
        content += "0 0 1 rg " + right + " 0 " + sq + " " + sq + " re f\n";
        content += "0 0 0 rg 0 0 " + sq + " " + sq + " re f\n";
        // The bar's x is s × (1.2 + 0.5 i): with s = 72, page 0 puts it at 86.4 and page 2 at
        // 158.4, so different pages render differently.
        content += "0.5 g " + QByteArray::number(s * (1.2 + 0.5 * double(i))) + " " + QByteArray::number(s * 2) +
                   " " + QByteArray::number(s / 3) + " " + QByteArray::number(s * 3) + " re f\n";
        // Two 0.1 pt diagonals corner to corner, thin enough to test fine-line output.
        content += "0 0 0 RG 0.1 w 0 0 m " + w + " " + h + " l S 0 " + h + " m " + w + " 0 l S\n";
        // A fixed per-page seed makes the linear congruential sequence, and so the strokes, the
        // same on every run; the shift drops the weakest low bits.
        quint32 seed = 11 + quint32(i);
        const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
        for (int k = 0; k < strokes; ++k) {
            // Start points lie on the page; each end point may reach up to 39 pt past them.
            const quint32 x = next() % quint32(sizes[i].width()), y = next() % quint32(sizes[i].height());
            content += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " +
                       QByteArray::number(x + next() % 40) + ' ' + QByteArray::number(y + next() % 40) + " l S\n";
        }
        const int stream = pdf.addStream(content);
        const int page = pdf.addObject("<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                                       " 0 R /MediaBox [0 0 " + w + " " + h + "] /Contents " +
                                       QByteArray::number(stream) + " 0 R >>");
        kids += QByteArray::number(page) + " 0 R ";
    }
    // /Count is the number of sizes, one page object having been added per size.
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(sizes.size()) +
                                 " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    // The catalog is saved as the document root.
    return pdf.save(path, catalog);
}

std::unique_ptr<QPrinter> pdfPrinter(const QString& path, const QPageSize& paper, bool fullPage,
                                     QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    // Set after choosing HighResolution, so device pixels match kDpi exactly.
    printer->setResolution(int(kDpi));
    printer->setPageSize(paper);
    printer->setPageOrientation(orientation);
    printer->setFullPage(fullPage);
    // A full page with zero margins makes the paintable area the whole sheet, so a page of the
    // paper's size fills it.
    if (fullPage)
        printer->setPageMargins(QMarginsF(0, 0, 0, 0));
    return printer;
}

// Runs the job to its end on this thread's event loop, measuring the loop meanwhile.
PdfPrintOutcome runToEnd(PdfPrintJob& job, std::unique_ptr<QPrinter> printer, PdfPrintRequest request,
                         EventLoopPauseMeter* meter = nullptr, const std::function<void(int)>& onProgress = {}) {
    PdfPrintOutcome outcome;
    QEventLoop loop;
    // The loop is the context object, so these by-reference lambdas are disconnected when the loop
    // is destroyed on return.
    QObject::connect(&job, &PdfPrintJob::finished, &loop, [&](const PdfPrintOutcome& o) {
        outcome = o;
        loop.quit();
    });
    if (onProgress)
        QObject::connect(&job, &PdfPrintJob::progress, &loop, [&](int done, int) { onProgress(done); });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit); // a hung job fails below, not the whole run
    EventLoopPauseMeter local;
    if (!meter)
        meter = &local;
    meter->start();
    // A refused start returns the default-constructed outcome without running the loop.
    if (!job.start(std::move(printer), std::move(request)))
        return outcome;
    loop.exec();
    meter->stop();
    return outcome;
}

// The UI thread works at most 50 ms between two turns of its loop and never
// waits for the print worker (a wait would show as a long wall-clock gap).
bool loopStayedResponsive(const EventLoopPauseMeter& meter) {
    // Under 50 ms of the loop's own work per turn and under 250 ms of wall time between turns;
    // otherwise the worst pause is logged.
    if (meter.longestCpu() < 50 && meter.longestWall() < 250)
        return true;
    qWarning("event loop paused %lld ms (%.1f ms of its own work)", meter.longestWall(), meter.longestCpu());
    return false;
}

QImage renderWhole(const PdfDocument& document, int index, double scale, int rotation) {
    const PdfDisplayList list = document.buildDisplayList(index);
    // The crop box at the given scale and rotation, which is what the print comparison expects.
    return renderPage(list, PdfDisplayBox::Crop, scale, rotation);
}

// Mean absolute difference per channel, and the share of pixels off by more than 48 in any channel.
std::pair<double, double> difference(const QImage& a, const QImage& b) {
    qint64 sum = 0, far = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int dr = std::abs(qRed(p[x]) - qRed(q[x])), dg = std::abs(qGreen(p[x]) - qGreen(q[x])),
                      db = std::abs(qBlue(p[x]) - qBlue(q[x]));
            sum += dr + dg + db;
            // A pixel counts as far off when its largest channel difference exceeds 48.
            far += std::max({dr, dg, db}) > 48;
        }
    }
    const double n = double(a.width()) * a.height();
    // The total is divided by three channels per pixel: a 100 × 100 image with a total difference
    // of 6,000 has a mean of 0.2.
    return {sum / (3 * n), far / n};
}

// The centre of the pixels of one corner colour, or (-1, -1).
QPointF centreOf(const QImage& image, const std::function<bool(QRgb)>& match) {
    double sx = 0, sy = 0;
    qint64 n = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (match(p[x])) {
                sx += x;
                sy += y;
                ++n;
            }
    }
    // Fewer than 20 matching pixels count as no corner, so a few stray edge pixels do not place
    // one.
    return n < 20 ? QPointF(-1, -1) : QPointF(sx / n, sy / n);
}

bool isRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
bool isGreen(QRgb c) { return qGreen(c) > 150 && qRed(c) < 60 && qBlue(c) < 60; }
bool isBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
bool isBlack(QRgb c) { return qRed(c) < 30 && qGreen(c) < 30 && qBlue(c) < 30; }

} // namespace

// Each printing test writes its own source into a local QTemporaryDir and loads it with m_engine;
// the test that shuts an engine down uses its own.
class TestPdfPrint : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // outlives every document a test loads

private slots:
    void placeFitsOrShowsActualSize_data() {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<int>("scaling");
        QTest::addColumn<QRect>("onPaper");
        QTest::addColumn<QRect>("visible");
        const int fit = int(PdfPrintScaling::FitToPaper), actual = int(PdfPrintScaling::ActualSize);
        // 150 dpi: 72 pt = 150 px.
        QTest::newRow("fit, same shape") << QSizeF(576, 792) << QRectF(0, 0, 1200, 1650) << fit
                                         << QRect(0, 0, 1200, 1650) << QRect(0, 0, 1200, 1650);
        // A 1000 × 500 pt page fitted into 1000 × 1000 px is scaled to 1000 × 500 px and centred
        // at y = (1000 − 500) / 2 = 250.
        QTest::newRow("fit, wide page, centred") << QSizeF(1000, 500) << QRectF(0, 0, 1000, 1000) << fit
                                                 << QRect(0, 250, 1000, 500) << QRect(0, 0, 1000, 500);
        // Actual size: 72 pt is 150 px, centred at (1000 − 150) / 2 = 425.
        QTest::newRow("actual, smaller than paper") << QSizeF(72, 72) << QRectF(0, 0, 1000, 1000) << actual
                                                    << QRect(425, 425, 150, 150) << QRect(0, 0, 150, 150);
        // 720 pt is 1500 px, centred at −250; only pixels 250 to 1250 of the page image fall on
        // the paper.
        QTest::newRow("actual, larger: cut") << QSizeF(720, 720) << QRectF(0, 0, 1000, 1000) << actual
                                             << QRect(-250, -250, 1500, 1500) << QRect(250, 250, 1000, 1000);
        // An empty area places nothing.
        QTest::newRow("empty area") << QSizeF(100, 100) << QRectF() << fit << QRect() << QRect();
    }
    void placeFitsOrShowsActualSize() {
        QFETCH(QSizeF, page);
        QFETCH(QRectF, area);
        QFETCH(int, scaling);
        QFETCH(QRect, onPaper);
        QFETCH(QRect, visible);
        const PdfPrintPlacement placement = PdfPrintLayout::place(page, area, kDpi, PdfPrintScaling(scaling));
        QCOMPARE(placement.pageOnPaper, onPaper);
        QCOMPARE(placement.visiblePart, visible);
        // Where a page is placed, the part of it clipped to the area lies inside the area's
        // aligned rectangle.
        if (!onPaper.isEmpty())
            QVERIFY(area.toAlignedRect().contains(placement.pageOnPaper.intersected(area.toAlignedRect())));
    }

    void bandsCoverTheAreaWithinTheBudget() {
        const QRect area(3, 5, 19866, 28087); // A0 at 600 dpi
        const QList<QRect> bands = PdfPrintLayout::bands(area, PdfPrintRequest::kDefaultBandPixels);
        // Bands are full-width strips laid top to bottom, each within the pixel budget, with no
        // gap or overlap, ending exactly at the area's bottom.
        QVERIFY(bands.size() > 60);
        int rows = 0;
        for (const QRect& band : bands) {
            QVERIFY(qint64(band.width()) * band.height() <= PdfPrintRequest::kDefaultBandPixels);
            QCOMPARE(band.top(), area.top() + rows);
            QCOMPARE(band.width(), area.width());
            rows += band.height();
        }
        QCOMPARE(rows, area.height());
        // Wider than the budget: still one row at a time.
        QCOMPARE(PdfPrintLayout::bands(QRect(0, 0, 5000, 3), 100).size(), 3);
        // An empty area gives no bands.
        QVERIFY(PdfPrintLayout::bands(QRect(), 100).isEmpty());
    }

    // Printed to a PDF file at 150 dpi, each requested page, rendered by MuPDF
    // at 150 dpi, matches the source page rendered at 150 dpi.
    void printedPagesMatchTheEngine_data() {
        QTest::addColumn<qint64>("bandPixels");
        QTest::addColumn<int>("userRotation");
        QTest::newRow("default bands") << PdfPrintRequest::kDefaultBandPixels << 0;
        // At 1200 px sheet width, 150,000 pixels allow 125 rows per band, so each sheet needs many
        // bands.
        QTest::newRow("small bands") << qint64(150000) << 0;
        // Turned by the user to landscape, then a quarter more to use the portrait sheet.
        QTest::newRow("user rotation") << PdfPrintRequest::kDefaultBandPixels << 90;
    }
    void printedPagesMatchTheEngine() {
        QFETCH(qint64, bandPixels);
        QFETCH(int, userRotation);
        QTemporaryDir dir;
        const QString source = dir.filePath("source.pdf");
        const QString output = dir.filePath("printed.pdf");
        QVERIFY(writeSheets(source, {QSizeF(576, 792), QSizeF(576, 792), QSizeF(576, 792)}));
        // Three Letter-sized sheets of 576 × 792 pt, that is 1200 × 1650 px at 150 dpi.
        const auto document = PdfDocument::load(m_engine, source).document;
        QVERIFY(document);

        PdfPrintRequest request;
        request.document = document;
        // Each entry is a page index and a user rotation; pages 0 and 2 are printed.
        request.pages = {{0, userRotation}, {2, userRotation}};
        request.bandPixels = bandPixels;
        PdfPrintJob job;
        EventLoopPauseMeter meter;
        const PdfPrintOutcome outcome = runToEnd(
            job, pdfPrinter(output, QPageSize(QSizeF(576, 792), QPageSize::Point), true), request, &meter);
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Completed));
        QCOMPARE(outcome.sheetsPrinted, 2);
        QCOMPARE(outcome.sheetsAtReducedResolution, 0);
        // The job reports its largest band, which must stay within the requested budget.
        QVERIFY2(outcome.largestBandPixels <= bandPixels, qPrintable(QString::number(outcome.largestBandPixels)));
        QVERIFY(loopStayedResponsive(meter));

        const auto printed = PdfDocument::load(m_engine, output).document;
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), 2);
        // Rotation 0 prints unturned. Rotation 90 makes the page landscape, and a further quarter
        // turn puts it on the portrait sheet: (90 + 90) mod 360 = 180.
        const int printedRotation = (userRotation + (userRotation % 180 ? 90 : 0)) % 360;
        for (int i = 0; i < 2; ++i) {
            const QImage expected = renderWhole(*document, request.pages[i].index, kScale, printedRotation);
            const QImage actual = renderWhole(*printed, i, kScale, 0);
            QCOMPARE(actual.size(), expected.size());
            const auto [mean, far] = difference(actual, expected);
            QVERIFY2(mean < 2.0 && far < 0.005,
                     qPrintable(QStringLiteral("page %1: mean %2, far %3").arg(i).arg(mean).arg(far)));
        }
        // The pages are told apart: page 1 and page 3 differ.
        const auto [mean, far] = difference(renderWhole(*printed, 0, kScale, 0), renderWhole(*printed, 1, kScale, 0));
        // The grey bars of pages 0 and 2 sit in different places, so more than 0.1% of pixels must
        // differ.
        QVERIFY(far > 0.001);
        Q_UNUSED(mean);
    }

    // An A0 landscape sheet on A4 paper: the whole drawing on one sheet.
    void a0LandscapeFitsA4Whole_data() {
        QTest::addColumn<bool>("chooseLandscape");
        QTest::newRow("orientation from the page") << false;
        QTest::newRow("landscape chosen") << true;
    }
    void a0LandscapeFitsA4Whole() {
        QFETCH(bool, chooseLandscape);
        QTemporaryDir dir;
        const QString source = dir.filePath("a0.pdf");
        const QString output = dir.filePath("a4.pdf");
        // An A0 landscape page, 3370 × 2384 pt, with 20,000 strokes so rendering takes long enough
        // for the meter to see any stall.
        QVERIFY(writeSheets(source, {QSizeF(3370, 2384)}, 20000));
        const auto document = PdfDocument::load(m_engine, source).document;
        QVERIFY(document);

        PdfPrintRequest request;
        request.document = document;
        request.pages = {{0, 0}};
        if (chooseLandscape)
            request.orientation = QPageLayout::Landscape;
        PdfPrintJob job;
        EventLoopPauseMeter meter;
        const PdfPrintOutcome outcome =
            runToEnd(job,
                     pdfPrinter(output, QPageSize(QPageSize::A4), false,
                                chooseLandscape ? QPageLayout::Landscape : QPageLayout::Portrait),
                     request, &meter);
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Completed));
        QVERIFY(loopStayedResponsive(meter));

        const auto printed = PdfDocument::load(m_engine, output).document;
        QVERIFY(printed);
        QCOMPARE(printed->pageCount(), 1);
        const QRectF sheet = printed->page(0)->boundsForBox(PdfDisplayBox::Crop);
        // A4 in points, swapped when landscape is chosen.
        const QSizeF a4 = chooseLandscape ? QSizeF(842, 595) : QSizeF(595, 842);
        // 1.5 pt of tolerance allows for rounding of the sheet size in the written file.
        QVERIFY2(std::abs(sheet.width() - a4.width()) < 1.5 && std::abs(sheet.height() - a4.height()) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(sheet.width()).arg(sheet.height())));

        const QImage image = renderWhole(*printed, 0, kScale, 0);
        const QPointF red = centreOf(image, isRed), green = centreOf(image, isGreen),
                      blue = centreOf(image, isBlue), black = centreOf(image, isBlack);
        for (const QPointF& corner : {red, green, blue, black})
            QVERIFY2(corner.x() >= 0, "a corner of the drawing is missing on the sheet");
        const QPointF middle(image.width() / 2.0, image.height() / 2.0);
        if (chooseLandscape) {
            // Placed as it is: red top-left, blue bottom-right.
            QVERIFY(red.x() < middle.x() && red.y() < middle.y());
            QVERIFY(blue.x() > middle.x() && blue.y() > middle.y());
        } else {
            // Turned a quarter clockwise onto the portrait sheet: red top-right, green bottom-right.
            QVERIFY(red.x() > middle.x() && red.y() < middle.y());
            QVERIFY(green.x() > middle.x() && green.y() > middle.y());
            QVERIFY(black.x() < middle.x() && black.y() < middle.y());
        }
    }

    // Six heavy A0 pages give the worker enough to do for a cancel to arrive mid-run.
    void cancelStopsAndLeavesNoFile() {
        QTemporaryDir dir;
        const QString source = dir.filePath("heavy.pdf");
        const QString output = dir.filePath("cancelled.pdf");
        QList<QSizeF> sizes(6, QSizeF(3370, 2384));
        QVERIFY(writeSheets(source, sizes, 30000));
        const auto document = PdfDocument::load(m_engine, source).document;
        PdfPrintRequest request;
        request.document = document;
        for (int i = 0; i < 6; ++i)
            request.pages.append({i, 0});
        PdfPrintJob job;
        QElapsedTimer clock;
        qint64 cancelledAt = -1;
        const PdfPrintOutcome outcome = runToEnd(
            job, pdfPrinter(output, QPageSize(QPageSize::A3), false), request, nullptr, [&](int done) {
                // The cancel is issued from the first progress report with one sheet done, only
                // once; the clock then times how long the job takes to finish.
                if (done == 1 && cancelledAt < 0) {
                    clock.start();
                    cancelledAt = 0;
                    job.cancel();
                }
            });
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Cancelled));
        QVERIFY(outcome.sheetsPrinted < 6);
        QVERIFY2(clock.elapsed() < 5000, "the cancel took too long");
        // A cancelled run leaves no output file behind.
        QVERIFY(!QFile::exists(output));
        QVERIFY(!job.isRunning());
    }

    // A printer that stops taking pages after the first: the run fails with
    // a message naming the sheet, and no partial file is left.
    void printerFailingMidJob() {
        class FailingPrinter : public QPrinter {
        public:
            FailingPrinter() : QPrinter(QPrinter::HighResolution) {}
            // Failing every newPage lets the first sheet through, which needs no new page, and
            // fails at the second.
            bool newPage() override { return false; }
        };
        QTemporaryDir dir;
        const QString source = dir.filePath("two.pdf");
        const QString output = dir.filePath("failed.pdf");
        QVERIFY(writeSheets(source, {QSizeF(595, 842), QSizeF(595, 842)}));
        auto printer = std::make_unique<FailingPrinter>();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(output);
        printer->setResolution(int(kDpi));
        PdfPrintRequest request;
        request.document = PdfDocument::load(m_engine, source).document;
        request.pages = {{0, 0}, {1, 0}};
        PdfPrintJob job;
        const PdfPrintOutcome outcome = runToEnd(job, std::move(printer), request);
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Failed));
        // The exact text of the job's error is compared, including the sheet number 2.
        QCOMPARE(outcome.errorText, QStringLiteral("打印失败：打印机在第 2 页出错，已停止打印。"));
        QVERIFY(!QFile::exists(output));
    }

    void printerThatCannotStart() {
        QTemporaryDir dir;
        const QString source = dir.filePath("one.pdf");
        QVERIFY(writeSheets(source, {QSizeF(595, 842)}));
        PdfPrintRequest request;
        request.document = PdfDocument::load(m_engine, source).document;
        request.pages = {{0, 0}};
        PdfPrintJob job;
        const PdfPrintOutcome outcome = runToEnd(
            job, pdfPrinter(dir.filePath("missing/folder/out.pdf"), QPageSize(QPageSize::A4), false), request);
        QCOMPARE(int(outcome.status), int(PdfPrintOutcome::Status::Failed));
        QCOMPARE(outcome.errorText, QStringLiteral("打印失败：打印机无法开始打印。"));
    }

    void destroyingARunningJobStopsIt() {
        QTemporaryDir dir;
        const QString source = dir.filePath("heavy.pdf");
        QVERIFY(writeSheets(source, QList<QSizeF>(3, QSizeF(3370, 2384)), 30000));
        PdfPrintRequest request;
        request.document = PdfDocument::load(m_engine, source).document;
        request.pages = {{0, 0}, {1, 0}, {2, 0}};
        QElapsedTimer clock;
        {
            PdfPrintJob job;
            // A second start while the job runs is refused.
            QVERIFY(job.start(pdfPrinter(dir.filePath("out.pdf"), QPageSize(QPageSize::A3), false), request));
            QVERIFY(job.isRunning());
            QVERIFY(!job.start(pdfPrinter(dir.filePath("second.pdf"), QPageSize(QPageSize::A3), false), request));
            // Timing starts just before the job leaves scope; its destructor must stop the worker
            // within the bound.
            clock.start();
        }
        QVERIFY2(clock.elapsed() < 5000, "the worker did not stop promptly");
    }

    // The second sheet is held in the engine (as by a long image decode)
    // when the job goes (its window closes) or the engine shuts down (quit):
    // neither waits on this thread beyond its bound, and the run stops on the
    // print thread without leaving its partial file.
    void aHeldRunNeverHoldsUpTheMainThread_data() {
        QTest::addColumn<bool>("quit");
        QTest::newRow("job destroyed") << false;
        QTest::newRow("engine shut down") << true;
    }
    void aHeldRunNeverHoldsUpTheMainThread() {
        QFETCH(bool, quit);
        PdfEngine engine; // its own: this test shuts it down
        std::atomic_bool release{false};
        std::atomic_int sheets{0};
        // The hook lets the first sheet pass and holds the second, polling every millisecond. It
        // ends once release is set or the engine's print work stops accepting, which is how a
        // shutdown frees it.
        engine.setTestHooks({.beforePrintSheet = [&] {
            if (++sheets < 2)
                return;
            while (!release.load() && engine.printWork().isAccepting())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }});
        QTemporaryDir dir;
        const QString source = dir.filePath("two.pdf");
        const QString output = dir.filePath("held.pdf");
        QVERIFY(writeSheets(source, {QSizeF(595, 842), QSizeF(595, 842)}));
        PdfPrintRequest request;
        request.document = PdfDocument::load(engine, source).document;
        QVERIFY(request.document);
        request.pages = {{0, 0}, {1, 0}};
        auto job = std::make_unique<PdfPrintJob>();
        QVERIFY(job->start(pdfPrinter(output, QPageSize(QPageSize::A4), false), request));
        // Once the hook has counted two sheets, the first sheet is already in the output file.
        QVERIFY(QTest::qWaitFor([&] { return sheets.load() >= 2; }, 30000));
        QVERIFY(QFile::exists(output)); // the first sheet is out

        QElapsedTimer clock;
        clock.start();
        if (quit) {
            // Shutdown must return within 1.5 s, scaled by Sanitizers::kSlowdown, and the partial
            // file must be gone by then.
            QVERIFY(engine.shutdown());
            QVERIFY2(clock.elapsed() < 1500 * Sanitizers::kSlowdown, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(!QFile::exists(output));
            // The job is destroyed only after the engine is down.
            job.reset();
        } else {
            // Destroying the job must return almost at once, without waiting for the held sheet.
            job.reset();
            QVERIFY2(clock.elapsed() < 50 * Sanitizers::kSlowdown, qPrintable(QString::number(clock.elapsed())));
            // Releasing the hook lets the print thread finish; the output must still not exist
            // once print work is no longer busy.
            release = true;
            QTRY_VERIFY_WITH_TIMEOUT(!engine.printWork().isBusy(), 30000);
            QVERIFY(!QFile::exists(output));
            // Nothing of the run reaches the main thread any more.
            QTest::qWait(0);
        }
    }
};

QTEST_MAIN(TestPdfPrint)
#include "tst_pdf_print.moc"
