// Measuring on a generated A1 sheet through the real window: the facade's
// reader window (root view, sidebar, status bar), the real engine reading the
// sheet's viewports and snapping to its lines, the tools driven with mouse
// and key events on the drawing view, a real preferences file in a
// temporary folder.

#include "MeasureSheetFixtures.h"
#include "PdfFixtures.h"
#include "RecordingPasteboard.h"
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/measure/PDFCalibrationDialog.h"
#include "feature/measure/PDFMeasurePanel.h"
#include "feature/measure/PDFMeasureStatus.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace Fx = MeasureSheetFixtures;
using Tool = PDFMeasuring::Tool;

namespace {

// Drives the measuring tools end to end through the facade's reader window over a generated
// one-page A1 sheet. Lengths and areas are checked against the sheet's drawn lines and its
// viewport scales. Each test opens a Reader and waits until page 0 is laid out. It then sends
// mouse moves until the tool reports a snap candidate before clicking, since the snap data may not
// be ready at once. Results are read from PDFMeasuring, the status bar labels, the side panel and
// a recording pasteboard. All readers share one engine and one preference suite, so tests that
// calibrate write a file of their own.
const QString kSuiteName = QStringLiteral("org.example.hotkey.feature.folvix-pdf");

// Builds the facade's configuration: stable channel, a storage namespace, no default-association
// handling and fixed version strings.
FolvixPDFFeatureConfiguration configuration() {
    return FolvixPDFFeatureConfiguration(FolvixPDFReleaseChannel::stable,
                                         FolvixPDFStorageNamespace(QStringLiteral("org.example.hotkey"),
                                                                   QStringLiteral("folvix-pdf")),
                                         FolvixPDFDefaultAssociationPolicy::disabled, QStringLiteral("1.2"),
                                         QStringLiteral("45"));
}

// One reader window over the sheet, as the application builds it.
struct Reader {
    // The recording pasteboard is set before the window opens, so every copy made in a test lands
    // in it. std::get throws bad_variant_access if create returned anything but a facade.
    Reader(const PdfEngine& engine, std::shared_ptr<PreferenceSuite> suite, const QString& path) {
        auto creation = FolvixPDFFeatureFacade::create(configuration(), FolvixPDFPreferences(kSuiteName, suite),
                                                       notifications, engine);
        facade = std::get<std::shared_ptr<FolvixPDFFeatureFacade>>(std::move(creation));
        pasteboard = std::make_shared<RecordingPasteboard>();
        measuring().setPasteboard(pasteboard);
        window = facade->showWindow(QUrl::fromLocalFile(path));
    }
    // Closing every window tears the reader down before the facade pointer is released.
    ~Reader() { facade->closeAllWindows(); }
    PDFMeasuring& measuring() const { return facade->measuring(); }
    PDFViewerModel& model() const { return facade->model(); }
    BlueprintPDFView* view() const { return model().pdfView(); }
    QWidget* viewport() const { return view()->viewport(); }
    // The panel and the two status labels are looked up in the window on each call, by type or by
    // object name.
    PDFMeasurePanel* panel() const { return window->findChild<PDFMeasurePanel*>(); }
    QLabel* valueLabel() const { return window->findChild<QLabel*>(QStringLiteral("pdf-measure-value")); }
    QLabel* scaleLabel() const { return window->findChild<QLabel*>(QStringLiteral("pdf-measure-scale")); }

    // Exposure alone isn't enough. The model must report one page and the view must have laid out
    // page 0 before screen positions mean anything. processEvents then flushes work queued by that
    // layout. The result is false if the wait timed out.
    bool waitShown() {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        const bool shown = QTest::qWaitFor([this] {
            return model().pageCount() == 1 && view() && view()->document() && view()->isVisible() &&
                   view()->layout().isPageLaidOut(0);
        });
        QApplication::processEvents();
        return shown;
    }
    // Where page point `point` is in the viewport now.
    QPoint onScreen(const QPointF& point) const {
        // The sheet has a single page, so page 0 is the only one converted.
        PdfPage* page = view()->document()->page(0);
        // A zero-size rectangle at the point maps into view coordinates; toPoint rounds to whole
        // pixels.
        return view()->convertRectFromPage(QRectF(point, QSizeF(0, 0)), page).topLeft().toPoint();
    }
    // Moves the pointer onto `point` and waits until the tool has a
    // candidate of `kind` there (the page's snap index may still be building).
    bool hover(const QPointF& point, SnapKind kind = SnapKind::Endpoint,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at = onScreen(point);
        // The move is sent again on every poll because the tool re-evaluates its candidate on
        // pointer moves; qWaitFor gives up after its default timeout.
        return QTest::qWaitFor([&] {
            QMouseEvent move(QEvent::MouseMove, QPointF(at), viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                             Qt::NoButton, modifiers);
            QApplication::sendEvent(viewport(), &move);
            return measuring().candidate() && measuring().candidateSnap() == kind;
        });
    }
    bool clickAt(const QPointF& point, SnapKind kind = SnapKind::Endpoint) {
        // Clicking only once the candidate exists makes the placed point the snapped one, not the
        // raw pixel.
        if (!hover(point, kind))
            return false;
        QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, onScreen(point));
        return true;
    }

    // notifications is declared before facade, so it is built first and destroyed after it.
    NotificationCenter notifications;
    std::shared_ptr<FolvixPDFFeatureFacade> facade;
    std::shared_ptr<RecordingPasteboard> pasteboard;
    // QPointer becomes null if the window is deleted.
    QPointer<PlatformWindow> window;
};

// The engine keeps path coordinates in single precision: a snapped point is
// the drawn one to within a thousandth of a point (0.35 µm on paper).
bool near(const QPointF& a, const QPointF& b) {
    // This is an absolute test on each axis, in page points.
    return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3;
}

// Relative agreement of a measured value with the exact one.
bool close(double value, double expected) {
    // The tolerance scales with the expected value: for 8.41 it is about 8.4e-6. An expected 0
    // would need exact equality.
    return std::abs(value - expected) <= 1e-6 * std::abs(expected);
}

} // namespace

// m_sheet is written once for all tests, m_suite is the preference suite every reader shares, and
// m_env holds the temporary folder.
class TestMeasuring : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: shut down after every reader of a test

private slots:
    void initTestCase();
    void sheetRectangleMeasuresAtItsScale();
    void viewportUnderTheFirstPointDecides_data();
    void viewportUnderTheFirstPointDecides();
    void intersectionsAndMidpointsSnapExactly();
    void concaveAreaIsRight();
    void keysEditTheMeasurementInProgress();
    void dragPansAndDoesNotPlaceAPoint();
    void calibrationIsRememberedAcrossAReopen();
    void paperUnitsAreSaid();
    void sheetsWithoutAUsableScaleMeasurePaper_data();
    void sheetsWithoutAUsableScaleMeasurePaper();
    void rotatedPageMeasuresTheSame();
    void wheelZoomsWhileAToolIsActive();
    void measurementsFollowZoomAtConstantWidth();
    void panelSelectsAndDeletes();
    void anotherFileClearsAReloadKeeps();

private:
    std::unique_ptr<Reader> open(const QString& path);
    TestEnvironment m_env;
    std::shared_ptr<PreferenceSuite> m_suite;
    QString m_sheet;
};

// The sheet is written once; tests that change a file's stored state write their own copy instead.
void TestMeasuring::initTestCase() {
    m_sheet = m_env.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(Fx::writeSheet(m_sheet));
    m_suite = PreferenceSuite::open(kSuiteName);
}

// A window that never shows gives null, so the caller's QVERIFY fails; the Reader's destructor
// still closes it.
std::unique_ptr<Reader> TestMeasuring::open(const QString& path) {
    auto reader = std::make_unique<Reader>(m_engine, m_suite, path);
    if (!reader->waitShown())
        return nullptr;
    return reader;
}

void TestMeasuring::sheetRectangleMeasuresAtItsScale() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    const QList<QPointF> corners = Fx::rectangleCorners();

    m.setTool(Tool::Distance);
    // The first click leaves one point pending. Hovering the opposite corner then gives a live
    // value.
    QVERIFY(r->clickAt(corners[0]));
    QCOMPARE(m.points().size(), 1);
    QVERIFY(r->hover(corners[3]));
    // The scale may be read after the hover arrives, so it is polled.
    QTRY_COMPARE(m.scaleText(), QStringLiteral("比例 1:100"));
    QCOMPARE(r->scaleLabel()->text(), QStringLiteral("比例 1:100"));
    QCOMPARE(m.snapText(), QStringLiteral("端点"));
    QCOMPARE(m.valueText(), QStringLiteral("8.41 m")); // live, before the second click
    QVERIFY(r->clickAt(corners[3]));
    QCOMPARE(m.measurements().count(), 1);
    QVERIFY(near(m.measurements().at(0).points[0], corners[0]));
    QVERIFY(near(m.measurements().at(0).points[1], corners[3]));
    // The corners are 84.1 mm apart on paper; times 100 that is 8.41 m.
    QCOMPARE(m.measurements().at(0).valueText, QStringLiteral("8.41 m"));

    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[1]));
    // Corner 0 to corner 1 is the short side: 59.4 mm on paper gives 5.94 m.
    QCOMPARE(m.measurements().at(1).valueText, QStringLiteral("5.94 m"));

    m.setTool(Tool::Area);
    for (const QPointF& corner : corners)
        QVERIFY(r->clickAt(corner));
    QVERIFY(r->clickAt(corners[0])); // a click on the first point closes it
    QCOMPARE(m.measurements().count(), 3);
    const PDFMeasurement& area = m.measurements().at(2);
    QCOMPARE(area.kind, PDFMeasurement::Kind::Area);
    for (int i = 0; i < 4; ++i)
        QVERIFY(near(area.points[i], corners[i]));
    // 8.41 × 5.94 = 49.9554 m².
    QVERIFY2(close(area.value, 49.9554), qPrintable(QString::number(area.value, 'g', 12)));
    // Two decimals, as the sheet's area format says (49.9554 rounds up).
    QCOMPARE(area.valueText, QStringLiteral("49.96 m²"));
    // The perimeter is 2 × (8.41 + 5.94) = 28.70 m.
    QCOMPARE(area.perimeterText, QStringLiteral("28.70 m"));

    // The last result stays in the status bar and the accessible label.
    QCOMPARE(r->valueLabel()->accessibleName(), QStringLiteral("测量值"));
    QCOMPARE(r->valueLabel()->text(), QStringLiteral("49.96 m²"));
    QVERIFY(r->valueLabel()->isVisible());
    QCOMPARE(r->valueLabel()->accessibleDescription(), QStringLiteral("周长 28.70 m"));

    // The panel lists all three and copies them as tab-separated text.
    PDFMeasurePanel* panel = r->panel();
    QVERIFY(panel);
    QCOMPARE(panel->list()->count(), 3);
    // A list row puts the kind, the value text and the one-based page together.
    QCOMPARE(panel->list()->item(0)->text(), QStringLiteral("距离  8.41 m  第 1 页"));
    QVERIFY(panel->copyButton()->isEnabled());
    QTest::mouseClick(panel->copyButton(), Qt::LeftButton);
    // This is the same row format as MeasurementList::copyText: the unit is split from the value
    // and page 0 is written as 1.
    QCOMPARE(r->pasteboard->text(), QStringLiteral("距离\t8.41\tm\t1\n"
                                                   "距离\t5.94\tm\t1\n"
                                                   "面积\t49.96\tm²\t1\n"));
}

void TestMeasuring::viewportUnderTheFirstPointDecides_data() {
    QTest::addColumn<QPointF>("from");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("scale");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // Both lines lie inside the sheet's own viewports. One is a 1:50 detail giving 2.5 m; the
    // other is imperial, giving 12.5 ft. An empty text column means the formatted chain is checked
    // piece by piece instead.
    QTest::newRow("detail 1:50") << Fx::detailLine().first << Fx::detailLine().second << QStringLiteral("比例 1:50")
                                 << 2.5 << QStringLiteral("2.50 m");
    QTest::newRow("imperial ft-in") << Fx::imperialLine().first << Fx::imperialLine().second
                                    << QStringLiteral("比例 1 in = 10 ft") << 12.5 << QString();
}

void TestMeasuring::viewportUnderTheFirstPointDecides() {
    QFETCH(QPointF, from);
    QFETCH(QPointF, to);
    QFETCH(QString, scale);
    QFETCH(double, value);
    QFETCH(QString, text);
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    QVERIFY(r->clickAt(from));
    // The scale shown after the first click is the one of the viewport under that point.
    QTRY_COMPARE(m.scaleText(), scale);
    QVERIFY(r->clickAt(to));
    QCOMPARE(m.measurements().count(), 1);
    // scalePending stays true until the page's scale has been read; the value is final only after
    // that.
    QTRY_VERIFY(!m.measurements().at(0).scalePending);
    const PDFMeasurement& taken = m.measurements().at(0);
    QVERIFY2(close(taken.value, value), qPrintable(QString::number(taken.value, 'g', 12)));
    if (!text.isEmpty()) {
        QCOMPARE(taken.valueText, text);
    } else {
        // The file's own feet-and-inches chain writes it.
        QVERIFY2(taken.valueText.contains(QStringLiteral("12")) && taken.valueText.contains(QStringLiteral("6")) &&
                     taken.valueText.contains(QStringLiteral("ft")) && taken.valueText.contains(QStringLiteral("in")),
                 qPrintable(taken.valueText));
        // 12.5 ft, written as 12 ft 6 in, takes ft, the first unit of the chain, as its unit.
        QCOMPARE(taken.unit, QStringLiteral("ft"));
    }
}

void TestMeasuring::intersectionsAndMidpointsSnapExactly() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    // A few pixels off the crossing: the intersection itself is taken.
    QVERIFY(r->hover(Fx::crossing() + QPointF(3, -2), SnapKind::Intersection));
    QVERIFY2(near(*m.candidate(), Fx::crossing()), qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(m.candidate()->x()).arg(m.candidate()->y()).arg(Fx::crossing().x()).arg(Fx::crossing().y())));
    QCOMPARE(m.snapText(), QStringLiteral("交点"));
    const auto segment = Fx::midpointSegment();
    // The midpoint comes from the segment's ends and is approached from an offset of (4, 3).
    const QPointF middle = (segment.first + segment.second) / 2.0;
    QVERIFY(r->hover(middle + QPointF(4, 3), SnapKind::Midpoint));
    QVERIFY(near(*m.candidate(), middle));
    QCOMPARE(m.snapText(), QStringLiteral("中点"));
    // Ctrl held: the pointer's own position, no snap.
    const QPoint at = r->onScreen(middle + QPointF(4, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(at), r->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::ControlModifier);
    QApplication::sendEvent(r->viewport(), &move);
    QCOMPARE(m.candidateSnap(), SnapKind::None);
    // The raw position is 5 points from the midpoint, far beyond near's tolerance.
    QVERIFY(!near(*m.candidate(), middle));
    QCOMPARE(m.snapText(), QString());
}

void TestMeasuring::concaveAreaIsRight() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Area);
    for (const QPointF& corner : Fx::concaveOutline())
        QVERIFY(r->clickAt(corner));
    QTest::keyClick(r->view(), Qt::Key_Return); // Enter closes it
    QCOMPARE(m.measurements().count(), 1);
    // The area is final only once the scale has been read.
    QTRY_VERIFY(!m.measurements().at(0).scalePending);
    // 100 × 50 + 50 × 50 mm on paper at 1:100.
    QVERIFY2(close(m.measurements().at(0).value, 75.0), qPrintable(QString::number(m.measurements().at(0).value, 'g', 12)));
    QCOMPARE(m.measurements().at(0).valueText, QStringLiteral("75.00 m²"));
}

void TestMeasuring::keysEditTheMeasurementInProgress() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Polyline);
    const QList<QPointF> corners = Fx::rectangleCorners();
    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[1]));
    QVERIFY(r->clickAt(corners[2]));
    QCOMPARE(m.points().size(), 3);
    // Backspace drops the last placed point and keeps the tool.
    QTest::keyClick(r->view(), Qt::Key_Backspace);
    QCOMPARE(m.points().size(), 2);
    QCOMPARE(m.tool(), Tool::Polyline);
    QTest::keyClick(r->view(), Qt::Key_Escape);
    QCOMPARE(m.points().size(), 0);
    QCOMPARE(m.tool(), Tool::Polyline); // the first Esc only cancels
    QCOMPARE(m.measurements().count(), 0);
    // With nothing in progress, Esc leaves the tool.
    QTest::keyClick(r->view(), Qt::Key_Escape);
    QCOMPARE(m.tool(), Tool::None);

    // A double-click ends a polyline at the point it placed.
    m.setTool(Tool::Polyline);
    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[1]));
    QVERIFY(r->hover(corners[2]));
    QTest::mouseClick(r->viewport(), Qt::LeftButton, Qt::NoModifier, r->onScreen(corners[2]));
    // The double-click is expected to finish the polyline without adding corners[2] again, hence
    // three points.
    QTest::mouseDClick(r->viewport(), Qt::LeftButton, Qt::NoModifier, r->onScreen(corners[2]));
    QCOMPARE(m.measurements().count(), 1);
    QCOMPARE(m.measurements().at(0).points.size(), 3);
    // The two sides, 5.94 m and 8.41 m, make 14.35 m.
    QTRY_COMPARE(m.measurements().at(0).valueText, QStringLiteral("14.35 m")); // 5.94 + 8.41
    QCOMPARE(m.measurements().at(0).kind, PDFMeasurement::Kind::Polyline);

    // Shift constrains the segment to a multiple of 15°.
    m.setTool(Tool::Distance);
    QVERIFY(r->clickAt(corners[0]));
    const QPointF off = corners[0] + QPointF(200, -20); // about 5.7° above the horizontal
    const QPoint at = r->onScreen(off);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), r->viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::sendEvent(r->viewport(), &move);
    QVERIFY(m.candidate());
    // Horizontal means the same y as the anchor, to within 1e-9.
    QVERIFY(std::abs(m.candidate()->y() - m.points().last().y()) < 1e-9); // horizontal
}

void TestMeasuring::dragPansAndDoesNotPlaceAPoint() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    // Auto-scaling is turned off so that scale 1.0 holds.
    r->view()->setAutoScales(false);
    r->view()->setScaleFactor(1.0); // larger than the window: there is room to pan
    QTRY_VERIFY(r->view()->horizontalScrollBar()->maximum() > 0);
    // Starting mid-range leaves room to scroll either way.
    r->view()->horizontalScrollBar()->setValue(r->view()->horizontalScrollBar()->maximum() / 2);
    m.setTool(Tool::Distance);
    const QPointF before = r->view()->clipView()->bounds().topLeft();
    const QPoint start(300, 300);
    QTest::mousePress(r->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Ten moves of (10, 5) pixels with the left button held make 100 by 50 in all, ending where
    // the release happens.
    for (int step = 1; step <= 10; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(step * 10, step * 5)),
                         r->viewport()->mapToGlobal(QPointF(start + QPoint(step * 10, step * 5))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(r->viewport(), &move);
    }
    QTest::mouseRelease(r->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(100, 50));
    const QPointF after = r->view()->clipView()->bounds().topLeft();
    // The view must move by more than half of the 100-pixel horizontal drag.
    QVERIFY2(std::abs(after.x() - before.x()) > 50, qPrintable(QStringLiteral("%1 → %2").arg(before.x()).arg(after.x())));
    // A drag places no point and keeps the tool.
    QCOMPARE(m.points().size(), 0);
    QCOMPARE(m.tool(), Tool::Distance);
}

void TestMeasuring::calibrationIsRememberedAcrossAReopen() {
    // This test uses its own file, so the calibration saved here stays out of the tests on
    // m_sheet.
    const QString path = m_env.filePath(QStringLiteral("calibrated.pdf"));
    QVERIFY(Fx::writeSheet(path));
    // Uncalibrated, these lines measure 100 mm and 150 mm on paper.
    const auto line100 = Fx::paperLine100();
    const auto line150 = Fx::paperLine150();
    {
        auto r = open(path);
        QVERIFY(r);
        PDFMeasuring& m = r->measuring();
        m.setTool(Tool::Calibrate);
        QVERIFY(r->clickAt(line100.first));
        // The 100 mm line calibrated as 10 m gives 0.1 m per paper millimetre, that is 1:100, so
        // the 150 mm line then reads 15 m.
        QVERIFY(r->clickAt(line100.second));
        // The real dialog asks for the true length.
        PDFCalibrationDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = r->window->findChild<PDFCalibrationDialog*>()) != nullptr);
        // OK stays disabled until a length is entered.
        QVERIFY(!dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        dialog->lengthField()->setValue(10);
        dialog->setUnit(CalibrationUnit::Metre);
        QVERIFY(dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled());
        QTest::mouseClick(dialog->buttons()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(m.isCalibrated(0));
        // Finishing a calibration leaves the tool.
        QCOMPARE(m.tool(), Tool::None);

        m.setTool(Tool::Distance);
        QVERIFY(r->clickAt(line150.first));
        // The label begins with the 1:100 scale that the calibration gives.
        QVERIFY(r->scaleLabel()->text().startsWith(QStringLiteral("比例 1:100")));
        QVERIFY(r->clickAt(line150.second));
        // The relative tolerance here is 1e-4, looser than close().
        QVERIFY(std::abs(m.measurements().at(0).value - 15.0) / 15.0 < 1e-4);
        // Inside a file viewport the file's scale still decides.
        QVERIFY(r->clickAt(Fx::detailLine().first));
        QVERIFY(r->clickAt(Fx::detailLine().second));
        QTRY_COMPARE(m.measurements().at(1).valueText, QStringLiteral("2.50 m"));
    }
    // Sync writes the store out before its raw bytes are read.
    m_suite->sync();
    const QByteArray stored = m_suite->data(QStringLiteral("feature.folvix-pdf.measure-calibrations-v1")).value_or(QByteArray());
    QVERIFY2(stored.contains("\"unit\":\"m\""), stored.constData());

    // A new suite object reads the file from disk, a new window opens the file again.
    m_suite.reset();
    m_suite = PreferenceSuite::open(kSuiteName);
    {
        auto r = open(path);
        QVERIFY(r);
        PDFMeasuring& m = r->measuring();
        QVERIFY(m.isCalibrated(0));
        // Measurements are not restored with the file; only the calibration is.
        QCOMPARE(m.measurements().count(), 0);
        m.setTool(Tool::Distance);
        QVERIFY(r->clickAt(line150.first));
        QVERIFY(r->clickAt(line150.second));
        QVERIFY(std::abs(m.measurements().at(0).value - 15.0) / 15.0 < 1e-4);

        // Reset: paper millimetres again, and forgotten in the store.
        QVERIFY(r->panel()->resetCalibrationButton()->isEnabled());
        QTest::mouseClick(r->panel()->resetCalibrationButton(), Qt::LeftButton);
        // Reset makes page 0 uncalibrated at once, with no polling.
        QVERIFY(!m.isCalibrated(0));
        QVERIFY(r->clickAt(line150.first));
        QVERIFY(r->clickAt(line150.second));
        // Uncalibrated again, the same line reads 150 mm of paper.
        QCOMPARE(m.measurements().at(1).unit, QStringLiteral("mm"));
        QVERIFY(close(m.measurements().at(1).value, 150.0));
    }
    // The store no longer holds an entry naming this file.
    QVERIFY(!m_suite->data(QStringLiteral("feature.folvix-pdf.measure-calibrations-v1"))
                 .value_or(QByteArray())
                 .contains("calibrated.pdf"));
}

void TestMeasuring::paperUnitsAreSaid() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    // paperLine100 lies outside the file's viewports, and no test here calibrates m_sheet, so
    // hovering it gives the paper-millimetre message.
    QVERIFY(r->hover(Fx::paperLine100().first));
    QTRY_COMPARE(m.scaleText(), QStringLiteral("未设比例，按纸面尺寸（毫米）测量"));
    QVERIFY(r->clickAt(Fx::paperLine100().first));
    QVERIFY(r->clickAt(Fx::paperLine100().second));
    // Paper lengths show one decimal.
    QTRY_COMPARE(m.measurements().at(0).valueText, QStringLiteral("100.0 mm"));
}

void TestMeasuring::sheetsWithoutAUsableScaleMeasurePaper_data() {
    QTest::addColumn<QByteArray>("viewports");
    QTest::addColumn<QString>("scale");
    // Each row writes a sheet with these viewport bytes: none, a geospatial one, a number instead
    // of an array, or a measure with a zero conversion factor. Every row measures paper, with its
    // own message.
    QTest::newRow("no /VP") << QByteArray() << QStringLiteral("未设比例，按纸面尺寸（毫米）测量");
    QTest::newRow("geospatial") << Fx::geoViewports()
                                << QStringLiteral("视口“Site”的比例（GEO）不受支持，已按纸面尺寸测量");
    QTest::newRow("/VP not an array") << QByteArray("5") << QStringLiteral("图纸比例无效，已按纸面尺寸测量");
    QTest::newRow("zero factor")
        << QByteArray("[<< /Type /Viewport /BBox [0 0 2384 1684] /Measure << /Type /Measure /Subtype /RL "
                      "/R (1:0) /X [<< /U (m) /C 0 >>] >> >>]")
        << QStringLiteral("图纸比例无效，已按纸面尺寸测量");
}

void TestMeasuring::sheetsWithoutAUsableScaleMeasurePaper() {
    QFETCH(QByteArray, viewports);
    QFETCH(QString, scale);
    // The data tag names the file. '/' is replaced because "/VP not an array" would otherwise put
    // a folder separator into the path.
    const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString path = m_env.filePath(QStringLiteral("unscaled-%1.pdf").arg(tag));
    QVERIFY(Fx::writeSheetWithViewports(path, viewports));
    auto r = open(path);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    const QList<QPointF> corners = Fx::rectangleCorners();
    QVERIFY(r->clickAt(corners[0]));
    QTRY_COMPARE(m.scaleText(), scale);
    QTRY_COMPARE(r->scaleLabel()->text(), scale);
    QVERIFY(r->clickAt(corners[3]));
    QTRY_VERIFY(!m.measurements().at(0).scalePending);
    // These are the same 84.1 mm that read 8.41 m on the scaled sheet.
    QCOMPARE(m.measurements().at(0).valueText, QStringLiteral("84.1 mm"));
}

void TestMeasuring::rotatedPageMeasuresTheSame() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    const QList<QPointF> corners = Fx::rectangleCorners();
    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[3]));
    // The corner's drawn position is remembered, then the test waits until the rotation moves it.
    const QPoint before = r->onScreen(corners[3]);
    r->model().rotateCurrentPageRight();
    QTRY_VERIFY(r->onScreen(corners[3]) != before);
    // Points are picked where the corners are drawn now, and give the same length.
    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[3]));
    QCOMPARE(m.measurements().count(), 2);
    QTRY_COMPARE(m.measurements().at(1).valueText, QStringLiteral("8.41 m"));
    // Points are kept in page coordinates, so the rotation leaves the stored corner unchanged.
    QVERIFY(near(m.measurements().at(1).points[1], corners[3]));
}

void TestMeasuring::wheelZoomsWhileAToolIsActive() {
    auto r = open(m_sheet);
    QVERIFY(r);
    r->measuring().setTool(Tool::Area);
    const double scale = r->view()->scaleFactor();
    const QPointF at(200, 200);
    // An angle delta of 120 is one wheel notch away from the user.
    QWheelEvent wheel(at, r->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(r->viewport(), &wheel);
    QTRY_VERIFY(r->view()->scaleFactor() > scale);
    // Zooming leaves the active tool unchanged.
    QCOMPARE(r->measuring().tool(), Tool::Area);
}

void TestMeasuring::measurementsFollowZoomAtConstantWidth() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    const QList<QPointF> corners = Fx::rectangleCorners();
    QVERIFY(r->clickAt(corners[0]));
    QVERIFY(r->clickAt(corners[3]));
    m.setTool(Tool::None);
    // How many pixels wide the red line is across, a little left of its label:
    // over grey paper or lines the pen adds (red − green) in proportion to
    // how much of a pixel it covers.
    const auto redWidth = [&]() {
        const QPoint a = r->onScreen(corners[0]);
        const QPoint b = r->onScreen(corners[3]);
        // The column is 20 pixels left of the line's middle.
        const int x = (a.x() + b.x()) / 2 - 20;
        const QImage image = r->viewport()->grab().toImage();
        double coverage = 0;
        // A 21-pixel column is centred on the first corner's height.
        for (int y = a.y() - 10; y <= a.y() + 10; ++y) {
            // grab returns device pixels, so logical coordinates are scaled by the device pixel
            // ratio.
            const QColor c = image.pixelColor(x * image.devicePixelRatio(), y * image.devicePixelRatio());
            coverage += std::max(0, c.red() - c.green()) / double(214 - 40);
        }
        return coverage;
    };
    const double atFit = redWidth();
    // At fit the line covers about two pixels.
    QVERIFY2(atFit > 1.5 && atFit < 2.5, qPrintable(QString::number(atFit)));
    const QPoint before = r->onScreen(corners[3]);
    r->view()->setAutoScales(false);
    // The page is drawn 2.5 times larger, while the line's width on screen must stay the same.
    r->view()->setScaleFactor(r->view()->scaleFactor() * 2.5);
    QTRY_VERIFY(r->onScreen(corners[3]) != before);
    m.showMeasurement(0); // in the middle of the view
    QVERIFY(r->viewport()->rect().contains(r->onScreen(corners[0])));
    const double zoomed = redWidth(); // the same width on screen, where the line is drawn now
    // The zoomed width must be within 0.3 pixels of the width at fit.
    QVERIFY2(std::abs(zoomed - atFit) < 0.3, qPrintable(QStringLiteral("%1 → %2").arg(atFit).arg(zoomed)));
}

void TestMeasuring::panelSelectsAndDeletes() {
    auto r = open(m_sheet);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    QVERIFY(r->clickAt(Fx::detailLine().first));
    QVERIFY(r->clickAt(Fx::detailLine().second));
    QVERIFY(r->clickAt(Fx::rectangleCorners()[0]));
    QVERIFY(r->clickAt(Fx::rectangleCorners()[3]));
    PDFMeasurePanel* panel = r->panel();
    QCOMPARE(panel->list()->count(), 2);
    // Zoomed in, selecting a row brings its measurement to the middle.
    r->view()->setAutoScales(false);
    r->view()->setScaleFactor(2.0);
    // The test waits until the zoom makes the page scrollable far enough for centring to show.
    QTRY_VERIFY(r->view()->horizontalScrollBar()->maximum() > 1000);
    QApplication::processEvents();

    // Row 0 is the detail line, the first measurement added.
    panel->list()->setCurrentRow(0);

    QCOMPARE(m.selectedMeasurement(), 0);
    const QPointF middle = (r->onScreen(Fx::detailLine().first) + r->onScreen(Fx::detailLine().second)) / 2.0;
    const QPointF centre = QRectF(r->viewport()->rect()).center();
    // Its midpoint must be within 3 pixels of the viewport centre.
    QVERIFY2(QLineF(middle, centre).length() < 3, qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(middle.x()).arg(middle.y()).arg(centre.x()).arg(centre.y())));
    panel->list()->setFocus();
    // Delete in the focused list removes the selected row from the panel and from PDFMeasuring.
    QTest::keyClick(panel->list(), Qt::Key_Delete);
    QCOMPARE(m.measurements().count(), 1);
    QCOMPARE(panel->list()->count(), 1);
    QTRY_COMPARE(m.measurements().at(0).valueText, QStringLiteral("8.41 m")); // once the page's scale is read
}

void TestMeasuring::anotherFileClearsAReloadKeeps() {
    const QString path = m_env.filePath(QStringLiteral("reloaded.pdf"));
    QVERIFY(Fx::writeSheet(path));
    auto r = open(path);
    QVERIFY(r);
    PDFMeasuring& m = r->measuring();
    m.setTool(Tool::Distance);
    QVERIFY(r->clickAt(Fx::detailLine().first));
    QVERIFY(r->clickAt(Fx::detailLine().second));
    QCOMPARE(m.measurements().count(), 1);

    QSignalSpy reloaded(&r->model(), &PDFViewerModel::documentReloaded);
    // Reloading the same file keeps the measurement.
    r->model().reloadDocument();
    QTRY_COMPARE(reloaded.count(), 1);
    QCOMPARE(m.measurements().count(), 1);

    const QString other = m_env.filePath(QStringLiteral("other.pdf"));
    // This writes a one-page Letter document with a single line of text.
    QVERIFY(PdfFixtures::writeDocument(other, {PdfFixtures::PageSpec{PdfFixtures::kLetter, {{QStringLiteral("x")}}}}));
    // The file opens in the same window; waiting on fileURL confirms the switch.
    r->facade->openDocument(QUrl::fromLocalFile(other));
    QTRY_COMPARE(r->model().fileURL(), QUrl::fromLocalFile(other));
    // Another file clears the measurements, the panel rows and the live value.
    QCOMPARE(m.measurements().count(), 0);
    QCOMPARE(r->panel()->list()->count(), 0);
    QCOMPARE(m.valueText(), QString());
}

QTEST_MAIN(TestMeasuring)
#include "tst_measuring.moc"
