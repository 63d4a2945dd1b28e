#pragma once

#include <QString>
#include <memory>

class QKeyEvent;

// The characters a key produces with no modifier applied, the way the desktop
// toolkit's "characters ignoring modifiers" reports them: Shift+1 gives "1",
// Alt+A gives "a". Keys without a printable character use the toolkit's
// private-use function-key characters (U+F700 up … U+F704 F1 …, U+F728 forward
// delete, U+F729 Home …); Backspace gives U+007F, Esc U+001B, Return and the
// keypad's Enter U+000D, Tab and Shift+Tab U+0009.
//
// Printable keys are looked up in an xkb keymap by the event's native scan
// code (level one of the key's first layout), used only when the keymap agrees
// with the event (the key's levels hold the keysym the event reports);
// otherwise Qt's key is paired back to its unshifted US-layout character.
//
// Thread: any, but one object per thread. Ownership: the owner of a key
// handler keeps one; compiling the keymap takes a few milliseconds.
class KeyboardLayout {
public:
    // layout: an xkb layout name such as "us" or "de"; empty means the xkb
    // defaults (XKB_DEFAULT_LAYOUT and friends, else "us").
    explicit KeyboardLayout(const QString& layout = QString());
    ~KeyboardLayout();
    KeyboardLayout(const KeyboardLayout&) = delete;
    KeyboardLayout& operator=(const KeyboardLayout&) = delete;

    // False when no xkb keymap could be compiled; lookups then use the US pairing only.
    bool hasKeymap() const;

    // Empty for dead keys, modifier keys and keys with no known character.
    QString unmodifiedCharacters(const QKeyEvent& event) const;

private:
    QString levelOneCharacters(const QKeyEvent& event) const;

    struct Keymap;
    std::unique_ptr<Keymap> m_keymap;
};
