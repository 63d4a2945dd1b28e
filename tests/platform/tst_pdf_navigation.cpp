/*
 * Checks how PdfDocument reads a PDF's outline and page labels through PdfEngine, and how
 * PdfPageLabels formats numbers and maps label text back to page indices. initTestCase writes one
 * outlined six-page set into the temporary directory and loads it into m_set. The outline,
 * destination, label and lookup tests then only read m_set. The hostile, absurd and plain cases
 * each write and load their own file with the fixture writers. Those cases check that reading
 * stays within the PdfOutline and PdfPageLabels limits, finishes within five seconds, and keeps
 * every entry that can still be used.
 */
#include "NavigationFixtures.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace NavigationFixtures;

// The outline and page labels as the engine adapter reads them from the file.
class TstPdfNavigation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outlineAsTheFileGivesIt();
    void outlineDestinations_data();
    void outlineDestinations();
    void hostileOutlinesAreBounded_data();
    void hostileOutlinesAreBounded();
    void absurdEntriesKeepTheRest();
    void noOutlineNoLabels();
    void pageLabelsFromTheFile();
    void numberStyles_data();
    void numberStyles();
    void labelRangesSanitised();
    void hostileLabelTreeIsBounded();
    void pageForLabel();

private:
    // Only the document is kept from the load result, so a failed load gives a null pointer, which
    // each caller checks with QVERIFY.
    std::shared_ptr<PdfDocument> load(const QString& path) { return PdfDocument::load(m_engine, path).document; }

    // Declared before m_set, so by the language's member order it is destroyed after the shared
    // set document.
    PdfEngine m_engine;
    // Holds every file the tests write; QTemporaryDir removes it and its contents when the test
    // object is destroyed.
    QTemporaryDir m_dir;
    // Loaded once by initTestCase and never replaced; every test that reads it depends on that
    // setup having passed.
    std::shared_ptr<PdfDocument> m_set;
};

void TstPdfNavigation::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath("set.pdf");
    QVERIFY(writeOutlinedSet(path));
    m_set = load(path);
    QVERIFY(m_set);
    // Six pages, matching the six labels that pageLabelsFromTheFile expects.
    QCOMPARE(m_set->pageCount(), 6);
}

void TstPdfNavigation::outlineAsTheFileGivesIt() {
    const PdfOutline outline = m_set->outline();
    QVERIFY(!outline.truncated);
    QCOMPARE(outline.entries.size(), 7);
    const QStringList titles = {"Cover", "Architecture", "A-101 Plan", "A-102 Sections",
                                QStringLiteral("结构 Structure"), "S-202 Foundations", "Notes"};
    // A parent is an index into entries, and -1 marks a top-level entry. The set nests only one
    // level, so depth is 0 for top-level entries and 1 for the rest.
    const QList<int> parents = {-1, -1, 1, 1, -1, 4, -1};
    const QList<bool> open = {false, true, false, false, false, false, false};
    // Entries come as one flat list in file order: each child follows its parent, as index 2
    // follows index 1.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(outline.entries.at(i).title, titles.at(i)); // UTF-16 decoded, controls dropped
        QCOMPARE(outline.entries.at(i).parent, parents.at(i));
        QCOMPARE(outline.entries.at(i).depth, parents.at(i) < 0 ? 0 : 1);
        QCOMPARE(outline.entries.at(i).open, open.at(i));
    }
}

void TstPdfNavigation::outlineDestinations_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("top"); // page-space y; -1: the destination names the page only
    QTest::newRow("fit") << 0 << 0 << -1.0;
    QTest::newRow("explicit point") << 1 << 2 << kArchitectureTop;
    QTest::newRow("named destination") << 3 << 3 << kSectionsTop;
    QTest::newRow("GoTo action") << 4 << 4 << -1.0;
    QTest::newRow("nested") << 5 << 5 << -1.0;
    // An entry with no destination still appears, with page -1; outlineDestinations expects Broken
    // for it because kind follows the sign of the page.
    QTest::newRow("no destination") << 6 << -1 << -1.0;
}

void TstPdfNavigation::outlineDestinations() {
    QFETCH(int, entry);
    QFETCH(int, page);
    QFETCH(double, top);
    const PdfLink target = m_set->outline().entries.at(entry).target;
    QCOMPARE(target.targetPage, page);
    QCOMPARE(target.kind, page >= 0 ? PdfLink::Kind::Page : PdfLink::Kind::Broken);
    // Rows with top -1 check only the page, so a point the engine may give there is not compared.
    if (top >= 0) {
        QVERIFY(target.targetPoint.has_value());
        // Half a point of tolerance absorbs rounding when the destination is converted to page
        // space.
        QVERIFY(std::abs(target.targetPoint->y() - top) < 0.5);
    }
}

void TstPdfNavigation::hostileOutlinesAreBounded_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("truncated");
    // A cycle is read through once, giving 3 entries, and cutting it does not count as truncation.
    QTest::newRow("cycle") << int(HostileOutline::Cycle) << 0 << 3 << false;
    QTest::newRow("shared children") << int(HostileOutline::SharedKids) << 0 << 5 << false;
    // Exactly kMaximumEntries entries fit untruncated; 50 more still yield the maximum but set
    // truncated.
    QTest::newRow("100,000 entries") << int(HostileOutline::Huge) << PdfOutline::kMaximumEntries
                                     << PdfOutline::kMaximumEntries << false;
    QTest::newRow("over the budget") << int(HostileOutline::Huge) << PdfOutline::kMaximumEntries + 50
                                     << PdfOutline::kMaximumEntries << true;
    // With each level holding one child, 5,000 levels keep one entry per level up to kMaximumDepth
    // and mark the rest cut.
    QTest::newRow("nested 5,000 deep") << int(HostileOutline::Deep) << 5000 << PdfOutline::kMaximumDepth << true;
}

void TstPdfNavigation::hostileOutlinesAreBounded() {
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, entries);
    QFETCH(bool, truncated);
    // Kind and count go into the file name, so each data row writes its own file in the shared
    // directory.
    const QString path = m_dir.filePath(QStringLiteral("hostile-%1-%2.pdf").arg(kind).arg(count));
    QVERIFY(writeHostileOutline(path, HostileOutline(kind), count));
    const std::shared_ptr<PdfDocument> document = load(path);
    QVERIFY(document);
    QElapsedTimer timer;
    timer.start();
    const PdfOutline outline = document->outline();
    // Only outline() is timed; loading the file happens before the timer starts.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(outline.entries.size(), entries);
    QCOMPARE(outline.truncated, truncated);
    // Every parent index is lower than its child's, which also holds for -1, so no cycle can
    // survive in the flattened list.
    for (qsizetype i = 0; i < outline.entries.size(); ++i)
        QVERIFY(outline.entries.at(i).parent < i);
    if (HostileOutline(kind) == HostileOutline::SharedKids) {
        // Each dictionary is listed once: the shared children under the first parent only.
        QCOMPARE(outline.entries.at(1).title, QStringLiteral("Kid 1"));
        QCOMPARE(outline.entries.at(1).parent, 0);
        QCOMPARE(outline.entries.at(3).title, QStringLiteral("Parent 2"));
        QCOMPARE(outline.entries.at(3).parent, -1);
    }
}

void TstPdfNavigation::absurdEntriesKeepTheRest() {
    const QString path = m_dir.filePath("absurd.pdf");
    QVERIFY(writeHostileOutline(path, HostileOutline::Absurd));
    const std::shared_ptr<PdfDocument> document = load(path);
    QVERIFY(document);
    const PdfOutline outline = document->outline();
    QCOMPARE(outline.entries.size(), 4);
    // An overlong title is cut to exactly kMaximumTitleCharacters characters, and the entry keeps
    // its target page.
    QCOMPARE(outline.entries.at(0).title, QString(PdfOutline::kMaximumTitleCharacters, QLatin1Char('W')));
    QCOMPARE(outline.entries.at(0).target.targetPage, 1);
    // An entry whose title ends up empty is still kept, with its destination.
    QVERIFY(outline.entries.at(1).title.isEmpty());
    QCOMPARE(outline.entries.at(1).target.targetPage, 1);
    // A destination that cannot be resolved is kept as a Broken link with page -1, not dropped, so
    // later entries keep their indices.
    QCOMPARE(outline.entries.at(2).target.kind, PdfLink::Kind::Broken);
    QCOMPARE(outline.entries.at(2).target.targetPage, -1);
    QCOMPARE(outline.entries.at(3).target.kind, PdfLink::Kind::Page);
    QCOMPARE(outline.entries.at(3).target.targetPage, 1);
}

void TstPdfNavigation::noOutlineNoLabels() {
    const QString path = m_dir.filePath("plain.pdf");
    // Zero label ranges, and no outline is written.
    QVERIFY(writeHostileLabels(path, 3, 0));
    const std::shared_ptr<PdfDocument> document = load(path);
    QVERIFY(document);
    QVERIFY(!document->outline().hasOutline());
    QVERIFY(document->pageLabels().isEmpty());
}

void TstPdfNavigation::pageLabelsFromTheFile() {
    const PdfPageLabels labels = m_set->pageLabels();
    // The labels list holds one string per page, indexed by page.
    QCOMPARE(labels.labels, QStringList({"i", "ii", "A-101", "A-102", "S-201", "S-202"}));
}

void TstPdfNavigation::numberStyles_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<char>("style");
    QTest::addColumn<QString>("text");
    QTest::newRow("decimal") << qint64(101) << 'D' << "101";
    QTest::newRow("roman") << qint64(1994) << 'R' << "MCMXCIV";
    QTest::newRow("roman lower") << qint64(14) << 'r' << "xiv";
    // A value past what Roman numerals cover falls back to decimal digits, as an overlong letter
    // label does.
    QTest::newRow("roman too large") << qint64(5000) << 'R' << "5000";
    QTest::newRow("letters") << qint64(1) << 'A' << "A";
    // Letters repeat one character: 1 is A, and 28 wraps once past 26 to the second letter
    // doubled, "bb".
    QTest::newRow("letters again") << qint64(28) << 'a' << "bb";
    QTest::newRow("letters too long") << qint64(1000000) << 'A' << "1000000";
    // A value below one counts as one; an unknown style gives no number text at all.
    QTest::newRow("below one") << qint64(-7) << 'D' << "1";
    QTest::newRow("unknown style") << qint64(3) << 'Q' << "";
}

void TstPdfNavigation::numberStyles() {
    QFETCH(qint64, value);
    QFETCH(char, style);
    QFETCH(QString, text);
    QCOMPARE(PdfPageLabels::formatNumber(value, style), text);
}

void TstPdfNavigation::labelRangesSanitised() {
    // Out of order, duplicated, outside the document, starting after page 0.
    QList<PdfPageLabels::Range> ranges = {
        {3, 'D', "B-", 7}, {1, 'r', "", 1}, {1, 'D', "A-", 1}, {-4, 'D', "", 1}, {99, 'D', "", 1}};
    // Pages -4 and 99 fall outside the 5 pages and are dropped. Of the two ranges at page 1, the
    // later one ("A-") is used, giving A-1 and A-2 on pages 1 and 2. Page 0 comes before any kept
    // range and gets "1". Pages 3 and 4 are B-7 and B-8.
    const PdfPageLabels labels = PdfPageLabels::fromRanges(ranges, 5);
    QCOMPARE(labels.labels, QStringList({"1", "A-1", "A-2", "B-7", "B-8"}));
    // If the only range starts past the last page, the result has no labels at all.
    QVERIFY(PdfPageLabels::fromRanges({{7, 'D', "", 1}}, 5).isEmpty());
}

void TstPdfNavigation::hostileLabelTreeIsBounded() {
    const QString path = m_dir.filePath("labels.pdf");
    // 20 pages, but 500 more ranges than kMaximumRanges.
    QVERIFY(writeHostileLabels(path, 20, PdfPageLabels::kMaximumRanges + 500));
    const std::shared_ptr<PdfDocument> document = load(path);
    QVERIFY(document);
    QElapsedTimer timer;
    timer.start();
    const PdfPageLabels labels = document->pageLabels();
    QVERIFY(timer.elapsed() < 5000);
    // Still exactly one label per page, whatever the number of ranges.
    QCOMPARE(labels.labels.size(), 20);
    // Ranges 0..19 start at -5..14 (below 1 counts as 1); styles D, R, unknown, a, none.
    QCOMPARE(labels.label(0), QStringLiteral("X0-1"));
    QCOMPARE(labels.label(1), QStringLiteral("X1-I"));
    QCOMPARE(labels.label(2), QStringLiteral("X2-"));
    QCOMPARE(labels.label(3), QStringLiteral("X3-a"));
    QCOMPARE(labels.label(4), QStringLiteral("X4-"));
    // Range i starts at i-5 with style i mod 5. Range 10 starts at 5 with style D, giving "X10-5".
    // Range 1 starts at -4, counted as 1, with style R, giving "X1-I".
    QCOMPARE(labels.label(10), QStringLiteral("X10-5"));
}

void TstPdfNavigation::pageForLabel() {
    const PdfPageLabels labels = m_set->pageLabels();
    QCOMPARE(labels.pageForLabel("A-101"), 2);
    QCOMPARE(labels.pageForLabel("s-202"), 5); // case ignored when nothing matches exactly
    QCOMPARE(labels.pageForLabel("ii"), 1);
    // Plain page numbers are not matched; only label text is.
    QCOMPARE(labels.pageForLabel("3"), -1);
    QCOMPARE(labels.pageForLabel(""), -1);
    // An exact match wins over one that differs in case.
    PdfPageLabels mixed;
    // Page 0 is labelled "a" and page 1 "A".
    mixed.labels = {"a", "A"};
    QCOMPARE(mixed.pageForLabel("A"), 1);
    QCOMPARE(mixed.pageForLabel("a"), 0);
}

QTEST_GUILESS_MAIN(TstPdfNavigation)
#include "tst_pdf_navigation.moc"
