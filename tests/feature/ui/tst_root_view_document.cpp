// The document area, the drop target, the status bar and the recent-documents
// menu of the viewer window, over a real model, store and generated PDFs.

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFEmptyState.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFRecentMenu.h"
#include "feature/ui/PDFStatusBar.h"
#include "feature/ui/PDFViewerToolbar.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QtTest>

namespace {

// Delivers a drag that enters the window and, when drop is true, is dropped.
// Answers whether the window accepted the drag when it entered.
bool dragOver(QWidget* target, QMimeData* data) {
    // The event goes to the centre of the target; sendEvent is synchronous, so isAccepted holds
    // the answer of the target's own handler.
    const QPoint centre = target->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// The drop lands where the drag entered. The caller keeps owning the mime data; every test holds
// it in a unique_ptr.
bool dropOn(QWidget* target, QMimeData* data) {
    QDropEvent drop(QPointF(target->rect().center()), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Ends the hover so that the target drops its highlight without anything being dropped.
void dragLeave(QWidget* target) {
    QDragLeaveEvent leave;
    QApplication::sendEvent(target, &leave);
}

// Keeps the order of the paths, which decides which file counts as the first one dropped. The
// caller owns the returned object.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

} // namespace

// Each test builds its own RootViewRig, so window state never carries over; only the generated
// files from initTestCase are shared.
class TestRootViewDocument : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyStateHighlightsWhileAFileHovers();
    void plainTextIsNotAccepted();
    void droppingSeveralFilesOpensOnlyTheFirst();
    void droppingReplacesTheOpenDocument();
    void splitViewWithThumbnailsInTheirRange();
    void thumbnailBackgroundFollowsTheAppearance();
    void statusBarFollowsModelAndShortcuts();
    void longStatusTextIsCutButNotTheRest();
    void recentMenuListsAndReopens();

private:
    // Holds the generated PDFs for the whole run and removes them with the test object.
    QTemporaryDir m_dir;
    // The page counts 3, 5 and 7 differ, so the model's pageCount alone shows which file was
    // opened.
    QString m_three;
    QString m_five;
    QString m_seven;
};

void TestRootViewDocument::initTestCase() {
    // A non-ASCII base name, so the status text and the recent entries are checked with Chinese
    // file names.
    m_three = m_dir.filePath(QStringLiteral("三页图纸.pdf"));
    m_five = m_dir.filePath(QStringLiteral("five.pdf"));
    m_seven = m_dir.filePath(QStringLiteral("seven.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(m_three, 3));
    QVERIFY(PdfFixtures::writeTextPages(m_five, 5));
    QVERIFY(PdfFixtures::writeTextPages(m_seven, 7));
}

void TestRootViewDocument::emptyStateHighlightsWhileAFileHovers() {
    RootViewRig rig;
    QVERIFY(rig.show());
    PDFEmptyState* empty = rig.root->documentArea()->emptyState();
    QVERIFY(rig.root->documentArea()->isShowingEmptyState());
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("把 PDF 拖到这里"));
    // An alpha of 0 means no frame is drawn while nothing hovers.
    QCOMPARE(empty->frameColour().alpha(), 0);
    QVERIFY(rig.root->findChild<QLabel*>(QStringLiteral("pdf-empty-hint"))->text() ==
            QStringLiteral("双指移动 · 捏合或鼠标滚轮缩放 · 所有文档只在本机处理"));

    std::unique_ptr<QMimeData> data(filesData({m_three}));
    QVERIFY(dragOver(rig.root.get(), data.get()));
    QVERIFY(rig.root->isDropTargeted());
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("松开即可打开"));
    // While hovering, both the frame and the symbol take the accent colour of the empty state's
    // palette.
    QCOMPARE(empty->frameColour(), pdfAccent(empty->palette()));
    QCOMPARE(empty->symbolColour(), pdfAccent(empty->palette()));

    dragLeave(rig.root.get());
    QVERIFY(!rig.root->isDropTargeted());
    QCOMPARE(empty->titleLabel()->text(), QStringLiteral("把 PDF 拖到这里"));
    QCOMPARE(empty->frameColour().alpha(), 0);
}

void TestRootViewDocument::plainTextIsNotAccepted() {
    RootViewRig rig;
    QVERIFY(rig.show());
    std::unique_ptr<QMimeData> text(new QMimeData);
    text->setText(m_three);
    // Plain text holding a path is not a list of file URLs, so the drag is refused and the title
    // stays the same.
    QVERIFY(!dragOver(rig.root.get(), text.get()));
    QVERIFY(!rig.root->isDropTargeted());
    QCOMPARE(rig.root->documentArea()->emptyState()->titleLabel()->text(), QStringLiteral("把 PDF 拖到这里"));
    // Web addresses are not file locations either.
    std::unique_ptr<QMimeData> web(new QMimeData);
    web->setUrls({QUrl(QStringLiteral("https://example.com/a.pdf"))});
    QVERIFY(!dragOver(rig.root.get(), web.get()));
    // An empty URL list gives nothing to open and is refused.
    QVERIFY(!rig.root->handleDrop({}));
}

void TestRootViewDocument::droppingSeveralFilesOpensOnlyTheFirst() {
    RootViewRig rig;
    QVERIFY(rig.show());
    // five.pdf comes first, so the five-page document must open and the three- and seven-page
    // files must be ignored.
    std::unique_ptr<QMimeData> data(filesData({m_five, m_three, m_seven}));
    QVERIFY(dragOver(rig.root.get(), data.get()));
    QVERIFY(dropOn(rig.root.get(), data.get()));
    QVERIFY(!rig.root->isDropTargeted());
    // The open is handed to a later main-loop turn, not started inside the drop.
    QVERIFY(rig.model->fileURL().isEmpty());
    QVERIFY(!rig.model->isOpening());
    QTRY_COMPARE(rig.model->pageCount(), 5);
    QVERIFY(ViewerHarness::waitUntilIdle(*rig.model));
    QCOMPARE(rig.model->fileURL(), QUrl::fromLocalFile(m_five));
    // One recent entry shows that only the first file was opened.
    QCOMPARE(rig.model->recentDocuments().size(), 1);
    QVERIFY(!rig.root->documentArea()->isShowingEmptyState());
}

void TestRootViewDocument::droppingReplacesTheOpenDocument() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_three));
    std::unique_ptr<QMimeData> data(filesData({m_seven}));
    QVERIFY(dragOver(rig.root.get(), data.get()));
    // With a document open there is no empty state to highlight, but the drop is taken.
    QVERIFY(dropOn(rig.root.get(), data.get()));
    // Seven pages can only come from the dropped file, so the drop replaced the three-page
    // document.
    QTRY_COMPARE(rig.model->pageCount(), 7);
    QCOMPARE(rig.model->fileURL(), QUrl::fromLocalFile(m_seven));
}

void TestRootViewDocument::splitViewWithThumbnailsInTheirRange() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_five));
    PDFDocumentArea* area = rig.root->documentArea();
    QSplitter* split = area->splitter();
    QTRY_VERIFY(split->isVisible());
    // The drawing pane shows the model's own view object.
    QCOMPARE(area->drawingHost()->drawing(), rig.model->pdfView());
    QCOMPARE(rig.model->pdfView()->parentWidget(), area->drawingHost());
    QCOMPARE(area->thumbnails()->pdfView(), rig.model->pdfView());
    // Thumbnails are 112 by 148 and the pane starts 170 wide.
    QCOMPARE(area->thumbnails()->thumbnailSize(), QSize(112, 148));
    QCOMPARE(area->thumbnails()->width(), 170);

    rig.root->resize(1400, 900);
    QTRY_COMPARE(rig.root->width(), 1400);
    // Widening the window to 1400 must not push the pane past its 230 maximum.
    QVERIFY(area->thumbnails()->width() <= 230);
    // The first size goes to the thumbnail pane and is clamped: asking for 1000 gives 230, and
    // asking for 10 below gives 130.
    split->setSizes({1000, 100});
    QCOMPARE(area->thumbnails()->width(), 230);
    split->setSizes({10, 1000});
    QCOMPARE(area->thumbnails()->width(), 130);

    // Closing returns to the empty state; the next document shows the model's new view.
    BlueprintPDFView* old = rig.model->pdfView();
    rig.model->closeDocument();
    QVERIFY(area->isShowingEmptyState());
    QVERIFY(rig.open(m_three));
    QVERIFY(rig.model->pdfView() != old);
    QCOMPARE(area->drawingHost()->drawing(), rig.model->pdfView());
    QVERIFY(rig.model->pdfView()->isVisible());
}

void TestRootViewDocument::thumbnailBackgroundFollowsTheAppearance() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_three));
    PdfThumbnailView* thumbnails = rig.root->documentArea()->thumbnails();
    // The thumbnail background follows the Base colour of the active group of whichever palette
    // the window gets.
    rig.root->setPalette(Appearance::lightPalette());
    QCOMPARE(thumbnails->backgroundColor(),
             Appearance::lightPalette().color(QPalette::Active, QPalette::Base));
    rig.root->setPalette(Appearance::darkPalette());
    QCOMPARE(thumbnails->backgroundColor(),
             Appearance::darkPalette().color(QPalette::Active, QPalette::Base));
}

void TestRootViewDocument::statusBarFollowsModelAndShortcuts() {
    RootViewRig rig;
    QVERIFY(rig.show());
    PDFStatusBar* bar = rig.root->statusBar();
    // Without a document the bar shows the document symbol and the opening prompt, and hides the
    // gesture hint.
    QCOMPARE(bar->height(), 28);
    QCOMPARE(bar->symbolName(), QStringLiteral("doc.text"));
    QCOMPARE(bar->statusLabel()->text(), QStringLiteral("拖入 PDF，或者点“打开”。"));
    QVERIFY(!bar->hintLabel()->isVisible());
    auto* version = rig.root->findChild<QLabel*>(QStringLiteral("pdf-version"));
    QVERIFY(version);
    QCOMPARE(version->text(), RootViewRig::versionText());

    auto* help = rig.root->findChild<QAbstractButton*>(QStringLiteral("pdf-status-help"));
    QVERIFY(help);
    QCOMPARE(help->toolTip(), QStringLiteral("查看使用方法和当前快捷键"));
    QTest::mouseClick(help, Qt::LeftButton);
    // The rig counts help requests; one click must give exactly one.
    QCOMPARE(rig.helpRequests, 1);

    // A failure shows the warning sign and the model's message.
    const QString broken = m_dir.filePath(QStringLiteral("broken.pdf"));
    // A file of garbage makes the open fail. The failure arrives later, so the check waits for the
    // error text.
    QVERIFY(PdfFixtures::writeGarbage(broken));
    rig.model->open(QUrl::fromLocalFile(broken));
    QTRY_VERIFY(!rig.model->errorText().isEmpty());
    QCOMPARE(bar->symbolName(), QStringLiteral("exclamationmark.triangle.fill"));
    QCOMPARE(bar->statusLabel()->text(), rig.model->statusText());

    // A document brings the gesture hint with the current shortcuts.
    QVERIFY(rig.open(m_three));
    QCOMPARE(bar->symbolName(), QStringLiteral("doc.text"));
    // The status names the document by its base name, without the .pdf suffix.
    QCOMPARE(bar->statusLabel()->text(), QStringLiteral("已打开 三页图纸"));
    QVERIFY(bar->hintLabel()->isVisible());
    QCOMPARE(bar->hintLabel()->text(),
             QStringLiteral("双指移动  ·  捏合 / 滚轮缩放  ·  Alt+↑ 实际大小  ·  Alt+F 投影"));
    // An override with an empty key and no modifiers clears the actual-size shortcut. The hint
    // then shows 未设置 in its place, while the other shortcut stays the same.
    rig.storeShortcutDocument(R"({"overrides":{"actualSize":{"key":"","modifiers":0}}})");
    QCOMPARE(bar->hintLabel()->text(),
             QStringLiteral("双指移动  ·  捏合 / 滚轮缩放  ·  未设置 实际大小  ·  Alt+F 投影"));

    rig.model->closeDocument();
    // Closing the document hides the hint again.
    QVERIFY(!bar->hintLabel()->isVisible());
}

void TestRootViewDocument::longStatusTextIsCutButNotTheRest() {
    RootViewRig rig;
    QVERIFY(rig.show());
    // A base name of 180 characters makes the status text longer than the bar can show.
    const QString longName = m_dir.filePath(QString(180, u'x') + QStringLiteral(".pdf"));
    QVERIFY(QFile::copy(m_three, longName));
    QVERIFY(rig.open(longName));
    QApplication::processEvents();
    PDFStatusBar* bar = rig.root->statusBar();
    QVERIFY(bar->statusLabel()->text().size() > 180);
    // The rig's window is 920 wide, narrower than that text.
    QVERIFY(rig.root->width() == 920);
    // The label is narrower than its text needs, so the text is cut.
    QVERIFY(bar->statusLabel()->width() <
            bar->statusLabel()->fontMetrics().horizontalAdvance(bar->statusLabel()->text()));
    // The version label, the help button and the hint all keep the widths they ask for, and the
    // help button stays inside the bar.
    QCOMPARE(bar->versionLabel()->width(), bar->versionLabel()->sizeHint().width());
    QCOMPARE(bar->helpButton()->width(), bar->helpButton()->sizeHint().width());
    QVERIFY(bar->helpButton()->geometry().right() < bar->width());
    QCOMPARE(bar->hintLabel()->width(), bar->hintLabel()->sizeHint().width());
}

void TestRootViewDocument::recentMenuListsAndReopens() {
    RootViewRig rig;
    QVERIFY(rig.show());
    PDFRecentMenu* recent = rig.root->toolbar()->recentMenu();
    QCOMPARE(recent->objectName(), QStringLiteral("pdf-recent"));
    QCOMPARE(recent->toolTip(), QStringLiteral("最近打开"));
    QCOMPARE(recent->width(), 30);
    QMenu* menu = recent->menu();

    // Emitting aboutToShow rebuilds the entries without opening the menu on screen.
    emit menu->aboutToShow();
    // With no history there is one disabled placeholder, and triggering it starts no open.
    QCOMPARE(menu->actions().size(), 1);
    QAction* empty = menu->actions().first();
    QCOMPARE(empty->text(), QStringLiteral("暂无最近文件"));
    QVERIFY(!empty->isEnabled());
    empty->trigger(); // inert
    QVERIFY(!rig.model->isOpening());
    QVERIFY(rig.model->fileURL().isEmpty());

    QVERIFY(rig.open(m_three));
    QVERIFY(rig.open(m_five));
    emit menu->aboutToShow();
    QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 2);
    // The newest entry comes first, labelled by base name. Each entry's data holds the absolute
    // path.
    QCOMPARE(items.at(0)->text(), QStringLiteral("five"));
    QCOMPARE(items.at(1)->text(), QStringLiteral("三页图纸"));
    QCOMPARE(items.at(1)->data().toString(), QFileInfo(m_three).absoluteFilePath());
    for (QAction* item : items)
        QVERIFY(item->isEnabled() && !item->isSeparator());

    // A file renamed in its folder is found through its bookmark.
    const QString moved = m_dir.filePath(QStringLiteral("renamed.pdf"));
    // After the rename the stored path no longer exists. The model must still reach the file and
    // report its new location.
    QVERIFY(QFile::rename(m_three, moved));
    items.at(1)->trigger();
    QTRY_COMPARE(rig.model->pageCount(), 3);
    QVERIFY(ViewerHarness::waitUntilIdle(*rig.model));
    QCOMPARE(rig.model->fileURL(), QUrl::fromLocalFile(moved));
    // The file gets its original name back so that later tests can use it.
    QVERIFY(QFile::rename(moved, m_three)); // later tests use the original name
}

QTEST_MAIN(TestRootViewDocument)
#include "tst_root_view_document.moc"
