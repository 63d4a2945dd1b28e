#include "feature/viewer/PDFReadingPositions.h"

#include "feature/viewer/PDFSerialWorkGate.h"
#include "platform/PreferenceSuite.h"

#include <QFileInfo>
#include <algorithm>
#include <mutex>

namespace {
QString backupKeyFor(const QString& key) {
    return key + QStringLiteral(".unreadable-backup"); // PDFViewerModel::unreadableBackupKeySuffix()
}

bool sameValue(const std::optional<QByteArray>& a, const std::optional<QByteArray>& b) {
    if (a.has_value() != b.has_value())
        return false;
    // The store hands back the buffer it was given (or last read), so an
    // unchanged value is mostly recognised by its address.
    return !a || a->constData() == b->constData() || *a == *b;
}
} // namespace

// The newest ledger decoded on the gate, for jobs that run after the decode.
struct PDFReadingPositions::Slot {
    std::mutex mutex;
    std::shared_ptr<const ReadingPositionLedger> ledger = std::make_shared<const ReadingPositionLedger>();
};

PDFReadingPositions::PDFReadingPositions(std::shared_ptr<PreferenceSuite> defaults, QString key,
                                         const PdfEngine& engine)
    : m_defaults(std::move(defaults)), m_key(std::move(key)), m_engine(engine), m_slot(std::make_shared<Slot>()),
      m_alive(std::make_shared<bool>(true)) {
    refresh();
}

PDFReadingPositions::~PDFReadingPositions() {
    *m_alive = false;
}

std::optional<QByteArray> PDFReadingPositions::stored() const {
    return m_defaults ? m_defaults->data(m_key) : std::optional<QByteArray>();
}

bool PDFReadingPositions::holds(const std::optional<QByteArray>& bytes) const {
    return m_loaded && sameValue(bytes, m_bytes);
}

void PDFReadingPositions::refresh() {
    const std::optional<QByteArray> bytes = stored();
    if (holds(bytes) || (m_pending && sameValue(*m_pending, bytes)))
        return;
    m_pending = bytes;
    const std::shared_ptr<Slot> slot = m_slot;
    const std::shared_ptr<bool> alive = m_alive;
    PDFSerialWorkGate(m_engine).run<std::shared_ptr<Decoded>>(
        makePDFWorkCancellation(),
        [bytes, slot](const std::atomic_bool&) {
            auto decoded = std::make_shared<Decoded>(bytes ? decode(*bytes) : Decoded{});
            auto snapshot = std::make_shared<const ReadingPositionLedger>(decoded->ledger);
            std::lock_guard lock(slot->mutex);
            slot->ledger = std::move(snapshot);
            return decoded;
        },
        [this, alive, bytes](std::shared_ptr<Decoded> decoded) {
            if (!*alive)
                return;
            if (m_pending && sameValue(*m_pending, bytes))
                m_pending.reset();
            // Only while the store still holds what was decoded: a write made
            // meanwhile (by this process, which then holds it, or another) wins.
            if (!holds(bytes) && sameValue(stored(), bytes))
                adopt(bytes, std::move(*decoded));
        });
}

void PDFReadingPositions::adopt(const std::optional<QByteArray>& bytes, Decoded decoded) {
    ++m_decodeCount;
    m_ledger = std::move(decoded.ledger);
    m_bytes = bytes;
    m_loaded = true;
    if (decoded.unreadable && bytes)
        m_unreadable = *bytes; // kept for the backup made before the first write replaces it
    else
        m_unreadable.reset();
}

std::optional<qint64> PDFReadingPositions::pageIndex(const QString& path) const {
    return m_ledger.pageIndex(path);
}

std::function<qint64()> PDFReadingPositions::pageIndexOnGate(const QString& path) const {
    if (!m_pending) {
        const qint64 now = pageIndex(path).value_or(0);
        return [now] { return now; };
    }
    // A decode is on its way: the job that calls this runs after it.
    const std::shared_ptr<Slot> slot = m_slot;
    return [slot, path] {
        std::lock_guard lock(slot->mutex);
        return slot->ledger->pageIndex(path).value_or(0);
    };
}

void PDFReadingPositions::record(const QString& path, qint64 pageIndex) {
    const qint64 value = std::max<qint64>(0, pageIndex);
    const std::optional<QByteArray> bytes = stored();
    if (!holds(bytes)) {
        // Written by someone else since it was decoded (another process, or
        // before the first decode arrived): its entries stay as stored.
        adopt(bytes, bytes ? decode(*bytes) : Decoded{});
    }
    const auto known = m_ledger.pageIndexByPath.constFind(path);
    if (known != m_ledger.pageIndexByPath.constEnd() && known.value() == value && m_bytes && !m_unreadable)
        return; // the store already holds exactly this ledger
    m_ledger.pageIndexByPath.insert(path, value);
    if (!m_defaults)
        return;
    if (m_unreadable) {
        const QString backupKey = backupKeyFor(m_key);
        if (!m_defaults->data(backupKey))
            m_defaults->setData(backupKey, *m_unreadable);
        m_unreadable.reset();
    }
    const QByteArray encoded = m_ledger.encode();
    m_bytes = encoded;
    // Written behind: this runs at every page change; the store returns the
    // new bytes at once (the same buffer, so holds() stays true) and writes
    // the file on its own thread.
    m_defaults->setDataSoon(m_key, encoded);
}

PDFReadingPositions::Decoded PDFReadingPositions::decode(const QByteArray& bytes) {
    Decoded result;
    int dropped = 0;
    std::optional<ReadingPositionLedger> ledger = ReadingPositionLedger::decode(bytes, &dropped);
    result.unreadable = !ledger || dropped > 0;
    if (ledger) {
        result.ledger = std::move(*ledger);
        prune(result.ledger, kMaximumEntries, [](const QString& path) { return QFileInfo::exists(path); });
    }
    return result;
}

void PDFReadingPositions::prune(ReadingPositionLedger& ledger, int bound,
                                const std::function<bool(const QString& path)>& exists) {
    QHash<QString, qint64>& map = ledger.pageIndexByPath;
    if (map.size() <= bound)
        return;
    // At the first page: the same as no entry.
    map.removeIf([](const QHash<QString, qint64>::iterator it) { return it.value() <= 0; });
    if (map.size() <= bound)
        return;
    // Files that are gone (one look each, on the gate).
    QStringList paths = map.keys();
    std::sort(paths.begin(), paths.end());
    for (const QString& path : std::as_const(paths)) {
        if (map.size() <= bound)
            return;
        if (!exists(path))
            map.remove(path);
    }
    // Still too many: from the end of the path order.
    for (auto it = paths.crbegin(); it != paths.crend() && map.size() > bound; ++it)
        map.remove(*it);
}
