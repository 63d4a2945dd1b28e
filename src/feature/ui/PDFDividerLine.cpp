/*
 * Paints a one-pixel line in pdfPanelBorder's colour, fixed on its thin axis and expanding along
 * the other. It repaints when the widget's or the application's palette changes, so the colour
 * follows the appearance.
 */
#include "feature/ui/PDFDividerLine.h"

#include "feature/ui/PDFPalette.h"

#include <QEvent>
#include <QPainter>

PDFDividerLine::PDFDividerLine(Qt::Orientation orientation, QWidget* parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void PDFDividerLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), pdfPanelBorder(palette()));
}

void PDFDividerLine::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    QWidget::changeEvent(event);
}
