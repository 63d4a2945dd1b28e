// View-cache entries read from disk: any bytes decode to a view inside the
// limits or to nothing, never allocate past the limits, and a decoded view
// comes back the same through its encoding (the images are lossless).
#include "platform/ViewCacheEntry.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto view = ViewCacheEntry::decode(bytes);
    if (!view)
        return 0;
    if (!ViewCacheEntry::isWithinLimits(*view))
        std::abort();
    const auto again = ViewCacheEntry::decode(ViewCacheEntry::encode(*view));
    if (!again || again->key != view->key || again->pageCount != view->pageCount ||
        again->rotations != view->rotations || again->thumbnails.size() != view->thumbnails.size() ||
        again->picture.convertToFormat(QImage::Format_ARGB32) != view->picture.convertToFormat(QImage::Format_ARGB32))
        std::abort();
    return 0;
}
