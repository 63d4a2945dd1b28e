#pragma once

#include "platform/CachedView.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <optional>

// The bytes of one view-cache entry file, and nothing about files: encoding a
// CachedView, and decoding one from bytes that may be truncated, garbage or
// hostile. Pure functions, any thread.
//
// Layout (integers little-endian):
//   8 bytes  magic "FVXVIEW\x01"
//   u32      format version (1)
//   u32      length of the metadata, at most kMaxMetaBytes
//   u32      number of images, at most kMaxImages
//   u32 × n  length of each image
//   metadata compact JSON: the key (64-bit numbers as decimal strings, the
//            sample as hex), the view state, the image format, and for the
//            picture and each thumbnail its size and place
//   images   the encoded picture (when there is one), then the thumbnails
// The lengths must add up to the file's size exactly. Every length and count
// is checked before anything is allocated for it, and each image's header
// size is checked against the metadata and the pixel limits before it is
// decoded.
namespace ViewCacheEntry {

// An entry file larger than this is refused unread (and not written).
inline constexpr qint64 kMaxEntryBytes = 64ll << 20;
inline constexpr qint64 kMaxMetaBytes = 4ll << 20;
inline constexpr int kMaxThumbnails = 1000;
inline constexpr int kMaxImages = kMaxThumbnails + 1;
inline constexpr int kMaxPageCount = 20000;
inline constexpr int kMaxSide = 32768;
// Decoded pixels allowed for the picture, and for all thumbnails together.
inline constexpr qint64 kMaxPicturePixels = 40ll << 20;
inline constexpr qint64 kMaxThumbnailPixels = 16ll << 20;

// Png: our own writer (FastPng.h), the one used. QtPng and WebP go through
// QImageWriter (WebP needs Qt's image-formats plugin) and are kept for the
// benchmark's comparison; every entry is read with QImageReader.
enum class ImageFormat { Png, QtPng, WebP };

struct ImageEncoding {
    ImageFormat format = ImageFormat::Png;
    // QtPng: QImageWriter quality 0-100 (Qt 6.4 maps it to zlib level
    // (100 - quality) * 9 / 91 and ignores the compression option).
    // WebP: quality 0-100, where 100 is lossless. Png: unused.
    int level = 0;
};
ImageEncoding defaultEncoding();

// Whether the view is inside the limits CachedView.h lists.
bool isWithinLimits(const CachedView& view);

// The entry's bytes; empty when the view is outside the limits, an image
// fails to encode, or the result would exceed kMaxEntryBytes.
QByteArray encode(const CachedView& view, ImageEncoding encoding = defaultEncoding());

// The view the bytes hold; nullopt for anything but a whole, valid entry
// inside every limit.
std::optional<CachedView> decode(const QByteArray& bytes);

// The container alone, for decode() and for tests that build hostile entries.
// The images split() returns refer to the bytes it was given (no copy): keep
// those alive while the container is used.
struct Container {
    QJsonObject meta;
    QList<QByteArray> images;
};
QByteArray assemble(const Container& container);
std::optional<Container> split(const QByteArray& bytes);

} // namespace ViewCacheEntry
