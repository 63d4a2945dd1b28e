/*
 * Drives RevisionComparison end to end on PDF sheets that RevisionFixtures writes into a temporary
 * directory and that one shared PdfEngine loads. Each comparison test builds two documents and
 * constructs the comparison with the shown document first and the other second. It starts the
 * comparison, waits for its finished signal, then reads page statuses, alignments and changed
 * regions. Two pure helpers are also checked: CompareAlignment::fromPointPairs, which solves
 * scale, quarter turns and offset from two point pairs, and describe's wording. The timing tests
 * poll the engine's renderWork().isBusy() so they can cancel, realign or destroy a comparison
 * while a page is still being compared.
 */
#include "RawPdfWriter.h"
#include "RevisionFixtures.h"
#include "platform/WorkerThreads.h"
#include "platform/compare/CompareTypes.h"
#include "platform/compare/RevisionComparison.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

using RevisionFixtures::Sheet;
using Status = PageComparison::Status;

namespace {

// Upper bound in milliseconds for every wait on a comparison or on the render workers.
constexpr int kTimeout = 60000;
// Points per millimetre: a point is 1/72 inch and an inch is 25.4 mm, so 5 mm is 5 × 72 / 25.4 ≈
// 14.17 points, the shift used in the fromPointPairs rows.
constexpr double kMm = 72.0 / 25.4;

// True when the region, grown by 2 points on every side, overlaps the area, so a region that stops
// just short of its edit still counts: a region ending at x = 99 meets an area starting at x =
// 100.
bool meets(const QRectF& region, const QRectF& area) {
    return region.adjusted(-2, -2, 2, 2).intersects(area);
}

} // namespace

// Registers Sheet with the meta-type system so alignsAReplot_data can put it in a data column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(Sheet)

class TestRevisionComparison : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private:
    // Holds every fixture file; tests reuse names such as old.pdf, so a later write replaces an
    // earlier file of the same name.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Only the document pointer of the load result is kept; callers check it with QVERIFY before
    // use.
    std::shared_ptr<PdfDocument> load(const QString& name) {
        const PdfLoadResult loaded = PdfDocument::load(m_engine, path(name));
        return loaded.document;
    }
    // Writes the fixture with the given page count and loads it; a failed write returns nullptr
    // without attempting a load.
    std::shared_ptr<PdfDocument> sheet(const QString& name, const Sheet& sheet, int pages = 1) {
        if (!RevisionFixtures::writeSheet(path(name), sheet, pages))
            return nullptr;
        return load(name);
    }
    // Runs a comparison to its end.
    static bool runToEnd(RevisionComparison& comparison) {
        // The spy is attached before start() so that a finished signal emitted inside start() is
        // still recorded.
        QSignalSpy finished(&comparison, &RevisionComparison::finished);
        comparison.start();
        // wait() only reports signals that arrive while it waits, so the recorded count also
        // accepts a finish that happened during start().
        return finished.wait(kTimeout) || finished.count() > 0;
    }

private slots:
    void fromPointPairs_data();
    void fromPointPairs();
    void describeReadsLikeTheBar_data();
    void describeReadsLikeTheBar();
    void findsTheFourEdits();
    void movedShapeIsOneChange_data();
    void movedShapeIsOneChange();
    void textChangeWithoutInk();
    void alignsAReplot_data();
    void alignsAReplot();
    void manualAlignmentIsUsed();
    void identicalFilesShowNoChange_data();
    void identicalFilesShowNoChange();
    void differentPageCounts_data();
    void differentPageCounts();
    void damagedPageFails_data();
    void damagedPageFails();
    void cancelStopsEverySignal();
    void manualAlignmentWhileThePageRuns();
    void destroyedWhileRunning();
    void listsComeFromTheSourceGiven();
    void hugePageIsCoarsened();
};

// Each row gives two points on the new page, the old-page points they correspond to, and the
// expected alignment: whether one exists, its scale, its quarter turns and its offset.
void TestRevisionComparison::fromPointPairs_data() {
    QTest::addColumn<QPointF>("new1");
    QTest::addColumn<QPointF>("new2");
    QTest::addColumn<QPointF>("old1");
    QTest::addColumn<QPointF>("old2");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("turns");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("identity") << QPointF(10, 10) << QPointF(100, 50) << QPointF(10, 10) << QPointF(100, 50)
                              << true << 1.0 << 0 << QPointF(0, 0);
    // Both pairs differ by the same (14.17, 14.17), that is 5 mm each way, so the result is scale
    // 1, no turn, and that difference as the offset.
    QTest::newRow("shift") << QPointF(24.17, 5) << QPointF(124.17, 105) << QPointF(10, -9.17)
                           << QPointF(110, 90.83) << true << 1.0 << 0 << QPointF(14.17, 14.17);
    // A0 landscape is 3370 points wide and A1 2384; at scale 3370 / 2384 ≈ 1.4136 the old corner
    // (2384, 1686.5) lands on (3370, 2384) with no offset.
    QTest::newRow("A1 onto A0") << QPointF(0, 0) << QPointF(3370, 2384) << QPointF(0, 0)
                                << QPointF(2384, 1686.5) << true << 3370.0 / 2384.0 << 0 << QPointF(0, 0);
    // Old (x, y) -> new (-y, x) + (500, 0): a quarter turn clockwise on screen.
    QTest::newRow("quarter turn") << QPointF(500, 10) << QPointF(480, 110) << QPointF(10, 0)
                                  << QPointF(110, 20) << true << 1.0 << 1 << QPointF(500, 0);
    // Old (x, y) goes to (-2x, -2y) + (300, 300): (0, 0) lands on (300, 300) and (100, 0) on (100,
    // 300), a half turn at twice the size.
    QTest::newRow("half turn, scale 2") << QPointF(300, 300) << QPointF(100, 300) << QPointF(0, 0)
                                        << QPointF(100, 0) << true << 2.0 << 2 << QPointF(300, 300);
    // Two equal points on one side give no direction or length to solve from, so no alignment
    // results; the next row checks the same for the old side.
    QTest::newRow("new points coincide") << QPointF(5, 5) << QPointF(5, 5) << QPointF(0, 0) << QPointF(10, 0)
                                         << false << 0.0 << 0 << QPointF();
    QTest::newRow("old points coincide") << QPointF(0, 0) << QPointF(10, 0) << QPointF(3, 3) << QPointF(3, 3)
                                         << false << 0.0 << 0 << QPointF();
    // A NaN coordinate must also yield no alignment, not a transform full of NaNs.
    QTest::newRow("not finite") << QPointF(qQNaN(), 0) << QPointF(10, 0) << QPointF(0, 0) << QPointF(10, 0)
                                << false << 0.0 << 0 << QPointF();
}

void TestRevisionComparison::fromPointPairs() {
    QFETCH(QPointF, new1);
    QFETCH(QPointF, new2);
    QFETCH(QPointF, old1);
    QFETCH(QPointF, old2);
    QFETCH(bool, valid);
    // Argument order: the new pair first, then the old pair it corresponds to.
    const auto a = CompareAlignment::fromPointPairs(new1, new2, old1, old2);
    QCOMPARE(a.has_value(), valid);
    if (!valid)
        return;
    QFETCH(double, scale);
    QFETCH(int, turns);
    QFETCH(QPointF, offset);
    // An alignment built from picked points is always flagged manual.
    QVERIFY(a->manual);
    QVERIFY(std::abs(a->scale - scale) < 1e-3);
    QCOMPARE(a->quarterTurns, turns);
    // The offset must be within 0.05 points and is printed when it is not.
    QVERIFY2(QLineF(a->offset, offset).length() < 0.05,
             qPrintable(QStringLiteral("offset %1,%2").arg(a->offset.x()).arg(a->offset.y())));
    // The transform takes both old points onto their new ones.
    const QTransform t = a->toTransform();
    // Both mapped points must land within 0.05 points, which checks scale, turns and offset
    // together instead of one at a time.
    QVERIFY(QLineF(t.map(old1), new1).length() < 0.05);
    QVERIFY(QLineF(t.map(old2), new2).length() < 0.05);
}

// Rows pair an alignment with the exact bar text: automatic or manual wording, the offset's length
// in millimetres to one decimal, and the scale to three decimals.
void TestRevisionComparison::describeReadsLikeTheBar_data() {
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("text");
    QTest::newRow("auto") << 1.0 << QPointF(3.2 * kMm, 0) << false
                          << QStringLiteral("已自动对齐（偏移 3.2 mm，比例 1.000）");
    // An offset of (3, 4) mm is reported as its length, 5.0 mm, and 1.4142 rounds to 1.414.
    QTest::newRow("diagonal") << 1.4142 << QPointF(3 * kMm, 4 * kMm) << false
                              << QStringLiteral("已自动对齐（偏移 5.0 mm，比例 1.414）");
    QTest::newRow("manual") << 0.5 << QPointF() << true
                            << QStringLiteral("已手动对齐（偏移 0.0 mm，比例 0.500）");
}

void TestRevisionComparison::describeReadsLikeTheBar() {
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    QFETCH(bool, manual);
    QFETCH(QString, text);
    // Only scale, offset and manual are set; quarterTurns and the other fields keep their default
    // values.
    CompareAlignment a;
    a.scale = scale;
    a.offset = offset;
    a.manual = manual;
    QCOMPARE(a.describe(), text);
}

// The door moved by less than its width, the deleted line, the changed
// dimension and the added note: exactly four regions, each where its edit is,
// the dimension's with its old and new text.
void TestRevisionComparison::findsTheFourEdits() {
    // The old revision is the unedited fixture, and the new one carries all four edits at once.
    auto oldDoc = sheet("old.pdf", Sheet{});
    Sheet edited;
    edited.doorMoved = edited.lineDeleted = edited.dimensionChanged = edited.noteAdded = true;
    auto newDoc = sheet("new.pdf", edited);
    QVERIFY(oldDoc && newDoc);
    // The shown (new) document comes first and the old one second.
    RevisionComparison comparison(newDoc, oldDoc);
    QVERIFY(runToEnd(comparison));
    QCOMPARE(comparison.page(0).status, Status::Changed);
    const QList<ChangedRegion> regions = comparison.regions();
    // Built only to print every region's rectangle and texts when one of the checks below fails.
    QStringList listing;
    for (const ChangedRegion& r : regions)
        listing << QStringLiteral("(%1,%2 %3x%4 '%5'->'%6')")
                       .arg(r.rect.x())
                       .arg(r.rect.y())
                       .arg(r.rect.width())
                       .arg(r.rect.height())
                       .arg(r.oldText, r.newText);
    QVERIFY2(regions.size() == 4, qPrintable(listing.join(QLatin1Char(' '))));
    const QList<QRectF> areas{RevisionFixtures::doorArea(), RevisionFixtures::deletedLineArea(),
                              RevisionFixtures::dimensionArea(), RevisionFixtures::noteArea()};
    // Each edit's area must meet exactly one region, so an edit can be neither missed nor split
    // into two regions.
    for (const QRectF& area : areas) {
        const auto hits = std::count_if(regions.cbegin(), regions.cend(),
                                        [&](const ChangedRegion& r) { return meets(r.rect, area); });
        QVERIFY2(hits == 1, qPrintable(listing.join(QLatin1Char(' '))));
    }
    for (const ChangedRegion& r : regions) {
        QCOMPARE(r.page, 0);
        // Each region is no bigger than its edit and the merge gap around it.
        QVERIFY2(r.rect.width() < 420 && r.rect.height() < 60, qPrintable(listing.join(QLatin1Char(' '))));
        // The dimension region carries both texts; the note region has only new text because the
        // old sheet has no note.
        if (meets(r.rect, RevisionFixtures::dimensionArea())) {
            QCOMPARE(r.oldText, QStringLiteral("3600"));
            QCOMPARE(r.newText, QStringLiteral("3650"));
            QVERIFY(r.textChanged);
        } else if (meets(r.rect, RevisionFixtures::noteArea())) {
            QCOMPARE(r.oldText, QString());
            QCOMPARE(r.newText, QStringLiteral("NOTE: FIRE DOOR"));
            QVERIFY(r.textChanged);
        } else {
            // The door and the deleted line change ink only, so no text change is reported for
            // them.
            QVERIFY(!r.textChanged);
        }
    }
    // Top to bottom.
    for (qsizetype i = 1; i < regions.size(); ++i)
        QVERIFY(regions[i - 1].rect.top() <= regions[i].rect.top());
    // Both sheets share the same page size and position, so the automatic alignment must come out
    // as the identity: scale 1 and an offset under 0.01 points.
    QCOMPARE(comparison.page(0).alignment.scale, 1.0);
    QVERIFY(QLineF(comparison.page(0).alignment.offset, QPointF()).length() < 0.01);
}

// A text change that moves no ink at all (invisible text, as an OCR layer
// has): one region where the words differ, with both texts.
// A door moved by less than its width leaves a strip of change at each end;
// however far apart the strips are, the reviewer sees one change.
void TestRevisionComparison::movedShapeIsOneChange_data() {
    // Door widths in points, with and without a wall; each row name says how far apart the two
    // strips left by the move lie.
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("againstWall");
    QTest::newRow("narrow: ends within the merge gap") << 20.0 << false;
    QTest::newRow("ends 50 pt apart") << 60.0 << false;
    QTest::newRow("ends 110 pt apart") << 120.0 << false;
    // Moved along its wall: 30 pt between the ends, and both revisions' door
    // is drawn into the wall.
    QTest::newRow("against a wall, moved along it") << 60.0 << true;
    QTest::newRow("against a wall, narrow") << 20.0 << true;
}

void TestRevisionComparison::movedShapeIsOneChange() {
    QFETCH(double, width);
    QFETCH(bool, againstWall);
    Sheet before;
    before.doorWidth = width;
    before.doorAgainstWall = againstWall;
    Sheet after = before;
    after.doorMoved = true;
    auto oldDoc = sheet("old.pdf", before);
    auto newDoc = sheet("new.pdf", after);
    QVERIFY(oldDoc && newDoc);
    RevisionComparison comparison(newDoc, oldDoc);
    QVERIFY(runToEnd(comparison));
    const QList<ChangedRegion> regions = comparison.regions();
    QCOMPARE(regions.size(), 1);
    // doorArea takes the same width and wall flag, so the expected area follows the door as drawn
    // in that row.
    const QRectF door = RevisionFixtures::doorArea(width, againstWall);
    QVERIFY(meets(regions.first().rect, door));
    // It spans the door, both ends.
    QVERIFY2(regions.first().rect.width() >= door.width() - 4 || regions.first().rect.height() >= door.height() - 4,
             qPrintable(QStringLiteral("%1 x %2").arg(regions.first().rect.width()).arg(regions.first().rect.height())));
}

// The dimension is drawn invisibly in both revisions, so only its text differs between them.
void TestRevisionComparison::textChangeWithoutInk() {
    Sheet before;
    before.dimensionInvisible = true;
    Sheet after = before;
    after.dimensionChanged = true;
    auto oldDoc = sheet("hidden-old.pdf", before);
    auto newDoc = sheet("hidden-new.pdf", after);
    QVERIFY(oldDoc && newDoc);
    RevisionComparison comparison(newDoc, oldDoc);
    QVERIFY(runToEnd(comparison));
    QCOMPARE(comparison.page(0).status, Status::Changed);
    // Exact ink agreement shows the rendered pages did not differ, so the single region below can
    // only come from comparing text.
    QCOMPARE(comparison.page(0).inkAgreement, 1.0);
    const QList<ChangedRegion> regions = comparison.regions();
    QCOMPARE(regions.size(), 1);
    QVERIFY(meets(regions[0].rect, RevisionFixtures::dimensionArea()));
    QCOMPARE(regions[0].oldText, QStringLiteral("3600"));
    QCOMPARE(regions[0].newText, QStringLiteral("3650"));
    QVERIFY(regions[0].textChanged);
}

// Each row describes the replot and the alignment expected to map it back onto the original; the
// expected offset is the replot's shift with its sign reversed.
void TestRevisionComparison::alignsAReplot_data() {
    QTest::addColumn<Sheet>("replot");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<int>("turns");
    Sheet shifted;
    shifted.shift = QPointF(5 * kMm, 0);
    QTest::newRow("5 mm to the right") << shifted << 1.0 << QPointF(-5 * kMm, 0) << 0;
    Sheet down;
    down.shift = QPointF(3 * kMm, 4 * kMm);
    QTest::newRow("5 mm down and right") << down << 1.0 << QPointF(-3 * kMm, -4 * kMm) << 0;
    Sheet a1;
    // An A1 sheet drawn at 2384 / 3370 of the original's size, so the scale back up is 3370 / 2384
    // ≈ 1.4136.
    a1.pageSize = RevisionFixtures::kA1Landscape;
    a1.scale = 2384.0 / 3370.0;
    QTest::newRow("A1 instead of A0") << a1 << 3370.0 / 2384.0 << QPointF(0, 0) << 0;
    Sheet a1Shifted = a1;
    a1Shifted.shift = QPointF(0, 5 * kMm);
    // A 5 mm shift on the A1 sheet is 14.17 × 1.4136 ≈ 20.0 points once scaled back up to A0.
    QTest::newRow("A1, 5 mm down") << a1Shifted << 3370.0 / 2384.0 << QPointF(0, -5 * kMm * 3370.0 / 2384.0)
                                   << 0;
    // Old page space (portrait, 2384 wide) (x, y) shows at (3370 - y, x).
    Sheet portrait;
    portrait.rotate = 90;
    // One quarter turn with offset (3370, 0): old (0, 0) shows at (3370, 0), matching the mapping
    // stated above.
    QTest::newRow("portrait page turned by /Rotate 90") << portrait << 1.0 << QPointF(3370, 0) << 1;
}

// The shown sheet is the A0 original, the other one its replot: aligned
// automatically, no change anywhere.
void TestRevisionComparison::alignsAReplot() {
    QFETCH(Sheet, replot);
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    QFETCH(int, turns);
    auto shown = sheet("original.pdf", Sheet{});
    auto other = sheet("replot.pdf", replot);
    QVERIFY(shown && other);
    // Original shown and replot other, so the alignment maps the other document's page space onto
    // the shown page's, as in fromPointPairs.
    RevisionComparison comparison(shown, other);
    QVERIFY(runToEnd(comparison));
    const PageComparison& page = comparison.page(0);
    QStringList listing;
    for (const ChangedRegion& r : page.regions)
        listing << QStringLiteral("(%1,%2 %3x%4)")
                       .arg(r.rect.x())
                       .arg(r.rect.y())
                       .arg(r.rect.width())
                       .arg(r.rect.height());
    // When the page is not Same, the message shows the alignment's description and every region
    // found.
    QVERIFY2(page.status == Status::Same, qPrintable(page.alignment.describe() + ' ' + listing.join(' ')));
    const QString found = QStringLiteral("scale %1 offset %2, %3")
                              .arg(page.alignment.scale, 0, 'f', 5)
                              .arg(page.alignment.offset.x(), 0, 'f', 2)
                              .arg(page.alignment.offset.y(), 0, 'f', 2);
    // Tolerance of 5e-4 on the scale, far tighter than the 0.41 gap between 1 and 1.4136 that the
    // A1 rows must resolve.
    QVERIFY2(std::abs(page.alignment.scale - scale) < 5e-4, qPrintable(found));
    // Within two comparison pixels (0.25 mm each), which the difference's
    // one-pixel tolerance and whole-pixel shift search absorb.
    QVERIFY2(QLineF(page.alignment.offset, offset).length() < 0.5 * kMm, qPrintable(found));
    QCOMPARE(page.alignment.quarterTurns, turns);
    QVERIFY(!page.alignment.manual);
    // Ink agreement above 0.95 shows the replot really lines up after alignment, not merely that
    // no region survived.
    QVERIFY(page.inkAgreement > 0.95);
}

void TestRevisionComparison::manualAlignmentIsUsed() {
    auto shown = sheet("original.pdf", Sheet{});
    Sheet shifted;
    shifted.shift = QPointF(20 * kMm, 10 * kMm);
    auto other = sheet("shifted.pdf", shifted);
    QVERIFY(shown && other);
    // The automatic pass is run to its end first, so the manual alignment below replaces a
    // finished result.
    RevisionComparison comparison(shown, other);
    QVERIFY(runToEnd(comparison));
    // Two points of the frame's corners, as a user would pick them.
    const auto manual = CompareAlignment::fromPointPairs(QPointF(40, 40), QPointF(3330, 2344),
                                                         QPointF(40 + 20 * kMm, 40 + 10 * kMm),
                                                         QPointF(3330 + 20 * kMm, 2344 + 10 * kMm));
    // The other sheet's corners lie 20 mm right and 10 mm down of the shown ones, so the solved
    // alignment must exist, at scale 1 with offset (-20, -10) mm.
    QVERIFY(manual);
    // The spies are attached after the first run, so they count only the rerun.
    QSignalSpy compared(&comparison, &RevisionComparison::pageCompared);
    QSignalSpy finished(&comparison, &RevisionComparison::finished);
    // Setting the alignment at once returns the page to Pending and the comparison to unfinished,
    // before any work is done.
    comparison.setManualAlignment(0, *manual);
    QCOMPARE(comparison.page(0).status, Status::Pending);
    QVERIFY(!comparison.isFinished());
    QVERIFY(finished.wait(kTimeout));
    // Exactly one page comparison follows the manual alignment.
    QCOMPARE(compared.count(), 1);
    QCOMPARE(comparison.page(0).status, Status::Same);
    QVERIFY(comparison.page(0).alignment.manual);
    // The page keeps the picked offset to within 0.3 mm instead of an automatically found one.
    QVERIFY(QLineF(comparison.page(0).alignment.offset, manual->offset).length() < 0.3 * kMm);
}

// Comparing a document with itself, and with a second load of the same file, must both report no
// change.
void TestRevisionComparison::identicalFilesShowNoChange_data() {
    QTest::addColumn<bool>("sameObject");
    QTest::newRow("one document twice") << true;
    QTest::newRow("the file opened twice") << false;
}

void TestRevisionComparison::identicalFilesShowNoChange() {
    QFETCH(bool, sameObject);
    Sheet s;
    s.noteAdded = true;
    // A three-page file with the note, written once and used for both sides.
    auto shown = sheet("three.pdf", s, 3);
    auto other = sameObject ? shown : load("three.pdf");
    QVERIFY(shown && other);
    RevisionComparison comparison(shown, other);
    QSignalSpy progress(&comparison, &RevisionComparison::progress);
    // Page 2, the third page, is compared first; the remaining pages still follow, as pagesDone
    // reaching 3 shows.
    comparison.setFirstPage(2);
    QSignalSpy compared(&comparison, &RevisionComparison::pageCompared);
    QVERIFY(runToEnd(comparison));
    QCOMPARE(comparison.pageCount(), 3);
    QCOMPARE(comparison.pagesDone(), 3);
    QVERIFY(comparison.isFinished());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(comparison.page(i).status, Status::Same);
        QVERIFY(comparison.page(i).inkAgreement > 0.999);
    }
    QVERIFY(comparison.regions().isEmpty());
    QCOMPARE(compared.count(), 3);
    QCOMPARE(compared.first().first().toInt(), 2); // the first page asked for
    // Both arguments of the last progress signal are 3 once every page is done.
    QCOMPARE(progress.last().at(0).toInt(), 3);
    QCOMPARE(progress.last().at(1).toInt(), 3);
}

// The shown document has one page more or one page fewer than the other.
void TestRevisionComparison::differentPageCounts_data() {
    QTest::addColumn<int>("shownPages");
    QTest::addColumn<int>("otherPages");
    QTest::newRow("a page added") << 3 << 2;
    QTest::newRow("a page removed") << 2 << 3;
}

void TestRevisionComparison::differentPageCounts() {
    QFETCH(int, shownPages);
    QFETCH(int, otherPages);
    auto shown = sheet("shown.pdf", Sheet{}, shownPages);
    auto other = sheet("other.pdf", Sheet{}, otherPages);
    QVERIFY(shown && other);
    RevisionComparison comparison(shown, other);
    QVERIFY(runToEnd(comparison));
    // The comparison spans the larger count: the two shared pages are compared, and the extra page
    // only gets a status naming the side that has it.
    QCOMPARE(comparison.pageCount(), 3);
    QCOMPARE(comparison.page(0).status, Status::Same);
    QCOMPARE(comparison.page(1).status, Status::Same);
    QCOMPARE(comparison.page(2).status, shownPages > otherPages ? Status::OnlyInShown : Status::OnlyInOther);
    // A page present on only one side contributes no regions.
    QVERIFY(comparison.regions().isEmpty());
}

void TestRevisionComparison::damagedPageFails_data() {
    QTest::addColumn<bool>("truncatedInPlace");
    QTest::newRow("the other file intact") << false;
    QTest::newRow("the other file truncated while open") << true;
}

// A second file truncated after it was opened (the engine reads lazily, so
// its pages would come out half read): its pages are Failed, nothing crashes
// and no change is invented. The intact file is the control.
void TestRevisionComparison::damagedPageFails() {
    QFETCH(bool, truncatedInPlace);
    Sheet s;
    auto shown = sheet("good.pdf", s, 2);
    // Written and loaded separately from the shown file, so it can be cut on disk after the
    // document is open.
    QVERIFY(RevisionFixtures::writeSheet(path("other.pdf"), s, 2));
    auto other = load("other.pdf");
    QVERIFY(shown && other);
    // The page count is read before truncation, so the open document still reports two pages.
    QCOMPARE(other->pageCount(), 2);
    if (truncatedInPlace) {
        QFile file(path("other.pdf"));
        // Halves the file on disk under the open document.
        QVERIFY(file.resize(file.size() / 2));
    }
    RevisionComparison comparison(shown, other);
    QVERIFY(runToEnd(comparison));
    QVERIFY(comparison.isFinished());
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(comparison.page(i).status, truncatedInPlace ? Status::Failed : Status::Same);
        // Failed and Same pages alike report no regions, so damage never shows up as a change.
        QVERIFY(comparison.page(i).regions.isEmpty());
    }
}

// Cancelled while a page is being compared: not one signal afterwards, and
// the workers come to rest.
void TestRevisionComparison::cancelStopsEverySignal() {
    Sheet edited;
    edited.noteAdded = true;
    // Six pages each side with a note on every shown page, so every page has work and the run
    // outlasts the first page.
    auto shown = sheet("many-new.pdf", edited, 6);
    auto other = sheet("many-old.pdf", Sheet{}, 6);
    QVERIFY(shown && other);
    RevisionComparison comparison(shown, other);
    QSignalSpy compared(&comparison, &RevisionComparison::pageCompared);
    QSignalSpy progress(&comparison, &RevisionComparison::progress);
    QSignalSpy finished(&comparison, &RevisionComparison::finished);
    comparison.start();
    // Wait for one finished page, then for the workers to be busy with the next, so cancel() lands
    // in the middle of a page.
    QTRY_VERIFY_WITH_TIMEOUT(compared.count() >= 1, kTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine.renderWork().isBusy(), kTimeout); // the next page runs
    comparison.cancel();
    // Counts taken immediately after cancel(); neither may grow afterwards.
    const int pagesSeen = int(compared.count()), progressSeen = int(progress.count());
    QVERIFY(comparison.isCancelled());
    QVERIFY(!comparison.isFinished());
    // Wait until the interrupted page's work ends before checking that its result reached nobody.
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine.renderWork().isBusy(), kTimeout);
    QTest::qWait(100); // any delivery in flight has arrived by now
    QCOMPARE(compared.count(), pagesSeen);
    QCOMPARE(progress.count(), progressSeen);
    QCOMPARE(finished.count(), 0);
    // Fewer pages were done than exist, so the cancel really cut the run short.
    QVERIFY(comparison.pagesDone() < comparison.pageCount());
}

// The page's automatic comparison is still running when a manual alignment
// comes: its result is stale and dropped, the page is compared once more.
void TestRevisionComparison::manualAlignmentWhileThePageRuns() {
    auto shown = sheet("original.pdf", Sheet{});
    Sheet shifted;
    shifted.shift = QPointF(20 * kMm, 10 * kMm);
    auto other = sheet("shifted.pdf", shifted);
    QVERIFY(shown && other);
    RevisionComparison comparison(shown, other);
    QSignalSpy compared(&comparison, &RevisionComparison::pageCompared);
    QSignalSpy finished(&comparison, &RevisionComparison::finished);
    comparison.start();
    // Busy workers mean the automatic pass on the only page is under way.
    QTRY_VERIFY_WITH_TIMEOUT(m_engine.renderWork().isBusy(), kTimeout);
    CompareAlignment manual;
    // Offset (-20, -10) mm undoes the other sheet's shift of 20 mm right and 10 mm down; the
    // remaining fields keep their defaults.
    manual.offset = QPointF(-20 * kMm, -10 * kMm);
    // Normally the automatic result is still on its way here; should it have
    // been applied already, it was current then, and the page runs again.
    const qsizetype before = compared.count();
    // Cleared so that only the finish following the manual alignment is counted.
    finished.clear();
    comparison.setManualAlignment(0, manual);
    QVERIFY(finished.wait(kTimeout));
    // Let the workers settle and any queued delivery arrive before counting.
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine.renderWork().isBusy(), kTimeout);
    QTest::qWait(50);
    // Exactly one more pageCompared: the stale automatic result was dropped and only the rerun was
    // delivered.
    QCOMPARE(compared.count(), before + 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(comparison.page(0).status, Status::Same);
    QVERIFY(comparison.page(0).alignment.manual);
}

// The comparison goes away mid-page (its window closed): the workers finish
// or drop what they hold, nothing is delivered to it.
void TestRevisionComparison::destroyedWhileRunning() {
    auto shown = sheet("many-new.pdf", Sheet{}, 3);
    auto other = sheet("many-old.pdf", Sheet{}, 3);
    QVERIFY(shown && other);
    // Held by unique_ptr so it can be destroyed at a chosen moment.
    auto comparison = std::make_unique<RevisionComparison>(shown, other);
    comparison->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_engine.renderWork().isBusy(), kTimeout);
    // Destroyed while the workers are busy on one of its pages.
    comparison.reset();
    QTRY_VERIFY_WITH_TIMEOUT(!m_engine.renderWork().isBusy(), kTimeout);
    // The engine still serves a comparison afterwards.
    RevisionComparison again(shown, other);
    // A fresh comparison on the same documents and engine still completes all three pages.
    QVERIFY(runToEnd(again));
    QCOMPARE(again.pagesDone(), 3);
}

// With a display-list source (the view's, in the window) every page of both
// revisions is taken from it, on the render threads.
void TestRevisionComparison::listsComeFromTheSourceGiven() {
    Sheet edited;
    edited.noteAdded = true;
    auto shown = sheet("source-new.pdf", edited, 2);
    auto other = sheet("source-old.pdf", Sheet{}, 2);
    QVERIFY(shown && other);
    // Atomic counters because the source is called from worker threads.
    std::atomic<int> fromShown{0}, fromOther{0}, onMain{0};
    QThread* mainThread = QThread::currentThread();
    RevisionComparison comparison(shown, other);
    // The source counts each call per document, and any call made on the main thread, then builds
    // the list itself.
    comparison.setDisplayListSource(
        [&, shownDoc = shown.get()](const std::shared_ptr<PdfDocument>& doc, int page, PdfCookie* cookie) {
            ++(doc.get() == shownDoc ? fromShown : fromOther);
            onMain += QThread::currentThread() == mainThread;
            return doc->buildDisplayList(page, cookie);
        });
    QVERIFY(runToEnd(comparison));
    // Each side has two pages, so every page of both revisions went through the source once.
    QCOMPARE(fromShown.load(), 2);
    QCOMPARE(fromOther.load(), 2);
    QCOMPARE(onMain.load(), 0);
    QCOMPARE(comparison.page(0).status, Status::Changed);
    // regions() gathers the regions of every page; two are expected across the two noted pages.
    QCOMPARE(comparison.regions().size(), 2);
}

// A page of 20,000 × 20,000 points (the engine clamps it to 14,400): compared
// on a coarser grid within the pixel cap, its change still found.
void TestRevisionComparison::hugePageIsCoarsened() {
    // Writes a one-page file by hand: a 20-point-wide frame, plus a 4000-point line at y = 10000
    // on the edited copy.
    const auto write = [&](const QString& name, bool edited) {
        RawPdfWriter pdf;
        // The catalog and page tree numbers are reserved first because the page must name its
        // parent before the tree object is written.
        const int catalog = pdf.reserve();
        const int pagesNode = pdf.reserve();
        QByteArray content = "0 0 0 RG 20 w 500 500 19000 19000 re S\n";
        if (edited)
            content += "10000 10000 m 14000 10000 l S\n";
        const int stream = pdf.addStream(content);
        const int page =
            pdf.addObject("<< /Type /Page /Parent " + RawPdfSyntax::ref(pagesNode) +
                          " /MediaBox [0 0 20000 20000] /Contents " + RawPdfSyntax::ref(stream) + " >>");
        pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + RawPdfSyntax::ref(page) + "] /Count 1 >>");
        pdf.setObject(catalog, "<< /Type /Catalog /Pages " + RawPdfSyntax::ref(pagesNode) + " >>");
        return pdf.save(path(name), catalog);
    };
    QVERIFY(write("huge-old.pdf", false));
    QVERIFY(write("huge-new.pdf", true));
    auto shown = load("huge-new.pdf");
    auto other = load("huge-old.pdf");
    QVERIFY(shown && other);
    RevisionComparison comparison(shown, other);
    QVERIFY(runToEnd(comparison));
    const PageComparison& page = comparison.page(0);
    QCOMPARE(page.status, Status::Changed);
    // The page was compared at a coarser grid than the standard millimetres per pixel.
    QVERIFY(page.millimetresPerPixel > CompareSettings::kMillimetresPerPixel);
    // The crop box is read from the loaded page instead of using the 20,000 written, so the
    // engine's clamping is reflected.
    const QSizeF size = shown->page(0)->boundsForBox(PdfDisplayBox::Crop).size();
    // Pixels per point is the inverse of how many points one pixel covers, which is millimetres
    // per pixel times points per millimetre.
    const double pixelsPerPoint = 1.0 / (page.millimetresPerPixel * kMm);
    // Each side's length in pixels, rounded up, multiplied together; the product must stay within
    // the pixel cap.
    const double gridPixels =
        std::ceil(size.width() * pixelsPerPoint) * std::ceil(size.height() * pixelsPerPoint);
    QVERIFY2(gridPixels <= double(CompareSettings::kMaximumPixels), qPrintable(QString::number(gridPixels)));
    // Still exactly one region: the added line.
    QCOMPARE(page.regions.size(), 1);
}

QTEST_GUILESS_MAIN(TestRevisionComparison)
#include "tst_revision_comparison.moc"
