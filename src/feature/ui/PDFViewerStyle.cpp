/*
 * Resolves the viewer's named fonts and colours. Fonts call pdfSystemFont or pdfMonospacedFont
 * with a fixed point size. Colours read the Active group of the palette passed in, so they follow
 * whatever palette is in force at call time. The two material colours blend the window and control
 * backgrounds with a local linear mix.
 */
#include "feature/ui/PDFViewerStyle.h"

#include "feature/help/PDFHelpPalette.h"
#include "feature/ui/PDFTypography.h"

#include <QWidget>

namespace {

// Blends each RGB channel linearly from a (t = 0) to b (t = 1), and forces alpha to opaque. For
// example, channels of 0.9 and 1.0 at t = 0.5 give 0.95.
QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, 1.0);
}

} // namespace

QFont pdfCaptionFont(QFont::Weight weight) {
    return pdfSystemFont(11, weight);
}

QFont pdfCaption2Font(QFont::Weight weight) {
    return pdfSystemFont(10, weight);
}

QFont pdfBodyFont(QFont::Weight weight) {
    return pdfSystemFont(13, weight);
}

QFont pdfTitle2Font(QFont::Weight weight) {
    return pdfSystemFont(17, weight);
}

QFont pdfMonospacedCaption2Font(QFont::Weight weight) {
    return pdfMonospacedFont(10, weight);
}

QColor pdfPrimaryText(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::WindowText);
}

QColor pdfSecondaryText(const QPalette& appearance) {
    // Same hue as the primary text, made half transparent.
    QColor colour = pdfPrimaryText(appearance);
    colour.setAlphaF(0.5f);
    return colour;
}

QColor pdfWarningOrange() {
    return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}

QColor pdfWindowBackground(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::Window);
}

QColor pdfThinMaterial(const QPalette& appearance) {
    return mix(pdfWindowBackground(appearance), pdfControlBackground(appearance), 0.5);
}

QColor pdfUltraThinMaterial(const QPalette& appearance) {
    return mix(pdfWindowBackground(appearance), pdfControlBackground(appearance), 0.25);
}

void pdfSetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Skips setPalette when both roles already hold the colour, so refresh() can call this on
    // every pass without pushing an unchanged palette.
    if (palette.color(QPalette::WindowText) == colour && palette.color(QPalette::Text) == colour)
        return;
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}
