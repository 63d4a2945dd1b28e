/*
 * Supplies the accessible interface of the recent-documents button through a factory keyed on the
 * PDFRecentMenu class name. The interface reports a menu button with a pop-up whose expanded and
 * collapsed state follows the menu's visibility. It exposes the menu's own interface as its single
 * child, and it opens the menu from its Press and ShowMenu actions. Opening is posted to the event
 * loop, where the menu is shown with popup() below the button. The menu is wired to hide on any
 * trigger.
 */
#include "feature/ui/PDFRecentMenuAccessibility.h"

#include "feature/ui/PDFRecentMenu.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>
#include <QPointer>

namespace {

class PDFRecentMenuAccessible : public QAccessibleWidget {
public:
    // The ButtonMenu role tells assistive technology that activating the button reveals a menu.
    explicit PDFRecentMenuAccessible(QToolButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu) {}

    // The factory creates this interface only for PDFRecentMenu objects, which derive from
    // QToolButton.
    QToolButton* button() const { return static_cast<QToolButton*>(widget()); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.expandable = true;
        const QMenu* menu = button()->menu();
        // Expanded exactly while the menu is visible, and collapsed is its inverse, so exactly one
        // of the two is set.
        s.expanded = menu && menu->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    // Zero children when the button has no menu or no interface is obtained for it; otherwise the
    // menu is child 0.
    int childCount() const override { return menuInterface() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? menuInterface() : nullptr;
    }
    // Any interface other than the menu's own gets -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QAccessibleInterface* menu = menuInterface();
        return menu && child == menu ? 0 : -1;
    }

    // A disabled button advertises no actions at all, matching doAction, which ignores requests
    // while disabled.
    QStringList actionNames() const override {
        if (!widget()->isEnabled())
            return {};
        return {pressAction(), showMenuAction()};
    }
    void doAction(const QString& actionName) override {
        // Unknown action names are ignored, as is any request while the button is disabled.
        if (!widget()->isEnabled() || (actionName != pressAction() && actionName != showMenuAction()))
            return;
        // A menu's own event loop must not run inside the caller's request,
        // so it opens on the next turn, and without a loop of its own.
        const QPointer<QToolButton> weak(button());
        // Posting through a queued connection returns control to the caller before the menu
        // appears.
        QMetaObject::invokeMethod(
            button(),
            [weak] {
                // Does nothing if the button was destroyed meanwhile, has lost its menu, or the
                // menu is already open.
                if (!weak || !weak->menu() || weak->menu()->isVisible())
                    return;
                // An entry chosen through its own accessible action triggers
                // without closing the menu (only pointer and keys close it), so
                // the menu closes on any trigger.
                QObject::connect(weak->menu(), &QMenu::triggered, weak->menu(), &QMenu::hide,
                                 Qt::UniqueConnection);
                // popup() does not block, unlike exec(); the menu appears at the button's
                // bottom-left corner in screen coordinates, where a click would show it.
                weak->menu()->popup(weak->mapToGlobal(weak->rect().bottomLeft()));
            },
            Qt::QueuedConnection);
    }
    // No keyboard shortcuts are advertised for either action.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QAccessibleInterface* menuInterface() const {
        QMenu* menu = button()->menu();
        // The menu's interface comes from Qt's registry, so it is the same object the menu reports
        // everywhere else.
        return menu ? QAccessible::queryAccessibleInterface(menu) : nullptr;
    }
};

// Qt calls this for every class name; only PDFRecentMenu widgets get the custom interface.
QAccessibleInterface* recentMenuFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PDFRecentMenu") && object && object->isWidgetType())
        return new PDFRecentMenuAccessible(static_cast<QToolButton*>(object));
    return nullptr;
}

} // namespace

void installPDFRecentMenuAccessibility() {
    // Static initialisation runs the lambda once per process, so repeated calls install the
    // factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(recentMenuFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
