#pragma once

#include "feature/shortcuts/PDFViewerShortcut.h"

// The fixed keys the viewer advertises beside the ten configurable ones: they
// are not configurable and the help card, tool tips and the host's menu show
// them through the same display text (PDFViewerShortcut::displayText()).
// Thread: any (pure values).
namespace PDFViewerFixedShortcuts {

// Ctrl+O: the open panel (the host's menu key).
inline PDFViewerShortcut openDocument() {
    return PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("o")), PDFViewerShortcutModifiers::command());
}

// Ctrl+F: focus the search field.
inline PDFViewerShortcut focusSearch() {
    return PDFViewerShortcut(PDFViewerShortcutKey::letterF(), PDFViewerShortcutModifiers::command());
}

// Ctrl+Shift+W: close the reader window.
inline PDFViewerShortcut closeWindow() {
    return PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("w")),
                             PDFViewerShortcutModifiers{PDFViewerShortcutModifiers::shift(),
                                                        PDFViewerShortcutModifiers::command()});
}

} // namespace PDFViewerFixedShortcuts
