#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutValidationError.h"

#include <QList>
#include <optional>

class PDFViewerShortcutConfiguration;

// The fixed part: defaults, reserved combinations and validation.
class PDFViewerShortcutPolicy {
public:
    PDFViewerShortcutPolicy() = delete;

    // The default of every command, in the order of PDFViewerShortcutAction::allCases().
    static const QList<PDFViewerShortcutSpec>& ordered();
    // The default row of action.
    static PDFViewerShortcutSpec shortcut(PDFViewerShortcutAction action);
    // Why action may not take shortcut in configuration, or nothing. Checks run
    // in this order: supported key, defined modifier bits, a primary modifier
    // (Ctrl, Alt or Super), reserved combinations, duplicates in the order of
    // allCases().
    static std::optional<PDFViewerShortcutValidationError>
    validationError(const PDFViewerShortcut& shortcut, PDFViewerShortcutAction action,
                    const PDFViewerShortcutConfiguration& configuration);
    // True for the combinations kept for the application and the desktop.
    static bool isReserved(const PDFViewerShortcut& shortcut);
};
