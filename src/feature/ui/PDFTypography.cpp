/*
 * Builds fonts whose design size is in device-independent pixels by converting it to Qt points
 * against the primary screen's logical DPI. Each public function picks a base font and a list of
 * fallback families, then hands sizing and weight to makeFont.
 */
#include "feature/ui/PDFTypography.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace {

QFont makeFont(QFont font, const QStringList& families, qreal size, QFont::Weight weight) {
    if (!families.isEmpty())
        font.setFamilies(families);
    // At 96 DPI a design size of 12 becomes 9 points; at 72 DPI it stays 12.
    font.setPointSizeF(size * 72.0 / pdfLogicalDpi());
    font.setWeight(weight);
    return font;
}

} // namespace

qreal pdfLogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, or with a DPI that is not positive, 96 is used, so the division in
    // makeFont always has a positive divisor.
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

QFont pdfSystemFont(qreal size, QFont::Weight weight) {
    QFont base = QGuiApplication::font();
    QStringList families = base.families();
    // When the application font reports no family list, its single family is put first so the
    // appended fallbacks come after it.
    if (families.isEmpty())
        families << base.family();
    families << QStringLiteral("Noto Sans CJK SC") << QStringLiteral("DejaVu Sans");
    return makeFont(base, families, size, weight);
}

QFont pdfSerifFont(qreal size, QFont::Weight weight) {
    QFont font;
    font.setStyleHint(QFont::Serif);
    return makeFont(font, {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("DejaVu Serif")}, size,
                    weight);
}

QFont pdfMonospacedFont(qreal size, QFont::Weight weight) {
    QFont font;
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return makeFont(font,
                    {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono CJK SC"),
                     QStringLiteral("monospace")},
                    size, weight);
}
