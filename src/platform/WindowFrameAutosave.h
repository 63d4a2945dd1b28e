#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class PreferenceSuite;
class QWidget;

// Keeps a top-level window's frame under an autosave name in a preference
// suite: attaching restores a frame saved earlier under that name (so it takes
// precedence over wherever the window was placed before), and from then on
// every move or resize is saved. The value is UTF-8 JSON
// {"x":…, "y":…, "width":…, "height":…[, "maximized":true]}: the window's
// normal geometry in device-independent pixels, frame excluded, and whether it
// was maximized. A maximized window stores the frame it returns to, never its
// maximized size; a full-screen or minimized one stores nothing (the frame
// before it stays). A saved frame that is unreadable is ignored; one that is
// larger than the screen it lands on, or lies partly or wholly off every screen
// (a screen since removed), is shrunk to that screen's available area and moved
// fully onto it (the primary screen when it touches none); a window whose size
// is fixed keeps its size and takes only the position.
//
// Thread: main thread. Ownership: a child of the window; the suite is shared.
class WindowFrameAutosave : public QObject {
    Q_OBJECT
public:
    // Restores and starts saving. Call after the window has its default frame.
    static WindowFrameAutosave* attach(QWidget* window, std::shared_ptr<PreferenceSuite> suite,
                                       const QString& autosaveName);

    QString autosaveName() const { return m_name; }
    // Writes the current frame now.
    void save();

    struct Frame {
        QRect geometry;
        bool maximized = false;
        bool operator==(const Frame&) const = default;
    };
    static QByteArray encode(const QRect& frame) { return encode(Frame{frame, false}); }
    static QByteArray encode(const Frame& frame);
    // The geometry alone (see decodeFrame).
    static std::optional<QRect> decode(const QByteArray& bytes);
    static std::optional<Frame> decodeFrame(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameAutosave(QWidget* window, std::shared_ptr<PreferenceSuite> suite, QString autosaveName);
    void restore();

    QPointer<QWidget> m_window;
    std::shared_ptr<PreferenceSuite> m_suite;
    QString m_name;
    QTimer m_saveTimer;
    // The last frame seen while the window was neither maximized, full screen
    // nor minimized: what a maximized window is saved as.
    QRect m_normalFrame;
};
