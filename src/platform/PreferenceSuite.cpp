#include "platform/PreferenceSuite.h"

#include "platform/PreferenceSuiteChanges.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/stat.h>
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

// What tells one version of the file from another: an atomic replacement
// gives a new inode; a rewrite in place changes size or times.
struct FileSignature {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 mtimeNanoseconds = 0;
    qint64 ctimeNanoseconds = 0;
    bool valid = true; // false: unknown, never equal to anything
    friend bool operator==(const FileSignature& a, const FileSignature& b) {
        return a.valid && b.valid && a.exists == b.exists && a.device == b.device && a.inode == b.inode &&
               a.size == b.size && a.mtimeNanoseconds == b.mtimeNanoseconds &&
               a.ctimeNanoseconds == b.ctimeNanoseconds;
    }
};

FileSignature signatureOf(const QString& path) {
    struct stat st {};
    FileSignature signature;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return signature; // absent
    signature.exists = true;
    signature.device = quint64(st.st_dev);
    signature.inode = quint64(st.st_ino);
    signature.size = qint64(st.st_size);
    signature.mtimeNanoseconds = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    signature.ctimeNanoseconds = qint64(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return signature;
}

using Values = QHash<QString, QByteArray>; // encoded key -> bytes

// Every byte value a QSettings holds (values of other types read as absent).
// A file with a format error (a section header without "]", a stray line)
// still gives every value QSettings could read around the fault: those are
// the user's data, and reading them as absent would have the next write
// replace them.
Values valuesOf(const QSettings& settings) {
    Values values;
    const QStringList keys = settings.allKeys();
    for (const QString& key : keys) {
        const QVariant value = settings.value(key);
        if (value.typeId() == QMetaType::QByteArray)
            values.insert(key, value.toByteArray());
    }
    return values;
}

// A change: a value, or nothing for a removal.
using Changes = std::map<QString, std::optional<QByteArray>>;

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Whether QSettings' INI reader finds a format error in `data`: a section
// header without "]", or a line that is neither a comment (";"), a section
// nor "key=value". Checked on the bytes themselves because QSettings shares
// one parsed copy of a file between its objects in a process, so a second
// object over an unchanged file never reports the error again. Lines end at
// "\n" or "\r"; a backslash before the break continues the line.
bool hasIniFormatError(const QByteArray& data) {
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        // One logical line: [i, end), skipping leading blanks.
        while (i < size && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r'))
            ++i;
        if (i >= size)
            break;
        const char first = data[i];
        bool hasEquals = false;
        bool hasClosingBracket = false;
        for (; i < size; ++i) {
            const char c = data[i];
            if (c == '\\' && i + 1 < size && (data[i + 1] == '\n' || data[i + 1] == '\r')) {
                ++i; // continued on the next line
                if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')
                    ++i;
                continue;
            }
            if (c == '\n' || c == '\r')
                break;
            hasEquals = hasEquals || c == '=';
            hasClosingBracket = hasClosingBracket || c == ']';
        }
        if (first == ';')
            continue;
        if (first == '[' ? !hasClosingBracket : !hasEquals)
            return true;
    }
    return false;
}

// Keeps `bytes` (a version of the file that did not parse) beside the file,
// private to the user and written atomically, under the first free name of
// PreferenceSuite::unreadableBackupPath(); a backup already holding the same
// bytes is enough. Each name is written once and never replaced, except the
// last, which is reused when every one is taken (so a file broken again and
// again cannot fill the folder).
void keepUnreadableVersion(const QString& filePath, const QByteArray& bytes) {
    QString target;
    for (int i = 1; i <= PreferenceSuite::kUnreadableBackups; ++i) {
        const QString candidate = PreferenceSuite::unreadableBackupPath(filePath, i);
        if (!QFile::exists(candidate)) {
            target = candidate;
            break;
        }
        if (readWholeFile(candidate) == bytes)
            return;
    }
    if (target.isEmpty())
        target = PreferenceSuite::unreadableBackupPath(filePath, PreferenceSuite::kUnreadableBackups);
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(bytes);
    out.commit();
}

} // namespace

// State shared by the calling thread and the writer thread; every field is
// guarded by `mutex`.
//
// Ordering: changes queue in `pending` (per key, the last wins); the writer
// takes the whole queue as one batch (`inFlight`), applies it with one
// QSettings sync, then publishes what the file now holds (`values`, with the
// file's signature) and clears `inFlight` in the same locked step. A reader
// therefore always finds a change in pending, in inFlight or in values.
struct PreferenceSuite::Shared {
    explicit Shared(QString path) : filePath(std::move(path)) {}
    ~Shared() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join(); // writes what is still queued first
    }

    void startWriterIfNeeded() {
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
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
            Values written;
            FileSignature signature;
            // A version of the file that someone else wrote and nobody was
            // told about yet is merged into ours by the sync below; it is
            // remembered so that PreferenceSuiteChanges still announces it.
            const FileSignature found = signatureOf(filePath);
            {
                // The bytes as they are before QSettings reads them: when they
                // do not parse, they are kept before the sync below replaces
                // the file with what could be read of it plus this batch.
                const QByteArray before = readWholeFile(filePath);
                QSettings settings(filePath, QSettings::IniFormat);
                if (!before.isEmpty() &&
                    (settings.status() == QSettings::FormatError || hasIniFormatError(before)))
                    keepUnreadableVersion(filePath, before);
                for (const auto& [key, value] : inFlight) {
                    if (value)
                        settings.setValue(key, *value);
                    else
                        settings.remove(key);
                }
                settings.sync();
                written = valuesOf(settings);
                // The buffers just written, not copies read back: a caller that
                // compares a value with what it stored finds the same buffer.
                for (const auto& [key, value] : inFlight) {
                    if (value)
                        written.insert(key, *value);
                }
                signature = signatureOf(filePath);
            }
            lock.lock();
            if (found.exists && !(found == announcedSignature))
                foreignChangeMerged = true;
            announcedSignature = signature;
            values = std::move(written);
            valuesSignature = signature;
            inFlight.clear();
            ++batches;
            changed.notify_all();
        }
    }

    const QString filePath;
    std::mutex mutex;
    std::condition_variable changed;
    Changes pending;  // queued, not yet taken by the writer
    Changes inFlight; // being written now
    Values values;    // what the file held when last read or written
    FileSignature valuesSignature{false, 0, 0, 0, 0, 0, false};
    // The version of the file last announced to PreferenceSuiteChanges (or
    // written by us), and whether a foreign version was merged unannounced.
    FileSignature announcedSignature{false, 0, 0, 0, 0, 0, false};
    bool foreignChangeMerged = false;
    quint64 batches = 0;
    quint64 fileReads = 0;
    bool stopping = false;
    std::thread thread; // started by the first change
};

PreferenceSuite::PreferenceSuite(const QString& suiteName, const QString& filePath)
    : m_suiteName(suiteName), m_filePath(filePath), m_shared(std::make_unique<Shared>(filePath)) {}

PreferenceSuite::~PreferenceSuite() {
    if (m_writerAbandoned) {
        // The writer may still be in its sync and uses the shared state: it
        // keeps both; the process is ending.
        m_shared->thread.detach();
        (void)m_shared.release();
    }
    // Otherwise Shared's destructor writes what is queued.
}

bool PreferenceSuite::finishWrites(std::chrono::steady_clock::time_point deadline) {
    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    const bool written = shared.changed.wait_until(
        lock, deadline, [&] { return shared.pending.empty() && shared.inFlight.empty(); });
    if (!written)
        m_writerAbandoned = true;
    return written;
}

PreferenceSuiteChanges& PreferenceSuite::changes() const {
    if (!m_changes) {
        {
            std::lock_guard lock(m_shared->mutex);
            m_shared->announcedSignature = signatureOf(m_filePath);
        }
        m_changes = std::make_unique<PreferenceSuiteChanges>(m_filePath, [this] { return takeForeignChange(); });
    }
    return *m_changes;
}

std::optional<bool> PreferenceSuite::takeForeignChange() const {
    Shared& shared = *m_shared;
    std::lock_guard lock(shared.mutex);
    if (!shared.pending.empty() || !shared.inFlight.empty())
        return std::nullopt; // the writer announces its version when done
    const FileSignature current = signatureOf(m_filePath);
    const bool foreign = shared.foreignChangeMerged || !(current == shared.announcedSignature);
    shared.foreignChangeMerged = false;
    shared.announcedSignature = current;
    return foreign;
}

std::shared_ptr<PreferenceSuite> PreferenceSuite::open(const QString& suiteName) {
    return std::make_shared<PreferenceSuite>(suiteName, filePathForSuite(suiteName));
}

QString PreferenceSuite::unreadableBackupPath(const QString& filePath, int number) {
    const QString first = filePath + QStringLiteral(".unreadable-backup");
    return number <= 1 ? first : first + u'-' + QString::number(number);
}

QString PreferenceSuite::filePathForSuite(const QString& suiteName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QString safeName = suiteName;
    safeName.replace(u'/', u'_');
    return base + u'/' + safeName + QStringLiteral(".conf");
}

void PreferenceSuite::refreshIfChangedOnDisk() const {
    Shared& shared = *m_shared;
    const FileSignature current = signatureOf(m_filePath);
    quint64 batchesBefore = 0;
    {
        std::lock_guard lock(shared.mutex);
        if (current == shared.valuesSignature)
            return;
        batchesBefore = shared.batches;
    }
    // Changed by someone else (or never read): read it again. The signature is
    // taken before reading, so a change racing with the read is seen as a
    // change next time.
    const FileSignature signature = signatureOf(m_filePath);
    Values fresh;
    {
        QSettings settings(m_filePath, QSettings::IniFormat);
        fresh = valuesOf(settings);
    }
    std::lock_guard lock(shared.mutex);
    ++shared.fileReads;
    // A batch the writer published meanwhile is newer than what was read.
    if (shared.batches != batchesBefore)
        return;
    shared.values = std::move(fresh);
    shared.valuesSignature = signature;
}

std::optional<QByteArray> PreferenceSuite::data(const QString& key) const {
    const QString encoded = encodeKey(key);
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        if (auto it = shared.pending.find(encoded); it != shared.pending.end())
            return it->second;
        if (auto it = shared.inFlight.find(encoded); it != shared.inFlight.end())
            return it->second;
    }
    refreshIfChangedOnDisk();
    std::lock_guard lock(shared.mutex);
    // No change of this key was queued (only this thread queues), so the
    // file's value is the answer, whatever the writer published meanwhile.
    if (auto it = shared.values.constFind(encoded); it != shared.values.constEnd())
        return it.value();
    return std::nullopt;
}

void PreferenceSuite::setData(const QString& key, const QByteArray& value) {
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        shared.pending[encodeKey(key)] = value;
        shared.startWriterIfNeeded();
    }
    shared.changed.notify_all();
    if (m_changes)
        m_changes->noteWritten(key);
}

void PreferenceSuite::remove(const QString& key) {
    Shared& shared = *m_shared;
    {
        std::lock_guard lock(shared.mutex);
        shared.pending[encodeKey(key)] = std::nullopt;
        shared.startWriterIfNeeded();
    }
    shared.changed.notify_all();
    if (m_changes)
        m_changes->noteWritten(key);
}

quint64 PreferenceSuite::fileReadCount() const {
    std::lock_guard lock(m_shared->mutex);
    return m_shared->fileReads;
}

void PreferenceSuite::sync() {
    Shared& shared = *m_shared;
    {
        std::unique_lock lock(shared.mutex);
        shared.changed.wait(lock, [&] { return shared.pending.empty() && shared.inFlight.empty(); });
        shared.valuesSignature.valid = false; // pick up other processes' changes too
    }
    refreshIfChangedOnDisk();
}
