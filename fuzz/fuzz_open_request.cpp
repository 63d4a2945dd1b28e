// A message from another instance of the program: any bytes decode to open
// requests or to nothing.
#include "app/OpenRequest.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)OpenRequest::decode(bytes);
    return 0;
}
