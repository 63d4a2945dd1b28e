/*
 * Drives a push button through two states, idle and recording. Idle, it shows the owner's
 * combination in a monospaced font shrunk to fit. A click calls beginRecordingAction, which tints
 * the button, shows a hint, posts the new accessible value and installs an application-wide event
 * filter plus an application-state observer. The filter passes the first non-modifier key press in
 * the button's window to capture, and Esc, focus loss, window close or deactivation and an
 * inactive application cancel. Every return to idle goes through finishRecording, which removes
 * both observers, restores the idle look and posts the value again.
 */
#include "feature/shortcuts/PDFShortcutRecorderButton.h"

#include "feature/shortcuts/PDFShortcutRecorderAccessibility.h"
#include "feature/shortcuts/PDFViewerAccessibilityAnnouncer.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFTypography.h"
#include "platform/SystemAlert.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

namespace {
const QString cancelledMessage = QStringLiteral("已取消录制。");
const QString unsupportedMessage = QStringLiteral("这个按键暂不支持，请换一个组合。");
} // namespace

PDFShortcutRecorderButton::PDFShortcutRecorderButton(AccessibilityAnnouncer& announcer, SystemAlert& alert,
                                                     QWidget* parent)
    : QPushButton(parent), m_announcer(announcer), m_alert(alert) {
    installPDFShortcutRecorderAccessibility(); // before anything asks for this button's interface
    setFocusPolicy(Qt::StrongFocus);
    setAutoDefault(false);
    applyIdleAppearance();
    refreshAccessibility();
    connect(this, &QPushButton::clicked, this, &PDFShortcutRecorderButton::beginRecordingAction);
}

// Removes only what recording installed: the application-wide filter and the application-state
// connection. finishRecording is not called, so a widget being destroyed produces no appearance
// change, accessibility event or feedback.
PDFShortcutRecorderButton::~PDFShortcutRecorderButton() {
    // Leaving the widget tree ends a recording silently.
    if (m_isRecordingShortcut) {
        m_isRecordingShortcut = false;
        removeEventMonitor();
        removeLifecycleObservers();
    }
}

// While recording, the text is only stored: the button keeps its hint and refreshAccessibility
// keeps the recording value, and finishRecording shows the stored text later. A value change is
// posted only when a different text arrives while idle, so setting the same text again stays
// silent.
void PDFShortcutRecorderButton::setDisplayText(const QString& text) {
    const bool changed = text != m_displayText;
    m_displayText = text;
    if (!m_isRecordingShortcut) {
        setText(text);
        fitIdleFont();
    }
    refreshAccessibility();
    if (changed && !m_isRecordingShortcut)
        postValueChanged(); // a new combination from the owner is heard too
}

void PDFShortcutRecorderButton::setActionName(const QString& name) {
    m_actionName = name;
    refreshAccessibility();
}

void PDFShortcutRecorderButton::applyIdleAppearance() {
    setPalette(QPalette()); // back to the inherited colours: no tint
    setText(m_displayText);
    fitIdleFont();
}

// Starts from 13 pt and, when the text is too wide, scales the size by room over natural width,
// never below 7 pt. Example: a settings row's 142-pixel recorder leaves 126 pixels of room, so a
// text 160 pixels wide at 13 pt becomes 13 × 126 / 160 ≈ 10.2 pt.
void PDFShortcutRecorderButton::fitIdleFont() {
    QFont font = pdfMonospacedFont(13, QFont::DemiBold);
    const qreal room = width() - 16; // the bezel's margins
    const qreal natural = QFontMetricsF(font).horizontalAdvance(m_displayText);
    // A width of 16 or less, for example before the first layout, gives no room, and the font
    // stays at 13 pt.
    if (room > 0 && natural > room)
        font.setPointSizeF(std::max(7.0, font.pointSizeF() * room / natural));
    setFont(font);
}

void PDFShortcutRecorderButton::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    // The fit depends on the width, so it is redone on every resize. While recording, the hint has
    // its own font and is left alone.
    if (!m_isRecordingShortcut)
        fitIdleFont();
}

void PDFShortcutRecorderButton::refreshAccessibility() {
    setAccessibleName(m_actionName + QStringLiteral("快捷键"));
    if (!m_isRecordingShortcut)
        m_accessibilityValue = m_displayText;
    setAccessibleDescription(QStringLiteral("点击后按新的组合键，按 Esc 取消"));
}

void PDFShortcutRecorderButton::postValueChanged() {
    QAccessibleValueChangeEvent event(this, m_accessibilityValue);
    QAccessible::updateAccessibility(&event);
    // Over AT-SPI the value travels in the description (see
    // PDFShortcutRecorderAccessibility.h), so screen readers hear it change.
    QAccessibleEvent description(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&description);
}

void PDFShortcutRecorderButton::beginRecordingAction() {
    if (m_isRecordingShortcut)
        return;
    m_isRecordingShortcut = true;
    setText(QStringLiteral("请按新的组合键…"));
    setFont(pdfSystemFont(12, QFont::Medium));
    QPalette tinted = palette();
    tinted.setColor(QPalette::ButtonText, pdfAccent(tinted));
    setPalette(tinted);
    // Recording relies on holding focus, because losing it later cancels through focusOutEvent.
    setFocus(Qt::OtherFocusReason);
    m_accessibilityValue = QStringLiteral("正在录制，按 Esc 取消");
    postValueChanged();
    PDFViewerAccessibilityAnnouncer::announce(
        m_announcer, QStringLiteral("正在录制“%1”快捷键，按 Esc 取消。").arg(m_actionName));
    installLifecycleObservers();
    // The filter sees events for every object in the application. m_eventMonitor records the
    // installation so that removeEventMonitor removes it only once.
    qApp->installEventFilter(this);
    m_eventMonitor = true;
}

bool PDFShortcutRecorderButton::belongsToMyWindow(QObject* watched) const {
    if (watched->isWidgetType())
        return static_cast<QWidget*>(watched)->window() == window();
    if (auto* handle = qobject_cast<QWindow*>(watched))
        return handle == window()->windowHandle();
    return false;
}

bool PDFShortcutRecorderButton::eventFilter(QObject* watched, QEvent* event) {
    if (!m_isRecordingShortcut)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // A bare modifier press passes through, so holding Ctrl or Shift keeps recording until the
        // main key arrives.
        if (PDFViewerShortcutBridge::isModifierKey(static_cast<QKeyEvent&>(*event)))
            return false;
        // Claim the key so no menu or window shortcut fires; the key press follows.
        if (belongsToMyWindow(watched)) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (!belongsToMyWindow(watched) ||
            PDFViewerShortcutBridge::isModifierKey(static_cast<QKeyEvent&>(*event)))
            return false;
        capture(static_cast<QKeyEvent&>(*event));
        return true;
    case QEvent::Close:
    case QEvent::WindowDeactivate:
        // Only the button's own top-level window counts, and only while lifecycle observers are
        // installed. Returning false lets the close or deactivation go ahead.
        if (m_watchesWindow && watched == window())
            cancelWithFeedback();
        return false;
    default:
        return false;
    }
}

void PDFShortcutRecorderButton::capture(const QKeyEvent& event) {
    // A repeat, for example from a key held down since before the click, is ignored, and recording
    // waits for a fresh press.
    if (event.isAutoRepeat())
        return;
    if (PDFViewerShortcutBridge::isEscape(event)) {
        cancelWithFeedback();
        return;
    }
    const std::optional<PDFViewerShortcut> shortcut = m_bridge.shortcut(event);
    if (shortcut) {
        // The button goes back to idle before the callback, so a setDisplayText from the owner is
        // shown at once and posts its value change.
        finishRecording();
        if (m_onShortcut)
            m_onShortcut(*shortcut);
        return;
    }
    m_alert.beep();
    finishRecording();
    if (m_onFeedback)
        m_onFeedback(unsupportedMessage);
    PDFViewerAccessibilityAnnouncer::announce(m_announcer, unsupportedMessage);
}

void PDFShortcutRecorderButton::cancelWithFeedback() {
    // One event can trigger several cancellations (focus loss, window deactivation, application
    // state). Only the first, while still recording, acts.
    if (!m_isRecordingShortcut)
        return;
    finishRecording();
    if (m_onFeedback)
        m_onFeedback(cancelledMessage);
    PDFViewerAccessibilityAnnouncer::announce(m_announcer, cancelledMessage);
}

void PDFShortcutRecorderButton::finishRecording() {
    // Clearing the flag first lets applyIdleAppearance show m_displayText and lets
    // refreshAccessibility copy it back into the value before that value is posted.
    m_isRecordingShortcut = false;
    removeEventMonitor();
    removeLifecycleObservers();
    applyIdleAppearance();
    refreshAccessibility();
    postValueChanged();
}

void PDFShortcutRecorderButton::dismantle() {
    if (m_isRecordingShortcut)
        finishRecording();
}

void PDFShortcutRecorderButton::installLifecycleObservers() {
    removeLifecycleObservers();
    // The window's close and deactivation arrive through the application-wide
    // filter installed with the event monitor.
    m_watchesWindow = true;
    m_lifecycleObservers.append(
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                cancelWithFeedback();
        }));
}

void PDFShortcutRecorderButton::removeLifecycleObservers() {
    m_watchesWindow = false;
    for (const QMetaObject::Connection& connection : m_lifecycleObservers)
        disconnect(connection);
    m_lifecycleObservers.clear();
}

void PDFShortcutRecorderButton::removeEventMonitor() {
    if (m_eventMonitor)
        qApp->removeEventFilter(this);
    m_eventMonitor = false;
}

void PDFShortcutRecorderButton::focusOutEvent(QFocusEvent* event) {
    QPushButton::focusOutEvent(event);
    cancelWithFeedback();
}
