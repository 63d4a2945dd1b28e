/*
 * Supplies the viewer's fixed brand and accent colours, and derives separator colours and tinted
 * palettes from the palette passed in.
 */
#include "feature/ui/PDFPalette.h"

#include "platform/Appearance.h"

QColor pdfBrandFill() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe.
    static const QColor colour = QColor::fromRgbF(0.02f, 0.36f, 0.73f, 1.0f);
    return colour;
}

QColor pdfAccentForDarkAppearance(bool dark) {
    static const QColor light = QColor::fromRgbF(0.02f, 0.36f, 0.73f, 1.0f);
    static const QColor darkColour = QColor::fromRgbF(0.43f, 0.74f, 1.0f, 1.0f);
    return dark ? darkColour : light;
}

QColor pdfAccent(const QPalette& appearance) {
    return pdfAccentForDarkAppearance(Appearance::isDark(appearance));
}

QColor pdfPanelBorder(const QPalette& appearance) {
    QColor line = Appearance::isDark(appearance) ? QColor(255, 255, 255) : QColor(0, 0, 0);
    // 10 % alpha over black or white gives the faint separator line.
    line.setAlphaF(0.10f);
    return line;
}

QColor pdfWithOpacity(QColor colour, qreal opacity) {
    // Multiplies the alpha rather than setting it, so a translucent colour grows fainter in
    // proportion: 0.5 alpha at opacity 0.4 gives 0.2.
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

QPalette pdfTintedPalette(const QPalette& appearance) {
    QPalette tinted = appearance;
    const QColor accent = pdfAccent(appearance);
    // Only the Active and Inactive groups are tinted; Disabled keeps the appearance's own
    // highlight and link colours.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        tinted.setColor(group, QPalette::Highlight, accent);
        tinted.setColor(group, QPalette::Link, accent);
    }
    return tinted;
}
