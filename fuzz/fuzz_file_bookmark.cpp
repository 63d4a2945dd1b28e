// The stored file bookmark record: untrusted bytes resolve to a location or to
// nothing, without touching anything but read-only file metadata.
#include "platform/FileAccess.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FileAccess access;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)access.resolveBookmarkData(bytes);
    return 0;
}
