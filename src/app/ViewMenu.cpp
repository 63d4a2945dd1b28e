#include "app/ViewMenu.h"

#include "feature/viewer/PDFViewerModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace ViewMenu {

QMenu* addTo(QMenuBar* bar, PDFViewerModel* model) {
    QMenu* view = bar->addMenu(QStringLiteral("视图"));
    view->setObjectName(QStringLiteral("pdf-menu-view"));
    addReloadItem(view, model);
    return view;
}

void addReloadItem(QMenu* menu, PDFViewerModel* model) {
    QAction* reload = menu->addAction(QStringLiteral("重新载入"));
    reload->setObjectName(QStringLiteral("pdf-menu-view-reload"));
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    reload->setShortcutContext(Qt::WindowShortcut);
    QPointer<PDFViewerModel> weak(model);
    const auto refresh = [reload, weak] { reload->setEnabled(weak && weak->canReloadDocument()); };
    refresh();
    if (model)
        QObject::connect(model, &PDFViewerModel::fileURLChanged, reload, refresh);
    QObject::connect(reload, &QAction::triggered, reload, [weak] {
        if (weak)
            weak->reloadDocument();
    });
}

} // namespace ViewMenu
