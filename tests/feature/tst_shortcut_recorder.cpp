/*
 * Tests the shortcut recorder button on its own. The fixture builds one window holding a button
 * made by PDFShortcutRecorder and a line edit, with recording doubles for the announcer and the
 * system alert, and lists that catch feedback text and recorded shortcuts. Each slot starts
 * recording with a real click through start(), then feeds key events directly or through QTest. It
 * checks the callbacks, the button's text, palette and accessibility strings, the announcements
 * and the beep count. Recording can end by a recorded key, Escape, an unsupported key, focus loss,
 * deactivation, closing, dismantle or deletion, and each test checks which of these report
 * feedback.
 */
#include "CountingSystemAlert.h"
#include "RecordingAccessibilityAnnouncer.h"
#include "feature/shortcuts/PDFShortcutRecorder.h"
#include "feature/shortcuts/PDFViewerAccessibilityAnnouncer.h"
#include "feature/ui/PDFPalette.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using M = PDFViewerShortcutModifiers;

namespace {
// Wraps a single UTF-16 code unit in a QString so that expected key characters with no printable
// literal can be written in the data rows.
QString ch(char16_t c) {
    return QString(QChar(c));
}
} // namespace

// One window with a recorder button and a line edit, as the settings view has.
struct RecorderFixture {
    // Collects every announced message with its priority; start() clears it so that tests see only
    // what follows the recording prompt.
    RecordingAccessibilityAnnouncer announcer;
    // Counts beeps; the only case expected to beep is a key that has no character.
    CountingSystemAlert alert;
    // Declared after announcer and alert, so it is destroyed before them, and the button it owns
    // never outlives the objects it was given by reference.
    QWidget window;
    QLineEdit* other = nullptr;
    PDFShortcutRecorderButton* button = nullptr;
    // Receives each shortcut passed to the recorder's second callback, in order.
    QList<PDFViewerShortcut> shortcuts;
    // Receives each message passed to the recorder's first callback, such as the cancellation or
    // unsupported-key text.
    QStringList feedback;

    RecorderFixture() {
        auto* layout = new QVBoxLayout(&window);
        // Arguments are the current display text, the command name, the feedback callback and the
        // recorded-shortcut callback. Both lambdas capture this, so the fixture must outlive the
        // button. Only the button returned by make is kept; the recorder value itself is local.
        PDFShortcutRecorder recorder{QStringLiteral("Alt+="), QStringLiteral("放大"),
                                     [this](const QString& m) { feedback.append(m); },
                                     [this](const PDFViewerShortcut& s) { shortcuts.append(s); }};
        // The button is parented to window, so the window's destruction deletes it.
        button = recorder.make(announcer, alert, &window);
        other = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(other);
        window.show();
        // Only asks for activation; start() and the tests wait for it, because it may complete
        // later.
        QApplication::setActiveWindow(&window);
    }
    // Waits for activation, clicks to begin recording, then drops the recording prompt from the
    // announcer. It returns false if the window never became active or the click did not start
    // recording, so QVERIFY(f.start()) stops the test early.
    bool start() {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        announcer.clear();
        return button->isRecordingShortcut();
    }
    // Sends one KeyPress straight to the button with no release and no separate modifier presses,
    // unlike QTest::keyClick; repeat marks the event as auto-repeat.
    void press(int key, Qt::KeyboardModifiers modifiers, const QString& text = QString(),
               bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text, repeat);
        QApplication::sendEvent(button, &event);
    }
};

class TestShortcutRecorder : public QObject {
    Q_OBJECT
private slots:
    // When idle, the button text and the accessibility value are both the current combination. The
    // accessible name is the command name with a suffix, and the font is fixed-pitch demibold.
    void idleAppearanceAndAccessibility() {
        RecorderFixture f;
        QCOMPARE(f.button->text(), QStringLiteral("Alt+="));
        QCOMPARE(f.button->accessibleName(), QStringLiteral("放大快捷键"));
        QCOMPARE(f.button->accessibleDescription(), QStringLiteral("点击后按新的组合键，按 Esc 取消"));
        QCOMPARE(f.button->accessibilityValue(), QStringLiteral("Alt+="));
        QVERIFY(f.button->font().fixedPitch());
        QCOMPARE(f.button->font().weight(), QFont::DemiBold);
    }

    // What a screen reader gets over the bridge: the command as the name, the
    // current combination before the help in the description, the recording
    // state while recording; Press starts recording. (That the changes go out
    // as events on the bus is checked over AT-SPI in tests/atspi: the offscreen
    // platform has no accessibility bridge to deliver them.)
    void accessibleInterfaceCarriesTheValue() {
        RecorderFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        const QString help = QStringLiteral("点击后按新的组合键，按 Esc 取消");
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("放大快捷键"));
        QCOMPARE(iface->text(QAccessible::Description),
                 f.button->accessibilityValue() + QStringLiteral("，") + help);
        QCOMPARE(iface->text(QAccessible::Value), f.button->accessibilityValue());
        QVERIFY(iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

        // The accessibility press action starts recording just as a click does, and both
        // description and value then carry the recording prompt.
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(f.button->isRecordingShortcut());
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("正在录制，按 Esc 取消"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("正在录制，按 Esc 取消"));

        f.press(Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(iface->text(QAccessible::Description),
                 f.button->accessibilityValue() + QStringLiteral("，") + help);

        // Outside recording, display text takes effect at once: "Q" gives value "Q" and a
        // description beginning "Q，".
        f.button->setDisplayText(QStringLiteral("Q"));
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("Q"));
        QCOMPARE(iface->text(QAccessible::Description), QStringLiteral("Q，") + help);
    }

    void clickStartsRecording() {
        RecorderFixture f;
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        // A click gives the button focus, replaces its text with the prompt, tints ButtonText with
        // pdfAccent and posts one announcement at priority 50.
        QTest::mouseClick(f.button, Qt::LeftButton);
        QVERIFY(f.button->isRecordingShortcut());
        QCOMPARE(f.button->text(), QStringLiteral("请按新的组合键…"));
        QCOMPARE(f.button->palette().color(QPalette::ButtonText), pdfAccent(f.button->palette()));
        QCOMPARE(f.button->accessibilityValue(), QStringLiteral("正在录制，按 Esc 取消"));
        QVERIFY(f.button->hasFocus());
        QCOMPARE(f.announcer.messages(), QStringList{QStringLiteral("正在录制“放大”快捷键，按 Esc 取消。")});
        QCOMPARE(f.announcer.priorities(), QList<int>{50});
        // A second click changes nothing.
        f.button->beginRecordingAction();
        QCOMPARE(f.announcer.messages().size(), 1);
        // Display text pushed while recording does not replace the prompt.
        f.button->setDisplayText(QStringLiteral("Ctrl+Alt+="));
        QCOMPARE(f.button->text(), QStringLiteral("请按新的组合键…"));
    }

    // Each row gives a Qt key, its modifiers as an int, the event text and the shortcut the
    // callback must receive. The key character follows the Qt key, not the text: Shift+Ctrl with
    // Key_NumberSign and text "#" records "3", and F5 with text "x" records ch(0xF708). Home is
    // still handed to the owner rather than refused.
    void recordsKeyPresses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<PDFViewerShortcut>("expected");
        QTest::newRow("option [") << int(Qt::Key_BracketLeft) << int(Qt::AltModifier) << "["
                                  << PDFViewerShortcut(PDFViewerShortcutKey("["), M::option());
        QTest::newRow("shift command 3")
            << int(Qt::Key_NumberSign) << int(Qt::ShiftModifier | Qt::ControlModifier) << "#"
            << PDFViewerShortcut(PDFViewerShortcutKey("3"), M(12));
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << "x"
                            << PDFViewerShortcut(PDFViewerShortcutKey(ch(0xF708)), M());
        QTest::newRow("home, unsupported but handed on")
            << int(Qt::Key_Home) << int(Qt::AltModifier) << ""
            << PDFViewerShortcut(PDFViewerShortcutKey(ch(0xF729)), M::option());
    }
    // One press fires the callback exactly once and ends recording. The text goes back to the old
    // combination because only the owner pushes new text, and nothing is fed back or beeped.
    void recordsKeyPresses() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(PDFViewerShortcut, expected);
        RecorderFixture f;
        QVERIFY(f.start());
        f.press(key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(f.shortcuts, QList{expected});
        QVERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(f.button->text(), QStringLiteral("Alt+=")); // the owner pushes the new text
        QVERIFY(f.feedback.isEmpty());
        QCOMPARE(f.alert.beepCount(), 0);
    }

    // QTest presses the modifier keys one by one first, as X11 does.
    void recordsThroughTheWindowSystemPath() {
        RecorderFixture f;
        QVERIFY(f.start());
        // keyClick sends the Alt press as its own event before "[", so a lone modifier press must
        // keep recording going rather than be recorded.
        QTest::keyClick(f.button, Qt::Key_BracketLeft, Qt::AltModifier);
        QCOMPARE(f.shortcuts, QList{PDFViewerShortcut(PDFViewerShortcutKey("["), M::option())});
        QCOMPARE(f.alert.beepCount(), 0);
    }

    void tintEndsWithTheRecording() {
        RecorderFixture f;
        QPalette windowPalette = f.window.palette();
        // The colour is set on the window and inherited by the button, which checks that ending
        // the tint restores the inherited colour rather than a fixed one.
        windowPalette.setColor(QPalette::ButtonText, QColor(10, 20, 30));
        f.window.setPalette(windowPalette);
        QVERIFY(f.start());
        QCOMPARE(f.button->palette().color(QPalette::ButtonText), pdfAccent(f.button->palette()));
        f.press(Qt::Key_Escape, Qt::NoModifier);
        QCOMPARE(f.button->palette().color(QPalette::ButtonText), QColor(10, 20, 30));
        QCOMPARE(f.button->font().weight(), QFont::DemiBold);
        QCOMPARE(f.button->accessibilityValue(), QStringLiteral("Alt+="));
    }

    void escapeWithModifiersCancels() {
        RecorderFixture f;
        QVERIFY(f.start());
        // Escape cancels even with Alt and Shift held, so no Escape combination can be recorded;
        // the cancellation reaches both the feedback callback and the announcer.
        f.press(Qt::Key_Escape, Qt::AltModifier | Qt::ShiftModifier, "\x1b");
        QVERIFY(!f.button->isRecordingShortcut());
        QVERIFY(f.shortcuts.isEmpty());
        QCOMPARE(f.feedback, QStringList{QStringLiteral("已取消录制。")});
        QCOMPARE(f.announcer.messages(), QStringList{QStringLiteral("已取消录制。")});
    }

    void repeatWhileRecordingIsSwallowed() {
        RecorderFixture f;
        QVERIFY(f.start());
        // An auto-repeat press sent to the other widget in the same window is consumed while
        // recording. It neither records nor types, and `|| true` keeps the check independent of
        // what sendEvent returns.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier, "a", true);
        QVERIFY(QApplication::sendEvent(f.other, &repeat) || true);
        QVERIFY(f.button->isRecordingShortcut());
        QVERIFY(f.shortcuts.isEmpty());
        QVERIFY(f.other->text().isEmpty()); // consumed, not typed
        // The first non-repeat press afterwards still records, so swallowing the repeat did not
        // end recording.
        f.press(Qt::Key_A, Qt::AltModifier, "a");
        QCOMPARE(f.shortcuts, QList{PDFViewerShortcut(PDFViewerShortcutKey("a"), M::option())});
    }

    void keyWithoutCharacterBeeps() {
        RecorderFixture f;
        QVERIFY(f.start());
        // A dead key with no text is refused: one beep, recording ends, and the same
        // unsupported-key message goes to feedback and to the announcer.
        f.press(Qt::Key_Dead_Acute, Qt::NoModifier);
        QCOMPARE(f.alert.beepCount(), 1);
        QVERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(f.feedback, QStringList{QStringLiteral("这个按键暂不支持，请换一个组合。")});
        QCOMPARE(f.announcer.messages(), f.feedback);
    }

    void keysOfAnotherWindowPassThrough() {
        RecorderFixture f;
        QVERIFY(f.start());
        // A top-level widget outside the recorder's window keeps normal typing while recording,
        // and nothing is recorded from it.
        QLineEdit elsewhere;
        QTest::keyClick(&elsewhere, Qt::Key_Q);
        QCOMPARE(elsewhere.text(), QStringLiteral("q"));
        QVERIFY(f.shortcuts.isEmpty());
    }

    void menuShortcutsDoNotFireWhileRecording() {
        RecorderFixture f;
        // A Ctrl+W action on the same window would fire on the press unless the recorder takes the
        // key first; the press is recorded as "w" with command modifiers instead.
        QAction close(&f.window);
        close.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
        f.window.addAction(&close);
        QSignalSpy triggered(&close, &QAction::triggered);
        QVERIFY(f.start());
        QTest::keyClick(f.button, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);
        QCOMPARE(f.shortcuts, QList{PDFViewerShortcut(PDFViewerShortcutKey("w"), M::command())});
    }

    void focusLossCancels() {
        RecorderFixture f;
        QVERIFY(f.start());
        // Moving focus away cancels; QTRY_VERIFY is used because the focus change may be handled
        // after setFocus returns.
        f.other->setFocus();
        QTRY_VERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(f.feedback, QStringList{QStringLiteral("已取消录制。")});
        QCOMPARE(f.announcer.messages(), QStringList{QStringLiteral("已取消录制。")});
    }

    void windowDeactivationCancels() {
        RecorderFixture f;
        QVERIFY(f.start());
        QWidget another;
        another.show();
        // Activating a different top-level window also cancels with the same feedback.
        QApplication::setActiveWindow(&another);
        QTRY_VERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(f.feedback, QStringList{QStringLiteral("已取消录制。")});
    }

    void closingTheWindowCancelsFirst() {
        RecorderFixture f;
        QVERIFY(f.start());
        // Closing cancels synchronously, and exactly one cancellation message is sent.
        f.window.close();
        QVERIFY(!f.button->isRecordingShortcut());
        QCOMPARE(f.feedback.value(0), QStringLiteral("已取消录制。"));
        QCOMPARE(f.feedback.size(), 1);
    }

    void dismantleEndsSilently() {
        RecorderFixture f;
        QVERIFY(f.start());
        // dismantle ends recording without feedback or announcement and removes the key monitor,
        // as the following keyClick shows.
        PDFShortcutRecorder::dismantle(*f.button);
        QVERIFY(!f.button->isRecordingShortcut());
        QVERIFY(f.feedback.isEmpty());
        QVERIFY(f.announcer.messages().isEmpty());
        // The event monitor is gone: keys reach their widgets again.
        QTest::keyClick(f.other, Qt::Key_Z);
        QCOMPARE(f.other->text(), QStringLiteral("z"));
    }

    void deletingWhileRecordingIsSafe() {
        RecorderFixture f;
        QVERIFY(f.start());
        // Deleting the button detaches it from the window, so the window does not delete it again.
        // The monitor must go with it, and destruction sends no feedback.
        delete f.button;
        QTest::keyClick(f.other, Qt::Key_Z);
        QCOMPARE(f.other->text(), QStringLiteral("z"));
        QVERIFY(f.feedback.isEmpty());
    }

    void emptyAnnouncementPostsNothing() {
        RecordingAccessibilityAnnouncer announcer;
        // An empty message posts nothing, while a non-empty one posts exactly one announcement.
        PDFViewerAccessibilityAnnouncer::announce(announcer, QString());
        QVERIFY(announcer.messages().isEmpty());
        PDFViewerAccessibilityAnnouncer::announce(announcer, QStringLiteral("已恢复全部默认快捷键。"));
        QCOMPARE(announcer.messages().size(), 1);
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TestShortcutRecorder)
#include "tst_shortcut_recorder.moc"
