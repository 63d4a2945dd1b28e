#include "feature/memory/ReadingPositionLedger.h"

#include "platform/FileAccess.h"

#include <QJsonDocument>
#include <QJsonObject>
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

std::optional<ReadingPositionLedger> ReadingPositionLedger::decode(const QByteArray& data) {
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
        if (!value.isDouble())
            return std::nullopt;
        // Integral numbers count ("11" and "11.0" alike); fractions, and numbers
        // beyond 64-bit integers, do not. Integers up to 64 bits come back exactly.
        const double asDouble = value.toDouble();
        if (!std::isfinite(asDouble) || std::trunc(asDouble) != asDouble || asDouble < -kTwoToThe63 ||
            asDouble >= kTwoToThe63)
            return std::nullopt;
        const qint64 integer = value.toInteger();
        ledger.pageIndexByPath.insert(it.key(), integer);
    }
    return ledger;
}

QByteArray ReadingPositionLedger::encode() const {
    QJsonObject map;
    for (auto it = pageIndexByPath.constBegin(); it != pageIndexByPath.constEnd(); ++it)
        map.insert(it.key(), it.value());
    QJsonObject root;
    root.insert(QLatin1String("pageIndexByPath"), map);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}
