#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

#include <QString>

class PDFViewerShortcutConfiguration;

// The display text of action's shortcut in force under configuration
// (PDFViewerShortcut::displayText(), e.g. "Alt+["), or "未设置" when the
// command has no active shortcut. Thread: any (pure).
QString pdfShortcutText(const PDFViewerShortcutConfiguration& configuration, PDFViewerShortcutAction action);

// "{prefix}（{shortcut}）" with full-width brackets: the tool tip of a command.
QString pdfCommandHelpText(const QString& prefix, const QString& shortcutText);
