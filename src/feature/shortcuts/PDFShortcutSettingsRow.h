#pragma once

#include "feature/shortcuts/PDFShortcutRecorder.h"
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// One command of the shortcut settings: its name, the default when changed,
// a reset button, the recorder and a delete button that is always disabled
// (the commands are built in), with the row's feedback underneath.
//
// Thread: main thread. The owner connects the three callbacks and calls
// refresh() with the current configuration whenever anything changes.
class PDFShortcutSettingsRow : public QWidget {
    Q_OBJECT
public:
    PDFShortcutSettingsRow(PDFViewerShortcutAction action, AccessibilityAnnouncer& announcer,
                           SystemAlert& alert, QWidget* parent = nullptr);

    PDFViewerShortcutAction action() const { return m_action; }
    PDFShortcutRecorderButton* recorder() const { return m_recorder; }

    std::function<void(const PDFViewerShortcut&)> onShortcut;
    std::function<void(const QString&)> onRecorderFeedback;
    std::function<void()> onReset;

    // feedback: the row's feedback text, when the last feedback belongs to it.
    void refresh(const PDFViewerShortcutConfiguration& configuration, const std::optional<QString>& feedback);

    // "未设置" for unassigned, else the combination as shown everywhere.
    static QString shortcutText(const PDFViewerShortcut& shortcut);
    // Secondary text colour and the warning orange of the appearance.
    static QColor secondaryColour(const QPalette& appearance);
    static QColor warningColour(const QPalette& appearance);

private:
    PDFViewerShortcutAction m_action;
    QLabel* m_name = nullptr;
    QLabel* m_default = nullptr;
    QToolButton* m_reset = nullptr;
    PDFShortcutRecorderButton* m_recorder = nullptr;
    QToolButton* m_delete = nullptr;
    QLabel* m_feedback = nullptr;
};
