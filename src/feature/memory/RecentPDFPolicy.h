#pragma once

#include "feature/memory/RecentPDFDocument.h"

#include <QUrl>

class FileAccess;

// A bookmark turned back into a location: the standardized location it resolved
// to and whether the platform reported it as stale.
struct PDFBookmarkResolution {
    QUrl url;
    bool isStale = false;
    friend bool operator==(const PDFBookmarkResolution&, const PDFBookmarkResolution&) = default;
};

// Pure rules of the recent-documents list (no state).
namespace RecentPDFPolicy {

// The list after a successful open of `location`: a new entry for its standardized
// path on top (keeping the previous bookmark of that path when `bookmarkData` is
// absent), followed by every other entry in order with all entries of that path
// dropped, cut to `maximumCount` entries (empty when it is 0 or negative).
QList<RecentPDFDocument> updating(const QList<RecentPDFDocument>& list, const QUrl& location,
                                  const std::optional<QByteArray>& bookmarkData, const QDateTime& openedAt,
                                  int maximumCount);

// Resolves bookmark bytes without user interaction; nothing when they do not resolve.
std::optional<PDFBookmarkResolution> resolveBookmark(const QByteArray& bookmarkData,
                                                     const FileAccess& fileAccess);

// The location to open when the user picks an entry again: where its bookmark
// resolves to, otherwise the file location made from its path.
QUrl entryLocation(const RecentPDFDocument& entry, const FileAccess& fileAccess);

} // namespace RecentPDFPolicy
