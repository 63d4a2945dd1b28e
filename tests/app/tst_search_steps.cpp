// Stepping through search hits from the keyboard (编辑 › 查找下一个 / 查找上一个)
// and copying the highlighted hit: a real model, the real scan and view, the
// application's menu bar on the window, keys delivered to the focus widget.

#include "RecordingPasteboard.h"
#include "PdfFixtures.h"
#include "ViewerTestSupport.h"
#include "app/ApplicationMenu.h"
#include "app/SearchStepItems.h"
#include "feature/shortcuts/PDFViewerShortcutPolicy.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/Pasteboard.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QtTest>

namespace {

void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

// Each test builds its own model and window, so no selection, focus or pasteboard carries over
// from one test to the next; only the fixture file is shared.
class TestSearchSteps : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keysStepThroughTheHits_data();
    void keysStepThroughTheHits();
    void copyTakesTheHighlightedHit();
    void itemsAreDisabledWithoutHits();
    void regionPictureIsAnnouncedInTheStatus();
    void keysAreReservedForTheMenu_data();
    void keysAreReservedForTheMenu();

private:
    // The temporary folder lives as long as the test object, so the file written in initTestCase
    // stays on disk for every test and is removed at the end.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSearchSteps::initTestCase() {
    m_path = m_dir.filePath(QStringLiteral("hits.pdf"));
    // Page one holds "abc ABC Abc" and page two "aaaa", so a search for "abc" finds three hits,
    // all on page one and in the order abc, ABC, Abc (copyTakesTheHighlightedHit reads hits 1 and
    // 2 back as "ABC" and "Abc"); page two gives none.
    QVERIFY(PdfFixtures::writeDocument(
        m_path, {PdfFixtures::PageSpec{PdfFixtures::kLetter, {{QStringLiteral("abc ABC Abc")}}},
                 PdfFixtures::PageSpec{PdfFixtures::kLetter, {{QStringLiteral("aaaa")}}}}));
}

// The same key sequence must work whether the drawing or an ordinary text field holds focus, so
// the menu's shortcuts cannot depend on the view having focus.
void TestSearchSteps::keysStepThroughTheHits_data() {
    QTest::addColumn<bool>("focusInAField");
    QTest::newRow("drawing focused") << false;
    QTest::newRow("a text field focused") << true;
}

// The selection moves 0 → 1 (F3) → 2 (Ctrl+G) → 0 (F3 past the last hit) → 2 (Shift+F3 before the
// first hit) → 1 (Ctrl+Shift+G), so both directions wrap across the three hits.
void TestSearchSteps::keysStepThroughTheHits() {
    QFETCH(bool, focusInAField);
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QMenuBar* bar = ApplicationMenu::makeMenuBar(window.get(), {});
    SearchStepItems::addTo(bar, model.get());
    auto* field = new QLineEdit(window.get());
    field->show();
    window->activateWindow();
    // Keys are sent to the focus widget, so the window has to be active before any focus is set or
    // keys are sent.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QVERIFY(ViewerHarness::openAndWait(*model, m_path));
    model->setSearchText(QStringLiteral("abc"));
    model->performSearch();
    // Polled rather than compared once, because the count may be filled in only after
    // performSearch returns.
    QTRY_COMPARE(model->searchResultCount(), 3);
    QCOMPARE(model->selectedSearchResult(), 0);
    if (focusInAField)
        field->setFocus();
    else
        model->pdfView()->setFocus();
    // Focus changes are waited for, because the first key must reach the widget chosen by the data
    // row.
    QTRY_VERIFY(QApplication::focusWidget() == (focusInAField ? static_cast<QWidget*>(field) : model->pdfView()));

    pressKey(Qt::Key_F3, Qt::NoModifier);
    QCOMPARE(model->selectedSearchResult(), 1);
    pressKey(Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(model->selectedSearchResult(), 2);
    pressKey(Qt::Key_F3, Qt::NoModifier); // wraps around, as the field's arrows do
    QCOMPARE(model->selectedSearchResult(), 0);
    pressKey(Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(model->selectedSearchResult(), 2);
    pressKey(Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(model->selectedSearchResult(), 1);
    // Stepping must also move the view's own selection, not just the model's index.
    QCOMPARE(model->pdfView()->currentSelection(), model->searchSelections().at(1));
}

// The recording pasteboard is set on the view before the document opens, so each Ctrl+C can be
// read back; F3 from hit 0 gives "ABC", and the next F3 gives "Abc".
void TestSearchSteps::copyTakesTheHighlightedHit() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QMenuBar* bar = ApplicationMenu::makeMenuBar(window.get(), {});
    SearchStepItems::addTo(bar, model.get());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    auto pasteboard = std::make_shared<RecordingPasteboard>();
    model->pdfView()->setPasteboard(pasteboard);
    QVERIFY(ViewerHarness::openAndWait(*model, m_path));
    model->setSearchText(QStringLiteral("abc"));
    model->performSearch();
    QTRY_COMPARE(model->searchResultCount(), 3);
    model->pdfView()->setFocus();
    QTRY_VERIFY(model->pdfView()->hasFocus());
    pressKey(Qt::Key_F3, Qt::NoModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pasteboard->text(), QStringLiteral("ABC"));
    pressKey(Qt::Key_F3, Qt::NoModifier);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(pasteboard->text(), QStringLiteral("Abc"));
}

void TestSearchSteps::itemsAreDisabledWithoutHits() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    QMenuBar* bar = ApplicationMenu::makeMenuBar(window.get(), {});
    SearchStepItems::addTo(bar, model.get());
    // The menu and item are looked up by object name, so their Chinese labels can change without
    // breaking the lookup; the label is checked separately below.
    auto* next = bar->findChild<QMenu*>(QStringLiteral("pdf-menu-edit"))->findChild<QAction*>(QStringLiteral("pdf-menu-find-next"));
    QVERIFY(next);
    QCOMPARE(next->text(), QStringLiteral("查找下一个"));
    // With no document and no search, the item starts disabled.
    QVERIFY(!next->isEnabled());
    QVERIFY(ViewerHarness::openAndWait(*model, m_path));
    model->setSearchText(QStringLiteral("abc"));
    model->performSearch();
    QTRY_VERIFY(next->isEnabled());
    // Searching again with empty text clears the hits, and the item must turn disabled again.
    model->setSearchText(QString());
    model->performSearch();
    QTRY_VERIFY(!next->isEnabled());
}

void TestSearchSteps::regionPictureIsAnnouncedInTheStatus() {
    ViewerHarness h;
    auto model = h.makeModel();
    auto window = ViewerHarness::showView(*model);
    auto pasteboard = std::make_shared<RecordingPasteboard>();
    model->pdfView()->setPasteboard(pasteboard);
    QVERIFY(ViewerHarness::openAndWait(*model, m_path));
    BlueprintPDFView* view = model->pdfView();
    PdfPage* page = view->document()->page(0);
    // The page's crop box is converted into view coordinates, so the region below starts 10 points
    // inside the page's top-left corner.
    const QRectF whole = view->convertRectFromPage(page->boundsForBox(PdfDisplayBox::Crop), page);
    QVERIFY(view->copyRegion(QRectF(whole.topLeft() + QPointF(10, 10), QSizeF(120, 40))));
    // The expected size is the region scaled by 2 and by the device pixel ratio; at a ratio of 1
    // the status reads 240 × 80.
    const QSize size = (QSizeF(120, 40) * 2 * view->devicePixelRatioF()).toSize();
    QTRY_COMPARE(model->statusText(),
                 QStringLiteral("已复制区域图像（%1 × %2）").arg(size.width()).arg(size.height()));
    QVERIFY(pasteboard->data.contains(QStringLiteral("image/png")));
}

void TestSearchSteps::keysAreReservedForTheMenu_data() {
    QTest::addColumn<qint64>("modifiers");
    QTest::addColumn<QString>("key");
    // The key text is taken at an offset of two from the policy's F1 character; the row names give
    // the key each row stands for.
    const QString f3 = QString(QChar(PDFViewerShortcutKey::f1Character + 2));
    QTest::newRow("F3") << qint64(0) << f3;
    QTest::newRow("Shift+F3") << qint64(4) << f3;
    QTest::newRow("Ctrl+G") << qint64(8) << QStringLiteral("g");
    QTest::newRow("Ctrl+Shift+G") << qint64(12) << QStringLiteral("g");
}

// Each combination bound by the find items must be one that the shortcut policy reports as
// reserved.
void TestSearchSteps::keysAreReservedForTheMenu() {
    QFETCH(qint64, modifiers);
    QFETCH(QString, key);
    QVERIFY(PDFViewerShortcutPolicy::isReserved(
        PDFViewerShortcut(PDFViewerShortcutKey(key), PDFViewerShortcutModifiers(modifiers))));
}

QTEST_MAIN(TestSearchSteps)
#include "tst_search_steps.moc"
