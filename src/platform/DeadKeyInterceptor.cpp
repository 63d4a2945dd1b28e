/*
 * Watches X11 key presses through a native event filter, installed only when the application runs
 * on X11. For a press whose keysym, read through the layout, is a dead key, it builds the matching
 * QKeyEvent and passes it with its top-level window to the handler. If the handler returns true,
 * the native event is swallowed before Qt's input handling sees it.
 */
#include "platform/DeadKeyInterceptor.h"

#include "platform/KeyboardLayout.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>
#include <xcb/xcb.h>

namespace {

// XKB's dead keys run from dead_grave to dead_longsolidusoverlay; Qt names
// them in the same order from Key_Dead_Grave on.
constexpr quint32 kFirstDeadKeysym = 0xFE50;
// Both bounds are inclusive; the offset from kFirstDeadKeysym is added to Key_Dead_Grave, so
// kFirstDeadKeysym + 1 maps to Key_Dead_Grave + 1.
constexpr quint32 kLastDeadKeysym = 0xFE93;

// Qt's modifiers of an X11 core state (Mod1 is Alt, Mod4 Super, as Qt reads them).
Qt::KeyboardModifiers modifiersOf(quint32 state) {
    // Only Shift, Control, Mod1 and Mod4 are mapped; Lock and Mod2, Mod3 and Mod5 add nothing.
    Qt::KeyboardModifiers modifiers;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= Qt::ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= Qt::ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= Qt::AltModifier;
    if (state & XCB_MOD_MASK_4)
        modifiers |= Qt::MetaModifier;
    return modifiers;
}

QWindow* topLevelWindowFor(xcb_window_t id) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        // handle() is checked first because winId() would create a platform window for a window
        // that has none.
        if (window->handle() && window->winId() == WId(id))
            return window;
    }
    return nullptr;
}

} // namespace

DeadKeyInterceptor::DeadKeyInterceptor(const KeyboardLayout& layout, Handler handler)
    : m_layout(layout), m_handler(std::move(handler)),
      m_application(qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    if (m_application && m_application->nativeInterface<QNativeInterface::QX11Application>())
        m_application->installNativeEventFilter(this);
}

DeadKeyInterceptor::~DeadKeyInterceptor() {
    if (m_application)
        m_application->removeNativeEventFilter(this);
}

bool DeadKeyInterceptor::isDeadKeysym(quint32 keysym) {
    return keysym >= kFirstDeadKeysym && keysym <= kLastDeadKeysym;
}

int DeadKeyInterceptor::qtKeyForDeadKeysym(quint32 keysym) {
    return isDeadKeysym(keysym) ? int(Qt::Key_Dead_Grave) + int(keysym - kFirstDeadKeysym) : int(Qt::Key_unknown);
}

bool DeadKeyInterceptor::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Without a handler, every event passes.
    if (eventType != "xcb_generic_event_t" || !m_handler)
        return false;
    const auto* generic = static_cast<const xcb_generic_event_t*>(message);
    // The mask clears the high bit that marks events delivered through SendEvent, so those are
    // treated like ordinary presses.
    if ((generic->response_type & 0x7F) != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    const quint32 keysym = m_layout.displayKeysym(press->detail, press->state);
    if (!isDeadKeysym(keysym))
        return false;
    QWindow* window = topLevelWindowFor(press->event);
    // Presses reported for a window that is not one of this application's top-level windows pass
    // untouched.
    if (!window)
        return false;
    QKeyEvent event(QEvent::KeyPress, qtKeyForDeadKeysym(keysym), modifiersOf(press->state), press->detail,
                    keysym, press->state);
    // The handler's true return value drops the native event.
    return m_handler(window, event);
}
