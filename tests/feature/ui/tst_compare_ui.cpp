// Comparing two revisions in a viewer window: real documents generated here,
// the real engine, model, root view, bar and list on the offscreen platform.

#include "PdfFixtures.h"
#include "RecordingPasteboard.h"
#include "RootViewRig.h"
#include "app/ViewMenu.h"
#include "feature/ui/PDFChangesPane.h"
#include "feature/ui/PDFCompareBar.h"
#include "feature/ui/PDFComparisonWidgets.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "feature/viewer/PDFViewerTexts.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/TileComparison.h"

#include <QAccessible>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTabWidget>
#include <QToolButton>
#include <functional>

namespace {

// Timeout in milliseconds for the QTRY waits on comparison work that runs asynchronously.
constexpr int kWait = 30000;
constexpr QSizeF kSheet{595, 842}; // A4 portrait, points

// A one-page sheet drawn by `draw` (painter units are points, y down).
bool writeSheet(const QString& path, const std::function<void(QPainter&)>& draw, int pages = 1) {
    // At 72 dots per inch one painter unit equals one point, so the drawing helpers can use page
    // coordinates directly.
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("folvix tests"));
    // ExactMatch keeps the 595×842 point size rather than letting it be matched to a standard page
    // size. Zero margins put the painter's origin at the page corner.
    if (!writer.setPageLayout(QPageLayout(QPageSize(kSheet, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(), QPageLayout::Point)))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    // Every page gets the same drawing. newPage is called before each page except the first, since
    // the writer already starts on page one.
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        draw(painter);
    }
    // Returns whether ending the painter succeeded, so a failed write reaches the caller's
    // QVERIFY.
    return painter.end();
}

void frame(QPainter& p) {
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    // Inset 20 points on every side: 20 + 555 + 20 = 595 and 20 + 802 + 20 = 842.
    p.drawRect(QRectF(20, 20, 555, 802));
}

void text(QPainter& p, const QPointF& at, const QString& s, double size = 14) {
    // Uses the fixtures' font family for every label.
    QFont font(PdfFixtures::fixtureFontFamily());
    font.setPointSizeF(size);
    p.setFont(font);
    // The pen is set here because a caller may have changed it before.
    p.setPen(Qt::black);
    p.drawText(at, s);
}

// The old sheet: a frame, a door, a line and a dimension.
bool writeOldSheet(const QString& path, int pages = 1) {
    return writeSheet(path, [](QPainter& p) {
        frame(p);
        p.fillRect(QRectF(100, 100, 20, 40), Qt::black); // door
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(150, 420), QPointF(450, 420)); // a line
        // The dimension that writeNewSheet changes to 3650 at the same position.
        text(p, QPointF(380, 250), QStringLiteral("3600"));
    }, pages);
}

// The new sheet: the door moved by less than its width, the line deleted,
// the dimension changed and a note added.
bool writeNewSheet(const QString& path, int pages = 1) {
    return writeSheet(path, [](QPainter& p) {
        frame(p);
        // Moved 10 points right, so the old and new doors still overlap.
        p.fillRect(QRectF(110, 100, 20, 40), Qt::black); // the door, moved half its width
        text(p, QPointF(380, 250), QStringLiteral("3650"));
        text(p, QPointF(100, 700), QStringLiteral("NOTE B"));
    }, pages);
}

// Sheets for the overlay's pixels: a block only in the shown one, a block
// only in the other one, the frame in both.
bool writePixelShown(const QString& path) {
    return writeSheet(path, [](QPainter& p) {
        frame(p);
        // The block covers x 100…250 and y 300…450. The test samples its centre at (175, 375).
        p.fillRect(QRectF(100, 300, 150, 150), Qt::black);
    });
}
bool writePixelOther(const QString& path) {
    return writeSheet(path, [](QPainter& p) {
        frame(p);
        // The block covers x 340…490 and y 300…450, with no overlap with the shown block. Its
        // centre (415, 375) is sampled.
        p.fillRect(QRectF(340, 300, 150, 150), Qt::black);
    });
}

PDFComparisonWidgets* widgetsOf(const RootViewRig& rig) {
    // Finds the comparison widgets by type beneath the document area.
    return rig.root->documentArea()->findChild<PDFComparisonWidgets*>();
}

// Compares red, green and blue within `tolerance` each and ignores alpha.
bool close(QColor a, QColor b, int tolerance = 10) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

class TestCompareUi : public QObject {
    Q_OBJECT
private slots:
    void comparingAFileWithItselfFindsNoChange();
    void badSecondFileShowsItsMessage_data();
    void badSecondFileShowsItsMessage();
    void listCounterAndSteppingAgree();
    void barAndCounterAreNamed();
    void copyPutsTheListOnThePasteboard();
    void modesChangeTheTileKeyAndThePixels();
    void escapeEndsAndCancels();
    void reloadComparisonKeepsTheOldVersion();
    void fileMenuItemFollowsTheDocument();
    void otherFileChangedWhileComparing_data();
    void otherFileChangedWhileComparing();
    void previousVersionRewrittenInPlaceIsNotCompared();
    void manualAlignmentUsesTwoPointPairs();
};

// Compares a three-page sheet with the very same file, so the comparison must finish with no
// regions, an empty list and stepping disabled.
void TestCompareUi::comparingAFileWithItselfFindsNoChange() {
    RootViewRig rig;
    const QString sheet = rig.h.file(QStringLiteral("sheet.pdf"));
    QVERIFY(writeOldSheet(sheet, 3));
    QVERIFY(rig.show());
    QVERIFY(rig.open(sheet));
    PDFComparisonSession* session = rig.model->comparison();
    rig.model->compareWith(ViewerHarness::url(sheet));
    QTRY_VERIFY_WITH_TIMEOUT(session->isActive(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    QCOMPARE(rig.model->statusText(), PDFComparisonTexts::noChanges());
    QCOMPARE(session->regions().size(), 0);
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    QVERIFY(widgets);
    QCOMPARE(widgets->bar()->counterLabel()->text(), QStringLiteral("变化 0 / 0"));
    QCOMPARE(widgets->bar()->pageStateLabel()->text(), QStringLiteral("没有变化"));
    QCOMPARE(widgets->changes()->list()->count(), 0);
    QVERIFY(!widgets->bar()->nextButton()->isEnabled());
    QCOMPARE(rig.model->errorText(), QString());
}

void TestCompareUi::badSecondFileShowsItsMessage_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("locked") << "locked" << PDFViewerTexts::locked();
    QTest::newRow("damaged") << "damaged" << PDFViewerTexts::unreadable();
    QTest::newRow("not a pdf") << "text" << PDFViewerTexts::onlyPDF();
    QTest::newRow("missing") << "missing" << PDFViewerTexts::fileMissing();
}

void TestCompareUi::badSecondFileShowsItsMessage() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    RootViewRig rig;
    const QString sheet = rig.h.file(QStringLiteral("sheet.pdf"));
    QVERIFY(writeOldSheet(sheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(sheet));
    QString second = rig.h.file(QStringLiteral("second.pdf"));
    if (kind == QLatin1String("locked")) {
        QVERIFY(PdfFixtures::encrypt(sheet, second, QStringLiteral("user-secret")));
    } else if (kind == QLatin1String("damaged")) {
        QVERIFY(PdfFixtures::writeGarbage(second));
    } else if (kind == QLatin1String("text")) {
        // A text file gets a .txt name so the comparison meets a file that is not a PDF at all.
        second = rig.h.file(QStringLiteral("second.txt"));
        QFile file(second);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a drawing");
    }
    // Kept to prove that the failed comparison leaves the shown document unchanged.
    const std::shared_ptr<PdfDocument> shown = rig.model->pdfView()->document();
    const int beeps = rig.h.alert->beeps;
    rig.model->compareWith(ViewerHarness::url(second));
    QTRY_COMPARE_WITH_TIMEOUT(rig.model->errorText(), message, kWait);
    QCOMPARE(rig.model->statusText(), message);
    // The failure rings the alert exactly once.
    QCOMPARE(rig.h.alert->beeps, beeps + 1);
    QVERIFY(!rig.model->comparison()->isActive());
    QVERIFY(!rig.model->isPreparingComparison());
    QCOMPARE(rig.model->pdfView()->document(), shown); // the shown document stays
    QVERIFY(!rig.model->pdfView()->comparisonDocument());
    QVERIFY(!widgetsOf(rig)->bar()->isVisible());
}

// Two pages in each revision give regions on more than one page, so the page-by-page order can be
// checked.
void TestCompareUi::listCounterAndSteppingAgree() {
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    QVERIFY(writeOldSheet(oldSheet, 2));
    QVERIFY(writeNewSheet(newSheet, 2));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonSession* session = rig.model->comparison();
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    QListWidget* list = widgets->changes()->list();
    const int n = int(session->regions().size());
    QVERIFY2(n >= 2, qPrintable(QString::number(n)));
    QCOMPARE(list->count(), n);
    QVERIFY(rig.model->statusText().contains(QString::number(n)));
    // Before any step the counter shows 0 of n.
    QCOMPARE(widgets->bar()->counterLabel()->text(), PDFComparisonTexts::counter(0, n));
    // The sidebar shows the list while comparing.
    QTabWidget* sidebar = rig.root->documentArea()->sidebar();
    QCOMPARE(sidebar->currentIndex(), widgets->changesTab());

    // Stepping forward visits the list in order, page by page.
    int lastPage = -1;
    // The k-th click on next selects region k. The counter then shows k + 1 because it counts from
    // one.
    for (int k = 0; k < n; ++k) {
        widgets->bar()->nextButton()->click();
        QCOMPARE(session->currentIndex(), k);
        QCOMPARE(list->currentRow(), k);
        QCOMPARE(widgets->bar()->counterLabel()->text(), PDFComparisonTexts::counter(k + 1, n));
        const ChangedRegion& region = session->regions()[k];
        // Regions come sorted by page, so each region's page is no lower than the one before.
        QVERIFY(region.page >= lastPage);
        lastPage = region.page;
        QCOMPARE(rig.model->pdfView()->currentPage()->index(), region.page);
        QCOMPARE(list->item(k)->text(), session->regionLine(k));
        // The line starts with the page number counted from one.
        QVERIFY(list->item(k)->text().startsWith(QStringLiteral("第 %1 页").arg(region.page + 1)));
        // The region is on screen.
        const PdfPage* page = rig.model->pdfView()->document()->page(region.page);
        const QRectF onScreen = rig.model->pdfView()->convertRectFromPage(region.rect, page);
        // Only an overlap with the viewport is required, not full containment.
        QVERIFY(QRectF(rig.model->pdfView()->viewport()->rect()).intersects(onScreen));
    }
    // After the last region there is nothing further, so next is disabled.
    QVERIFY(!widgets->bar()->nextButton()->isEnabled());
    widgets->bar()->previousButton()->click();
    QCOMPARE(session->currentIndex(), n - 2);
    QCOMPARE(list->currentRow(), n - 2);
    // Choosing a line goes there; the counter follows.
    list->setCurrentRow(0);
    QCOMPARE(session->currentIndex(), 0);
    QCOMPARE(widgets->bar()->counterLabel()->text(), PDFComparisonTexts::counter(1, n));
    // At the first region there is nothing before it, so previous is disabled.
    QVERIFY(!widgets->bar()->previousButton()->isEnabled());
    // The changed dimension's text is in its line.
    bool dimension = false;
    // Searches for a line that names both the old and the new dimension text.
    for (int k = 0; k < n; ++k)
        dimension = dimension || (list->item(k)->text().contains(QStringLiteral("3600")) &&
                                  list->item(k)->text().contains(QStringLiteral("3650")));
    QVERIFY(dimension);
}

void TestCompareUi::barAndCounterAreNamed() {
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    QVERIFY(writeOldSheet(oldSheet));
    QVERIFY(writeNewSheet(newSheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    QVERIFY(!widgets->bar()->isVisible());
    // -1 means the changes tab is not in the sidebar before any comparison.
    QCOMPARE(widgets->changesTab(), -1);
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    PDFComparisonSession* session = rig.model->comparison();
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    QVERIFY(widgets->bar()->isVisible());
    QVERIFY(session->regions().size() >= 2);
    widgets->bar()->nextButton()->click();
    // The two clicks select the second region, so the counter below must read 2 of 4.
    widgets->bar()->nextButton()->click();
    // A door moved, a line deleted, a dimension changed, a note added.
    QCOMPARE(session->regions().size(), 4);
    const QString expected = QStringLiteral("变化 2 / 4");

    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(widgets->bar());
    QVERIFY(bar);
    QCOMPARE(bar->text(QAccessible::Name), QStringLiteral("对比"));
    QAccessibleInterface* counter = QAccessible::queryAccessibleInterface(widgets->bar()->counterLabel());
    QVERIFY(counter);
    // The counter label's accessible name equals its shown text.
    QCOMPARE(counter->text(QAccessible::Name), expected);
    QCOMPARE(widgets->bar()->filesLabel()->text(), QStringLiteral("当前：new　对比：old"));
    // Every control of the bar has a Chinese name, and the modes and steps read as the bar shows them.
    const QList<std::pair<QToolButton*, QString>> buttons = {
        {widgets->bar()->overlayButton(), QStringLiteral("叠加")},
        {widgets->bar()->shownOnlyButton(), QStringLiteral("只看当前")},
        {widgets->bar()->otherOnlyButton(), QStringLiteral("只看对比")},
        {widgets->bar()->manualAlignmentButton(), QStringLiteral("手动对齐…")},
        {widgets->bar()->previousButton(), QStringLiteral("上一处变化")},
        {widgets->bar()->nextButton(), QStringLiteral("下一处变化")},
        {widgets->bar()->endButton(), QStringLiteral("结束对比")}};
    for (const auto& [button, name] : buttons) {
        QCOMPARE(button->text(), name);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), name);
    }
    // Only the prefix of the alignment label is checked.
    QVERIFY(widgets->bar()->alignmentLabel()->text().startsWith(QStringLiteral("已")));
    // The label stays empty on a page that has changes.
    QVERIFY(widgets->bar()->pageStateLabel()->text().isEmpty()); // this page has changes
    QCOMPARE(rig.root->documentArea()->sidebar()->tabText(widgets->changesTab()), QStringLiteral("变化"));
}

void TestCompareUi::copyPutsTheListOnThePasteboard() {
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    QVERIFY(writeOldSheet(oldSheet));
    QVERIFY(writeNewSheet(newSheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    // A recording pasteboard replaces the system one, so the copied text and the number of clears
    // can be read back.
    auto pasteboard = std::make_shared<RecordingPasteboard>();
    widgets->changes()->setPasteboard(pasteboard);
    // With no comparison, copy returns false and never clears the pasteboard.
    QVERIFY(!widgets->changes()->copy()); // nothing compared: nothing copied
    QCOMPARE(pasteboard->clears, 0);
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    PDFComparisonSession* session = rig.model->comparison();
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    widgets->changes()->copyButton()->click();
    // SkipEmptyParts drops the empty piece a trailing newline would leave.
    const QStringList lines = pasteboard->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One heading line, then one line per region.
    QCOMPARE(lines.size(), session->regions().size() + 1);
    QCOMPARE(lines.first(), PDFComparisonTexts::listHeading(QStringLiteral("new"), QStringLiteral("old"),
                                                             int(session->regions().size())));
    for (int k = 0; k < session->regions().size(); ++k)
        QCOMPARE(lines[k + 1], QStringLiteral("%1. %2").arg(k + 1).arg(widgets->changes()->list()->item(k)->text()));
}

void TestCompareUi::modesChangeTheTileKeyAndThePixels() {
    RootViewRig rig;
    const QString shownPath = rig.h.file(QStringLiteral("shown.pdf"));
    const QString otherPath = rig.h.file(QStringLiteral("other.pdf"));
    QVERIFY(writePixelShown(shownPath));
    QVERIFY(writePixelOther(otherPath));
    QVERIFY(rig.show(QSize(1000, 900)));
    QVERIFY(rig.open(shownPath));
    BlueprintPDFView* view = rig.model->pdfView();
    PDFComparisonSession* session = rig.model->comparison();
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    // A tile key with no comparison applied. Outside a comparison, withComparison must return it
    // unchanged.
    const TileKey plain{0, TileKey::scaleKeyFor(1.0), 0, QRect(0, 0, 512, 512), 100};
    QCOMPARE(view->withComparison(plain), plain);

    rig.model->compareWith(ViewerHarness::url(otherPath));
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    const PdfPage* page = view->document()->page(0);
    const auto pixelAt = [&](const QPointF& inPage) {
        // Lets pending events run before repainting.
        QTest::qWait(0);
        // Repaints until the view reports a sharp paint, so the grab does not read a coarse
        // placeholder. On timeout it only warns and samples anyway.
        const bool sharp = QTest::qWaitFor(
            [&] {
                view->viewport()->repaint();
                return view->lastPaintWasSharp();
            },
            kWait);
        if (!sharp)
            qWarning("the view did not become sharp");
        // The grabbed image is in device pixels, so view coordinates are scaled by the device
        // pixel ratio before sampling.
        const QImage image = view->viewport()->grab().toImage();
        // The centre of a 1×1 page rectangle mapped into the view gives the on-screen spot for a
        // page point.
        const QPointF at = view->convertRectFromPage(QRectF(inPage, QSizeF(1, 1)), page).center();
        const double dpr = image.devicePixelRatio();
        return image.pixelColor(int(at.x() * dpr), int(at.y() * dpr));
    };
    // The centres of the two blocks, a point on the frame's top edge and blank paper between the
    // frame and the blocks.
    const QPointF onlyShown(175, 375), onlyOther(415, 375), onFrame(300, 21), paper(300, 200);

    // The comparison starts in overlay mode. The key now carries that mode and a non-zero
    // revision.
    const TileKey overlay = view->withComparison(plain);
    QCOMPARE(overlay.compareMode, int(TileComparison::Overlay));
    QVERIFY(overlay.compareRevision != 0);
    // In overlay, each revision's own ink colours the block found only in it, and paper stays
    // white.
    QVERIFY(close(pixelAt(onlyOther), TileComparison::otherInk()));
    QVERIFY(close(pixelAt(onlyShown), TileComparison::shownInk()));
    QVERIFY(close(pixelAt(paper), Qt::white));

    widgets->bar()->otherOnlyButton()->click();
    const TileKey otherOnly = view->withComparison(plain);
    // Each mode yields a different tile key, so tiles cached for one mode are not reused for
    // another.
    QCOMPARE(otherOnly.compareMode, int(TileComparison::OtherOnly));
    QVERIFY(!(otherOnly == overlay));
    // Only the other revision is drawn: its block is black within a tolerance of 40, and the shown
    // block is gone.
    QVERIFY(close(pixelAt(onlyOther), Qt::black, 40));
    QVERIFY(close(pixelAt(onlyShown), Qt::white));

    widgets->bar()->shownOnlyButton()->click();
    // Shown-only gives back the plain key, so the page's ordinary tiles serve it.
    QCOMPARE(view->withComparison(plain), plain); // the shown page's own tiles
    QVERIFY(close(pixelAt(onlyShown), Qt::black, 40));
    QVERIFY(close(pixelAt(onlyOther), Qt::white));

    widgets->bar()->overlayButton()->click();
    // Returning to overlay gives the same key as before, so switching modes alone does not change
    // the revision.
    QCOMPARE(view->withComparison(plain), overlay);
    Q_UNUSED(onFrame);
}

void TestCompareUi::escapeEndsAndCancels() {
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    // Forty pages give the comparison enough work to still be running when Escape arrives.
    QVERIFY(writeOldSheet(oldSheet, 40));
    QVERIFY(writeNewSheet(newSheet, 40));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonSession* session = rig.model->comparison();
    QSignalSpy ended(session, &PDFComparisonSession::ended);
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    QTRY_VERIFY_WITH_TIMEOUT(session->isActive(), kWait);
    // The status shows the in-progress message, which confirms the comparison was still running.
    QVERIFY(rig.model->statusText().startsWith(QStringLiteral("正在对比 第 ")));
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    QTRY_VERIFY(widgets->bar()->isVisible());
    rig.root->activateWindow();
    // The key press is only delivered to an active window.
    QVERIFY(QTest::qWaitForWindowActive(rig.root.get()));
    // A real key press through the window; the button shows itself pressed
    // for a moment before it acts.
    QTest::keyClick(rig.root->windowHandle(), Qt::Key_Escape);
    // QTRY because the end button acts only after showing itself pressed.
    QTRY_VERIFY(!session->isActive());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(rig.model->statusText(), PDFComparisonTexts::ended());
    QVERIFY(!rig.model->pdfView()->comparisonDocument());
    QVERIFY(!widgets->bar()->isVisible());
    QCOMPARE(widgets->changesTab(), -1);
    // With the changes tab removed, the sidebar is back to two tabs.
    QCOMPARE(rig.root->documentArea()->sidebar()->count(), 2);
    // The computation was cancelled: nothing it would still have reported arrives.
    QTest::qWait(300);
    QCOMPARE(rig.model->statusText(), PDFComparisonTexts::ended());
    QCOMPARE(rig.model->comparison()->pagesDone(), 0);
}

void TestCompareUi::reloadComparisonKeepsTheOldVersion() {
    RootViewRig rig;
    const QString sheet = rig.h.file(QStringLiteral("sheet.pdf"));
    QVERIFY(writeOldSheet(sheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(sheet));
    QMenu menu;
    ViewMenu::addComparePreviousItem(&menu, rig.model.get());
    // Looks the menu item up by its object name.
    QAction* item = menu.findChild<QAction*>(QStringLiteral("pdf-menu-view-compare-previous"));
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("与重新载入前对比"));
    // Before a reload there is no previous version, so the item is disabled.
    QVERIFY(!item->isEnabled());
    QVERIFY(!rig.model->holdsPreviousVersion());

    const std::shared_ptr<PdfDocument> before = rig.model->pdfView()->document();
    // A weak pointer that can watch the old document being released without owning it.
    std::weak_ptr<PdfDocument> weakBefore = before;
    QVERIFY(writeNewSheet(sheet + QStringLiteral(".new")));
    QVERIFY(QFile::remove(sheet));
    // The new content is written to a separate file that then replaces the sheet, so the path
    // names a new file rather than the old one rewritten.
    QVERIFY(QFile::rename(sheet + QStringLiteral(".new"), sheet));
    QSignalSpy reloaded(rig.model.get(), &PDFViewerModel::documentReloaded);
    rig.model->reloadDocument();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, kWait);
    QVERIFY(rig.model->pdfView()->document() != before);
    QVERIFY(rig.model->holdsPreviousVersion());
    QVERIFY(item->isEnabled());

    // Triggering the item starts the comparison at once, so isActive is already true on the next
    // line.
    item->trigger();
    PDFComparisonSession* session = rig.model->comparison();
    QVERIFY(session->isActive());
    QVERIFY(session->comparesWithPreviousVersion());
    QCOMPARE(session->otherDocument(), before);
    QCOMPARE(session->otherName(), QStringLiteral("sheet（重新载入前）"));
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    // Kept so that the rerun after the second reload can be checked for the same result.
    const qsizetype found = session->regions().size();
    QVERIFY(found > 0);

    // The same version saved again: the comparison runs again on it, still
    // against the version it began with (not against an equal copy).
    QVERIFY(writeNewSheet(sheet + QStringLiteral(".new")));
    QVERIFY(QFile::remove(sheet));
    QVERIFY(QFile::rename(sheet + QStringLiteral(".new"), sheet));
    rig.model->reloadDocument();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 2, kWait);
    QVERIFY(session->isActive());
    QCOMPARE(session->otherDocument(), before);
    // The session now shows the newest reload but still compares with the version from before the
    // first reload.
    QCOMPARE(session->shownDocument(), rig.model->pdfView()->document());
    QCOMPARE(rig.model->pdfView()->comparisonDocument(), before);
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    QCOMPARE(session->regions().size(), found);

    // Ending the comparison lets the old version go.
    rig.model->endComparison();
    QVERIFY(!rig.model->holdsPreviousVersion());
    QVERIFY(!item->isEnabled());
    // After the end, the test's own `before` must become the old document's only owner.
    QTRY_VERIFY_WITH_TIMEOUT(weakBefore.expired() || before.use_count() == 1, kWait);
}

void TestCompareUi::fileMenuItemFollowsTheDocument() {
    // Another open ends a comparison and lets the version a reload replaced go.
    RootViewRig rig;
    const QString sheet = rig.h.file(QStringLiteral("sheet.pdf"));
    const QString other = rig.h.file(QStringLiteral("other.pdf"));
    QVERIFY(writeOldSheet(sheet));
    QVERIFY(writeNewSheet(other));
    QVERIFY(rig.show());
    QVERIFY(rig.open(sheet));
    QVERIFY(rig.model->canCompare());
    QSignalSpy reloaded(rig.model.get(), &PDFViewerModel::documentReloaded);
    // Reloading an unchanged file still keeps the replaced version, as the next check shows.
    rig.model->reloadDocument();
    QTRY_COMPARE_WITH_TIMEOUT(reloaded.size(), 1, kWait);
    QVERIFY(rig.model->holdsPreviousVersion());
    rig.model->compareWith(ViewerHarness::url(other));
    QTRY_VERIFY_WITH_TIMEOUT(rig.model->comparison()->isActive(), kWait);
    QVERIFY(rig.model->pdfView()->comparisonDocument());
    // Opening another file ends the running comparison and drops both the comparison document and
    // the kept version.
    QVERIFY(rig.open(other));
    QVERIFY(!rig.model->comparison()->isActive());
    QVERIFY(!rig.model->holdsPreviousVersion());
    QVERIFY(!rig.model->pdfView()->comparisonDocument());
    rig.model->closeDocument();
    // With no document open there is nothing to compare.
    QVERIFY(!rig.model->canCompare());
}

// Replacing the other file by rename or deleting it keeps the comparison going, while rewriting it
// in place ends it. Each case sets its own status message.
void TestCompareUi::otherFileChangedWhileComparing_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("stillComparing");
    QTest::addColumn<QString>("status");
    QTest::newRow("renamed over") << "rename" << true << PDFComparisonTexts::otherFileChanged(QStringLiteral("old"));
    QTest::newRow("deleted") << "delete" << true << PDFComparisonTexts::otherFileDeleted(QStringLiteral("old"));
    QTest::newRow("rewritten in place")
        << "in place" << false << PDFComparisonTexts::otherFileRewritten(QStringLiteral("old"));
}

void TestCompareUi::otherFileChangedWhileComparing() {
    QFETCH(QString, how);
    QFETCH(bool, stillComparing);
    QFETCH(QString, status);
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    QVERIFY(writeOldSheet(oldSheet));
    QVERIFY(writeNewSheet(newSheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonSession* session = rig.model->comparison();
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    const qsizetype found = session->regions().size();
    QFile current(oldSheet);
    QVERIFY(current.open(QIODevice::ReadOnly));
    const QByteArray bytes = current.readAll();
    current.close();
    const QString third = rig.h.file(QStringLiteral("third.pdf"));
    // A sheet with only the frame, used as the content that replaces or overwrites the other file.
    QVERIFY(writeSheet(third, [](QPainter& p) { frame(p); }));
    QFile thirdFile(third);
    QVERIFY(thirdFile.open(QIODevice::ReadOnly));
    const QByteArray thirdBytes = thirdFile.readAll();
    thirdFile.close();
    // Remove followed by rename puts a new file at the old path, unlike the in-place branch, which
    // truncates and overwrites the same file.
    if (how == QLatin1String("rename")) {
        QVERIFY(QFile::remove(oldSheet));
        QVERIFY(QFile::rename(third, oldSheet));
    } else if (how == QLatin1String("delete")) {
        QVERIFY(QFile::remove(oldSheet));
    } else {
        QFile file(oldSheet);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(thirdBytes), thirdBytes.size());
    }
    // The file change is noticed asynchronously, so the status is polled.
    QTRY_COMPARE_WITH_TIMEOUT(rig.model->statusText(), status, kWait);
    QCOMPARE(session->isActive(), stillComparing);
    QCOMPARE(bool(rig.model->pdfView()->comparisonDocument()), stillComparing);
    // When the comparison survives, its regions are not recomputed from the changed file.
    if (stillComparing)
        QCOMPARE(session->regions().size(), found); // what was computed stays shown
    Q_UNUSED(bytes);
}

void TestCompareUi::previousVersionRewrittenInPlaceIsNotCompared() {
    // A file rewritten in place: the replaced version would read the new
    // bytes, so it is not kept for a comparison.
    RootViewRig rig;
    const QString sheet = rig.h.file(QStringLiteral("sheet.pdf"));
    const QString next = rig.h.file(QStringLiteral("next.pdf"));
    QVERIFY(writeOldSheet(sheet));
    QVERIFY(writeNewSheet(next));
    QVERIFY(rig.show());
    QVERIFY(rig.open(sheet));
    // The next sheet's bytes are copied over the open file by truncating and writing it, so the
    // file is rewritten in place.
    QFile source(next);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile file(sheet);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    QSignalSpy reloaded(rig.model.get(), &PDFViewerModel::documentReloaded);
    rig.model->reloadDocument();
    // Waits for at least one reload signal rather than exactly one.
    QTRY_VERIFY_WITH_TIMEOUT(reloaded.size() >= 1, kWait);
    QVERIFY(!rig.model->holdsPreviousVersion());
    QVERIFY(!rig.model->canCompareWithPreviousVersion());
}

void TestCompareUi::manualAlignmentUsesTwoPointPairs() {
    RootViewRig rig;
    const QString oldSheet = rig.h.file(QStringLiteral("old.pdf"));
    const QString newSheet = rig.h.file(QStringLiteral("new.pdf"));
    QVERIFY(writeOldSheet(oldSheet));
    QVERIFY(writeNewSheet(newSheet));
    QVERIFY(rig.show());
    QVERIFY(rig.open(newSheet));
    PDFComparisonSession* session = rig.model->comparison();
    rig.model->compareWith(ViewerHarness::url(oldSheet));
    QTRY_VERIFY_WITH_TIMEOUT(session->isFinished(), kWait);
    BlueprintPDFView* view = rig.model->pdfView();
    PDFComparisonWidgets* widgets = widgetsOf(rig);
    const PdfPage* page = view->document()->page(0);
    // The alignment found automatically for page 0, kept so the other revision's points can be
    // expressed in its own page coordinates.
    const QTransform automatic = session->alignmentTransform(0);
    // The comparison revision carried by a tile key, kept to show that a new alignment changes it.
    const quint64 revisionBefore = view->withComparison(TileKey{0, 1, 0, QRect(0, 0, 1, 1), 100}).compareRevision;
    // Maps a page point to view coordinates. A zero-size rectangle's top-left is the point itself.
    const auto inView = [&](QPointF p) { return view->convertRectFromPage(QRectF(p, QSizeF()), page).topLeft(); };

    widgets->bar()->manualAlignmentButton()->click();
    // Step 0 waits for the first point. Only the shown revision is drawn while its two points are
    // picked.
    QCOMPARE(widgets->manualAlignmentStep(), 0);
    QCOMPARE(session->mode(), PDFComparisonSession::Mode::ShownOnly);
    const QPointF new1(100, 100), new2(400, 300);
    // The other revision's two points, as drawn now, 10 and 5 points off.
    const QPointF old1 = automatic.inverted().map(QPointF(110, 105));
    const QPointF old2 = automatic.inverted().map(QPointF(410, 305));
    QVERIFY(widgets->pickPoint(inView(new1)));
    QVERIFY(widgets->pickPoint(inView(new2)));
    QCOMPARE(widgets->manualAlignmentStep(), 2);
    // After two picks the mode switches to other-only, so the next two picks land on the other
    // revision.
    QCOMPARE(session->mode(), PDFComparisonSession::Mode::OtherOnly);
    QVERIFY(widgets->pickPoint(inView(QPointF(110, 105))));
    QVERIFY(widgets->pickPoint(inView(QPointF(410, 305))));
    // -1 means manual alignment is over, and the view returns to overlay.
    QCOMPARE(widgets->manualAlignmentStep(), -1);
    QCOMPARE(session->mode(), PDFComparisonSession::Mode::Overlay);
    const QTransform manual = session->alignmentTransform(0);
    // The manual transform must map each of the other revision's points onto its partner in the
    // shown revision to within one point.
    for (const auto& [from, to] : {std::pair{old1, new1}, std::pair{old2, new2}}) {
        const QPointF mapped = manual.map(from);
        QVERIFY2(QLineF(mapped, to).length() < 1.0,
                 qPrintable(QStringLiteral("%1,%2").arg(mapped.x()).arg(mapped.y())));
    }
    // The page's tiles are drawn again with the new alignment.
    QVERIFY(view->withComparison(TileKey{0, 1, 0, QRect(0, 0, 1, 1), 100}).compareRevision != revisionBefore);
}

QTEST_MAIN(TestCompareUi)
#include "tst_compare_ui.moc"
