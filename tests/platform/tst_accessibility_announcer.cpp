// The live-region announcer: each announcement sets the accessible name of a
// label to its text (the bridge turns that into a name change on the bus), in
// the active window, and also when no window of the application is active (it
// then speaks from its home widget's window, else from the window it used
// last). The events themselves are checked over AT-SPI in tests/atspi: the
// offscreen platform has no accessibility bridge.

#include "platform/AccessibilityAnnouncer.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {
QLabel* liveRegionOf(QWidget& window) {
    return window.findChild<QLabel*>(QStringLiteral("pdf-accessibility-live-region"), Qt::FindDirectChildrenOnly);
}
} // namespace

class TstAccessibilityAnnouncer : public QObject {
    Q_OBJECT

private slots:
    void speaksInTheActiveWindow() {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LiveRegionAccessibilityAnnouncer announcer;
        announcer.announce(QStringLiteral("已恢复全部默认快捷键。"), AccessibilityAnnouncer::mediumPriority);
        QLabel* label = liveRegionOf(window);
        QVERIFY(label);
        QCOMPARE(label->accessibleName(), QStringLiteral("已恢复全部默认快捷键。"));
    }

    void speaksWhenNoWindowIsActive() {
        QWidget home;
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());

        LiveRegionAccessibilityAnnouncer homeless;
        homeless.announce(QStringLiteral("无处可说。"), AccessibilityAnnouncer::mediumPriority);
        QVERIFY(!liveRegionOf(home)); // no window it could belong to: nothing, and no crash

        LiveRegionAccessibilityAnnouncer announcer;
        announcer.setHome(&home);
        announcer.announce(QStringLiteral("已取消录制。"), AccessibilityAnnouncer::mediumPriority);
        QLabel* label = liveRegionOf(home);
        QVERIFY(label);
        QCOMPARE(label->accessibleName(), QStringLiteral("已取消录制。"));

        // Once it has spoken from a window, it keeps that window without a home.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        LiveRegionAccessibilityAnnouncer wanderer;
        wanderer.announce(QStringLiteral("一。"), AccessibilityAnnouncer::mediumPriority);
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());
        wanderer.announce(QStringLiteral("二。"), AccessibilityAnnouncer::mediumPriority);
        QCOMPARE(liveRegionOf(other)->accessibleName(), QStringLiteral("二。"));
    }
};

QTEST_MAIN(TstAccessibilityAnnouncer)
#include "tst_accessibility_announcer.moc"
