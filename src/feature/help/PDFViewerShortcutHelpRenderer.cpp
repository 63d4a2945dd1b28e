/*
 * Renders the help card off-screen into an image, then puts that image on a pasteboard as PNG.
 * copyToPasteboard() builds on image(), and image() paints a throwaway card made for the given
 * configuration.
 */
#include "feature/help/PDFViewerShortcutHelpRenderer.h"

#include "feature/help/PDFViewerShortcutHelpCard.h"
#include "feature/ui/PDFTypography.h"
#include "platform/Appearance.h"
#include "platform/Pasteboard.h"

#include <QBuffer>
#include <QPainter>
#include <cmath>

namespace PDFViewerShortcutHelpRenderer {

std::optional<QImage> image(const PDFViewerShortcutConfiguration& configuration) {
    // At scale 2 this is 720 × 2 = 1440 by 480 × 2 = 960 pixels. The device pixel ratio set below
    // lets the card keep painting in 720 × 480 points.
    const QSize pixels(static_cast<int>(std::lround(PDFViewerShortcutHelpCard::width * scale)),
                       static_cast<int>(std::lround(PDFViewerShortcutHelpCard::height * scale)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.setDevicePixelRatio(scale);
    // Text keeps its design size only at the DPI fonts are sized against.
    const int dotsPerMeter = static_cast<int>(std::lround(pdfLogicalDpi() / 0.0254));
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // Transparent, so anything the card leaves unpainted stays clear in the PNG.
    image.fill(Qt::transparent);

    PDFViewerShortcutHelpCard card(configuration);
    // The card resolves its colours from its palette at paint time, so this palette yields the
    // light card whatever the application's appearance.
    card.setPalette(Appearance::lightPalette());
    QPainter painter(&image);
    if (!painter.isActive())
        return std::nullopt;
    card.paintCard(painter);
    painter.end();
    return image;
}

bool copyToPasteboard(const PDFViewerShortcutConfiguration& configuration, Pasteboard& pasteboard) {
    const std::optional<QImage> rendered = image(configuration);
    if (!rendered)
        return false;
    QByteArray png;
    {
        QBuffer buffer(&png);
        // The buffer lives in its own block so it is closed before png is used. An empty encoding
        // counts as a failure, just like a failed open or save.
        if (!buffer.open(QIODevice::WriteOnly) || !rendered->save(&buffer, "PNG") || png.isEmpty())
            return false;
    }
    const QString pngType = QStringLiteral("image/png");
    // Reached only once the PNG exists; the pasteboard's setData result becomes the function's
    // result.
    pasteboard.clearContents();
    pasteboard.declareTypes({pngType});
    return pasteboard.setData(png, pngType);
}

} // namespace PDFViewerShortcutHelpRenderer
