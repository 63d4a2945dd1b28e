// Snapping to a page's own geometry: segments collected from the display list
// in page space (through the current transform, clipped to the page, text and
// clip paths left out), the index's answers by kind and distance, exact
// midpoints and intersections, the byte budget on pages with millions of
// segments, and the cache that builds indexes on the render workers.

#include "DrawingFixtures.h"
#include "MeasureFixtures.h"
#include "RawPdfWriter.h"
#include "platform/pdf/MeasureScale.h"
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPageGeometry.h"
#include "platform/view/SnapIndex.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/SnapIndexCache.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using namespace MeasureFixtures;
using RawPdfSyntax::ref;

namespace {

// Marks "no previous point" in snap_data; snap() turns a NaN x into nullopt.
const double kNone = std::numeric_limits<double>::quiet_NaN();

// The snapping sheet, 600 × 800 points, drawn in page space (the content
// flips y first). See the rows of snap_data for what is where.
QByteArray snapSheet() {
    // The leading cm flips y about the 800-point height, so the drawing's coordinates are
    // page-space ones with y growing down; the text after Q uses unflipped PDF coordinates.
    const QByteArray drawing =
        "q 1 0 0 -1 0 800 cm 0 0 0 RG 1 w\n"
        "100 100 m 400 250 l S 100 250 m 200 100 l S\n" // two crossing lines: (175, 137.5)
        "420 100 m 520 161 l S\n"                       // midpoint (470, 130.5)
        "50 300 100 60 re S\n"                          // a rectangle's corners
        "400 300 m 420 300 l S\n"                       // a short segment
        "100 500 m 500 500 l S\n"                       // a long one
        "300 600 m 300 655 345 700 400 700 c S\n"       // a curve
        "460 720 40 40 re f\n"                          // a filled square
        "500 400 m 560 400 l 560 460 l f\n"             // a fill closed without saying so
        "-100 780 m 100 780 l S\n"                      // leaves the page at x = 0
        "450 600 100 60 re W n\n"                       // a clip path only
        "Q\n"
        "BT /F1 40 Tf 100 40 Td (HELLO) Tj ET\n";        // text: page y 730..760
    // The font is an object of its own: MuPDF 1.21 compares a direct font
    // dictionary with other documents' fonts in its store while holding the
    // store's lock, and can deadlock when that comparison allocates.
    return onePage(drawing, [](RawPdfWriter& pdf) {
        const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        return "/Resources << /Font << /F1 " + ref(font) + " >> >>";
    });
}

// A page of `copies` × `perCopy` segments: one form XObject of a zigzag
// polyline drawn `copies` times, so a file of a few megabytes draws millions.
QByteArray manySegments(int perCopy, int copies) {
    // Vertex i has x = i mod 500, and y switches between 0 and 10 every 500 vertices, so one path
    // holds perCopy line segments.
    QByteArray form = "0.1 w 0 0 m\n";
    // About 12 bytes per line operator, reserved at once so the multi-megabyte string does not
    // keep regrowing.
    form.reserve(perCopy * 12);
    for (int i = 1; i <= perCopy; ++i)
        form += QByteArray::number(i % 500) + ' ' + QByteArray::number((i / 500) % 2 ? 10 : 0) + " l\n";
    form += "S\n";
    QByteArray content;
    for (int i = 0; i < copies; ++i)
        content += "q 1 0 0 1 0 " + QByteArray::number(i % 700) + " cm /Z Do Q\n";
    return onePage(content, [&](RawPdfWriter& pdf) {
        // The form's /BBox is in form space and spans the whole page size.
        const int z = pdf.addStream(RawPdfSyntax::deflate(form),
                                    "/Type /XObject /Subtype /Form /BBox [0 0 600 800] /Filter /FlateDecode");
        return "/Resources << /XObject << /Z " + ref(z) + " >> >>";
    });
}

// 400,000 segments like the dense A0 sheet's: short orthogonal runs of 25.
PdfPageGeometry denseGeometry(int segments) {
    PdfPageGeometry g;
    // A0 landscape bounds, 3370 × 2384 points.
    g.bounds = QRectF(0, 0, 3370, 2384);
    g.segments.reserve(size_t(segments));
    // Fixed seed, so every run builds the same segments.
    QRandomGenerator random(20260101u);
    while (int(g.segments.size()) < segments) {
        // Each run of 25 starts at least 40 points inside the page.
        QPointF p(40.0 + random.bounded(3290.0), 40.0 + random.bounded(2304.0));
        for (int i = 0; i < 25 && int(g.segments.size()) < segments; ++i) {
            // Steps of 2 to 40 points in one of four axis directions, clamped to stay 30 points
            // inside the page.
            const double step = 2.0 + random.bounded(38.0);
            QPointF q = p;
            switch (random.bounded(4)) {
            case 0: q.rx() = std::min(3340.0, p.x() + step); break;
            case 1: q.rx() = std::max(30.0, p.x() - step); break;
            case 2: q.ry() = std::min(2354.0, p.y() + step); break;
            default: q.ry() = std::max(30.0, p.y() - step); break;
            }
            // A clamped step can leave the point where it was; that zero-length segment is skipped
            // and the loop runs on until the count is reached.
            if (q != p)
                g.segments.push_back({p, q, PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB});
            p = q;
        }
    }
    return g;
}

} // namespace

// Lets SnapKind be used in a data column and read back with QFETCH.
Q_DECLARE_METATYPE(SnapKind)

class TstSnapIndex : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void collected();
    void snap_data();
    void snap();
    void snapA1CornersAndCalibrate();
    void budgetTruncates();
    void millionsStopAtThePageBudget();
    void cancelled();
    void denseSheetFits();
    void agreesWithEverySegment();
    void oddGeometry();
    void cacheBuildsOnWorkers();
    void cacheRecollectsAfterLayerChange();
    void cacheUsesTheViewsDisplayLists();
    void cacheIsBounded();

private:
    std::shared_ptr<PdfDocument> load(const QByteArray& pdf, const QString& name);

    // Declared before the documents so the engine is destroyed after them.
    PdfEngine m_engine; // first member: outlives every document
    QTemporaryDir m_dir;
    // The snapping sheet and its index, built once in initTestCase; collected, snap and cancelled
    // reuse the sheet, and snap uses the index.
    std::shared_ptr<PdfDocument> m_sheet;
    std::unique_ptr<SnapIndex> m_index;
};

// Saves the bytes under the temporary directory and loads them; a failed save returns nullptr.
std::shared_ptr<PdfDocument> TstSnapIndex::load(const QByteArray& pdf, const QString& name) {
    const QString path = m_dir.filePath(name);
    if (!save(path, pdf))
        return nullptr;
    return PdfDocument::load(m_engine, path).document;
}

void TstSnapIndex::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_sheet = load(snapSheet(), QStringLiteral("snap.pdf"));
    QVERIFY(m_sheet);
    const PdfDisplayList list = m_sheet->buildDisplayList(0);
    QVERIFY(!list.isNull());
    // A budget of 1 << 20 bytes, 1 MiB, far above what this sheet's few dozen segments need.
    PdfPageGeometry geometry = collectPageGeometry(list, qint64(1) << 20);
    QVERIFY(!geometry.failed);
    m_index = std::make_unique<SnapIndex>(std::move(geometry));
}

void TstSnapIndex::collected() {
    // Collected again instead of reading m_index, so the raw segments and flags can be inspected.
    const PdfPageGeometry g = collectPageGeometry(m_sheet->buildDisplayList(0), qint64(1) << 20);
    QVERIFY(!g.failed);
    QVERIFY(!g.truncated);
    QCOMPARE(g.bounds, QRectF(0, 0, 600, 800));
    int straight = 0, chords = 0;
    for (const PdfGeometrySegment& s : g.segments) {
        // Everything on the page, nothing from the text (page y 720..770 left of x 300).
        QVERIFY(QRectF(0, 0, 600, 800).contains(s.a) && QRectF(0, 0, 600, 800).contains(s.b));
        QVERIFY(!(s.a.y() > 725 && s.a.y() < 770 && s.a.x() > 90 && s.a.x() < 300));
        (s.flags & PdfGeometrySegment::Chord ? chords : straight)++;
    }
    // 2 + 1 + 4 + 1 + 1 straight lines, 4 sides of the square, 3 of the triangle, 1 line clipped.
    QCOMPARE(straight, 17);
    // The curve is flattened into chords; only a lower bound on their number is checked.
    QVERIFY(chords >= 2);
}

void TstSnapIndex::snap_data() {
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<double>("radius");
    QTest::addColumn<QPointF>("previous"); // NaN: none
    QTest::addColumn<SnapKind>("kind");
    QTest::addColumn<QPointF>("point");
    const QPointF none(kNone, kNone);

    // The lines meet where 100 + 0.5 × 75 and 250 − 1.5 × 75 both give 137.5 at x = 175.
    QTest::newRow("intersection exact") << QPointF(178, 139) << 8.0 << none << SnapKind::Intersection << QPointF(175, 137.5);
    // (420, 100) to (520, 161) has its midpoint at (470, 130.5), 2.8 points from the cursor.
    QTest::newRow("midpoint exact") << QPointF(472, 128) << 6.0 << none << SnapKind::Midpoint << QPointF(470, 130.5);
    QTest::newRow("corner 1") << QPointF(52, 299) << 6.0 << none << SnapKind::Endpoint << QPointF(50, 300);
    QTest::newRow("corner 2") << QPointF(147, 302) << 6.0 << none << SnapKind::Endpoint << QPointF(150, 300);
    QTest::newRow("corner 3") << QPointF(151, 357) << 6.0 << none << SnapKind::Endpoint << QPointF(150, 360);
    QTest::newRow("corner 4") << QPointF(49, 361) << 6.0 << none << SnapKind::Endpoint << QPointF(50, 360);
    QTest::newRow("filled square's corner") << QPointF(461, 721) << 4.0 << none << SnapKind::Endpoint << QPointF(460, 720);
    // The triangle (500, 400), (560, 400), (560, 460) is filled without a closing line; the
    // implied edge back to (500, 400) has its midpoint at (530, 430).
    QTest::newRow("fill's implicit closing edge") << QPointF(531, 429) << 3.0 << none << SnapKind::Midpoint
                                                  << QPointF(530, 430);
    // The short segment (400, 300) to (420, 300) has its midpoint at (410, 300); its endpoints are
    // 10 points away, outside radius 5.
    QTest::newRow("midpoint within a small radius") << QPointF(410, 300.5) << 5.0 << none << SnapKind::Midpoint
                                                    << QPointF(410, 300);
    // Within radius 15, the endpoint (420, 300), about 9.0 points away, outranks the midpoint
    // about 1.1 points away.
    QTest::newRow("endpoint beats a closer midpoint") << QPointF(411, 300.5) << 15.0 << none << SnapKind::Endpoint
                                                      << QPointF(420, 300);
    // The cursor is 3 points from the crossing but only about 2.7 from the first line, and the
    // intersection still wins.
    QTest::newRow("intersection beats a closer line") << QPointF(175, 140.5) << 6.0 << none << SnapKind::Intersection
                                                      << QPointF(175, 137.5);
    // From previous (250, 400), the foot on the line y = 500 is (250, 500), 2.8 points from the
    // cursor.
    QTest::newRow("perpendicular foot") << QPointF(252, 498) << 5.0 << QPointF(250, 400) << SnapKind::Perpendicular
                                        << QPointF(250, 500);
    QTest::newRow("nearest without previous") << QPointF(252, 498) << 5.0 << none << SnapKind::Nearest
                                              << QPointF(252, 500);
    // From (700, 400) the foot would be at x = 700, past the line's end at x = 500, so only the
    // nearest point is offered.
    QTest::newRow("foot off the segment") << QPointF(252, 498) << 5.0 << QPointF(700, 400) << SnapKind::Nearest
                                          << QPointF(252, 500);
    QTest::newRow("curve start") << QPointF(301, 602) << 5.0 << none << SnapKind::Endpoint << QPointF(300, 600);
    QTest::newRow("curve end") << QPointF(398, 701) << 5.0 << none << SnapKind::Endpoint << QPointF(400, 700);
    // The line from x = -100 is cut at the page edge x = 0; the cut end is no endpoint, so the
    // cursor gets the nearest point.
    QTest::newRow("cut at the page edge") << QPointF(1, 779) << 3.0 << none << SnapKind::Nearest << QPointF(1, 780);
    QTest::newRow("kept end") << QPointF(99, 781) << 3.0 << none << SnapKind::Endpoint << QPointF(100, 780);
    // Text, a clip path, empty space and a point off the page all give no snap.
    QTest::newRow("text does not snap") << QPointF(150, 745) << 10.0 << none << SnapKind::None << QPointF();
    QTest::newRow("clip path does not snap") << QPointF(452, 602) << 5.0 << none << SnapKind::None << QPointF();
    QTest::newRow("nothing near") << QPointF(300, 420) << 5.0 << none << SnapKind::None << QPointF();
    QTest::newRow("off the page") << QPointF(-500, -500) << 5.0 << none << SnapKind::None << QPointF();
}

void TstSnapIndex::snap() {
    QFETCH(QPointF, at);
    QFETCH(double, radius);
    QFETCH(QPointF, previous);
    QFETCH(SnapKind, kind);
    QFETCH(QPointF, point);
    // A NaN x in the row means no previous point.
    const std::optional<QPointF> prev = std::isnan(previous.x()) ? std::nullopt : std::optional<QPointF>(previous);
    const SnapResult r = m_index->snap(at, radius, prev);
    QCOMPARE(r.kind, kind);
    if (kind != SnapKind::None) {
        // Snapped points must match to within 1e-9 and are printed to 17 digits when they do not.
        QVERIFY2(std::abs(r.point.x() - point.x()) < 1e-9 && std::abs(r.point.y() - point.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(r.point.x(), 0, 'g', 17).arg(r.point.y(), 0, 'g', 17)));
    }
}

// Every point of the A1 sheet's rectangle snapped to a corner gives the
// sheet's figures; a calibration from its 10 m line reproduces them.
void TstSnapIndex::snapA1CornersAndCalibrate() {
    const QString path = m_dir.filePath(QStringLiteral("a1.pdf"));
    QVERIFY(writeA1Sheet(path));
    const std::shared_ptr<PdfDocument> doc = PdfDocument::load(m_engine, path).document;
    QVERIFY(doc);
    const SnapIndex index(collectPageGeometry(doc->buildDisplayList(0), qint64(1) << 20));
    const auto snapped = [&](QPointF user) {
        // Each user-space corner is converted to page space and nudged by (1.5, -1.2), about 1.9
        // points, so only a snap within radius 5 brings it back.
        const SnapResult r = index.snap(toPage(user, kA1Height) + QPointF(1.5, -1.2), 5.0);
        // Only endpoint snaps count as found corners.
        return r.kind == SnapKind::Endpoint ? std::optional<QPointF>(r.point) : std::nullopt;
    };
    const QRectF r = a1RectangleUser();
    const auto a = snapped(r.bottomLeft()), b = snapped(r.bottomRight()), c = snapped(r.topRight()),
               d = snapped(r.topLeft());
    QVERIFY(a && b && c && d);
    const PdfPageMeasures m = doc->pageMeasures(0);
    // The scale comes from the viewport that holds the first corner, in the page's user unit.
    const MeasureScale scale = MeasureScale::fromViewport(*m.viewportAt(*a), m.userUnit);
    QCOMPARE(scale.distance(*a, *b).text, QStringLiteral("8.41 m"));
    QCOMPARE(scale.distance(*b, *c).text, QStringLiteral("5.94 m"));
    // The expected figures agree with each other: 8.41 × 5.94 = 49.96 m² and 2 × (8.41 + 5.94) =
    // 28.70 m.
    QCOMPARE(scale.area(QPolygonF{*a, *b, *c, *d}).text, QStringLiteral("49.96 m²"));
    QCOMPARE(scale.pathLength(QPolygonF{*a, *b, *c, *d}, true).text, QStringLiteral("28.70 m"));

    const auto line = a1CalibrationLineUser();
    const auto p = snapped(line.first), q = snapped(line.second);
    QVERIFY(p && q);
    // The snapped line's length in points is declared to be 10 m, which gives the 1:100 ratio.
    const MeasureScale calibrated =
        MeasureScale::calibrated(std::hypot(q->x() - p->x(), q->y() - p->y()), 10.0, CalibrationUnit::Metre);
    QCOMPARE(calibrated.ratioText(), QStringLiteral("1:100"));
    // Distances measured with the calibrated scale agree with the sheet's own figures to a
    // relative 1e-4, the diagonal included.
    QVERIFY(std::abs(calibrated.distance(*a, *b).value - 8.41) / 8.41 < 1e-4);
    QVERIFY(std::abs(calibrated.distance(*b, *c).value - 5.94) / 5.94 < 1e-4);
    QVERIFY(std::abs(calibrated.distance(*a, *c).value - std::hypot(8.41, 5.94)) / std::hypot(8.41, 5.94) < 1e-4);
}

void TstSnapIndex::budgetTruncates() {
    // 20,000 segments per copy times 100 copies is 2,000,000 segments.
    const std::shared_ptr<PdfDocument> doc = load(manySegments(20000, 100), QStringLiteral("two-million.pdf"));
    QVERIFY(doc);
    const PdfDisplayList list = doc->buildDisplayList(0);
    QVERIFY(!list.isNull());
    const qint64 budget = qint64(1) << 20;
    QElapsedTimer timer;
    timer.start();
    PdfPageGeometry g = collectPageGeometry(list, budget);
    QVERIFY(!g.failed);
    QVERIFY(g.truncated);
    QVERIFY(g.byteSize() <= budget);
    // Truncation fills the budget exactly: 1,048,576 bytes divided by the segment's size is the
    // number kept.
    QCOMPARE(qint64(g.segments.size()), budget / qint64(sizeof(PdfGeometrySegment)));
    const SnapIndex index(std::move(g));
    QVERIFY(index.truncated());
    // Measuring still works on what was kept.
    QCOMPARE(index.snap(QPointF(0.2, 799.8), 2.0).kind, SnapKind::Endpoint);
    // The 5 s limit covers both collecting and building the index.
    QVERIFY2(timer.elapsed() < 5000, "stopping at the budget took too long");
    // With room for all of them nothing is left out.
    const PdfPageGeometry whole = collectPageGeometry(list, qint64(256) << 20);
    QVERIFY(!whole.truncated);
    QCOMPARE(int(whole.segments.size()), 2'000'000);
}

// 5 million segments stop at the cache's page budget, not gigabytes later.
void TstSnapIndex::millionsStopAtThePageBudget() {
    // 50,000 segments per copy times 100 copies is 5,000,000 segments.
    const std::shared_ptr<PdfDocument> doc = load(manySegments(50000, 100), QStringLiteral("five-million.pdf"));
    QVERIFY(doc);
    const PdfDisplayList list = doc->buildDisplayList(0);
    QVERIFY(!list.isNull());
    PdfPageGeometry g = collectPageGeometry(list, SnapIndexCache::kPageBudgetBytes);
    QVERIFY(g.truncated);
    QVERIFY(g.byteSize() <= SnapIndexCache::kPageBudgetBytes);
    const SnapIndex index(std::move(g));
    QVERIFY(index.truncated());
    // The index may add its own structures on top of the kept segments; those are bounded here to
    // 32 MiB above the page budget.
    QVERIFY2(index.byteSize() <= SnapIndexCache::kPageBudgetBytes + (qint64(32) << 20),
             qPrintable(QString::number(index.byteSize())));
}

void TstSnapIndex::cancelled() {
    // Cancelled before collection starts, so collection fails and keeps nothing.
    PdfCookie cookie;
    cookie.cancel();
    const PdfPageGeometry g = collectPageGeometry(m_sheet->buildDisplayList(0), qint64(1) << 20, &cookie);
    QVERIFY(g.failed);
    QVERIFY(g.segments.empty());
    // A null display list also fails.
    QVERIFY(collectPageGeometry(PdfDisplayList(), qint64(1) << 20).failed);
}

void TstSnapIndex::denseSheetFits() {
    const SnapIndex index(denseGeometry(400'000));
    QCOMPARE(index.segmentCount(), 400'000);
    QVERIFY(!index.truncated());
    // 400,000 segments must fit within 64 MiB.
    QVERIFY2(index.byteSize() <= qint64(64) << 20, qPrintable(QString::number(index.byteSize())));
    // Every answer lies within the radius.
    QRandomGenerator random(7);
    for (int i = 0; i < 2000; ++i) {
        const QPointF at(random.bounded(3370.0), random.bounded(2384.0));
        // Previous point (1000, 1000) lets perpendicular candidates appear as well.
        const SnapResult r = index.snap(at, 30.0, QPointF(1000, 1000));
        if (r.kind != SnapKind::None)
            QVERIFY(std::hypot(r.point.x() - at.x(), r.point.y() - at.y()) <= 30.0 + 1e-9);
    }
}

// The grid finds what a look at every segment finds: random segments in
// every direction, random queries, the same rules applied by brute force.
void TstSnapIndex::agreesWithEverySegment() {
    // Fixed seed, so every run checks the same segments and queries.
    QRandomGenerator random(99);
    PdfPageGeometry g;
    g.bounds = QRectF(0, 0, 1000, 1000);
    for (int i = 0; i < 3000; ++i) {
        const QPointF a(random.bounded(1000.0), random.bounded(1000.0));
        // Lengths from 2 to 122 points in any direction, with the far end clamped into the page.
        const double angle = random.bounded(2 * M_PI), length = 2 + random.bounded(120.0);
        const QPointF b(std::clamp(a.x() + length * std::cos(angle), 0.0, 1000.0),
                        std::clamp(a.y() + length * std::sin(angle), 0.0, 1000.0));
        // Every seventh segment is a chord with no endpoints; the rest have both endpoints.
        const quint8 flags = i % 7 == 0 ? quint8(PdfGeometrySegment::Chord)
                                        : quint8(PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB);
        g.segments.push_back({a, b, flags});
    }
    // A separate copy for the brute force, independent of whatever the index keeps.
    const std::vector<PdfGeometrySegment> all = g.segments;
    const SnapIndex index{PdfPageGeometry(g)};
    const auto rank = [](SnapKind k) { return int(k); }; // the enum is in priority order
    int checked = 0;
    for (int q = 0; q < 3000; ++q) {
        const QPointF p(random.bounded(1000.0), random.bounded(1000.0));
        const QPointF previous(random.bounded(1000.0), random.bounded(1000.0));
        const double radius = 1 + random.bounded(12.0);
        SnapKind bestKind = SnapKind::None;
        double bestDistance = 0;
        // Keeps the best candidate within the radius: a lower rank wins, and for the same kind the
        // nearer one.
        const auto offer = [&](SnapKind k, QPointF at) {
            const double d = std::hypot(at.x() - p.x(), at.y() - p.y());
            if (d > radius)
                return;
            if (bestKind == SnapKind::None || rank(k) < rank(bestKind) || (k == bestKind && d < bestDistance)) {
                bestKind = k;
                bestDistance = d;
            }
        };
        // Segments within the radius, kept so the pairs among them can be tested for
        // intersections.
        std::vector<const PdfGeometrySegment*> near;
        for (const PdfGeometrySegment& s : all) {
            const QPointF d = s.b - s.a;
            const double len2 = QPointF::dotProduct(d, d);
            // The projection parameter clamped to [0, 1] gives the segment's nearest point; a
            // segment beyond the radius offers nothing, not even its endpoints.
            const double t = std::clamp(QPointF::dotProduct(p - s.a, d) / len2, 0.0, 1.0);
            const QPointF nearest = s.a + t * d;
            if (std::hypot(nearest.x() - p.x(), nearest.y() - p.y()) > radius)
                continue;
            near.push_back(&s);
            offer(SnapKind::Nearest, nearest);
            if (s.flags & PdfGeometrySegment::EndpointA)
                offer(SnapKind::Endpoint, s.a);
            if (s.flags & PdfGeometrySegment::EndpointB)
                offer(SnapKind::Endpoint, s.b);
            // Chords offer no midpoint.
            if (!(s.flags & PdfGeometrySegment::Chord))
                offer(SnapKind::Midpoint, (s.a + s.b) / 2);
            // The foot from previous counts only when it falls on the segment, and, like every
            // candidate, only within the radius of the cursor.
            const double ft = QPointF::dotProduct(previous - s.a, d) / len2;
            if (ft >= 0 && ft <= 1)
                offer(SnapKind::Perpendicular, s.a + ft * d);
        }
        for (size_t i = 0; i < near.size(); ++i) {
            for (size_t j = i + 1; j < near.size(); ++j) {
                const PdfGeometrySegment &s = *near[i], &o = *near[j];
                // A pair involving a chord offers no intersection.
                if ((s.flags | o.flags) & PdfGeometrySegment::Chord)
                    continue;
                const QPointF r = s.b - s.a, v = o.b - o.a, w = o.a - s.a;
                // Cross product of the two directions; zero means parallel lines, which have no
                // single crossing.
                const double den = r.x() * v.y() - r.y() * v.x();
                if (den == 0)
                    continue;
                const double t = (w.x() * v.y() - w.y() * v.x()) / den, u = (w.x() * r.y() - w.y() * r.x()) / den;
                // t and u both within [0, 1] place the crossing on both segments.
                if (t >= 0 && t <= 1 && u >= 0 && u <= 1)
                    offer(SnapKind::Intersection, s.a + t * r);
            }
        }
        if (near.size() > size_t(SnapIndex::kMaximumIntersectionSegments))
            continue; // the index looks among the nearest only
        const SnapResult r = index.snap(p, radius, previous);
        QCOMPARE(r.kind, bestKind);
        if (bestKind != SnapKind::None)
            QVERIFY(std::abs(std::hypot(r.point.x() - p.x(), r.point.y() - p.y()) - bestDistance) < 1e-9);
        ++checked;
    }
    // At most 100 queries may be skipped for crowding.
    QVERIFY(checked > 2900);
}

// Geometry handed in by hand may hold anything: what cannot be found is left
// out, what lies outside the bounds is still found.
void TstSnapIndex::oddGeometry() {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const quint8 ends = PdfGeometrySegment::EndpointA | PdfGeometrySegment::EndpointB;
    PdfPageGeometry g;
    g.bounds = QRectF(0, 0, 100, 100);
    // Six segments: one with a NaN end, one with an infinite end, one of zero length, one spanning
    // ±1e300, one wholly outside the bounds, and an ordinary one.
    g.segments = {{QPointF(nan, 0), QPointF(10, 10), ends},      {QPointF(0, 0), QPointF(inf, 10), ends},
                  {QPointF(5, 5), QPointF(5, 5), ends},          {QPointF(-1e300, 50), QPointF(1e300, 50.5), ends},
                  {QPointF(150, 150), QPointF(160, 150), ends}, {QPointF(20, 20), QPointF(30, 20), ends}};
    const SnapIndex index{std::move(g)};
    // Only three of the six are kept; the snaps below show that the ordinary segment and the one
    // outside the bounds are among them.
    QCOMPARE(index.segmentCount(), 3);
    QCOMPARE(index.snap(QPointF(21, 21), 3).kind, SnapKind::Endpoint);
    QCOMPARE(index.snap(QPointF(159, 151), 3).point, QPointF(160, 150));
    // A NaN cursor, a NaN radius and a negative radius all give no snap.
    QCOMPARE(index.snap(QPointF(nan, 20), 3).kind, SnapKind::None);
    QCOMPARE(index.snap(QPointF(20, 20), nan).kind, SnapKind::None);
    QCOMPARE(index.snap(QPointF(20, 20), -1).kind, SnapKind::None);
    // Empty geometry gives no snap.
    QCOMPARE(SnapIndex(PdfPageGeometry()).snap(QPointF(0, 0), 10).kind, SnapKind::None);
}

void TstSnapIndex::cacheBuildsOnWorkers() {
    SnapIndexCache cache;
    QSignalSpy ready(&cache, &SnapIndexCache::indexReady);
    // The first request starts a build and returns null.
    QCOMPARE(cache.index(m_sheet, 0), nullptr);
    QCOMPARE(cache.index(m_sheet, 0), nullptr); // building: not started twice
    QTRY_COMPARE(ready.count(), 1);
    // The signal carries the page number.
    QCOMPARE(ready.front().front().toInt(), 0);
    const SnapIndex* index = cache.index(m_sheet, 0);
    QVERIFY(index);
    QVERIFY(!cache.truncated(0));
    QCOMPARE(index->snap(QPointF(52, 299), 6.0).point, QPointF(50, 300));
    QVERIFY(cache.byteSize() > 0);
    QCOMPARE(cache.index(m_sheet, 1), nullptr); // out of range
    // Another document forgets everything; a result for the old one is dropped.
    const std::shared_ptr<PdfDocument> other = load(snapSheet(), QStringLiteral("other.pdf"));
    // Asking about another document returns null and empties the cache.
    QCOMPARE(cache.index(other, 0), nullptr);
    QCOMPARE(cache.count(), 0);
    // Dropping the document must also discard any pending result: after 200 ms nothing is stored
    // and no further signal has come.
    cache.setDocument(nullptr);
    QTest::qWait(200);
    QCOMPARE(cache.count(), 0);
    QCOMPARE(ready.count(), 1);
}

void TstSnapIndex::cacheRecollectsAfterLayerChange() {
    const QString path = m_dir.filePath(QStringLiteral("layers.pdf"));
    QVERIFY(DrawingFixtures::writeLayeredDrawing(path));
    const std::shared_ptr<PdfDocument> doc = PdfDocument::load(m_engine, path).document;
    QVERIFY(doc);
    SnapIndexCache cache;
    QSignalSpy ready(&cache, &SnapIndexCache::indexReady);
    QCOMPARE(cache.index(doc, 0), nullptr);
    QTRY_COMPARE(ready.count(), 1);
    // Segment count with every layer shown.
    const int before = cache.index(doc, 0)->segmentCount();
    QVERIFY(doc->setLayerSelected(1, false)); // hides the notes' square
    // The layer change invalidates the page's index, so the cache starts a rebuild and returns
    // null.
    QCOMPARE(cache.index(doc, 0), nullptr);
    QTRY_COMPARE(ready.count(), 2);
    // The rebuilt index holds fewer segments.
    QVERIFY(cache.index(doc, 0)->segmentCount() < before);
}

// Handed the view's display lists, the cache records a shown page once for
// its tiles and its geometry; another document's pages are recorded afresh.
void TstSnapIndex::cacheUsesTheViewsDisplayLists() {
    SnapIndexCache cache;
    QSignalSpy ready(&cache, &SnapIndexCache::indexReady);
    {
        // Lives in an inner scope, so the cache outlives it.
        RenderScheduler scheduler;
        scheduler.setDocument(m_sheet);
        // The cache now takes its display lists from the scheduler's source.
        cache.setListSource(scheduler.displayListSource());
        QCOMPARE(cache.index(m_sheet, 0), nullptr);
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(scheduler.displayListCount(), 1);
        QVERIFY(cache.index(m_sheet, 0));
        const std::shared_ptr<PdfDocument> other = load(snapSheet(), QStringLiteral("not-shown.pdf"));
        QCOMPARE(cache.index(other, 0), nullptr);
        QTRY_COMPARE(ready.count(), 2);
        // The other document's page did not add to the scheduler's list count.
        QCOMPARE(scheduler.displayListCount(), 1);
        QCOMPARE(cache.index(other, 0)->snap(QPointF(52, 299), 6.0).kind, SnapKind::Endpoint);
    }
    // The scheduler is gone: its source records afresh.
    cache.setDocument(m_sheet);
    // Setting the document clears the stored index, so the page is built again.
    QCOMPARE(cache.index(m_sheet, 0), nullptr);
    QTRY_COMPARE(ready.count(), 3);
    QVERIFY(cache.index(m_sheet, 0));
}

void TstSnapIndex::cacheIsBounded() {
    // Seven pages written by hand, each a single line ending at a slightly different height.
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    QByteArray kids;
    for (int i = 0; i < 7; ++i) {
        const int stream = pdf.addStream("10 10 m 100 " + QByteArray::number(20 + i) + " l S\n");
        kids += ref(pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 200 200] /Contents " +
                                  ref(stream) + " >>")) + ' ';
    }
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 7 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    const std::shared_ptr<PdfDocument> doc = load(pdf.finish(catalog), QStringLiteral("seven.pdf"));
    QVERIFY(doc);
    SnapIndexCache cache;
    QSignalSpy ready(&cache, &SnapIndexCache::indexReady);
    for (int page = 0; page < 7; ++page) {
        QCOMPARE(cache.index(doc, page), nullptr);
        // Each build is waited for before the next page is requested.
        QTRY_COMPARE(ready.count(), page + 1);
        QVERIFY(cache.index(doc, page));
        QVERIFY(cache.count() <= SnapIndexCache::kMaximumIndexes);
    }
    // After seven builds the cache holds exactly its maximum.
    QCOMPARE(cache.count(), SnapIndexCache::kMaximumIndexes);
    QVERIFY(cache.index(doc, 6)); // the newest is kept
    QCOMPARE(cache.index(doc, 0), nullptr); // the oldest went
}

QTEST_GUILESS_MAIN(TstSnapIndex)
#include "tst_snap_index.moc"
