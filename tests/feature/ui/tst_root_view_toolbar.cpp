// The toolbar of the viewer window: order, identifiers, tool tips that follow
// the shortcut configuration, enabled rules, the page field and the zoom
// read-out, over a real model, store and generated PDFs.

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/ui/PDFPageNumberInput.h"
#include "feature/ui/PDFToolbarButton.h"
#include "feature/ui/PDFViewerToolbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own RootViewRig; the two generated PDFs are shared through the fields
// below.
class TestRootViewToolbar : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void buttonsInOrderWithTheirAttributes();
    void toolTipsFollowTheShortcutConfiguration();
    void withoutDocumentOnlyOpenIsEnabled();
    void pageButtonsFollowThePage();
    void pageNumberParsing_data();
    void pageNumberParsing();
    void submitPageJumpsOrKeepsTheText_data();
    void submitPageJumpsOrKeepsTheText();
    void zoomReadoutFollowsTheModel();
    void toolbarFitsTheMinimumWindow();

private:
    // Owns the generated files; they are deleted when the test object goes.
    QTemporaryDir m_dir;
    // Twelve pages give separate first, middle and last pages for the step buttons and the
    // clamping of typed page numbers.
    QString m_twelvePages;
    // A one-page document, where both step buttons must be off.
    QString m_onePage;
};

void TestRootViewToolbar::initTestCase() {
    m_twelvePages = m_dir.filePath(QStringLiteral("twelve.pdf"));
    m_onePage = m_dir.filePath(QStringLiteral("single.pdf"));
    // writeTextPages is called here without a text callback, unlike the search test.
    QVERIFY(PdfFixtures::writeTextPages(m_twelvePages, 12));
    QVERIFY(PdfFixtures::writeTextPages(m_onePage, 1));
}

void TestRootViewToolbar::buttonsInOrderWithTheirAttributes() {
    RootViewRig rig;
    // One row per button: objectName, accessible name, tool tip and whether it is drawn as the
    // prominent button.
    struct Expected {
        const char* identifier;
        const char* title;
        const char* helpText;
        bool prominent;
    };
    // The list order is the order buttons() returns; each tool tip is the title followed by the
    // shortcut in full-width parentheses, except presentation, whose help text differs from its
    // title.
    const QList<Expected> expected = {
        {"pdf-open", "打开 PDF", "打开 PDF（Ctrl+O）", false},
        {"pdf-previous-page", "上一页", "上一页（Alt+[）", false},
        {"pdf-next-page", "下一页", "下一页（Alt+]）", false},
        {"pdf-zoom-out", "缩小", "缩小（Alt+−）", false},
        {"pdf-zoom-in", "放大", "放大（Alt+=）", false},
        {"pdf-fit-page", "适合页面", "适合页面（Alt+↓）", false},
        {"pdf-actual-size", "100% 实际大小", "100% 实际大小（Alt+↑）", false},
        {"pdf-rotate-left", "向左旋转 90°", "向左旋转 90°（Alt+←）", false},
        {"pdf-reset-rotation", "恢复原始方向", "恢复原始方向（Alt+0）", false},
        {"pdf-rotate-right", "向右旋转 90°", "向右旋转 90°（Alt+→）", false},
        {"pdf-presentation", "投影模式", "全屏铺满并隐藏分页（Alt+F）", true},
    };
    const QList<PDFToolbarButton*> buttons = rig.root->toolbar()->buttons();
    // Sizes are compared first so that buttons.at(i) inside the loop stays in range.
    QCOMPARE(buttons.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const PDFToolbarButton* button = buttons.at(i);
        QCOMPARE(button->objectName(), QString::fromUtf8(expected[i].identifier));
        QCOMPARE(button->accessibleName(), QString::fromUtf8(expected[i].title));
        QCOMPARE(button->toolTip(), QString::fromUtf8(expected[i].helpText));
        QCOMPARE(button->isProminent(), expected[i].prominent);
        // Every button is reachable by its identifier from the window.
        QCOMPARE(rig.root->findChild<PDFToolbarButton*>(button->objectName()), button);
    }
    // Labels shown next to the icons.
    QCOMPARE(buttons.at(0)->label(), std::optional<QString>(QStringLiteral("打开")));
    // The seventh button, actual size, has a text label and no system image.
    QCOMPARE(buttons.at(6)->label(), std::optional<QString>(QStringLiteral("1:1")));
    QCOMPARE(buttons.at(6)->systemImage(), std::nullopt);
    QCOMPARE(buttons.at(10)->label(), std::optional<QString>(QStringLiteral("投影")));

    // Visual order left to right: the groups, the presentation button, then the search field.
    QVERIFY(rig.show());
    // lastX starts at -1 so that a first button at x = 0 still passes the strictly increasing
    // check.
    int lastX = -1;
    for (PDFToolbarButton* button : buttons) {
        // A button's own x is relative to its parent, which can differ between buttons, so each
        // position is mapped into the window to compare them.
        const int x = button->mapTo(rig.root.get(), QPoint(0, 0)).x();
        QVERIFY2(x > lastX, qPrintable(button->objectName()));
        lastX = x;
    }
    // The recent-files widget is not in buttons(), but it must sit between the Open button and the
    // previous-page button.
    auto* recent = rig.root->findChild<QWidget*>(QStringLiteral("pdf-recent"));
    QVERIFY(recent);
    QVERIFY(recent->mapTo(rig.root.get(), QPoint()).x() > buttons.at(0)->mapTo(rig.root.get(), QPoint()).x());
    QVERIFY(recent->mapTo(rig.root.get(), QPoint()).x() < buttons.at(1)->mapTo(rig.root.get(), QPoint()).x());
    auto* search = rig.root->findChild<QWidget*>(QStringLiteral("pdf-search"));
    // The search field comes after the last button, which is the presentation button.
    QVERIFY(search->mapTo(rig.root.get(), QPoint()).x() > lastX);
}

void TestRootViewToolbar::toolTipsFollowTheShortcutConfiguration() {
    RootViewRig rig;
    PDFViewerToolbar* toolbar = rig.root->toolbar();
    // Default text for the previous-page shortcut.
    QCOMPARE(rig.root->shortcutText(PDFViewerShortcutAction::previousPage), QStringLiteral("Alt+["));

    // A changed shortcut shows at once.
    const PDFViewerShortcut changed(PDFViewerShortcutKey::letterF(),
                                    PDFViewerShortcutModifiers::option() |
                                        PDFViewerShortcutModifiers::command());
    // update yields std::nullopt here, and the test then expects the new shortcut in the
    // presentation tool tip with no other step.
    QCOMPARE(rig.store->update(changed, PDFViewerShortcutAction::togglePresentation), std::nullopt);
    QCOMPARE(toolbar->button(QStringLiteral("pdf-presentation"))->toolTip(),
             QStringLiteral("全屏铺满并隐藏分页（Ctrl+Alt+F）"));

    // A command without shortcut reads 未设置; the fixed Open text never changes.
    rig.storeShortcutDocument(R"({"overrides":{"previousPage":{"key":"","modifiers":0}}})");
    QCOMPARE(rig.root->shortcutText(PDFViewerShortcutAction::previousPage), QStringLiteral("未设置"));
    QCOMPARE(toolbar->button(QStringLiteral("pdf-previous-page"))->toolTip(),
             QStringLiteral("上一页（未设置）"));
    QCOMPARE(toolbar->button(QStringLiteral("pdf-presentation"))->toolTip(),
             QStringLiteral("全屏铺满并隐藏分页（Alt+F）"));
    // The Open tool tip is fixed and does not depend on the shortcut store.
    QCOMPARE(toolbar->button(QStringLiteral("pdf-open"))->toolTip(), QStringLiteral("打开 PDF（Ctrl+O）"));

    // resetAll brings the defaults back, and the tool tips follow without a rebuild.
    rig.store->resetAll();
    QCOMPARE(toolbar->button(QStringLiteral("pdf-previous-page"))->toolTip(), QStringLiteral("上一页（Alt+[）"));
}

void TestRootViewToolbar::withoutDocumentOnlyOpenIsEnabled() {
    RootViewRig rig;
    // With no document every button except Open is disabled.
    for (PDFToolbarButton* button : rig.root->toolbar()->buttons())
        QCOMPARE(button->isEnabled(), button->objectName() == QLatin1String("pdf-open"));
    // Without a document the page field and the count label show dashes instead of numbers.
    QCOMPARE(rig.root->toolbar()->pageField()->placeholderText(), QStringLiteral("—"));
    QCOMPARE(rig.root->toolbar()->pageCountLabel()->text(), QStringLiteral("/ —"));

    // A presentation flag without a document keeps the reading layout.
    QVERIFY(!rig.root->isShowingPresentationLayout());
    QVERIFY(rig.open(m_twelvePages));
    // A freshly opened twelve-page document is on its first page, so only previous page is off.
    for (PDFToolbarButton* button : rig.root->toolbar()->buttons())
        QCOMPARE(button->isEnabled(), button->objectName() != QLatin1String("pdf-previous-page"));
    // Closing the document brings back the no-document state, with Open as the only enabled
    // button.
    rig.model->closeDocument();
    for (PDFToolbarButton* button : rig.root->toolbar()->buttons())
        QCOMPARE(button->isEnabled(), button->objectName() == QLatin1String("pdf-open"));
}

void TestRootViewToolbar::pageButtonsFollowThePage() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_twelvePages));
    PDFViewerToolbar* toolbar = rig.root->toolbar();
    PDFToolbarButton* previous = toolbar->button(QStringLiteral("pdf-previous-page"));
    PDFToolbarButton* next = toolbar->button(QStringLiteral("pdf-next-page"));
    // The current page is shown as placeholder text, not as field text, so typing starts from an
    // empty field.
    QCOMPARE(toolbar->pageField()->placeholderText(), QStringLiteral("1"));
    QCOMPARE(toolbar->pageCountLabel()->text(), QStringLiteral("/ 12"));
    QVERIFY(!previous->isEnabled());
    QVERIFY(next->isEnabled());

    // The next button drives the drawing view; the model follows it.
    QTest::mouseClick(next, Qt::LeftButton);
    // The click moves the drawing view and the model follows later, hence QTRY; pageIndex counts
    // from 0 while the field counts from 1.
    QTRY_COMPARE(rig.model->pageIndex(), 1);
    QVERIFY(previous->isEnabled());
    QCOMPARE(toolbar->pageField()->placeholderText(), QStringLiteral("2"));
    QTest::mouseClick(previous, Qt::LeftButton);
    QTRY_COMPARE(rig.model->pageIndex(), 0);

    // goToPage takes a page number counted from 1: 12 gives index 11, the last page, which turns
    // next off.
    rig.model->goToPage(12);
    QTRY_COMPARE(rig.model->pageIndex(), 11);
    QVERIFY(previous->isEnabled());
    QVERIFY(!next->isEnabled());

    // One page: both disabled.
    QVERIFY(rig.open(m_onePage));
    QVERIFY(!previous->isEnabled());
    QVERIFY(!next->isEnabled());
}

// Invalid rows carry a value of 0 that is never compared.
void TestRootViewToolbar::pageNumberParsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("value");
    QTest::newRow("digits") << "12" << true << qint64(12);
    QTest::newRow("zero") << "0" << true << qint64(0);
    QTest::newRow("plus") << "+1" << true << qint64(1);
    QTest::newRow("minus") << "-5" << true << qint64(-5);
    QTest::newRow("leading zeros") << "007" << true << qint64(7);
    // Both qint64 limits parse, while one past either limit gives no value rather than wrapping.
    QTest::newRow("int64 max") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 min") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("above int64") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("below int64") << "-9223372036854775809" << false << qint64(0);
    // Only ASCII digits with at most one leading sign are accepted; empty text, a bare sign,
    // spaces, a decimal point and non-ASCII digits give no value.
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("sign only") << "+" << false << qint64(0);
    QTest::newRow("two signs") << "+-3" << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << qint64(0);
    QTest::newRow("leading space") << " 3" << false << qint64(0);
    QTest::newRow("trailing space") << "3 " << false << qint64(0);
    QTest::newRow("decimal point") << "3.0" << false << qint64(0);
    QTest::newRow("full-width digits") << "３" << false << qint64(0);
    QTest::newRow("arabic-indic digit") << "٣" << false << qint64(0);
}

void TestRootViewToolbar::pageNumberParsing() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, value);
    // parsePageNumberInput returns an empty optional for rejected text, which is what valid false
    // checks.
    const std::optional<qint64> parsed = parsePageNumberInput(text);
    QCOMPARE(parsed.has_value(), valid);
    if (valid)
        QCOMPARE(*parsed, value);
}

void TestRootViewToolbar::submitPageJumpsOrKeepsTheText_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedIndex"); // -1: nothing happens
    QTest::newRow("page 5") << "5" << 4;
    QTest::newRow("zero goes to the first page") << "0" << 0;
    // Numbers at or below zero go to the first page instead of being rejected.
    QTest::newRow("negative goes to the first page") << "-5" << 0;
    QTest::newRow("plus one") << "+1" << 0;
    // Numbers past the end go to the last page, index 11 of twelve.
    QTest::newRow("beyond the end") << "999999" << 11;
    // Even a value too large for int goes to the last page, because parsing yields a qint64.
    QTest::newRow("beyond int") << "9223372036854775807" << 11;
    // Text that does not parse changes neither the page nor the field.
    QTest::newRow("letters") << "abc" << -1;
    QTest::newRow("leading space") << " 3" << -1;
    QTest::newRow("trailing space") << "3 " << -1;
}

void TestRootViewToolbar::submitPageJumpsOrKeepsTheText() {
    QFETCH(QString, typed);
    QFETCH(int, expectedIndex);
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_twelvePages));
    // Page 7 (index 6) differs from every expected index, so a jump and a no-op can be told apart.
    rig.model->goToPage(7);
    QTRY_COMPARE(rig.model->pageIndex(), 6);

    QLineEdit* field = rig.root->toolbar()->pageField();
    QCOMPARE(field->accessibleName(), QStringLiteral("跳转页码"));
    field->setFocus();
    QTest::keyClicks(field, typed);
    // The window's pageInput holds the field text exactly as typed, spaces included.
    QCOMPARE(rig.root->pageInput(), typed);
    QTest::keyClick(field, Qt::Key_Return);
    // Rejected text stays in the field so it can be edited, and the page stays at index 6.
    if (expectedIndex < 0) {
        QCOMPARE(field->text(), typed);
        QCOMPARE(rig.model->pageIndex(), 6);
        return;
    }
    // An accepted jump clears the field and the placeholder shows the new page: typing "5" gives
    // index 4 and placeholder "5".
    QCOMPARE(field->text(), QString());
    QTRY_COMPARE(rig.model->pageIndex(), expectedIndex);
    QCOMPARE(field->placeholderText(), QString::number(expectedIndex + 1));
}

void TestRootViewToolbar::zoomReadoutFollowsTheModel() {
    RootViewRig rig;
    QLabel* readout = rig.root->toolbar()->zoomReadout();
    // Before any document the readout already shows 100%, with an accessible name that repeats it.
    QCOMPARE(readout->text(), QStringLiteral("100%"));
    QCOMPARE(readout->accessibleName(), QStringLiteral("当前缩放 100%"));
    // The colour without a document is kept to compare with the colour once a document is open.
    const QColor idle = readout->palette().color(QPalette::WindowText);

    QVERIFY(rig.show());
    QVERIFY(rig.open(m_twelvePages));
    // actualSize pins the zoom to 100 so that one zoom-in step must give more than 100.
    rig.model->actualSize();
    QTRY_COMPARE(rig.model->zoomPercentage(), 100);
    rig.root->toolbar()->button(QStringLiteral("pdf-zoom-in"))->click();
    QTRY_VERIFY(rig.model->zoomPercentage() > 100);
    // The expected text is built from the model's percentage, so the step size of zoom-in does not
    // matter.
    const QString shown = QString::number(rig.model->zoomPercentage()) + QStringLiteral("%");
    QCOMPARE(readout->text(), shown);
    QCOMPARE(readout->accessibleName(), QStringLiteral("当前缩放 ") + shown);
    // Primary colour with a document, secondary (fainter) without.
    QVERIFY(readout->palette().color(QPalette::WindowText).alphaF() > idle.alphaF());
}

void TestRootViewToolbar::toolbarFitsTheMinimumWindow() {
    RootViewRig rig;
    // The window's minimum size is 920 by 620.
    QCOMPARE(rig.root->minimumSize(), QSize(920, 620));
    // Asking for 400 by 300 still gives a window at least 920 wide.
    QVERIFY(rig.show(QSize(400, 300))); // the minimum holds
    QVERIFY(rig.root->width() >= 920);
    QVERIFY(rig.open(m_twelvePages));
    // Events are processed so that the layout settles after opening before any geometry is read.
    QApplication::processEvents();
    // Nothing of the toolbar is pushed out of the window or squeezed below its own minimum.
    QWidget* search = rig.root->findChild<QWidget*>(QStringLiteral("pdf-search"));
    const QRect searchRect(search->mapTo(rig.root.get(), QPoint()), search->size());
    // The search widget's right edge must lie within the window width.
    QVERIFY2(searchRect.right() <= rig.root->width(), qPrintable(QString::number(searchRect.right())));
    auto* field = rig.root->findChild<QLineEdit*>(QStringLiteral("pdf-search-field"));
    // The search line edit keeps a width of at least 76 at the minimum window size.
    QVERIFY(field->width() >= 76);
    // The toolbar height stays 58.
    QCOMPARE(rig.root->toolbar()->height(), 58);
    for (PDFToolbarButton* button : rig.root->toolbar()->buttons())
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
}

QTEST_MAIN(TestRootViewToolbar)
#include "tst_root_view_toolbar.moc"
