// The 测量 menu of a reader window: its items and keys, enabled only with a
// document, switching the window's measuring tools; its key reserved from the
// configurable shortcuts like the other menu keys.

#include "MeasureSheetFixtures.h"
#include "TestEnvironment.h"
#include "app/ApplicationMenu.h"
#include "app/MeasureMenu.h"
#include "app/ViewMenu.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/measure/PDFMeasuring.h"
#include "feature/shortcuts/PDFViewerShortcutPolicy.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/pdf/PdfEngine.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

using Tool = PDFMeasuring::Tool;

// Drives MeasureMenu through a real facade window: its place in the menu bar, its items and key,
// enabling by document, and switching of the measuring tool.
class TestMeasureMenu : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: shut down after every facade of a test
    // Supplies the file paths where the fixture sheet is written.
    TestEnvironment m_env;

private slots:
    void menuFollowsTheDocumentAndSwitchesTools();
    void keyIsReserved();
};

void TestMeasureMenu::menuFollowsTheDocumentAndSwitchesTools() {
    const QString sheet = m_env.filePath(QStringLiteral("sheet.pdf"));
    QVERIFY(MeasureSheetFixtures::writeSheet(sheet));
    // The suite name joins the two storage-namespace parts given below with ".feature.", the same
    // form tst_pdf_application checks.
    const QString suiteName = QStringLiteral("org.example.hotkey.feature.folvix-pdf");
    NotificationCenter notifications;
    auto creation = FolvixPDFFeatureFacade::create(
        FolvixPDFFeatureConfiguration(FolvixPDFReleaseChannel::stable,
                                      FolvixPDFStorageNamespace(QStringLiteral("org.example.hotkey"),
                                                                QStringLiteral("folvix-pdf")),
                                      FolvixPDFDefaultAssociationPolicy::disabled, QStringLiteral("1.2"),
                                      QStringLiteral("45")),
        FolvixPDFPreferences(suiteName, PreferenceSuite::open(suiteName)), notifications, m_engine);
    // std::get throws if creation produced anything other than a facade, which ends the test
    // there.
    auto facade = std::get<std::shared_ptr<FolvixPDFFeatureFacade>>(std::move(creation));
    PlatformWindow* window = facade->showWindow();
    // The view menu is added before the measure menu, so the measure menu ends up last in the bar,
    // as checked below.
    QMenuBar* bar = ApplicationMenu::makeMenuBar(window, {});
    ViewMenu::addTo(bar, &facade->model());
    QMenu* menu = MeasureMenu::addTo(bar, &facade->measuring());
    window->setMenuBar(bar);
    // The window must be active for the key clicks below to reach the menu's shortcuts.
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Beside 视图.
    const QList<QAction*> menus = bar->actions();
    QCOMPARE(menus.last()->text(), QStringLiteral("测量"));
    QCOMPARE(menus.at(menus.size() - 2)->text(), QStringLiteral("视图"));
    QStringList items;
    for (QAction* item : menu->actions())
        items << (item->isSeparator() ? QStringLiteral("---") : item->text() + " " + item->shortcut().toString());
    QCOMPARE(items, (QStringList{"距离 Ctrl+Shift+D", "折线长度 ", "面积 ", "---", "校准比例… ", "清除测量 "}));
    QAction* distance = bar->findChild<QAction*>(QStringLiteral("pdf-menu-measure-distance"));
    QAction* area = bar->findChild<QAction*>(QStringLiteral("pdf-menu-measure-area"));
    QAction* clear = bar->findChild<QAction*>(QStringLiteral("pdf-menu-measure-clear"));
    QVERIFY(distance && area && clear);

    // Without a document every item is disabled.
    for (QAction* item : menu->actions())
        QVERIFY(item->isSeparator() || !item->isEnabled());
    // The key is pressed while the action is disabled, so no tool is chosen.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(facade->measuring().tool(), Tool::None);

    facade->openDocument(QUrl::fromLocalFile(sheet));
    // Opening is asynchronous, so the test polls until the page count and the enabled state have
    // caught up.
    QTRY_COMPARE(facade->model().pageCount(), 1);
    QTRY_VERIFY(distance->isEnabled());
    QVERIFY(clear->isEnabled());

    // The key chooses the distance tool; the items show which one is active.
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(facade->measuring().tool(), Tool::Distance);
    QVERIFY(distance->isChecked());
    area->trigger();
    QCOMPARE(facade->measuring().tool(), Tool::Area);
    QVERIFY(area->isChecked());
    QVERIFY(!distance->isChecked());
    // Triggering the checked tool's item a second time switches back to no tool and unchecks the
    // item.
    area->trigger(); // choosing the active tool again leaves it
    QCOMPARE(facade->measuring().tool(), Tool::None);
    QVERIFY(!area->isChecked());

    // Closing the document disables the items again, which the test waits for before closing the
    // windows.
    facade->closeDocument();
    QTRY_VERIFY(!distance->isEnabled());
    facade->closeAllWindows();
}

void TestMeasureMenu::keyIsReserved() {
    // Tests the same key with two modifier values: the policy reserves the first and leaves the
    // second free for configurable shortcuts.
    QVERIFY(PDFViewerShortcutPolicy::isReserved(
        PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("d")), PDFViewerShortcutModifiers(12))));
    // Ctrl+D alone stays free.
    QVERIFY(!PDFViewerShortcutPolicy::isReserved(
        PDFViewerShortcut(PDFViewerShortcutKey(QStringLiteral("d")), PDFViewerShortcutModifiers(8))));
}

QTEST_MAIN(TestMeasureMenu)
#include "tst_measure_menu.moc"
