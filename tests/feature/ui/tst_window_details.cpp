// Details of the viewer window found by using it: recent-menu titles with "&",
// the recent button's hover look after a choice, the search field's width, the
// focus rings of the empty state's and the status bar's buttons, the page
// field's width and the folder the open panel starts in.

#include "PdfFixtures.h"
#include "RootViewRig.h"
#include "feature/memory/RecentPDFDocument.h"
#include "feature/ui/PDFRecentMenu.h"
#include "feature/ui/PDFViewerToolbar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

namespace {

QByteArray recentList(const QStringList& names, const QString& folder) {
    QList<RecentPDFDocument> list;
    for (const QString& name : names)
        list.append(RecentPDFDocument{folder + u'/' + name + QStringLiteral(".pdf"), name,
                                      QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC), std::nullopt});
    return *RecentPDFDocument::encodeList(list);
}

QAbstractButton* buttonWithText(QWidget* root, const QString& text) {
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

} // namespace

class TestWindowDetails : public QObject {
    Q_OBJECT
private slots:
    // "&" in a file name is shown as itself, not taken for a mnemonic.
    void recentTitlesKeepAmpersands() {
        ViewerHarness h;
        h.suite->setData(ViewerHarness::recentKey(),
                         recentList({QStringLiteral("M&E 平面图"), QStringLiteral("A&&B"), QStringLiteral("plain")},
                                    h.env.path()));
        auto model = h.makeModel();
        PDFRecentMenu menu(model.get());
        menu.rebuildMenu();
        QStringList shown;
        for (QAction* item : menu.menu()->actions())
            shown.append(item->iconText()); // the text as drawn, mnemonics stripped
        QCOMPARE(shown, (QStringList{"M&E 平面图", "A&&B", "plain"}));
    }

    // The menu grabs the pointer, so the button never hears it leave: after a
    // choice the hover look follows where the pointer is.
    void recentButtonLosesItsHoverLookAfterAChoice() {
        ViewerHarness h;
        h.suite->setData(ViewerHarness::recentKey(), recentList({QStringLiteral("gone")}, h.env.path()));
        auto model = h.makeModel();
        PDFRecentMenu button(model.get());
        button.resize(30, 28);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(&button, &enter);
        QVERIFY(button.showsHoverLook());

        QMenu* menu = button.menu();
        QCursor::setPos(button.mapToGlobal(QPoint(10, 120))); // down on the menu's item
        menu->popup(button.mapToGlobal(QPoint(0, button.height())));
        QTRY_VERIFY(menu->isVisible());
        QAction* item = menu->actions().constFirst();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        QTRY_VERIFY(!menu->isVisible());
        QVERIFY(!button.showsHoverLook());
    }

    // The search field takes up to 170 points when the toolbar has room.
    void searchFieldGrowsUpTo170_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("fieldWidth");
        QTest::newRow("wide window") << 1400 << 170;
        QTest::newRow("very wide window") << 2400 << 170;
    }
    void searchFieldGrowsUpTo170() {
        QFETCH(int, windowWidth);
        QFETCH(int, fieldWidth);
        RootViewRig rig;
        QVERIFY(rig.show(QSize(windowWidth, PDFViewerRootView::kMinimumHeight)));
        auto* field = rig.root->findChild<QLineEdit*>(QStringLiteral("pdf-search-field"));
        QVERIFY(field);
        QTRY_COMPARE(field->width(), fieldWidth);
        rig.root->resize(PDFViewerRootView::kMinimumWidth, PDFViewerRootView::kMinimumHeight);
        QTRY_VERIFY(field->width() >= 76 && field->width() <= 170);
    }

    // Reached by Tab, "选择 PDF" and "帮助" draw a focus ring; focused by the
    // mouse or not at all, they do not.
    void buttonsDrawAFocusRingWhenTabbedTo_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty state") << "选择 PDF";
        QTest::newRow("status bar help") << "帮助";
    }
    void buttonsDrawAFocusRingWhenTabbedTo() {
        QFETCH(QString, text);
        RootViewRig rig;
        QVERIFY(rig.show());
        rig.root->activateWindow();
        QTRY_VERIFY(rig.root->isActiveWindow());
        QAbstractButton* button = buttonWithText(rig.root.get(), text);
        QVERIFY(button);
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage(), plain);
        button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(button->grab().toImage() != plain);
        button->clearFocus();
        QCOMPARE(button->grab().toImage(), plain);
    }

    // The page field is sized for the widest page number of the document,
    // never narrower than 34 points.
    void pageFieldFitsTheWidestPageNumber_data() {
        QTest::addColumn<int>("pages");
        QTest::newRow("five pages") << 5;
        QTest::newRow("twenty thousand pages") << 20000;
    }
    void pageFieldFitsTheWidestPageNumber() {
        QFETCH(int, pages);
        RootViewRig rig;
        const QString path = rig.h.file(QStringLiteral("pages.pdf"));
        QVERIFY(PdfFixtures::writeManyPages(path, pages));
        QVERIFY(rig.show());
        auto* field = rig.root->findChild<QLineEdit*>(QStringLiteral("pdf-page-field"));
        QVERIFY(field);
        QCOMPARE(field->width(), 34);
        QVERIFY(rig.open(path));
        QTRY_COMPARE(field->placeholderText(), QStringLiteral("1"));
        // QLineEdit keeps 2 pixels free on each side of its text.
        const QString widest = QString::number(pages);
        QVERIFY(field->width() >= 34);
        QVERIFY(field->width() - 4 >= field->fontMetrics().horizontalAdvance(widest));
        field->setText(widest);
        QVERIFY(field->width() - 4 >= field->fontMetrics().horizontalAdvance(field->text()));
        if (pages < 10)
            QCOMPARE(field->width(), 34);
    }

    // "选择 PDF" / "打开" start in the folder of the shown document; without one,
    // Qt's memory of the folder last used decides (an empty start folder).
    void openPanelStartsInTheShownDocumentsFolder() {
        ViewerHarness h;
        const QString path = h.file(QStringLiteral("plan.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 1));
        QStringList folders;
        PDFViewerModel::Services services;
        services.engine = &h.engine;
        services.fileAccess = h.files;
        services.alert = h.alert;
        services.recentFiles = h.recentFiles;
        services.openPanel = [&folders](QWidget*, const QString& folder) {
            folders.append(folder);
            return QUrl();
        };
        PDFViewerModel model(h.suite, ViewerHarness::recentKey(), ViewerHarness::readingKey(), services);
        model.choosePDF();
        QVERIFY(ViewerHarness::openAndWait(model, path));
        model.choosePDF();
        QCOMPARE(folders, (QStringList{QString(), h.env.path()}));
    }
};

QTEST_MAIN(TestWindowDetails)
#include "tst_window_details.moc"
