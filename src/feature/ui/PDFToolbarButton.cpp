/*
 * Draws and sizes a fixed-height toolbar button whose face is a rounded rectangle holding an
 * optional symbol and an optional label. sizeHint adds the padding, symbol, spacing and measured
 * label width, and paintEvent reuses that hint to centre the content. The static colour functions
 * turn the prominent, enabled and hover states into a fill and an outline. Enter and leave events
 * keep m_isHovered current. Palette, enable and font changes recompute geometry and repaint. A
 * click runs the stored action.
 */
#include "feature/ui/PDFToolbarButton.h"

#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/SymbolIcons.h"

#include <QEnterEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The height fixed in the constructor and returned by sizeHint.
constexpr qreal kHeight = 28;
constexpr qreal kCornerRadius = 7;
constexpr qreal kStrokeWidth = 0.65;
constexpr qreal kSpacing = 5;
constexpr qreal kSymbolSize = 15;
// Applied to the whole painter, so fill, outline, symbol and label dim together; the focus ring
// resets it.
constexpr qreal kDisabledOpacity = 0.38;

} // namespace

PDFToolbarButton::PDFToolbarButton(const QString& title, const std::optional<QString>& systemImage,
                                   const std::optional<QString>& label, const QString& helpText,
                                   const QString& identifier, bool isProminent, std::function<void()> action,
                                   QWidget* parent)
    : PDFKeyboardFocusButton(parent), m_title(title), m_systemImage(systemImage), m_label(label),
      m_helpText(helpText), m_identifier(identifier), m_isProminent(isProminent),
      m_action(std::move(action)) {
    // title is only the accessible name and is not painted.
    setObjectName(identifier);
    setAccessibleName(title);
    setToolTip(helpText);
    // Tab focus only, so a mouse click does not take keyboard focus.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the widget when the mouse enters or leaves it.
    setAttribute(Qt::WA_Hover);
    setFixedHeight(static_cast<int>(kHeight));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The check skips an empty std::function, which would otherwise throw bad_function_call.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
}

void PDFToolbarButton::setHelpText(const QString& helpText) {
    // Unchanged text returns early without touching the tool tip.
    if (helpText == m_helpText)
        return;
    m_helpText = helpText;
    setToolTip(helpText);
}

QColor PDFToolbarButton::buttonBackground(bool isProminent, bool isEnabled, bool isHovered,
                                          const QPalette& appearance) {
    // A disabled prominent face is brand fill at 50 % whatever the hover state; an enabled one is
    // 88 % on hover and full otherwise.
    if (isProminent) {
        if (!isEnabled)
            return pdfWithOpacity(pdfBrandFill(), 0.5);
        return isHovered ? pdfWithOpacity(pdfBrandFill(), 0.88) : pdfBrandFill();
    }
    // A plain face is transparent except on enabled hover, where it gets a 10 % accent tint.
    if (isEnabled && isHovered)
        return pdfWithOpacity(pdfAccent(appearance), 0.10);
    return Qt::transparent;
}

QColor PDFToolbarButton::buttonStroke(bool isProminent, bool isEnabled, bool isHovered,
                                      const QPalette& appearance) {
    // A prominent face has a 16 % white outline in every state; a plain face is outlined (18 %
    // accent) only on enabled hover.
    if (isProminent)
        return pdfWithOpacity(Qt::white, 0.16);
    if (isEnabled && isHovered)
        return pdfWithOpacity(pdfAccent(appearance), 0.18);
    return Qt::transparent;
}

QColor PDFToolbarButton::buttonBackground() const {
    // isEnabled() is the effective state, so a disabled parent yields the disabled colours.
    return buttonBackground(m_isProminent, isEnabled(), m_isHovered, palette());
}

QColor PDFToolbarButton::buttonStroke() const {
    return buttonStroke(m_isProminent, isEnabled(), m_isHovered, palette());
}

QFont PDFToolbarButton::faceFont() const {
    return pdfSystemFont(12, m_label ? QFont::DemiBold : QFont::Medium);
}

int PDFToolbarButton::horizontalPadding() const {
    return m_label ? 9 : 7;
}

QSize PDFToolbarButton::sizeHint() const {
    // With a symbol and a label, the width is 2·9 + 15 + 5 + text advance, so a 20.3-wide label
    // gives 58.3, rounded up to 59. With a symbol alone it is 2·7 + 15 = 29.
    qreal width = 2 * horizontalPadding();
    qreal content = 0;
    if (m_systemImage)
        content += kSymbolSize;
    if (m_label) {
        if (m_systemImage)
            content += kSpacing;
        // The label is measured with faceFont so the width matches the weight it is painted in.
        content += QFontMetricsF(faceFont()).horizontalAdvance(*m_label);
    }
    width += content;
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(kHeight));
}

QSize PDFToolbarButton::minimumSizeHint() const {
    // The minimum equals the preferred size, so a layout cannot squeeze the button and clip its
    // label.
    return sizeHint();
}

void PDFToolbarButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled())
        p.setOpacity(kDisabledOpacity);

    // Insetting by half the stroke keeps the whole 0.65 outline inside the widget rectangle.
    const QRectF face =
        QRectF(rect()).adjusted(kStrokeWidth / 2, kStrokeWidth / 2, -kStrokeWidth / 2, -kStrokeWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(face, kCornerRadius, kCornerRadius);
    p.fillPath(shape, buttonBackground());
    const QColor stroke = buttonStroke();
    // A fully transparent outline is not stroked at all.
    if (stroke.alpha() > 0)
        p.strokePath(shape, QPen(stroke, kStrokeWidth));

    const QColor foreground =
        m_isProminent ? QColor(Qt::white) : palette().color(QPalette::Active, QPalette::WindowText);
    const QSize hint = sizeHint();
    // Subtracting both paddings from the hint gives the content width, so the content is centred.
    // With a hint of 59 in a 59-wide button, the content is 41 and x = 9. Any extra width is split
    // evenly on both sides.
    qreal x = (width() - (hint.width() - 2 * horizontalPadding())) / 2.0;
    if (m_systemImage) {
        pdfPaintSymbol(p, *m_systemImage, QRectF(x, (height() - kSymbolSize) / 2, kSymbolSize, kSymbolSize),
                       foreground);
        x += kSymbolSize + kSpacing;
    }
    if (m_label) {
        p.setFont(faceFont());
        p.setPen(foreground);
        // The text rectangle runs from x to the right edge and is left-aligned, so the label is
        // not clipped by a tight rectangle.
        p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, *m_label);
    }
    if (showsFocusRing()) {
        // Opacity goes back to 1 so the ring is not dimmed when the button is disabled.
        p.setOpacity(1);
        QPen ring(pdfAccent(palette()), 1.5);
        p.strokePath(shape, ring);
    }
}

void PDFToolbarButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void PDFToolbarButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Colours, enabled state and font all feed the face, so the size hint and the painting are both
// refreshed.
void PDFToolbarButton::changeEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
    case QEvent::EnabledChange:
    case QEvent::FontChange:
        updateGeometry();
        update();
        break;
    default:
        break;
    }
    QAbstractButton::changeEvent(event);
}

void PDFToolbarButton::setHovered(bool hovered) {
    // Repaints only when the hover state actually changes.
    if (m_isHovered == hovered)
        return;
    m_isHovered = hovered;
    update();
}
