/*
 * Adds two actions to the bar's edit menu that step through the model's search results, forward
 * and back. They are enabled only while the model reports at least one hit. Each action holds the
 * model through a QPointer, so it does nothing once the model is destroyed. The enabled state
 * follows searchResultCountChanged.
 */
#include "app/SearchStepItems.h"

#include "feature/viewer/PDFViewerModel.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace SearchStepItems {

void addTo(QMenuBar* bar, PDFViewerModel* model) {
    QMenu* edit = bar->findChild<QMenu*>(QStringLiteral("pdf-menu-edit"));
    // The edit menu must already exist on the bar with this object name when this runs; otherwise
    // nothing is added and the keys stay unbound.
    if (!edit)
        return;
    const QPointer<PDFViewerModel> weak(model);
    edit->addSeparator();
    QAction* next = edit->addAction(QStringLiteral("查找下一个"));
    next->setObjectName(QStringLiteral("pdf-menu-find-next"));
    next->setShortcuts({QKeySequence(Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::Key_G)});
    QAction* previous = edit->addAction(QStringLiteral("查找上一个"));
    previous->setObjectName(QStringLiteral("pdf-menu-find-previous"));
    previous->setShortcuts(
        {QKeySequence(Qt::SHIFT | Qt::Key_F3), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)});
    // A window shortcut context plus registration on the parent window lets the keys fire from any
    // widget of the window; a bar without a parent widget leaves them only on the menu.
    for (QAction* item : {next, previous}) {
        item->setShortcutContext(Qt::WindowShortcut);
        if (QWidget* window = bar->parentWidget())
            window->addAction(item); // works while the bar is hidden
    }
    QObject::connect(next, &QAction::triggered, edit, [weak] {
        if (weak)
            weak->selectNextSearchResult();
    });
    QObject::connect(previous, &QAction::triggered, edit, [weak] {
        if (weak)
            weak->selectPreviousSearchResult();
    });
    // The lambda is shared by the initial call and the signal; for example, a count of 0 disables
    // both items, and a count of 3 enables both.
    const auto refresh = [next, previous, weak] {
        const bool hits = weak && weak->searchResultCount() > 0;
        next->setEnabled(hits);
        previous->setEnabled(hits);
    };
    refresh();
    if (model)
        QObject::connect(model, &PDFViewerModel::searchResultCountChanged, edit, refresh);
}

} // namespace SearchStepItems
