// The live-region announcer: each announcement is a name change of a label
// that carries the text, in the active window, and also when no window of the
// application is active (it then speaks from its home widget's window, else
// from the window it used last).

#include "platform/AccessibilityAnnouncer.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QtTest>

namespace {
struct Heard {
    QAccessible::Event type;
    QString name;
    QObject* object;
};
QList<Heard>* g_heard = nullptr;
} // namespace

class TstAccessibilityAnnouncer : public QObject {
    Q_OBJECT

private slots:
    void init() {
        g_heard = &m_heard;
        m_heard.clear();
        m_wasActive = QAccessible::isActive();
        QAccessible::setActive(true);
        m_previous = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (g_heard && event->type() == QAccessible::NameChanged && event->object() &&
                event->object()->isWidgetType())
                g_heard->append({event->type(), static_cast<QWidget*>(event->object())->accessibleName(),
                                 event->object()});
        });
    }
    void cleanup() {
        QAccessible::installUpdateHandler(m_previous);
        QAccessible::setActive(m_wasActive);
        g_heard = nullptr;
    }

    void speaksInTheActiveWindow() {
        QWidget window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        LiveRegionAccessibilityAnnouncer announcer;
        announcer.announce(QStringLiteral("已恢复全部默认快捷键。"), AccessibilityAnnouncer::mediumPriority);
        QVERIFY(!m_heard.isEmpty());
        QCOMPARE(m_heard.last().name, QStringLiteral("已恢复全部默认快捷键。"));
        QCOMPARE(static_cast<QWidget*>(m_heard.last().object)->window(), &window);
    }

    void speaksWhenNoWindowIsActive() {
        QWidget home;
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!QApplication::activeWindow());

        LiveRegionAccessibilityAnnouncer homeless;
        homeless.announce(QStringLiteral("无处可说。"), AccessibilityAnnouncer::mediumPriority);
        QVERIFY(m_heard.isEmpty()); // no window it could belong to: nothing, and no crash

        LiveRegionAccessibilityAnnouncer announcer;
        announcer.setHome(&home);
        announcer.announce(QStringLiteral("已取消录制。"), AccessibilityAnnouncer::mediumPriority);
        QVERIFY(!m_heard.isEmpty());
        QCOMPARE(m_heard.last().name, QStringLiteral("已取消录制。"));
        auto* label = qobject_cast<QLabel*>(m_heard.last().object);
        QVERIFY(label);
        QCOMPARE(label->window(), &home);
        QCOMPARE(label->accessibleName(), QStringLiteral("已取消录制。"));

        // The same text again is heard again (a second cancellation).
        const qsizetype heard = m_heard.size();
        announcer.announce(QStringLiteral("已取消录制。"), AccessibilityAnnouncer::mediumPriority);
        QCOMPARE(m_heard.size(), heard + 1);
        QCOMPARE(m_heard.last().object, label);
    }

private:
    QList<Heard> m_heard;
    bool m_wasActive = false;
    QAccessible::UpdateHandler m_previous = nullptr;
};

QTEST_MAIN(TstAccessibilityAnnouncer)
#include "tst_accessibility_announcer.moc"
