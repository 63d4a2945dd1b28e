/*
 * Keeps the compare menu item enabled only while the model can compare, and starts a comparison
 * when the item is triggered.
 */
#include "app/CompareCommand.h"

#include "feature/viewer/PDFViewerModel.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

void bindCompareCommand(PDFViewerModel& model, QAction* item) {
    if (!item)
        return;
    // Weak, so refresh disables the item and triggering does nothing once the model is gone.
    const QPointer<PDFViewerModel> weak(&model);
    const auto refresh = [item, weak] { item->setEnabled(weak && weak->canCompare()); };
    refresh();
    QObject::connect(&model, &PDFViewerModel::fileURLChanged, item, refresh);
    QObject::connect(&model, &PDFViewerModel::comparisonAvailabilityChanged, item, refresh);
    QObject::connect(&model, &PDFViewerModel::statusTextChanged, item, refresh); // an open starts or ends
    // Refreshed again just before its menu opens, so the enabled state shown is current.
    if (auto* menu = qobject_cast<QMenu*>(item->parent()))
        QObject::connect(menu, &QMenu::aboutToShow, item, refresh);
    QObject::connect(item, &QAction::triggered, item, [weak] {
        if (weak)
            weak->chooseComparisonPDF();
    });
}
