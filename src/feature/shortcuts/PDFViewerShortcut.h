#pragma once

// The vocabulary every shortcut component speaks in: the ten viewer commands,
// the modifier set, the key, a key with modifiers, and a command with its
// shortcut. Plain immutable values compared by their fields; QtCore only, so
// they can be used and tested without a display.

#include <QHashFunctions>
#include <QJsonValue>
#include <QMetaType>
#include <QString>
#include <array>
#include <initializer_list>
#include <optional>

// One of the ten viewer commands. The order of the cases is fixed: allCases()
// lists them in it, and duplicate detection and sanitising walk them in it.
class PDFViewerShortcutAction {
public:
    enum Case : int {
        previousPage,
        nextPage,
        zoomOut,
        zoomIn,
        actualSize,
        fitPage,
        rotateLeft,
        rotateRight,
        resetRotation,
        togglePresentation,
    };
    static constexpr int count = 10;

    constexpr PDFViewerShortcutAction() = default;
    constexpr PDFViewerShortcutAction(Case value) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // Exact, case-sensitive match of one of the ten identifiers; nothing otherwise.
    static std::optional<PDFViewerShortcutAction> fromRawValue(const QString& rawValue);
    static const std::array<PDFViewerShortcutAction, count>& allCases();

    // The identifier: the case name, e.g. "zoomIn". Used as the stored key.
    QString rawValue() const;
    // The Chinese name shown to the user, e.g. "放大".
    QString displayName() const;

    // JSON: a string holding the identifier; reading an unknown string fails.
    QJsonValue toJson() const { return rawValue(); }
    static std::optional<PDFViewerShortcutAction> fromJson(const QJsonValue& json);

private:
    Case m_case = previousPage;
};

inline size_t qHash(PDFViewerShortcutAction action, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(action), seed);
}

// An option set over a signed 64-bit raw value. Only four bits have a meaning;
// other bits are kept as given (validation rejects them, this type does not).
class PDFViewerShortcutModifiers {
public:
    static constexpr qint64 controlBit = 1;
    static constexpr qint64 optionBit = 2;
    static constexpr qint64 shiftBit = 4;
    static constexpr qint64 commandBit = 8;

    constexpr PDFViewerShortcutModifiers() = default;
    constexpr explicit PDFViewerShortcutModifiers(qint64 rawValue) : m_rawValue(rawValue) {}
    PDFViewerShortcutModifiers(std::initializer_list<PDFViewerShortcutModifiers> members);

    static constexpr PDFViewerShortcutModifiers control() { return PDFViewerShortcutModifiers(controlBit); }
    static constexpr PDFViewerShortcutModifiers option() { return PDFViewerShortcutModifiers(optionBit); }
    static constexpr PDFViewerShortcutModifiers shift() { return PDFViewerShortcutModifiers(shiftBit); }
    static constexpr PDFViewerShortcutModifiers command() { return PDFViewerShortcutModifiers(commandBit); }

    constexpr qint64 rawValue() const { return m_rawValue; }
    constexpr bool isEmpty() const { return m_rawValue == 0; }
    // True when every bit of other is present.
    constexpr bool contains(PDFViewerShortcutModifiers other) const {
        return (m_rawValue & other.m_rawValue) == other.m_rawValue;
    }
    constexpr PDFViewerShortcutModifiers operator|(PDFViewerShortcutModifiers other) const {
        return PDFViewerShortcutModifiers(m_rawValue | other.m_rawValue);
    }
    constexpr PDFViewerShortcutModifiers operator&(PDFViewerShortcutModifiers other) const {
        return PDFViewerShortcutModifiers(m_rawValue & other.m_rawValue);
    }
    PDFViewerShortcutModifiers& operator|=(PDFViewerShortcutModifiers other) {
        m_rawValue |= other.m_rawValue;
        return *this;
    }
    constexpr bool operator==(const PDFViewerShortcutModifiers&) const = default;

    // The names of the members present in the order Ctrl (command), Alt
    // (option), Shift, Super (control), joined with "+": raw 15 is
    // "Ctrl+Alt+Shift+Super". The empty set, and bits outside the four
    // members, give nothing.
    QString displayText() const;

    // JSON: an integer, the raw value. Reading takes the integer as it is
    // (no masking) and fails for anything that is not an integral number.
    QJsonValue toJson() const { return QJsonValue(m_rawValue); }
    static std::optional<PDFViewerShortcutModifiers> fromJson(const QJsonValue& json);

private:
    qint64 m_rawValue = 0;
};

inline size_t qHash(PDFViewerShortcutModifiers modifiers, size_t seed = 0) noexcept {
    return qHash(modifiers.rawValue(), seed);
}

// A key, named by the one character it produces. Letters are lower case;
// function and arrow keys use the toolkit's private-use characters (U+F700 up,
// U+F701 down, U+F702 left, U+F703 right, U+F704 + n - 1 for Fn up to F12).
// The empty raw value means no key.
class PDFViewerShortcutKey {
public:
    static constexpr char16_t upArrowCharacter = 0xF700;
    static constexpr char16_t downArrowCharacter = 0xF701;
    static constexpr char16_t leftArrowCharacter = 0xF702;
    static constexpr char16_t rightArrowCharacter = 0xF703;
    static constexpr char16_t f1Character = 0xF704;
    // The Print Screen key (the toolkit's print-screen function key): not a
    // supported key, named only so the desktop's screenshot key can be reserved.
    static constexpr char16_t printScreenCharacter = 0xF72E;

    PDFViewerShortcutKey() = default;
    // Never fails. A single upper-case ASCII letter becomes lower case; every
    // other text (other upper-case characters, longer texts, the empty text)
    // is kept as given.
    explicit PDFViewerShortcutKey(const QString& rawValue);

    // The key of one of the toolkit's virtual key codes for F1…F12 and the four
    // arrows; nothing for any other code.
    static std::optional<PDFViewerShortcutKey> fromSpecialKeyCode(quint16 keyCode);

    static PDFViewerShortcutKey leftBracket();
    static PDFViewerShortcutKey rightBracket();
    static PDFViewerShortcutKey minus();
    static PDFViewerShortcutKey equal();
    static PDFViewerShortcutKey upArrow();
    static PDFViewerShortcutKey downArrow();
    static PDFViewerShortcutKey leftArrow();
    static PDFViewerShortcutKey rightArrow();
    static PDFViewerShortcutKey zero();
    static PDFViewerShortcutKey letterF();

    const QString& rawValue() const { return m_rawValue; }
    // Exactly one character that is either printable ASCII (space included)
    // or one of the named special keys (arrows, F1…F12, Return, Tab, Space, Delete).
    bool isSupported() const;
    // The special key's name ("↑", "F5", "Return"…), "−" (U+2212) for the
    // minus key, else the raw value upper-cased.
    QString displayText() const;

    bool operator==(const PDFViewerShortcutKey&) const = default;

    // JSON: a string, the raw value; reading normalises it.
    QJsonValue toJson() const { return m_rawValue; }
    static std::optional<PDFViewerShortcutKey> fromJson(const QJsonValue& json);

private:
    QString m_rawValue;
};

inline size_t qHash(const PDFViewerShortcutKey& key, size_t seed = 0) noexcept {
    return qHash(key.rawValue(), seed);
}

// A key with its modifiers.
class PDFViewerShortcut {
public:
    PDFViewerShortcut() = default;
    PDFViewerShortcut(PDFViewerShortcutKey key, PDFViewerShortcutModifiers modifiers)
        : m_key(std::move(key)), m_modifiers(modifiers) {}

    // The empty key with no modifiers: the stored marker of a command without
    // shortcut. Never shown as a combination.
    static PDFViewerShortcut unassigned() { return PDFViewerShortcut(); }
    bool isUnassigned() const { return *this == unassigned(); }

    const PDFViewerShortcutKey& key() const { return m_key; }
    PDFViewerShortcutModifiers modifiers() const { return m_modifiers; }

    // The one display text of a key combination, wherever one is shown: the
    // modifier names, then the key's text, joined with "+", e.g. "Ctrl+Shift+↑"
    // (a key alone shows just its text). Callers decide what to show for a
    // command without shortcut.
    QString displayText() const;

    bool operator==(const PDFViewerShortcut&) const = default;

    // JSON: {"key": string, "modifiers": integer}. Both members are required,
    // unknown members are ignored, member order does not matter.
    QJsonValue toJson() const;
    static std::optional<PDFViewerShortcut> fromJson(const QJsonValue& json);

private:
    PDFViewerShortcutKey m_key;
    PDFViewerShortcutModifiers m_modifiers;
};

inline size_t qHash(const PDFViewerShortcut& shortcut, size_t seed = 0) noexcept {
    return qHashMulti(seed, shortcut.key(), shortcut.modifiers());
}

// A command with its shortcut; the row type of the default table.
struct PDFViewerShortcutSpec {
    PDFViewerShortcutAction action;
    PDFViewerShortcut shortcut;
    bool operator==(const PDFViewerShortcutSpec&) const = default;
};

Q_DECLARE_METATYPE(PDFViewerShortcutAction)
Q_DECLARE_METATYPE(PDFViewerShortcutModifiers)
Q_DECLARE_METATYPE(PDFViewerShortcutKey)
Q_DECLARE_METATYPE(PDFViewerShortcut)
