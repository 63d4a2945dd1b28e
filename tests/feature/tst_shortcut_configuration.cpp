/*
 * Tests PDFViewerShortcutConfiguration and PDFViewerShortcutPolicy: the ten default Alt shortcuts,
 * the order of validation checks and their messages, setting and restoring commands, sanitising
 * stored overrides, and JSON round trips. A configuration holds an overrides map keyed by action
 * ID string and a set of deletedActionIDs. setting returns either a new configuration or an error
 * in a variant, which errorOf and configurationOf unpack. As the rows show, modifier bit 1 is the
 * desktop's Super, 2 is Alt (option), 4 is Shift and 8 is Ctrl (command).
 */
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using A = PDFViewerShortcutAction;
using M = PDFViewerShortcutModifiers;
using Error = PDFViewerShortcutValidationError;

namespace {
QString ch(char16_t c) {
    return QString(QChar(c));
}
// Takes raw modifier bits, including undefined or negative values, so validation and sanitising
// can be fed shortcuts that no key press would produce.
PDFViewerShortcut sc(const QString& key, qint64 modifiers) {
    return PDFViewerShortcut(PDFViewerShortcutKey(key), M(modifiers));
}
// JSON written with single quotes for readability.
QByteArray json(const char* text) {
    // Every single quote becomes a double quote, so the JSON written in rows can never hold a
    // literal apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// Maps a failed setting to its error and a success to nullopt, so both can be checked against one
// optional column.
std::optional<Error> errorOf(const PDFViewerShortcutSettingResult& result) {
    if (const Error* e = std::get_if<Error>(&result))
        return *e;
    return std::nullopt;
}
PDFViewerShortcutConfiguration configurationOf(const PDFViewerShortcutSettingResult& result) {
    const auto* c = std::get_if<PDFViewerShortcutConfiguration>(&result);
    // qFatal aborts the whole test run rather than failing a single check.
    if (!c)
        qFatal("setting failed unexpectedly");
    return *c;
}
PDFViewerShortcutConfiguration
withOverrides(std::initializer_list<std::pair<QString, PDFViewerShortcut>> list) {
    PDFViewerShortcutConfiguration c;
    // insert replaces an earlier pair with the same ID, so a repeated ID keeps only its last
    // shortcut.
    for (const auto& [id, s] : list)
        c.overrides.insert(id, s);
    return c;
}
} // namespace

// Registers the optional error type so it can serve as a QTest column and be read by QFETCH.
Q_DECLARE_METATYPE(std::optional<PDFViewerShortcutValidationError>)

class TestShortcutConfiguration : public QObject {
    Q_OBJECT
private slots:
    void defaultTable() {
        // The expected display texts, in default-table order; the third one uses the minus sign
        // "−" rather than a hyphen.
        const QStringList texts = {"Alt+[", "Alt+]", "Alt+−", "Alt+=", "Alt+↑",
                                   "Alt+↓", "Alt+←", "Alt+→", "Alt+0", "Alt+F"};
        const auto& rows = PDFViewerShortcutPolicy::ordered();
        QCOMPARE(rows.size(), 10);
        const PDFViewerShortcutConfiguration empty;
        for (int i = 0; i < 10; ++i) {
            // The default table must list actions in the same order as allCases.
            const A action = A::allCases()[i];
            QCOMPARE(rows[i].action, action);
            QCOMPARE(rows[i].shortcut.modifiers(), M::option());
            QCOMPARE(rows[i].shortcut.displayText(), texts[i]);
            // Looking up one action in the policy returns the same row as the ordered table.
            QCOMPARE(PDFViewerShortcutPolicy::shortcut(action), rows[i]);
            // On an empty configuration, shortcut and activeShortcut both give the default.
            QCOMPARE(empty.shortcut(action), rows[i].shortcut);
            QCOMPARE(empty.activeShortcut(action), std::optional(rows[i].shortcut));
            // Every default passes its own validation.
            QCOMPARE(PDFViewerShortcutPolicy::validationError(rows[i].shortcut, action, empty), std::nullopt);
        }
    }

    void errorMessages() {
        // The descriptions are user-facing Chinese text; duplicateOf puts the named action's title
        // into its message.
        QCOMPARE(Error::duplicateOf(A::nextPage).errorDescription(),
                 QStringLiteral("这个组合已经用于“下一页”。"));
        QCOMPARE(Error(Error::unsupportedKey).errorDescription(),
                 QStringLiteral("这个按键暂不支持，请使用字母、数字、常用符号、方向键或 F1–F12。"));
        QCOMPARE(Error(Error::unsupportedModifier).errorDescription(),
                 QStringLiteral("这个修饰键组合暂不支持。"));
        QCOMPARE(Error(Error::missingPrimaryModifier).errorDescription(),
                 QStringLiteral("请至少按住 Ctrl、Alt 或 Super 中的一个，避免影响正常输入。"));
        QCOMPARE(Error(Error::reserved).errorDescription(),
                 QStringLiteral("这个组合已被应用或系统常用功能占用。"));
        // duplicateOf carries its action, so two errors are equal only if they name the same
        // action.
        QVERIFY(Error::duplicateOf(A::nextPage) != Error::duplicateOf(A::zoomIn));
        QVERIFY(Error::duplicateOf(A::nextPage) == Error::duplicateOf(A::nextPage));
    }

    // The checks run in a fixed order; each row is built so that only the
    // expected check and the ones after it would fail.
    void validation_data() {
        QTest::addColumn<PDFViewerShortcut>("shortcut");
        QTest::addColumn<int>("action");
        QTest::addColumn<std::optional<Error>>("expected");
        const auto none = std::optional<Error>();
        // Escape with no modifiers fails as an unsupported key, which shows the key check runs
        // before the modifier checks.
        QTest::newRow("escape without modifiers: key first")
            << sc(ch(0x1B), 0) << int(A::zoomIn) << std::optional<Error>(Error::unsupportedKey);
        // An unassigned shortcut has an empty key and fails the same key check.
        QTest::newRow("empty key") << PDFViewerShortcut::unassigned() << int(A::zoomIn)
                                   << std::optional<Error>(Error::unsupportedKey);
        // Bit 16 is undefined. The modifier check reports it before the missing-primary check,
        // although "a" with 16 also has no primary.
        QTest::newRow("bit 16 before missing primary")
            << sc("a", 16) << int(A::zoomIn) << std::optional<Error>(Error::unsupportedModifier);
        // -1 has every bit set, including undefined ones.
        QTest::newRow("negative modifiers")
            << sc("a", -1) << int(A::zoomIn) << std::optional<Error>(Error::unsupportedModifier);
        QTest::newRow("no modifier") << sc("c", 0) << int(A::zoomIn)
                                     << std::optional<Error>(Error::missingPrimaryModifier);
        // Shift alone is no primary modifier; only bits 1, 2 and 8 count.
        QTest::newRow("shift alone") << sc("c", 4) << int(A::zoomIn)
                                     << std::optional<Error>(Error::missingPrimaryModifier);
        QTest::newRow("command C") << sc("c", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        // Reserved letters match regardless of case, so "C" is reserved like "c".
        QTest::newRow("command C typed upper-case")
            << sc("C", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("control space")
            << sc(" ", 1) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("control up") << sc(ch(0xF700), 1) << int(A::zoomIn)
                                    << std::optional<Error>(Error::reserved);
        QTest::newRow("command tab") << sc("\t", 8) << int(A::zoomIn)
                                     << std::optional<Error>(Error::reserved);
        QTest::newRow("control command q")
            << sc("q", 9) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("option command h")
            << sc("h", 10) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("shift command 3")
            << sc("3", 12) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("shift command backtick")
            << sc("`", 12) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("menu key: open") << sc("o", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("menu key: settings")
            << sc(",", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("menu key: reload")
            << sc("r", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("menu key: print") << sc("p", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        QTest::newRow("menu key typed upper-case: reload")
            << sc("R", 8) << int(A::zoomIn) << std::optional<Error>(Error::reserved);
        // Reservation matches the exact modifier set: Ctrl+R is reserved, but Shift+Ctrl+R (12) is
        // free.
        QTest::newRow("shift command r free") << sc("r", 12) << int(A::zoomIn) << none;
        QTest::newRow("option r free") << sc("r", 2) << int(A::zoomIn) << none;
        QTest::newRow("command option shift 3 free") << sc("3", 14) << int(A::zoomIn) << none;
        // Alt+Space is reserved, but Alt+Shift+Space (6) is free for the same reason.
        QTest::newRow("option shift space free") << sc(" ", 6) << int(A::zoomIn) << none;
        // The Linux desktop's own combinations.
        const auto reserved = std::optional<Error>(Error::reserved);
        QTest::newRow("Alt+Tab") << sc("\t", 2) << int(A::zoomIn) << reserved;
        QTest::newRow("Alt+Shift+Tab") << sc("\t", 6) << int(A::zoomIn) << reserved;
        QTest::newRow("Alt+F4") << sc(ch(0xF707), 2) << int(A::zoomIn) << reserved;
        QTest::newRow("Alt+Space") << sc(" ", 2) << int(A::zoomIn) << reserved;
        QTest::newRow("Ctrl+Alt+Delete") << sc(ch(0x7F), 10) << int(A::zoomIn) << reserved;
        QTest::newRow("Ctrl+Alt+T") << sc("t", 10) << int(A::zoomIn) << reserved;
        // Reservation is checked for any action, not only zoomIn.
        QTest::newRow("Ctrl+Alt+Left") << sc(ch(0xF702), 10) << int(A::rotateLeft) << reserved;
        QTest::newRow("Ctrl+Alt+Right") << sc(ch(0xF703), 10) << int(A::rotateLeft) << reserved;
        QTest::newRow("Super+L") << sc("l", 1) << int(A::zoomIn) << reserved;
        // The print character is not a supported key, so the key check reports it first.
        QTest::newRow("Print: not a supported key")
            << sc(ch(0xF72E), 0) << int(A::zoomIn) << std::optional<Error>(Error::unsupportedKey);
        QTest::newRow("Alt+F5 free") << sc(ch(0xF708), 2) << int(A::zoomIn) << none;
        QTest::newRow("Ctrl+Alt+Up free") << sc(ch(0xF700), 10) << int(A::zoomIn) << none;
        QTest::newRow("Super+Shift+L free") << sc("l", 5) << int(A::zoomIn) << none;
        // Ctrl+Super+H (9) is free, while Ctrl+Alt+H (10) is reserved.
        QTest::newRow("control command h free") << sc("h", 9) << int(A::zoomIn) << none;
        QTest::newRow("command b free") << sc("b", 8) << int(A::zoomIn) << none;
        QTest::newRow("F5 with control") << sc(ch(0xF708), 1) << int(A::zoomIn) << none;
        // Alt+] is nextPage's default, so giving it to previousPage names nextPage.
        QTest::newRow("duplicate of next page")
            << sc("]", 2) << int(A::previousPage) << std::optional<Error>(Error::duplicateOf(A::nextPage));
        QTest::newRow("own default is no conflict") << sc("[", 2) << int(A::previousPage) << none;
        // Upper-case "F" collides with togglePresentation's default Alt+F, so key comparison
        // ignores letter case here too.
        QTest::newRow("upper-case F is the default of presentation")
            << sc("F", 2) << int(A::zoomIn)
            << std::optional<Error>(Error::duplicateOf(A::togglePresentation));
    }
    // Each row is run twice: directly through the policy, and through setting on an empty
    // configuration, which must report the same error.
    void validation() {
        QFETCH(PDFViewerShortcut, shortcut);
        QFETCH(int, action);
        QFETCH(std::optional<Error>, expected);
        const PDFViewerShortcutConfiguration empty;
        QCOMPARE(PDFViewerShortcutPolicy::validationError(shortcut, A::Case(action), empty), expected);
        QCOMPARE(errorOf(empty.setting(shortcut, A::Case(action))), expected);
    }

    // Print screen is reserved under every modifier set tried, including none.
    void printScreenIsTheDesktopsUnderAnyModifiers() {
        for (qint64 modifiers : {0, 1, 2, 4, 8, 10, 15})
            QVERIFY(PDFViewerShortcutPolicy::isReserved(sc(ch(0xF72E), modifiers)));
    }

    void duplicateReportsFirstActionInOrder() {
        // Two commands hold Alt+Q; the earlier one is named.
        auto c = withOverrides({{"zoomOut", sc("q", 2)}, {"nextPage", sc("q", 2)}});
        // Two commands hold Alt+Q, and the error names only nextPage.
        QCOMPARE(PDFViewerShortcutPolicy::validationError(sc("q", 2), A::togglePresentation, c),
                 std::optional<Error>(Error::duplicateOf(A::nextPage)));
    }

    // Setting a command to its default leaves no override. Setting it to another combination adds
    // one, and setting the default again removes it, which gives back a configuration equal to
    // empty.
    void settingTheDefaultKeepsNoOverride() {
        const PDFViewerShortcutConfiguration empty;
        QCOMPARE(configurationOf(empty.setting(sc("[", 2), A::previousPage)), empty);
        const auto changed = configurationOf(empty.setting(sc("=", 10), A::zoomIn));
        QCOMPARE(changed.overrides, (QMap<QString, PDFViewerShortcut>{{"zoomIn", sc("=", 10)}}));
        QCOMPARE(configurationOf(changed.setting(sc("=", 2), A::zoomIn)), empty);
    }

    // Once zoomIn moves to Ctrl+Alt+=, its old default Alt+= is free for zoomOut, while Ctrl+Alt+=
    // now conflicts for resetRotation.
    void freedDefaultsAndTakenOverrides() {
        const PDFViewerShortcutConfiguration empty;
        const auto c = configurationOf(empty.setting(sc("=", 10), A::zoomIn));
        QCOMPARE(errorOf(c.setting(sc("=", 2), A::zoomOut)), std::nullopt);
        QCOMPARE(errorOf(c.setting(sc("=", 10), A::resetRotation)),
                 std::optional<Error>(Error::duplicateOf(A::zoomIn)));
        // Re-recording a command's own combination succeeds.
        QCOMPARE(configurationOf(c.setting(sc("=", 10), A::zoomIn)), c);
    }

    // An unassigned command has no active shortcut, so its default Alt+] is free for previousPage.
    void unassignedCommandsConflictWithNothing() {
        auto c = withOverrides({{"nextPage", PDFViewerShortcut::unassigned()}});
        QCOMPARE(c.shortcut(A::nextPage), PDFViewerShortcut::unassigned());
        QCOMPARE(c.activeShortcut(A::nextPage), std::nullopt);
        QCOMPARE(errorOf(c.setting(sc("]", 2), A::previousPage)), std::nullopt);
    }

    // A deleted command still reports its override through shortcut, but it has no active shortcut
    // and conflicts with nothing.
    void deletedCommands() {
        PDFViewerShortcutConfiguration c;
        c.deletedActionIDs = {"nextPage"};
        c.overrides.insert("nextPage", sc("n", 10));
        QCOMPARE(c.shortcut(A::nextPage), sc("n", 10)); // deletion ignored here
        QCOMPARE(c.activeShortcut(A::nextPage), std::nullopt);
        QCOMPARE(errorOf(c.setting(sc("n", 10), A::zoomIn)), std::nullopt);
        // Setting the deleted command revives it.
        const auto revived = configurationOf(c.setting(sc("]", 2), A::nextPage));
        QVERIFY(revived.deletedActionIDs.isEmpty());
        QVERIFY(revived.overrides.isEmpty());
        QCOMPARE(revived.activeShortcut(A::nextPage), std::optional(sc("]", 2)));
    }

    // restoringAllDeleted clears every deleted ID and drops the overrides of those IDs, so
    // nextPage falls back to Alt+]. zoomIn's override stays, and the unknown "bogus" simply
    // disappears.
    void restoringAllDeleted() {
        PDFViewerShortcutConfiguration c;
        c.deletedActionIDs = {"nextPage", "bogus"};
        c.overrides.insert("nextPage", sc("n", 10));
        c.overrides.insert("zoomIn", sc("i", 10));
        const auto restored = c.restoringAllDeleted();
        QVERIFY(restored.deletedActionIDs.isEmpty());
        QCOMPARE(restored.overrides, (QMap<QString, PDFViewerShortcut>{{"zoomIn", sc("i", 10)}}));
        QCOMPARE(restored.activeShortcut(A::nextPage), std::optional(sc("]", 2)));
    }

    void sanitizing_data() {
        using Overrides = QMap<QString, PDFViewerShortcut>;
        QTest::addColumn<Overrides>("input");
        QTest::addColumn<Overrides>("expected");
        const auto u = PDFViewerShortcut::unassigned();
        // An override that takes another command's default leaves that command unassigned.
        QTest::newRow("override takes a default")
            << Overrides{{"zoomIn", sc("[", 2)}} << Overrides{{"zoomIn", sc("[", 2)}, {"previousPage", u}};
        // When two overrides are in conflict, nextPage keeps the combination and zoomOut is
        // unassigned.
        QTest::newRow("earlier command keeps contested")
            << Overrides{{"zoomOut", sc("q", 2)}, {"nextPage", sc("q", 2)}}
            << Overrides{{"nextPage", sc("q", 2)}, {"zoomOut", u}};
        // A reserved override is dropped, so the command falls back to its default.
        QTest::newRow("reserved dropped") << Overrides{{"fitPage", sc("q", 8)}} << Overrides{};
        QTest::newRow("reload menu key dropped") << Overrides{{"zoomIn", sc("r", 8)}} << Overrides{};
        // Ctrl+P is reserved and dropped, while Shift+Ctrl+P (12) is kept.
        QTest::newRow("print menu key dropped")
            << Overrides{{"zoomOut", sc("p", 8)}, {"nextPage", sc("p", 12)}}
            << Overrides{{"nextPage", sc("p", 12)}};
        QTest::newRow("desktop-reserved dropped") << Overrides{{"nextPage", sc("\t", 2)}} << Overrides{};
        QTest::newRow("unknown identifier dropped") << Overrides{{"print", sc("p", 8)}} << Overrides{};
        // An override equal to the default is dropped, and so is one that differs from it only in
        // letter case.
        QTest::newRow("default dropped") << Overrides{{"zoomIn", sc("=", 2)}} << Overrides{};
        QTest::newRow("upper-case default dropped")
            << Overrides{{"togglePresentation", sc("F", 2)}} << Overrides{};
        QTest::newRow("unassigned kept") << Overrides{{"zoomIn", u}} << Overrides{{"zoomIn", u}};
        QTest::newRow("unsupported key dropped") << Overrides{{"zoomIn", sc(ch(0x1B), 8)}} << Overrides{};
        // 18 is 16 + 2, so it holds an undefined bit.
        QTest::newRow("undefined bit dropped") << Overrides{{"zoomIn", sc("i", 18)}} << Overrides{};
        QTest::newRow("negative modifiers dropped") << Overrides{{"zoomIn", sc("i", -8)}} << Overrides{};
        QTest::newRow("no primary dropped") << Overrides{{"zoomIn", sc("i", 4)}} << Overrides{};
        // zoomIn's dropped override sends it back to its default Alt+=, which zoomOut already
        // claims, so zoomIn ends up unassigned.
        QTest::newRow("dropped override frees nothing else")
            << Overrides{{"zoomIn", sc("q", 8)}, {"zoomOut", sc("=", 2)}}
            << Overrides{{"zoomOut", sc("=", 2)}, {"zoomIn", u}};
        // A swap keeps both overrides, since each takes a default the other has given up.
        QTest::newRow("swap of two defaults")
            << Overrides{{"previousPage", sc("]", 2)}, {"nextPage", sc("[", 2)}}
            << Overrides{{"previousPage", sc("]", 2)}, {"nextPage", sc("[", 2)}};
        QTest::newRow("unassigned never collides") << Overrides{{"previousPage", u}, {"nextPage", u}}
                                                   << Overrides{{"previousPage", u}, {"nextPage", u}};
    }
    // Every row starts with zoomIn and rotateLeft deleted, and sanitized clears them in each row.
    void sanitizing() {
        using Overrides = QMap<QString, PDFViewerShortcut>;
        QFETCH(Overrides, input);
        QFETCH(Overrides, expected);
        PDFViewerShortcutConfiguration c;
        c.overrides = input;
        c.deletedActionIDs = {"zoomIn", "rotateLeft"};
        const auto s = c.sanitized();
        QCOMPARE(s.overrides, expected);
        QVERIFY(s.deletedActionIDs.isEmpty());
        // After sanitising no two active commands share a combination.
        QSet<PDFViewerShortcut> used;
        for (A action : A::allCases()) {
            if (auto active = s.activeShortcut(action)) {
                QVERIFY2(!used.contains(*active), qPrintable(action.rawValue()));
                used.insert(*active);
            }
        }
        // Sanitising a second time must change nothing.
        QCOMPARE(s.sanitized(), s);
    }

    // An empty configuration writes only an empty "overrides" object; deletedActionIDs is left out
    // when empty.
    void encodingEmptyConfiguration() {
        const QByteArray bytes = PDFViewerShortcutConfiguration().toJsonData();
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(object.keys(), QStringList{"overrides"});
        QVERIFY(object.value("overrides").isObject());
        QVERIFY(object.value("overrides").toObject().isEmpty());
    }

    // After a round trip the configuration is equal to the original. Each override is written as a
    // key string with integer modifiers, and deleted IDs are written as an array.
    void encodingRoundTrip() {
        PDFViewerShortcutConfiguration c;
        c.overrides.insert("zoomIn", sc("=", 10));
        c.overrides.insert("fitPage", sc(ch(0xF70F), 1));
        c.overrides.insert("nextPage", PDFViewerShortcut::unassigned());
        c.deletedActionIDs = {"rotateLeft"};
        QCOMPARE(PDFViewerShortcutConfiguration::fromJsonData(c.toJsonData()), std::optional(c));
        const QJsonObject object = QJsonDocument::fromJson(c.toJsonData()).object();
        QCOMPARE(object.value("overrides").toObject().value("zoomIn").toObject(),
                 (QJsonObject{{"key", "="}, {"modifiers", 10}}));
        QCOMPARE(object.value("deletedActionIDs").toArray(), QJsonArray{"rotateLeft"});
    }

    // The document is unreadable only as a whole (not an object, a member of
    // the wrong kind); a bad entry inside a readable member is dropped alone.
    void decoding_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("overrideCount");
        QTest::addColumn<int>("deletedCount");
        QTest::addColumn<int>("dropped");
        QTest::newRow("empty object") << json("{}") << true << 0 << 0 << 0;
        // Null members are read as absent, not as the wrong kind.
        QTest::newRow("null members") << json("{'overrides':null,'deletedActionIDs':null}") << true << 0 << 0
                                      << 0;
        QTest::newRow("unknown top-level ignored")
            << json("{'version':3,'overrides':{}}") << true << 0 << 0 << 0;
        QTest::newRow("escaped arrow")
            << json("{'overrides':{'fitPage':{'key':'\\uF70F','modifiers':1}}}") << true << 1 << 0 << 0;
        // An unknown action ID survives decoding; only sanitized removes it.
        QTest::newRow("unknown action kept for sanitising")
            << json("{'overrides':{'print':{'key':'p','modifiers':8}}}") << true << 1 << 0 << 0;
        // Deleted IDs form a set, so three entries collapse to two and none counts as dropped.
        QTest::newRow("repeats collapse")
            << json("{'deletedActionIDs':['zoomIn','zoomIn','x']}") << true << 0 << 2 << 0;
        QTest::newRow("override without key")
            << json("{'overrides':{'zoomIn':{'modifiers':8}}}") << true << 0 << 0 << 1;
        QTest::newRow("override null") << json("{'overrides':{'zoomIn':null}}") << true << 0 << 0 << 1;
        // Fractional modifiers make the whole entry count as dropped.
        QTest::newRow("modifiers fractional")
            << json("{'overrides':{'zoomIn':{'key':'i','modifiers':2.5}}}") << true << 0 << 0 << 1;
        // The two good overrides are kept, and only the fractional one is dropped.
        QTest::newRow("fractional modifiers beside good overrides")
            << json("{'overrides':{'zoomIn':{'key':'i','modifiers':8.5},'zoomOut':{'key':'o','modifiers':10},"
                    "'fitPage':{'key':'p','modifiers':10}}}")
            << true << 2 << 0 << 1;
        // A string "2" is not converted to a number; the entry is dropped, while the deletion
        // beside it is kept.
        QTest::newRow("string modifiers beside a deletion")
            << json("{'overrides':{'zoomIn':{'key':'i','modifiers':'2'}},'deletedActionIDs':['nextPage']}")
            << true << 0 << 1 << 1;
        QTest::newRow("deleted id not a string") << json("{'deletedActionIDs':[1,'zoomIn']}") << true << 0 << 1
                                                 << 1;
        // Every row from here on is unreadable as a whole; each still expects a dropped count of
        // 0.
        QTest::newRow("not JSON") << QByteArray("not json") << false << 0 << 0 << 0;
        QTest::newRow("empty bytes") << QByteArray() << false << 0 << 0 << 0;
        QTest::newRow("array at top") << json("[]") << false << 0 << 0 << 0;
        QTest::newRow("overrides an array") << json("{'overrides':[]}") << false << 0 << 0 << 0;
        QTest::newRow("deleted ids an object") << json("{'deletedActionIDs':{}}") << false << 0 << 0 << 0;
        // Text after the closing brace makes the whole document unreadable.
        QTest::newRow("trailing garbage") << json("{}x") << false << 0 << 0 << 0;
    }
    void decoding() {
        QFETCH(QByteArray, data);
        QFETCH(bool, readable);
        QFETCH(int, overrideCount);
        QFETCH(int, deletedCount);
        QFETCH(int, dropped);
        // Starting at -1 checks that fromJsonData writes the dropped count, even when the document
        // is unreadable.
        int droppedEntries = -1;
        const auto c = PDFViewerShortcutConfiguration::fromJsonData(data, &droppedEntries);
        QCOMPARE(c.has_value(), readable);
        QCOMPARE(droppedEntries, dropped);
        if (c) {
            QCOMPARE(c->overrides.size(), overrideCount);
            QCOMPARE(c->deletedActionIDs.size(), deletedCount);
        }
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestShortcutConfiguration)
#include "tst_shortcut_configuration.moc"
