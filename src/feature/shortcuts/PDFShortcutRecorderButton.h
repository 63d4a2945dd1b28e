#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutBridge.h"

#include <QMetaObject>
#include <QPushButton>
#include <functional>

class AccessibilityAnnouncer;
class SystemAlert;

// A push button that shows a command's combination and, once clicked, records
// the next key press in its window as a shortcut for its owner. It does not
// validate: every recorded shortcut goes to onShortcut; Esc, focus loss, the
// window closing or losing activation and the application losing activation
// cancel with "已取消录制。"; a key without a single character beeps.
//
// While recording, an application-wide event filter sees key presses (and the
// shortcut overrides before them, so menu shortcuts do not fire) and consumes
// those meant for this button's window; other windows get theirs as usual.
//
// Thread: main thread. Ownership: a child widget; announcer and alert are not
// owned and must outlive the button.
class PDFShortcutRecorderButton : public QPushButton {
    Q_OBJECT
public:
    PDFShortcutRecorderButton(AccessibilityAnnouncer& announcer, SystemAlert& alert,
                              QWidget* parent = nullptr);
    ~PDFShortcutRecorderButton() override;

    QString displayText() const { return m_displayText; }
    // Also the title, unless recording.
    void setDisplayText(const QString& text);
    QString actionName() const { return m_actionName; }
    void setActionName(const QString& name);
    void setOnFeedback(std::function<void(const QString&)> onFeedback) {
        m_onFeedback = std::move(onFeedback);
    }
    void setOnShortcut(std::function<void(const PDFViewerShortcut&)> onShortcut) {
        m_onShortcut = std::move(onShortcut);
    }

    bool isRecordingShortcut() const { return m_isRecordingShortcut; }
    // The accessible value: the combination, or the recording hint.
    QString accessibilityValue() const { return m_accessibilityValue; }

    // The click action: starts recording unless already recording.
    void beginRecordingAction();
    // Ends a recording without feedback or announcement (the row goes away).
    void dismantle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshAccessibility();
    void postValueChanged();
    void capture(const QKeyEvent& event);
    void finishRecording();
    void cancelWithFeedback();
    void installLifecycleObservers();
    void removeLifecycleObservers();
    void removeEventMonitor();
    bool belongsToMyWindow(QObject* watched) const;
    void applyIdleAppearance();
    // The idle font (monospaced 13 pt semibold), shrunk as far as 7 pt so a
    // long written-out combination ("Ctrl+Alt+Shift+F12") fits the button.
    void fitIdleFont();

    AccessibilityAnnouncer& m_announcer;
    SystemAlert& m_alert;
    PDFViewerShortcutBridge m_bridge;
    QString m_displayText;
    QString m_actionName;
    std::function<void(const QString&)> m_onFeedback;
    std::function<void(const PDFViewerShortcut&)> m_onShortcut;
    bool m_eventMonitor = false;
    QList<QMetaObject::Connection> m_lifecycleObservers;
    bool m_watchesWindow = false;
    bool m_isRecordingShortcut = false;
    QString m_accessibilityValue;
};
