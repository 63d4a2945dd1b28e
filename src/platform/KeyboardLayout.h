#pragma once

#include <QString>
#include <memory>

class QKeyEvent;

// What one key press names, read from the user's keyboard layout.
struct KeyCharacters {
    // The character the key produces with no modifier applied on the active
    // layout and group, the way the desktop toolkit's "characters ignoring
    // modifiers" reports it: Shift+1 gives "1", Alt+A gives "a", the German
    // Shift+7 gives "7", the French "&" key gives "&". Keys without a printable
    // character use the toolkit's private-use function-key characters (U+F700
    // up … U+F704 F1 …, U+F728 forward delete, U+F729 Home …, U+F72E Print);
    // Backspace gives U+007F, Esc U+001B, Return and the keypad's Enter U+000D,
    // Tab and Shift+Tab U+0009. Empty for dead keys, compose and modifier keys
    // and keys with no known character.
    QString unmodified;
    // The character at the same key on the US layout, only when the active
    // layout has no key that produces it without a modifier: "[" for the German
    // "ü" key, "0" for the French "à" key, "f" for the Russian "а" key, "=" for
    // the German dead acute key. Empty otherwise. Shortcuts that name such a
    // character stay reachable through it, as Qt's own shortcuts do.
    QString usPosition;

    bool operator==(const KeyCharacters&) const = default;
};

// The user's keyboard layout, as far as shortcuts need it.
//
// Where the keymap comes from:
// - live (default constructor), X11: the X server's keymap through
//   xkbcommon-x11, read on first use and again whenever the server announces a
//   new keymap (setxkbmap, a new keyboard); the active group is the one the key
//   event carries, so switching layouts (us ↔ ru) is followed at once;
// - live elsewhere (Wayland, offscreen): Qt 6.4 exposes no keymap there, so the
//   layout the session names is compiled: XKB_DEFAULT_RULES/MODEL/LAYOUT/
//   VARIANT/OPTIONS when set, else the system keyboard configuration
//   (/etc/default/keyboard), else "us". Its first layout is taken as active:
//   a layout switch of a Wayland compositor is not seen;
// - named: a layout compiled from an xkb layout name such as "de".
//
// A keymap is trusted for an event only when the key's levels hold the keysym
// the event reports; otherwise (a keymap that does not describe the keyboard,
// synthetic events without native codes) Qt's key is paired back to its
// unshifted US-layout character and no US-position fallback is offered.
//
// Thread: the live layout belongs to the main thread (it reads the display
// connection and filters its events); a named layout may live on any thread,
// one object per thread. Compiling a keymap takes a few milliseconds.
class KeyboardLayout {
public:
    KeyboardLayout();
    // layout: an xkb layout name; empty means the layout the session names.
    explicit KeyboardLayout(const QString& layout);
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // False when no keymap could be had; lookups then use the US pairing only.
    bool hasKeymap() const;
    // True when the keymap is the X server's (live layout on X11).
    bool readsDisplayKeymap() const;

    KeyCharacters characters(const QKeyEvent& event) const;
    QString unmodifiedCharacters(const QKeyEvent& event) const { return characters(event).unmodified; }

    // The keysym an X11 key press produces: its keycode with the core state
    // the event carries (modifier bits, XKB group in bits 13 and 14), read
    // from the display's keymap. 0 when this layout does not read the
    // display's keymap or the keycode is not on it.
    quint32 displayKeysym(quint32 keycode, quint32 coreState) const;

    // The xkb rule names the session names for a keymap compiled without a
    // display: XKB_DEFAULT_* from the environment when any is set, else the
    // fields of keyboardFile (the shell-style /etc/default/keyboard: XKBMODEL,
    // XKBLAYOUT, XKBVARIANT, XKBOPTIONS), else all empty (xkb's "us").
    struct RuleNames {
        QString rules, model, layout, variant, options;
        bool operator==(const RuleNames&) const = default;
    };
    static RuleNames sessionRuleNames(const QString& keyboardFile = QStringLiteral("/etc/default/keyboard"));

private:
    struct Keymap;
    std::unique_ptr<Keymap> m_keymap;
};
