#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// The page each document was left at: standardized path → zero-based page index.
// Plain value compared by its map. Entries are never removed; there is no limit.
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
    // other members are ignored. Anything else — invalid JSON, not an object, the
    // member missing or not an object, a value that is not an integral number —
    // decodes to nothing. Never throws.
    static std::optional<ReadingPositionLedger> decode(const QByteArray& data);
    QByteArray encode() const;

    friend bool operator==(const ReadingPositionLedger&, const ReadingPositionLedger&) = default;
};
