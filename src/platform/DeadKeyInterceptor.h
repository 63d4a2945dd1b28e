#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <functional>

class KeyboardLayout;
class QGuiApplication;
class QKeyEvent;
class QWindow;

// Lets the application see a dead-key press before the input method does.
//
// On X11, Qt hands every key press to the input method (the compose context,
// IBus) before it makes a key event of it, and in a text field the input
// method takes a dead key for itself: no ShortcutOverride, no KeyPress, the
// accent waits for the next character. A shortcut on a dead key (German
// Alt+´) could then never fire in a text field, the menu bar (which saw Alt
// go down and no other key) opens on Alt's release, and the accent lands on
// the next typed letter ("Ńeedle").
//
// This filter looks at the X server's key presses first. For a press whose
// keysym is a dead key it makes the key event Qt would make (Qt's dead key,
// the modifiers, keycode, keysym and core state) and asks the handler; when
// the handler says it consumed the key, the press is dropped whole: neither
// the input method nor any widget sees it. Key releases and every other key
// pass untouched (a release of a consumed key still reaches the widgets, as
// the release of any shortcut key does).
//
// Elsewhere (Wayland, offscreen) it does nothing.
//
// Thread: main thread. Ownership: installs itself on the application at
// construction and removes itself at destruction; the layout (the one the
// shortcuts are read with) must outlive it.
class DeadKeyInterceptor : public QAbstractNativeEventFilter {
public:
    // `window`: the top-level window the X server sent the press to (never
    // null); returns true when it consumed the key.
    using Handler = std::function<bool(QWindow* window, const QKeyEvent& event)>;

    DeadKeyInterceptor(const KeyboardLayout& layout, Handler handler);
    ~DeadKeyInterceptor() override;
    DeadKeyInterceptor(const DeadKeyInterceptor&) = delete;
    DeadKeyInterceptor& operator=(const DeadKeyInterceptor&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // Whether `keysym` is one of XKB's dead keys, and the Qt key that names it.
    static bool isDeadKeysym(quint32 keysym);
    static int qtKeyForDeadKeysym(quint32 keysym);

private:
    const KeyboardLayout& m_layout;
    Handler m_handler;
    QPointer<QGuiApplication> m_application;
};
