/*
 * Maps symbol names to SVG files in the Qt resource system and renders them tinted in one colour.
 * pdfSymbolResourcePath looks a name up in a static table and registers the resources on first
 * use. pdfSymbolImage rasterises the SVG through a process-wide renderer cache at device-pixel
 * size, then replaces its colour while keeping its coverage. pdfPaintSymbol and pdfSymbolIcon are
 * both built on pdfSymbolImage. Unknown names or unparsable files yield a null image, so callers
 * draw nothing.
 */
#include "feature/ui/SymbolIcons.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <cmath>

// The resource file lives in a static library; its registration object must be
// pulled in explicitly.
static void initFolvixResources() {
    Q_INIT_RESOURCE(resources);
}

namespace {

// One table: symbol name → Lucide icon file.
const QHash<QString, QString>& symbolTable() {
    // Built on first use. Two symbol names share the same file.
    static const QHash<QString, QString> table = {
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("chevron.left"), QStringLiteral("chevron-left")},
        {QStringLiteral("chevron.right"), QStringLiteral("chevron-right")},
        {QStringLiteral("chevron.up"), QStringLiteral("chevron-up")},
        {QStringLiteral("chevron.down"), QStringLiteral("chevron-down")},
        {QStringLiteral("minus.magnifyingglass"), QStringLiteral("zoom-out")},
        {QStringLiteral("plus.magnifyingglass"), QStringLiteral("zoom-in")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("search")},
        {QStringLiteral("rectangle.inset.filled"), QStringLiteral("square-square")},
        {QStringLiteral("rotate.left"), QStringLiteral("rotate-ccw-square")},
        {QStringLiteral("rotate.right"), QStringLiteral("rotate-cw-square")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("rotate-ccw")},
        {QStringLiteral("rectangle.on.rectangle"), QStringLiteral("copy")},
        {QStringLiteral("clock"), QStringLiteral("clock")},
        {QStringLiteral("doc.richtext"), QStringLiteral("file-image")},
        {QStringLiteral("doc.text"), QStringLiteral("file-text")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("triangle-alert-filled")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("circle-question-mark")},
        {QStringLiteral("rectangle.arrowtriangle.2.outward"), QStringLiteral("fullscreen")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("undo-2")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("undo-2")},
        {QStringLiteral("keyboard.badge.ellipsis"), QStringLiteral("keyboard")},
        {QStringLiteral("trash"), QStringLiteral("trash")},
    };
    return table;
}

// Keyed by resource path. An invalid file is cached as nullptr, so it is parsed only once and then
// always answers null. Cached renderers are never deleted.
QSvgRenderer* rendererFor(const QString& path) {
    // Parsed once per icon; the renderers live for the process.
    static QHash<QString, QSvgRenderer*> cache;
    auto it = cache.find(path);
    if (it != cache.end())
        return it.value();
    auto* renderer = new QSvgRenderer(path);
    if (!renderer->isValid()) {
        delete renderer;
        renderer = nullptr;
    }
    cache.insert(path, renderer);
    return renderer;
}

} // namespace

QString pdfSymbolResourcePath(const QString& symbolName) {
    // The static initialiser runs resource registration once, before the first lookup.
    static const bool initialised = (initFolvixResources(), true);
    Q_UNUSED(initialised);
    const auto it = symbolTable().constFind(symbolName);
    if (it == symbolTable().constEnd())
        return {};
    // For example, "chevron.left" gives ":/icons/chevron-left.svg".
    return QStringLiteral(":/icons/%1.svg").arg(it.value());
}

QStringList pdfKnownSymbolNames() {
    QStringList names = symbolTable().keys();
    // QHash order is unspecified, so the names are sorted for a stable list.
    names.sort();
    return names;
}

QImage pdfSymbolImage(const QString& symbolName, const QSize& size, const QColor& colour,
                      qreal devicePixelRatio) {
    const QString path = pdfSymbolResourcePath(symbolName);
    QSvgRenderer* renderer = path.isEmpty() ? nullptr : rendererFor(path);
    // Unknown names, invalid files and empty sizes all give a null image.
    if (!renderer || size.isEmpty())
        return {};
    // Rounds up to whole device pixels: 15 points at a ratio of 1.5 becomes 23 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // The image must start transparent, so that only what the SVG covers survives the SourceIn
    // fill.
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer->render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // Tint: keep the icon's coverage, replace its colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps each pixel's alpha from the rendered icon and takes its colour from the
        // fill.
        p.fillRect(image.rect(), colour);
    }
    // With the ratio set, the image draws at its logical size when painted.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

void pdfPaintSymbol(QPainter& painter, const QString& symbolName, const QRectF& rect, const QColor& colour) {
    // The icon is square, so it uses the shorter edge of rect.
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    // The effective ratio is the device ratio times the painter's uniform scale (the square root
    // of the transform's determinant), each at least 1, so scaled painting stays sharp. For
    // example, a device ratio of 2 and a painter scale of 1.5 render at 3.
    const qreal dpr = std::max<qreal>(1.0, painter.device() ? painter.device()->devicePixelRatioF() : 1.0) *
                      std::max<qreal>(1.0, std::sqrt(std::abs(painter.transform().determinant())));
    const QSize logical(static_cast<int>(std::ceil(side)), static_cast<int>(std::ceil(side)));
    const QImage image = pdfSymbolImage(symbolName, logical, colour, dpr);
    if (image.isNull())
        return;
    // A square of the shorter edge, centred in rect.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    // The save and restore keep the smoothing hint from leaking to the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

QIcon pdfSymbolIcon(const QString& symbolName, const QColor& colour) {
    QIcon icon;
    // Five sizes at ratios 1 and 2 give up to ten pixmaps. A size whose image is null is left out.
    for (int side : {14, 16, 20, 24, 32}) {
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = pdfSymbolImage(symbolName, QSize(side, side), colour, dpr);
            if (!image.isNull())
                icon.addPixmap(QPixmap::fromImage(image));
        }
    }
    return icon;
}
