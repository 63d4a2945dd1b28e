#include "platform/FastPng.h"

#include <QtEndian>

#include <zlib.h>

namespace FastPng {
namespace {

// Rows sampled, spread evenly over the image (a page's white margins at the
// top must not decide for the drawing below them).
constexpr int kSampleRows = 16;

void appendChunk(QByteArray& out, const char (&type)[5], const QByteArray& data) {
    char word[4];
    qToBigEndian<quint32>(quint32(data.size()), word);
    out.append(word, 4);
    const qsizetype start = out.size();
    out.append(type, 4);
    out.append(data);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(out.constData() + start), uInt(out.size() - start));
    qToBigEndian<quint32>(quint32(crc), word);
    out.append(word, 4);
}

// Deflates rows of `image` (each prefixed with filter type 0) as one zlib
// stream at `level`: every row, or only kSampleRows of them when
// `sampleOnly`. Empty on failure.
QByteArray deflateRows(const QImage& image, int level, bool sampleOnly) {
    const int rows = sampleOnly ? std::min(kSampleRows, image.height()) : image.height();
    const qsizetype rowBytes = qsizetype(image.width()) * (image.format() == QImage::Format_RGBA8888 ? 4 : 3);
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong((rowBytes + 1) * rows))));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const Bytef filterNone = 0;
    bool ok = true;
    for (int i = 0; i < rows && ok; ++i) {
        const int y = sampleOnly ? int((2ll * i + 1) * image.height() / (2ll * rows)) : i;
        z.next_in = const_cast<Bytef*>(&filterNone);
        z.avail_in = 1;
        ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
        z.next_in = const_cast<Bytef*>(image.constScanLine(y));
        z.avail_in = uInt(rowBytes);
        ok = ok && deflate(&z, Z_NO_FLUSH) == Z_OK;
    }
    ok = ok && deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(ok ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return out;
}

} // namespace

QByteArray write(const QImage& source) {
    if (source.isNull())
        return {};
    const bool alpha = source.hasAlphaChannel();
    const QImage image = source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const qint64 rowBytes = qint64(image.width()) * (alpha ? 4 : 3);

    const QByteArray sample = deflateRows(image, 1, true);
    const qint64 sampleRows = std::min(kSampleRows, image.height());
    const bool compressible = !sample.isEmpty() && qint64(sample.size()) * 2 <= sampleRows * (rowBytes + 1);
    const QByteArray pixels = deflateRows(image, compressible ? 1 : 0, false);
    if (pixels.isEmpty())
        return {};

    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(image.width()), header.data());
    qToBigEndian<quint32>(quint32(image.height()), header.data() + 4);
    header[8] = 8;                 // bits per channel
    header[9] = alpha ? 6 : 2;     // RGBA : RGB
    // compression 0 (deflate), filter method 0, no interlace: already zero
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    out.reserve(pixels.size() + 64);
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", pixels);
    appendChunk(out, "IEND", QByteArray());
    return out;
}

} // namespace FastPng
