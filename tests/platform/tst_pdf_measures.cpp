// A page's viewports and scales read from the file (PdfDocument::pageMeasures):
// well-formed ones in page space, and every kind of broken input marked, never
// misread, never thrown, in bounded time. The A1 sheet's figures end to end.

#include "MeasureFixtures.h"
#include "RawPdfWriter.h"
#include "platform/pdf/MeasureScale.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace MeasureFixtures;
using RawPdfSyntax::ref;

namespace {

const QByteArray kMetres = "/X [<< /U (m) /C 0.01 >>]";
// The box is in user space, where y grows upward; on the 600 × 800 page it becomes page-space
// (100, 400, 200, 200), because 800 − (200 + 200) = 400 for the top edge.
const QRectF kBox(100, 200, 200, 200); // user space, on a 600 × 800 page

// A well-formed RL viewport over kBox at 1:100 with the metre chain. The broken rows wrap it in
// bad page entries, so any failure they show comes from those entries and not from the viewport
// itself.
QByteArray goodViewport() {
    return viewport(kBox, rlMeasure("(1:100)", kMetres));
}

// Wraps constant text as PageExtras for rows that need no indirect objects. The text is captured
// by value so the lambda can still use it when the test function runs, after the data function's
// temporaries are gone.
PageExtras fixed(const QByteArray& text) {
    return [text](RawPdfWriter&) { return text; };
}

// Builds a /VP array with one viewport whose Measure dictionary is written inline. A row can then
// vary only the subtype or the number formats, and the subtype defaults to /RL.
PageExtras withMeasure(const QByteArray& formats, const QByteArray& subtype = "/RL") {
    return fixed("/VP [" + viewport(kBox, "<< /Type /Measure /Subtype " + subtype + " /R (1:100) " + formats + " >>") + "]");
}

} // namespace

// QTest data columns can only carry registered metatypes, so the row lambdas and the viewport kind
// must be declared before the columns are added.
Q_DECLARE_METATYPE(PageExtras)
Q_DECLARE_METATYPE(PdfViewport::Kind)

class TstPdfMeasures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void viewports_data();
    void viewports();
    void boxInPageSpace_data();
    void boxInPageSpace();
    void formatsRead();
    void lastViewportWins();
    void a1Sheet();
    void pagesOutOfRange();

private:
    // Writes the bytes to a freshly numbered file in the temporary directory and loads it. It
    // returns null when saving fails, and otherwise returns whatever document the load produced,
    // which may itself be null.
    std::shared_ptr<PdfDocument> load(const QByteArray& pdf);

    PdfEngine m_engine; // first member: outlives every document
    QTemporaryDir m_dir;
    // Numbers each file written by load so that no row overwrites an earlier row's file. It is
    // never reset, so names stay unique across all test functions.
    int m_files = 0;
};

void TstPdfMeasures::initTestCase() {
    QVERIFY(m_dir.isValid());
}

std::shared_ptr<PdfDocument> TstPdfMeasures::load(const QByteArray& pdf) {
    // The counter is pre-incremented, so the first file is page-1.pdf.
    const QString path = m_dir.filePath(QStringLiteral("page-%1.pdf").arg(++m_files));
    if (!save(path, pdf))
        return nullptr;
    return PdfDocument::load(m_engine, path).document;
}

// In these columns, count is how many viewports are kept and firstKind is checked only when count
// is above zero. Invalid and truncated are the page's flags, and userUnit is the value the page
// reports.
void TstPdfMeasures::viewports_data() {
    QTest::addColumn<PageExtras>("extras");
    QTest::addColumn<int>("count");
    QTest::addColumn<PdfViewport::Kind>("firstKind");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<double>("userUnit");
    using K = PdfViewport::Kind;

    // With no /VP there are no viewports and nothing is flagged, so the firstKind value in this
    // row is never checked.
    QTest::newRow("none") << fixed("") << 0 << K::Invalid << false << false << 1.0;
    QTest::newRow("scaled") << fixed("/VP [" + goodViewport() + "]") << 1 << K::Scaled << false << false << 1.0;
    // A Measure dictionary without /Subtype must be read as RL and give a scaled viewport.
    QTest::newRow("subtype defaults to RL")
        << fixed("/VP [" + viewport(kBox, "<< /R (1:100) " + kMetres + " >>") + "]") << 1 << K::Scaled << false
        << false << 1.0;
    // A GEO measure keeps its viewport slot as Unsupported without flagging the page, just like a
    // viewport that has no measure at all.
    QTest::newRow("GEO unsupported") << withMeasure(kMetres, "/GEO") << 1 << K::Unsupported << false << false << 1.0;
    QTest::newRow("no measure") << fixed("/VP [" + viewport(kBox, "") + "]") << 1 << K::Unsupported << false << false
                                << 1.0;
    // A valid /UserUnit is reported as written. 75000 is still accepted here, while the 1e9 row
    // further down is rejected.
    QTest::newRow("user unit 2") << fixed("/UserUnit 2 /VP [" + goodViewport() + "]") << 1 << K::Scaled << false
                                 << false << 2.0;
    QTest::newRow("user unit at the limit") << fixed("/UserUnit 75000 /VP [" + goodViewport() + "]") << 1 << K::Scaled
                                            << false << false << 75000.0;
    // Broken /VP.
    QTest::newRow("VP not an array") << fixed("/VP << /Type /Viewport >>") << 0 << K::Invalid << true << false << 1.0;
    QTest::newRow("VP a number") << fixed("/VP 12") << 0 << K::Invalid << true << false << 1.0;
    // The stray number keeps its own Invalid slot ahead of the good viewport, which is why this
    // row expects two viewports and not one.
    QTest::newRow("entry not a dictionary") << fixed("/VP [12 " + goodViewport() + "]") << 2 << K::Invalid << true
                                            << false << 1.0;
    // Ten thousand references to a single viewport object. The list stops at kMaximumViewports
    // with truncated set, and because repetition alone is not an error, invalid stays false.
    QTest::newRow("10,000 viewports") << PageExtras([](RawPdfWriter& pdf) {
        const int vp = pdf.addObject(goodViewport());
        QByteArray array = "/VP [";
        for (int i = 0; i < 10000; ++i)
            array += ref(vp) + ' ';
        return array + "]";
    }) << PdfPageMeasures::kMaximumViewports
                                      << K::Scaled << false << true << 1.0;
    // The array holds a reference to itself. Its inner self-reference must become one Invalid
    // entry instead of being followed again, which gives two entries together with the good
    // viewport.
    QTest::newRow("VP refers to itself") << PageExtras([](RawPdfWriter& pdf) {
        const int array = pdf.reserve();
        pdf.setObject(array, "[" + ref(array) + ' ' + goodViewport() + "]");
        return "/VP " + ref(array);
    }) << 2 << K::Invalid << true
                                         << false << 1.0;
    // Absurd boxes.
    QTest::newRow("box far off the page") << fixed("/VP [<< /BBox [0 0 1000000 1000000] /Measure " +
                                                   rlMeasure("(1:100)", kMetres) + " >>]")
                                          << 1 << K::Invalid << true << false << 1.0;
    // Each absurd box keeps its viewport slot, marked Invalid, and flags the page. Here both x
    // coordinates are 10, so the box has zero width.
    QTest::newRow("box without area") << fixed("/VP [<< /BBox [10 10 10 500] /Measure " + rlMeasure("(1:100)", kMetres) +
                                               " >>]")
                                      << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("box of three numbers") << fixed("/VP [<< /BBox [10 10 500] /Measure " + rlMeasure("(1:100)", kMetres) +
                                                   " >>]")
                                          << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("box of names") << fixed("/VP [<< /BBox [/a /b /c /d] /Measure " + rlMeasure("(1:100)", kMetres) +
                                           " >>]")
                                  << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("box missing") << fixed("/VP [<< /Measure " + rlMeasure("(1:100)", kMetres) + " >>]") << 1
                                 << K::Invalid << true << false << 1.0;
    // Broken measures and number formats.
    QTest::newRow("measure without X") << withMeasure("/D [<< /U (m) /C 1 >>]") << 1 << K::Invalid << true << false
                                       << 1.0;
    // A Measure that is a number and not a dictionary leaves the viewport Invalid instead of
    // making it Unsupported.
    QTest::newRow("measure not a dictionary") << fixed("/VP [<< /BBox [100 200 300 400] /Measure 5 >>]") << 1
                                              << K::Invalid << true << false << 1.0;
    QTest::newRow("X empty") << withMeasure("/X []") << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("X not an array") << withMeasure("/X << /U (m) /C 1 >>") << 1 << K::Invalid << true << false << 1.0;
    // A zero conversion factor is rejected, and so are a negative or missing factor in the rows
    // that follow.
    QTest::newRow("factor zero") << withMeasure("/X [<< /U (m) /C 0 >>]") << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("factor negative") << withMeasure("/X [<< /U (m) /C -0.01 >>]") << 1 << K::Invalid << true << false
                                     << 1.0;
    QTest::newRow("factor missing") << withMeasure("/X [<< /U (m) >>]") << 1 << K::Invalid << true << false << 1.0;
    QTest::newRow("factor a name (NaN)") << withMeasure("/X [<< /U (m) /C /NaN >>]") << 1 << K::Invalid << true
                                         << false << 1.0;
    // The factor is a 61-digit literal; whatever the reader makes of it, the row requires the
    // viewport to be marked Invalid.
    QTest::newRow("factor too large for a number")
        << withMeasure("/X [<< /U (m) /C 1" + QByteArray(60, '0') + " >>]") << 1 << K::Invalid << true << false << 1.0;
    // A bad factor anywhere in the chain, not only in its first entry, invalidates the whole
    // viewport.
    QTest::newRow("later factor zero") << withMeasure("/X [<< /U (ft) /C 0.1 >> << /U (in) /C 0 >>]") << 1
                                       << K::Invalid << true << false << 1.0;
    // Factors are checked in the D chain as well as X; with a valid X chain, one negative D factor
    // still invalidates the viewport.
    QTest::newRow("D factor negative") << withMeasure(kMetres + " /D [<< /U (m) /C -1 >>]") << 1 << K::Invalid << true
                                       << false << 1.0;
    QTest::newRow("A not an array") << withMeasure(kMetres + " /A 3") << 1 << K::Invalid << true << false << 1.0;
    // A CYX of zero invalidates the viewport even though its X and Y chains are valid.
    QTest::newRow("CYX zero") << withMeasure(kMetres + " /Y [<< /U (m) /C 0.02 >>] /CYX 0") << 1 << K::Invalid << true
                              << false << 1.0;
    // A chain far past the entry limit is rejected outright; it is not cut short.
    QTest::newRow("chain 1,000 long") << PageExtras([](RawPdfWriter&) {
        QByteArray x = "/X [";
        for (int i = 0; i < 1000; ++i)
            x += "<< /U (u) /C 2 >> ";
        return "/VP [" + viewport(kBox, rlMeasure("(1:100)", x + "]")) + "]";
    }) << 1 << K::Invalid << true
                                      << false << 1.0;
    // Exactly kMaximumEntries entries is still a scaled viewport, so the limit includes its own
    // value.
    QTest::newRow("chain of 16") << PageExtras([](RawPdfWriter&) {
        QByteArray x = "/X [";
        for (int i = 0; i < PdfNumberFormat::kMaximumEntries; ++i)
            x += "<< /U (u) /C 2 >> ";
        return "/VP [" + viewport(kBox, rlMeasure("(1:100)", x + "]")) + "]";
    }) << 1 << K::Scaled << false
                                 << false << 1.0;
    // The X chain is an array that contains itself; reading it must stop and mark the viewport
    // Invalid within the time bound.
    QTest::newRow("chain holds itself") << PageExtras([](RawPdfWriter& pdf) {
        const int array = pdf.reserve();
        pdf.setObject(array, "[<< /U (m) /C 0.01 >> " + ref(array) + "]");
        return "/VP [" + viewport(kBox, rlMeasure("(1:100)", "/X " + ref(array))) + "]";
    }) << 1 << K::Invalid << true
                                        << false << 1.0;
    // The factor is an indirect number that refers to itself, so reading it can never produce a
    // value; the viewport must end as Invalid.
    QTest::newRow("factor refers to itself") << PageExtras([](RawPdfWriter& pdf) {
        const int number = pdf.reserve();
        pdf.setObject(number, ref(number));
        return "/VP [" + viewport(kBox, rlMeasure("(1:100)", "/X [<< /U (m) /C " + ref(number) + " >>]")) + "]";
    }) << 1 << K::Invalid << true
                                             << false << 1.0;
    // Absurd /UserUnit: no scale on the page can be trusted.
    QTest::newRow("user unit 0") << fixed("/UserUnit 0 /VP [" + goodViewport() + "]") << 1 << K::Invalid << true
                                 << false << 1.0;
    // In these rejected user-unit rows, the reported userUnit stays at 1.0 and not the value in
    // the file.
    QTest::newRow("user unit 1e9") << fixed("/UserUnit 1000000000 /VP [" + goodViewport() + "]") << 1 << K::Invalid
                                   << true << false << 1.0;
    QTest::newRow("user unit negative") << fixed("/UserUnit -2 /VP [" + goodViewport() + "]") << 1 << K::Invalid
                                        << true << false << 1.0;
    // With no /VP at all, an unreadable /UserUnit still flags the page invalid.
    QTest::newRow("user unit a name") << fixed("/UserUnit /Big") << 0 << K::Invalid << true << false << 1.0;
}

// Builds a one-page file with a short line plus the row's extras. It then reads the measures under
// a two-second bound, which catches runaway loops on cycles and huge arrays.
void TstPdfMeasures::viewports() {
    QFETCH(PageExtras, extras);
    QFETCH(int, count);
    QFETCH(PdfViewport::Kind, firstKind);
    QFETCH(bool, invalid);
    QFETCH(bool, truncated);
    QFETCH(double, userUnit);
    const std::shared_ptr<PdfDocument> doc = load(onePage("0 0 m 10 10 l S\n", extras));
    QVERIFY(doc);
    QElapsedTimer timer;
    timer.start();
    const PdfPageMeasures measures = doc->pageMeasures(0);
    QVERIFY2(timer.elapsed() < 2000, "reading the page's measures took too long");
    QCOMPARE(int(measures.viewports.size()), count);
    if (count > 0)
        QCOMPARE(measures.viewports.front().kind, firstKind);
    QCOMPARE(measures.invalid, invalid);
    QCOMPARE(measures.truncated, truncated);
    QCOMPARE(measures.userUnit, userUnit);
    // This ties the parser to MeasureScale: only a Scaled kind may produce a valid scale, whatever
    // the row fed in.
    for (const PdfViewport& vp : measures.viewports) {
        // Whatever the file says, a usable viewport gives a usable scale and any other none.
        QCOMPARE(MeasureScale::fromViewport(vp, measures.userUnit).isValid(), vp.kind == PdfViewport::Kind::Scaled);
    }
}

// The page box is the user box with y flipped against the top of the crop box (or the media box)
// and x shifted by its left edge. For the crop row that gives x 100 − 100 = 0 and y 700 − (200 +
// 200) = 300. For the clipped row, the box is cut at 600 and 800 first, leaving 100 × 100 at page
// (500, 0).
void TstPdfMeasures::boxInPageSpace_data() {
    QTest::addColumn<QByteArray>("mediaBox");
    QTest::addColumn<QByteArray>("cropBox");
    QTest::addColumn<QRectF>("userBox");
    QTest::addColumn<QRectF>("pageBox");
    QTest::newRow("plain") << QByteArray("[0 0 600 800]") << QByteArray() << QRectF(100, 200, 200, 200)
                           << QRectF(100, 400, 200, 200);
    QTest::newRow("media box offset") << QByteArray("[50 50 650 850]") << QByteArray() << QRectF(100, 200, 200, 200)
                                      << QRectF(50, 450, 200, 200);
    QTest::newRow("crop box") << QByteArray("[0 0 600 800]") << QByteArray("[100 100 500 700]")
                              << QRectF(100, 200, 200, 200) << QRectF(0, 300, 200, 200);
    QTest::newRow("clipped to the media box") << QByteArray("[0 0 600 800]") << QByteArray()
                                              << QRectF(500, 700, 200, 200) << QRectF(500, 0, 100, 100);
}

void TstPdfMeasures::boxInPageSpace() {
    QFETCH(QByteArray, mediaBox);
    QFETCH(QByteArray, cropBox);
    QFETCH(QRectF, userBox);
    QFETCH(QRectF, pageBox);
    // The crop entry is optional and ends with a space so it can sit directly before /VP.
    const QByteArray crop = cropBox.isEmpty() ? QByteArray() : "/CropBox " + cropBox + ' ';
    // The box given with its corners swapped reads the same.
    const QByteArray swapped = "<< /BBox [" + real(userBox.right()) + ' ' + real(userBox.bottom()) + ' ' +
                               real(userBox.left()) + ' ' + real(userBox.top()) + "] /Measure " +
                               rlMeasure("(1:100)", kMetres) + " >>";
    const std::shared_ptr<PdfDocument> doc =
        load(onePage("", fixed(crop + "/VP [" + viewport(userBox, rlMeasure("(1:100)", kMetres)) + ' ' + swapped + "]"),
                     mediaBox));
    QVERIFY(doc);
    const PdfPageMeasures measures = doc->pageMeasures(0);
    // Two viewports are expected: the plain one and the swapped one, and both must map to the same
    // page rectangle.
    QCOMPARE(int(measures.viewports.size()), 2);
    for (const PdfViewport& vp : measures.viewports) {
        QCOMPARE(vp.kind, PdfViewport::Kind::Scaled);
        QCOMPARE(vp.bounds, pageBox);
    }
}

void TstPdfMeasures::formatsRead() {
    // The second X entry sets every optional key. The first sets only /U and /C, so the defaults
    // can be checked against it.
    const QByteArray formats = "/X [<< /U (ft) /C 0.1388888889 >> << /U (in) /C 12 /F /F /D 8 /FD true /RT (.) "
                               "/RD (,) /PS () /SS (_) /O /P >>] /Y [<< /U (ft) /C 0.2 >>] /CYX 0.5 "
                               "/D [<< /U (ft) /C 1 /F /R >>] /A [<< /U <FEFF006D00B2> /C 0.09290304 /F /T >>]";
    const std::shared_ptr<PdfDocument> doc =
        load(onePage("", fixed("/VP [" + viewport(kBox, rlMeasure("<FEFF0031003A0031003000305C3A>", formats), "(Plan \\(A\\))") + "]")));
    QVERIFY(doc);
    const PdfPageMeasures measures = doc->pageMeasures(0);
    QCOMPARE(int(measures.viewports.size()), 1);
    const PdfViewport& vp = measures.viewports.front();
    QCOMPARE(vp.kind, PdfViewport::Kind::Scaled);
    QCOMPARE(vp.name, QStringLiteral("Plan (A)"));
    QCOMPARE(vp.scale.ratio, QStringLiteral("1:100尺"));
    QCOMPARE(int(vp.scale.x.size()), 2);
    const PdfNumberFormat& feet = vp.scale.x[0];
    QCOMPARE(feet.unit, QStringLiteral("ft"));
    // The file gives 0.1388888889, which is 10/72 to within the 1e-7 tolerance.
    QVERIFY(std::abs(feet.factor - 10.0 / 72.0) < 1e-7);
    // Defaults where the file says nothing.
    QCOMPARE(feet.style, PdfNumberFormat::Decimal);
    // A decimal format without /D has a precision of 100.
    QCOMPARE(feet.precision, 100);
    QCOMPARE(feet.forceDenominator, false);
    QCOMPARE(feet.thousands, QStringLiteral(","));
    QCOMPARE(feet.decimal, QStringLiteral("."));
    // Prefix and suffix each default to a single space.
    QCOMPARE(feet.prefix, QStringLiteral(" "));
    QCOMPARE(feet.suffix, QStringLiteral(" "));
    QCOMPARE(feet.unitPrefix, false);
    const PdfNumberFormat& inches = vp.scale.x[1];
    QCOMPARE(inches.factor, 12.0);
    QCOMPARE(inches.style, PdfNumberFormat::Fraction);
    QCOMPARE(inches.precision, 8);
    QCOMPARE(inches.forceDenominator, true);
    QCOMPARE(inches.thousands, QStringLiteral("."));
    QCOMPARE(inches.decimal, QStringLiteral(","));
    // An explicit empty /PS gives an empty prefix and not the default space.
    QCOMPARE(inches.prefix, QString());
    QCOMPARE(inches.suffix, QStringLiteral("_"));
    QCOMPARE(inches.unitPrefix, true);
    QCOMPARE(int(vp.scale.y.size()), 1);
    QVERIFY(std::abs(vp.scale.cyx - 0.5) < 1e-7);
    QCOMPARE(vp.scale.distance.front().style, PdfNumberFormat::Round);
    QCOMPARE(vp.scale.area.front().unit, QStringLiteral("m²"));
    QCOMPARE(vp.scale.area.front().style, PdfNumberFormat::Truncate);
    // A fraction without /D counts sixteenths.
    const std::shared_ptr<PdfDocument> sixteenths =
        load(onePage("", fixed("/VP [" + viewport(kBox, rlMeasure("(x)", "/X [<< /U (in) /C 1 /F /F >>]")) + "]")));
    // A fraction format without /D has a precision of 16.
    QCOMPARE(sixteenths->pageMeasures(0).viewports.front().scale.x.front().precision, 16);
}

// On the 800-high page, user (150, 150) becomes page (150, 650), which lies inside the inner box
// (user 100–200 on both axes) and also inside the outer one.
void TstPdfMeasures::lastViewportWins() {
    const QByteArray outer = viewport(QRectF(0, 0, 600, 800), rlMeasure("(1:100)", kMetres), "(Outer)");
    const QByteArray inner = viewport(QRectF(100, 100, 100, 100), rlMeasure("(1:50)", "/X [<< /U (m) /C 0.005 >>]"), "(Inner)");
    const std::shared_ptr<PdfDocument> doc = load(onePage("", fixed("/VP [" + outer + ' ' + inner + "]")));
    const PdfPageMeasures m = doc->pageMeasures(0);
    // User (150, 150) is page (150, 650): in both; the later one wins.
    QCOMPARE(m.viewportAt(QPointF(150, 650))->name, QStringLiteral("Inner"));
    // Page (150, 100) is user (150, 700), which lies in the outer viewport only. Page x = 700 is
    // beyond the 600-wide sheet, so no viewport is found there.
    QCOMPARE(m.viewportAt(QPointF(150, 100))->name, QStringLiteral("Outer"));
    QCOMPARE(m.viewportAt(QPointF(700, 100)), nullptr);
}

// The sheet's figures: 84.1 × 59.4 mm at 1:100 are 8.41 m × 5.94 m, the
// detail viewport at 1:50 is used for a point inside it.
void TstPdfMeasures::a1Sheet() {
    const QString path = m_dir.filePath(QStringLiteral("a1.pdf"));
    QVERIFY(writeA1Sheet(path));
    const std::shared_ptr<PdfDocument> doc = PdfDocument::load(m_engine, path).document;
    QVERIFY(doc);
    const PdfPageMeasures m = doc->pageMeasures(0);
    QCOMPARE(int(m.viewports.size()), 2);
    QVERIFY(!m.invalid);
    const QRectF r = a1RectangleUser();
    // The corners are converted to page space in order around the rectangle, so a→b is its width
    // and b→c its height.
    const QPointF a = toPage(r.bottomLeft(), kA1Height), b = toPage(r.bottomRight(), kA1Height);
    const QPointF c = toPage(r.topRight(), kA1Height), d = toPage(r.topLeft(), kA1Height);
    const PdfViewport* plan = m.viewportAt(a);
    QVERIFY(plan);
    QCOMPARE(plan->name, QStringLiteral("Plan"));
    const MeasureScale scale = MeasureScale::fromViewport(*plan, m.userUnit);
    QCOMPARE(scale.ratioText(), QStringLiteral("1:100"));
    QCOMPARE(scale.distance(a, b).text, QStringLiteral("8.41 m"));
    QCOMPARE(scale.distance(b, c).text, QStringLiteral("5.94 m"));
    // 8.41 × 5.94 = 49.9554, which rounds to 49.96 m².
    QCOMPARE(scale.area(QPolygonF{a, b, c, d}).text, QStringLiteral("49.96 m²"));
    // Passing true closes the path with d→a, so the length is 2 × (8.41 + 5.94) = 28.70 m.
    QCOMPARE(scale.pathLength(QPolygonF{a, b, c, d}, true).text, QStringLiteral("28.70 m"));

    const auto line = a1DetailLineUser();
    const QPointF p = toPage(line.first, kA1Height), q = toPage(line.second, kA1Height);
    // The detail line's start point lies inside the Detail viewport, so viewportAt picks it
    // instead of Plan.
    const PdfViewport* detail = m.viewportAt(p);
    QVERIFY(detail);
    QCOMPARE(detail->name, QStringLiteral("Detail"));
    const MeasureScale detailScale = MeasureScale::fromViewport(*detail, m.userUnit);
    QCOMPARE(detailScale.ratioText(), QStringLiteral("1:50"));
    QCOMPARE(detailScale.distance(p, q).text, QStringLiteral("2.50 m"));
    // Outside every viewport: paper.
    QCOMPARE(m.viewportAt(toPage(QPointF(mm(5), mm(830)), kA1Height)), nullptr);
}

// On a one-page file, pages -1 and 1 both give empty measures that are not flagged invalid.
void TstPdfMeasures::pagesOutOfRange() {
    const std::shared_ptr<PdfDocument> doc = load(onePage("", fixed("/VP [" + goodViewport() + "]")));
    QVERIFY(doc->pageMeasures(-1).viewports.empty());
    QVERIFY(doc->pageMeasures(1).viewports.empty());
    QVERIFY(!doc->pageMeasures(1).invalid);
}

QTEST_GUILESS_MAIN(TstPdfMeasures)
#include "tst_pdf_measures.moc"
