#pragma once

class PDFViewerModel;
class QMenuBar;

// "编辑 › 查找下一个" (F3, Ctrl+G) and "编辑 › 查找上一个" (Shift+F3, Ctrl+Shift+G):
// step to the next / previous search hit of the window's model, as the search
// field's arrows do, from anywhere in the window (the window carries the
// actions too, so the keys work while the bar is hidden in presentation).
// Enabled while the model has hits. Return in the search field keeps its own
// meaning (the field runs the search). The keys are menu keys: reserved in
// PDFViewerShortcutPolicy, so no configured shortcut takes them.
//
// Thread: main thread. The items hold `model` weakly; without one they stay disabled.
namespace SearchStepItems {

// Appends both items to the bar's "编辑" menu (identifier "pdf-menu-edit"),
// identifiers "pdf-menu-find-next" and "pdf-menu-find-previous".
void addTo(QMenuBar* bar, PDFViewerModel* model);

} // namespace SearchStepItems
