#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

// Asks the screen reader to speak a text, behind a seam so tests can capture
// announcements. Inject one instance into whatever gives spoken feedback.
// Thread: main thread.
class AccessibilityAnnouncer {
public:
    // The medium priority of an announcement.
    static constexpr int mediumPriority = 50;

    virtual ~AccessibilityAnnouncer() = default;
    virtual void announce(const QString& message, int priority) = 0;
};

// Qt 6.4 has no announcement request and its AT-SPI bridge drops alert
// events, so the message is published the way a live region is: the accessible
// name of a label changes and a NameChanged event goes out. The label is the
// given one, or else a small label kept on a window: the active one, or, when
// no window of the application is active (the user switched to another
// application, which is what cancels a recording), the home widget's window,
// else the window used last. So an announcement is never dropped while any
// window it could belong to exists.
class LiveRegionAccessibilityAnnouncer final : public AccessibilityAnnouncer {
public:
    explicit LiveRegionAccessibilityAnnouncer(QWidget* liveRegion = nullptr) : m_liveRegion(liveRegion) {}
    // The widget whose window speaks when no window is active (held weakly).
    void setHome(QWidget* home) { m_home = home; }
    void announce(const QString& message, int priority) override;

private:
    QPointer<QWidget> m_liveRegion;
    QPointer<QWidget> m_home;
    QPointer<QWidget> m_lastWindow;
};
