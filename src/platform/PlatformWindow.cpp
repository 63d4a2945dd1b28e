#include "platform/PlatformWindow.h"

#include <QGuiApplication>
#include <QScreen>

#include <QCloseEvent>

PlatformWindow::PlatformWindow(QWidget* parent) : QMainWindow(parent) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Context menus of the main window (toolbar toggles) mean nothing here.
    setContextMenuPolicy(Qt::NoContextMenu);
}

PlatformWindow::~PlatformWindow() = default;

void PlatformWindow::present() {
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void PlatformWindow::centreOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = geometry();
    frame.moveCenter(screen->availableGeometry().center());
    setGeometry(frame);
}

void PlatformWindow::setResizable(bool resizable) {
    m_resizable = resizable;
    if (resizable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    } else {
        setFixedSize(size());
        setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    }
}

void PlatformWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit willClose(this);
}
