#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutBridge.h"
#include "platform/DeadKeyInterceptor.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <variant>

class PDFViewerModel;
class PDFViewerShortcutStore;
class QKeyEvent;
class QWidget;

// The host's key binding for one reader window. The feature binds no key
// itself; this turns key presses in the window into the commands the window
// advertises, through the same key-event bridge the shortcut recorder uses, so
// a combination fires exactly when the recorder would record it.
//
// What a key press in the window does:
// - one of the ten commands, when the bridge's shortcut equals that command's
//   active shortcut in the store's configuration at the moment of the press
//   (read anew every time, so a change from the settings window, another
//   reader or the restore notification applies at once; unassigned and
//   deleted commands have none). It runs exactly as its toolbar button would:
//   a command whose button is disabled does nothing and makes no sound;
// - Ctrl+F: focuses the search field and selects its text; nothing while the
//   field is hidden (presentation);
// - Ctrl+Shift+W: closes the window.
// A held key repeats its command, except the presentation toggle and the two
// fixed keys, which ignore repeats.
//
// Nothing is dispatched when: the key is a modifier alone or the bridge cannot
// name it (dead keys, compose, keys without a single character); a shortcut
// recorder anywhere in the application is recording (it gets every key); the
// focus is in a text field and the key is one of its editing keys (typing,
// arrows, Home/End and the page keys without Alt, the platform's standard
// editing combinations such as Ctrl+A/C/V/X/Z/Y); or an enabled action of the
// window (the menu) carries the same key sequence: menu keys win, and they are
// reserved so no configured shortcut can take them.
//
// How it sits in Qt's delivery: an application event filter that acts on the
// first delivery of a key event to a widget of its window (the focus widget,
// or the window when nothing has focus). A matching ShortcutOverride is
// accepted, so Qt's shortcut map (menu, buttons) is not consulted for it; the
// key press that follows runs the command and is consumed before the focus
// widget sees it (the drawing view would otherwise scroll on Alt+↑). A key that
// matches nothing passes untouched, so every combination fires once at most.
//
// Dead keys in text fields: on X11 the input method takes a dead-key press in
// a text field before Qt makes any key event of it (DeadKeyInterceptor), so a
// combination on a dead key (German Alt+´, zoom in) is read there, from the
// X server's press: when it fires, the press is consumed whole (no accent
// waits for the next letter), and the menu bar, which saw Alt go down, is
// shown the key's release, so it does not open on Alt's release (X events
// read in one batch reach this before Qt has delivered the Alt press that
// came first; that press is then followed by the same release).
//
// Thread: main thread. Ownership: a child of its window (so it goes with it);
// the model and the store are held weakly.
class ReaderShortcutDispatcher : public QObject {
    Q_OBJECT
public:
    enum class FixedKey { focusSearch, closeWindow };
    // No binding, one of the ten commands, or a fixed key.
    using Binding = std::variant<std::monostate, PDFViewerShortcutAction, FixedKey>;

    ReaderShortcutDispatcher(QWidget* window, PDFViewerModel& model, PDFViewerShortcutStore& shortcuts);
    ~ReaderShortcutDispatcher() override;

    // Ctrl+F and Ctrl+Shift+W as the bridge names them (⌘F, ⇧⌘W).
    static PDFViewerShortcut focusSearchShortcut();
    static PDFViewerShortcut closeWindowShortcut();

    // What a key press delivered to focus (a widget of the window) stands for now.
    Binding binding(const QKeyEvent& event, const QWidget* focus) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isFirstDelivery(const QWidget* receiver) const;
    // A dead-key press of the X server, before the input method (see above).
    bool interceptDeadKey(const QWindow* window, const QKeyEvent& event);
    // Shows the menu bar a key other than Alt, so Alt's release does not open it.
    void disarmMenuBar(int consumedKey);
    // While m_menuBarMayArm: Alt's press (arriving after the consumed key)
    // disarms the menu bar again; Alt's release or another key ends it.
    void followAltAfterDeadKey(const QKeyEvent& event);
    bool menuClaims(const QKeyEvent& event) const;
    void run(const Binding& binding, bool isAutoRepeat);
    void focusSearchField();

    QPointer<QWidget> m_window;
    QPointer<PDFViewerModel> m_model;
    QPointer<PDFViewerShortcutStore> m_shortcuts;
    PDFViewerShortcutBridge m_bridge;
    std::unique_ptr<DeadKeyInterceptor> m_deadKeys; // after m_bridge: reads its layout
    bool m_menuBarMayArm = false;
    int m_consumedDeadKey = 0; // Qt's key of the last dead key consumed
};
