// What assistive technology finds in the viewer window, through Qt's
// accessibility interfaces over a real model, store and generated PDFs: the
// drawing and the thumbnails are named, and the recent-documents button opens
// its menu through its actions, with the menu and its entries in the tree.
// (tests/atspi checks the same over AT-SPI against the real application.)

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/ui/PDFDocumentArea.h"
#include "feature/ui/PDFRecentMenu.h"
#include "feature/viewer/BlueprintPDFView.h"

#include <QAccessible>
#include <QMenu>
#include <QtTest>

class TestRootViewAccessibility : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void drawingAndThumbnailsAreNamed();
    void recentMenuOpensThroughItsActions_data();
    void recentMenuOpensThroughItsActions();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestRootViewAccessibility::initTestCase() {
    m_path = m_dir.filePath(QStringLiteral("M&E 平面图.pdf"));
    QVERIFY(PdfFixtures::writeTextPages(m_path, 3));
}

void TestRootViewAccessibility::drawingAndThumbnailsAreNamed() {
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_path));
    QAccessibleInterface* drawing = QAccessible::queryAccessibleInterface(rig.model->pdfView());
    QVERIFY(drawing);
    QCOMPARE(drawing->text(QAccessible::Name), QStringLiteral("PDF 页面"));
    QAccessibleInterface* thumbnails =
        QAccessible::queryAccessibleInterface(rig.root->documentArea()->thumbnails());
    QVERIFY(thumbnails);
    QCOMPARE(thumbnails->text(QAccessible::Name), QStringLiteral("页面缩略图"));
    // A fresh view after closing the document is named too.
    rig.model->closeDocument();
    QCOMPARE(QAccessible::queryAccessibleInterface(rig.model->pdfView())->text(QAccessible::Name),
             QStringLiteral("PDF 页面"));
}

void TestRootViewAccessibility::recentMenuOpensThroughItsActions_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("press") << QAccessibleActionInterface::pressAction();
    QTest::newRow("show menu") << QAccessibleActionInterface::showMenuAction();
}

void TestRootViewAccessibility::recentMenuOpensThroughItsActions() {
    QFETCH(QString, action);
    RootViewRig rig;
    QVERIFY(rig.show());
    QVERIFY(rig.open(m_path));
    auto* button = rig.root->findChild<PDFRecentMenu*>(QStringLiteral("pdf-recent"));
    QVERIFY(button);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ButtonMenu);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("最近打开"));
    QVERIFY(iface->state().hasPopup);
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(action));

    // The menu is the button's one child.
    QCOMPARE(iface->childCount(), 1);
    QAccessibleInterface* menu = iface->child(0);
    QVERIFY(menu);
    QCOMPARE(menu->role(), QAccessible::PopupMenu);
    QCOMPARE(iface->indexOfChild(menu), 0);
    QVERIFY(menu->state().invisible);

    actions->doAction(action);
    QVERIFY(!button->menu()->isVisible()); // never inside the caller's request
    QTRY_VERIFY(button->menu()->isVisible());
    QVERIFY(iface->state().expanded);
    menu = iface->child(0);
    QVERIFY(!menu->state().invisible);
    QStringList items;
    for (int i = 0; i < menu->childCount(); ++i)
        items << menu->child(i)->text(QAccessible::Name);
    QVERIFY2(!items.isEmpty() && items.first().contains(QStringLiteral("平面图")),
             qPrintable(items.join(QLatin1Char('|'))));

    // Choosing the entry through its own action reopens the document and closes the menu.
    QAccessibleActionInterface* itemActions = menu->child(0)->actionInterface();
    QVERIFY(itemActions);
    itemActions->doAction(itemActions->actionNames().first());
    QTRY_VERIFY(!button->menu()->isVisible());
    QVERIFY(ViewerHarness::waitUntilIdle(*rig.model));
    QCOMPARE(rig.model->pageCount(), 3);
}

QTEST_MAIN(TestRootViewAccessibility)
#include "tst_root_view_accessibility.moc"
