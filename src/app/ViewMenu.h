#pragma once

class PDFViewerModel;
class QMenu;
class QMenuBar;

// The "视图" menu of a window's menu bar: commands on the document shown in
// that window, which the toolbar does not carry. Today: "重新载入" (Ctrl+R),
// enabled while a document is shown.
//
// Other commands of the view are added here, one small function each, in the
// order they appear (addReloadItem is the first).
//
// Thread: main thread. The items hold `model` weakly; with no model (a window
// without a document, such as the shortcut settings) they are disabled.
namespace ViewMenu {

// Appends the "视图" menu (accessibility identifier "pdf-menu-view") to `bar`
// and returns it.
QMenu* addTo(QMenuBar* bar, PDFViewerModel* model);

// "重新载入" (identifier "pdf-menu-view-reload"): loads the shown file again.
void addReloadItem(QMenu* menu, PDFViewerModel* model);

} // namespace ViewMenu
