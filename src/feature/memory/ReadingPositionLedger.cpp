#include "feature/memory/ReadingPositionLedger.h"

#include "platform/FileAccess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kTwoToThe63 = 9223372036854775808.0;
} // namespace

std::optional<qint64> ReadingPositionLedger::pageIndex(const QUrl& location) const {
    const QString key = FileAccess::path(FileAccess::standardized(location));
    const auto it = pageIndexByPath.constFind(key);
    if (it == pageIndexByPath.constEnd())
        return std::nullopt;
    return it.value();
}

std::optional<qint64> ReadingPositionLedger::pageIndex(const QString& path) const {
    return pageIndex(QUrl::fromLocalFile(path));
}

ReadingPositionLedger ReadingPositionLedger::recording(const QUrl& location, qint64 pageIndex) const {
    ReadingPositionLedger copy = *this;
    copy.pageIndexByPath.insert(FileAccess::path(FileAccess::standardized(location)),
                                qMax<qint64>(0, pageIndex));
    return copy;
}

std::optional<ReadingPositionLedger> ReadingPositionLedger::decode(const QByteArray& data, int* droppedEntries) {
    if (droppedEntries)
        *droppedEntries = 0;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue member = doc.object().value(QLatin1String("pageIndexByPath"));
    if (!member.isObject())
        return std::nullopt;
    const QJsonObject map = member.toObject();
    ReadingPositionLedger ledger;
    ledger.pageIndexByPath.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QJsonValue value = it.value();
        // Integral numbers count ("11" and "11.0" alike); fractions, and numbers
        // beyond 64-bit integers, do not. Integers up to 64 bits come back exactly.
        // One bad entry costs only itself: the positions of every other document
        // are kept.
        const double asDouble = value.isDouble() ? value.toDouble() : std::nan("");
        if (!std::isfinite(asDouble) || std::trunc(asDouble) != asDouble || asDouble < -kTwoToThe63 ||
            asDouble >= kTwoToThe63) {
            if (droppedEntries)
                ++*droppedEntries;
            continue;
        }
        const qint64 integer = value.toInteger();
        ledger.pageIndexByPath.insert(it.key(), integer);
    }
    return ledger;
}

namespace {
// Appends s as a JSON string (quotes included), escaping what JSON requires.
void appendJsonString(QByteArray& out, const QString& s) {
    out.append('"');
    const QByteArray utf8 = s.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(c);
        } else if (u < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out.append("\\u00");
            out.append(hex[u >> 4]);
            out.append(hex[u & 0xf]);
        } else {
            out.append(c);
        }
    }
    out.append('"');
}
} // namespace

// Written by hand rather than through QJsonObject: building a QJsonObject of n
// members costs O(n²) (each insert shifts a sorted array), which with thousands
// of documents made every page change stall the main thread. Members come out
// sorted by path, so equal ledgers encode to equal bytes.
QByteArray ReadingPositionLedger::encode() const {
    QList<QString> paths = pageIndexByPath.keys();
    std::sort(paths.begin(), paths.end());
    QByteArray out;
    out.reserve(32 + paths.size() * 64);
    out.append("{\"pageIndexByPath\":{");
    bool first = true;
    for (const QString& path : paths) {
        if (!first)
            out.append(',');
        first = false;
        appendJsonString(out, path);
        out.append(':');
        out.append(QByteArray::number(pageIndexByPath.value(path)));
    }
    out.append("}}");
    return out;
}
