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
// {"x":…, "y":…, "width":…, "height":…} (the window's geometry in device-
// independent pixels, frame excluded). A saved frame that is unreadable or
// lies off every screen is ignored; a window whose size is fixed keeps its
// size and takes only the position.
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

    static QByteArray encode(const QRect& frame);
    static std::optional<QRect> decode(const QByteArray& bytes);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowFrameAutosave(QWidget* window, std::shared_ptr<PreferenceSuite> suite, QString autosaveName);
    void restore();

    QPointer<QWidget> m_window;
    std::shared_ptr<PreferenceSuite> m_suite;
    QString m_name;
    QTimer m_saveTimer;
};
