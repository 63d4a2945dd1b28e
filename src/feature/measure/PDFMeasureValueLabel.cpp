/*
 * A QLabel subclass whose accessible interface is supplied by a factory, installed on the first
 * construction. That interface reports the fixed accessible name, gives the label text as the
 * value, and offers a read-only text interface over that text. setValue changes the text. While
 * accessibility is active, it also posts a text update and a value change so screen readers
 * announce the new value.
 */
#include "feature/measure/PDFMeasureValueLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Static-text role. The text interface is mixed in by multiple inheritance and is reached through
// interface_cast.
class ValueLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ValueLabelAccessible(QLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QLabel* label() const { return static_cast<QLabel*>(widget()); }

    // Without this override, a query for TextInterface would fall to QAccessibleWidget and the
    // mixed-in interface would not be found.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // Name and Value are split: the fixed accessible name on one side, the changing label text on
    // the other.
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return label()->accessibleName();
        case QAccessible::Value:
            return label()->text();
        case QAccessible::Description:
            return label()->accessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // --- text interface: the label's text, read only, no selection ----------------
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Offsets are clamped to the text, and a negative end means "to the end". With "8.41 m" (6
    // chars), text(2, -1) gives "41 m"; text(4, 2) clamps the end up to 4 and gives an empty
    // string.
    QString text(int startOffset, int endOffset) const override {
        const QString all = label()->text();
        startOffset = std::clamp(startOffset, 0, int(all.size()));
        endOffset = endOffset < 0 ? int(all.size()) : std::clamp(endOffset, startOffset, int(all.size()));
        return all.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(label()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // No attributes: the run collapses to the queried offset.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
};

// Matches by the class name Qt passes for the object. Any other class gets nullptr, so the next
// factory or Qt's default interface handles it.
QAccessibleInterface* valueLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PDFMeasureValueLabel") && object && object->isWidgetType())
        return new ValueLabelAccessible(static_cast<QLabel*>(object));
    return nullptr;
}

} // namespace

PDFMeasureValueLabel::PDFMeasureValueLabel(QWidget* parent) : QLabel(parent) {
    // A function-local static is initialised once, so the factory is installed only once however
    // many labels are created. The comma expression only produces the bool to store.
    static const bool installed = (QAccessible::installFactory(valueLabelFactory), true);
    Q_UNUSED(installed);
    setTextFormat(Qt::PlainText);
}

void PDFMeasureValueLabel::setValue(const QString& text) {
    const QString old = this->text();
    // An unchanged text posts no event, so a repeated value is not announced again.
    if (old == text)
        return;
    setText(text);
    if (QAccessible::isActive()) {
        // Reports the whole old text, starting at position 0, as replaced by the new text.
        QAccessibleTextUpdateEvent update(this, 0, old, text);
        QAccessible::updateAccessibility(&update);
        QAccessibleValueChangeEvent value(this, text);
        QAccessible::updateAccessibility(&value);
    }
}
