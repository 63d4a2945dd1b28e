#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// The page each document was left at: standardized path → zero-based page index.
// Plain value compared by its map; it has no limit of its own (the application
// keeps one per process in PDFReadingPositions, which bounds it).
struct ReadingPositionLedger {
    QHash<QString, qint64> pageIndexByPath;

    // Stored index for the standardized form of the location (unchanged, not
    // clamped: the caller clamps to the document's pages), or nothing.
    std::optional<qint64> pageIndex(const QUrl& location) const;
    // Same, for a file path (standardized before the lookup).
    std::optional<qint64> pageIndex(const QString& path) const;

    // A copy whose entry for the location's standardized path is `pageIndex`
    // (never below 0); all other entries unchanged.
    ReadingPositionLedger recording(const QUrl& location, qint64 pageIndex) const;

    // Stored form: UTF-8 JSON {"pageIndexByPath": {"<path>": <integer>, ...}};
    // other members are ignored. A value that cannot be read at all — invalid
    // JSON, not an object, the member missing or not an object — decodes to
    // nothing. Inside a readable map, an entry whose value is not an integral
    // number within 64 bits is dropped alone (counted in *droppedEntries) and
    // every other entry kept. Never throws.
    static std::optional<ReadingPositionLedger> decode(const QByteArray& data, int* droppedEntries = nullptr);
    QByteArray encode() const;

    friend bool operator==(const ReadingPositionLedger&, const ReadingPositionLedger&) = default;
};
