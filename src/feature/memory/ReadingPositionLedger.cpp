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
constexpr char kHex[] = "0123456789abcdef";

void appendEscapedUnit(QByteArray& out, char16_t unit) {
    out.append("\\u");
    out.append(kHex[(unit >> 12) & 0xf]);
    out.append(kHex[(unit >> 8) & 0xf]);
    out.append(kHex[(unit >> 4) & 0xf]);
    out.append(kHex[unit & 0xf]);
}

// Appends s as a JSON string (quotes included), escaping what JSON requires.
// Characters go out as UTF-8, except a UTF-16 surrogate without its partner
// (a path read from an escaped "\ud800"), which UTF-8 cannot carry: it is
// written as its \uXXXX escape, as a standard JSON writer does, so the value
// decodes back to the same text.
void appendJsonString(QByteArray& out, const QString& s) {
    out.append('"');
    const char16_t* units = reinterpret_cast<const char16_t*>(s.utf16());
    const qsizetype size = s.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            const char c = char(unit);
            if (c == '"' || c == '\\') {
                out.append('\\');
                out.append(c);
            } else if (unit < 0x20) {
                appendEscapedUnit(out, unit);
            } else {
                out.append(c);
            }
        } else if (unit < 0x800) {
            out.append(char(0xc0 | (unit >> 6)));
            out.append(char(0x80 | (unit & 0x3f)));
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(units[i + 1])) {
            const char32_t code = QChar::surrogateToUcs4(unit, units[++i]);
            out.append(char(0xf0 | (code >> 18)));
            out.append(char(0x80 | ((code >> 12) & 0x3f)));
            out.append(char(0x80 | ((code >> 6) & 0x3f)));
            out.append(char(0x80 | (code & 0x3f)));
        } else if (QChar::isSurrogate(unit)) {
            appendEscapedUnit(out, unit); // unpaired
        } else {
            out.append(char(0xe0 | (unit >> 12)));
            out.append(char(0x80 | ((unit >> 6) & 0x3f)));
            out.append(char(0x80 | (unit & 0x3f)));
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
