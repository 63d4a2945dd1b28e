#pragma once

#include "platform/pdf/MeasureScale.h"

#include <QHash>
#include <QString>
#include <memory>
#include <optional>

class PreferenceSuite;

// The calibrations the user made, remembered per file in the feature's
// preference suite under one key (FolvixPDFStorageNamespace::
// measureCalibrationsKey()). A file is identified as the recent list does
// (its standardized path), and only while its size and modification time
// are those it had when calibrated: a changed drawing is not trusted with an
// old calibration.
//
// Stored form (UTF-8 JSON, the whole value replaced on every write):
//   [{"path": string, "size": integer, "modified": integer (ms since the
//     Unix epoch), "pages": [{"page": integer (zero-based), "pagePoints":
//     number (> 0), "trueLength": number (> 0), "unit": "mm"|"cm"|"m"|"in"|
//     "ft"|"ft-in"}]}], most recently calibrated file first, at most
// kMaximumFiles files and kMaximumPages pages each. Entries that cannot be
// read are dropped alone; a value that is not an array reads as empty.
//
// Thread: main thread (the suite's).
class PDFMeasureCalibrations {
public:
    struct FileIdentity {
        QString path;
        qint64 size = -1;
        qint64 modifiedMs = -1;
        // The identity of the file at `path` now; nothing when it cannot be read.
        static std::optional<FileIdentity> of(const QString& path);
        friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
    };
    // Two points `pagePoints` apart on the page are `trueLength` `unit` apart.
    struct Calibration {
        double pagePoints = 0;
        double trueLength = 0;
        CalibrationUnit unit = CalibrationUnit::Metre;
        MeasureScale scale(double userUnit = 1.0) const {
            return MeasureScale::calibrated(pagePoints, trueLength, unit, userUnit);
        }
        friend bool operator==(const Calibration&, const Calibration&) = default;
    };
    static constexpr int kMaximumFiles = 100;
    static constexpr int kMaximumPages = 1000;

    PDFMeasureCalibrations(std::shared_ptr<PreferenceSuite> defaults, QString key);

    QString key() const { return m_key; }
    // The calibrations of `file` by page; empty when none are stored for it.
    QHash<int, Calibration> load(const FileIdentity& file) const;
    // Replaces those of `file` (an empty set forgets the file).
    void save(const FileIdentity& file, const QHash<int, Calibration>& pages);

    static QString unitCode(CalibrationUnit unit);
    static std::optional<CalibrationUnit> unitFromCode(const QString& code);

private:
    std::shared_ptr<PreferenceSuite> m_defaults;
    QString m_key;
};
