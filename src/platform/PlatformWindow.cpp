#include "platform/PlatformWindow.h"

#include <QStyle>
#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include <QCloseEvent>
#include <QLayout>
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
    // A window larger than the screen (a default size at a scale factor of 2,
    // a small screen) is shrunk to it first, leaving room for the title bar.
    const QRect available = screen->availableGeometry();
    QRect frame = geometry();
    if (minimumSize() != maximumSize())
        frame.setSize(frame.size().boundedTo(available.size() - QSize(0, titleBarHeight(*this))));
    frame.moveCenter(available.center());
    frame.moveTop(std::max(frame.top(), available.top() + titleBarHeight(*this)));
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
    if (content->minimumSize() != minimum) {
        content->setMinimumSize(minimum);
        // The window's own minimum follows from its layout: take it now, not
        // on a later turn, so a frame fitted to the screen right after holds.
        if (layout())
            layout()->activate();
    }
}

QRect PlatformWindow::fitInto(const QRect& frame, const QRect& available, int titleBar) {
    const QRect room = available.adjusted(0, std::clamp(titleBar, 0, available.height() / 2), 0, 0);
    if (room.isEmpty())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    fitted.moveLeft(std::clamp(fitted.left(), room.left(), room.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), room.top(), room.bottom() + 1 - fitted.height()));
    return fitted;
}

void PlatformWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_followsScreen && windowHandle()) {
        m_followsScreen = true;
        connect(windowHandle(), &QWindow::screenChanged, this, [this] { fitMinimumSizeToScreen(); });
    }
    fitMinimumSizeToScreen();
    // What was added after the window was placed (a menu bar) may have made
    // it taller than its screen.
    const QScreen* screen = this->screen();
    if (m_resizable && screen && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const QRect fitted = fitInto(geometry(), screen->availableGeometry(), titleBarHeight(*this));
        if (fitted != geometry())
            setGeometry(fitted);
    }
}

void PlatformWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit willClose(this);
}
