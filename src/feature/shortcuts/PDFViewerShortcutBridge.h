#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "platform/KeyboardLayout.h"

#include <Qt>
#include <optional>

class QKeyEvent;

// Turns a Qt key press into the shortcut it stands for, without judging it.
//
// The key is taken from the key code when it is F1…F12 or an arrow, else from
// the one character the key produces with no modifier applied (so Shift+1 is
// "1" with ⇧). Modifiers map Ctrl → ⌘, Alt → ⌥, Meta/Super → ⌃, Shift → ⇧;
// Caps Lock, the keypad flag and every other flag are dropped.
//
// Thread: the thread that owns the key events (the main thread).
class PDFViewerShortcutBridge {
public:
    // The desktop toolkit's virtual key code of Esc.
    static constexpr quint16 escapeKeyCode = 53;

    PDFViewerShortcutBridge() = default;
    // layout: see KeyboardLayout; empty means the xkb defaults.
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

    // Nothing when the key produces no character or more than one (dead keys,
    // lone modifier keys). The result may carry an unsupported key or no
    // modifier; validation decides about it.
    std::optional<PDFViewerShortcut> shortcut(const QKeyEvent& event) const;

private:
    KeyboardLayout m_layout;
};
