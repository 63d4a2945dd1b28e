/*
 * Builds the measuring menu on a menu bar. Each tool item asks the measuring object to switch
 * tools, and one refresh routine reads the object's current tool and availability back into every
 * item's enabled and checked state. Refresh runs once at build time, again before the menu opens,
 * and whenever the object signals a tool or availability change, so the items follow the object
 * rather than their own toggling. All handlers hold the object through a QPointer, so the menu
 * does nothing once the object is gone.
 */
#include "app/MeasureMenu.h"

#include "feature/measure/PDFMeasureTexts.h"
#include "feature/measure/PDFMeasuring.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>

namespace MeasureMenu {

QMenu* addTo(QMenuBar* bar, PDFMeasuring* measuring) {
    QMenu* menu = bar->addMenu(PDFMeasureTexts::menu());
    menu->setObjectName(QStringLiteral("pdf-menu-measure"));
    const QPointer<PDFMeasuring> weak(measuring);
    using Tool = PDFMeasuring::Tool;

    struct Item {
        QAction* action;
        Tool tool;
    };
    QList<Item> tools;
    const auto addTool = [&](const QString& text, const char* name, Tool tool) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(true);
        action->setShortcutContext(Qt::WindowShortcut);
        // Unchecking the checked tool sends Tool::None, so choosing the active tool again leaves
        // it.
        QObject::connect(action, &QAction::triggered, menu, [weak, tool](bool checked) {
            if (weak)
                weak->setTool(checked ? tool : Tool::None);
        });
        tools.append({action, tool});
        return action;
    };
    addTool(PDFMeasureTexts::distanceItem(), "pdf-menu-measure-distance", Tool::Distance)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D));
    addTool(PDFMeasureTexts::polylineItem(), "pdf-menu-measure-polyline", Tool::Polyline);
    addTool(PDFMeasureTexts::areaItem(), "pdf-menu-measure-area", Tool::Area);
    menu->addSeparator();
    addTool(PDFMeasureTexts::calibrateItem(), "pdf-menu-measure-calibrate", Tool::Calibrate);
    QAction* clear = menu->addAction(PDFMeasureTexts::clearItem());
    clear->setObjectName(QStringLiteral("pdf-menu-measure-clear"));
    QObject::connect(clear, &QAction::triggered, menu, [weak] {
        if (weak)
            weak->clearMeasurements();
    });

    // Qt ignores the keys of a hidden menu bar (presentation hides it): the
    // window carries the same actions.
    if (QWidget* window = bar->parentWidget())
        window->addActions(menu->actions());

    // Defined after every addTool call, so the copied list holds all four tool items. With no
    // measuring object, everything ends up disabled and unchecked.
    const auto refresh = [tools, clear, weak] {
        const bool enabled = weak && weak->canMeasure();
        for (const Item& item : tools) {
            item.action->setEnabled(enabled);
            item.action->setChecked(weak && weak->tool() == item.tool);
        }
        clear->setEnabled(enabled);
    };
    refresh();
    QObject::connect(menu, &QMenu::aboutToShow, menu, refresh);
    if (measuring) {
        QObject::connect(measuring, &PDFMeasuring::toolChanged, menu, refresh);
        QObject::connect(measuring, &PDFMeasuring::canMeasureChanged, menu, refresh);
    }
    return menu;
}

} // namespace MeasureMenu
