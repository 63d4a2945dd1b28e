/*
 * Unit tests for the shortcut vocabulary: the ten actions with their fixed order, raw identifiers
 * and display names, how a key string is normalised, judged supported and shown, how modifier bit
 * sets are shown and combined, and how a shortcut is written to and read back from JSON. Most
 * slots come in pairs: a _data slot builds a table of rows and the matching body QFETCHes one row,
 * so the body runs once for each row. The JSON cases parse real text, so the object's shape and
 * numeric edge cases (fractions, negatives, huge values, wrong types) are checked the way a stored
 * settings file would be read.
 */
#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {
// Wraps one UTF-16 code unit as a one-character string, so rows can name keys by code point, such
// as ch(0xF700), and not by a literal character.
QString ch(char16_t c) {
    return QString(QChar(c));
}
// Short alias so rows read as key("A"); the construction goes through PDFViewerShortcutKey's
// constructor, so any normalisation it applies is part of what the rows test.
PDFViewerShortcutKey key(const QString& raw) {
    return PDFViewerShortcutKey(raw);
}
// JSON written with single quotes for readability.
QByteArray json(const char* text) {
    // Swaps every single quote for a double quote, so json("{'key':'a'}") gives {"key":"a"}; a
    // test text can therefore hold no literal single quote.
    return QByteArray(text).replace('\'', '"');
}
} // namespace

class TestShortcutVocabulary : public QObject {
    Q_OBJECT
private slots:
    // Position, identifier and display name are checked together for each index, so reordering the
    // action list or renaming an identifier fails here.
    void actionsHaveFixedOrderIdentifiersAndNames() {
        const QStringList ids = {"previousPage",  "nextPage",          "zoomOut",    "zoomIn",
                                 "actualSize",    "fitPage",           "rotateLeft", "rotateRight",
                                 "resetRotation", "togglePresentation"};
        const QStringList names = {"上一页",   "下一页",   "缩小",     "放大",         "100% 实际大小",
                                   "适合页面", "向左旋转", "向右旋转", "恢复原始方向", "进入 / 退出投影"};
        const auto& all = PDFViewerShortcutAction::allCases();
        QCOMPARE(int(all.size()), 10);
        for (int i = 0; i < 10; ++i) {
            // The enum value of each action equals its place in allCases(), so index 0 is
            // previousPage and index 9 is togglePresentation.
            QCOMPARE(int(all[i]), i);
            QCOMPARE(all[i].rawValue(), ids[i]);
            QCOMPARE(all[i].displayName(), names[i]);
            // fromRawValue must invert rawValue exactly for every action, which together with the
            // next slot shows the lookup is exact and case-sensitive.
            QCOMPARE(PDFViewerShortcutAction::fromRawValue(ids[i]), std::optional(all[i]));
        }
    }

    // Each row is close to a real identifier but not equal to one: wrong case, a leading space,
    // empty, or an action's display name, which is not accepted as an identifier.
    void actionFromUnknownRawValueIsNothing_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("capitalised") << "ZoomIn";
        QTest::newRow("padded") << " zoomIn";
        QTest::newRow("empty") << "";
        QTest::newRow("display name") << "放大";
    }
    void actionFromUnknownRawValueIsNothing() {
        QFETCH(QString, raw);
        // Both the plain string lookup and the JSON entry point must refuse the same inputs, so
        // fromJson adds no looser matching of its own.
        QCOMPARE(PDFViewerShortcutAction::fromRawValue(raw), std::nullopt);
        QCOMPARE(PDFViewerShortcutAction::fromJson(raw), std::nullopt);
    }

    // Rows pair what is typed with the raw value that is stored. Only a single ASCII capital
    // letter is lowered: "A" becomes "a", while "AB", the accented "É", symbols, the empty string
    // and the private-use arrow are kept as given.
    void keyNormalisation_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("raw");
        QTest::newRow("upper-case letter") << "A"
                                           << "a";
        QTest::newRow("upper-case F") << "F"
                                      << "f";
        QTest::newRow("lower-case letter") << "a"
                                           << "a";
        QTest::newRow("two letters stay") << "AB"
                                          << "AB";
        QTest::newRow("accented capital stays") << QStringLiteral("É") << QStringLiteral("É");
        QTest::newRow("symbol") << "["
                                << "[";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("arrow") << ch(0xF700) << ch(0xF700);
    }
    void keyNormalisation() {
        QFETCH(QString, input);
        QFETCH(QString, raw);
        QCOMPARE(key(input).rawValue(), raw);
        // Equality is checked as well as rawValue, so key("A") and key("a") compare equal and are
        // the same shortcut key.
        QCOMPARE(key(input), key(raw));
    }

    // Supported keys are exactly one character from the tested set: printable ASCII, space,
    // return, tab, delete, the arrows and F1 to F12. Empty, two letters, escape, F13 and beyond,
    // forward delete, home, and any non-ASCII letter, whether precomposed or built with a
    // combining accent, are rejected.
    void keySupport_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("supported");
        // Each literal doubles as the row's name, so a failing row reports the character itself.
        for (const char* s : {"a", "0", "/", "`", "~", "z"})
            QTest::newRow(s) << QString::fromLatin1(s) << true;
        QTest::newRow("space") << ch(0x20) << true;
        QTest::newRow("return") << ch(0x0D) << true;
        QTest::newRow("tab") << ch(0x09) << true;
        QTest::newRow("delete") << ch(0x7F) << true;
        QTest::newRow("up") << ch(0xF700) << true;
        QTest::newRow("F12") << ch(0xF70F) << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("two letters") << "ab" << false;
        QTest::newRow("escape") << ch(0x1B) << false;
        QTest::newRow("F13") << ch(0xF710) << false;
        QTest::newRow("forward delete") << ch(0xF728) << false;
        QTest::newRow("home") << ch(0xF729) << false;
        QTest::newRow("e acute") << QStringLiteral("é") << false;
        // "e" followed by a combining acute is two code units, so it fails like any two-character
        // key even though it shows as one letter.
        QTest::newRow("e + combining acute") << QStringLiteral("e\u0301") << false;
    }
    void keySupport() {
        QFETCH(QString, raw);
        QFETCH(bool, supported);
        QCOMPARE(key(raw).isSupported(), supported);
    }

    // Display text uppercases letters, shows '-' as the typographic minus sign U+2212, turns the
    // arrow code points into arrow glyphs and F-key code points into "F1" to "F12", and spells
    // space, return, tab and delete as words; other symbols stay as they are.
    void keyDisplayText_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("f") << "f"
                           << "F";
        QTest::newRow("minus sign") << "-" << QStringLiteral("\u2212");
        QTest::newRow("equal") << "="
                               << "=";
        QTest::newRow("bracket") << "["
                                 << "[";
        QTest::newRow("left") << ch(0xF702) << QStringLiteral("←");
        QTest::newRow("up") << ch(0xF700) << QStringLiteral("↑");
        QTest::newRow("down") << ch(0xF701) << QStringLiteral("↓");
        QTest::newRow("right") << ch(0xF703) << QStringLiteral("→");
        // F-keys are consecutive code points from 0xF704, so F10 is 0xF704 + 9 = 0xF70D and F12 is
        // 0xF70F.
        QTest::newRow("F1") << ch(0xF704) << "F1";
        QTest::newRow("F10") << ch(0xF70D) << "F10";
        QTest::newRow("F12") << ch(0xF70F) << "F12";
        QTest::newRow("space") << ch(0x20) << "Space";
        QTest::newRow("return") << ch(0x0D) << "Return";
        QTest::newRow("tab") << ch(0x09) << "Tab";
        QTest::newRow("delete") << ch(0x7F) << "Delete";
    }
    void keyDisplayText() {
        QFETCH(QString, raw);
        QFETCH(QString, text);
        QCOMPARE(key(raw).displayText(), text);
    }

    // The named keys must hold the same raw values the rest of the tests write by hand, so the
    // constants and the literal rows describe the same keys.
    void namedKeys() {
        QCOMPARE(PDFViewerShortcutKey::leftBracket().rawValue(), "[");
        QCOMPARE(PDFViewerShortcutKey::rightBracket().rawValue(), "]");
        QCOMPARE(PDFViewerShortcutKey::minus().rawValue(), "-");
        QCOMPARE(PDFViewerShortcutKey::equal().rawValue(), "=");
        QCOMPARE(PDFViewerShortcutKey::upArrow().rawValue(), ch(0xF700));
        QCOMPARE(PDFViewerShortcutKey::downArrow().rawValue(), ch(0xF701));
        QCOMPARE(PDFViewerShortcutKey::leftArrow().rawValue(), ch(0xF702));
        QCOMPARE(PDFViewerShortcutKey::rightArrow().rawValue(), ch(0xF703));
        QCOMPARE(PDFViewerShortcutKey::zero().rawValue(), "0");
        QCOMPARE(PDFViewerShortcutKey::letterF().rawValue(), "f");
    }

    // Every row must give a key that exists, shows the expected label and is supported.
    void specialKeyCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        // Indexed with n - 1, so row "F1" gets 122 and row "F12" gets 111; the codes are not in
        // order, which is why each one is spelled out.
        const int fCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        for (int n = 1; n <= 12; ++n)
            QTest::addRow("F%d", n) << fCodes[n - 1] << QStringLiteral("F%1").arg(n);
        QTest::newRow("left") << 123 << QStringLiteral("←");
        QTest::newRow("right") << 124 << QStringLiteral("→");
        QTest::newRow("down") << 125 << QStringLiteral("↓");
        QTest::newRow("up") << 126 << QStringLiteral("↑");
    }
    void specialKeyCodes() {
        QFETCH(int, code);
        QFETCH(QString, text);
        const auto k = PDFViewerShortcutKey::fromSpecialKeyCode(quint16(code));
        QVERIFY(k.has_value());
        QCOMPARE(k->displayText(), text);
        QVERIFY(k->isSupported());
    }
    // Codes outside the mapped set, including the bounds 0 and 0xFFFF, give no key, so the mapping
    // has no fallback.
    void otherKeyCodesGiveNothing() {
        for (int code : {0, 53, 36, 48, 49, 51, 105, 115, 119, 127, 0xFFFF})
            QCOMPARE(PDFViewerShortcutKey::fromSpecialKeyCode(quint16(code)), std::nullopt);
    }

    // From the rows: 8 shows as Ctrl, 2 as Alt, 4 as Shift and 1 as Super, and the parts are
    // always listed in the order Ctrl, Alt, Shift, Super whatever the bit order. Bits outside
    // these four are ignored, so 16 shows as empty and 20 = 16 + 4 shows as "Shift"; -1 has all
    // bits set and shows all four.
    void modifierDisplayText_data() {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("option") << qint64(2) << QStringLiteral("Alt");
        QTest::newRow("all four in order") << qint64(15) << QStringLiteral("Ctrl+Alt+Shift+Super");
        QTest::newRow("shift command") << qint64(12) << QStringLiteral("Ctrl+Shift");
        QTest::newRow("control command") << qint64(9) << QStringLiteral("Ctrl+Super");
        QTest::newRow("none") << qint64(0) << "";
        QTest::newRow("undefined bit only") << qint64(16) << "";
        QTest::newRow("undefined bit with shift") << qint64(20) << QStringLiteral("Shift");
        QTest::newRow("negative") << qint64(-1) << QStringLiteral("Ctrl+Alt+Shift+Super");
    }
    void modifierDisplayText() {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        QCOMPARE(PDFViewerShortcutModifiers(raw).displayText(), text);
    }

    void modifierSetOperations() {
        using M = PDFViewerShortcutModifiers;
        const M both{M::shift(), M::command()};
        QCOMPARE(both.rawValue(), qint64(12));
        QCOMPARE(both, M::shift() | M::command());
        QVERIFY(both.contains(M::command()));
        QVERIFY(!both.contains(M::option()));
        // & keeps only the shared bits: 12 & 4 = 4.
        QCOMPARE((both & M::shift()).rawValue(), qint64(4));
        // Control is 1 and option is 2, so the bits do not overlap and their OR is 3.
        QCOMPARE(M::control().rawValue() | M::option().rawValue(), qint64(3));
    }

    // A shortcut's text is the modifiers' text, then "+", then the key's text, with no "+" when
    // there are no modifiers, so a bare "a" shows as "A".
    void shortcutDisplayText() {
        using M = PDFViewerShortcutModifiers;
        QCOMPARE(PDFViewerShortcut(PDFViewerShortcutKey::leftBracket(), M::option()).displayText(),
                 QStringLiteral("Alt+["));
        QCOMPARE(
            PDFViewerShortcut(PDFViewerShortcutKey::upArrow(), M{M::command(), M::shift()}).displayText(),
            QStringLiteral("Ctrl+Shift+↑"));
        QCOMPARE(PDFViewerShortcut(PDFViewerShortcutKey::minus(), M::option()).displayText(),
                 QStringLiteral("Alt+\u2212"));
        // Super is the Part's control modifier; it comes last.
        QCOMPARE(
            PDFViewerShortcut(PDFViewerShortcutKey(ch(0xF708)), M{M::control(), M::option()}).displayText(),
            QStringLiteral("Alt+Super+F5"));
        // M(15) sets all four defined bits, and a space key shows as "Space", giving the longest
        // label.
        QCOMPARE(PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral(" ")), M(15)).displayText(),
                 QStringLiteral("Ctrl+Alt+Shift+Super+Space"));
        QCOMPARE(PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("a")), M()).displayText(),
                 QStringLiteral("A"));
        // The unassigned shortcut is an empty key with no modifiers, which is also the form
        // unassignedEncodesAsEmptyKeyAndZero expects in JSON.
        QCOMPARE(PDFViewerShortcut::unassigned().key().rawValue(), QString());
        QCOMPARE(PDFViewerShortcut::unassigned().modifiers().rawValue(), qint64(0));
    }

    // Each row is built into a shortcut, written out, parsed back and compared, so anything toJson
    // writes fromJson must read back unchanged.
    void shortcutJsonRoundTrip_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<qint64>("modifiers");
        QTest::newRow("unassigned") << "" << qint64(0);
        QTest::newRow("option bracket") << "[" << qint64(2);
        QTest::newRow("arrow") << ch(0xF700) << qint64(12);
        QTest::newRow("F12") << ch(0xF70F) << qint64(8);
        // 1 + 64 = 65: control plus a bit outside the defined four. Display ignores that bit, but
        // storage keeps it through the round trip.
        QTest::newRow("undefined bits kept") << "a" << qint64(1 + 64);
    }
    void shortcutJsonRoundTrip() {
        QFETCH(QString, raw);
        QFETCH(qint64, modifiers);
        const PDFViewerShortcut shortcut(key(raw), PDFViewerShortcutModifiers(modifiers));
        // Going through compact JSON bytes and parsing again checks the real text form, where
        // modifiers become a JSON number, and not only the in-memory QJsonValue.
        const QByteArray bytes = QJsonDocument(shortcut.toJson().toObject()).toJson(QJsonDocument::Compact);
        const auto back = PDFViewerShortcut::fromJson(QJsonDocument::fromJson(bytes).object());
        QCOMPARE(back, std::optional(shortcut));
    }

    // The stored form of "unassigned" is fixed: exactly two fields, an empty string key and a
    // numeric zero.
    void unassignedEncodesAsEmptyKeyAndZero() {
        const QJsonObject object = PDFViewerShortcut::unassigned().toJson().toObject();
        QCOMPARE(object.size(), 2);
        QCOMPARE(object.value("key"), QJsonValue(""));
        // The zero must be a JSON number, not a string or null, since fromJson rejects string
        // modifiers.
        QVERIFY(object.value("modifiers").isDouble());
        QCOMPARE(object.value("modifiers").toInteger(), qint64(0));
    }

    // readable says whether fromJson must succeed; raw and modifiers give the expected shortcut
    // and are only used when it does.
    void shortcutFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<qint64>("modifiers");
        // Reading applies the same normalisation as construction, so a stored "F" comes back as
        // the key "f".
        QTest::newRow("F reads as f") << json("{'key':'F','modifiers':8}") << true << "f" << qint64(8);
        // Field order does not matter and extra fields such as "extra" are skipped rather than
        // rejected.
        QTest::newRow("order free, unknown ignored")
            << json("{'extra':[1],'modifiers':2,'key':'['}") << true << "[" << qint64(2);
        QTest::newRow("escaped private use")
            << json("{'key':'\\uf700','modifiers':2}") << true << ch(0xF700) << qint64(2);
        QTest::newRow("raw private use")
            << QByteArray("{\"key\":\"\xef\x9c\x80\",\"modifiers\":2}") << true << ch(0xF700) << qint64(2);
        // 1099511627778 is 2^40 + 2: the option bit plus a bit far above the defined four. It is
        // read back unmasked, so the value stays whole beyond 32 bits.
        QTest::newRow("unmasked high bit")
            << json("{'key':'a','modifiers':1099511627778}") << true << "a" << qint64(1099511627778);
        // Negative modifiers are read as given, not rejected or masked.
        QTest::newRow("negative") << json("{'key':'a','modifiers':-3}") << true << "a" << qint64(-3);
        // 8.0 is a whole number, so it reads as 8; 8.5 below is not whole and makes the shortcut
        // unreadable.
        QTest::newRow("integral written as 8.0")
            << json("{'key':'a','modifiers':8.0}") << true << "a" << qint64(8);
        // A shortcut needs both fields with the right types: a missing field, a non-string key, or
        // modifiers given as a string, boolean, fraction, or a number like 1e30 too large for 64
        // bits all make it unreadable.
        QTest::newRow("missing key") << json("{'modifiers':8}") << false << "" << qint64(0);
        QTest::newRow("missing modifiers") << json("{'key':'a'}") << false << "" << qint64(0);
        QTest::newRow("numeric key") << json("{'key':1,'modifiers':8}") << false << "" << qint64(0);
        QTest::newRow("null key") << json("{'key':null,'modifiers':8}") << false << "" << qint64(0);
        QTest::newRow("fractional modifiers")
            << json("{'key':'a','modifiers':8.5}") << false << "" << qint64(0);
        QTest::newRow("string modifiers") << json("{'key':'a','modifiers':'8'}") << false << "" << qint64(0);
        QTest::newRow("boolean modifiers")
            << json("{'key':'a','modifiers':true}") << false << "" << qint64(0);
        QTest::newRow("modifiers beyond 64 bits")
            << json("{'key':'a','modifiers':1e30}") << false << "" << qint64(0);
    }
    void shortcutFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(QString, raw);
        QFETCH(qint64, modifiers);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        // Every row is well-formed JSON, so a failure here means the row text is wrong, not that
        // the reader rejected it.
        QCOMPARE(error.error, QJsonParseError::NoError);
        const auto shortcut = PDFViewerShortcut::fromJson(doc.object());
        QCOMPARE(shortcut.has_value(), readable);
        if (readable)
            QCOMPARE(*shortcut, PDFViewerShortcut(key(raw), PDFViewerShortcutModifiers(modifiers)));
    }

    // The single-value readers follow the same type rules as the object reader: a key must be a
    // JSON string (normalised, so "Q" reads as "q"), modifiers must be a number, and an action
    // must be its identifier string, not its index.
    void singleValueJsonForms() {
        QCOMPARE(PDFViewerShortcutKey::fromJson(QJsonValue("Q")), std::optional(key("q")));
        QCOMPARE(PDFViewerShortcutKey::fromJson(QJsonValue(3)), std::nullopt);
        QCOMPARE(PDFViewerShortcutModifiers::fromJson(QJsonValue(10)),
                 std::optional(PDFViewerShortcutModifiers(10)));
        QCOMPARE(PDFViewerShortcutModifiers::fromJson(QJsonValue("10")), std::nullopt);
        QCOMPARE(PDFViewerShortcutAction(PDFViewerShortcutAction::fitPage).toJson(), QJsonValue("fitPage"));
        QCOMPARE(PDFViewerShortcutAction::fromJson(QJsonValue("fitPage")),
                 std::optional<PDFViewerShortcutAction>(PDFViewerShortcutAction::fitPage));
        QCOMPARE(PDFViewerShortcutAction::fromJson(QJsonValue(5)), std::nullopt);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which these value types allow
// because they need no widgets.
QTEST_GUILESS_MAIN(TestShortcutVocabulary)
#include "tst_shortcut_vocabulary.moc"
