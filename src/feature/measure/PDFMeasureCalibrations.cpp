/*
 * Stores per-page calibrations in a preference suite under one key, as a compact JSON array
 * holding one entry per file path. An entry matches a file only when its path, size and
 * modification time all equal the FileIdentity, so a changed file loads nothing. load() reads the
 * matching entry and drops invalid pages. save() writes the file's entry first, then the other
 * files' entries, cut at kMaximumFiles, so the files stored last fall off the end.
 */
#include "feature/measure/PDFMeasureCalibrations.h"

#include "platform/PreferenceSuite.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// An integer stored as a JSON number (no fraction, within 2^53).
std::optional<qint64> integerOf(const QJsonValue& value) {
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Non-finite, fractional and out-of-range numbers give nothing: 3.0 gives 3, while 3.5 or a
    // string gives nothing.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9007199254740992.0)
        return std::nullopt;
    return qint64(number);
}

bool isPositive(double value) {
    // Rejects zero, negatives, NaN, infinities, and values of 1e12 or more.
    return std::isfinite(value) && value > 0 && value < 1e12;
}

QJsonArray readArray(const PreferenceSuite* defaults, const QString& key) {
    // Each of these cases reads as an empty list, so load finds nothing and save starts from only
    // the new entry: no suite, no stored data, or data that is not a JSON array.
    if (!defaults)
        return {};
    const std::optional<QByteArray> bytes = defaults->data(key);
    if (!bytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    return document.isArray() ? document.array() : QJsonArray();
}

bool sameFile(const QJsonObject& entry, const PDFMeasureCalibrations::FileIdentity& file) {
    // A missing or non-integer size or modified value reads as nothing, which never equals the
    // file's value, so that entry does not match.
    return entry.value(QStringLiteral("path")).toString() == file.path &&
           integerOf(entry.value(QStringLiteral("size"))) == file.size &&
           integerOf(entry.value(QStringLiteral("modified"))) == file.modifiedMs;
}

} // namespace

std::optional<PDFMeasureCalibrations::FileIdentity> PDFMeasureCalibrations::FileIdentity::of(const QString& path) {
    const QFileInfo info(path);
    // An empty path, or a path that is not a regular file, has no identity. The time is kept in
    // milliseconds since the epoch.
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    return FileIdentity{path, info.size(), info.lastModified().toMSecsSinceEpoch()};
}

PDFMeasureCalibrations::PDFMeasureCalibrations(std::shared_ptr<PreferenceSuite> defaults, QString key)
    : m_defaults(std::move(defaults)), m_key(std::move(key)) {}

QString PDFMeasureCalibrations::unitCode(CalibrationUnit unit) {
    switch (unit) {
    case CalibrationUnit::Millimetre:
        return QStringLiteral("mm");
    case CalibrationUnit::Centimetre:
        return QStringLiteral("cm");
    case CalibrationUnit::Metre:
        return QStringLiteral("m");
    case CalibrationUnit::Inch:
        return QStringLiteral("in");
    case CalibrationUnit::Foot:
        return QStringLiteral("ft");
    case CalibrationUnit::FootInch:
        return QStringLiteral("ft-in");
    }
    // Reached only for a value outside the enum, which is then stored as metres.
    return QStringLiteral("m");
}

std::optional<CalibrationUnit> PDFMeasureCalibrations::unitFromCode(const QString& code) {
    // Works as the inverse of unitCode by trying every unit in turn. An unknown code gives
    // nothing, and load then skips that page.
    for (CalibrationUnit unit : {CalibrationUnit::Millimetre, CalibrationUnit::Centimetre, CalibrationUnit::Metre,
                                 CalibrationUnit::Inch, CalibrationUnit::Foot, CalibrationUnit::FootInch}) {
        if (unitCode(unit) == code)
            return unit;
    }
    return std::nullopt;
}

QHash<int, PDFMeasureCalibrations::Calibration> PDFMeasureCalibrations::load(const FileIdentity& file) const {
    QHash<int, Calibration> pages;
    const QJsonArray files = readArray(m_defaults.get(), m_key);
    for (const QJsonValue& value : files) {
        const QJsonObject entry = value.toObject();
        if (!sameFile(entry, file))
            continue;
        const QJsonArray list = entry.value(QStringLiteral("pages")).toArray();
        for (const QJsonValue& pageValue : list) {
            const QJsonObject page = pageValue.toObject();
            const std::optional<qint64> index = integerOf(page.value(QStringLiteral("page")));
            // A missing or non-numeric value reads as -1, which isPositive rejects.
            const double pagePoints = page.value(QStringLiteral("pagePoints")).toDouble(-1);
            const double trueLength = page.value(QStringLiteral("trueLength")).toDouble(-1);
            const std::optional<CalibrationUnit> unit = unitFromCode(page.value(QStringLiteral("unit")).toString());
            // A page is skipped unless its index lies within 0…1,000,000, both lengths pass
            // isPositive, and the unit code is known.
            if (!index || *index < 0 || *index > 1000000 || !isPositive(pagePoints) || !isPositive(trueLength) ||
                !unit)
                continue;
            // The cap is checked against the hash's size, so a duplicate index replaces the
            // earlier page without adding to the count.
            if (pages.size() >= kMaximumPages)
                break;
            pages.insert(int(*index), Calibration{pagePoints, trueLength, *unit});
        }
        // Only the first matching entry is read.
        break;
    }
    return pages;
}

void PDFMeasureCalibrations::save(const FileIdentity& file, const QHash<int, Calibration>& pages) {
    if (!m_defaults)
        return;
    QJsonArray kept;
    // With no pages, the file gets no entry, and its older entry is dropped below, so saving an
    // empty hash removes the file's calibrations.
    if (!pages.isEmpty()) {
        QList<int> order = pages.keys();
        // Pages are written in ascending order and cut at kMaximumPages, so the highest-numbered
        // pages are the ones dropped.
        std::sort(order.begin(), order.end());
        QJsonArray list;
        for (int page : order) {
            if (list.size() >= kMaximumPages)
                break;
            const Calibration& calibration = pages.value(page);
            list.append(QJsonObject{{QStringLiteral("page"), page},
                                    {QStringLiteral("pagePoints"), calibration.pagePoints},
                                    {QStringLiteral("trueLength"), calibration.trueLength},
                                    {QStringLiteral("unit"), unitCode(calibration.unit)}});
        }
        // Size and time are written as doubles and read back through integerOf, which accepts them
        // up to 2^53.
        kept.append(QJsonObject{{QStringLiteral("path"), file.path},
                                {QStringLiteral("size"), double(file.size)},
                                {QStringLiteral("modified"), double(file.modifiedMs)},
                                {QStringLiteral("pages"), list}});
    }
    for (const QJsonValue& value : readArray(m_defaults.get(), m_key)) {
        const QJsonObject entry = value.toObject();
        // One entry per path: an older version of the same file goes too.
        if (entry.isEmpty() || entry.value(QStringLiteral("path")).toString() == file.path)
            continue;
        // The new entry already counts toward the limit, and entries later in the stored list are
        // the ones dropped.
        if (kept.size() >= kMaximumFiles)
            break;
        kept.append(entry);
    }
    // Replaces the whole stored array with the rebuilt one.
    m_defaults->setData(m_key, QJsonDocument(kept).toJson(QJsonDocument::Compact));
}
