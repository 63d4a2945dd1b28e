/*
 * Implements the shortcut value types. Lookup tables hold the command identifiers and Chinese
 * names, the display names of special keys, and the toolkit key codes; each type also gets its
 * display text and JSON reading. An action's texts come from actionNames, indexed by its case. A
 * key's text comes from specialDisplayText, then a minus-sign rule, then upper-casing, and a
 * shortcut joins the modifier names and the key text with "+". PDFViewerShortcut::fromJson reads
 * the key and modifiers members and fails if either one fails.
 */
#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QCborValue>
#include <QJsonObject>
#include <QStringList>
#include <cmath>

namespace {

// One row per command: identifier, then display name. The actionNames table must list the rows in
// the order of PDFViewerShortcutAction::Case, because rawValue(), displayName() and fromRawValue()
// index it by case.
struct ActionNames {
    const char16_t* rawValue;
    const char16_t* displayName;
};

// Indexed by PDFViewerShortcutAction::Case.
constexpr ActionNames actionNames[PDFViewerShortcutAction::count] = {
    {u"previousPage", u"上一页"},
    {u"nextPage", u"下一页"},
    {u"zoomOut", u"缩小"},
    {u"zoomIn", u"放大"},
    {u"actualSize", u"100% 实际大小"},
    {u"fitPage", u"适合页面"},
    {u"rotateLeft", u"向左旋转"},
    {u"rotateRight", u"向右旋转"},
    {u"resetRotation", u"恢复原始方向"},
    {u"togglePresentation", u"进入 / 退出投影"},
};

struct SpecialKey {
    char16_t character;
    const char16_t* displayText;
};

// Keys whose character is not printable, with the text shown for them.
constexpr SpecialKey specialDisplayText[] = {
    {0xF700, u"↑"},   {0xF701, u"↓"},      {0xF702, u"←"},   {0xF703, u"→"},     {0xF704, u"F1"},
    {0xF705, u"F2"},  {0xF706, u"F3"},     {0xF707, u"F4"},  {0xF708, u"F5"},    {0xF709, u"F6"},
    {0xF70A, u"F7"},  {0xF70B, u"F8"},     {0xF70C, u"F9"},  {0xF70D, u"F10"},   {0xF70E, u"F11"},
    {0xF70F, u"F12"}, {0x000D, u"Return"}, {0x0009, u"Tab"}, {0x0020, u"Space"}, {0x007F, u"Delete"},
};

// Only a one-character raw value can match. The table is scanned in order and the first entry with
// that character wins, so "" or "ab" find nothing.
const SpecialKey* findSpecialKey(const QString& rawValue) {
    if (rawValue.size() != 1)
        return nullptr;
    for (const SpecialKey& entry : specialDisplayText) {
        if (entry.character == rawValue.at(0).unicode())
            return &entry;
    }
    return nullptr;
}

struct SpecialKeyCode {
    quint16 keyCode;
    char16_t character;
};

// The toolkit's virtual key codes of F1…F12 and the arrows.
constexpr SpecialKeyCode specialKeyCodes[] = {
    {122, 0xF704}, {120, 0xF705}, {99, 0xF706},  {118, 0xF707}, {96, 0xF708},  {97, 0xF709},
    {98, 0xF70A},  {100, 0xF70B}, {101, 0xF70C}, {109, 0xF70D}, {103, 0xF70E}, {111, 0xF70F},
    {123, 0xF702}, {124, 0xF703}, {125, 0xF701}, {126, 0xF700},
};

QString characterText(char16_t c) {
    return QString(QChar(c));
}

} // namespace

// --- PDFViewerShortcutAction -----------------------------------------------------

std::optional<PDFViewerShortcutAction> PDFViewerShortcutAction::fromRawValue(const QString& rawValue) {
    // Walks the ten cases and compares each identifier exactly, so "ZoomIn" or " zoomIn" find
    // nothing.
    for (PDFViewerShortcutAction action : allCases()) {
        if (rawValue == QStringView(actionNames[action].rawValue))
            return action;
    }
    return std::nullopt;
}

const std::array<PDFViewerShortcutAction, PDFViewerShortcutAction::count>&
PDFViewerShortcutAction::allCases() {
    static constexpr std::array<PDFViewerShortcutAction, count> cases = {
        previousPage, nextPage,   zoomOut,     zoomIn,        actualSize,
        fitPage,      rotateLeft, rotateRight, resetRotation, togglePresentation,
    };
    return cases;
}

QString PDFViewerShortcutAction::rawValue() const {
    return QString::fromUtf16(actionNames[m_case].rawValue);
}

QString PDFViewerShortcutAction::displayName() const {
    return QString::fromUtf16(actionNames[m_case].displayName);
}

std::optional<PDFViewerShortcutAction> PDFViewerShortcutAction::fromJson(const QJsonValue& json) {
    if (!json.isString())
        return std::nullopt;
    return fromRawValue(json.toString());
}

// --- PDFViewerShortcutModifiers --------------------------------------------------

PDFViewerShortcutModifiers::PDFViewerShortcutModifiers(
    std::initializer_list<PDFViewerShortcutModifiers> members) {
    // ORs the raw values together: {shift(), command()} gives 4 | 8 = 12, and duplicate members
    // change nothing.
    for (PDFViewerShortcutModifiers member : members)
        m_rawValue |= member.m_rawValue;
}

QString PDFViewerShortcutModifiers::displayText() const {
    // Linux notation, in the order Qt and the desktops write it: ⌘ is Ctrl,
    // ⌥ is Alt, ⇧ is Shift and ⌃ is Super (the mapping the key bridge uses).
    QStringList names;
    // Each test is contains() of one bit, so raw 12 gives "Ctrl+Shift", and raw 24 (8 | 16) gives
    // just "Ctrl".
    if (contains(command()))
        names << QStringLiteral("Ctrl");
    if (contains(option()))
        names << QStringLiteral("Alt");
    if (contains(shift()))
        names << QStringLiteral("Shift");
    if (contains(control()))
        names << QStringLiteral("Super");
    return names.join(u'+');
}

std::optional<PDFViewerShortcutModifiers> PDFViewerShortcutModifiers::fromJson(const QJsonValue& json) {
    if (!json.isDouble())
        return std::nullopt;
    // QJsonValue hides whether the parser saw an integer; the CBOR form keeps it.
    const QCborValue number = QCborValue::fromJsonValue(json);
    // An integer as parsed, for example 8, is taken unchanged, including negative values and
    // unknown bits.
    if (number.isInteger())
        return PDFViewerShortcutModifiers(number.toInteger());
    // A number written with a fraction or exponent still counts when it is
    // integral and fits 64 bits (8.0 is 8); anything else is not an integer.
    const double value = number.toDouble();
    // qint64 holds −2^63 up to, but not including, 2^63: −2^63 is its minimum and 2^63 is one past
    // its maximum. For example, 8.5 fails the trunc test, 1e300 fails the limit and 8.0 gives 8.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!std::isfinite(value) || std::trunc(value) != value || value < -limit || value >= limit)
        return std::nullopt;
    return PDFViewerShortcutModifiers(static_cast<qint64>(value));
}

// --- PDFViewerShortcutKey --------------------------------------------------------

PDFViewerShortcutKey::PDFViewerShortcutKey(const QString& rawValue) : m_rawValue(rawValue) {
    // So "F" and "f" build equal keys with equal hashes.
    if (m_rawValue.size() == 1) {
        const char16_t c = m_rawValue.at(0).unicode();
        if (c >= u'A' && c <= u'Z')
            m_rawValue = characterText(c - u'A' + u'a');
    }
}

std::optional<PDFViewerShortcutKey> PDFViewerShortcutKey::fromSpecialKeyCode(quint16 keyCode) {
    // A code missing from specialKeyCodes gives nothing.
    for (const SpecialKeyCode& entry : specialKeyCodes) {
        if (entry.keyCode == keyCode)
            return PDFViewerShortcutKey(characterText(entry.character));
    }
    return std::nullopt;
}

PDFViewerShortcutKey PDFViewerShortcutKey::leftBracket() {
    return PDFViewerShortcutKey(QStringLiteral("["));
}
PDFViewerShortcutKey PDFViewerShortcutKey::rightBracket() {
    return PDFViewerShortcutKey(QStringLiteral("]"));
}
PDFViewerShortcutKey PDFViewerShortcutKey::minus() {
    return PDFViewerShortcutKey(QStringLiteral("-"));
}
PDFViewerShortcutKey PDFViewerShortcutKey::equal() {
    return PDFViewerShortcutKey(QStringLiteral("="));
}
PDFViewerShortcutKey PDFViewerShortcutKey::upArrow() {
    return PDFViewerShortcutKey(characterText(upArrowCharacter));
}
PDFViewerShortcutKey PDFViewerShortcutKey::downArrow() {
    return PDFViewerShortcutKey(characterText(downArrowCharacter));
}
PDFViewerShortcutKey PDFViewerShortcutKey::leftArrow() {
    return PDFViewerShortcutKey(characterText(leftArrowCharacter));
}
PDFViewerShortcutKey PDFViewerShortcutKey::rightArrow() {
    return PDFViewerShortcutKey(characterText(rightArrowCharacter));
}
PDFViewerShortcutKey PDFViewerShortcutKey::zero() {
    return PDFViewerShortcutKey(QStringLiteral("0"));
}
PDFViewerShortcutKey PDFViewerShortcutKey::letterF() {
    return PDFViewerShortcutKey(QStringLiteral("f"));
}

bool PDFViewerShortcutKey::isSupported() const {
    // The empty raw value of the unassigned key is never supported.
    if (m_rawValue.size() != 1)
        return false;
    if (findSpecialKey(m_rawValue))
        return true;
    const char16_t c = m_rawValue.at(0).unicode();
    // Letters arrive here already in lower case, so only "a" to "z" occur among them.
    return c >= 0x20 && c <= 0x7E;
}

QString PDFViewerShortcutKey::displayText() const {
    // Special names come first, so U+F708 shows as "F5" rather than being upper-cased.
    if (const SpecialKey* special = findSpecialKey(m_rawValue))
        return QString::fromUtf16(special->displayText);
    if (m_rawValue == u"-")
        return QStringLiteral("\u2212");
    // Everything else is upper-cased: "f" shows as "F", and "=" stays "=".
    return m_rawValue.toUpper();
}

std::optional<PDFViewerShortcutKey> PDFViewerShortcutKey::fromJson(const QJsonValue& json) {
    if (!json.isString())
        return std::nullopt;
    return PDFViewerShortcutKey(json.toString());
}

// --- PDFViewerShortcut -----------------------------------------------------------

QString PDFViewerShortcut::displayText() const {
    const QString modifiers = m_modifiers.displayText();
    const QString key = m_key.displayText();
    // A key without modifiers shows alone, for example "↑". The unassigned shortcut gives the
    // empty text.
    if (modifiers.isEmpty())
        return key;
    // For example, modifiers 8 | 4 with the key "=" give "Ctrl+Shift+=".
    return modifiers + u'+' + key;
}

QJsonValue PDFViewerShortcut::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("key"), m_key.toJson());
    object.insert(QStringLiteral("modifiers"), m_modifiers.toJson());
    return object;
}

std::optional<PDFViewerShortcut> PDFViewerShortcut::fromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject object = json.toObject();
    const auto key = PDFViewerShortcutKey::fromJson(object.value(QStringLiteral("key")));
    const auto modifiers = PDFViewerShortcutModifiers::fromJson(object.value(QStringLiteral("modifiers")));
    // A missing member, or one of the wrong type, fails the whole shortcut. The key is not checked
    // with isSupported here.
    if (!key || !modifiers)
        return std::nullopt;
    return PDFViewerShortcut(*key, *modifiers);
}
