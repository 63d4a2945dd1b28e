// Stored shortcut configuration: any bytes give a configuration or nothing.
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PDFViewerShortcutConfiguration::fromJsonData(bytes);
    return 0;
}
