/*
 * Registers an accessibility factory that gives recorder buttons their own accessible interface.
 * That interface reads its name, description and value from the button and offers a press action
 * only while the button is enabled. installPDFShortcutRecorderAccessibility installs the factory
 * once, however often it is called.
 */
#include "feature/shortcuts/PDFShortcutRecorderAccessibility.h"

#include "feature/shortcuts/PDFShortcutRecorderButton.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

class PDFShortcutRecorderAccessible : public QAccessibleWidget {
public:
    explicit PDFShortcutRecorderAccessible(PDFShortcutRecorderButton* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    PDFShortcutRecorderButton* button() const { return static_cast<PDFShortcutRecorderButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        const PDFShortcutRecorderButton* b = button();
        switch (t) {
        case QAccessible::Name:
            // Falls back to the button text when no accessible name is set.
            return b->accessibleName().isEmpty() ? b->text() : b->accessibleName();
        case QAccessible::Description:
            // While recording, the description is the recording value alone. Otherwise the value
            // and description are joined, or the description stands alone when there is no value.
            if (b->isRecordingShortcut())
                return b->accessibilityValue();
            return b->accessibilityValue().isEmpty()
                       ? b->accessibleDescription()
                       : b->accessibilityValue() + QStringLiteral("，") + b->accessibleDescription();
        case QAccessible::Value:
            return b->accessibilityValue();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        // The press action is put first in the list and left out entirely while the button is
        // disabled.
        if (widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            // A press on a disabled button is swallowed here rather than passed to the base class.
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface* recorderFactory(const QString& className, QObject* object) {
    // Matching is by exact class name, so a subclass reporting another class name gets the default
    // interface. Objects that are not widgets are refused before the static cast.
    if (className == QLatin1String("PDFShortcutRecorderButton") && object && object->isWidgetType())
        return new PDFShortcutRecorderAccessible(static_cast<PDFShortcutRecorderButton*>(object));
    return nullptr;
}

} // namespace

void installPDFShortcutRecorderAccessibility() {
    // The function-local static runs the installation once, including across threads.
    static const bool installed = [] {
        QAccessible::installFactory(recorderFactory);
        return true;
    }();
    Q_UNUSED(installed);
}
