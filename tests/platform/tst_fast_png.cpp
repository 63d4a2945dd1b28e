// The view cache's PNG writer: what Qt's reader makes of its output, and when
// it compresses.

#include "platform/FastPng.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTest>

namespace {

QImage readPng(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

QImage noise(QSize size, QImage::Format format) {
    QImage image(size, format);
    QRandomGenerator generator(42);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, format == QImage::Format_RGB32 ? generator.generate() | 0xff000000u : generator.generate());
    return image;
}

// White paper with a few lines, its top rows empty: what a page looks like.
QImage drawing(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = size.height() / 4; y < size.height(); y += 17)
        for (int x = 10; x < size.width() - 10; ++x)
            image.setPixel(x, y, qRgb(20, 20, 120));
    return image;
}

} // namespace

class TestFastPng : public QObject {
    Q_OBJECT

private slots:
    void readsBackExactly_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QImage::Format>("readFormat");
        QTest::newRow("opaque drawing") << drawing(QSize(640, 400)) << QImage::Format_RGB32;
        QTest::newRow("opaque noise") << noise(QSize(301, 77), QImage::Format_RGB32) << QImage::Format_RGB32;
        QTest::newRow("transparency") << noise(QSize(64, 48), QImage::Format_ARGB32) << QImage::Format_ARGB32;
        QTest::newRow("one pixel") << drawing(QSize(1, 1)) << QImage::Format_RGB32;
        QTest::newRow("premultiplied, opaque") << drawing(QSize(50, 50)).convertToFormat(
                                                      QImage::Format_ARGB32_Premultiplied)
                                               << QImage::Format_ARGB32;
    }
    void readsBackExactly() {
        QFETCH(QImage, image);
        QFETCH(QImage::Format, readFormat);
        const QImage back = readPng(FastPng::write(image));
        QCOMPARE(back.format(), readFormat);
        QCOMPARE(back, image.convertToFormat(readFormat));
    }

    void compressesPaperStoresNoise() {
        // A drawing on white paper shrinks (its white top rows do not decide
        // alone); noise is stored, not worked on at length for nothing.
        const QSize size(1920, 1200);
        const qint64 raw = qint64(size.width()) * size.height() * 3;
        QVERIFY(FastPng::write(drawing(size)).size() < raw / 20);
        const QImage dense = noise(size, QImage::Format_RGB32);
        QImage mostlyDense = dense.copy();
        for (int y = 0; y < 40; ++y) // a white margin on top of a dense picture
            for (int x = 0; x < size.width(); ++x)
                mostlyDense.setPixel(x, y, qRgb(255, 255, 255));
        for (const QImage& image : {dense, mostlyDense}) {
            const QByteArray png = FastPng::write(image);
            QVERIFY(png.size() >= raw); // stored: deflate level 0 adds a few bytes per 64 KiB
            QVERIFY(png.size() < raw + raw / 100);
        }
        QVERIFY(FastPng::write(QImage()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFastPng)
#include "tst_fast_png.moc"
