/*
 * Applies the recent-documents rules on top of FileAccess. Entries are compared by standardized
 * path, so two spellings of one file count as one entry. When an entry is reopened, its bookmark
 * is preferred over its stored path.
 */
#include "feature/memory/RecentPDFPolicy.h"

#include "platform/FileAccess.h"

namespace {
// The path an entry stands for once its stored path is read as a file location
// and standardized.
QString standardizedEntryPath(const RecentPDFDocument& entry) {
    return FileAccess::path(FileAccess::standardized(QUrl::fromLocalFile(entry.path)));
}
} // namespace

// Builds the new list in one pass: the new entry first, then the old entries in order, stopping at
// maximumCount. With a maximum of 3 and the list [A, B, C], opening B gives [B, A, C].
QList<RecentPDFDocument> RecentPDFPolicy::updating(const QList<RecentPDFDocument>& list, const QUrl& location,
                                                   const std::optional<QByteArray>& bookmarkData,
                                                   const QDateTime& openedAt, int maximumCount) {
    if (maximumCount <= 0)
        return {};
    const QUrl standardized = FileAccess::standardized(location);
    const QString key = FileAccess::path(standardized);

    // When no new bookmark was made, the first older entry for the same file lends its bookmark,
    // so reopening from a plain path does not lose it.
    std::optional<QByteArray> bookmark = bookmarkData;
    if (!bookmark) {
        for (const RecentPDFDocument& entry : list) {
            if (standardizedEntryPath(entry) == key) {
                bookmark = entry.bookmarkData;
                break;
            }
        }
    }

    QList<RecentPDFDocument> result;
    result.reserve(qMin<qsizetype>(list.size() + 1, maximumCount));
    // The stored path is already standardized, so standardizedEntryPath matches this entry again
    // on later updates.
    result.append(RecentPDFDocument{key, FileAccess::lastPathComponentWithoutExtension(standardized),
                                    openedAt, bookmark});
    for (const RecentPDFDocument& entry : list) {
        if (result.size() >= maximumCount)
            break;
        // Old entries of the same file are skipped even when they are not adjacent.
        if (standardizedEntryPath(entry) != key)
            result.append(entry);
    }
    return result;
}

std::optional<PDFBookmarkResolution> RecentPDFPolicy::resolveBookmark(const QByteArray& bookmarkData,
                                                                      const FileAccess& fileAccess) {
    const auto resolved = fileAccess.resolveBookmarkData(bookmarkData);
    if (!resolved)
        return std::nullopt;
    return PDFBookmarkResolution{FileAccess::standardized(resolved->url), resolved->isStale};
}

// A bookmark that fails to resolve falls back to the stored path; the stale flag is not consulted
// here.
QUrl RecentPDFPolicy::entryLocation(const RecentPDFDocument& entry, const FileAccess& fileAccess) {
    if (entry.bookmarkData) {
        if (const auto resolution = resolveBookmark(*entry.bookmarkData, fileAccess))
            return resolution->url;
    }
    return QUrl::fromLocalFile(entry.path);
}
