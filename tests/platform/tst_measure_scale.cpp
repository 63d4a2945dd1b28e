// Measured values: number-format chains as the file's formats write them,
// the file's scale (isotropic and not), calibration, paper units, areas and
// the stored form of a calibration. Plain values: no engine, no display.

#include "MeasureFixtures.h"
#include "platform/pdf/MeasureScale.h"

#include <QJsonArray>
#include <QtTest>
#include <cmath>

using MeasureFixtures::mm;

namespace {

// Builds one link of a chain; precision 100 gives two decimals (8.41 m), 10 gives one, 1 gives
// whole numbers, and with the Fraction style it is the denominator, so 8 writes eighths.
PdfNumberFormat format(const QString& unit, double factor, PdfNumberFormat::Style style = PdfNumberFormat::Decimal,
                       int precision = 100) {
    PdfNumberFormat f;
    f.unit = unit;
    f.factor = factor;
    f.style = style;
    f.precision = precision;
    return f;
}

using Chain = std::vector<PdfNumberFormat>;

// Builds a Scaled viewport whose scale is the given chains; empty distance and area chains make
// the scale fall back on the x chain's unit and its square, as sheetAtOneToHundred checks.
PdfViewport scaledViewport(Chain x, Chain distance = {}, Chain area = {}, QString ratio = QStringLiteral("1:100")) {
    PdfViewport vp;
    vp.kind = PdfViewport::Kind::Scaled;
    vp.bounds = QRectF(0, 0, 1000, 1000);
    vp.scale.ratio = ratio;
    vp.scale.x = std::move(x);
    vp.scale.distance = std::move(distance);
    vp.scale.area = std::move(area);
    return vp;
}

// 1:100 in metres, as the A1 sheet's plan viewport says it.
constexpr double kPlanFactor = 25.4 / 72.0 * 100.0 / 1000.0;

} // namespace

// QTest columns and QFETCH need Chain as a registered metatype; without this the _data slots could
// not carry chains.
Q_DECLARE_METATYPE(Chain)

class TstMeasureScale : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each slot that has a matching _data slot once per row added there.
    void formatChain_data();
    void formatChain();
    void sheetAtOneToHundred();
    void anisotropicScale();
    void imperialFileFormat();
    void calibration_data();
    void calibration();
    void calibrationReproducesLengths();
    void invalidCalibration_data();
    void invalidCalibration();
    void paperUnits();
    void concavePolygonArea();
    void invalidViewportGivesNoScale();
    void jsonRoundTrip();
    void jsonRejects_data();
    void jsonRejects();
};

// Each row gives a chain, a value in the first link's unit before its factor, and the exact text
// expected; later links convert what the link before leaves over, by their own factor.
void TstMeasureScale::formatChain_data() {
    QTest::addColumn<Chain>("chain");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    // Default precision 100 keeps two decimals even when the last is zero, so 28.7 is written
    // 28.70.
    const Chain metres{format(QStringLiteral("m"), 1)};
    QTest::newRow("hundredths") << metres << 8.41 << QStringLiteral("8.41 m");
    QTest::newRow("trailing zero kept") << metres << 28.7 << QStringLiteral("28.70 m");
    QTest::newRow("rounded") << metres << 49.9554 << QStringLiteral("49.96 m");
    // Whole digits are grouped in threes with the default separators.
    QTest::newRow("thousands") << metres << 1234567.891 << QStringLiteral("1,234,567.89 m");
    // The factor multiplies the value first: 0.5 × 100 = 50, written with the two default
    // decimals.
    QTest::newRow("factor applied") << Chain{format(QStringLiteral("cm"), 100)} << 0.5 << QStringLiteral("50.00 cm");
    QTest::newRow("tenths") << Chain{format(QStringLiteral("mm"), 1, PdfNumberFormat::Decimal, 10)} << 84.14
                            << QStringLiteral("84.1 mm");
    QTest::newRow("whole precision") << Chain{format(QStringLiteral("mm"), 1, PdfNumberFormat::Decimal, 1)} << 84.6
                                     << QStringLiteral("85 mm");
    {
        // The same metres link with the two separators swapped: 1234.567 groups as 1.234 and
        // rounds to ,57.
        Chain european = metres;
        european[0].thousands = QStringLiteral(".");
        european[0].decimal = QStringLiteral(",");
        QTest::newRow("separators") << european << 1234.567 << QStringLiteral("1.234,57 m");
    }
    // Fraction style with denominator 8: 2.375 is 2 and 3/8.
    QTest::newRow("fraction") << Chain{format(QStringLiteral("in"), 1, PdfNumberFormat::Fraction, 8)} << 2.375
                              << QStringLiteral("2 3/8 in");
    // 0.5 is 4/8, reduced to 1/2 unless forceDenominator keeps the eighths as the next row shows.
    QTest::newRow("fraction reduced") << Chain{format(QStringLiteral("in"), 1, PdfNumberFormat::Fraction, 8)} << 0.5
                                      << QStringLiteral("1/2 in");
    {
        Chain forced{format(QStringLiteral("in"), 1, PdfNumberFormat::Fraction, 8)};
        forced[0].forceDenominator = true;
        QTest::newRow("fraction denominator forced") << forced << 0.5 << QStringLiteral("4/8 in");
    }
    // 1e20 is written out in grouped whole digits, not in exponent form.
    QTest::newRow("fraction of a huge value") << Chain{format(QStringLiteral("in"), 1, PdfNumberFormat::Fraction, 8)}
                                              << 1e20 << QStringLiteral("100,000,000,000,000,000,000 in");
    // Round takes 2.5 up to 3; Truncate drops 2.99 to 2.
    QTest::newRow("round") << Chain{format(QStringLiteral("m"), 1, PdfNumberFormat::Round)} << 2.5
                           << QStringLiteral("3 m");
    QTest::newRow("truncate") << Chain{format(QStringLiteral("m"), 1, PdfNumberFormat::Truncate)} << 2.99
                              << QStringLiteral("2 m");
    {
        // Clearing prefix and suffix removes the space between number and unit; with unitPrefix
        // the unit text is written before the number instead.
        Chain prefixed{format(QStringLiteral("m"), 1)};
        prefixed[0].prefix = QString();
        prefixed[0].suffix = QString();
        QTest::newRow("no spaces") << prefixed << 8.41 << QStringLiteral("8.41m");
        prefixed[0].unit = QStringLiteral("L=");
        prefixed[0].unitPrefix = true;
        QTest::newRow("label before") << prefixed << 8.41 << QStringLiteral("L=8.41");
    }
    const Chain feetInches{format(QStringLiteral("ft"), 1), format(QStringLiteral("in"), 12, PdfNumberFormat::Decimal, 1)};
    // 12.5 ft is 12 ft, and the 0.5 ft left over × 12 is 6 in.
    QTest::newRow("ft-in") << feetInches << 12.5 << QStringLiteral("12 ft 6 in");
    // 12.999 ft leaves 11.988 in, which whole-inch precision rounds to 12 and carries into the
    // feet: 13 ft 0 in.
    QTest::newRow("ft-in carries") << feetInches << 12.999 << QStringLiteral("13 ft 0 in");
    // A leading link whose whole part is zero is left out, so half a foot is just 6 in.
    QTest::newRow("ft-in under a foot") << feetInches << 0.5 << QStringLiteral("6 in");
    const Chain feetEighths{format(QStringLiteral("ft"), 1), format(QStringLiteral("in"), 12, PdfNumberFormat::Fraction, 8)};
    QTest::newRow("ft-in eighths") << feetEighths << 12 + 8.5 / 12 << QStringLiteral("12 ft 8 1/2 in");
    const Chain miles{format(QStringLiteral("mi"), 1), format(QStringLiteral("ft"), 5280),
                      format(QStringLiteral("in"), 12, PdfNumberFormat::Fraction, 8)};
    // 1.5 mi is 1 mi, the half × 5280 is 2,640 ft, and 3.25/63360 mi is 3.25 in, written 3 1/4
    // with eighths.
    QTest::newRow("mi-ft-in") << miles << 1.5 + 3.25 / 63360.0 << QStringLiteral("1 mi 2,640 ft 3 1/4 in");
    // The first link's own factor applies too: 1.25 × 10 = 12.5 ft, then 12 ft 6 in.
    QTest::newRow("first factor converts") << Chain{format(QStringLiteral("ft"), 10), format(QStringLiteral("in"), 12, PdfNumberFormat::Decimal, 1)}
                                           << 1.25 << QStringLiteral("12 ft 6 in");
}

void TstMeasureScale::formatChain() {
    QFETCH(Chain, chain);
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(MeasureScale::formatChain(chain, value), text);
}

// The A1 sheet's numbers at this layer: a rectangle of 84.1 × 59.4 mm on paper at 1:100.
void TstMeasureScale::sheetAtOneToHundred() {
    // kPlanFactor makes mm(84.1) on paper 8.41 m; distance and area chains are given here, the
    // second half of the test drops them.
    const MeasureScale scale = MeasureScale::fromViewport(
        scaledViewport({format(QStringLiteral("m"), kPlanFactor)}, {format(QStringLiteral("m"), 1)},
                       {format(QStringLiteral("m²"), 1)}));
    QVERIFY(scale.isValid());
    QCOMPARE(scale.source(), MeasureScale::Source::File);
    QCOMPARE(scale.ratioText(), QStringLiteral("1:100"));
    const QPointF a(mm(100), mm(200)), b(a.x() + mm(84.1), a.y()), c(b.x(), b.y() + mm(59.4)), d(a.x(), c.y());
    const MeasuredValue width = scale.distance(a, b);
    QCOMPARE(width.text, QStringLiteral("8.41 m"));
    QCOMPARE(width.unit, QStringLiteral("m"));
    // The value is the unrounded length; only the text is rounded to the chain's precision.
    QVERIFY(std::abs(width.value - 8.41) < 1e-9);
    QCOMPARE(scale.distance(b, c).text, QStringLiteral("5.94 m"));
    QCOMPARE(scale.distance(mm(84.1)).text, QStringLiteral("8.41 m"));
    const QPolygonF rectangle{a, b, c, d};
    const MeasuredValue area = scale.area(rectangle);
    // 8.41 × 5.94 = 49.9554: two decimals round it to 49.96.
    QCOMPARE(area.text, QStringLiteral("49.96 m²"));
    QCOMPARE(area.unit, QStringLiteral("m²"));
    QVERIFY(std::abs(area.value - 49.9554) < 1e-9);
    // Closed, the path adds the edge back to the start: 2 × (8.41 + 5.94) = 28.70; the open a-b-c
    // path below is 8.41 + 5.94 = 14.35.
    QCOMPARE(scale.pathLength(rectangle, true).text, QStringLiteral("28.70 m"));
    QCOMPARE(scale.pathLength(QPolygonF{a, b, c}).text, QStringLiteral("14.35 m"));
    // Without /D and /A: /X's own unit, and its square.
    const MeasureScale plain = MeasureScale::fromViewport(scaledViewport({format(QStringLiteral("m"), kPlanFactor)}));
    // With only /X the distance uses the x chain and the area squares its unit, giving the same
    // texts as with /D and /A.
    QCOMPARE(plain.distance(a, b).text, QStringLiteral("8.41 m"));
    QCOMPARE(plain.area(rectangle).text, QStringLiteral("49.96 m²"));
}

// x is 0.01 m a point; y is 0.1 dm a point, and cyx turns each dm into 0.2 m, so 0.02 m a point
// along y.
void TstMeasureScale::anisotropicScale() {
    PdfViewport vp = scaledViewport({format(QStringLiteral("m"), 0.01)});
    vp.scale.y = {format(QStringLiteral("dm"), 0.1)}; // 0.1 dm per point along y…
    vp.scale.cyx = 0.2;                               // …and 1 dm is 0.2 m here: 0.02 m per point
    const MeasureScale scale = MeasureScale::fromViewport(vp);
    // 100 points along x are 1 m and along y 2 m; (300, 200) is 3 m by 4 m, so 5 m. The 100-point
    // square below is 1 m by 2 m, 2 m².
    QCOMPARE(scale.distance(QPointF(0, 0), QPointF(100, 0)).text, QStringLiteral("1.00 m"));
    QCOMPARE(scale.distance(QPointF(0, 0), QPointF(0, 100)).text, QStringLiteral("2.00 m"));
    QCOMPARE(scale.distance(QPointF(0, 0), QPointF(300, 200)).text, QStringLiteral("5.00 m"));
    QCOMPARE(scale.area(QPolygonF{QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100)}).text,
             QStringLiteral("2.00 m²"));
}

// 90 points at 10/72 ft each are 12.5 ft: 12 ft, then 0.5 × 12 = 6 in.
void TstMeasureScale::imperialFileFormat() {
    // "1 in = 10 ft": 72 points of paper are ten feet.
    const MeasureScale scale = MeasureScale::fromViewport(
        scaledViewport({format(QStringLiteral("ft"), 10.0 / 72.0), format(QStringLiteral("in"), 12, PdfNumberFormat::Decimal, 1)},
                       {}, {}, QStringLiteral("1 in = 10 ft")));
    QCOMPARE(scale.ratioText(), QStringLiteral("1 in = 10 ft"));
    const MeasuredValue run = scale.distance(QPointF(0, 0), QPointF(90, 0));
    QCOMPARE(run.text, QStringLiteral("12 ft 6 in"));
    // The unit and value come from the first link, feet, even though the text goes on into inches.
    QCOMPARE(run.unit, QStringLiteral("ft"));
    QVERIFY(std::abs(run.value - 12.5) < 1e-9);
    // 72 points square is 10 ft by 10 ft; the area is written in the first unit squared with two
    // decimals, not in feet and inches.
    QCOMPARE(scale.area(QPolygonF{QPointF(0, 0), QPointF(72, 0), QPointF(72, 72), QPointF(0, 72)}).text,
             QStringLiteral("100.00 ft²"));
}

// Rows give a paper length in points, the true length it stands for and the unit; the ratio text
// follows from these, e.g. mm(100) = 10 m is 1:100, mm(40) = 10 m is 1:250, and 72 points = 10 ft
// (or 120 in) is 1 in = 10 ft.
void TstMeasureScale::calibration_data() {
    QTest::addColumn<double>("pagePoints");
    QTest::addColumn<double>("trueLength");
    QTest::addColumn<CalibrationUnit>("unit");
    QTest::addColumn<QString>("ratio");
    QTest::addColumn<double>("measured"); // page points
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("areaText"); // of a square of `measured` points

    // Metres keep two decimals, centimetres and millimetres one; the square's area is the length
    // squared, 8.41² = 70.7281 → 70.73 m².
    QTest::newRow("m") << mm(100) << 10.0 << CalibrationUnit::Metre << "1:100" << mm(84.1) << "8.41 m" << "70.73 m²";
    QTest::newRow("cm") << mm(100) << 1000.0 << CalibrationUnit::Centimetre << "1:100" << mm(84.1) << "841.0 cm"
                        << "707,281.0 cm²";
    QTest::newRow("mm") << mm(100) << 10000.0 << CalibrationUnit::Millimetre << "1:100" << mm(84.1) << "8,410.0 mm"
                        << "70,728,100.0 mm²";
    // At 1:250 the 84.1 mm line is 21.025 m, written 21.03; its square is 442.050625, written
    // 442.05.
    QTest::newRow("m 1:250") << mm(40) << 10.0 << CalibrationUnit::Metre << "1:250" << mm(84.1) << "21.03 m"
                             << "442.05 m²";
    QTest::newRow("ft") << 72.0 << 10.0 << CalibrationUnit::Foot << "1 in = 10 ft" << 90.0 << "12.50 ft"
                        << "156.25 ft²";
    QTest::newRow("in") << 72.0 << 120.0 << CalibrationUnit::Inch << "1 in = 10 ft" << 90.0 << "150.00 in"
                        << "22,500.00 in²";
    QTest::newRow("ft-in") << 72.0 << 10.0 << CalibrationUnit::FootInch << "1 in = 10 ft" << 90.0 << "12 ft 6 in"
                           << "156.25 ft²";
    // 91.5 points are 12.7083 ft: 12 ft and 8.5 in, written 8 1/2; the area stays in ft², 161.50.
    QTest::newRow("ft-in eighths") << 72.0 << 10.0 << CalibrationUnit::FootInch << "1 in = 10 ft" << 91.5
                                   << "12 ft 8 1/2 in" << "161.50 ft²";
}

void TstMeasureScale::calibration() {
    QFETCH(double, pagePoints);
    QFETCH(double, trueLength);
    QFETCH(CalibrationUnit, unit);
    QFETCH(QString, ratio);
    QFETCH(double, measured);
    QFETCH(QString, text);
    QFETCH(QString, areaText);
    const MeasureScale scale = MeasureScale::calibrated(pagePoints, trueLength, unit);
    QVERIFY(scale.isValid());
    QCOMPARE(scale.source(), MeasureScale::Source::Calibrated);
    QCOMPARE(scale.calibrationUnit(), unit);
    QCOMPARE(scale.ratioText(), ratio);
    // The line starts at (10, 10) so only its length, not its position, decides the result.
    QCOMPARE(scale.distance(QPointF(10, 10), QPointF(10 + measured, 10)).text, text);
    QCOMPARE(scale.area(QPolygonF{QPointF(0, 0), QPointF(measured, 0), QPointF(measured, measured), QPointF(0, measured)})
                 .text,
             areaText);
}

// A 10 m line calibrates the sheet; other lengths come out within 0.01 %.
void TstMeasureScale::calibrationReproducesLengths() {
    // A 10 m line drawn 100 mm long sets 1:100 in metres.
    const MeasureScale scale = MeasureScale::calibrated(mm(100), 10.0, CalibrationUnit::Metre);
    const struct {
        double paperMm;
        double metres;
    } cases[] = {{84.1, 8.41}, {59.4, 5.94}, {12.345, 1.2345}, {812, 81.2}};
    for (const auto& c : cases) {
        // The point is placed along a 3-4-5 direction (0.6, 0.8), so both axes take part and the
        // length is still mm(paperMm).
        const MeasuredValue v = scale.distance(QPointF(0, 0), QPointF(mm(c.paperMm) * 0.6, mm(c.paperMm) * 0.8));
        // The check is relative: an error below 1e-4 of the expected length, i.e. 0.01 %.
        QVERIFY2(std::abs(v.value - c.metres) / c.metres < 1e-4, qPrintable(v.text));
    }
}

// Each row must give a scale that is not valid: zero, negative, NaN and infinite inputs, and a
// subnormal paper length, for which 10/1e-320 is beyond the range of a double.
void TstMeasureScale::invalidCalibration_data() {
    QTest::addColumn<double>("pagePoints");
    QTest::addColumn<double>("trueLength");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero points") << 0.0 << 10.0;
    QTest::newRow("zero length") << 100.0 << 0.0;
    QTest::newRow("negative") << 100.0 << -10.0;
    QTest::newRow("nan") << nan << 10.0;
    QTest::newRow("infinite length") << 100.0 << inf;
    QTest::newRow("tiny points") << 1e-320 << 10.0;
}

// An invalid scale measures nothing: its value is invalid, its text empty, and it stores an empty
// JSON object.
void TstMeasureScale::invalidCalibration() {
    QFETCH(double, pagePoints);
    QFETCH(double, trueLength);
    const MeasureScale scale = MeasureScale::calibrated(pagePoints, trueLength, CalibrationUnit::Metre);
    QVERIFY(!scale.isValid());
    const MeasuredValue v = scale.distance(QPointF(0, 0), QPointF(10, 0));
    QVERIFY(!v.isValid());
    QVERIFY(v.text.isEmpty());
    QVERIFY(scale.toJson().isEmpty());
}

// Paper scale: page points become millimetres with one decimal, under a fixed ratio label, and its
// source is Paper.
void TstMeasureScale::paperUnits() {
    const MeasureScale paper = MeasureScale::paper();
    QVERIFY(paper.isValid());
    QCOMPARE(paper.source(), MeasureScale::Source::Paper);
    QCOMPARE(paper.ratioText(), QStringLiteral("纸面"));
    const MeasuredValue width = paper.distance(QPointF(0, 0), QPointF(mm(84.1), 0));
    QCOMPARE(width.text, QStringLiteral("84.1 mm"));
    QCOMPARE(width.unit, QStringLiteral("mm"));
    QVERIFY(std::abs(width.value - 84.1) < 1e-9);
    QCOMPARE(paper.area(QPolygonF{QPointF(0, 0), QPointF(mm(10), 0), QPointF(mm(10), mm(10)), QPointF(0, mm(10))}).text,
             QStringLiteral("100.0 mm²"));
    // A page whose units are twice 1/72 inch.
    QCOMPARE(MeasureScale::paper(2.0).distance(mm(50)).text, QStringLiteral("100.0 mm"));
}

void TstMeasureScale::concavePolygonArea() {
    // One metre a point: the L-shape's 7,500 square points are 7,500 m².
    const MeasureScale scale = MeasureScale::calibrated(100, 100, CalibrationUnit::Metre);
    QPolygonF l{QPointF(0, 0),   QPointF(100, 0),  QPointF(100, 50),
                QPointF(50, 50), QPointF(50, 100), QPointF(0, 100)};
    // The L is a 100 by 100 square less a 50 by 50 corner: 10,000 − 2,500 = 7,500.
    QCOMPARE(scale.area(l).text, QStringLiteral("7,500.00 m²"));
    // Reversed vertex order must give the same positive area.
    std::reverse(l.begin(), l.end());
    QCOMPARE(scale.area(l).text, QStringLiteral("7,500.00 m²"));
    // Far from the origin (page space of an A0 sheet) nothing is lost.
    QPolygonF far = l;
    // Moved by (3000, 2000), the area must still come out within 1e-9 of 7,500.
    far.translate(3000, 2000);
    QVERIFY(std::abs(scale.area(far).value - 7500) < 1e-9);
    // A concave arrow with its notch on the right: 60,000 - 15,000.
    const QPolygonF arrow{QPointF(0, 0), QPointF(300, 0), QPointF(150, 100), QPointF(300, 200), QPointF(0, 200)};
    // 300 by 200 is 60,000; the notch is a triangle of base 200 and depth 150, 15,000.
    QVERIFY(std::abs(scale.area(arrow).value - 45000) < 1e-9);
    // Two points enclose no area, and the result is invalid.
    QVERIFY(!scale.area(QPolygonF{QPointF(0, 0), QPointF(1, 1)}).isValid());
}

void TstMeasureScale::invalidViewportGivesNoScale() {
    PdfViewport vp = scaledViewport({format(QStringLiteral("m"), 0.01)});
    vp.kind = PdfViewport::Kind::Invalid;
    // Invalid and Unsupported viewports both give an invalid scale, whatever their chains hold.
    QVERIFY(!MeasureScale::fromViewport(vp).isValid());
    vp.kind = PdfViewport::Kind::Unsupported;
    QVERIFY(!MeasureScale::fromViewport(vp).isValid());
    // A file scale without /R says its ratio when its unit is metric.
    vp = scaledViewport({format(QStringLiteral("m"), kPlanFactor)}, {}, {}, QString());
    QCOMPARE(MeasureScale::fromViewport(vp).ratioText(), QStringLiteral("1:100"));
}

void TstMeasureScale::jsonRoundTrip() {
    const MeasureScale calibrated = MeasureScale::calibrated(72, 10, CalibrationUnit::FootInch, 1.5);
    // Each of the three sources (calibrated, file, paper) must come back from toJson through
    // fromJson equal to the scale it came from.
    const std::optional<MeasureScale> back = MeasureScale::fromJson(calibrated.toJson());
    QVERIFY(back);
    QVERIFY(*back == calibrated);
    QCOMPARE(back->distance(90).text, calibrated.distance(90).text);
    QCOMPARE(back->calibrationUnit(), CalibrationUnit::FootInch);

    PdfViewport vp = scaledViewport({format(QStringLiteral("m"), 0.01)}, {format(QStringLiteral("m"), 1)},
                                    {format(QStringLiteral("m²"), 1)});
    // A file scale with its own y chain and cyx, so these reach the stored form too.
    vp.scale.y = {format(QStringLiteral("m"), 0.02)};
    vp.scale.cyx = 1.0;
    const MeasureScale file = MeasureScale::fromViewport(vp);
    const std::optional<MeasureScale> fileBack = MeasureScale::fromJson(file.toJson());
    QVERIFY(fileBack);
    QVERIFY(*fileBack == file);
    const MeasureScale paper = MeasureScale::paper();
    // An optional compares equal to a value only when it holds one and that one is equal, so a
    // failed fromJson fails this check.
    QVERIFY(MeasureScale::fromJson(paper.toJson()) == paper);
}

// Each row changes one key of a valid stored calibration; an Undefined value means the key is
// removed instead.
void TstMeasureScale::jsonRejects_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::newRow("version") << "version" << QJsonValue(2);
    QTest::newRow("source") << "source" << QJsonValue(QStringLiteral("guess"));
    QTest::newRow("unit") << "unit" << QJsonValue(QStringLiteral("furlong"));
    QTest::newRow("user unit zero") << "userUnit" << QJsonValue(0);
    QTest::newRow("user unit huge") << "userUnit" << QJsonValue(1e9);
    QTest::newRow("x missing") << "x" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("x empty") << "x" << QJsonValue(QJsonArray());
    QTest::newRow("x not an array") << "x" << QJsonValue(3);
    // With c at 0 this entry is rejected for its factor; the later rows copy it and change one
    // field at a time.
    QJsonObject zero{{"u", "m"}, {"c", 0}, {"f", "D"}, {"d", 100}, {"fd", false}, {"rt", ","}, {"rd", "."},
                     {"ps", " "}, {"ss", " "}, {"o", "S"}};
    QTest::newRow("factor zero") << "x" << QJsonValue(QJsonArray{zero});
    QJsonObject negative = zero;
    negative["c"] = -1;
    QTest::newRow("factor negative") << "x" << QJsonValue(QJsonArray{negative});
    QJsonObject style = zero;
    style["c"] = 1;
    style["f"] = "Q";
    QTest::newRow("style") << "x" << QJsonValue(QJsonArray{style});
    // good sets the style back to D, so the 17-entry row differs from the rows above only in its
    // count.
    QJsonObject good = style;
    good["f"] = "D";
    QJsonArray tooLong;
    for (int i = 0; i < 17; ++i)
        tooLong.append(good);
    QTest::newRow("17 entries") << "x" << QJsonValue(tooLong);
    QTest::newRow("cyx negative") << "cyx" << QJsonValue(-2);
}

void TstMeasureScale::jsonRejects() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    // The unchanged object is checked first to be accepted, so a rejection below comes from the
    // one key changed.
    QJsonObject o = MeasureScale::calibrated(mm(100), 10, CalibrationUnit::Metre).toJson();
    QVERIFY(MeasureScale::fromJson(o));
    if (value.isUndefined())
        o.remove(key);
    else
        o[key] = value;
    QVERIFY(!MeasureScale::fromJson(o));
}

// A GUI-less main: the tests need no display.
QTEST_GUILESS_MAIN(TstMeasureScale)
#include "tst_measure_scale.moc"
