/*
 * Places a row of widgets in a fixed-size horizontal layout and paints a rounded translucent panel
 * with a layered shadow behind them. The layout margins add the shadow margin to the padding.
 * panelRect is therefore the widget rectangle inset by that margin, and the shadow layers are
 * painted in the strip around it. The panel and outline colours come from the palette, so a
 * palette change only repaints.
 */
#include "feature/ui/PDFToolbarGroup.h"

#include "feature/ui/PDFPalette.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kPadding = 3;
constexpr qreal kCornerRadius = 10;
constexpr qreal kOutlineWidth = 0.75;

// The thin translucent material: the window colour, slightly lifted, mostly opaque.
QColor thinMaterial(const QPalette& palette) {
    QColor base = palette.color(QPalette::Active, QPalette::Window);
    // Windows with lightness below 0.5 are lifted 18 %, lighter ones 4 %, and alpha 0.86 is then
    // set on the result.
    const bool dark = base.lightnessF() < 0.5;
    base = dark ? base.lighter(118) : base.lighter(104);
    base.setAlphaF(0.86f);
    return base;
}

} // namespace

PDFToolbarGroup::PDFToolbarGroup(const QList<QWidget*>& content, QWidget* parent)
    : QWidget(parent), m_layout(new QHBoxLayout(this)) {
    m_layout->setSpacing(1);
    m_layout->setContentsMargins(kPadding + kShadowMargin, kPadding + kShadowMargin, kPadding + kShadowMargin,
                                 kPadding + kShadowMargin);
    // SetFixedSize makes the group take exactly its layout's size hint, so it resizes itself as
    // content is added.
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QWidget* widget : content)
        addContent(widget);
}

void PDFToolbarGroup::addContent(QWidget* widget) {
    m_layout->addWidget(widget, 0, Qt::AlignVCenter);
}

QList<QWidget*> PDFToolbarGroup::content() const {
    QList<QWidget*> widgets;
    for (int i = 0; i < m_layout->count(); ++i) {
        // Layout items that are not widgets are skipped; the result keeps layout order.
        if (QWidget* w = m_layout->itemAt(i)->widget())
            widgets << w;
    }
    return widgets;
}

QRectF PDFToolbarGroup::panelRect() const {
    return QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
}

void PDFToolbarGroup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = panelRect();

    // Shadow: a few offset layers approximate a 2-point blur of black at 4.5 %.
    for (int i = 0; i < 3; ++i) {
        // The three layers grow by 0.5, 1.1 and 1.7 and are shifted 1 down. Each is filled at a
        // third of 4.5 %, so where all three overlap the darkening adds up to about 4.5 %.
        const qreal grow = 0.5 + i * 0.6;
        QPainterPath layer;
        layer.addRoundedRect(panel.translated(0, 1).adjusted(-grow, -grow, grow, grow), kCornerRadius + grow,
                             kCornerRadius + grow);
        p.fillPath(layer, QColor::fromRgbF(0, 0, 0, 0.045f / 3.0f));
    }

    QPainterPath shape;
    shape.addRoundedRect(panel, kCornerRadius, kCornerRadius);
    p.fillPath(shape, thinMaterial(palette()));
    // The outline is stroked on the same path after the fill, so it sits over the fill's edge.
    p.strokePath(shape, QPen(pdfPanelBorder(palette()), kOutlineWidth));
}

void PDFToolbarGroup::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
