/*
 * Converts a CachedView to and from one byte string. It holds a fixed little-endian header, a
 * table of image lengths, a compact JSON object with the key and view state, then the encoded
 * picture and thumbnails. encode() checks isWithinLimits(), encodes each image, builds the JSON
 * and passes a Container to assemble(). decode() runs split(), which checks magic, version and
 * lengths, then checks every JSON field against ranges. Each image is decoded only after its
 * declared size passes, and images are taken in the order encode() appended them: the picture
 * first when present, then thumbnails.
 */
#include "platform/ViewCacheEntry.h"

#include "platform/FastPng.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QtEndian>

#include <cmath>

namespace ViewCacheEntry {
namespace {

// split() compares these bytes one by one, and the version after them must equal kVersion, so a
// file of another layout is rejected rather than misread.
constexpr char kMagic[8] = {'F', 'V', 'X', 'V', 'I', 'E', 'W', '\x01'};
constexpr quint32 kVersion = 1;
// Magic, version, meta length and image count: 20 bytes before the table of image lengths.
constexpr qint64 kFixedHeaderBytes = 8 + 4 + 4 + 4;

QByteArray formatName(ImageFormat format) {
    return format == ImageFormat::WebP ? QByteArrayLiteral("webp") : QByteArrayLiteral("png");
}

// The product is taken in 64 bits, so two sides of up to kMaxSide cannot overflow int before the
// comparison with the limit.
bool sizeWithin(const QSize& size, qint64 maxPixels) {
    return size.width() > 0 && size.height() > 0 && size.width() <= kMaxSide && size.height() <= kMaxSide &&
           qint64(size.width()) * size.height() <= maxPixels;
}

bool finite(double v) {
    return std::isfinite(v);
}

bool rectFinite(const QRectF& r) {
    return finite(r.x()) && finite(r.y()) && finite(r.width()) && finite(r.height()) && r.width() >= 0 &&
           r.height() >= 0;
}

// A failed QImageWriter write returns an empty array, which encode() treats as failure.
QByteArray encodeImage(const QImage& image, ImageEncoding encoding) {
    if (encoding.format == ImageFormat::Png)
        return FastPng::write(image);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, formatName(encoding.format));
    writer.setQuality(std::clamp(encoding.level, 0, 100));
    if (!writer.write(image))
        return {};
    return out;
}

// Decodes `bytes` as `format`, only when the image's header says exactly
// `expected` (which the caller has checked against the pixel limits).
QImage decodeImage(const QByteArray& bytes, const QByteArray& format, const QSize& expected) {
    // fromRawData wraps without copying. `bytes` outlives the reader, which only reads.
    QByteArray view = QByteArray::fromRawData(bytes.constData(), bytes.size());
    QBuffer buffer(&view);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer, format);
    // The container's stated format is used and the content is not sniffed, so the bytes cannot
    // pick another decoder.
    reader.setDecideFormatFromContent(false);
    // The size comes from the image header, so an image that claims other dimensions is rejected
    // before any pixels are allocated.
    if (reader.size() != expected)
        return {};
    QImage image;
    // Checked again after decoding, in case the decoder produced a size other than the header
    // gave.
    if (!reader.read(&image) || image.size() != expected)
        return {};
    return image;
}

// --- JSON helpers: absent, non-integral or out-of-range values fail ----------
std::optional<int> intIn(const QJsonValue& v, int lo, int hi) {
    // JSON numbers are doubles: 3.0 passes as 3, while 3.5, a string or a missing value fails.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!finite(d) || d != std::floor(d) || d < lo || d > hi)
        return std::nullopt;
    return int(d);
}

std::optional<double> doubleIn(const QJsonValue& v, double lo, double hi) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!finite(d) || d < lo || d > hi)
        return std::nullopt;
    return d;
}

std::optional<double> anyDouble(const QJsonValue& v) {
    return doubleIn(v, -1e12, 1e12);
}

QString u64Text(quint64 v) {
    return QString::number(v);
}

std::optional<quint64> u64From(const QJsonValue& v) {
    if (!v.isString())
        return std::nullopt;
    bool ok = false;
    // 64-bit fields travel as decimal strings because a JSON double holds integers exactly only up
    // to 2^53. toULongLong rejects text that is not a whole number in range.
    const quint64 r = v.toString().toULongLong(&ok, 10);
    return ok ? std::optional<quint64>(r) : std::nullopt;
}

std::optional<qint64> i64From(const QJsonValue& v) {
    if (!v.isString())
        return std::nullopt;
    bool ok = false;
    const qint64 r = v.toString().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(r) : std::nullopt;
}

QJsonObject keyToJson(const ViewCacheKey& key) {
    return QJsonObject{{QStringLiteral("path"), key.path},
                       {QStringLiteral("size"), QString::number(key.size)},
                       {QStringLiteral("mtimeNs"), QString::number(key.mtimeNs)},
                       {QStringLiteral("inode"), u64Text(key.inode)},
                       {QStringLiteral("device"), u64Text(key.device)},
                       {QStringLiteral("sample"), QString::fromLatin1(key.sample.toHex())}};
}

std::optional<ViewCacheKey> keyFromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    ViewCacheKey key;
    const QJsonValue path = o.value(QStringLiteral("path"));
    const QJsonValue sample = o.value(QStringLiteral("sample"));
    const auto size = i64From(o.value(QStringLiteral("size")));
    const auto mtime = i64From(o.value(QStringLiteral("mtimeNs")));
    const auto inode = u64From(o.value(QStringLiteral("inode")));
    const auto device = u64From(o.value(QStringLiteral("device")));
    // mtime may be negative; size may not.
    if (!path.isString() || !sample.isString() || !size || !mtime || !inode || !device || *size < 0)
        return std::nullopt;
    key.path = path.toString();
    key.size = *size;
    key.mtimeNs = *mtime;
    key.inode = *inode;
    key.device = *device;
    const QByteArray hex = sample.toString().toLatin1();
    key.sample = QByteArray::fromHex(hex);
    // fromHex skips characters it does not know, so re-encoding must give back the exact text.
    // "abcd" passes, while "ABCD" (toHex writes lower case) or "abc" (re-encoded as "0abc") fails.
    if (key.path.isEmpty() || key.sample.isEmpty() || key.sample.toHex() != hex)
        return std::nullopt;
    return key;
}

QJsonObject rectToJson(const QRectF& r) {
    return QJsonObject{{QStringLiteral("x"), r.x()},
                       {QStringLiteral("y"), r.y()},
                       {QStringLiteral("w"), r.width()},
                       {QStringLiteral("h"), r.height()}};
}

std::optional<QRectF> rectFromJson(const QJsonValue& value) {
    // A value that is not an object converts to an empty one, so every field then reads as absent
    // and the rect fails.
    const QJsonObject o = value.toObject();
    const auto x = anyDouble(o.value(QStringLiteral("x")));
    const auto y = anyDouble(o.value(QStringLiteral("y")));
    const auto w = doubleIn(o.value(QStringLiteral("w")), 0, 1e7);
    const auto h = doubleIn(o.value(QStringLiteral("h")), 0, 1e7);
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRectF(*x, *y, *w, *h);
}

void putLE32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

quint32 getLE32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

} // namespace

// Level 0 is the default; the quality level applies only to the QImageWriter path.
ImageEncoding defaultEncoding() {
    return {ImageFormat::Png, 0};
}

bool isWithinLimits(const CachedView& v) {
    if (v.key.path.isEmpty() || v.key.size < 0 || v.key.sample.isEmpty())
        return false;
    if (v.pageCount < 1 || v.pageCount > kMaxPageCount || v.page < 0 || v.page >= v.pageCount)
        return false;
    if (!finite(v.scale) || v.scale < 0.1 || v.scale > 8.0 || !finite(v.devicePixelRatio) ||
        v.devicePixelRatio <= 0 || v.devicePixelRatio > 16)
        return false;
    if (!finite(v.pageSize.width()) || !finite(v.pageSize.height()) || v.pageSize.width() < 0 ||
        v.pageSize.height() < 0 || !finite(v.scrollOrigin.x()) || !finite(v.scrollOrigin.y()) ||
        !rectFinite(v.pictureRect))
        return false;
    if (!sizeWithin(v.windowSize, qint64(kMaxSide) * kMaxSide))
        return false;
    // Rotations are either absent, meaning every page upright, or exactly one per page.
    if (!v.rotations.isEmpty() && v.rotations.size() != v.pageCount)
        return false;
    for (const int r : v.rotations)
        if (r != 0 && r != 90 && r != 180 && r != 270)
            return false;
    if (!v.picture.isNull() && !sizeWithin(v.picture.size(), kMaxPicturePixels))
        return false;
    if (v.thumbnails.size() > kMaxThumbnails)
        return false;
    QSet<int> pages;
    qint64 thumbnailPixels = 0;
    // Each page may have at most one thumbnail, and the pixel sum is bounded as well as each
    // image. Two thumbnails each just under kMaxThumbnailPixels pass one by one but fail the sum.
    for (const auto& [page, image] : v.thumbnails) {
        if (page < 0 || page >= v.pageCount || pages.contains(page) || image.isNull() ||
            !sizeWithin(image.size(), kMaxThumbnailPixels))
            return false;
        pages.insert(page);
        thumbnailPixels += qint64(image.width()) * image.height();
    }
    return thumbnailPixels <= kMaxThumbnailPixels;
}

QByteArray assemble(const Container& container) {
    const QByteArray meta = QJsonDocument(container.meta).toJson(QJsonDocument::Compact);
    QByteArray out;
    // Computing the exact final size allows a single reservation. A 100-byte meta and images of
    // 300 and 500 bytes give 20 + 8 + 100 + 800 = 928.
    qint64 total = kFixedHeaderBytes + 4ll * container.images.size() + meta.size();
    for (const QByteArray& image : container.images)
        total += image.size();
    out.reserve(qsizetype(total));
    out.append(kMagic, sizeof kMagic);
    putLE32(out, kVersion);
    // Lengths are stored in 32 bits; when reading back, split() bounds meta by kMaxMetaBytes and
    // the whole entry by kMaxEntryBytes.
    putLE32(out, quint32(meta.size()));
    putLE32(out, quint32(container.images.size()));
    for (const QByteArray& image : container.images)
        putLE32(out, quint32(image.size()));
    out.append(meta);
    for (const QByteArray& image : container.images)
        out.append(image);
    return out;
}

std::optional<Container> split(const QByteArray& bytes) {
    const qint64 total = bytes.size();
    // Size is checked before any header field is read, so the reads below at offsets 8 to 19 stay
    // inside the array.
    if (total < kFixedHeaderBytes || total > kMaxEntryBytes || memcmp(bytes.constData(), kMagic, 8) != 0)
        return std::nullopt;
    const char* p = bytes.constData() + 8;
    if (getLE32(p) != kVersion)
        return std::nullopt;
    const qint64 metaBytes = getLE32(p + 4);
    const qint64 count = getLE32(p + 8);
    // Bounding count first keeps the length table and the offset arithmetic small.
    if (metaBytes > kMaxMetaBytes || count > kMaxImages)
        return std::nullopt;
    qint64 offset = kFixedHeaderBytes + 4 * count;
    // The length table must fit before it is read.
    if (offset > total)
        return std::nullopt;
    QList<qint64> lengths;
    qint64 sum = offset + metaBytes;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 length = getLE32(bytes.constData() + kFixedHeaderBytes + 4 * i);
        lengths.append(length);
        sum += length;
    }
    // The parts must fill the array exactly: for the 928-byte example, 20 + 8 + 100 + 300 + 500 =
    // 928. One byte more or less is rejected, so no image can reach past the end.
    if (sum != total)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.mid(offset, metaBytes), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Container container;
    container.meta = doc.object();
    offset += metaBytes;
    container.images.reserve(count);
    for (const qint64 length : lengths) {
        // Images are views into `bytes` (fromRawData), valid only while the caller keeps `bytes`
        // alive and unchanged.
        container.images.append(QByteArray::fromRawData(bytes.constData() + offset, qsizetype(length)));
        offset += length;
    }
    return container;
}

QByteArray encode(const CachedView& view, ImageEncoding encoding) {
    // An empty result means refused; ViewCache::store treats an empty result as not written.
    if (!isWithinLimits(view))
        return {};
    Container c;
    QJsonObject& m = c.meta;
    m.insert(QStringLiteral("key"), keyToJson(view.key));
    m.insert(QStringLiteral("pageCount"), view.pageCount);
    m.insert(QStringLiteral("page"), view.page);
    m.insert(QStringLiteral("pageWidth"), view.pageSize.width());
    m.insert(QStringLiteral("pageHeight"), view.pageSize.height());
    m.insert(QStringLiteral("scale"), view.scale);
    m.insert(QStringLiteral("autoScales"), view.autoScales);
    m.insert(QStringLiteral("displayMode"), view.displayMode);
    m.insert(QStringLiteral("scrollX"), view.scrollOrigin.x());
    m.insert(QStringLiteral("scrollY"), view.scrollOrigin.y());
    QJsonArray rotations;
    // Only non-zero rotations are stored, as [page, degrees] pairs; decode() rebuilds the full
    // per-page list from them.
    for (int i = 0; i < view.rotations.size(); ++i)
        if (view.rotations.at(i) != 0)
            rotations.append(QJsonArray{i, view.rotations.at(i)});
    m.insert(QStringLiteral("rotations"), rotations);
    m.insert(QStringLiteral("windowWidth"), view.windowSize.width());
    m.insert(QStringLiteral("windowHeight"), view.windowSize.height());
    m.insert(QStringLiteral("devicePixelRatio"), view.devicePixelRatio);
    // One format covers every image of the entry; decode() passes it to each decodeImage() call.
    m.insert(QStringLiteral("format"), QString::fromLatin1(formatName(encoding.format)));
    if (!view.picture.isNull()) {
        // Images are appended in the order decode() takes them: the picture first, then thumbnails
        // in list order.
        QByteArray bytes = encodeImage(view.picture, encoding);
        if (bytes.isEmpty())
            return {};
        c.images.append(bytes);
        QJsonObject picture = rectToJson(view.pictureRect);
        picture.insert(QStringLiteral("width"), view.picture.width());
        picture.insert(QStringLiteral("height"), view.picture.height());
        m.insert(QStringLiteral("picture"), picture);
    }
    QJsonArray thumbnails;
    for (const auto& [page, image] : view.thumbnails) {
        QByteArray bytes = encodeImage(image, encoding);
        if (bytes.isEmpty())
            return {};
        c.images.append(bytes);
        thumbnails.append(QJsonObject{{QStringLiteral("page"), page},
                                      {QStringLiteral("width"), image.width()},
                                      {QStringLiteral("height"), image.height()}});
    }
    m.insert(QStringLiteral("thumbnails"), thumbnails);
    QByteArray out = assemble(c);
    // Checked after assembly because only then are the compressed image sizes known.
    if (out.size() > kMaxEntryBytes)
        return {};
    return out;
}

std::optional<CachedView> decode(const QByteArray& bytes) {
    const std::optional<Container> container = split(bytes);
    if (!container)
        return std::nullopt;
    const QJsonObject& m = container->meta;
    CachedView v;
    const auto key = keyFromJson(m.value(QStringLiteral("key")));
    const auto pageCount = intIn(m.value(QStringLiteral("pageCount")), 1, kMaxPageCount);
    if (!key || !pageCount)
        return std::nullopt;
    v.key = *key;
    v.pageCount = *pageCount;
    // The range of page depends on pageCount, which is why pageCount is read and checked first.
    const auto page = intIn(m.value(QStringLiteral("page")), 0, v.pageCount - 1);
    const auto pageWidth = doubleIn(m.value(QStringLiteral("pageWidth")), 0, 1e7);
    const auto pageHeight = doubleIn(m.value(QStringLiteral("pageHeight")), 0, 1e7);
    const auto scale = doubleIn(m.value(QStringLiteral("scale")), 0.1, 8.0);
    const QJsonValue autoScales = m.value(QStringLiteral("autoScales"));
    const auto displayMode = intIn(m.value(QStringLiteral("displayMode")), -1000000, 1000000);
    const auto scrollX = anyDouble(m.value(QStringLiteral("scrollX")));
    const auto scrollY = anyDouble(m.value(QStringLiteral("scrollY")));
    const auto windowWidth = intIn(m.value(QStringLiteral("windowWidth")), 1, kMaxSide);
    const auto windowHeight = intIn(m.value(QStringLiteral("windowHeight")), 1, kMaxSide);
    const auto dpr = doubleIn(m.value(QStringLiteral("devicePixelRatio")), 1e-6, 16);
    const QJsonValue format = m.value(QStringLiteral("format"));
    const QJsonValue rotations = m.value(QStringLiteral("rotations"));
    const QJsonValue thumbnails = m.value(QStringLiteral("thumbnails"));
    // Every field is required; one that is absent or out of range rejects the whole entry.
    if (!page || !pageWidth || !pageHeight || !scale || !autoScales.isBool() || !displayMode || !scrollX ||
        !scrollY || !windowWidth || !windowHeight || !dpr || !rotations.isArray() || !thumbnails.isArray())
        return std::nullopt;
    const QByteArray formatText = format.toString().toLatin1();
    if (formatText != "png" && formatText != "webp")
        return std::nullopt;
    v.page = *page;
    v.pageSize = QSizeF(*pageWidth, *pageHeight);
    v.scale = *scale;
    v.autoScales = autoScales.toBool();
    v.displayMode = *displayMode;
    v.scrollOrigin = QPointF(*scrollX, *scrollY);
    v.windowSize = QSize(*windowWidth, *windowHeight);
    v.devicePixelRatio = *dpr;

    const QJsonArray turned = rotations.toArray();
    if (turned.size() > v.pageCount)
        return std::nullopt;
    // A non-empty list becomes one slot per page, each 0 unless a pair sets it. An empty list
    // leaves rotations empty, which isWithinLimits() also accepts.
    if (!turned.isEmpty())
        v.rotations = QVector<int>(v.pageCount, 0);
    for (const QJsonValue& entry : turned) {
        const QJsonArray pair = entry.toArray();
        if (pair.size() != 2)
            return std::nullopt;
        const auto index = intIn(pair.at(0), 0, v.pageCount - 1);
        // The range 90 to 270 together with the multiple-of-90 test leaves 90, 180 and 270.
        const auto degrees = intIn(pair.at(1), 90, 270);
        if (!index || !degrees || *degrees % 90 != 0)
            return std::nullopt;
        v.rotations[*index] = *degrees;
    }

    const QList<QByteArray>& images = container->images;
    qsizetype next = 0;
    const QJsonValue pictureValue = m.value(QStringLiteral("picture"));
    // An absent picture means none. A picture value that is present but not an object reads as an
    // empty object and fails the checks.
    if (!pictureValue.isUndefined()) {
        const QJsonObject picture = pictureValue.toObject();
        const auto rect = rectFromJson(picture);
        const auto width = intIn(picture.value(QStringLiteral("width")), 1, kMaxSide);
        const auto height = intIn(picture.value(QStringLiteral("height")), 1, kMaxSide);
        // The declared size is bounded before decodeImage() is asked to produce exactly that size.
        if (!rect || !width || !height || next >= images.size() ||
            !sizeWithin(QSize(*width, *height), kMaxPicturePixels))
            return std::nullopt;
        v.picture = decodeImage(images.at(next++), formatText, QSize(*width, *height));
        if (v.picture.isNull())
            return std::nullopt;
        // Only the picture gets the stored device pixel ratio; thumbnails are left as decoded.
        v.picture.setDevicePixelRatio(v.devicePixelRatio);
        v.pictureRect = *rect;
    }

    const QJsonArray thumbs = thumbnails.toArray();
    // Every image in the container must be used: one for the picture if present, plus one per
    // thumbnail, no more and no less.
    if (thumbs.size() > kMaxThumbnails || next + thumbs.size() != images.size())
        return std::nullopt;
    QSet<int> pages;
    qint64 thumbnailPixels = 0;
    for (const QJsonValue& entry : thumbs) {
        const QJsonObject t = entry.toObject();
        const auto index = intIn(t.value(QStringLiteral("page")), 0, v.pageCount - 1);
        const auto width = intIn(t.value(QStringLiteral("width")), 1, kMaxSide);
        const auto height = intIn(t.value(QStringLiteral("height")), 1, kMaxSide);
        if (!index || !width || !height || pages.contains(*index))
            return std::nullopt;
        // The running pixel sum is checked before each decode, so an entry over the total stops
        // before the image that crosses it is decoded.
        thumbnailPixels += qint64(*width) * *height;
        if (thumbnailPixels > kMaxThumbnailPixels)
            return std::nullopt;
        QImage image = decodeImage(images.at(next++), formatText, QSize(*width, *height));
        if (image.isNull())
            return std::nullopt;
        pages.insert(*index);
        v.thumbnails.append({*index, image});
    }
    return v;
}

} // namespace ViewCacheEntry
