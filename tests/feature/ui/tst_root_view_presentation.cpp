// The presentation layout of the viewer window: the overlay, its exit button
// and Escape, and leaving full screen, on a real top-level window.

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFPresentationOverlay.h"
#include "feature/ui/PDFToolbarButton.h"
#include "feature/ui/PDFViewerToolbar.h"
#include "feature/viewer/BlueprintPDFView.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <QtTest>

namespace {
bool isFullScreen(const QWidget& window) {
    // Only the full-screen bit is tested, so any other state bits set with it do not matter.
    return window.windowState().testFlag(Qt::WindowFullScreen);
}
} // namespace

class TestRootViewPresentation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void presentingAndEscapeInFullScreen();
    void exitButtonOutsideFullScreenKeepsTheWindow();
    void leavingFullScreenEndsPresentation();
    void anotherWindowLeavingFullScreenIsIgnored();
    void toolTipFollowsThePresentationShortcut();
    void sheetKeysInPresentation_data();
    void sheetKeysInPresentation();

private:
    // Shown, active and with the sheet open; nullptr when any step fails, so QVERIFY(rig) stops
    // the test.
    std::unique_ptr<RootViewRig> shownWithDocument();
    QTemporaryDir m_dir;
    QString m_path;
};

void TestRootViewPresentation::initTestCase() {
    m_path = m_dir.filePath(QStringLiteral("sheet.pdf"));
    // Four A4 pages; the sheet-key rows count on exactly four.
    QVERIFY(PdfFixtures::writeTextPages(m_path, 4, PdfFixtures::kA4));
}

std::unique_ptr<RootViewRig> TestRootViewPresentation::shownWithDocument() {
    auto rig = std::make_unique<RootViewRig>();
    if (!rig->show())
        return nullptr;
    // The window must be active so key clicks sent to its window handle reach the root view.
    rig->root->activateWindow();
    if (!QTest::qWaitForWindowActive(rig->root.get()) || !rig->open(m_path))
        return nullptr;
    return rig;
}

void TestRootViewPresentation::presentingAndEscapeInFullScreen() {
    auto rig = shownWithDocument();
    QVERIFY(rig);
    PDFViewerRootView* root = rig->root.get();
    QVERIFY(!root->isShowingPresentationLayout());

    // The toolbar button with this object name; its click enters presentation in full screen.
    QTest::mouseClick(root->toolbar()->button(QStringLiteral("pdf-presentation")), Qt::LeftButton);
    QVERIFY(rig->model->isPresentationMode());
    QVERIFY(root->isShowingPresentationLayout());
    QVERIFY(!root->toolbar()->isVisible());
    PDFPresentationOverlay* overlay = root->presentationOverlay();
    // The same drawing view object, now filling the window, with the exit button on top.
    QCOMPARE(overlay->drawingHost()->drawing(), rig->model->pdfView());
    // The drawing view is reparented into the overlay's host, not recreated.
    QCOMPARE(rig->model->pdfView()->parentWidget(), overlay->drawingHost());
    QAbstractButton* exit = root->findChild<QAbstractButton*>(QStringLiteral("pdf-exit-presentation"));
    QCOMPARE(exit, overlay->exitButton());
    QVERIFY(exit->isVisible());
    QTRY_VERIFY(isFullScreen(*root));
    // Waited for, because the size follows the window reaching full screen.
    QTRY_COMPARE(rig->model->pdfView()->size(), root->size());

    // A real key press through the window, as the platform delivers it; the
    // button shows itself pressed for a moment before it acts.
    QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
    QTRY_VERIFY(!rig->model->isPresentationMode());
    QVERIFY(!root->isShowingPresentationLayout());
    QVERIFY(root->toolbar()->isVisible());
    // The same view goes back into the document area's drawing host.
    QCOMPARE(rig->model->pdfView()->parentWidget(), root->documentArea()->drawingHost());
    QTRY_VERIFY(!isFullScreen(*root));

    // Escape outside presentation does nothing.
    QTest::keyClick(root->windowHandle(), Qt::Key_Escape);
    QVERIFY(!rig->model->isPresentationMode());
}

void TestRootViewPresentation::exitButtonOutsideFullScreenKeepsTheWindow() {
    auto rig = shownWithDocument();
    QVERIFY(rig);
    PDFViewerRootView* root = rig->root.get();
    root->resize(1000, 700);
    // The platform may apply the resize later, hence the wait.
    QTRY_COMPARE(root->size(), QSize(1000, 700));
    // false keeps the window as it is, out of full screen.
    rig->model->enterPresentationMode(false);
    QVERIFY(root->isShowingPresentationLayout());
    QVERIFY(!isFullScreen(*root));
    QAbstractButton* exit = root->presentationOverlay()->exitButton();
    // 16 in from the top and right edges.
    const QRect face = exit->geometry().adjusted(10, 10, -10, -10);
    QCOMPARE(face.top(), 16);
    QCOMPARE(root->width() - 1 - face.right(), 16);
    QTest::mouseClick(exit, Qt::LeftButton, Qt::NoModifier, exit->rect().center());
    // Checked without waiting: the mouse click ends presentation at once.
    QVERIFY(!rig->model->isPresentationMode());
    QVERIFY(!root->isShowingPresentationLayout());
    QCOMPARE(root->size(), QSize(1000, 700));
    QVERIFY(!isFullScreen(*root));
}

void TestRootViewPresentation::leavingFullScreenEndsPresentation() {
    auto rig = shownWithDocument();
    QVERIFY(rig);
    PDFViewerRootView* root = rig->root.get();
    rig->model->enterPresentationMode(true);
    QTRY_VERIFY(isFullScreen(*root));
    QVERIFY(root->isShowingPresentationLayout());
    // The window's own control leaves full screen.
    root->setWindowState(root->windowState() & ~Qt::WindowFullScreen);
    QVERIFY(!rig->model->isPresentationMode());
    QVERIFY(!root->isShowingPresentationLayout());
}

void TestRootViewPresentation::anotherWindowLeavingFullScreenIsIgnored() {
    auto rig = shownWithDocument();
    QVERIFY(rig);
    // The root view inside a host window, as the facade places it.
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    // The root view now has the host as parent.
    layout->addWidget(rig->root.get());
    // The rig owns the root view: take it back from the host whatever happens.
    const auto giveBack = qScopeGuard([&] {
        layout->removeWidget(rig->root.get());
        rig->root->setParent(nullptr);
    });
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QWidget other;
    other.setWindowState(Qt::WindowFullScreen);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    rig->model->enterPresentationMode(false);
    QVERIFY(rig->root->isShowingPresentationLayout());
    // Full screen left on an unrelated window leaves presentation running.
    other.setWindowState(Qt::WindowNoState);
    QVERIFY(rig->model->isPresentationMode());

    host.setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(isFullScreen(host));
    // Entering full screen on the root's own top-level window does not end presentation; only
    // leaving it does.
    QVERIFY(rig->model->isPresentationMode());
    host.setWindowState(Qt::WindowNoState);
    QVERIFY(!rig->model->isPresentationMode());
    QVERIFY(!rig->root->isShowingPresentationLayout());
}

void TestRootViewPresentation::toolTipFollowsThePresentationShortcut() {
    RootViewRig rig;
    // The rig is never shown; the tool tip is expected to be set regardless.
    QAbstractButton* exit = rig.root->presentationOverlay()->exitButton();
    QCOMPARE(exit->toolTip(), QStringLiteral("退出全屏并恢复分页（Esc 或 Alt+F）"));
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::Key_Escape));
    // Option with Shift on F, which the tool tip renders as Alt+Shift+F.
    const PDFViewerShortcut changed(PDFViewerShortcutKey::letterF(), PDFViewerShortcutModifiers::option() |
                                                                         PDFViewerShortcutModifiers::shift());
    // std::nullopt is what the test expects from an update that goes through.
    QCOMPARE(rig.store->update(changed, PDFViewerShortcutAction::togglePresentation), std::nullopt);
    QCOMPARE(exit->toolTip(), QStringLiteral("退出全屏并恢复分页（Esc 或 Alt+Shift+F）"));
    // An override with an empty key and modifiers 0 leaves the action unbound; the tool tip then
    // says 未设置 while Esc stays.
    rig.storeShortcutDocument(R"({"overrides":{"togglePresentation":{"key":"","modifiers":0}}})");
    QCOMPARE(exit->toolTip(), QStringLiteral("退出全屏并恢复分页（Esc 或 未设置）"));
}

// In presentation the sheet takes the keyboard focus without a click, and the
// reading keys, pressed on the window as the platform delivers them, change the sheet.
void TestRootViewPresentation::sheetKeysInPresentation_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("page"); // 1-based, from sheet 2 of 4
    // Forward keys go from page 2 to 3; backward keys go to 1.
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 3;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 3;
    QTest::newRow("→") << int(Qt::Key_Right) << int(Qt::NoModifier) << 3;
    QTest::newRow("↓") << int(Qt::Key_Down) << int(Qt::NoModifier) << 3;
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 1;
    QTest::newRow("←") << int(Qt::Key_Left) << int(Qt::NoModifier) << 1;
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << 1;
    // End reaches the last of the four pages, Home the first.
    QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 4;
    QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier) << 1;
}

void TestRootViewPresentation::sheetKeysInPresentation() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, page);
    auto rig = shownWithDocument();
    QVERIFY(rig);
    PDFViewerRootView* root = rig->root.get();
    // goToPage takes a 1-based number: page 2 is index 1.
    rig->model->goToPage(2);
    QTRY_COMPARE(rig->model->pageIndex(), 1);
    // Focus elsewhere first, as after typing in the page field.
    root->toolbar()->pageField()->setFocus();
    QTRY_VERIFY(root->toolbar()->pageField()->hasFocus());
    rig->model->enterPresentationMode(false);
    QVERIFY(root->isShowingPresentationLayout());
    // Entering presentation must move focus from the page field to the drawing without a click.
    QTRY_VERIFY(rig->model->pdfView()->hasFocus());

    QTest::keyClick(root->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(rig->model->pageIndex(), page - 1);
    // The reading keys change the page without leaving presentation.
    QVERIFY(rig->model->isPresentationMode());
}

QTEST_MAIN(TestRootViewPresentation)
#include "tst_root_view_presentation.moc"
