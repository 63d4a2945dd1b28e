#pragma once

// How a length or an area measured on a page (in page space, points) is said
// in real units: the sheet's own scale (a viewport's /RL measure), a scale the
// user calibrated from two points, or the paper itself. Immutable value,
// QtCore only, any thread.
//
// Every measurement is computed in page space from the points the user
// picked (never from screen pixels) and converted and written here, with the
// precision and unit labels the scale asks for.

#include "platform/pdf/PdfMeasure.h"

#include <QJsonObject>
#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <limits>
#include <optional>
#include <vector>

// A measured quantity, converted and written.
struct MeasuredValue {
    // In the scale's first (largest) unit: 12.5 for "12 ft 6 in". NaN when
    // nothing could be measured (an invalid scale, an empty polygon).
    double value = std::numeric_limits<double>::quiet_NaN();
    // As the format says, unit included: "8.41 m", "12 ft 6 in", "49.95 m²".
    QString text;
    // The first unit's label: "m", "ft", "m²".
    QString unit;

    bool isValid() const { return value == value; }
};

// The unit a calibration length is typed in. FootInch lengths are given in
// (decimal) feet and written "12 ft 6 in".
enum class CalibrationUnit { Millimetre, Centimetre, Metre, Inch, Foot, FootInch };

class MeasureScale {
public:
    enum class Source { Paper, File, Calibrated };

    // An invalid scale (isValid() false; every measurement is NaN and empty).
    MeasureScale() = default;

    // Millimetres on paper: one page unit is userUnit/72 inch. Lengths with
    // one decimal ("84.1 mm"), areas in "mm²" with one decimal.
    static MeasureScale paper(double userUnit = 1.0);
    // The viewport's own scale; invalid unless its kind is Scaled. The file's
    // factors convert page units (default user space units) already, so
    // `userUnit` does not scale them again (see the .cpp); it is kept with
    // the scale.
    static MeasureScale fromViewport(const PdfViewport& viewport, double userUnit = 1.0);
    // The scale at which `pagePointsLength` (page units between two picked
    // points) is `trueLength` in `unit` (feet for FootInch). Invalid for
    // lengths that are not positive and finite. Lengths in mm and cm are
    // written with one decimal, in m, in and ft with two, ft-in to the
    // nearest eighth of an inch ("12 ft 6 in", "3 ft 2 1/8 in").
    static MeasureScale calibrated(double pagePointsLength, double trueLength, CalibrationUnit unit,
                                   double userUnit = 1.0);

    bool isValid() const { return m_valid; }
    Source source() const { return m_source; }
    // The scale for the status bar: the file's /R ("1:100", "1 in = 10 ft");
    // for a calibration "1:N" in metric units, "1 in = N ft" in imperial ones;
    // "纸面" for paper. Empty when invalid.
    QString ratioText() const { return m_ratio; }
    // Calibrated scales only: the unit it was typed in.
    CalibrationUnit calibrationUnit() const { return m_calibrationUnit; }

    // A length along the page's x axis (page units) in true units (the /D
    // format chain, else /X's). For a scale that differs along y use the
    // two-point form.
    MeasuredValue distance(double pagePoints) const;
    // The length from `a` to `b` (page space), honouring /Y and /CYX.
    MeasuredValue distance(QPointF a, QPointF b) const;
    // The length of a polyline (closed: back to the first point as well), the
    // sum of its segments' true lengths, written once.
    MeasuredValue pathLength(const QPolygonF& pagePolyline, bool closed = false) const;
    // The area enclosed by a polygon (page space; closed implicitly; concave
    // is fine, self-intersecting polygons count their lobes by winding, as the
    // shoelace formula does), by /A, else in /X's units squared.
    MeasuredValue area(const QPolygonF& pagePolygon) const;

    // The scale as a JSON object, for remembering a calibration per file;
    // fromJson gives it back (nothing for anything it does not fully understand).
    QJsonObject toJson() const;
    static std::optional<MeasureScale> fromJson(const QJsonObject& object);

    // Writes `value` (in the source units of `chain`'s first entry) through
    // the number-format chain: each entry's whole units, then the remainder
    // converted by the next entry, the last one rounded by its own style and
    // precision (with carries: 11.999 in rounds up into the next foot).
    static QString formatChain(const std::vector<PdfNumberFormat>& chain, double value);

    friend bool operator==(const MeasureScale& a, const MeasureScale& b);

private:
    // Page units → largest x units, and per y page unit → largest x units.
    double xFactor() const;
    double yFactor() const;
    MeasuredValue lengthInXUnits(double xUnits) const;

    bool m_valid = false;
    Source m_source = Source::Paper;
    QString m_ratio;
    CalibrationUnit m_calibrationUnit = CalibrationUnit::Millimetre;
    PdfMeasureScale m_scale;
};
