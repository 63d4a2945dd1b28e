// Real keyboard layouts on a real X server: the layout is switched with
// setxkbmap, keys are pressed by keycode through xdotool (XTEST, as a keyboard
// would), and the key events reach a real window through Qt's xcb platform.
// Run by run-under-xvfb.sh on a private Xvfb.

#include "RunProgram.h"
#include "CountingSystemAlert.h"
#include "RecordingAccessibilityAnnouncer.h"
#include "feature/shortcuts/PDFShortcutRecorder.h"
#include "feature/shortcuts/PDFViewerShortcutBridge.h"
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>
#include <xcb/xcb.h>
// xcb's XKB header names a field "explicit"; keep it out of C++'s way.
#define explicit xcb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xcb/xtest.h>

using A = PDFViewerShortcutAction;
using M = PDFViewerShortcutModifiers;

namespace QTest {
template <> inline char* toString(const std::optional<PDFViewerShortcut>& shortcut) {
    if (!shortcut)
        return qstrdup("nothing");
    return qstrdup(QStringLiteral("%1 (key U+%2, modifiers %3)")
                       .arg(shortcut->displayText())
                       .arg(shortcut->key().rawValue().isEmpty() ? 0 : shortcut->key().rawValue().at(0).unicode(), 4, 16, QChar(u'0'))
                       .arg(shortcut->modifiers().rawValue())
                       .toUtf8()
                       .constData());
}
} // namespace QTest

namespace {

QString ch(char16_t c) {
    return QString(QChar(c));
}

PDFViewerShortcut sc(const QString& key, qint64 modifiers) {
    return PDFViewerShortcut(PDFViewerShortcutKey(key), M(modifiers));
}


// One window that reads every key press through a live bridge, the way the
// recorder and the host's dispatcher read them.
class KeyProbe : public QWidget {
public:
    PDFViewerShortcutBridge bridge; // the user's live layout
    PDFViewerShortcutConfiguration configuration;
    QList<std::optional<PDFViewerShortcut>> recorded;
    QList<std::optional<PDFViewerShortcutAction>> fired;
    int presses = 0;

    KeyProbe() {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 120);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (PDFViewerShortcutBridge::isModifierKey(*event))
            return;
        ++presses;
        recorded << bridge.shortcut(*event);
        fired << bridge.action(*event, configuration);
    }
};

} // namespace

class TestKeyboardLayoutsXvfb : public QObject {
    Q_OBJECT

    std::unique_ptr<KeyProbe> m_probe;

    // Presses the keys (xdotool names; numbers are keycodes) into the active
    // window and waits until the probe saw one more key press.
    bool press(const QString& keys) {
        const int before = m_probe->presses;
        if (!runProgram(QStringLiteral("xdotool"),
                 {QStringLiteral("key"), keys}))
            return false;
        return QTest::qWaitFor([&] { return m_probe->presses == before + 1; }, 10000);
    }

    bool activate(QWidget* window) {
        window->show();
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window, 10000);
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs Qt's xcb platform on an X server (run by run-under-xvfb.sh)");
        for (const char* tool : {"setxkbmap", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        m_probe = std::make_unique<KeyProbe>();
        QVERIFY(m_probe->bridge.layout().readsDisplayKeymap()); // the X server's own map
        QVERIFY(activate(m_probe.get()));
        m_probe->setFocus();
    }

    void cleanupTestCase() { runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("us")}); }

    // What the recorder records and which command the key fires with the
    // default configuration, per layout. Keycodes are the evdev ones of a
    // PC keyboard: 10 is the key of US "1", 16 "7", 19 "0", 20 "-", 21 "=",
    // 29 "y", 34 "[", 35 "]", 38 "a", 41 "f", 49 "`", 61 "/".
    void realLayouts_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<std::optional<PDFViewerShortcut>>("recorded");
        QTest::addColumn<std::optional<PDFViewerShortcutAction>>("fired");
        using R = std::optional<PDFViewerShortcut>;
        using F = std::optional<PDFViewerShortcutAction>;
        const F none;
        // US, the reference.
        QTest::newRow("us Alt+[") << "us"
                                  << "alt+34" << R(sc("[", 2)) << F(A::previousPage);
        QTest::newRow("us Ctrl+Shift+7") << "us"
                                         << "ctrl+shift+16" << R(sc("7", 12)) << none;
        QTest::newRow("us Alt+Up") << "us"
                                   << "alt+Up" << R(sc(ch(0xF700), 2)) << F(A::actualSize);
        // German: Shift+7 types "/", but the key is 7; "y" and "z" trade places.
        QTest::newRow("de Ctrl+Shift+7") << "de"
                                         << "ctrl+shift+16" << R(sc("7", 12)) << none;
        QTest::newRow("de Alt+Z") << "de"
                                  << "alt+29" << R(sc("z", 2)) << none;
        QTest::newRow("de Alt+F") << "de"
                                  << "alt+41" << R(sc("f", 2)) << F(A::togglePresentation);
        QTest::newRow("de Alt+0") << "de"
                                  << "alt+19" << R(sc("0", 2)) << F(A::resetRotation);
        QTest::newRow("de Alt+- on the German minus key") << "de"
                                                          << "alt+61" << R(sc("-", 2)) << F(A::zoomOut);
        // de has no unmodified [ ] =: the keys at their US positions stand in.
        QTest::newRow("de Alt+ü is Alt+[") << "de"
                                           << "alt+34" << R(sc("[", 2)) << F(A::previousPage);
        QTest::newRow("de Alt+plus key is Alt+]") << "de"
                                                  << "alt+35" << R(sc("+", 2)) << F(A::nextPage);
        QTest::newRow("de Alt+dead acute is Alt+=") << "de"
                                                    << "alt+21" << R(sc("=", 2)) << F(A::zoomIn);
        QTest::newRow("de Alt+ß: no stand-in, - is on the layout")
            << "de"
            << "alt+20" << R(sc(QStringLiteral("ß"), 2)) << none;
        // French: the digit row types & é " ' ( - è _ ç à without Shift.
        QTest::newRow("fr Ctrl+&") << "fr"
                                   << "ctrl+10" << R(sc("&", 8)) << none;
        QTest::newRow("fr Ctrl+Shift+& stays &") << "fr"
                                                 << "ctrl+shift+10" << R(sc("&", 12)) << none;
        QTest::newRow("fr Alt+A") << "fr"
                                  << "alt+24" << R(sc("a", 2)) << none;
        QTest::newRow("fr Alt+à is Alt+0") << "fr"
                                           << "alt+19" << R(sc("0", 2)) << F(A::resetRotation);
        QTest::newRow("fr Alt+dead circumflex is Alt+[") << "fr"
                                                         << "alt+34" << R(sc("[", 2)) << F(A::previousPage);
        QTest::newRow("fr Alt+$ is Alt+]") << "fr"
                                           << "alt+35" << R(sc("$", 2)) << F(A::nextPage);
        QTest::newRow("fr Alt+- on the French minus key") << "fr"
                                                          << "alt+15" << R(sc("-", 2)) << F(A::zoomOut);
        QTest::newRow("fr Alt+= on the French equal key") << "fr"
                                                          << "alt+21" << R(sc("=", 2)) << F(A::zoomIn);
        QTest::newRow("fr Alt+F") << "fr"
                                  << "alt+41" << R(sc("f", 2)) << F(A::togglePresentation);
        // Russian: no Latin letters, every Latin key at its US position.
        QTest::newRow("ru Alt+а is Alt+F") << "ru"
                                           << "alt+41" << R(sc("f", 2)) << F(A::togglePresentation);
        QTest::newRow("ru Alt+х is Alt+[") << "ru"
                                           << "alt+34" << R(sc("[", 2)) << F(A::previousPage);
        QTest::newRow("ru Alt+ъ is Alt+]") << "ru"
                                           << "alt+35" << R(sc("]", 2)) << F(A::nextPage);
        QTest::newRow("ru Alt+0") << "ru"
                                  << "alt+19" << R(sc("0", 2)) << F(A::resetRotation);
        QTest::newRow("ru Alt+ф names a, which fires nothing") << "ru"
                                                               << "alt+38" << R(sc("a", 2)) << none;
        // Greek, the same.
        QTest::newRow("gr Alt+φ is Alt+F") << "gr"
                                           << "alt+41" << R(sc("f", 2)) << F(A::togglePresentation);
        // Bad input: a dead key whose US stand-in is bound to nothing.
        QTest::newRow("de Alt+dead circumflex is Alt+`, which fires nothing")
            << "de"
            << "alt+49" << R(sc("`", 2)) << none;
    }
    void realLayouts() {
        QFETCH(QString, layout);
        QFETCH(QString, keys);
        QFETCH(std::optional<PDFViewerShortcut>, recorded);
        QFETCH(std::optional<PDFViewerShortcutAction>, fired);
        QVERIFY(runProgram(QStringLiteral("setxkbmap"), {layout}));
        QVERIFY(activate(m_probe.get()));
        QVERIFY(press(keys));
        QCOMPARE(m_probe->recorded.last(), recorded);
        QCOMPARE(m_probe->fired.last(), fired);
    }

    // A key that the bridge cannot name (the compose key) fires nothing and
    // records nothing; the next key is read normally.
    void composeKeyNamesNothing() {
        QVERIFY(runProgram(QStringLiteral("setxkbmap"),
                    {QStringLiteral("-layout"), QStringLiteral("de"), QStringLiteral("-option"), QString(),
                     QStringLiteral("-option"), QStringLiteral("compose:menu")}));
        QVERIFY(activate(m_probe.get()));
        QVERIFY(press(QStringLiteral("alt+135"))); // the Menu key, now Multi_key
        QCOMPARE(m_probe->recorded.last(), std::nullopt);
        QCOMPARE(m_probe->fired.last(), std::nullopt);
        QVERIFY(press(QStringLiteral("alt+41")));
        QCOMPARE(m_probe->fired.last(), std::optional<PDFViewerShortcutAction>(A::togglePresentation));
        QVERIFY(runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-option"), QString()}));
    }

    // Switching layouts (the XKB group) is followed at once: the same key is
    // "y" on the first group (us) and "z" on the second (de). xdotool sends
    // every key in group one, so the keys go through XTEST directly here.
    void layoutSwitchesAreFollowed() {
        QVERIFY(runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,de")}));
        QVERIFY(activate(m_probe.get()));
        auto* native = qApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(native && native->connection());
        xcb_connection_t* connection = native->connection();
        auto lockGroup = [&](uint8_t group) {
            xcb_xkb_latch_lock_state(connection, XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, group, 0, 0, 0);
            xcb_flush(connection);
        };
        // Presses the keycodes in order and releases them in reverse.
        auto pressCodes = [&](std::initializer_list<uint8_t> codes) {
            const int before = m_probe->presses;
            for (uint8_t code : codes)
                xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            for (auto code = std::rbegin(codes); code != std::rend(codes); ++code)
                xcb_test_fake_input(connection, XCB_KEY_RELEASE, *code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_flush(connection);
            return QTest::qWaitFor([&] { return m_probe->presses == before + 1; }, 10000);
        };
        constexpr uint8_t control = 37, shift = 50;
        lockGroup(1);
        QVERIFY(pressCodes({control, 29}));
        QCOMPARE(m_probe->recorded.last(), std::optional(sc("z", 8)));
        QVERIFY(pressCodes({control, shift, 16}));
        QCOMPARE(m_probe->recorded.last(), std::optional(sc("7", 12)));
        QVERIFY(pressCodes({64, 34})); // Alt+ü: Alt+[ on the German group
        QCOMPARE(m_probe->fired.last(), std::optional<PDFViewerShortcutAction>(A::previousPage));
        lockGroup(0);
        QVERIFY(pressCodes({control, 29}));
        QCOMPARE(m_probe->recorded.last(), std::optional(sc("y", 8)));
    }

    // The recorder itself, in its own window: German Ctrl+Shift+7 is recorded
    // as Ctrl+Shift+7, the French "&" key as "&".
    void recorderRecordsTheLayoutsKey_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<PDFViewerShortcut>("expected");
        QTest::addColumn<QString>("text");
        QTest::newRow("de Ctrl+Shift+7") << "de"
                                         << "ctrl+shift+16" << sc("7", 12) << "Ctrl+Shift+7";
        QTest::newRow("fr Ctrl+&") << "fr"
                                   << "ctrl+10" << sc("&", 8) << "Ctrl+&";
        QTest::newRow("de Alt+ü") << "de"
                                  << "alt+34" << sc("[", 2) << "Alt+[";
        QTest::newRow("ru Alt+а") << "ru"
                                  << "alt+41" << sc("f", 2) << "Alt+F";
    }
    void recorderRecordsTheLayoutsKey() {
        QFETCH(QString, layout);
        QFETCH(QString, keys);
        QFETCH(PDFViewerShortcut, expected);
        QFETCH(QString, text);
        QVERIFY(runProgram(QStringLiteral("setxkbmap"), {layout}));
        RecordingAccessibilityAnnouncer announcer;
        CountingSystemAlert alert;
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        QList<PDFViewerShortcut> recorded;
        QStringList feedback;
        PDFShortcutRecorder recorder{QStringLiteral("Alt+="), QStringLiteral("放大"),
                                     [&](const QString& m) { feedback << m; },
                                     [&](const PDFViewerShortcut& s) { recorded << s; }};
        PDFShortcutRecorderButton* button = recorder.make(announcer, alert, &window);
        column->addWidget(button);
        QVERIFY(activate(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isRecordingShortcut());
        QVERIFY(runProgram(QStringLiteral("xdotool"),
                    {QStringLiteral("key"), keys}));
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, 10000);
        QCOMPARE(recorded.first(), expected);
        QCOMPARE(recorded.first().displayText(), text);
        QCOMPARE(alert.beepCount(), 0);
        QVERIFY(feedback.isEmpty());
    }
};

QTEST_MAIN(TestKeyboardLayoutsXvfb)
#include "tst_keyboard_layouts_xvfb.moc"
