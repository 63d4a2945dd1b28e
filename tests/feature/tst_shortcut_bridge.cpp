/*
 * Tests PDFViewerShortcutBridge, which turns a Qt key press into shortcut key and modifier pairs
 * and looks them up as actions. Each case builds a QKeyEvent through press, with the xkb keycode
 * as the native scan code and the keysym as the native virtual key. It then compares what the
 * bridge returns from shortcut, shortcuts, keyCode, isEscape, isModifierKey or action. Cases that
 * depend on a named layout first build a KeyboardLayout probe and skip when it has no keymap. As
 * the rows show, Qt Meta becomes bit 1, Alt 2, Shift 4 and Control 8, and the Keypad flag is
 * dropped.
 */
#include "feature/shortcuts/PDFViewerShortcutBridge.h"
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QKeyEvent>
#include <QTest>

using M = PDFViewerShortcutModifiers;

namespace {
// Wraps one UTF-16 code unit as a QString, so rows can name the characters the bridge yields for
// function, arrow and control keys.
QString ch(char16_t c) {
    return QString(QChar(c));
}

// A key press as the X11/Wayland platform delivers it: xkb keycode as the
// native scan code and the keysym (after modifiers) as the native virtual key.
QKeyEvent press(int key, Qt::KeyboardModifiers modifiers, const QString& text, quint32 scanCode = 0,
                quint32 keysym = 0) {
    // Native modifiers are passed as 0, so the bridge can only use the Qt modifiers, the scan code
    // and the keysym; the typed text is the last argument.
    return QKeyEvent(QEvent::KeyPress, key, modifiers, scanCode, keysym, 0, text);
}
} // namespace

class TestShortcutBridge : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the Qt key, Qt modifiers, typed text, scan code and keysym, then the expected
    // key string and modifier bits. For example, Shift|Control expects 4 + 8 = 12, and
    // Meta|Control expects 1 + 8 = 9.
    void keyPresses_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<int>("keysym");
        QTest::addColumn<QString>("expectedKey");
        QTest::addColumn<qint64>("expectedModifiers");
        // These are plain ints so they can be or-ed together and streamed into the int modifiers
        // column.
        const int alt = Qt::AltModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
                  meta = Qt::MetaModifier, keypad = Qt::KeypadModifier;

        // Alt alone gives 2, and the key is the typed bracket itself.
        QTest::newRow("option [") << int(Qt::Key_BracketLeft) << alt << "[" << 0 << 0 << "[" << qint64(2);
        // There is no scan code or keysym, yet the shifted "#" still comes back as "3", its
        // unshifted partner on the US layout.
        QTest::newRow("shift command 3")
            << int(Qt::Key_NumberSign) << (shift | ctrl) << "#" << 0 << 0 << "3" << qint64(12);
        QTest::newRow("shift command 3 by scan code")
            << int(Qt::Key_NumberSign) << (shift | ctrl) << "#" << 12 << 0x23 << "3" << qint64(12);
        // Shift+1 gives "1" with bit 4, because the shift that produced "!" is kept as a modifier
        // rather than folded into the key.
        QTest::newRow("shift 1") << int(Qt::Key_Exclam) << shift << "!" << 0 << 0 << "1" << qint64(4);
        QTest::newRow("shift 1 by scan code")
            << int(Qt::Key_Exclam) << shift << "!" << 10 << 0x21 << "1" << qint64(4);
        // Scan code 38 belongs to another key, but the result is still "1", the US partner of the
        // "!" keysym.
        QTest::newRow("scan code of another key: US pairing")
            << int(Qt::Key_Exclam) << shift << "!" << 38 << 0x21 << "1" << qint64(4);
        // Alt turns the typed text into "å", but the expected key is "a", so the text does not
        // decide the key when a keysym is present.
        QTest::newRow("option A") << int(Qt::Key_A) << alt << QStringLiteral("å") << 38 << 0x61 << "a"
                                  << qint64(2);
        // With no scan code, "?" and "~" fall back to their unshifted US partners "/" and "`".
        QTest::newRow("shift question mark")
            << int(Qt::Key_Question) << shift << "?" << 0 << 0 << "/" << qint64(4);
        QTest::newRow("shift tilde") << int(Qt::Key_AsciiTilde) << shift << "~" << 0 << 0 << "`" << qint64(4);
        // Shift+Alt on "+" gives "=" and 4 + 2 = 6.
        QTest::newRow("shift plus") << int(Qt::Key_Plus) << (shift | alt) << "+" << 21 << 0x2b << "="
                                    << qint64(6);
        // The control character 0x11 in the text is ignored; the key comes out as "q".
        QTest::newRow("control command q")
            << int(Qt::Key_Q) << (meta | ctrl) << "\x11" << 24 << 0x71 << "q" << qint64(9);
        // All four modifiers give 1 + 2 + 4 + 8 = 15, and the upper-case "K" is lowered to "k".
        QTest::newRow("all four") << int(Qt::Key_K) << (meta | alt | shift | ctrl) << "K" << 0 << 0 << "k"
                                  << qint64(15);
        // F5 has no text and yields the character U+F708, with nothing set in the modifiers.
        QTest::newRow("F5 by key code")
            << int(Qt::Key_F5) << 0 << "" << 71 << 0xffc2 << ch(0xF708) << qint64(0);
        // For F12 the typed "x" is ignored, and the key's own character is used.
        QTest::newRow("F12 with text")
            << int(Qt::Key_F12) << ctrl << "x" << 0 << 0 << ch(0xF70F) << qint64(8);
        // The Keypad flag adds nothing: Alt|Keypad expects only 2.
        QTest::newRow("up with option on keypad")
            << int(Qt::Key_Up) << (alt | keypad) << "" << 0 << 0 << ch(0xF700) << qint64(2);
        QTest::newRow("left") << int(Qt::Key_Left) << 0 << "" << 0 << 0 << ch(0xF702) << qint64(0);
        // A keypad digit keeps its digit as the key and drops the Keypad flag, giving 0.
        QTest::newRow("keypad digit") << int(Qt::Key_1) << keypad << "1" << 87 << 0xffb1 << "1" << qint64(0);
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << 9 << 0xff1b << ch(0x1B) << qint64(0);
        QTest::newRow("return") << int(Qt::Key_Return) << alt << "\r" << 0 << 0 << ch(0x0D) << qint64(2);
        // Key_Enter and Key_Return both map to carriage return.
        QTest::newRow("keypad enter")
            << int(Qt::Key_Enter) << (alt | keypad) << "\r" << 0 << 0 << ch(0x0D) << qint64(2);
        // Backtab gives tab with Shift kept, so Shift+Alt is 4 + 2 = 6 even though the text is
        // empty.
        QTest::newRow("shift tab") << int(Qt::Key_Backtab) << (shift | alt) << "" << 0 << 0 << ch(0x09)
                                   << qint64(6);
        QTest::newRow("space") << int(Qt::Key_Space) << ctrl << " " << 65 << 0x20 << " " << qint64(8);
        // Backspace yields 0x7F, while forward Delete yields a separate character.
        QTest::newRow("backspace is delete")
            << int(Qt::Key_Backspace) << alt << "" << 0 << 0 << ch(0x7F) << qint64(2);
        QTest::newRow("forward delete")
            << int(Qt::Key_Delete) << alt << "" << 0 << 0 << ch(0xF728) << qint64(2);
        QTest::newRow("home") << int(Qt::Key_Home) << alt << "" << 0 << 0 << ch(0xF729) << qint64(2);
        QTest::newRow("F13") << int(Qt::Key_F13) << alt << "" << 0 << 0 << ch(0xF710) << qint64(2);
        QTest::newRow("no modifiers") << int(Qt::Key_C) << 0 << "c" << 0 << 0 << "c" << qint64(0);
    }
    // Every row uses the "us" layout. The result is compared as an optional, so a nullopt from the
    // bridge fails the row.
    void keyPresses() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(int, scanCode);
        QFETCH(int, keysym);
        QFETCH(QString, expectedKey);
        QFETCH(qint64, expectedModifiers);
        const PDFViewerShortcutBridge bridge(QStringLiteral("us"));
        const QKeyEvent event =
            press(key, Qt::KeyboardModifiers(modifiers), text, quint32(scanCode), quint32(keysym));
        QCOMPARE(bridge.shortcut(event),
                 std::optional(PDFViewerShortcut(PDFViewerShortcutKey(expectedKey), M(expectedModifiers))));
    }

    // Dead keys, lone modifiers and Key_unknown have no character, so shortcut returns nullopt
    // even with Shift held.
    void keysWithoutACharacterGiveNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("dead acute") << int(Qt::Key_Dead_Acute);
        QTest::newRow("lone shift") << int(Qt::Key_Shift);
        QTest::newRow("lone control") << int(Qt::Key_Control);
        QTest::newRow("unknown") << int(Qt::Key_unknown);
    }
    void keysWithoutACharacterGiveNothing() {
        QFETCH(int, key);
        const PDFViewerShortcutBridge bridge(QStringLiteral("us"));
        QCOMPARE(bridge.shortcut(press(key, Qt::ShiftModifier, QString())), std::nullopt);
    }

    // isEscape and keyCode are static and judge by the Qt key alone. Escape gets code 53 whatever
    // modifiers are held.
    void escapeIsRecognisedByItsKey() {
        QVERIFY(PDFViewerShortcutBridge::isEscape(press(Qt::Key_Escape, Qt::NoModifier, QString())));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_Escape, Qt::AltModifier, QString())),
                 std::optional<quint16>(53));
        QVERIFY(!PDFViewerShortcutBridge::isEscape(press(Qt::Key_Q, Qt::NoModifier, "q")));
        // Recognised, but not a supported key.
        const auto escape = PDFViewerShortcutBridge().shortcut(press(Qt::Key_Escape, Qt::NoModifier, "\x1b"));
        // A default-constructed bridge still returns a shortcut for Escape, but its key reports
        // unsupported, so it cannot be bound.
        QVERIFY(escape && !escape->key().isSupported());
    }

    // CapsLock counts as a modifier key alongside Shift, Control, Alt and Meta; a letter typed
    // with Shift does not.
    void loneModifierKeys() {
        for (int key : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta, Qt::Key_CapsLock})
            QVERIFY(PDFViewerShortcutBridge::isModifierKey(press(key, Qt::NoModifier, {})));
        QVERIFY(!PDFViewerShortcutBridge::isModifierKey(press(Qt::Key_A, Qt::ShiftModifier, "A")));
    }

    // Only F1–F12 and the four arrows have key codes in this test; F13 and a letter both give
    // nullopt.
    void keyCodesOfTheSpecialKeys() {
        // The expected codes for F1 through F12, indexed by n.
        const int fCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        // The loop relies on Qt::Key_F1 through Key_F12 being consecutive enum values.
        for (int n = 0; n < 12; ++n)
            QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_F1 + n, Qt::NoModifier, QString())),
                     std::optional<quint16>(fCodes[n]));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_Left, {}, {})), std::optional<quint16>(123));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_Right, {}, {})), std::optional<quint16>(124));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_Down, {}, {})), std::optional<quint16>(125));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_Up, {}, {})), std::optional<quint16>(126));
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_F13, {}, {})), std::nullopt);
        QCOMPARE(PDFViewerShortcutBridge::keyCode(press(Qt::Key_A, {}, "a")), std::nullopt);
    }

    // On a German keyboard the level-one character comes from the keymap:
    // Shift+7 types "/" but the key is "7"; the key right of 0 is "ß".
    void levelOneCharacterFollowsTheKeymap_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<int>("keysym");
        QTest::addColumn<QString>("expectedKey");
        // Scan code 16 with the "/" keysym gives "7", the German key's unshifted character.
        QTest::newRow("shift 7 gives slash") << int(Qt::Key_Slash) << 16 << 0x2f << "7";
        QTest::newRow("shift sharp s gives question mark")
            << int(Qt::Key_Question) << 20 << 0x3f << QStringLiteral("ß");
        // The same scan code from a US keyboard: the keymap disagrees, the US pairing decides.
        QTest::newRow("US minus on a German keymap") << int(Qt::Key_Underscore) << 20 << 0x5f << "-";
    }
    void levelOneCharacterFollowsTheKeymap() {
        QFETCH(int, key);
        QFETCH(int, scanCode);
        QFETCH(int, keysym);
        QFETCH(QString, expectedKey);
        // The bridge is built before the probe; the probe only decides whether to skip.
        const PDFViewerShortcutBridge bridge(QStringLiteral("de"));
        KeyboardLayout probe(QStringLiteral("de"));
        if (!probe.hasKeymap())
            QSKIP("no xkb keymap data on this machine");
        // The text is empty, so the character must come from the keymap by scan code.
        // Shift+Control must come back as M{shift, command}.
        const QKeyEvent event = press(key, Qt::ShiftModifier | Qt::ControlModifier, QString(),
                                      quint32(scanCode), quint32(keysym));
        QCOMPARE(bridge.shortcut(event), std::optional(PDFViewerShortcut(PDFViewerShortcutKey(expectedKey),
                                                                         M{M::shift(), M::command()})));
    }

    // A named layout, read by keycode and keysym as the xcb and Wayland
    // platforms deliver them: the key's own character first, then the
    // character at its US position when the layout cannot type it unmodified.
    void usPositionStandsIn_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("scanCode");
        QTest::addColumn<int>("keysym");
        // The expected shortcuts, in rank order; each is paired with option, since every event
        // holds only Alt.
        QTest::addColumn<QStringList>("keys");
        // Holds a PDFViewerShortcutAction case as an int, so the row can pass it through the int
        // column.
        QTest::addColumn<int>("fired"); // -1: nothing
        // The key's own "ü" ranks first, then "[" at its US position, and "[" fires previousPage
        // through the default Alt+[.
        QTest::newRow("de ü is [") << "de" << 0xDC << 34 << 0xfc << QStringList{QStringLiteral("ü"), "["}
                                   << int(PDFViewerShortcutAction::previousPage);
        // The dead acute has no character of its own, so only its US-position "=" is listed; it
        // fires zoomIn.
        QTest::newRow("de dead acute is =") << "de" << int(Qt::Key_Dead_Acute) << 21 << 0xfe51
                                            << QStringList{"="} << int(PDFViewerShortcutAction::zoomIn);
        QTest::newRow("de ß has no stand-in")
            << "de" << 0xDF << 20 << 0xdf << QStringList{QStringLiteral("ß")} << -1;
        QTest::newRow("fr & is 1 second")
            << "fr" << int(Qt::Key_Ampersand) << 10 << 0x26 << QStringList{"&", "1"} << -1;
        // Cyrillic "а" comes first, then "f", which fires togglePresentation, the default Alt+F.
        QTest::newRow("ru а is f") << "ru" << 0x410 << 41 << 0x6c1 << QStringList{QStringLiteral("а"), "f"}
                                   << int(PDFViewerShortcutAction::togglePresentation);
        QTest::newRow("us f has no stand-in") << "us" << int(Qt::Key_F) << 41 << 0x66 << QStringList{"f"}
                                              << int(PDFViewerShortcutAction::togglePresentation);
        QTest::newRow("ru: a keysym the keymap does not hold, no stand-in")
            << "ru" << int(Qt::Key_F) << 41 << 0x66 << QStringList{"f"}
            << int(PDFViewerShortcutAction::togglePresentation);
        // A Greek dead key yields no shortcut at all, so the list is empty.
        QTest::newRow("greek dead key names nothing")
            << "gr" << int(Qt::Key_Dead_Acute) << 47 << 0xfe51 << QStringList{} << -1;
    }
    void usPositionStandsIn() {
        QFETCH(QString, layout);
        QFETCH(int, key);
        QFETCH(int, scanCode);
        QFETCH(int, keysym);
        QFETCH(QStringList, keys);
        QFETCH(int, fired);
        KeyboardLayout probe(layout);
        if (!probe.hasKeymap())
            QSKIP("no xkb keymap data on this machine");
        const PDFViewerShortcutBridge bridge(layout);
        // Alt only, with empty text, so every character must come from the keymap.
        const QKeyEvent event = press(key, Qt::AltModifier, QString(), quint32(scanCode), quint32(keysym));
        QList<PDFViewerShortcut> expected;
        for (const QString& k : keys)
            expected << PDFViewerShortcut(PDFViewerShortcutKey(k), M::option());
        QCOMPARE(bridge.shortcuts(event), expected);
        // A default configuration has no overrides, so the default table decides the action.
        const PDFViewerShortcutConfiguration defaults;
        // A fired value below zero stands for no action.
        QCOMPARE(bridge.action(event, defaults),
                 fired < 0 ? std::nullopt
                           : std::optional(PDFViewerShortcutAction(PDFViewerShortcutAction::Case(fired))));
    }

    // The US stand-in ranks after the key's own character, and commands that
    // are unassigned fire nothing.
    void ownCharacterWinsAndUnassignedFiresNothing() {
        KeyboardLayout probe(QStringLiteral("fr"));
        if (!probe.hasKeymap())
            QSKIP("no xkb keymap data on this machine");
        const PDFViewerShortcutBridge bridge(QStringLiteral("fr"));
        const QKeyEvent ampersand = press(Qt::Key_Ampersand, Qt::AltModifier, QString(), 10, 0x26);
        PDFViewerShortcutConfiguration configuration;
        configuration.overrides.insert(QStringLiteral("zoomIn"),
                                       PDFViewerShortcut(PDFViewerShortcutKey("1"), M::option()));
        QCOMPARE(bridge.action(ampersand, configuration),
                 std::optional(PDFViewerShortcutAction(PDFViewerShortcutAction::zoomIn)));
        configuration.overrides.insert(QStringLiteral("zoomOut"),
                                       PDFViewerShortcut(PDFViewerShortcutKey("&"), M::option()));
        QCOMPARE(bridge.action(ampersand, configuration),
                 std::optional(PDFViewerShortcutAction(PDFViewerShortcutAction::zoomOut)));
        const QKeyEvent f = press(Qt::Key_F, Qt::AltModifier, "f", 41, 0x66);
        // togglePresentation is unassigned, so its default Alt+F no longer fires and nothing else
        // holds Alt+F.
        configuration.overrides.insert(QStringLiteral("togglePresentation"), PDFViewerShortcut::unassigned());
        QCOMPARE(bridge.action(f, configuration), std::nullopt);
        // A lone modifier key or a key with no character fires nothing.
        QCOMPARE(bridge.action(press(Qt::Key_Alt, Qt::AltModifier, QString(), 64, 0xffe9), configuration),
                 std::nullopt);
        // Key_unknown yields no shortcut, so no override can match it.
        QCOMPARE(bridge.action(press(Qt::Key_unknown, Qt::AltModifier, QString()), configuration),
                 std::nullopt);
    }
};

// QTEST_MAIN creates the application object and runs each private slot as a test, feeding each
// *_data slot's rows to its same-named test.
QTEST_MAIN(TestShortcutBridge)
#include "tst_shortcut_bridge.moc"
