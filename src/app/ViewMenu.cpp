/*
 * Builds the view menu: reload, compare with the previous version, a layers submenu, a hairline
 * toggle and a back command. Every item holds the model through a QPointer, so it does nothing
 * once the model is gone. Enabled and checked states are recomputed from the model on model
 * signals and, for most items, on aboutToShow. The layers submenu is rebuilt from the model's
 * current layer list each time it opens.
 */
#include "app/ViewMenu.h"

#include "feature/viewer/PDFComparisonTexts.h"
#include "feature/viewer/PDFDrawingTexts.h"
#include "feature/viewer/PDFViewerModel.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

QString indented(const QString& text, int depth) {
    // Four spaces per nesting level, capped at depth 8: depth 2 gives 8 spaces, and depth 12 gives
    // 32.
    return QString(std::min(depth, 8) * 4, QLatin1Char(' ')) + text;
}

// Fills `menu` with the model's layer list as it stands now.
void fillLayers(QMenu* menu, const QPointer<PDFViewerModel>& model) {
    // Clearing first drops the actions and groups of the previous build, which are children of the
    // menu.
    menu->clear();
    if (!model)
        return;
    const PdfLayerList list = model->layers();
    // An empty list with optional content gives one disabled note; without optional content the
    // submenu stays empty.
    if (list.entries.isEmpty()) {
        if (list.hasOptionalContent)
            menu->addAction(PDFDrawingTexts::layersUnreadable())->setEnabled(false);
        return;
    }
    // radios and radioDepth track the group being filled; a label or a non-radio entry ends it.
    QActionGroup* radios = nullptr;
    int radioDepth = -1;
    for (int i = 0; i < list.entries.size(); ++i) {
        const PdfLayer& layer = list.entries[i];
        const QString name = layer.text.isEmpty() ? PDFDrawingTexts::unnamedLayer() : layer.text;
        QAction* action = menu->addAction(indented(name, layer.depth));
        // The object name and the setLayerVisible call both use the entry's index i in the list.
        action->setObjectName(QStringLiteral("pdf-layer-%1").arg(i));
        if (layer.kind == PdfLayer::Kind::Label) {
            action->setEnabled(false);
            radios = nullptr;
            continue;
        }
        action->setCheckable(true);
        action->setChecked(layer.selected);
        // A locked layer still shows its state but cannot be toggled.
        action->setEnabled(!layer.locked);
        if (layer.kind == PdfLayer::Kind::Radio) {
            // Consecutive radio entries at one depth show as one group.
            if (!radios || radioDepth != layer.depth) {
                radios = new QActionGroup(menu);
                // ExclusiveOptional lets the checked member be unchecked, leaving a group with
                // none selected.
                radios->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
                radioDepth = layer.depth;
            }
            radios->addAction(action);
        } else {
            radios = nullptr;
        }
        QObject::connect(action, &QAction::triggered, menu, [model, i](bool checked) {
            if (model)
                model->setLayerVisible(i, checked);
        });
    }
    // A truncated list ends with a disabled note, after the listed entries.
    if (list.truncated)
        menu->addAction(PDFDrawingTexts::moreLayersNotListed())->setEnabled(false);
}

} // namespace

namespace ViewMenu {

QMenu* addTo(QMenuBar* bar, PDFViewerModel* model) {
    // The order of calls sets the item order: reload, compare, a separator, then the drawing
    // items.
    QMenu* view = findOrAdd(bar);
    addReloadItem(view, model);
    addComparePreviousItem(view, model);
    view->addSeparator();
    addDrawingItems(view, model);
    return view;
}

void addReloadItem(QMenu* menu, PDFViewerModel* model) {
    QAction* reload = menu->addAction(QStringLiteral("重新载入"));
    reload->setObjectName(QStringLiteral("pdf-menu-view-reload"));
    reload->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The window shortcut context lets Ctrl+R fire from any widget in the window, not only while
    // the menu is open.
    reload->setShortcutContext(Qt::WindowShortcut);
    QPointer<PDFViewerModel> weak(model);
    const auto refresh = [reload, weak] { reload->setEnabled(weak && weak->canReloadDocument()); };
    refresh();
    // Reload availability is refreshed only on fileURLChanged.
    if (model)
        QObject::connect(model, &PDFViewerModel::fileURLChanged, reload, refresh);
    QObject::connect(reload, &QAction::triggered, reload, [weak] {
        if (weak)
            weak->reloadDocument();
    });
}

void addComparePreviousItem(QMenu* menu, PDFViewerModel* model) {
    QAction* item = menu->addAction(PDFComparisonTexts::compareWithPreviousItem());
    item->setObjectName(QStringLiteral("pdf-menu-view-compare-previous"));
    QPointer<PDFViewerModel> weak(model);
    const auto refresh = [item, weak] { item->setEnabled(weak && weak->canCompareWithPreviousVersion()); };
    refresh();
    // Refreshing on show as well as on the three model signals keeps the state current even if a
    // change sends none of them.
    QObject::connect(menu, &QMenu::aboutToShow, item, refresh);
    if (model) {
        QObject::connect(model, &PDFViewerModel::comparisonAvailabilityChanged, item, refresh);
        QObject::connect(model, &PDFViewerModel::fileURLChanged, item, refresh);
        QObject::connect(model, &PDFViewerModel::documentReloaded, item, refresh);
    }
    QObject::connect(item, &QAction::triggered, item, [weak] {
        if (weak)
            weak->compareWithPreviousVersion();
    });
}

QMenu* findOrAdd(QMenuBar* bar) {
    // The lookup is by object name, so repeated calls return the same menu instead of adding
    // another.
    if (auto* existing = bar->findChild<QMenu*>(QStringLiteral("pdf-menu-view")))
        return existing;
    QMenu* menu = bar->addMenu(PDFDrawingTexts::viewMenu());
    menu->setObjectName(QStringLiteral("pdf-menu-view"));
    return menu;
}

void addDrawingItems(QMenu* menu, PDFViewerModel* model) {
    const QPointer<PDFViewerModel> weak(model);

    QMenu* layers = menu->addMenu(PDFDrawingTexts::layersMenu());
    layers->setObjectName(QStringLiteral("pdf-menu-layers"));
    // Rebuilding on each show means the submenu reflects the layer list at that moment.
    QObject::connect(layers, &QMenu::aboutToShow, layers, [layers, weak] { fillLayers(layers, weak); });

    QAction* hairlines = menu->addAction(PDFDrawingTexts::hairlinesItem());
    hairlines->setObjectName(QStringLiteral("pdf-menu-hairlines"));
    hairlines->setCheckable(true);
    // The triggered state is sent to the model; the check mark itself is set from the model by
    // refresh.
    QObject::connect(hairlines, &QAction::triggered, menu, [weak](bool checked) {
        if (weak)
            weak->setThickensHairlines(checked);
    });

    QAction* back = menu->addAction(PDFDrawingTexts::backItem());
    back->setObjectName(QStringLiteral("pdf-menu-back"));
    QObject::connect(back, &QAction::triggered, menu, [weak] {
        if (weak)
            weak->goBack();
    });

    // Every state derived from the model, whenever it may have changed.
    const auto refresh = [layers, hairlines, back, weak] {
        layers->menuAction()->setEnabled(weak && weak->hasLayers());
        hairlines->setChecked(weak && weak->thickensHairlines());
        back->setEnabled(weak && weak->canGoBack());
    };
    refresh();
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    if (model) {
        QObject::connect(model, &PDFViewerModel::layersChanged, menu, refresh);
        QObject::connect(model, &PDFViewerModel::thickensHairlinesChanged, menu, refresh);
        QObject::connect(model, &PDFViewerModel::canGoBackChanged, menu, refresh);
    }
}

} // namespace ViewMenu
