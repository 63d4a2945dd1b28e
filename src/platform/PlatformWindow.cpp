#include "platform/PlatformWindow.h"

#include <QStyle>
#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include <QCloseEvent>
#include <QWindow>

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

namespace {
// How much of a cascaded window's title bar must stay on the screen.
constexpr int kMinimumVisibleTitleBar = 160;
} // namespace

int PlatformWindow::titleBarHeight(const QWidget& window) {
    const int measured = window.geometry().top() - window.frameGeometry().top();
    if (measured > 0)
        return measured;
    return window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
}

void PlatformWindow::cascadeFrom(const QWidget& other) {
    const int step = std::max(1, titleBarHeight(other));
    QRect frame = geometry();
    frame.moveTopLeft(other.geometry().topLeft() + QPoint(step, step));
    const QScreen* screen = other.screen() ? other.screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // Back to the corner once the title bar would start to leave the screen.
        const QRect available = screen->availableGeometry();
        if (!available.contains(frame.topLeft() + QPoint(kMinimumVisibleTitleBar, step)))
            frame.moveTopLeft(available.topLeft() + QPoint(0, step));
    }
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

void PlatformWindow::fitMinimumSizeToScreen() {
    QWidget* content = centralWidget();
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!content || !screen || !m_resizable)
        return;
    if (!m_contentMinimum)
        m_contentMinimum = content->minimumSize();
    // The frame measured once mapped, else the style's title bar.
    const QSize frame = frameGeometry().size() - geometry().size();
    const int titleBar = std::max(frame.height(), titleBarHeight(*this));
    const QWidget* menu = menuWidget();
    const int menuHeight = menu && !menu->isHidden() ? menu->sizeHint().height() : 0;
    const QSize room = screen->availableGeometry().size() - QSize(frame.width(), titleBar + menuHeight);
    const QSize minimum = m_contentMinimum->boundedTo(room.expandedTo(QSize(1, 1)));
    if (content->minimumSize() != minimum)
        content->setMinimumSize(minimum);
}

void PlatformWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_followsScreen && windowHandle()) {
        m_followsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitMinimumSizeToScreen(); });
    }
    fitMinimumSizeToScreen();
}

void PlatformWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit willClose(this);
}
