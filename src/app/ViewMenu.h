#pragma once

class PDFViewerModel;
class QMenu;
class QMenuBar;

// The "视图" menu of a window's menu bar: commands on the document shown in
// that window, which the toolbar does not carry, in this order:
// - "重新载入" (Ctrl+R), enabled while a document is shown;
// - "与重新载入前对比", enabled while the version a reload replaced is kept;
// - "图层" (the layers of the shown document's default configuration with check
//   marks: nesting indented, a radio group's members as radio items, locked
//   layers disabled; disabled for a document without optional content),
//   "细线加粗显示" (checkable) and "返回" (back to the position before the last
//   link followed; enabled while there is one).
// The shell appends "打开时先显示上次的画面" (ViewCacheMenuItems.h).
//
// Thread: main thread. The items hold `model` weakly; with no model (a window
// without a document, such as the shortcut settings) they are disabled, and
// once it is gone they do nothing.
namespace ViewMenu {

// Appends the "视图" menu (accessibility identifier "pdf-menu-view") with
// every item to `bar` and returns it.
QMenu* addTo(QMenuBar* bar, PDFViewerModel* model);

// The bar's "视图" menu, added after the other menus when the bar has none yet.
QMenu* findOrAdd(QMenuBar* bar);

// "重新载入" (identifier "pdf-menu-view-reload"): loads the shown file again.
void addReloadItem(QMenu* menu, PDFViewerModel* model);

// "与重新载入前对比" (identifier "pdf-menu-view-compare-previous"): compares the
// shown document with the version the last reload replaced; enabled while
// the model holds one.
void addComparePreviousItem(QMenu* menu, PDFViewerModel* model);

// Adds the drawing commands for `model` to `menu`.
void addDrawingItems(QMenu* menu, PDFViewerModel* model);

} // namespace ViewMenu
