/*
 * Turns a Qt key press into the shortcuts it can stand for, and through a configuration into the
 * command it fires. shortcuts() does the core work. It ignores lone modifier presses and maps the
 * Qt modifier flags once. It then names the key by its special key code, or else by the layout's
 * unmodified and US-position characters. shortcut() and action() both choose from that same
 * ordered list, so what a recorder stores is what later fires.
 */
#include "feature/shortcuts/PDFViewerShortcutBridge.h"

#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QKeyEvent>
#include <QTextBoundaryFinder>

namespace {

// Counts user-perceived characters rather than UTF-16 units, so a letter with a combining accent
// or a surrogate pair counts as one. Each boundary after the start adds one, so "ab" yields 2.
int graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

std::optional<quint16> PDFViewerShortcutBridge::keyCode(const QKeyEvent& event) {
    // Indexed by the key's offset from F1: F3 is offset 2 and yields 99.
    static constexpr quint16 functionKeyCodes[12] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    const int key = event.key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return functionKeyCodes[key - Qt::Key_F1];
    switch (key) {
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    case Qt::Key_Escape:
        return escapeKeyCode;
    default:
        return std::nullopt;
    }
}

bool PDFViewerShortcutBridge::isModifierKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

PDFViewerShortcutModifiers PDFViewerShortcutBridge::modifiers(Qt::KeyboardModifiers flags) {
    using M = PDFViewerShortcutModifiers;
    M result;
    if (flags & Qt::MetaModifier)
        result |= M::control();
    if (flags & Qt::AltModifier)
        result |= M::option();
    if (flags & Qt::ShiftModifier)
        result |= M::shift();
    if (flags & Qt::ControlModifier)
        result |= M::command();
    return result;
}

QList<PDFViewerShortcut> PDFViewerShortcutBridge::shortcuts(const QKeyEvent& event) const {
    if (isModifierKey(event))
        return {};
    const PDFViewerShortcutModifiers mapped = modifiers(event.modifiers());
    // A key that fromSpecialKeyCode accepts yields exactly one candidate, and the layout is not
    // consulted.
    if (const auto code = keyCode(event)) {
        if (auto key = PDFViewerShortcutKey::fromSpecialKeyCode(*code))
            return {PDFViewerShortcut(*key, mapped)};
    }
    const KeyCharacters characters = m_layout.characters(event);
    QList<PDFViewerShortcut> result;
    // The unmodified character comes first, then the US-position one. When both readings are the
    // same character the list holds it twice; shortcut() and action() take the first match, so the
    // repeat changes nothing.
    for (const QString& text : {characters.unmodified, characters.usPosition}) {
        if (!text.isEmpty() && graphemeCount(text) == 1)
            result << PDFViewerShortcut(PDFViewerShortcutKey(text), mapped);
    }
    return result;
}

std::optional<PDFViewerShortcut> PDFViewerShortcutBridge::shortcut(const QKeyEvent& event) const {
    const QList<PDFViewerShortcut> candidates = shortcuts(event);
    for (const PDFViewerShortcut& candidate : candidates) {
        // A supported key is preferred, so the US-position reading stands in when the key's own
        // character is unsupported.
        if (candidate.key().isSupported())
            return candidate;
    }
    if (candidates.isEmpty())
        return std::nullopt;
    return candidates.first();
}

std::optional<PDFViewerShortcutAction>
PDFViewerShortcutBridge::action(const QKeyEvent& event,
                                const PDFViewerShortcutConfiguration& configuration) const {
    for (const PDFViewerShortcut& candidate : shortcuts(event)) {
        // Candidates form the outer loop, so the key's own character outranks its US-position
        // reading even when the latter matches a command earlier in allCases(). activeShortcut
        // gives nothing for deleted or unassigned commands, and an empty optional never equals a
        // candidate.
        for (PDFViewerShortcutAction action : PDFViewerShortcutAction::allCases()) {
            if (configuration.activeShortcut(action) == candidate)
                return action;
        }
    }
    return std::nullopt;
}
