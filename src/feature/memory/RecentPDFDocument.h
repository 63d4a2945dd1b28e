#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// One entry of the recent-documents list: a file that was opened successfully.
// Plain value, compared by all four fields (bookmark bytes byte by byte).
struct RecentPDFDocument {
    // Path of the standardized file location; also the entry's identity.
    QString path;
    // Last path component without its extension, as shown in the menu.
    QString displayName;
    // When the file was last opened successfully.
    QDateTime openedAt;
    // Bookmark bytes of the file (see FileAccess), when one could be made.
    std::optional<QByteArray> bookmarkData;

    const QString& id() const { return path; }

    friend bool operator==(const RecentPDFDocument& a, const RecentPDFDocument& b) {
        return a.path == b.path && a.displayName == b.displayName && a.openedAt == b.openedAt &&
               a.bookmarkData == b.bookmarkData;
    }
    friend bool operator!=(const RecentPDFDocument& a, const RecentPDFDocument& b) { return !(a == b); }

    // Stored form: UTF-8 JSON, an array of objects, newest first, each
    // {"path": string, "displayName": string, "openedAt": seconds since
    // 2001-01-01T00:00:00Z (number, with fraction), "bookmarkData": standard Base64
    // (left out when there is no bookmark)}. Other members are ignored.
    //
    // Decoding returns nothing only when the value cannot be read at all (not a
    // JSON array). Inside an array, an entry that is not such an object — a
    // non-object, a required member missing or of the wrong type, Base64 that
    // does not decode, a time that cannot be represented — is dropped alone
    // (counted in *droppedEntries) and every other entry kept, in order.
    // Never throws.
    static std::optional<QList<RecentPDFDocument>> decodeList(const QByteArray& data,
                                                              int* droppedEntries = nullptr);
    // Nothing when an entry cannot be encoded (an invalid opened-at time).
    static std::optional<QByteArray> encodeList(const QList<RecentPDFDocument>& list);
};

// Seconds between the Unix epoch and 2001-01-01T00:00:00Z, the reference point of
// the stored opened-at times.
inline constexpr qint64 kRecentDocumentsReferenceDateUnixSeconds = 978307200;
