#include "platform/RecentFilesRegistry.h"

#include "platform/WorkerThreads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <glib.h>
#include <memory>
#include <sys/stat.h>

namespace {

constexpr char kApplicationName[] = "folvix-pdf";
constexpr char kApplicationExec[] = "folvix-pdf %u";
constexpr char kPdfMimeType[] = "application/pdf";

struct GLibDeleter {
    void operator()(GBookmarkFile* file) const { g_bookmark_file_free(file); }
    void operator()(gchar* text) const { g_free(text); }
    void operator()(GError* error) const { g_error_free(error); }
};
template <class T> using GLibPointer = std::unique_ptr<T, GLibDeleter>;

// The file the list really lives in: the target of a symbolic link, so the link
// itself is kept.
QString writablePath(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

} // namespace

XbelRecentFilesRegistry::XbelRecentFilesRegistry(QString filePath, int lockTimeoutMs,
                                                 std::shared_ptr<WorkerThreads> background)
    : m_filePath(std::move(filePath)), m_lockTimeoutMs(lockTimeoutMs), m_background(std::move(background)) {}

QString XbelRecentFilesRegistry::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/recently-used.xbel");
}

bool XbelRecentFilesRegistry::noteRecentDocument(const QUrl& location) {
    if (!location.isLocalFile() || m_filePath.isEmpty())
        return false;
    if (!m_background)
        return writeNote(location);
    // A copy of the settings travels with the note: the registry may go first.
    const XbelRecentFilesRegistry writer(m_filePath, m_lockTimeoutMs);
    return m_background->submit([writer, location] { writer.writeNote(location); });
}

bool XbelRecentFilesRegistry::writeNote(const QUrl& location) const {
    if (!location.isLocalFile() || m_filePath.isEmpty())
        return false;
    const QString target = writablePath(m_filePath);
    const QFileInfo targetInfo(target);
    if (!QDir().mkpath(targetInfo.absolutePath()))
        return false;

    QLockFile lock(target + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(m_lockTimeoutMs))
        return false;

    const QByteArray nativeTarget = QFile::encodeName(target);
    GLibPointer<GBookmarkFile> bookmarks(g_bookmark_file_new());
    // An empty file holds nothing to keep and is treated like a missing one.
    if (targetInfo.exists() && targetInfo.size() > 0) {
        GError* rawError = nullptr;
        if (!g_bookmark_file_load_from_file(bookmarks.get(), nativeTarget.constData(), &rawError)) {
            // Unreadable or not a list we understand: leave the user's file alone.
            GLibPointer<GError> error(rawError);
            return false;
        }
    }

    const QByteArray nativeDocument = QFile::encodeName(location.toLocalFile());
    GError* rawError = nullptr;
    GLibPointer<gchar> uri(g_filename_to_uri(nativeDocument.constData(), nullptr, &rawError));
    if (!uri) {
        GLibPointer<GError> error(rawError);
        return false;
    }
    g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), kPdfMimeType);
    g_bookmark_file_add_application(bookmarks.get(), uri.get(), kApplicationName, kApplicationExec);

    gsize length = 0;
    GLibPointer<gchar> data(g_bookmark_file_to_data(bookmarks.get(), &length, &rawError));
    if (!data) {
        GLibPointer<GError> error(rawError);
        return false;
    }
    // Temporary file + fsync + rename: readers see the old list or the new one.
    // An existing list keeps its mode; a new one is private to the user.
    int mode = 0600;
    struct stat existing {};
    if (::stat(nativeTarget.constData(), &existing) == 0)
        mode = int(existing.st_mode & 07777);
    const gboolean written =
        g_file_set_contents_full(nativeTarget.constData(), data.get(), gssize(length),
                                 GFileSetContentsFlags(G_FILE_SET_CONTENTS_CONSISTENT), mode, &rawError);
    if (!written) {
        GLibPointer<GError> error(rawError);
        return false;
    }
    return true;
}
