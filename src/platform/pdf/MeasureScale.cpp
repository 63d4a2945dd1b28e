/*
 * Turns page-space lengths and areas into real-world measurements and readable text. A scale is
 * built in one of three ways: as plain paper millimetres, from a viewport's measure data, or by
 * calibrating against one known length. Each fills number-format chains (x, an optional y,
 * distance and area) and a ratio label. The measuring methods scale point offsets by the x and y
 * factors into units of the x chain, and formatChain() then spreads the value over a chain's
 * entries, largest unit first, rounding each entry as its style says. toJson() and fromJson()
 * store the whole scale under short keys and refuse anything out of range.
 */
#include "platform/pdf/MeasureScale.h"

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>
#include <numeric>

namespace {

// One point is 1/72 inch, about 0.3528 mm.
constexpr double kPointMillimetres = 25.4 / 72.0;

// 10^digits for a Decimal precision that is a power of ten (others: the
// next power up), at most ten decimals.
int decimalDigits(int precision) {
    // digits is ceil(log10(precision)), so 100 gives 2 and 50 gives 2. The 1e-9 keeps an exact
    // power of ten from moving up to the next digit count.
    if (precision <= 1)
        return 0;
    return std::clamp(int(std::ceil(std::log10(double(precision)) - 1e-9)), 0, 10);
}

// Whole units with the format's thousands separator.
QString groupedInteger(double whole, const QString& thousands) {
    // A separator goes before every group of three digits counted from the right, so 1234567 with
    // "," gives 1,234,567.
    const QString digits = QString::number(whole, 'f', 0);
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += thousands;
        out += digits[i];
    }
    return out;
}

// `value` (non-negative, already rounded as the style asks) written by `f`.
QString formatNumber(const PdfNumberFormat& f, double value) {
    switch (f.style) {
    case PdfNumberFormat::Decimal: {
        const int digits = decimalDigits(f.precision);
        const double scale = std::pow(10.0, digits);
        // Rounding once and taking both whole and fraction from the same integer keeps them
        // consistent. For example, 2.996 at precision 100 gives scaled 300, whole 3 and fraction
        // 0, so it is written "3.00".
        const double scaled = std::round(value * scale);
        const double whole = std::floor(scaled / scale + 1e-12);
        QString text = groupedInteger(whole, f.thousands);
        if (digits > 0) {
            const double fraction = std::max(0.0, scaled - whole * scale);
            // Leading zeros are kept: 3.05 at precision 100 has fraction 5, written "05".
            text += f.decimal + QString::number(fraction, 'f', 0).rightJustified(digits, QLatin1Char('0'));
        }
        return text;
    }
    case PdfNumberFormat::Fraction: {
        // precision is the denominator, and total is the value counted in those parts. For
        // example, 2.375 at precision 8 is 19 eighths, giving whole 2 and num 3, written "2 3/8".
        const qint64 den = std::max(1, f.precision);
        const double total = std::round(value * double(den));
        // The limit stays below 2^53, under which every whole number is exact in a double. The
        // negated test also catches NaN.
        if (!(total < 9.0e15))
            return groupedInteger(std::round(value), f.thousands); // beyond exact fractions: whole units
        const double whole = std::floor(total / double(den) + 1e-12);
        qint64 num = qint64(std::max(0.0, total - whole * double(den)));
        qint64 d = den;
        // 2.5 at precision 8 is 20 eighths: whole 2 and num 4, which gcd 4 reduces to 1/2. With
        // forceDenominator the result stays 4/8.
        if (!f.forceDenominator && num > 0) {
            const qint64 g = std::gcd(num, d);
            num /= g;
            d /= g;
        }
        // A zero numerator leaves whole units only, and a zero whole part leaves the bare
        // fraction, as 0.375 at 8 gives "3/8".
        if (num == 0)
            return groupedInteger(whole, f.thousands);
        const QString fraction = QString::number(num) + QLatin1Char('/') + QString::number(d);
        if (whole == 0)
            return fraction;
        return groupedInteger(whole, f.thousands) + QLatin1Char(' ') + fraction;
    }
    case PdfNumberFormat::Round:
        return groupedInteger(std::round(value), f.thousands);
    case PdfNumberFormat::Truncate:
        return groupedInteger(std::floor(value + 1e-9), f.thousands);
    }
    return {};
}

// `value` in the last entry's units, rounded as its style and precision say.
double roundLast(const PdfNumberFormat& f, double value) {
    // Rounding happens before the value is split over the chain, so carries use the rounded
    // number. For example, 71.999 in at eighths becomes 72, which then splits into 6 ft and 0 in
    // rather than 5 ft and 12 in.
    switch (f.style) {
    case PdfNumberFormat::Decimal: {
        const double scale = std::pow(10.0, decimalDigits(f.precision));
        return std::round(value * scale) / scale;
    }
    case PdfNumberFormat::Fraction: {
        const double den = std::max(1, f.precision);
        return std::round(value * den) / den;
    }
    case PdfNumberFormat::Round:
        return std::round(value);
    case PdfNumberFormat::Truncate:
        // The epsilon grows with the value, so large values that land just under a whole number
        // still reach it.
        return std::floor(value + 1e-9 * std::max(1.0, value));
    }
    return value;
}

QString labelled(const PdfNumberFormat& f, const QString& number) {
    // No spaces are added, so any spacing comes from prefix and suffix themselves.
    return f.unitPrefix ? f.prefix + f.unit + f.suffix + number : number + f.prefix + f.unit + f.suffix;
}

PdfNumberFormat simpleFormat(const QString& unit, double factor, int precision) {
    PdfNumberFormat f;
    f.unit = unit;
    f.factor = factor;
    f.precision = precision;
    return f;
}

// N of "1:N", readable: whole numbers from 10 up, else two decimals at most.
QString ratioNumber(double n) {
    // 99.6 gives "100". Below 10, trailing zeros and a bare point are chopped, so 2.50 gives "2.5"
    // and 4.00 gives "4".
    if (n >= 10)
        return QString::number(std::round(n), 'f', 0);
    QString text = QString::number(n, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

// Millimetres in one of a metric unit's labels; 0 for anything else.
double metricMillimetres(const QString& unit) {
    // Case and surrounding spaces are ignored.
    const QString u = unit.trimmed().toLower();
    if (u == QLatin1String("mm"))
        return 1;
    if (u == QLatin1String("cm"))
        return 10;
    if (u == QLatin1String("m"))
        return 1000;
    if (u == QLatin1String("km"))
        return 1e6;
    return 0;
}

bool sameFormat(const PdfNumberFormat& a, const PdfNumberFormat& b) {
    return a.unit == b.unit && a.factor == b.factor && a.style == b.style && a.precision == b.precision &&
           a.forceDenominator == b.forceDenominator && a.thousands == b.thousands && a.decimal == b.decimal &&
           a.prefix == b.prefix && a.suffix == b.suffix && a.unitPrefix == b.unitPrefix;
}

bool sameChain(const std::vector<PdfNumberFormat>& a, const std::vector<PdfNumberFormat>& b) {
    // With both end iterators, chains of different lengths compare unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameFormat);
}

bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0.0;
}

// --- JSON ------------------------------------------------------------------------

const char* styleName(PdfNumberFormat::Style s) {
    // The letters must match those chainFromJson() accepts back.
    switch (s) {
    case PdfNumberFormat::Fraction:
        return "F";
    case PdfNumberFormat::Round:
        return "R";
    case PdfNumberFormat::Truncate:
        return "T";
    default:
        return "D";
    }
}

QJsonArray chainToJson(const std::vector<PdfNumberFormat>& chain) {
    QJsonArray out;
    for (const PdfNumberFormat& f : chain) {
        // chainFromJson() requires all ten keys, so the two functions have to change together.
        out.append(QJsonObject{{QStringLiteral("u"), f.unit},
                               {QStringLiteral("c"), f.factor},
                               {QStringLiteral("f"), QString::fromLatin1(styleName(f.style))},
                               {QStringLiteral("d"), f.precision},
                               {QStringLiteral("fd"), f.forceDenominator},
                               {QStringLiteral("rt"), f.thousands},
                               {QStringLiteral("rd"), f.decimal},
                               {QStringLiteral("ps"), f.prefix},
                               {QStringLiteral("ss"), f.suffix},
                               {QStringLiteral("o"), f.unitPrefix ? QStringLiteral("P") : QStringLiteral("S")}});
    }
    return out;
}

bool shortString(const QJsonValue& v, QString* out) {
    // On failure *out is left untouched.
    if (!v.isString() || v.toString().size() > PdfViewport::kMaximumTextLength)
        return false;
    *out = v.toString();
    return true;
}

bool chainFromJson(const QJsonValue& value, std::vector<PdfNumberFormat>* out, bool required) {
    out->clear();
    // An absent optional chain reads as empty. A required chain must be a non-empty array, and a
    // chain has at most kMaximumEntries entries.
    if (value.isUndefined() && !required)
        return true;
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    if (array.size() > PdfNumberFormat::kMaximumEntries || (required && array.isEmpty()))
        return false;
    for (const QJsonValue& entry : array) {
        if (!entry.isObject())
            return false;
        const QJsonObject o = entry.toObject();
        PdfNumberFormat f;
        const QJsonValue d = o.value(QStringLiteral("d"));
        const QString style = o.value(QStringLiteral("f")).toString();
        // Precision must be a whole number from 1 to 1e9, so the int() conversion below stays in
        // range.
        if (!shortString(o.value(QStringLiteral("u")), &f.unit) || !shortString(o.value(QStringLiteral("rt")), &f.thousands) ||
            !shortString(o.value(QStringLiteral("rd")), &f.decimal) || !shortString(o.value(QStringLiteral("ps")), &f.prefix) ||
            !shortString(o.value(QStringLiteral("ss")), &f.suffix) || !o.value(QStringLiteral("c")).isDouble() ||
            !d.isDouble() || d.toDouble() != std::floor(d.toDouble()) || d.toDouble() < 1 || d.toDouble() > 1e9 ||
            !o.value(QStringLiteral("fd")).isBool())
            return false;
        f.factor = o.value(QStringLiteral("c")).toDouble();
        // formatChain() divides by products of these factors, so they must be positive.
        if (!positiveFinite(f.factor))
            return false;
        f.precision = int(d.toDouble());
        f.forceDenominator = o.value(QStringLiteral("fd")).toBool();
        if (style == QLatin1String("D"))
            f.style = PdfNumberFormat::Decimal;
        else if (style == QLatin1String("F"))
            f.style = PdfNumberFormat::Fraction;
        else if (style == QLatin1String("R"))
            f.style = PdfNumberFormat::Round;
        else if (style == QLatin1String("T"))
            f.style = PdfNumberFormat::Truncate;
        else
            return false;
        const QString placement = o.value(QStringLiteral("o")).toString();
        if (placement != QLatin1String("P") && placement != QLatin1String("S"))
            return false;
        f.unitPrefix = placement == QLatin1String("P");
        out->push_back(f);
    }
    return true;
}

// Indexed by CalibrationUnit: calibrated(), toJson() and fromJson() convert by position, so the
// order has to follow the enum.
const char* const kUnitNames[] = {"mm", "cm", "m", "in", "ft", "ft-in"};

} // namespace

QString MeasureScale::formatChain(const std::vector<PdfNumberFormat>& chain, double value) {
    if (chain.empty() || !std::isfinite(value))
        return {};
    const bool negative = value < 0;
    const size_t n = chain.size();
    // Units of the last entry in one unit of entry i.
    std::vector<double> perUnit(n, 1.0);
    // Built from the back. For feet then inches (inch factor 12), perUnit is {12, 1}.
    for (size_t i = n - 1; i > 0; --i)
        perUnit[i - 1] = perUnit[i] * chain[i].factor;
    // The whole value is first expressed in last-entry units: 5.5 feet with a front factor of 1
    // becomes 66 inches, then the inch format rounds it.
    double rest = roundLast(chain.back(), std::abs(value) * chain.front().factor * perUnit.front());
    if (!std::isfinite(rest))
        return {};
    QString text;
    for (size_t i = 0; i + 1 < n; ++i) {
        // Each larger entry takes the whole count it holds and passes the rest on, so 66 in with
        // perUnit 12 gives 5 ft and 6 left for the last entry.
        const double whole = std::floor(rest / perUnit[i] + 1e-9);
        rest = std::max(0.0, rest - whole * perUnit[i]);
        // Larger units that hold nothing are left out ("6 in", not "0 ft 6 in").
        if (whole == 0 && text.isEmpty())
            continue;
        text += labelled(chain[i], groupedInteger(whole, chain[i].thousands));
    }
    text += labelled(chain.back(), formatNumber(chain.back(), rest));
    text = text.trimmed();
    // The sign is added back only here, since everything above works on the absolute value.
    return negative ? QLatin1Char('-') + text : text;
}

MeasureScale MeasureScale::paper(double userUnit) {
    MeasureScale s;
    if (!positiveFinite(userUnit))
        return s;
    s.m_valid = true;
    s.m_source = Source::Paper;
    s.m_ratio = QStringLiteral("纸面");
    s.m_scale.userUnit = userUnit;
    // One page unit is 25.4/72 × userUnit millimetres, shown to a tenth (precision 10). The area
    // chain's factor is 1 because area() already multiplies by the x factor twice.
    s.m_scale.x = {simpleFormat(QStringLiteral("mm"), kPointMillimetres * userUnit, 10)};
    s.m_scale.area = {simpleFormat(QStringLiteral("mm²"), 1.0, 10)};
    return s;
}

MeasureScale MeasureScale::fromViewport(const PdfViewport& viewport, double userUnit) {
    MeasureScale s;
    if (viewport.kind != PdfViewport::Kind::Scaled || viewport.scale.x.empty())
        return s;
    s.m_valid = true;
    s.m_source = Source::File;
    s.m_scale = viewport.scale;
    // The file's /X converts default user space units, the units page space
    // is measured in: /UserUnit is already part of them and is not applied twice.
    s.m_scale.userUnit = positiveFinite(userUnit) ? userUnit : 1.0;
    s.m_ratio = viewport.scale.ratio.trimmed();
    if (s.m_ratio.isEmpty()) {
        // No /R: say the ratio when the unit is metric.
        const double mm = metricMillimetres(s.m_scale.x.front().unit);
        // The ratio is real length over paper length. With /X in metres at 0.0352778 m per point,
        // 35.2778 mm over 0.352778 mm gives "1:100".
        if (mm > 0)
            s.m_ratio = QStringLiteral("1:") +
                        ratioNumber(s.m_scale.x.front().factor * mm / (kPointMillimetres * s.m_scale.userUnit));
    }
    return s;
}

MeasureScale MeasureScale::calibrated(double pagePointsLength, double trueLength, CalibrationUnit unit,
                                      double userUnit) {
    MeasureScale s;
    if (!positiveFinite(pagePointsLength) || !positiveFinite(trueLength) || !positiveFinite(userUnit))
        return s;
    // For example, a 100-point line said to be 5 m gives 0.05 m per point.
    const double factor = trueLength / pagePointsLength; // calibration units per page unit
    if (!positiveFinite(factor))
        return s;
    s.m_valid = true;
    s.m_source = Source::Calibrated;
    s.m_calibrationUnit = unit;
    s.m_scale.userUnit = userUnit;
    // The line's length on paper is used only for the ratio label. The same 100 points is about
    // 35.28 mm, so 5000 mm gives "1:142".
    const double paperMm = pagePointsLength * userUnit * kPointMillimetres;
    switch (unit) {
    case CalibrationUnit::Millimetre:
    case CalibrationUnit::Centimetre:
    case CalibrationUnit::Metre: {
        const bool fine = unit != CalibrationUnit::Metre;
        const QString label = QString::fromLatin1(kUnitNames[int(unit)]);
        // Millimetres and centimetres are shown to a tenth and metres to a hundredth.
        s.m_scale.x = {simpleFormat(label, factor, fine ? 10 : 100)};
        s.m_scale.area = {simpleFormat(label + QStringLiteral("²"), 1.0, fine ? 10 : 100)};
        const double mm = unit == CalibrationUnit::Millimetre ? 1 : unit == CalibrationUnit::Centimetre ? 10 : 1000;
        s.m_ratio = QStringLiteral("1:") + ratioNumber(trueLength * mm / paperMm);
        break;
    }
    case CalibrationUnit::Inch:
    case CalibrationUnit::Foot:
    case CalibrationUnit::FootInch: {
        const QString label = QString::fromLatin1(unit == CalibrationUnit::Inch ? "in" : "ft");
        s.m_scale.x = {simpleFormat(label, factor, 100)};
        // The feet entry is truncated and the inches entry, 12 to the foot, is written in eighths
        // as a fraction.
        if (unit == CalibrationUnit::FootInch) {
            PdfNumberFormat inches = simpleFormat(QStringLiteral("in"), 12.0, 8);
            inches.style = PdfNumberFormat::Fraction;
            s.m_scale.x.front().style = PdfNumberFormat::Truncate;
            s.m_scale.x.push_back(inches);
        }
        s.m_scale.area = {simpleFormat(label + QStringLiteral("²"), 1.0, 100)};
        const double trueFeet = unit == CalibrationUnit::Inch ? trueLength / 12.0 : trueLength;
        // For example, a 72-point line at userUnit 1 is 25.4 mm of paper, so 8 ft gives "1 in = 8
        // ft".
        s.m_ratio = QStringLiteral("1 in = ") + ratioNumber(trueFeet / (paperMm / 25.4)) + QStringLiteral(" ft");
        break;
    }
    }
    return s;
}

double MeasureScale::xFactor() const {
    // Every way to a valid scale here fills x, and callers check m_valid first.
    return m_scale.x.empty() ? std::nan("") : m_scale.x.front().factor;
}

double MeasureScale::yFactor() const {
    if (m_scale.y.empty())
        return xFactor();
    // Without a y chain, y measures like x. A missing cyx counts as 1.
    const double cyx = std::isnan(m_scale.cyx) ? 1.0 : m_scale.cyx;
    return m_scale.y.front().factor * cyx;
}

MeasuredValue MeasureScale::lengthInXUnits(double xUnits) const {
    MeasuredValue out;
    if (!m_valid || !std::isfinite(xUnits))
        return out;
    std::vector<PdfNumberFormat> chain = m_scale.distance;
    if (chain.empty()) {
        // Written in /X's own units: its first entry converts nothing more.
        chain = m_scale.x;
        chain.front().factor = 1.0;
    }
    // value and unit describe the first entry alone, while text spans the whole chain: 5.5 in "ft"
    // for a feet-and-inches chain.
    out.value = xUnits * chain.front().factor;
    out.unit = chain.front().unit;
    out.text = formatChain(chain, xUnits);
    return out;
}

MeasuredValue MeasureScale::distance(double pagePoints) const {
    if (!m_valid || !std::isfinite(pagePoints))
        return {};
    // A single length is taken along x, and its sign is dropped.
    return lengthInXUnits(std::abs(pagePoints) * xFactor());
}

MeasuredValue MeasureScale::distance(QPointF a, QPointF b) const {
    if (!m_valid)
        return {};
    // The two offsets are scaled separately before Pythagoras, so unequal x and y scales still
    // measure a diagonal correctly.
    return lengthInXUnits(std::hypot((b.x() - a.x()) * xFactor(), (b.y() - a.y()) * yFactor()));
}

MeasuredValue MeasureScale::pathLength(const QPolygonF& polyline, bool closed) const {
    if (!m_valid || polyline.size() < 2)
        return {};
    double sum = 0;
    const qsizetype n = polyline.size();
    for (qsizetype i = 1; i < n; ++i)
        sum += std::hypot((polyline[i].x() - polyline[i - 1].x()) * xFactor(),
                          (polyline[i].y() - polyline[i - 1].y()) * yFactor());
    // The closing segment needs three or more points; with two it would repeat the only segment.
    if (closed && n > 2)
        sum += std::hypot((polyline[0].x() - polyline[n - 1].x()) * xFactor(),
                          (polyline[0].y() - polyline[n - 1].y()) * yFactor());
    return lengthInXUnits(sum);
}

MeasuredValue MeasureScale::area(const QPolygonF& polygon) const {
    MeasuredValue out;
    if (!m_valid || polygon.size() < 3)
        return out;
    // Shoelace, relative to the first point so large coordinates keep their precision.
    const QPointF o = polygon.front();
    double twice = 0;
    const qsizetype n = polygon.size();
    // The polygon is fanned into triangles from the first point. The square
    // (0,0),(10,0),(10,10),(0,10) gives twice = 100 + 100, so the area is 100. The absolute value
    // makes winding direction irrelevant.
    for (qsizetype i = 1; i + 1 < n; ++i) {
        const QPointF p = polygon[i] - o, q = polygon[i + 1] - o;
        twice += p.x() * q.y() - q.x() * p.y();
    }
    // Square page units become square x units through both factors.
    const double xUnits2 = std::abs(twice) / 2.0 * xFactor() * yFactor();
    if (!std::isfinite(xUnits2))
        return out;
    std::vector<PdfNumberFormat> chain = m_scale.area;
    if (chain.empty()) {
        // /X's largest unit squared, written as it writes that unit.
        PdfNumberFormat f = m_scale.x.front();
        f.factor = 1.0;
        f.unit = f.unit + QStringLiteral("²");
        chain = {f};
    }
    out.value = xUnits2 * chain.front().factor;
    out.unit = chain.front().unit;
    out.text = formatChain(chain, xUnits2);
    return out;
}

QJsonObject MeasureScale::toJson() const {
    if (!m_valid)
        return {};
    const char* source = m_source == Source::File ? "file" : m_source == Source::Calibrated ? "calibrated" : "paper";
    QJsonObject o{{QStringLiteral("version"), 1},
                  {QStringLiteral("source"), QString::fromLatin1(source)},
                  {QStringLiteral("ratio"), m_ratio},
                  {QStringLiteral("userUnit"), m_scale.userUnit},
                  {QStringLiteral("x"), chainToJson(m_scale.x)}};
    // Only a calibrated scale stores its unit. Empty chains, a NaN cyx and an empty file ratio are
    // left out, and fromJson() leaves those members at their defaults when the keys are absent.
    if (m_source == Source::Calibrated)
        o.insert(QStringLiteral("unit"), QString::fromLatin1(kUnitNames[int(m_calibrationUnit)]));
    if (!m_scale.y.empty())
        o.insert(QStringLiteral("y"), chainToJson(m_scale.y));
    if (!m_scale.distance.empty())
        o.insert(QStringLiteral("distance"), chainToJson(m_scale.distance));
    if (!m_scale.area.empty())
        o.insert(QStringLiteral("area"), chainToJson(m_scale.area));
    if (!std::isnan(m_scale.cyx))
        o.insert(QStringLiteral("cyx"), m_scale.cyx);
    if (!m_scale.ratio.isEmpty())
        o.insert(QStringLiteral("fileRatio"), m_scale.ratio);
    return o;
}

std::optional<MeasureScale> MeasureScale::fromJson(const QJsonObject& o) {
    if (o.value(QStringLiteral("version")).toInt(-1) != 1)
        return std::nullopt;
    MeasureScale s;
    const QString source = o.value(QStringLiteral("source")).toString();
    if (source == QLatin1String("paper"))
        s.m_source = Source::Paper;
    else if (source == QLatin1String("file"))
        s.m_source = Source::File;
    else if (source == QLatin1String("calibrated"))
        s.m_source = Source::Calibrated;
    else
        return std::nullopt;
    if (!shortString(o.value(QStringLiteral("ratio")), &s.m_ratio) || !o.value(QStringLiteral("userUnit")).isDouble())
        return std::nullopt;
    s.m_scale.userUnit = o.value(QStringLiteral("userUnit")).toDouble();
    // userUnit must be positive, finite and no larger than kMaximumUserUnit.
    if (!positiveFinite(s.m_scale.userUnit) || s.m_scale.userUnit > PdfPageMeasures::kMaximumUserUnit)
        return std::nullopt;
    if (s.m_source == Source::Calibrated) {
        const QString unit = o.value(QStringLiteral("unit")).toString();
        const auto found = std::find_if(std::begin(kUnitNames), std::end(kUnitNames),
                                        [&](const char* name) { return unit == QLatin1String(name); });
        if (found == std::end(kUnitNames))
            return std::nullopt;
        // The name's position in kUnitNames gives the enum value, as toJson() wrote it.
        s.m_calibrationUnit = CalibrationUnit(found - std::begin(kUnitNames));
    }
    // Any bad entry in any chain fails the whole scale.
    if (!chainFromJson(o.value(QStringLiteral("x")), &s.m_scale.x, true) ||
        !chainFromJson(o.value(QStringLiteral("y")), &s.m_scale.y, false) ||
        !chainFromJson(o.value(QStringLiteral("distance")), &s.m_scale.distance, false) ||
        !chainFromJson(o.value(QStringLiteral("area")), &s.m_scale.area, false))
        return std::nullopt;
    const QJsonValue cyx = o.value(QStringLiteral("cyx"));
    if (!cyx.isUndefined()) {
        if (!cyx.isDouble() || !positiveFinite(cyx.toDouble()))
            return std::nullopt;
        s.m_scale.cyx = cyx.toDouble();
    }
    const QJsonValue fileRatio = o.value(QStringLiteral("fileRatio"));
    if (!fileRatio.isUndefined() && !shortString(fileRatio, &s.m_scale.ratio))
        return std::nullopt;
    // Only a fully read object is marked valid. Every failure above returns nothing rather than a
    // half-filled scale.
    s.m_valid = true;
    return s;
}

bool operator==(const MeasureScale& a, const MeasureScale& b) {
    // Two NaN values count as equal here, which plain == would not do.
    const auto sameCyx = [](double p, double q) { return (std::isnan(p) && std::isnan(q)) || p == q; };
    return a.m_valid == b.m_valid && a.m_source == b.m_source && a.m_ratio == b.m_ratio &&
           a.m_calibrationUnit == b.m_calibrationUnit && a.m_scale.ratio == b.m_scale.ratio &&
           sameChain(a.m_scale.x, b.m_scale.x) && sameChain(a.m_scale.y, b.m_scale.y) &&
           sameChain(a.m_scale.distance, b.m_scale.distance) && sameChain(a.m_scale.area, b.m_scale.area) &&
           sameCyx(a.m_scale.cyx, b.m_scale.cyx) && a.m_scale.userUnit == b.m_scale.userUnit;
}
