#pragma once

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

// Mouse events sent straight to a widget (a view's viewport), as the window
// system would deliver them: position in the receiver's coordinates.
namespace MouseInput {

inline void send(QWidget* receiver, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                 Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent event(type, pos, receiver->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(receiver, &event);
}

// Move there, press and release the left button without moving: a click.
inline void click(QWidget* receiver, QPointF pos) {
    send(receiver, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
    send(receiver, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    send(receiver, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

} // namespace MouseInput
