/*
 * Tests BlueprintPDFView, which makeConfigured builds with scale limits 0.1 to 8, continuous
 * single-page display and an open-hand cursor. Zoom is exponential: each wheel notch multiplies
 * the scale by exp(0.045), each precise unit by exp(0.003), and a pinch by exp(0.35 ×
 * magnification). The result is clamped to the limits and auto-scaling is switched off. A scroll
 * event monitor exists only while the view has a parent or is shown. It zooms on vertical mouse
 * wheels over the view and leaves horizontal, touchpad, toolbar and other-window scrolling alone,
 * except that Alt turns a vertical touchpad scroll into a precise zoom. A primary-button drag pans
 * the clip view opposite to the pointer under an app-wide closed-hand cursor, and each tested way
 * of losing the release ends the pan and restores the cursor.
 */
#include "PdfFixtures.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>
#include <cmath>
#include <memory>

// A window with a toolbar strip above the drawing view, as the viewer has.
struct ViewerWindow {
    // Declared first, so it is destroyed last; the layout makes it the parent, and so the owner,
    // of toolbar and view.
    QWidget window;
    QWidget* toolbar = nullptr;
    BlueprintPDFView* view = nullptr;

    ViewerWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        toolbar = new QWidget;
        // The fixed 40-pixel strip gives tests a sibling of the view in the same window to send
        // wheels over.
        toolbar->setFixedHeight(40);
        layout->addWidget(toolbar);
        // release() passes ownership to the window through the layout, so no unique_ptr deletes
        // the view a second time.
        view = BlueprintPDFView::makeConfigured().release();
        layout->addWidget(view);
        // With zero margins and spacing, 800 by 600 leaves the view 560 pixels of height below the
        // strip.
        window.resize(800, 600);
        window.show();
    }
};

class TstBlueprintPdfView : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void configurationOfAFreshView();
    void scrollZoomFollowsTheGains_data();
    void scrollZoomFollowsTheGains();
    void scrollZoomStepsCancel();
    void wheelMonitorRules_data();
    void wheelMonitorRules();
    void wheelOverAnotherWindowIsLeftAlone();
    void monitorExistsExactlyWhileInAWindow();
    void monitorHoldsTheViewWeakly();
    void pinchZoomsWithItsGain_data();
    void pinchZoomsWithItsGain();
    void pinchWithoutDocumentDoesNothing();
    void primaryDragPansAndStopsAtEdges();
    void secondaryDragDoesNotPan();
    void touchpadWheelScrollsUnlessAlt_data();
    void touchpadWheelScrollsUnlessAlt();
    void panEndsWhenTheReleaseCannotCome_data();
    void panEndsWhenTheReleaseCannotCome();
    void backgroundFollowsPalette();

private:
    std::shared_ptr<PdfDocument> loadPages(int count, QSizeF size = PdfFixtures::kA4);
    // Shared by all tests, so a fixture PDF written once is reused by later tests.
    QTemporaryDir m_dir;
};

void TstBlueprintPdfView::initTestCase() {
    QVERIFY(m_dir.isValid());
}

std::shared_ptr<PdfDocument> TstBlueprintPdfView::loadPages(int count, QSizeF size) {
    // The file name encodes the page count and page size, so each combination is written once and
    // found by QFile::exists on later calls.
    const QString path =
        m_dir.filePath(QStringLiteral("pages-%1-%2x%3.pdf").arg(count).arg(size.width()).arg(size.height()));
    // If the fixture cannot be written, the caller gets nullptr.
    if (!QFile::exists(path) && !PdfFixtures::writeManyPages(path, count, size))
        return nullptr;
    return PdfDocument::load(path).document;
}

// Builds a wheel with no scroll phase and no inversion, and sends it straight to receiver,
// skipping window-level dispatch. The global position is taken from the receiver's own mapping.
static void sendWheel(QWidget* receiver, QPointF localPos, QPoint angleDelta, QPoint pixelDelta = {},
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWheelEvent event(localPos, receiver->mapToGlobal(localPos), pixelDelta, angleDelta, Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(receiver, &event);
}

// Mouse events carry no keyboard modifiers; button is the one that changed and buttons the set
// held afterwards.
static void sendMouse(QWidget* receiver, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, receiver->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

void TstBlueprintPdfView::configurationOfAFreshView() {
    const auto view = BlueprintPDFView::makeConfigured();
    QCOMPARE(view->minScaleFactor(), 0.1);
    QCOMPARE(view->maxScaleFactor(), 8.0);
    QVERIFY(view->autoScales());
    QCOMPARE(view->displayMode(), PdfDisplayMode::SinglePageContinuous);
    // The integer checks pin the numeric values of the display mode (1) and direction (0).
    QCOMPARE(int(view->displayMode()), 1);
    QCOMPARE(int(view->displayDirection()), 0);
    QVERIFY(view->displaysPageBreaks());
    QCOMPARE(view->pageBreakMargins(), QMarginsF(12, 12, 12, 12));
    QCOMPARE(view->backgroundColor(), view->palette().color(QPalette::Active, QPalette::Window));
    QVERIFY(!view->document());
    // The open hand shows while idle; the closed hand appears only as an override during a pan.
    QCOMPARE(view->viewport()->cursor().shape(), Qt::OpenHandCursor);
    QVERIFY(!view->hasScrollEventMonitor()); // not in a window yet
}

void TstBlueprintPdfView::scrollZoomFollowsTheGains_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("delta");
    QTest::addColumn<bool>("precise");
    QTest::addColumn<double>("expected");
    // One notch (delta 1) gives exp(0.045) ≈ 1.046; a precise delta of 10 gives exp(10 × 0.003) =
    // exp(0.03).
    QTest::newRow("one notch up") << 1.0 << 1.0 << false << std::exp(0.045);
    QTest::newRow("one notch down") << 1.0 << -1.0 << false << std::exp(-0.045);
    QTest::newRow("precise") << 1.0 << 10.0 << true << std::exp(0.03);
    // A zero delta leaves the scale at 2.0 and emits no scaleChanged.
    QTest::newRow("zero delta") << 2.0 << 0.0 << false << 2.0;
    // At a limit the scale stays put and no signal is emitted, yet the test below still requires
    // auto-scaling to be off.
    QTest::newRow("upper limit") << 8.0 << 1.0 << false << 8.0;
    // 7.9 × exp(5 × 0.045) ≈ 9.89 clamps to 8, and 0.11 × exp(-100 × 0.003) ≈ 0.081 clamps to 0.1.
    QTest::newRow("beyond upper limit") << 7.9 << 5.0 << false << 8.0;
    QTest::newRow("lower limit") << 0.1 << -1.0 << false << 0.1;
    QTest::newRow("beyond lower limit") << 0.11 << -100.0 << true << 0.1;
}

void TstBlueprintPdfView::scrollZoomFollowsTheGains() {
    QFETCH(double, start);
    QFETCH(double, delta);
    QFETCH(bool, precise);
    QFETCH(double, expected);
    const auto view = BlueprintPDFView::makeConfigured();
    view->setScaleFactor(start);
    // The spy is created after setScaleFactor, so only the zoom's own emission is counted.
    QSignalSpy scaleSpy(view.get(), &PdfView::scaleChanged);
    const double result = view->applyScrollZoom(delta, precise);
    QVERIFY(!view->autoScales());
    QVERIFY(qAbs(result - expected) < 1e-12);
    QVERIFY(qAbs(view->scaleFactor() - expected) < 1e-12);
    // Exactly one emission when the scale moved, and none when it stayed the same.
    QCOMPARE(scaleSpy.count(), start == expected ? 0 : 1);
}

void TstBlueprintPdfView::scrollZoomStepsCancel() {
    const auto view = BlueprintPDFView::makeConfigured();
    view->setScaleFactor(1.0);
    // Each step multiplies by exp of the step, so opposite steps cancel exactly: 1.046027859908717
    // is exp(0.045), and one notch down returns to 1.0.
    QVERIFY(qAbs(view->applyScrollZoom(1, false) - 1.046027859908717) < 1e-12);
    QVERIFY(qAbs(view->applyScrollZoom(-1, false) - 1.0) < 1e-12);
}

void TstBlueprintPdfView::wheelMonitorRules_data() {
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<bool>("overToolbar");
    QTest::addColumn<double>("expected"); // scale after the event, from 1.0
    // An angle delta of 120 is one notch; 60 is half a notch and gives exp(0.0225).
    QTest::newRow("notch up zooms in") << QPoint(0, 120) << QPoint() << false << false << std::exp(0.045);
    QTest::newRow("notch down zooms out")
        << QPoint(0, -120) << QPoint() << false << false << std::exp(-0.045);
    QTest::newRow("half notch") << QPoint(0, 60) << QPoint() << false << false << std::exp(0.0225);
    // Zooming needs the vertical component to be at least as large as the horizontal one: (120,
    // 60) scrolls, while (120, 120) zooms.
    QTest::newRow("horizontal scrolls") << QPoint(120, 0) << QPoint() << false << false << 1.0;
    QTest::newRow("mostly horizontal scrolls") << QPoint(120, 60) << QPoint() << false << false << 1.0;
    QTest::newRow("diagonal zooms") << QPoint(120, 120) << QPoint() << false << false << std::exp(0.045);
    // A nonzero pixel delta marks a trackpad, which scrolls. With Alt it zooms by the pixels
    // instead: 10 × 0.003 gives exp(0.03).
    QTest::newRow("trackpad scrolls") << QPoint(0, 30) << QPoint(0, 10) << false << false << 1.0;
    QTest::newRow("trackpad with Alt zooms")
        << QPoint(0, 30) << QPoint(0, 10) << true << false << std::exp(0.03);
    // The pixel delta (10, 2) is mostly sideways, so it scrolls even with Alt held.
    QTest::newRow("trackpad sideways with Alt scrolls")
        << QPoint(30, 0) << QPoint(10, 2) << true << false << 1.0;
    // Over the toolbar the view is not under the pointer, so the wheel does not zoom.
    QTest::newRow("over the toolbar") << QPoint(0, 120) << QPoint() << false << true << 1.0;
}

void TstBlueprintPdfView::wheelMonitorRules() {
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixel);
    QFETCH(bool, alt);
    QFETCH(bool, overToolbar);
    QFETCH(double, expected);
    ViewerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The window was shown, so the monitor is installed before any wheel arrives.
    QVERIFY(w.view->hasScrollEventMonitor());
    w.view->setScaleFactor(1.0);
    // The wheel goes to the centre of either the toolbar or the view's viewport.
    QWidget* receiver = overToolbar ? w.toolbar : w.view->viewport();
    sendWheel(receiver, QPointF(receiver->width() / 2.0, receiver->height() / 2.0), angle, pixel,
              alt ? Qt::AltModifier : Qt::NoModifier);
    QVERIFY2(qAbs(w.view->scaleFactor() - expected) < 1e-12,
             qPrintable(QString::number(w.view->scaleFactor())));
}

void TstBlueprintPdfView::wheelOverAnotherWindowIsLeftAlone() {
    ViewerWindow w;
    QWidget other;
    other.resize(300, 300);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    w.view->setScaleFactor(1.0);
    // Positioned so its global point even lies over the view: the window decides.
    const QPointF local = other.mapFromGlobal(w.view->mapToGlobal(QPoint(50, 50)));
    sendWheel(&other, local, QPoint(0, 120));
    QCOMPARE(w.view->scaleFactor(), 1.0);
    // The same wheel sent to the viewport does zoom, so the first result was not caused by a
    // missing monitor.
    sendWheel(w.view->viewport(), QPointF(50, 50), QPoint(0, 120));
    QVERIFY(w.view->scaleFactor() > 1.0);
}

void TstBlueprintPdfView::monitorExistsExactlyWhileInAWindow() {
    auto view = BlueprintPDFView::makeConfigured();
    QVERIFY(!view->hasScrollEventMonitor());
    QWidget host;
    view->setParent(&host);
    // Gaining a parent installs the monitor even though nothing has been shown.
    QVERIFY(view->hasScrollEventMonitor());
    view->installScrollMonitorIfNeeded(); // never twice
    QVERIFY(view->hasScrollEventMonitor());
    view->setParent(nullptr);
    QVERIFY(!view->hasScrollEventMonitor());
    // As a shown top-level widget the view has the monitor; hiding it removes the monitor.
    view->show();
    QVERIFY(view->hasScrollEventMonitor());
    view->hide();
    QVERIFY(!view->hasScrollEventMonitor());
    view->setParent(&host);
    QVERIFY(view->hasScrollEventMonitor());
    view->setParent(nullptr);
    view.reset();
}

void TstBlueprintPdfView::monitorHoldsTheViewWeakly() {
    QWidget host;
    host.resize(400, 300);
    auto* view = BlueprintPDFView::makeConfigured().release();
    view->setParent(&host);
    // The view fills the host, so the wheel below lands where the view used to be.
    view->resize(400, 300);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    delete view; // removes its monitor
    // A wheel event after the view is gone passes through untouched.
    sendWheel(&host, QPointF(20, 20), QPoint(0, 120));
}

void TstBlueprintPdfView::pinchZoomsWithItsGain_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("magnification");
    QTest::addColumn<double>("expected");
    // The pinch gain is 0.35: magnification 1 gives exp(0.35), and -0.5 gives exp(-0.175).
    QTest::newRow("spread") << 1.0 << 1.0 << std::exp(0.35);
    QTest::newRow("pinch") << 1.0 << -0.5 << std::exp(-0.175);
    // 7 × exp(0.35) ≈ 9.93 clamps to 8, and 0.12 × exp(-0.7) ≈ 0.06 clamps to 0.1.
    QTest::newRow("clamped high") << 7.0 << 1.0 << 8.0;
    QTest::newRow("clamped low") << 0.12 << -2.0 << 0.1;
}

void TstBlueprintPdfView::pinchZoomsWithItsGain() {
    QFETCH(double, start);
    QFETCH(double, magnification);
    QFETCH(double, expected);
    ViewerWindow w;
    const auto document = loadPages(2);
    QVERIFY(document);
    w.view->setDocument(document);
    // Auto-scaling is requested before the start scale is set; the check below requires it to be
    // off after the pinch.
    w.view->setAutoScales(true);
    w.view->setScaleFactor(start);
    const QPointF local(100, 100);
    // A two-finger zoom gesture carrying the magnification as its value, delivered to the viewport
    // at (100, 100).
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, local,
                              local, w.view->viewport()->mapToGlobal(local), magnification, QPointF(), 1);
    QApplication::sendEvent(w.view->viewport(), &pinch);
    QVERIFY(!w.view->autoScales());
    QVERIFY2(qAbs(w.view->scaleFactor() - expected) < 1e-12,
             qPrintable(QString::number(w.view->scaleFactor())));
}

void TstBlueprintPdfView::pinchWithoutDocumentDoesNothing() {
    ViewerWindow w;
    // Without a document, magnify returns false and leaves auto-scaling on, and a pan translation
    // yields no origin.
    QVERIFY(!w.view->magnify(1.0));
    QVERIFY(w.view->autoScales()); // left alone without a document
    QVERIFY(!w.view->applyPanTranslation(QPointF(10, 10)).has_value());
}

void TstBlueprintPdfView::primaryDragPansAndStopsAtEdges() {
    ViewerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const auto document = loadPages(5);
    QVERIFY(document);
    w.view->setDocument(document);
    w.view->setAutoScales(false);
    // At scale 2, five pages are larger than the viewport, so the origin (200, 600) below can be
    // reached and is checked to hold.
    w.view->setScaleFactor(2.0);
    PdfClipView* clip = w.view->scrollView()->contentView();
    w.view->scrollView()->contentView()->scrollToPoint(QPointF(200, 600));
    const QPointF start = clip->bounds().topLeft();
    QCOMPARE(start, QPointF(200, 600));

    QWidget* port = w.view->viewport();
    // Pressing alone does not pan; the pan and the override cursor begin with the first move.
    sendMouse(port, QEvent::MouseButtonPress, QPointF(300, 300), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!QGuiApplication::overrideCursor()); // nothing moved yet
    // The pointer moves (-30, -40) from the press, so the view scrolls by (30, 40). The vertical
    // scroll bar follows the clip's y: 600 + 40 = 640.
    sendMouse(port, QEvent::MouseMove, QPointF(270, 260), Qt::NoButton, Qt::LeftButton);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    QVERIFY(w.view->isPanning());
    // The drawing follows the pointer: moving it up-left scrolls down-right.
    QCOMPARE(clip->bounds().topLeft(), start + QPointF(30, 40));
    QCOMPARE(w.view->verticalScrollBar()->value(), 640);
    // Offsets are measured from the press point, not from the last move: (280, 250) is (-20, -50)
    // from (300, 300), giving start + (20, 50).
    sendMouse(port, QEvent::MouseMove, QPointF(280, 250), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(clip->bounds().topLeft(), start + QPointF(20, 50));
    // Far beyond the top-left edge: stops at the edge.
    sendMouse(port, QEvent::MouseMove, QPointF(5000, 50000), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(clip->bounds().topLeft(), QPointF(0, 0));
    // Release ends the pan and removes the override; the viewport cursor returns to the open hand.
    sendMouse(port, QEvent::MouseButtonRelease, QPointF(5000, 50000), Qt::LeftButton, Qt::NoButton);
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!w.view->isPanning());
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);

    // And the far edge.
    const auto end = w.view->applyPanTranslation(QPointF(-1e7, -1e7));
    QVERIFY(end.has_value());
    const QSizeF canvas = w.view->documentView()->bounds().size();
    QCOMPARE(*end,
             QPointF(canvas.width() - clip->bounds().width(), canvas.height() - clip->bounds().height()));
}

void TstBlueprintPdfView::secondaryDragDoesNotPan() {
    ViewerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const auto document = loadPages(5);
    QVERIFY(document);
    w.view->setDocument(document);
    w.view->setScaleFactor(2.0);
    PdfClipView* clip = w.view->scrollView()->contentView();
    clip->scrollToPoint(QPointF(100, 300));
    const QPointF start = clip->bounds().topLeft();
    QWidget* port = w.view->viewport();
    // A right-button press, move and release leave both the origin and the cursor untouched.
    sendMouse(port, QEvent::MouseButtonPress, QPointF(300, 300), Qt::RightButton, Qt::RightButton);
    sendMouse(port, QEvent::MouseMove, QPointF(200, 200), Qt::NoButton, Qt::RightButton);
    sendMouse(port, QEvent::MouseButtonRelease, QPointF(200, 200), Qt::RightButton, Qt::NoButton);
    QCOMPARE(clip->bounds().topLeft(), start);
    QVERIFY(!QGuiApplication::overrideCursor());
}

// Wheel events enter at the window, as the X11 plugin hands them over, with
// the device it names, and find their widget the usual way: a libinput
// touchpad scroll carries angle deltas only, no pixel delta and no phase.
void TstBlueprintPdfView::touchpadWheelScrollsUnlessAlt_data() {
    QTest::addColumn<bool>("touchpad");
    QTest::addColumn<int>("phase");
    QTest::addColumn<QPoint>("angle");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("alt");
    QTest::addColumn<double>("expected"); // scale after the event, from 1.0; 1.0 = scrolled instead
    // 24 angle units are 3 pixels (120 units = 15 pixels) at the precise gain 0.003.
    QTest::newRow("touchpad, angle only: scrolls") << true << int(Qt::NoScrollPhase) << QPoint(0, -24)
                                                   << QPoint() << false << 1.0;
    // With Alt, 24 angle units become 3 pixels, giving exp(0.009).
    QTest::newRow("touchpad, angle only, Alt: precise zoom")
        << true << int(Qt::NoScrollPhase) << QPoint(0, 24) << QPoint() << true << std::exp(3 * 0.003);
    // A full notch's worth from a touchpad is -15 pixels, giving exp(-0.045).
    QTest::newRow("touchpad, a whole notch's worth, Alt: precise zoom")
        << true << int(Qt::NoScrollPhase) << QPoint(0, -120) << QPoint() << true << std::exp(-15 * 0.003);
    QTest::newRow("touchpad with pixels: scrolls")
        << true << int(Qt::ScrollUpdate) << QPoint(0, -24) << QPoint(0, -5) << false << 1.0;
    // With a pixel delta, Alt zooms by the 5 pixels, exp(0.015), and ignores the angle delta.
    QTest::newRow("touchpad with pixels, Alt: zooms by the pixels")
        << true << int(Qt::ScrollUpdate) << QPoint(0, 24) << QPoint(0, 5) << true << std::exp(5 * 0.003);
    // A scroll phase on a mouse device is still treated as touchpad scrolling and does not zoom.
    QTest::newRow("a scroll phase alone: scrolls")
        << false << int(Qt::ScrollUpdate) << QPoint(0, -24) << QPoint() << false << 1.0;
    QTest::newRow("mouse wheel: zooms by lines")
        << false << int(Qt::NoScrollPhase) << QPoint(0, 120) << QPoint() << false << std::exp(0.045);
    // Alt does not change a mouse wheel: one notch down still gives exp(-0.045).
    QTest::newRow("mouse wheel with Alt: zooms by lines")
        << false << int(Qt::NoScrollPhase) << QPoint(0, -120) << QPoint() << true << std::exp(-0.045);
}

void TstBlueprintPdfView::touchpadWheelScrollsUnlessAlt() {
    QFETCH(bool, touchpad);
    QFETCH(int, phase);
    QFETCH(QPoint, angle);
    QFETCH(QPoint, pixel);
    QFETCH(bool, alt);
    QFETCH(double, expected);
    // Created once and shared by every row through the static; it is never deleted.
    static QPointingDevice* touchpadDevice = [] {
        return new QPointingDevice(QStringLiteral("test touchpad"), 4711, QInputDevice::DeviceType::TouchPad,
                                   QPointingDevice::PointerType::Finger,
                                   QInputDevice::Capability::Position | QInputDevice::Capability::Scroll, 2, 0);
    }();
    const QPointingDevice* device = touchpad ? touchpadDevice : QPointingDevice::primaryPointingDevice();
    // The primary device is checked to be a mouse, so the non-touchpad rows really test mouse
    // input.
    QCOMPARE(device->type(),
             touchpad ? QInputDevice::DeviceType::TouchPad : QInputDevice::DeviceType::Mouse);

    ViewerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.view->setDocument(loadPages(5));
    w.view->setAutoScales(false);
    w.view->setScaleFactor(1.0);
    // Starting at y 900 leaves room to scroll, and the final check needs the scroll bar to rise
    // above this value.
    w.view->scrollView()->contentView()->scrollToPoint(QPointF(0, 900));
    const int scrolledFrom = w.view->verticalScrollBar()->value();

    QWindow* window = w.window.windowHandle();
    // The point is given in window coordinates because the event is sent to the QWindow, which
    // routes it to the widget under it.
    const QPointF local = w.view->viewport()->mapTo(&w.window, QPointF(200, 200));
    // Passing the device lets the view tell a touchpad from a mouse from the event alone.
    QWheelEvent wheel(local, window->mapToGlobal(local), pixel, angle, Qt::NoButton,
                      alt ? Qt::AltModifier : Qt::NoModifier, Qt::ScrollPhase(phase), false,
                      Qt::MouseEventNotSynthesized, device);
    QApplication::sendEvent(window, &wheel);

    QVERIFY2(qAbs(w.view->scaleFactor() - expected) < 1e-12,
             qPrintable(QString::number(w.view->scaleFactor(), 'g', 15)));
    // Rows that expect 1.0 scrolled instead of zooming, so the drawing must have moved down.
    if (expected == 1.0)
        QVERIFY2(w.view->verticalScrollBar()->value() > scrolledFrom, "the drawing scrolled down");
}

// The closed hand is app-wide: whichever way a drag ends without its release
// reaching the view, the cursor is restored and the pan is over.
void TstBlueprintPdfView::panEndsWhenTheReleaseCannotCome_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("view hidden") << QStringLiteral("hide");
    QTest::newRow("window hidden") << QStringLiteral("hide window");
    QTest::newRow("window deactivated") << QStringLiteral("deactivate");
    QTest::newRow("another window activated") << QStringLiteral("activate other");
    QTest::newRow("grab lost") << QStringLiteral("ungrab");
    QTest::newRow("a popup takes focus") << QStringLiteral("popup");
    QTest::newRow("a move without the button") << QStringLiteral("move");
}

void TstBlueprintPdfView::panEndsWhenTheReleaseCannotCome() {
    QFETCH(QString, how);
    ViewerWindow w;
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The window is made active, so deactivating it or activating another window are real changes
    // of state.
    w.window.activateWindow();
    QTRY_VERIFY(w.window.isActiveWindow());
    w.view->setDocument(loadPages(5));
    w.view->setAutoScales(false);
    w.view->setScaleFactor(2.0);
    QWidget* port = w.view->viewport();
    sendMouse(port, QEvent::MouseButtonPress, QPointF(300, 300), Qt::LeftButton, Qt::LeftButton);
    // After this first move the pan is under way and the override cursor is set.
    sendMouse(port, QEvent::MouseMove, QPointF(280, 280), Qt::NoButton, Qt::LeftButton);
    QVERIFY(w.view->isPanning());
    QVERIFY(QGuiApplication::overrideCursor());

    // Declared outside the branches, so the window activated in one of them lives through the QTRY
    // checks below.
    QWidget other;
    if (how == QLatin1String("hide")) {
        w.view->hide();
    } else if (how == QLatin1String("hide window")) {
        w.window.hide();
    } else if (how == QLatin1String("deactivate")) {
        // Deactivation and the popup focus loss are sent to the view itself; the ungrab goes to
        // the viewport.
        QEvent deactivate(QEvent::WindowDeactivate);
        QApplication::sendEvent(w.view, &deactivate);
    } else if (how == QLatin1String("activate other")) {
        other.resize(200, 200);
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
    } else if (how == QLatin1String("ungrab")) {
        QEvent ungrab(QEvent::UngrabMouse);
        QApplication::sendEvent(port, &ungrab);
    } else if (how == QLatin1String("popup")) {
        QFocusEvent focusOut(QEvent::FocusOut, Qt::PopupFocusReason);
        QApplication::sendEvent(w.view, &focusOut);
    } else {
        // A move that reports no buttons held means the release was missed.
        sendMouse(port, QEvent::MouseMove, QPointF(250, 250), Qt::NoButton, Qt::NoButton);
    }
    // QTRY is used because hiding and activation changes arrive through the event loop.
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(!w.view->isPanning());
    // A later move with the button held does not pan again without a new press.
    const QPointF origin = w.view->scrollView()->contentView()->bounds().topLeft();
    sendMouse(port, QEvent::MouseMove, QPointF(200, 200), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w.view->scrollView()->contentView()->bounds().topLeft(), origin);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TstBlueprintPdfView::backgroundFollowsPalette() {
    ViewerWindow w;
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    QApplication::setPalette(dark);
    // Palette changes reach the view through events, so the colour is polled with QTRY_COMPARE.
    QTRY_COMPARE(w.view->backgroundColor(), QColor(30, 30, 32));
    QApplication::setPalette(original);
    QTRY_COMPARE(w.view->backgroundColor(), original.color(QPalette::Active, QPalette::Window));
    // A view made after closing a document has the configuration again.
    const auto fresh = BlueprintPDFView::makeConfigured();
    QVERIFY(fresh->autoScales());
    QCOMPARE(fresh->pageBreakMargins(), QMarginsF(12, 12, 12, 12));
    QCOMPARE(fresh->backgroundColor(), original.color(QPalette::Active, QPalette::Window));
}

QTEST_MAIN(TstBlueprintPdfView)
#include "tst_blueprint_pdf_view.moc"
