#include "feature/ui/PDFTypography.h"

#include <QGuiApplication>
#include <QStringList>

namespace {

constexpr qreal kQtPointsPerDesignPoint = 72.0 / 96.0;

QFont makeFont(QFont font, const QStringList& families, qreal size, QFont::Weight weight) {
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setPointSizeF(size * kQtPointsPerDesignPoint);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont pdfSystemFont(qreal size, QFont::Weight weight) {
    QFont base = QGuiApplication::font();
    QStringList families = base.families();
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
