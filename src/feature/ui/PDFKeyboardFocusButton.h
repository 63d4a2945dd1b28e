#pragma once

#include <QAbstractButton>
#include <QFocusEvent>

// A button that draws its focus ring only when the keyboard brought the focus
// there (Tab or Shift+Tab): a click focuses it too, and a ring after every
// click reads as a stuck state. Subclasses paint the ring themselves when
// showsFocusRing() is true. Thread: main thread.
class PDFKeyboardFocusButton : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    bool showsFocusRing() const { return hasFocus() && m_focusFromKeyboard; }

    void focusInEvent(QFocusEvent* event) override {
        m_focusFromKeyboard =
            event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        m_focusFromKeyboard = false;
        QAbstractButton::focusOutEvent(event);
    }

private:
    bool m_focusFromKeyboard = false;
};
