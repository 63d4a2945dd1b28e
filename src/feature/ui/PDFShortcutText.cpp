/*
 * Formats shortcut text for tool tips and hints: a missing or unassigned active shortcut reads
 * "未设置", otherwise its display text is used; help text wraps the shortcut in full-width brackets
 * after the prefix.
 */
#include "feature/ui/PDFShortcutText.h"

#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

QString pdfShortcutText(const PDFViewerShortcutConfiguration& configuration, PDFViewerShortcutAction action) {
    const std::optional<PDFViewerShortcut> active = configuration.activeShortcut(action);
    if (!active || *active == PDFViewerShortcut::unassigned())
        return QStringLiteral("未设置");
    return active->displayText();
}

QString pdfCommandHelpText(const QString& prefix, const QString& shortcutText) {
    return prefix + QStringLiteral("（") + shortcutText + QStringLiteral("）");
}
