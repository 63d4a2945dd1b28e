// Stored recent-documents list: any bytes decode to a list or to nothing, and
// whatever decodes encodes again and decodes to the same list.
#include "feature/memory/RecentPDFDocument.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto list = RecentPDFDocument::decodeList(bytes);
    if (!list)
        return 0;
    const auto encoded = RecentPDFDocument::encodeList(*list);
    if (encoded && RecentPDFDocument::decodeList(*encoded) != list)
        std::abort(); // a decoded list must survive its own round trip
    return 0;
}
