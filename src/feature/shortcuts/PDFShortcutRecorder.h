#pragma once

#include "feature/shortcuts/PDFShortcutRecorderButton.h"

#include <functional>

// What an owning view wants a recorder button to show and whom it tells:
// make() creates the button, update() pushes the current values into it,
// dismantle() ends a recording silently before the button goes away.
struct PDFShortcutRecorder {
    QString displayText;
    QString actionName;
    std::function<void(const QString&)> onFeedback;
    std::function<void(const PDFViewerShortcut&)> onShortcut;

    PDFShortcutRecorderButton* make(AccessibilityAnnouncer& announcer, SystemAlert& alert,
                                    QWidget* parent) const {
        auto* button = new PDFShortcutRecorderButton(announcer, alert, parent);
        update(*button);
        return button;
    }
    void update(PDFShortcutRecorderButton& button) const {
        button.setDisplayText(displayText);
        button.setActionName(actionName);
        button.setOnFeedback(onFeedback);
        button.setOnShortcut(onShortcut);
    }
    static void dismantle(PDFShortcutRecorderButton& button) { button.dismantle(); }
};
