/*
 * Converts the recent-documents list to and from its stored JSON. decodeEntry rejects a malformed
 * object, so decodeList can drop and count entries one by one while keeping the rest; encodeList
 * writes the same member names back. Opened-at times are stored as fractional seconds from the
 * reference date and pass through milliseconds since the Unix epoch in both directions.
 */
#include "feature/memory/RecentPDFDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// Milliseconds from the Unix epoch accepted when reading (about three million
// years either way); anything beyond is rejected rather than overflowing the
// integer conversion.
constexpr double kMaxAbsMilliseconds = 1.0e17;

// Returns nothing for non-finite input or times outside the accepted range, and rounds to the
// nearest millisecond. For example, 0 seconds becomes the reference date itself, 978307200000 ms
// after the epoch.
std::optional<QDateTime> dateFromReferenceSeconds(double seconds) {
    if (!std::isfinite(seconds))
        return std::nullopt;
    const double ms = (seconds + double(kRecentDocumentsReferenceDateUnixSeconds)) * 1000.0;
    // Adding the offset can overflow to infinity for huge finite input, hence the second
    // finiteness check.
    if (!std::isfinite(ms) || std::fabs(ms) > kMaxAbsMilliseconds)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(std::llround(ms), Qt::UTC);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Keeps millisecond precision: a time 1500 ms after the reference date becomes 1.5.
double referenceSecondsFromDate(const QDateTime& date) {
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(kRecentDocumentsReferenceDateUnixSeconds);
}

std::optional<RecentPDFDocument> decodeEntry(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue displayName = object.value(QLatin1String("displayName"));
    const QJsonValue openedAt = object.value(QLatin1String("openedAt"));
    // All three required members must be present with the right JSON type, so a numeric string for
    // openedAt is rejected.
    if (!path.isString() || !displayName.isString() || !openedAt.isDouble())
        return std::nullopt;
    const auto date = dateFromReferenceSeconds(openedAt.toDouble());
    if (!date)
        return std::nullopt;
    RecentPDFDocument entry{path.toString(), displayName.toString(), *date, std::nullopt};
    // The bookmark is optional, but a present value that is not a string, or that does not decode,
    // rejects the whole entry, not only the bookmark.
    if (object.contains(QLatin1String("bookmarkData"))) {
        const QJsonValue bookmark = object.value(QLatin1String("bookmarkData"));
        // An explicit null reads like a missing member.
        if (!bookmark.isNull()) {
            if (!bookmark.isString())
                return std::nullopt;
            // Decoding is strict: a character outside the Base64 alphabet makes it fail instead of
            // being skipped.
            const auto decoded = QByteArray::fromBase64Encoding(bookmark.toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            entry.bookmarkData = decoded.decoded;
        }
    }
    return entry;
}

} // namespace

std::optional<QList<RecentPDFDocument>> RecentPDFDocument::decodeList(const QByteArray& data,
                                                                      int* droppedEntries) {
    if (droppedEntries)
        *droppedEntries = 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    // Anything but a JSON array, such as an object or invalid text, is unreadable as a whole.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    const QJsonArray array = doc.array();
    QList<RecentPDFDocument> list;
    list.reserve(array.size());
    for (const QJsonValue& value : array) {
        // One bad entry costs only itself; the others stay in the list.
        auto entry = decodeEntry(value);
        if (!entry) {
            if (droppedEntries)
                ++*droppedEntries;
            continue;
        }
        list.append(std::move(*entry));
    }
    return list;
}

// Fails as a whole at the first invalid opened-at time. Array order is kept, and the bookmark
// member is written only when present.
std::optional<QByteArray> RecentPDFDocument::encodeList(const QList<RecentPDFDocument>& list) {
    QJsonArray array;
    for (const RecentPDFDocument& entry : list) {
        if (!entry.openedAt.isValid())
            return std::nullopt;
        QJsonObject object;
        object.insert(QLatin1String("path"), entry.path);
        object.insert(QLatin1String("displayName"), entry.displayName);
        object.insert(QLatin1String("openedAt"), referenceSecondsFromDate(entry.openedAt));
        if (entry.bookmarkData)
            object.insert(QLatin1String("bookmarkData"), QString::fromLatin1(entry.bookmarkData->toBase64()));
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}
