/*
 * Builds one menu bar per window, with three menus whose items call the callbacks in Actions.
 * Ordinary items go through addItem. The print and compare items start disabled and are handed to
 * their attach callbacks, which take them over. The edit items call sendToFocus, which walks from
 * the focused widget up through its parents to the first one that has a matching method taking no
 * arguments. Finally every item of each top-level menu is also added to the window, so its key
 * works while the bar is hidden.
 */
#include "app/ApplicationMenu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace {

// An empty key sequence sets no shortcut. WindowShortcut means the key fires only while the window
// carrying the action is active. The menu is the connection's context, so the connection ends when
// the menu is destroyed. An empty std::function makes the item do nothing.
QAction* addItem(QMenu* menu, const QString& title, const QKeySequence& key, std::function<void()> action) {
    QAction* item = menu->addAction(title);
    if (!key.isEmpty())
        item->setShortcut(key);
    item->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(item, &QAction::triggered, menu, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

} // namespace

namespace ApplicationMenu {

bool sendToFocus(const char* command) {
    // indexOfMethod needs the full signature while invokeMethod takes the bare name: "copy" is
    // looked up as "copy()" but invoked as "copy".
    const QByteArray signature = QByteArray(command) + "()";
    // The walk stops at the first widget that has the method, and its invokeMethod result is
    // returned as is. With no focus widget the loop never runs and the result is false.
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return QMetaObject::invokeMethod(widget, command);
    }
    return false;
}

QMenuBar* makeMenuBar(QWidget* window, const Actions& actions) {
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("pdf-menu-bar"));
    // Inside the window on every desktop: the application relies on it being there.
    bar->setNativeMenuBar(false);

    QMenu* application = bar->addMenu(QStringLiteral("PDF 浏览器"));
    application->setObjectName(QStringLiteral("pdf-menu-application"));
    addItem(application, QStringLiteral("检查更新…"), QKeySequence(), actions.checkForUpdates);
    addItem(application, QStringLiteral("阅读快捷键…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
            actions.showSettings);
    application->addSeparator();
    addItem(application, QStringLiteral("退出 PDF 浏览器"), QKeySequence(Qt::CTRL | Qt::Key_Q),
            actions.terminate);

    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("pdf-menu-file"));
    addItem(file, QStringLiteral("打开…"), QKeySequence(Qt::CTRL | Qt::Key_O), actions.openFile);
    // Kept as a QPointer so the item does nothing if the window is gone before it is triggered.
    QPointer<QWidget> owner(window);
    addItem(file, QStringLiteral("关闭窗口"), QKeySequence(Qt::CTRL | Qt::Key_W), [owner] {
        if (owner)
            owner->close();
    });
    file->addSeparator();
    // Not made through addItem, because attachPrint decides what the item does. If attachPrint is
    // empty, the item stays disabled and connected to nothing.
    QAction* print = file->addAction(QStringLiteral("打印…"));
    print->setObjectName(QStringLiteral("pdf-menu-print"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    print->setShortcutContext(Qt::WindowShortcut);
    print->setEnabled(false);
    if (actions.attachPrint)
        actions.attachPrint(print);
    QAction* compare = file->addAction(QStringLiteral("与另一版本对比…"));
    compare->setObjectName(QStringLiteral("pdf-menu-compare"));
    compare->setEnabled(false);
    if (actions.attachCompare)
        actions.attachCompare(compare);

    QMenu* edit = bar->addMenu(QStringLiteral("编辑"));
    edit->setObjectName(QStringLiteral("pdf-menu-edit"));
    addItem(edit, QStringLiteral("复制"), QKeySequence(Qt::CTRL | Qt::Key_C), [] { sendToFocus("copy"); });
    addItem(edit, QStringLiteral("粘贴"), QKeySequence(Qt::CTRL | Qt::Key_V), [] { sendToFocus("paste"); });
    addItem(edit, QStringLiteral("全选"), QKeySequence(Qt::CTRL | Qt::Key_A),
            [] { sendToFocus("selectAll"); });

    // Qt ignores the shortcuts of actions in a hidden menu bar (presentation
    // hides it): the window carries the same actions, so their keys work
    // whether the bar is shown or not.
    for (QAction* menu : bar->actions()) {
        // Only entries that own a submenu contribute, so the window gets the items of the three
        // menus themselves.
        if (menu->menu())
            window->addActions(menu->menu()->actions());
    }
    return bar;
}

} // namespace ApplicationMenu
