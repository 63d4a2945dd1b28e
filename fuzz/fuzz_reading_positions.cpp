// Stored reading positions: any bytes decode to a ledger or to nothing, and a
// decoded ledger round-trips through its encoding.
#include "feature/memory/ReadingPositionLedger.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto ledger = ReadingPositionLedger::decode(bytes);
    if (!ledger)
        return 0;
    if (ReadingPositionLedger::decode(ledger->encode()) != ledger)
        std::abort();
    return 0;
}
