#pragma once

#include <functional>

class QAction;
class QMenuBar;
class QWidget;

// The application menu. The desktop has no global menu bar, so every window of
// the application carries its own copy; its key equivalents work while that
// window is active.
//
// Menus, in order: "PDF 浏览器" (检查更新… / 阅读快捷键… Ctrl+, / 退出 PDF 浏览器
// Ctrl+Q), "文件" (打开… Ctrl+O / 关闭窗口 Ctrl+W / separator / 打印… Ctrl+P / 与另一版本对比…), "编辑"
// (复制 Ctrl+C / 粘贴 Ctrl+V / 全选 Ctrl+A); the shell appends "视图" (ViewMenu.h) and inserts "最近打开"
// after "打开…" (ViewCacheMenuItems.h). "关闭窗口" closes the window that carries the menu; the
// edit commands go to the widget with the keyboard focus (or the nearest of its
// ancestors that can perform them), as a responder chain would.
namespace ApplicationMenu {

struct Actions {
    std::function<void()> checkForUpdates;
    std::function<void()> showSettings;
    std::function<void()> terminate;
    std::function<void()> openFile;
    // Takes over the "打印…" item (its enabled state and what it does); without
    // it the item stays disabled (a window without a document of its own).
    std::function<void(QAction* item)> attachPrint;
    // Takes over "与另一版本对比…" (after "打印…"; identifier
    // "pdf-menu-compare"); without it the item stays disabled.
    std::function<void(QAction* item)> attachCompare;
};

// A new menu bar for window (a child of window). The window also carries every
// item's action, so the keys work while the bar is hidden.
QMenuBar* makeMenuBar(QWidget* window, const Actions& actions);

// Sends an edit command ("copy", "paste", "selectAll") to the focused widget
// or the nearest ancestor that has it as a slot; false when none does.
bool sendToFocus(const char* command);

} // namespace ApplicationMenu
