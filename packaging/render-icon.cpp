// Build-time tool: renders the application's SVG icon into the PNG sizes of
// the hicolor theme, for desktops and software centres that do not read SVG.
//   folvix-render-icon <icon.svg> <output-folder> <size>...
// Writes <output-folder>/<size>x<size>.png for every size; exit status 1 when
// the SVG cannot be read or a PNG cannot be written.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList words = QCoreApplication::arguments();
    if (words.size() < 4) {
        std::fputs("usage: folvix-render-icon <icon.svg> <output-folder> <size>...\n", stderr);
        return 1;
    }
    QSvgRenderer svg(words.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "folvix-render-icon: cannot read %s\n", qPrintable(words.at(1)));
        return 1;
    }
    const QDir folder(words.at(2));
    if (!folder.mkpath(QStringLiteral(".")))
        return 1;
    for (qsizetype i = 3; i < words.size(); ++i) {
        bool ok = false;
        const int size = words.at(i).toInt(&ok);
        if (!ok || size < 1 || size > 4096)
            return 1;
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter, QRectF(0, 0, size, size));
        painter.end();
        const QString path = folder.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "folvix-render-icon: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
