#pragma once

class PDFViewCache;
class PDFViewerModel;
class QMenuBar;

// The menu items of the first-view cache (PDFViewCache):
// - "视图 › 打开时先显示上次的画面" (checkable, identifier
//   "pdf-menu-cached-first-view"): whether an open first shows what a window
//   showed of the file last time; unchecking it empties the cache;
// - "文件 › 最近打开" (identifier "pdf-menu-recent"), after "打开…": the
//   recent documents of the window's model (newest first; choosing one opens
//   it in that window, as the toolbar's list does), then "清除最近打开"
//   (identifier "pdf-menu-clear-recent"), which empties the list and the cache.
//
// Thread: main thread. The items hold the cache and the model weakly; without
// them they are disabled.
namespace ViewCacheMenuItems {

void addTo(QMenuBar* bar, PDFViewerModel* model, PDFViewCache* cache);

} // namespace ViewCacheMenuItems
