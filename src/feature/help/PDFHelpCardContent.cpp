/*
 * Turns fixed tables and a shortcut configuration into the help card's text. The steps and the
 * group columns are static lists built on their first call. pdfHelpShortcutSections walks the
 * group columns, drops any action the configuration deleted, drops any group left empty, and makes
 * each remaining action a row of its display name and shortcut text.
 */
#include "feature/help/PDFHelpCardContent.h"

#include "feature/shortcuts/PDFViewerFixedShortcuts.h"

QString PDFHelpShortcutRow::accessibilityLabel() const {
    // Joins the title and the shortcut with a single separator character, so a screen reader
    // speaks the whole row as one label.
    return title + QChar(0xFF0C) + shortcut;
}

const QList<PDFHelpStep>& pdfHelpSteps() {
    // Built once, on the first call, so the open step's shortcut text is fixed from that moment
    // on.
    static const QList<PDFHelpStep> steps = {
        {QStringLiteral("01"), QStringLiteral("打开"),
         QStringLiteral("拖入 PDF，或按 ") + PDFViewerFixedShortcuts::openDocument().displayText()},
        {QStringLiteral("02"), QStringLiteral("缩放"), QStringLiteral("滚轮直接缩放图纸")},
        {QStringLiteral("03"), QStringLiteral("平移"), QStringLiteral("按住图纸，顺手拖动")},
        {QStringLiteral("04"), QStringLiteral("投影"), QStringLiteral("铺满屏幕，Esc 退出")},
    };
    return steps;
}

const QList<QList<PDFHelpShortcutGroup>>& pdfHelpShortcutGroupColumns() {
    using A = PDFViewerShortcutAction;
    static const QList<QList<PDFHelpShortcutGroup>> columns = {
        {
            {QStringLiteral("翻页"), {A::previousPage, A::nextPage}},
            {QStringLiteral("缩放"), {A::zoomOut, A::zoomIn, A::actualSize, A::fitPage}},
        },
        {
            {QStringLiteral("方向"), {A::rotateLeft, A::rotateRight, A::resetRotation}},
            {QStringLiteral("投影"), {A::togglePresentation}},
        },
    };
    return columns;
}

QList<PDFViewerShortcutAction> pdfHelpVisibleActions(const PDFHelpShortcutGroup& group,
                                                     const PDFViewerShortcutConfiguration& configuration) {
    QList<PDFViewerShortcutAction> visible;
    for (const PDFViewerShortcutAction action : group.actions) {
        // Deletion is matched by raw identifier, and the group's order is kept.
        if (!configuration.deletedActionIDs.contains(action.rawValue()))
            visible << action;
    }
    return visible;
}

QString pdfHelpShortcutText(const PDFViewerShortcutConfiguration& configuration,
                            PDFViewerShortcutAction action) {
    const PDFViewerShortcut shortcut = configuration.shortcut(action);
    // Compares the shortcut with the unassigned value only; deletion is not checked here, so
    // callers filter out deleted actions first.
    if (shortcut == PDFViewerShortcut::unassigned())
        return QStringLiteral("未设置");
    return shortcut.displayText();
}

QList<QList<PDFHelpShortcutSection>>
pdfHelpShortcutSections(const PDFViewerShortcutConfiguration& configuration) {
    QList<QList<PDFHelpShortcutSection>> columns;
    for (const auto& groups : pdfHelpShortcutGroupColumns()) {
        QList<PDFHelpShortcutSection> column;
        for (const PDFHelpShortcutGroup& group : groups) {
            const auto actions = pdfHelpVisibleActions(group, configuration);
            // A group whose actions were all deleted is skipped, but its column is still appended,
            // so the result always has one list per group column.
            if (actions.isEmpty())
                continue;
            PDFHelpShortcutSection section{group.title, {}};
            for (const PDFViewerShortcutAction action : actions)
                section.rows << PDFHelpShortcutRow{action.displayName(),
                                                   pdfHelpShortcutText(configuration, action)};
            column << section;
        }
        columns << column;
    }
    return columns;
}

QStringList pdfHelpFooterShortcuts() {
    using namespace PDFViewerFixedShortcuts;
    return {openDocument().displayText() + QStringLiteral(" 打开"),
            focusSearch().displayText() + QStringLiteral(" 搜索"),
            closeWindow().displayText() + QStringLiteral(" 关闭")};
}
