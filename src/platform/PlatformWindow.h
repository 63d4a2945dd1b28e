#pragma once

#include <QMainWindow>
#include <optional>

// A top-level window as the viewer's windows need it: closing only hides it (it
// is never deleted on close, so it can be shown again with its state), and it
// tells observers when it is about to close.
//
// Thread: main thread. Ownership: whoever creates it (no parent; the owner
// deletes it).
class PlatformWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PlatformWindow(QWidget* parent = nullptr);
    ~PlatformWindow() override;

    // Makes the window visible, raises it above the application's other
    // windows and gives it the keyboard focus ("make key and order front").
    void present();

    // Moves the window so its frame is centred on its screen's available area
    // (the primary screen when it has none yet), shrinking a resizable window
    // that is larger than that area, title bar included.
    void centreOnScreen();

    // Places the window one title-bar height right of and below `other` (the
    // frontmost window of the same kind), as a desktop cascades new document
    // windows; back at the top-left corner of the screen's available area when
    // the cascaded title bar would leave it. The size is kept.
    void cascadeFrom(const QWidget& other);
    // Height of the title bar the window manager draws above `window`: measured
    // from its frame when the window is mapped, else the style's figure.
    static int titleBarHeight(const QWidget& window);

    // Lowers the content's minimum size so the window, with its frame and menu
    // bar, fits the available area of its screen (the layout compresses
    // instead); gives back the content's own minimum on a larger screen. Runs
    // on every show and screen change of a resizable window.
    void fitMinimumSizeToScreen();

    // `frame` moved and shrunk to lie wholly inside `available` (a screen's
    // available geometry), with `titleBar` pixels kept free above it for the
    // window manager's title bar.
    static QRect fitInto(const QRect& frame, const QRect& available, int titleBar);

    // Fixes the content size (not resizable) or frees it again.
    void setResizable(bool resizable);
    bool isResizable() const { return m_resizable; }

signals:
    // Emitted once per accepted close request, before the window hides.
    void willClose(PlatformWindow* window);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_resizable = true;
    bool m_followsScreen = false;            // screenChanged is connected
    std::optional<QSize> m_contentMinimum;   // the content's own minimum size
};
