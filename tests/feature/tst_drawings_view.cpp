// Layers, hairlines and links through the viewer model and its drawing view,
// on real fixture files and real widgets.

#include "DrawingFixtures.h"
#include "MouseInput.h"
#include "ViewerTestSupport.h"
#include "app/ViewMenu.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDrawingTexts.h"
#include "feature/viewer/PDFLinkConfirmation.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/TileCache.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QtTest>

using namespace DrawingFixtures;

namespace {

using MouseInput::click;

// The darkest grey inside `pageRect` (page space of page `index`) as painted now.
int darkestPainted(BlueprintPDFView& view, int index, const QRectF& pageRect) {
    // Maps the page-space rectangle of page `index` into viewport coordinates, in logical pixels,
    // so it can be matched against what the viewport shows.
    const QRectF inView = view.convertRectFromPage(pageRect, view.document()->page(index));
    // Grabs the viewport's current pixels; the image is in device pixels, so the logical rectangle
    // must be scaled before use.
    const QImage image = view.viewport()->grab().toImage();
    // On a screen at ratio 2, a logical band from x 100 to 700 covers device pixels 200 to 1400;
    // at ratio 1 the two are the same.
    const double dpr = image.devicePixelRatio();
    // toAlignedRect rounds outward to whole pixels, so a hairline lying across a fraction of a
    // pixel is still inside the area; the intersection keeps off-screen parts from being read.
    const QRect area =
        QRectF(inView.topLeft() * dpr, inView.size() * dpr).toAlignedRect().intersected(image.rect());
    // Starts at white. An area that is empty after clipping returns 255, so a band off the screen
    // reads as "nothing dark painted".
    int dark = 255;
    // Takes the minimum qGray over every pixel, so one dark pixel anywhere in the area decides the
    // result.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark = std::min(dark, qGray(image.pixel(x, y)));
    return dark;
}

// Returns true only once a paint used sharp tiles and painted at least one, so an empty paint does
// not count. It returns false after 20 seconds; every caller wraps it in QVERIFY.
bool waitSharp(BlueprintPDFView& view) {
    return QTest::qWaitFor(
        [&] {
            // Repaints on each poll so that lastPaintWasSharp describes tiles that are ready now,
            // not an older paint.
            view.viewport()->repaint();
            return view.lastPaintWasSharp() && view.lastPaintedSharpTiles() > 0;
        },
        20000);
}

} // namespace

// Each slot builds its own model and window from the shared harness. The harness's preference
// suite and alert counter live as long as the object, so slots compare beep counts with a value
// read at their start.
class TstDrawingsView : public QObject {
    Q_OBJECT

private slots:
    void hairlineAtFit_data();
    void hairlineAtFit();
    void hairlineChoiceIsRemembered();
    void layerToggleRedrawsAndSearches();
    void layersMenu();
    void hostileLayersKeepTheDocument();
    void clickFollowsLinksAndBackReturns();
    void dragOverALinkPans();
    void linksThatLeaveTheViewer();
    void badLinksReport_data();
    void badLinksReport();

private:
    // One harness for every slot. Its file() paths and stored preferences persist between slots,
    // which is why slots that store a key remove it again.
    ViewerHarness m_harness;
};

void TstDrawingsView::hairlineAtFit_data() {
    QTest::addColumn<bool>("thicken");
    QTest::addColumn<int>("width");
    // Window widths that put the line at different fractions of a pixel.
    for (int width : {1000, 1007, 1013, 1021, 1033}) {
        QTest::addRow("thickened, %d wide", width) << true << width;
        QTest::addRow("true width, %d wide", width) << false << width;
    }
}

// A thickened hairline must paint a grey of 100 or darker, and one at true width must stay at 180
// or lighter. Then the same view is checked again with the setting switched.
void TstDrawingsView::hairlineAtFit() {
    QFETCH(bool, thicken);
    QFETCH(int, width);
    const QString path = m_harness.file(QStringLiteral("hairline.pdf"));
    QVERIFY(writeHairline(path));
    auto model = m_harness.makeModel();
    // The setting is applied before the view is shown and the file opened, so the first sharp
    // paint already uses it.
    model->setThickensHairlines(thicken);
    auto window = ViewerHarness::showView(*model, QSize(width, 700));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    // Fit mode is asserted so that the scale comes from the window width of this row.
    QVERIFY(view.autoScales()); // fit
    QVERIFY(view.scaleFactor() < 1.5);
    // The view's minimum line width mirrors the model's setting: kHairlineWidth when thickening, 0
    // when drawing true widths.
    QCOMPARE(view.minimumLineWidth(), thicken ? PDFViewerModel::kHairlineWidth : 0.0);
    // Sampling before the tiles are sharp could measure a blurred preview instead of the final
    // rendering.
    QVERIFY(waitSharp(view));
    // The band is 8 units tall around kHairlineY and 600 wide, so the line stays inside it even
    // when rounding moves it by a pixel or two.
    const int dark = darkestPainted(view, 0, QRectF(100, kHairlineY - 4, 600, 8));
    // Logs the grey and the scale for each width, so a failing row shows which scale misbehaved.
    qInfo("darkest %d at scale %.4f", dark, view.scaleFactor());
    if (thicken)
        QVERIFY2(dark <= 100, qPrintable(QString::number(dark)));
    else
        QVERIFY2(dark >= 180, qPrintable(QString::number(dark)));
    // Switching redraws with the other width.
    model->setThickensHairlines(!thicken);
    // Waits for sharp tiles again, so the second sample comes from tiles drawn at the new width.
    QVERIFY(waitSharp(view));
    const int other = darkestPainted(view, 0, QRectF(100, kHairlineY - 4, 600, 8));
    QVERIFY2(thicken ? other >= 180 : other <= 100, qPrintable(QString::number(other)));
}

void TstDrawingsView::hairlineChoiceIsRemembered() {
    const QString key = QStringLiteral("feature.test.thicken-hairlines-v1");
    // The key is removed first so the model reads the default, whatever an earlier run left in the
    // shared suite.
    m_harness.suite->remove(key);
    auto first = m_harness.makeModel();
    // Binding reads the stored value at once. With nothing stored, thickening is on.
    first->rememberHairlinesUnder(key);
    QVERIFY(first->thickensHairlines()); // on by default
    first->setThickensHairlines(false);
    QCOMPARE(first->statusText(), PDFDrawingTexts::hairlinesOff());
    // The choice is stored as the JSON text "false".
    QCOMPARE(m_harness.suite->data(key).value_or(QByteArray()), QByteArray("false"));

    // A new model bound to the same key adopts the stored off, and passes the 0 minimum line width
    // to its view.
    auto second = m_harness.makeModel();
    second->rememberHairlinesUnder(key);
    QVERIFY(!second->thickensHairlines());
    QCOMPARE(second->pdfView()->minimumLineWidth(), 0.0);
    // A value that is not JSON is ignored and the default, on, comes back.
    m_harness.suite->setData(key, "not json");
    auto third = m_harness.makeModel();
    third->rememberHairlinesUnder(key);
    QVERIFY(third->thickensHairlines());
    // Removes the key so later slots start without a stored choice.
    m_harness.suite->remove(key);
}

void TstDrawingsView::layerToggleRedrawsAndSearches() {
    const QString path = m_harness.file(QStringLiteral("layered.pdf"));
    QVERIFY(writeLayeredDrawing(path));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(900, 700));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QVERIFY(model->hasLayers());
    QVERIFY(waitSharp(view));
    // Insetting by 5 on every side keeps edge antialiasing out of the sample. Below 60 means the
    // notes layer is painted.
    QVERIFY(darkestPainted(view, 0, notesRect().adjusted(5, 5, -5, -5)) < 60);

    // With the notes layer shown, its one word gives exactly one hit.
    model->setSearchText(QStringLiteral("NOTEWORD"));
    model->performSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isSearching(), 30000);
    QCOMPARE(model->searchResultCount(), 1);

    QSignalSpy layersChanged(model.get(), &PDFViewerModel::layersChanged);
    // Hiding a layer must change contentRevision; tiles are keyed by it, so a new revision stops
    // tiles of the old state from being reused.
    const quint64 before = view.contentRevision();
    model->setLayerVisible(1, false);
    // The status names the hidden layer, entry 1, by its own name.
    QCOMPARE(model->statusText(), PDFDrawingTexts::layerHidden(QStringLiteral("标注")));
    QTRY_VERIFY(layersChanged.count() >= 1);
    QVERIFY(view.contentRevision() != before);
    QVERIFY(!model->layers().entries[1].selected);
    // Only tiles of the new state count as sharp.
    view.viewport()->repaint();
    // Every visible tile must carry the current revision; a leftover tile of the earlier state
    // would show hidden notes.
    for (const TileKey& key : view.tileCache()->visible())
        QCOMPARE(key.contentRevision, view.contentRevision());
    QVERIFY(waitSharp(view));
    // Above 240 the notes area is blank, while the walls layer is still drawn dark.
    QVERIFY(darkestPainted(view, 0, notesRect().adjusted(5, 5, -5, -5)) > 240);
    QVERIFY(darkestPainted(view, 0, wallsRect().adjusted(5, 5, -5, -5)) < 60);

    // The search reads what is shown.
    model->performSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!model->isSearching(), 30000);
    // The same search text now finds nothing, because entry 1 is hidden.
    QCOMPARE(model->searchResultCount(), 0);

    // Locked layers and labels do not move; a reset brings the defaults back.
    // The document's state changes on the worker before the view adopts the new
    // revision, so wait for the view's revision, not the list's check marks.
    const quint64 hidden = view.contentRevision();
    // Entry 0 is the locked layer. The request to hide it and the change to entry 2 are both
    // undone by the reset before anything is checked.
    model->setLayerVisible(0, false);
    model->setLayerVisible(2, true);
    model->resetLayersToDefaults();
    QTRY_VERIFY(view.contentRevision() != hidden);
    // After the reset the notes layer, entry 1, is shown again and the locked entry 0 is still
    // selected.
    QVERIFY(model->layers().entries[1].selected);
    QVERIFY(model->layers().entries[0].selected);
    QVERIFY(waitSharp(view));
    QVERIFY(darkestPainted(view, 0, notesRect().adjusted(5, 5, -5, -5)) < 60);

    // A new open starts from the file's defaults again.
    model->setLayerVisible(4, true);
    QTRY_VERIFY(model->layers().entries[4].selected);
    const QString copy = m_harness.file(QStringLiteral("layered-copy.pdf"));
    // The copy lives under another path, so the open below is of a different file with the same
    // layers.
    QVERIFY(QFile::copy(path, copy));
    QVERIFY(ViewerHarness::openAndWait(*model, copy));
    // After the open, entry 3 is on and entry 4 off again, which is the file's default choice
    // between the two.
    QVERIFY(!model->layers().entries[4].selected);
    QVERIFY(model->layers().entries[3].selected);
}

void TstDrawingsView::layersMenu() {
    const QString layered = m_harness.file(QStringLiteral("menu-layered.pdf"));
    const QString plain = m_harness.file(QStringLiteral("menu-plain.pdf"));
    QVERIFY(writeLayeredDrawing(layered));
    QVERIFY(writeHairline(plain));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QMenuBar bar;
    // A second call returns the same menu rather than adding another, so every caller shares one
    // View menu.
    QMenu* view = ViewMenu::findOrAdd(&bar);
    QCOMPARE(ViewMenu::findOrAdd(&bar), view); // one 视图 menu, shared
    QCOMPARE(view->title(), QStringLiteral("视图"));
    ViewMenu::addDrawingItems(view, model.get());
    // The drawing items are found by object name, whatever their text.
    auto* layers = bar.findChild<QMenu*>(QStringLiteral("pdf-menu-layers"));
    auto* hairlines = bar.findChild<QAction*>(QStringLiteral("pdf-menu-hairlines"));
    auto* back = bar.findChild<QAction*>(QStringLiteral("pdf-menu-back"));
    QVERIFY(layers && hairlines && back);
    QCOMPARE(layers->title(), QStringLiteral("图层"));
    QCOMPARE(hairlines->text(), QStringLiteral("细线加粗显示"));
    QCOMPARE(back->text(), QStringLiteral("返回"));
    QVERIFY(hairlines->isChecked());
    // Back is disabled because no link has been followed yet.
    QVERIFY(!back->isEnabled());

    QVERIFY(ViewerHarness::openAndWait(*model, plain));
    // The plain drawing has no layers, so the submenu is disabled. It becomes enabled only after
    // the layered file has loaded, so the check waits.
    QVERIFY(!layers->menuAction()->isEnabled());
    QVERIFY(ViewerHarness::openAndWait(*model, layered));
    QTRY_VERIFY(layers->menuAction()->isEnabled());

    // The submenu fills itself when it is about to show, so the test emits that signal directly.
    emit layers->aboutToShow();
    const QList<QAction*> items = layers->actions();
    QCOMPARE(items.size(), 5);
    QCOMPARE(items[0]->text(), QStringLiteral("Walls"));
    QVERIFY(items[0]->isChecked() && !items[0]->isEnabled()); // locked
    QCOMPARE(items[2]->text(), QStringLiteral("Options"));
    // "Options" is a heading that cannot be checked or picked. The entries under it are indented
    // by four spaces.
    QVERIFY(!items[2]->isCheckable() && !items[2]->isEnabled());
    QCOMPARE(items[3]->text(), QStringLiteral("    Plan A"));
    // Entries 3 and 4 share one action group, so triggering 4 unselects 3.
    QVERIFY(items[3]->actionGroup() && items[3]->actionGroup() == items[4]->actionGroup());
    items[4]->trigger();
    QTRY_VERIFY(model->layers().entries[4].selected);
    QVERIFY(!model->layers().entries[3].selected);
    // Showing the menu again rebuilds it, and its check marks follow the model's new choice.
    emit layers->aboutToShow();
    QVERIFY(layers->actions()[4]->isChecked());
    QVERIFY(!layers->actions()[3]->isChecked());

    // The hairline item toggles the model's setting and, through it, the view's minimum line
    // width.
    hairlines->trigger();
    QVERIFY(!model->thickensHairlines());
    QCOMPARE(model->pdfView()->minimumLineWidth(), 0.0);
    hairlines->trigger();
    QVERIFY(model->thickensHairlines());
}

void TstDrawingsView::hostileLayersKeepTheDocument() {
    const QString cycle = m_harness.file(QStringLiteral("cycle.pdf"));
    const QString many = m_harness.file(QStringLiteral("many.pdf"));
    // One file has layer ordering that loops back on itself. The other has 3000 layers, far above
    // the listing bound.
    QVERIFY(writeLayerOrderCycle(cycle));
    QVERIFY(writeManyLayers(many, 3000));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QMenuBar bar;
    ViewMenu::addDrawingItems(ViewMenu::findOrAdd(&bar), model.get());
    auto* layers = bar.findChild<QMenu*>(QStringLiteral("pdf-menu-layers"));
    for (const QString& path : {cycle, many}) {
        QVERIFY(ViewerHarness::openAndWait(*model, path));
        QVERIFY(model->hasLayers());
        QVERIFY(waitSharp(*model->pdfView()));
        // Building the menu must take under 5 seconds even for these files.
        QElapsedTimer timer;
        timer.start();
        emit layers->aboutToShow();
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(!layers->actions().isEmpty());
    }
    // Thousands listed up to the bound, unnamed ones under one name, the rest said so.
    const QList<QAction*> items = layers->actions();
    // The listing stops at kMaximumEntries, and one final row says that more were left out.
    QCOMPARE(items.size(), PdfLayerList::kMaximumEntries + 1);
    QCOMPARE(items[2]->text(), PDFDrawingTexts::unnamedLayer());
    QCOMPARE(items.last()->text(), PDFDrawingTexts::moreLayersNotListed());
}

void TstDrawingsView::clickFollowsLinksAndBackReturns() {
    const QString path = m_harness.file(QStringLiteral("linked.pdf"));
    QVERIFY(writeLinkedDrawing(path));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QWidget* port = view.viewport();
    // Link centres are taken in viewport coordinates, where mouse events are delivered.
    const QPointF onPageLink = view.convertRectFromPage(linkRect(0), view.document()->page(0)).center();
    const QPointF onNamedLink = view.convertRectFromPage(linkRect(1), view.document()->page(0)).center();

    // Hovering shows where it leads.
    MouseInput::send(port, QEvent::MouseMove, onPageLink, Qt::NoButton, Qt::NoButton);
    // Hovering a link sets the target text and the pointing cursor. Moving to (5, 5), off every
    // link, clears the text and restores the open hand.
    QTRY_COMPARE(model->linkTargetText(), PDFDrawingTexts::linkToPage(3));
    QCOMPARE(port->cursor().shape(), Qt::PointingHandCursor);
    MouseInput::send(port, QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton);
    QTRY_COMPARE(model->linkTargetText(), QString());
    QCOMPARE(port->cursor().shape(), Qt::OpenHandCursor);

    // The scroll position before following, used later to check that Back restores it.
    const QPointF before = view.clipView()->bounds().topLeft();
    click(port, onPageLink);
    QTRY_COMPARE(model->statusText(), PDFDrawingTexts::wentToPage(3));
    // The link leads to page 3, which is index 2 when counting from zero.
    QCOMPARE(view.currentPage()->index(), 2);
    // The destination's top is at the top of the window, or as near as the
    // end of the last page lets it come.
    const QRectF target = view.convertRectFromPage(QRectF(0, 150, 1, 1), view.document()->page(2));
    const QRectF clip = view.clipView()->bounds();
    // The view is at its end when the visible area's bottom is within 1 of the document's bottom;
    // then the destination may sit lower than the window's top.
    const bool atEnd = std::abs(clip.bottom() - view.documentView()->bounds().bottom()) < 1;
    QVERIFY2(std::abs(target.top()) < 2 || (atEnd && target.top() > 0 && target.top() < clip.height()),
             qPrintable(QString::number(target.top())));
    QVERIFY(model->canGoBack());

    // 视图 › 返回 says where it went back to.
    QMenuBar bar;
    ViewMenu::addDrawingItems(ViewMenu::findOrAdd(&bar), model.get());
    auto* back = bar.findChild<QAction*>(QStringLiteral("pdf-menu-back"));
    QVERIFY(back);
    back->trigger();
    // Back reports page 1 both through the text function and as its literal wording.
    QCOMPARE(model->statusText(), PDFDrawingTexts::wentBack(1));
    QCOMPARE(model->statusText(), QStringLiteral("已返回第 1 页"));
    QCOMPARE(view.currentPage()->index(), 0);
    // The scroll position must come back to within 2 pixels, measured as Manhattan length.
    QVERIFY((view.clipView()->bounds().topLeft() - before).manhattanLength() < 2);
    QVERIFY(!model->canGoBack());

    // A named destination, then the mouse's back button: the same report.
    click(port, onNamedLink);
    QTRY_COMPARE(view.currentPage()->index(), 1);
    QCOMPARE(model->statusText(), PDFDrawingTexts::wentToPage(2));
    // The mouse's back button, sent as a press and then a release, must act like the Back menu
    // item.
    MouseInput::send(port, QEvent::MouseButtonPress, QPointF(10, 10), Qt::BackButton, Qt::BackButton);
    MouseInput::send(port, QEvent::MouseButtonRelease, QPointF(10, 10), Qt::BackButton, Qt::NoButton);
    QCOMPARE(view.currentPage()->index(), 0);
    QVERIFY((view.clipView()->bounds().topLeft() - before).manhattanLength() < 2);
    QCOMPARE(model->statusText(), PDFDrawingTexts::wentBack(1));
}

void TstDrawingsView::dragOverALinkPans() {
    const QString path = m_harness.file(QStringLiteral("linked-drag.pdf"));
    QVERIFY(writeLinkedDrawing(path));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QWidget* port = view.viewport();
    const QPointF onLink = view.convertRectFromPage(linkRect(0), view.document()->page(0)).center();
    MouseInput::send(port, QEvent::MouseMove, onLink, Qt::NoButton, Qt::NoButton);
    QTRY_VERIFY(view.hoveredLink().has_value());
    const QPointF start = view.clipView()->bounds().topLeft();
    // The platform's drag threshold. Moves shorter than this still count as a click.
    const int slack = QApplication::startDragDistance();

    // Within the drag distance nothing moves yet; beyond it the pan starts and
    // the drawing has followed the whole way.
    MouseInput::send(port, QEvent::MouseButtonPress, onLink, Qt::LeftButton, Qt::LeftButton);
    // A move one pixel short of the threshold must neither start a pan nor scroll.
    MouseInput::send(port, QEvent::MouseMove, onLink + QPointF(0, -(slack - 1)), Qt::NoButton, Qt::LeftButton);
    QVERIFY(!view.isPanning());
    QCOMPARE(view.clipView()->bounds().topLeft(), start);
    MouseInput::send(port, QEvent::MouseMove, onLink + QPointF(0, -(slack + 40)), Qt::NoButton, Qt::LeftButton);
    QVERIFY(view.isPanning());
    // Once panning, the scroll offset equals the full movement, slack included, so the content has
    // followed the pointer from the press.
    QCOMPARE(view.clipView()->bounds().topLeft(), start + QPointF(0, slack + 40));
    MouseInput::send(port, QEvent::MouseButtonRelease, onLink + QPointF(0, -(slack + 40)), Qt::LeftButton, Qt::NoButton);
    // A release that ends a drag does not follow the link and adds no history.
    QCOMPARE(view.currentPage()->index(), 0); // not followed
    QVERIFY(!model->canGoBack());
}

void TstDrawingsView::linksThatLeaveTheViewer() {
    const QString path = m_harness.file(QStringLiteral("linked-web.pdf"));
    QVERIFY(writeLinkedDrawing(path));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QList<QUrl> opened;
    // The opener captures `answer` by reference, so each later assignment sets what the next open
    // reports.
    DesktopLinks::OpenResult answer = DesktopLinks::OpenResult::Opened;
    // Replaces the desktop opener, so addresses are recorded here instead of being handed to a
    // browser.
    view.setExternalLinkOpener([&](const QUrl& url) {
        opened.append(url);
        return answer;
    });
    QWidget* port = view.viewport();
    const auto centre = [&](int i) {
        return view.convertRectFromPage(linkRect(i), view.document()->page(0)).center();
    };
    MouseInput::send(port, QEvent::MouseMove, centre(2), Qt::NoButton, Qt::NoButton);
    QTRY_COMPARE(model->linkTargetText(),
                 PDFDrawingTexts::linkToAddress(QStringLiteral("https://example.com/drawing")));
    const int beeps = m_harness.alert->beeps;
    // The address leaves the viewer once the user chose 打开 in the dialog that names it.
    const auto clickAndOpen = [&](QPointF at) {
        click(port, at);
        PDFLinkConfirmation* dialog = view.findChild<PDFLinkConfirmation*>();
        QVERIFY(dialog);
        QCOMPARE(dialog->shownAddress(), QStringLiteral("https://example.com/drawing"));
        QTest::mouseClick(dialog->openButton(), Qt::LeftButton);
        QTRY_VERIFY(!view.findChild<PDFLinkConfirmation*>());
    };
    clickAndOpen(centre(2));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/drawing"))});
    QCOMPARE(model->statusText(), PDFDrawingTexts::openedAddress(QStringLiteral("https://example.com/drawing")));
    // A successful open does not beep.
    QCOMPARE(m_harness.alert->beeps, beeps);

    answer = DesktopLinks::OpenResult::NotOpened;
    clickAndOpen(centre(2));
    QCOMPARE(model->statusText(), PDFDrawingTexts::addressNotOpened(QStringLiteral("https://example.com/drawing")));
    // A refused open gives its own status and one beep.
    QCOMPARE(m_harness.alert->beeps, beeps + 1);

    // No browser at all: a failure, said as such, never "opened".
    answer = DesktopLinks::OpenResult::NoBrowser;
    clickAndOpen(centre(2));
    QCOMPARE(model->statusText(), QStringLiteral("无法打开链接：没有可用的浏览器。"));
    // With no browser, the status and the error text both report the failure, and the beep count
    // rises again.
    QCOMPARE(model->errorText(), PDFDrawingTexts::noBrowser());
    QCOMPARE(m_harness.alert->beeps, beeps + 2);

    // A launch action is never run, nor handed to the desktop. The pointer
    // still tells links apart after clicks.
    opened.clear();
    MouseInput::send(port, QEvent::MouseMove, centre(3), Qt::NoButton, Qt::NoButton);
    // Hovering a launch link shows its target with a suffix saying it will not be opened.
    QTRY_VERIFY(model->linkTargetText().endsWith(QStringLiteral("（不会打开）")));
    click(port, centre(3));
    QVERIFY(opened.isEmpty());
    QCOMPARE(model->statusText(), PDFDrawingTexts::linkBlocked());
    QCOMPARE(model->errorText(), PDFDrawingTexts::linkBlocked());
    // Whatever the engine makes of the script link, nothing is opened and the page stays on the
    // first.
    click(port, centre(4)); // the script, whatever the engine makes of it
    QVERIFY(opened.isEmpty());
    QCOMPARE(view.currentPage()->index(), 0);
}

void TstDrawingsView::badLinksReport_data() {
    QTest::addColumn<int>("index");
    // Rows are link indices into linkRect: 5 names an unknown destination and 6 a page past the
    // end.
    QTest::newRow("unknown name") << 5;
    QTest::newRow("page beyond the document") << 6;
}

void TstDrawingsView::badLinksReport() {
    QFETCH(int, index);
    const QString path = m_harness.file(QStringLiteral("linked-bad.pdf"));
    QVERIFY(writeLinkedDrawing(path));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QWidget* port = view.viewport();
    // Waits until page 0's links have been read, so the hover below tests the link itself and not
    // a page still loading.
    QTRY_VERIFY(view.links(0)); // read
    const QPointF at = view.convertRectFromPage(linkRect(index), view.document()->page(0)).center();
    MouseInput::send(port, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    // The engine drops such links when it reads them; one that is kept says it
    // leads nowhere, and a click on it says so too.
    const bool kept = view.hoveredLink().has_value();
    click(port, at);
    if (kept)
        QCOMPARE(model->statusText(), PDFDrawingTexts::linkBroken());
    QCOMPARE(view.currentPage()->index(), 0);
    // A bad link must not cost the open document.
    QVERIFY(model->pdfView()->document());

    // The absurd rectangle made no link of the whole page: a click elsewhere does nothing.
    const QString status = model->statusText();
    // (300, 200) on page 0 is outside every link. The status must stay exactly as it was before
    // the click.
    click(port, view.convertRectFromPage(QRectF(300, 200, 1, 1), view.document()->page(0)).center());
    QCOMPARE(model->statusText(), status);
    QCOMPARE(view.currentPage()->index(), 0);

    // A broken target followed directly: a clear status, the view stays.
    PdfLink broken;
    broken.kind = PdfLink::Kind::Broken;
    broken.rect = QRectF(0, 0, 10, 10);
    // followLink reports Broken, sets both the status and the error text, and leaves the view on
    // page index 0.
    QCOMPARE(view.followLink(broken), BlueprintPDFView::LinkOutcome::Broken);
    QCOMPARE(model->statusText(), PDFDrawingTexts::linkBroken());
    QCOMPARE(model->errorText(), PDFDrawingTexts::linkBroken());
    QCOMPARE(view.currentPage()->index(), 0);
}

QTEST_MAIN(TstDrawingsView)
#include "tst_drawings_view.moc"
