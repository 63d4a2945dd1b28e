/*
 * Adds a recent-documents submenu after the first item of the file menu, and a checkable
 * first-view cache toggle to the view menu. Both reach their objects through QPointer and work out
 * their state when needed. The recent submenu is rebuilt on every aboutToShow, and the toggle
 * refreshes on show and on the cache's enabledChanged.
 */
#include "app/ViewCacheMenuItems.h"

#include "app/ViewMenu.h"
#include "feature/viewer/PDFViewCache.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

void addFirstViewItem(QMenuBar* bar, PDFViewCache* cache) {
    // findOrAdd creates the view menu when it is absent, so this works whether or not
    // ViewMenu::addTo ran first.
    QMenu* view = ViewMenu::findOrAdd(bar);
    QAction* item = view->addAction(QStringLiteral("打开时先显示上次的画面"));
    item->setObjectName(QStringLiteral("pdf-menu-cached-first-view"));
    item->setCheckable(true);
    const QPointer<PDFViewCache> weak(cache);
    const auto refresh = [item, weak] {
        item->setEnabled(weak != nullptr);
        item->setChecked(weak && weak->isEnabled());
    };
    refresh();
    QObject::connect(view, &QMenu::aboutToShow, item, refresh);
    if (cache)
        QObject::connect(cache, &PDFViewCache::enabledChanged, item, refresh);
    QObject::connect(item, &QAction::triggered, item, [weak](bool checked) {
        if (weak)
            weak->setEnabled(checked);
    });
}

void fillRecent(QMenu* menu, const QPointer<PDFViewerModel>& model) {
    // Clearing deletes the previous entries and their connections before the list is rebuilt.
    menu->clear();
    const QList<RecentPDFDocument> entries = model ? model->recentDocuments() : QList<RecentPDFDocument>();
    if (entries.isEmpty())
        menu->addAction(QStringLiteral("暂无最近文件"))->setEnabled(false);
    for (const RecentPDFDocument& entry : entries) {
        // Doubling ampersands keeps a name such as "A&B" literal instead of turning B into a
        // mnemonic.
        QAction* item = menu->addAction(QString(entry.displayName).replace(u'&', QStringLiteral("&&")));
        item->setToolTip(entry.path);
        // Each entry is captured by value, so later changes to the model's list do not alter which
        // document an item opens.
        QObject::connect(item, &QAction::triggered, menu, [model, entry] {
            if (model)
                model->openRecentDocument(entry);
        });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("清除最近打开"));
    clear->setObjectName(QStringLiteral("pdf-menu-clear-recent"));
    // The clear item is disabled when the list is empty or the model is gone.
    clear->setEnabled(model && !entries.isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [model] {
        if (model)
            model->clearRecentDocuments();
    });
}

void addRecentMenu(QMenuBar* bar, PDFViewerModel* model) {
    QMenu* file = bar->findChild<QMenu*>(QStringLiteral("pdf-menu-file"));
    if (!file)
        return;
    auto* recent = new QMenu(QStringLiteral("最近打开"), file);
    recent->setObjectName(QStringLiteral("pdf-menu-recent"));
    recent->menuAction()->setObjectName(QStringLiteral("pdf-menu-recent-item"));
    const QList<QAction*> items = file->actions();
    // After "打开…".
    file->insertMenu(items.size() > 1 ? items.at(1) : nullptr, recent);
    const QPointer<PDFViewerModel> weak(model);
    // The enabled state is set once from the model given at build time; the submenu's own items
    // still check the pointer on use.
    recent->menuAction()->setEnabled(model != nullptr);
    fillRecent(recent, weak);
    QObject::connect(recent, &QMenu::aboutToShow, recent, [recent, weak] { fillRecent(recent, weak); });
}

} // namespace

namespace ViewCacheMenuItems {

void addTo(QMenuBar* bar, PDFViewerModel* model, PDFViewCache* cache) {
    addRecentMenu(bar, model);
    addFirstViewItem(bar, cache);
}

} // namespace ViewCacheMenuItems
