/*
 * Draws the brand mark. paint() maps a 100 × 100 design space onto the largest square centred in a
 * rectangle through designTransform. It then fills a rounded tile, the sheet and its fold, and
 * strokes two white lines on top. The widget paints itself through the same static paint(), so any
 * QPainter gets the identical mark. On the first construction, a process-wide accessibility
 * factory gives every PDFReaderMark an interface that reports it as invisible, unfocusable and
 * without text.
 */
#include "feature/ui/PDFReaderMark.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The mark is decoration: assistive technology is told it is not there
// (an invisible element without name, which AT-SPI bridges skip).
class HiddenMarkAccessible : public QAccessibleWidget {
public:
    explicit HiddenMarkAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    // Keeps every flag the base interface reports and only forces invisible on and focusable off.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        s.focusable = false;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* markAccessibleFactory(const QString& className, QObject* object) {
    // Matches the exact class name; any other object gets nullptr, so Qt falls back to its other
    // factories and the default interface.
    if (className == QLatin1String("PDFReaderMark") && object && object->isWidgetType())
        return new HiddenMarkAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

PDFReaderMark::PDFReaderMark(QWidget* parent) : QWidget(parent) {
    // A function-local static is initialised once per process, so only the first mark installs the
    // factory; the comma operator just turns the call into a bool to store.
    static const bool factoryInstalled = (QAccessible::installFactory(markAccessibleFactory), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::NoFocus);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Worked example: for a size of 200 × 100, m is 100, the origin moves to (50, 0) and the scale is
// 1.0, so design point (100, 100) lands at (150, 100).
QTransform PDFReaderMark::designTransform(const QSizeF& size) {
    const qreal m = std::min(size.width(), size.height());
    QTransform t;
    t.translate((size.width() - m) / 2, (size.height() - m) / 2);
    t.scale(m / 100.0, m / 100.0);
    return t;
}

void PDFReaderMark::paint(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // setTransform with combine set applies the design transform first and then this translation,
    // so design coordinates end up relative to the rectangle's top-left corner.
    painter.translate(rect.topLeft());
    painter.setTransform(designTransform(rect.size()), true);
    painter.setPen(Qt::NoPen);

    QPainterPath tile;
    tile.setFillRule(Qt::WindingFill);
    // The tile covers the whole design square, with 23-unit corner radii that scale with the mark.
    tile.addRoundedRect(QRectF(0, 0, 100, 100), 23, 23);
    painter.fillPath(tile, QColor::fromRgbF(0.91f, 0.95f, 1.0f));

    QPainterPath sheet;
    sheet.setFillRule(Qt::WindingFill);
    sheet.moveTo(35, 18);
    sheet.lineTo(54, 18);
    sheet.lineTo(74, 38);
    sheet.lineTo(74, 74);
    sheet.quadTo(74, 82, 66, 82);
    sheet.lineTo(35, 82);
    sheet.quadTo(27, 82, 27, 74);
    sheet.lineTo(27, 26);
    sheet.quadTo(27, 18, 35, 18);
    sheet.closeSubpath();
    painter.fillPath(sheet, QColor::fromRgbF(0.02f, 0.40f, 0.86f));

    QPainterPath fold;
    fold.setFillRule(Qt::WindingFill);
    fold.moveTo(54, 18);
    fold.lineTo(74, 38);
    fold.lineTo(59, 38);
    fold.quadTo(54, 38, 54, 33);
    fold.closeSubpath();
    painter.fillPath(fold, QColor::fromRgbF(0.46f, 0.72f, 1.0f));

    // The 3.5 pen width is in design units, so the text lines thicken and thin with the mark's
    // size.
    QPen line(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    // Qt measures the miter limit from the join point: half the length-to-width ratio of 10.
    line.setMiterLimit(5);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(39, 52), QPointF(63, 52));
    painter.drawLine(QPointF(39, 63), QPointF(56, 63));
    // restore() undoes the render hint, transform, pen and brush, so a caller's painter comes back
    // unchanged.
    painter.restore();
}

void PDFReaderMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The full widget rectangle is passed, so a widget that is not square shows the mark centred
    // along its longer side.
    paint(p, QRectF(rect()));
}
