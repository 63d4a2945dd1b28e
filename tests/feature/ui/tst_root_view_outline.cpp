/*
 * Drives a real RootViewRig window through the sidebar's 目录 tab, the thumbnails, the toolbar page
 * field and the status text. It uses two files written once into a temporary directory: an
 * outlined, labelled sheet set and a four-page plain file. Each test builds its own rig, shows it,
 * opens a file and waits until the view's navigation reports isRead before looking at outline or
 * labels; openAndRead and showOutline bundle that order. Free helpers read the tree's model by
 * title and turn the view's current page into a 0-based index. Hostile outlines are written per
 * data row and timed against limits scaled by Sanitizers::kSlowdown.
 */
#include "EventLoopPauseMeter.h"
#include "NavigationFixtures.h"
#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "Sanitizers.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFOutlineModel.h"
#include "feature/ui/PDFOutlinePane.h"
#include "feature/ui/PDFViewerToolbar.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DocumentNavigation.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace NavigationFixtures;

namespace {

// The titles of the rows under `parent`, in order.
QStringList rowTitles(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
    QStringList out;
    // Only column 0 is read, and only the direct children of `parent`, so the titles of nested
    // entries need a second call with their parent's index.
    for (int row = 0; row < model->rowCount(parent); ++row)
        out << model->index(row, 0, parent).data().toString();
    return out;
}

// The row showing `title` anywhere in the tree shown (depth first).
QModelIndex findTitle(const QAbstractItemModel* model, const QString& title, const QModelIndex& parent = {}) {
    // Each row is compared before its children are searched, so the first match in pre-order wins;
    // an invalid index comes back when no row matches.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == title)
            return index;
        const QModelIndex below = findTitle(model, title, index);
        if (below.isValid())
            return below;
    }
    return {};
}

int currentPageIndex(const RootViewRig& rig) {
    BlueprintPDFView* view = rig.model->pdfView();
    // Maps the page object back to its 0-based position, so a test that opens page 4 (1-based)
    // compares against 3.
    return view->document()->indexForPage(view->currentPage());
}

} // namespace

// The sidebar's 目录 tab (outline) and the page labels of a sheet set, over
// the real window content, engine and files.
class TestRootViewOutline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void outlineTabListsTheOutline();
    void activatingAnEntryGoesThereAndBackComesBack();
    void filterNarrowsTheTree_data();
    void filterNarrowsTheTree();
    void currentEntryFollowsTheReader();
    void withoutOutlineTheTabIsDisabled();
    void hostileOutlinesStayResponsive_data();
    void hostileOutlinesStayResponsive();
    void absurdEntriesAreShownAndHarmless();
    void tabsTreeItemsAndFilterAreNamed();
    void thumbnailsShowPageLabels();
    void pageFieldTakesALabel_data();
    void pageFieldTakesALabel();
    void statusNamesTheLabelledPage();

private:
    // Opens `path` and waits for its outline and labels.
    bool openAndRead(RootViewRig& rig, const QString& path) {
        if (!rig.open(path))
            return false;
        // qWaitFor keeps the event loop running while it polls, so loading can finish during the
        // wait; it gives up after 10 seconds.
        return QTest::qWaitFor([&] { return rig.model->pdfView()->navigation()->isRead(); }, 10000);
    }

    // Shows the rig, opens `path`, chooses the outline tab and waits for its
    // tree; nullptr when any of it fails.
    PDFOutlineTree* showOutline(RootViewRig& rig, const QString& path) {
        // The rig is shown before the file is opened, so the tree can become visible once its tab
        // is chosen.
        if (!rig.show() || !openAndRead(rig, path))
            return nullptr;
        PDFDocumentArea* area = rig.root->documentArea();
        area->sidebar()->setCurrentIndex(PDFDocumentArea::kOutlineTab);
        PDFOutlineTree* tree = area->outline()->tree();
        // A nullptr lets the caller's QVERIFY(tree) fail the test instead of dereferencing a tree
        // that never appeared within 5 seconds.
        return QTest::qWaitFor([tree] { return tree->isVisible(); }, 5000) ? tree : nullptr;
    }

    // Holds every fixture file for the whole run, including the hostile and absurd files written
    // by single tests.
    QTemporaryDir m_dir;
    QString m_set;
    QString m_plain;
};

void TestRootViewOutline::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_set = m_dir.filePath(QStringLiteral("set.pdf"));
    // The sheet set whose titles, destinations, open states and page labels the tests below
    // compare against.
    QVERIFY(writeOutlinedSet(m_set));
    m_plain = m_dir.filePath(QStringLiteral("plain.pdf"));
    // Four text pages with no outline and no labels, which the tests treat as the file without
    // outline.
    QVERIFY(PdfFixtures::writeTextPages(m_plain, 4));
}

void TestRootViewOutline::outlineTabListsTheOutline() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    PDFDocumentArea* area = rig.root->documentArea();
    QTabWidget* sidebar = area->sidebar();
    // Opening a file leaves the thumbnails tab current, even though the outline tab is enabled.
    QCOMPARE(sidebar->currentIndex(), PDFDocumentArea::kThumbnailsTab);
    QCOMPARE(sidebar->tabText(0), QStringLiteral("缩略图"));
    QCOMPARE(sidebar->tabText(1), QStringLiteral("目录"));
    QVERIFY(sidebar->isTabEnabled(PDFDocumentArea::kOutlineTab));
    // An empty tool tip, unlike the one a file without outline gets.
    QVERIFY(sidebar->tabToolTip(PDFDocumentArea::kOutlineTab).isEmpty());

    sidebar->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    PDFOutlineTree* tree = area->outline()->tree();
    QTRY_VERIFY(tree->isVisible());
    const QAbstractItemModel* model = tree->model();
    QCOMPARE(rowTitles(model),
             QStringList({"Cover", "Architecture", QStringLiteral("结构 Structure"), "Notes"}));
    // Row 1 is Architecture, per the first-level order checked just above.
    const QModelIndex architecture = model->index(1, 0);
    QCOMPARE(rowTitles(model, architecture), QStringList({"A-101 Plan", "A-102 Sections"}));
    // The file marks Architecture open and Structure closed.
    QVERIFY(tree->isExpanded(architecture));
    QVERIFY(!tree->isExpanded(model->index(2, 0)));
    // The note appears only when a filter leaves nothing or the outline was cut short; neither
    // holds here.
    QVERIFY(!area->outline()->note()->isVisible());
}

void TestRootViewOutline::activatingAnEntryGoesThereAndBackComesBack() {
    RootViewRig rig;
    PDFOutlineTree* tree = showOutline(rig, m_set);
    QVERIFY(tree);
    BlueprintPDFView* view = rig.model->pdfView();

    // A click on a named destination: its page, the destination's point at the top.
    const QModelIndex sections = findTitle(tree->model(), "A-102 Sections");
    QVERIFY(sections.isValid());
    // The click goes to the centre of the row's visual rect, which is valid only because
    // Architecture is expanded and its child is laid out.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(sections).center());
    QTRY_COMPARE(currentPageIndex(rig), 3);
    const PdfPage* page = view->currentPage();
    // Mapping the view's top-left unit rect into page space gives the page coordinate at the top
    // of the view, which must lie within 2 units of kSectionsTop.
    const QRectF shown = view->convertRectToPage(QRectF(QPointF(0, 0), QSizeF(1, 1)), page);
    QVERIFY2(std::abs(shown.top() - kSectionsTop) < 2, qPrintable(QString::number(shown.top())));
    // The jump left a back step in the history.
    QVERIFY(rig.model->canGoBack());

    // Return on an entry reached with the arrow keys.
    tree->setFocus();
    tree->setCurrentIndex(findTitle(tree->model(), "Cover"));
    QTest::keyClick(tree, Qt::Key_Down);
    // Down from Cover reaches the next first-level row, Architecture.
    QCOMPARE(tree->currentIndex().data().toString(), QStringLiteral("Architecture"));
    QTest::keyClick(tree, Qt::Key_Return);
    // Architecture leads to index 2, the third page.
    QTRY_COMPARE(currentPageIndex(rig), 2);

    // 视图 › 返回 comes back, one step at a time.
    rig.model->goBack();
    // Steps come back newest first: from index 2 to 3, then to 0 where the test began, after which
    // no step is left.
    QTRY_COMPARE(currentPageIndex(rig), 3);
    rig.model->goBack();
    QTRY_COMPARE(currentPageIndex(rig), 0);
    QVERIFY(!rig.model->canGoBack());

    // An entry without destination goes nowhere.
    const QModelIndex notes = findTitle(tree->model(), "Notes");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(notes).center());
    QCOMPARE(currentPageIndex(rig), 0);
    // An entry without destination neither moves the page nor adds a back step.
    QVERIFY(!rig.model->canGoBack());
}

void TestRootViewOutline::filterNarrowsTheTree_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("firstLevel");
    QTest::addColumn<QString>("shownBelow"); // an entry one level down that is shown, or empty
    // Matching ignores case: "a-10" hits A-101 and A-102, both under Architecture, so only
    // Architecture stays on the first level.
    QTest::newRow("sheet prefix, other case") << "a-10" << QStringList({"Architecture"}) << "A-102 Sections";
    // A match in the middle of a title counts.
    QTest::newRow("inside a title") << "ructure" << QStringList({QStringLiteral("结构 Structure")}) << "";
    QTest::newRow("nested match keeps its parent") << "foundation" << QStringList({QStringLiteral("结构 Structure")})
                                                   << "S-202 Foundations";
    QTest::newRow("Chinese") << QStringLiteral("结构") << QStringList({QStringLiteral("结构 Structure")}) << "";
    // No match empties the tree; the test then expects the note to show.
    QTest::newRow("nothing") << "zzz" << QStringList() << "";
}

void TestRootViewOutline::filterNarrowsTheTree() {
    QFETCH(QString, filter);
    QFETCH(QStringList, firstLevel);
    QFETCH(QString, shownBelow);
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    PDFOutlinePane* pane = rig.root->documentArea()->outline();
    rig.root->documentArea()->sidebar()->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    QTRY_VERIFY(pane->filterField()->isVisible());
    QCOMPARE(pane->filterField()->placeholderText(), QStringLiteral("筛选目录"));
    // Typed key by key (QTest types Latin-1 only; other text is put in as an input method would).
    if (filter.toLatin1() == filter.toUtf8())
        QTest::keyClicks(pane->filterField(), filter);
    else
        pane->filterField()->insert(filter);
    const QAbstractItemModel* model = pane->tree()->model();
    // Compared without waiting: the tree is expected to be narrowed as soon as the text has
    // changed.
    QCOMPARE(rowTitles(model), firstLevel);
    if (!shownBelow.isEmpty()) {
        const QModelIndex below = findTitle(model, shownBelow);
        QVERIFY(below.isValid());
        // The expanded parent shows the nested match is on screen, not only in the model.
        QVERIFY(pane->tree()->isExpanded(below.parent()));
    }
    // The note is visible exactly when nothing matched.
    QCOMPARE(pane->note()->isVisible(), firstLevel.isEmpty());
    // Clearing the filter shows everything again.
    pane->filterField()->clear();
    // All four first-level entries of the set are back.
    QCOMPARE(model->rowCount(), 4);
}

void TestRootViewOutline::currentEntryFollowsTheReader() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    PDFOutlinePane* pane = rig.root->documentArea()->outline();
    rig.root->documentArea()->sidebar()->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    PDFOutlineTree* tree = pane->tree();
    // On open the reader is on page 1, which Cover holds.
    QTRY_COMPARE(tree->currentIndex().data().toString(), QStringLiteral("Cover"));

    struct Step {
        int page; // 1-based
        QString entry;
    };
    // Page 2 has no entry of its own: the last entry before it holds it. Page 3
    // is where both Architecture and A-101 lead: the later one. Page 6 sits
    // in the closed Structure branch, which opens.
    const QList<Step> steps = {{2, "Cover"}, {3, "A-101 Plan"}, {4, "A-102 Sections"}, {6, "S-202 Foundations"},
                               {5, QStringLiteral("结构 Structure")}, {1, "Cover"}};
    for (const Step& step : steps) {
        // Scrolling the drawing is what moves the current page.
        BlueprintPDFView* view = rig.model->pdfView();
        // step.page is 1-based, the document's page list 0-based.
        view->goToPage(view->document()->page(step.page - 1));
        QTRY_COMPARE(tree->currentIndex().data().toString(), step.entry);
        // Every ancestor of the current entry must be open, for example Structure above S-202.
        for (QModelIndex up = tree->currentIndex().parent(); up.isValid(); up = up.parent())
            QVERIFY(tree->isExpanded(up));
    }
    // Marking the current entry never moves the drawing.
    QCOMPARE(currentPageIndex(rig), 0);
    QVERIFY(!rig.model->canGoBack());
}

void TestRootViewOutline::withoutOutlineTheTabIsDisabled() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    QTabWidget* sidebar = rig.root->documentArea()->sidebar();
    // Choosing the outline tab first makes the switch back to thumbnails observable when the plain
    // file replaces the set in the same rig.
    sidebar->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    QVERIFY(openAndRead(rig, m_plain));
    QVERIFY(!sidebar->isTabEnabled(PDFDocumentArea::kOutlineTab));
    QCOMPARE(sidebar->tabToolTip(PDFDocumentArea::kOutlineTab), QStringLiteral("此文件没有目录"));
    QCOMPARE(sidebar->currentIndex(), PDFDocumentArea::kThumbnailsTab);
    // Without labels the thumbnails are numbered as ever.
    QCOMPARE(rig.root->documentArea()->thumbnails()->pageText(2), QStringLiteral("3"));
}

void TestRootViewOutline::hostileOutlinesStayResponsive_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstLevel");
    QTest::addColumn<bool>("truncated");
    // 10,000 entries all end up on the first level.
    QTest::newRow("10,000 entries") << int(HostileOutline::Huge) << 10000 << 10000 << false;
    // Ten entries past kMaximumEntries are dropped and the note marks the cut.
    QTest::newRow("over the budget") << int(HostileOutline::Huge) << PdfOutline::kMaximumEntries + 10
                                     << PdfOutline::kMaximumEntries << true;
    // Count is 0 for the cycle and shared-children rows; the expected first levels are 2 and 3.
    QTest::newRow("cycle") << int(HostileOutline::Cycle) << 0 << 2 << false;
    QTest::newRow("shared children") << int(HostileOutline::SharedKids) << 0 << 3 << false;
}

void TestRootViewOutline::hostileOutlinesStayResponsive() {
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, firstLevel);
    QFETCH(bool, truncated);
    // Kind and count in the name give each data row its own file.
    const QString path = m_dir.filePath(QStringLiteral("hostile-%1-%2.pdf").arg(kind).arg(count));
    QVERIFY(writeHostileOutline(path, HostileOutline(kind), count));
    RootViewRig rig;
    QVERIFY(rig.show());
    EventLoopPauseMeter meter;
    // Started before opening, so the meter covers loading, showing the tree and filtering.
    meter.start();
    QVERIFY(openAndRead(rig, path));
    PDFDocumentArea* area = rig.root->documentArea();
    // Waited for, since the tab is enabled only once the outline has been read.
    QTRY_VERIFY(area->sidebar()->isTabEnabled(PDFDocumentArea::kOutlineTab));

    QElapsedTimer shown;
    shown.start();
    area->sidebar()->setCurrentIndex(PDFDocumentArea::kOutlineTab);
    PDFOutlineTree* tree = area->outline()->tree();
    // A valid rect for the first row means the tree has laid out at least that row.
    QTRY_VERIFY(tree->isVisible() && tree->visualRect(tree->model()->index(0, 0)).isValid());
    // Pending events are handled before the clock is read, so the time covers the work they
    // trigger.
    QCoreApplication::processEvents();
    const qint64 elapsed = shown.elapsed();
    QCOMPARE(tree->model()->rowCount(), firstLevel);
    QCOMPARE(area->outline()->note()->isVisible(), truncated);

    // Typing in the filter narrows 100,000 entries within a frame's work.
    QTest::keyClicks(area->outline()->filterField(), "9");
    QCoreApplication::processEvents();
    meter.stop();
    // The main thread's own work per turn (the wall clock also holds waits for a shared core).
    QVERIFY2(elapsed <= 200 * Sanitizers::kSlowdown, qPrintable(QString::number(elapsed)));
    QVERIFY2(meter.longestCpu() <= 16 * Sanitizers::kSlowdown, qPrintable(QString::number(meter.longestCpu())));
}

void TestRootViewOutline::absurdEntriesAreShownAndHarmless() {
    const QString path = m_dir.filePath(QStringLiteral("absurd.pdf"));
    QVERIFY(writeHostileOutline(path, HostileOutline::Absurd));
    RootViewRig rig;
    PDFOutlineTree* tree = showOutline(rig, path);
    QVERIFY(tree);
    const QAbstractItemModel* model = tree->model();
    // Four first-level rows; row 1 is displayed with the model's untitled text.
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(model->index(1, 0).data().toString(), PDFOutlineModel::untitled());

    // A destination beyond the last page goes nowhere, and says so.
    tree->setFocus();
    // Row 2 points beyond the last page: an error text is set and the page stays at index 0.
    tree->setCurrentIndex(model->index(2, 0));
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_VERIFY(!rig.model->errorText().isEmpty());
    QCOMPARE(currentPageIndex(rig), 0);
    // Absurd coordinates still reach their page, and the view stays in its canvas.
    tree->setCurrentIndex(model->index(3, 0));
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_COMPARE(currentPageIndex(rig), 1);
    const QPointF origin = rig.model->pdfView()->clipView()->bounds().topLeft();
    QVERIFY(std::isfinite(origin.x()) && std::isfinite(origin.y()));
    QVERIFY(origin.x() >= 0 && origin.y() >= 0);
}

void TestRootViewOutline::tabsTreeItemsAndFilterAreNamed() {
    RootViewRig rig;
    PDFOutlineTree* tree = showOutline(rig, m_set);
    QVERIFY(tree);
    PDFDocumentArea* area = rig.root->documentArea();

    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(area->sidebar()->tabBar());
    QVERIFY(tabs);
    QStringList tabNames;
    for (int i = 0; i < tabs->childCount(); ++i) {
        // Only PageTab children are counted, since the tab bar can expose other children besides
        // its tabs.
        if (tabs->child(i)->role() == QAccessible::PageTab)
            tabNames << tabs->child(i)->text(QAccessible::Name);
    }
    QCOMPARE(tabNames, QStringList({"缩略图", "目录"}));

    QAccessibleInterface* filter = QAccessible::queryAccessibleInterface(area->outline()->filterField());
    QCOMPARE(filter->text(QAccessible::Name), QStringLiteral("筛选目录"));

    QAccessibleInterface* treeIface = QAccessible::queryAccessibleInterface(tree);
    QCOMPARE(treeIface->role(), QAccessible::Tree);
    QCOMPARE(treeIface->text(QAccessible::Name), QStringLiteral("目录"));
    QStringList items;
    for (int i = 0; i < treeIface->childCount(); ++i) {
        QAccessibleInterface* item = treeIface->child(i);
        // A null child is skipped rather than dereferenced.
        if (item && item->role() == QAccessible::TreeItem)
            items << item->text(QAccessible::Name);
    }
    // On failure the message lists every item name found.
    QVERIFY2(items.contains(QStringLiteral("Architecture")), qPrintable(items.join(',')));
    QVERIFY(items.contains(QStringLiteral("A-101 Plan")));
    QVERIFY(items.contains(QStringLiteral("结构 Structure")));
    // Tab reaches the tree from the filter field.
    area->outline()->filterField()->setFocus();
    // Tab from the filter field must land on the tree, so the field comes right before it in the
    // focus chain.
    QTest::keyClick(area->outline()->filterField(), Qt::Key_Tab);
    QTRY_VERIFY(tree->hasFocus());
}

void TestRootViewOutline::thumbnailsShowPageLabels() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    PdfThumbnailView* thumbnails = rig.root->documentArea()->thumbnails();
    QStringList texts;
    // The set has six pages: two front pages labelled in lower-case roman, then one sheet label
    // per page.
    for (int page = 0; page < 6; ++page)
        texts << thumbnails->pageText(page);
    QCOMPARE(texts, QStringList({"i", "ii", "A-101", "A-102", "S-201", "S-202"}));
}

void TestRootViewOutline::pageFieldTakesALabel_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedIndex"); // -1: nothing happens, the text stays
    // A label goes to its page: A-101 is index 2.
    QTest::newRow("sheet label") << "A-101" << 2;
    // Labels match regardless of case.
    QTest::newRow("other case") << "s-202" << 5;
    QTest::newRow("roman") << "ii" << 1;
    // "4" is no label, so it is taken as the 1-based page number: index 3.
    QTest::newRow("a number that is no label") << "4" << 3;
    // A number past the end lands on the last page, index 5.
    QTest::newRow("beyond the end") << "99" << 5;
    // Neither label nor number: the page stays and the typed text is kept for correction.
    QTest::newRow("neither") << "B-999" << -1;
}

void TestRootViewOutline::pageFieldTakesALabel() {
    QFETCH(QString, typed);
    QFETCH(int, expectedIndex);
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    QLineEdit* field = rig.root->toolbar()->pageField();
    field->setFocus();
    QTest::keyClicks(field, typed);
    QTest::keyClick(field, Qt::Key_Return);
    if (expectedIndex < 0) {
        QCOMPARE(field->text(), typed);
        QCOMPARE(currentPageIndex(rig), 0);
        return;
    }
    QTRY_COMPARE(rig.model->pageIndex(), expectedIndex);
    // After a successful jump the field is emptied.
    QCOMPARE(field->text(), QString());
}

void TestRootViewOutline::statusNamesTheLabelledPage() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(openAndRead(rig, m_set));
    // goToPage takes a 1-based number; page 3 carries label A-101, and the status names both.
    rig.model->goToPage(3);
    QTRY_COMPARE(rig.model->statusText(), QStringLiteral("A-101（第 3 页）"));
    rig.model->goToPage(6);
    QTRY_COMPARE(rig.model->statusText(), QStringLiteral("S-202（第 6 页）"));

    // A file without labels says nothing new when the page changes.
    QVERIFY(openAndRead(rig, m_plain));
    // The status right after opening the plain file is the baseline the page change must leave
    // unchanged.
    const QString opened = rig.model->statusText();
    rig.model->goToPage(3);
    // Waiting for the page change first ensures the status is compared after the move, not before
    // it.
    QTRY_COMPARE(rig.model->pageIndex(), 2);
    QCOMPARE(rig.model->statusText(), opened);
}

QTEST_MAIN(TestRootViewOutline)
#include "tst_root_view_outline.moc"
