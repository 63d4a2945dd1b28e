#pragma once

class PDFViewerModel;
class QMenu;
class QMenuBar;

// The "视图" menu of a reader window's menu bar and its commands for drawings:
// "图层" (the layers of the shown document's default configuration with check
// marks: nesting indented, a radio group's members as radio items, locked
// layers disabled; disabled for a document without optional content),
// "细线加粗显示" (checkable) and "返回" (back to the position before the last
// link followed; enabled while there is one).
//
// Thread: main thread. The model is held weakly: once it is gone the items do nothing.
namespace ViewMenu {

// The bar's "视图" menu (object name "pdf-menu-view"), added after the other
// menus when the bar has none yet; other commands may share it.
QMenu* findOrAdd(QMenuBar* bar);

// Adds the drawing commands for `model` to `menu`.
void addDrawingItems(QMenu* menu, PDFViewerModel* model);

} // namespace ViewMenu
