#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QList>
#include <QString>

// What the help card says, apart from how it looks: the four usage steps, the
// fixed table of shortcut groups and which of their rows a configuration shows.
// QtCore only.

// One usage step.
struct PDFHelpStep {
    QString number;
    QString title;
    QString detail;
    bool operator==(const PDFHelpStep&) const = default;
};

// One shortcut row: the command's display name and its shortcut text.
struct PDFHelpShortcutRow {
    QString title;
    QString shortcut;
    // "{title}，{shortcut}": the row's accessible label.
    QString accessibilityLabel() const;
    bool operator==(const PDFHelpShortcutRow&) const = default;
};

// A titled group of commands.
struct PDFHelpShortcutGroup {
    QString title;
    QList<PDFViewerShortcutAction> actions;
};

// A group as shown: its title and the rows of its visible commands.
struct PDFHelpShortcutSection {
    QString title;
    QList<PDFHelpShortcutRow> rows;
    bool operator==(const PDFHelpShortcutSection&) const = default;
};

// The four steps, in order.
const QList<PDFHelpStep>& pdfHelpSteps();

// The fixed two columns of groups: 翻页 and 缩放, then 方向 and 投影.
const QList<QList<PDFHelpShortcutGroup>>& pdfHelpShortcutGroupColumns();

// The group's actions in order, without those whose identifier is in the
// configuration's deletedActionIDs.
QList<PDFViewerShortcutAction> pdfHelpVisibleActions(const PDFHelpShortcutGroup& group,
                                                     const PDFViewerShortcutConfiguration& configuration);

// "未设置" when the configured shortcut (deletion ignored) is unassigned,
// otherwise its display text.
QString pdfHelpShortcutText(const PDFViewerShortcutConfiguration& configuration,
                            PDFViewerShortcutAction action);

// The columns as shown: groups without visible commands left out (a column may
// end up empty; it stays).
QList<QList<PDFHelpShortcutSection>>
pdfHelpShortcutSections(const PDFViewerShortcutConfiguration& configuration);

// The footer's fixed texts, shown whatever the configuration says.
QStringList pdfHelpFooterShortcuts();
