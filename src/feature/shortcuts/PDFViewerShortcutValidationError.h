#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QString>
#include <optional>

// Why a command may not take a combination. Equal when the case is equal and,
// for duplicate, the action too.
class PDFViewerShortcutValidationError {
public:
    enum Kind { duplicate, unsupportedKey, unsupportedModifier, missingPrimaryModifier, reserved };

    // The error for a combination that `action` already uses.
    static PDFViewerShortcutValidationError duplicateOf(PDFViewerShortcutAction action) {
        return PDFViewerShortcutValidationError(duplicate, action);
    }
    PDFViewerShortcutValidationError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    // The command that holds the combination; set only for duplicate.
    std::optional<PDFViewerShortcutAction> action() const { return m_action; }
    // The sentence shown and spoken to the user.
    QString errorDescription() const;

    bool operator==(const PDFViewerShortcutValidationError& other) const {
        return m_kind == other.m_kind && m_action == other.m_action;
    }

private:
    PDFViewerShortcutValidationError(Kind kind, PDFViewerShortcutAction action)
        : m_kind(kind), m_action(action) {}
    Kind m_kind;
    std::optional<PDFViewerShortcutAction> m_action;
};

Q_DECLARE_METATYPE(PDFViewerShortcutValidationError)
