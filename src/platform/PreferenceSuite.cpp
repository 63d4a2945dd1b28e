#include "platform/PreferenceSuite.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {
// QSettings treats '/' and '\' in keys as group separators; keys of the feature
// are flat, so both are escaped to keep any key round-tripping unchanged.
QString encodeKey(const QString& key) {
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        if (c == u'%' || c == u'/' || c == u'\\')
            out += QStringLiteral("%%%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}
} // namespace

// The writer thread of setDataSoon(): takes every pending value, writes them
// with its own QSettings on the same file (QSettings objects in different
// threads may share a file; its lock file orders them) and syncs. All fields
// are guarded by `mutex`.
struct PreferenceSuite::Writer {
    explicit Writer(QString path) : filePath(std::move(path)), thread([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stopping || !pending.empty(); });
            if (pending.empty())
                return; // stopping, nothing left to write
            inFlight = std::move(pending);
            pending.clear();
            lock.unlock();
            {
                QSettings settings(filePath, QSettings::IniFormat);
                for (const auto& [key, value] : inFlight)
                    settings.setValue(key, value);
                settings.sync();
            }
            lock.lock();
            inFlight.clear();
            ++batches;
            changed.notify_all();
        }
    }

    // The newest value for an encoded key not yet in the file, if any.
    std::optional<QByteArray> unwritten(const QString& encodedKey) {
        std::lock_guard lock(mutex);
        if (auto it = pending.find(encodedKey); it != pending.end())
            return it->second;
        if (auto it = inFlight.find(encodedKey); it != inFlight.end())
            return it->second;
        return std::nullopt;
    }

    void waitUntilWritten() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return pending.empty() && inFlight.empty(); });
    }

    const QString filePath;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<QString, QByteArray> pending;  // encoded key -> value, not yet taken
    std::map<QString, QByteArray> inFlight; // being written now
    quint64 batches = 0;
    bool stopping = false;
    std::thread thread; // last: starts once the fields above exist
};

PreferenceSuite::PreferenceSuite(const QString& suiteName, const QString& filePath)
    : m_suiteName(suiteName), m_filePath(filePath),
      m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

PreferenceSuite::~PreferenceSuite() {
    // Writes everything still pending before the store goes.
    m_writer.reset();
}

std::shared_ptr<PreferenceSuite> PreferenceSuite::open(const QString& suiteName) {
    return std::make_shared<PreferenceSuite>(suiteName, filePathForSuite(suiteName));
}

QString PreferenceSuite::filePathForSuite(const QString& suiteName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QString safeName = suiteName;
    safeName.replace(u'/', u'_');
    return base + u'/' + safeName + QStringLiteral(".conf");
}

void PreferenceSuite::waitForPendingWrites() const {
    if (m_writer) {
        m_writer->waitUntilWritten();
        reloadAfterBackgroundWrites();
    }
}

void PreferenceSuite::reloadAfterBackgroundWrites() const {
    if (!m_writer)
        return;
    quint64 batches = 0;
    {
        std::lock_guard lock(m_writer->mutex);
        batches = m_writer->batches;
    }
    if (batches == m_seenWriterBatches)
        return;
    m_seenWriterBatches = batches;
    // Our own QSettings never holds unsynced changes: every write syncs at once.
    m_settings = std::make_unique<QSettings>(m_filePath, QSettings::IniFormat);
}

std::optional<QByteArray> PreferenceSuite::data(const QString& key) const {
    if (m_writer) {
        if (std::optional<QByteArray> newest = m_writer->unwritten(encodeKey(key)))
            return newest;
        reloadAfterBackgroundWrites();
    }
    m_settings->sync();
    if (m_settings->status() == QSettings::FormatError)
        return std::nullopt;
    const QVariant value = m_settings->value(encodeKey(key));
    if (!value.isValid() || value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void PreferenceSuite::setData(const QString& key, const QByteArray& value) {
    waitForPendingWrites();
    m_settings->setValue(encodeKey(key), value);
    m_settings->sync();
}

void PreferenceSuite::setDataSoon(const QString& key, const QByteArray& value) {
    if (!m_writer)
        m_writer = std::make_unique<Writer>(m_filePath);
    {
        std::lock_guard lock(m_writer->mutex);
        m_writer->pending[encodeKey(key)] = value;
    }
    m_writer->changed.notify_all();
}

void PreferenceSuite::remove(const QString& key) {
    waitForPendingWrites();
    m_settings->remove(encodeKey(key));
    m_settings->sync();
}

void PreferenceSuite::sync() {
    waitForPendingWrites();
    m_settings->sync();
}
