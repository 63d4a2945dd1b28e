#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "platform/KeyboardLayout.h"

#include <QList>
#include <Qt>
#include <optional>

class QKeyEvent;
class PDFViewerShortcutConfiguration;

// Turns a Qt key press into the shortcut it stands for, without judging it:
// the one place where key presses become shortcuts, for the recorder and for
// the host that dispatches them, so what is recorded is what fires.
//
// The key is taken from the key code when it is F1…F12 or an arrow, else from
// the one character the key produces with no modifier applied on the user's
// layout (KeyboardLayout: Shift+1 is "1" with Shift; the German Shift+7 is "7";
// the French "&" key is "&"). Modifiers map Ctrl → command, Alt → option,
// Meta/Super → control, Shift → shift; Caps Lock, the keypad flag, AltGr and
// every other flag are dropped.
//
// A key may also stand for the character at its US position (KeyCharacters::
// usPosition) when the active layout cannot type that character without a
// modifier: Alt+ü on a German keyboard is Alt+[. That second reading ranks
// after the key's own character.
//
// Thread: the thread that owns the key events (the main thread).
class PDFViewerShortcutBridge {
public:
    // The desktop toolkit's virtual key code of Esc.
    static constexpr quint16 escapeKeyCode = 53;

    // The user's live layout (the X server's keymap on X11).
    PDFViewerShortcutBridge() = default;
    // layout: an xkb layout name (tests); empty means the layout the session names.
    explicit PDFViewerShortcutBridge(const QString& layout) : m_layout(layout) {}

    // The desktop toolkit's virtual key code for F1…F12, the four arrows and
    // Esc; nothing for other keys (their codes are not used).
    static std::optional<quint16> keyCode(const QKeyEvent& event);
    static bool isEscape(const QKeyEvent& event) { return keyCode(event) == escapeKeyCode; }
    static PDFViewerShortcutModifiers modifiers(Qt::KeyboardModifiers flags);
    // Pressing Shift, Ctrl, Alt, Meta/Super, AltGr or a lock key alone: X11 and
    // Wayland report it as a key press, the desktop toolkit the shortcuts were
    // designed for only as a change of flags. Such presses are no key-down.
    static bool isModifierKey(const QKeyEvent& event);

    // Every shortcut the key press stands for, best first: the key's own
    // character, then its US-position character. Empty when the key can be
    // named by neither (dead keys, compose, lone modifier keys, keys with more
    // than one character). The shortcuts may carry an unsupported key or no
    // modifier; validation decides about them.
    QList<PDFViewerShortcut> shortcuts(const QKeyEvent& event) const;

    // The shortcut a recorder records for the key press: the first of
    // shortcuts() whose key is supported, else the first (so validation can
    // name the unsupported key), else nothing.
    std::optional<PDFViewerShortcut> shortcut(const QKeyEvent& event) const;

    // The command the key press fires under configuration: the first of
    // shortcuts() that is some command's active shortcut (commands compared in
    // the order of allCases()). Nothing for keys the bridge cannot name,
    // unassigned and deleted commands.
    std::optional<PDFViewerShortcutAction> action(const QKeyEvent& event,
                                                  const PDFViewerShortcutConfiguration& configuration) const;

    const KeyboardLayout& layout() const { return m_layout; }

private:
    KeyboardLayout m_layout;
};
