// Selecting and copying the text of the drawing: a real view in a window on
// the offscreen platform, generated PDFs of known text, the real engine, and
// the pointer driven through QTest as a user drives it.

#include "RecordingPasteboard.h"
#include "PdfFixtures.h"
#include "app/ApplicationMenu.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/Pasteboard.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PageTextCache.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

const QString kLine1 = QStringLiteral("The quick brown fox");
const QString kLine2 = QStringLiteral("jumps over the lazy dog");
const QString kLine3 = QStringLiteral("中文文本测试");
const QString kPage2 = QStringLiteral("Second page text");

// A reader window as the application makes it: the menu bar (its keys go to
// the focused widget) above the drawing view.
struct ReaderWindow {
    QWidget window;
    BlueprintPDFView* view = nullptr;
    // The view copies into this recording pasteboard and not the desktop clipboard, so tests read
    // back exactly what a copy wrote (data by MIME type, text(), the clears count).
    std::shared_ptr<RecordingPasteboard> pasteboard = std::make_shared<RecordingPasteboard>();

    ReaderWindow() {
        // The layout is parented to the window, so the window owns the menu bar and the view added
        // below.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setMenuBar(ApplicationMenu::makeMenuBar(&window, {}));
        // release() gives up the unique_ptr; addWidget then reparents the view into the window,
        // which deletes it when the ReaderWindow goes out of scope.
        view = BlueprintPDFView::makeConfigured().release();
        view->setPasteboard(pasteboard);
        layout->addWidget(view);
        window.resize(900, 700);
        // Shown and activated so focus and keyboard shortcuts behave as in a live window; show()
        // in the test then waits until the window is really active.
        window.show();
        window.activateWindow();
    }
};

// A key as the keyboard delivers it: to the widget with the focus, through
// the window's shortcuts.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    // Keys go to whatever widget has focus, the way the keyboard delivers them, so a test must
    // first give the focus to the widget it means.
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

} // namespace

class TstTextSelection : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: outlives everything the test loads

private slots:
    void initTestCase();
    void shiftDragOverALineCopiesExactlyThatLine_data();
    void shiftDragOverALineCopiesExactlyThatLine();
    void dragAcrossLinesKeepsTheLineEnds();
    void dragOverThePageEdgeExtendsToTheNextPage();
    void doubleClickSelectsAWordTripleClickALine();
    void copyWithoutSelectionCopiesTheSearchHit();
    void copyWithNothingDoesNothing();
    void plainClickFocusesKeepsTheHitAndClearsTheSelection();
    void ctrlASelectsTheCurrentPage();
    void escapeClearsTheSelection();
    void plainDragStillPans();
    void shiftShowsTheIBeamOverText();
    void selectionFollowsZoomAndRotation();
    void textFieldKeepsItsOwnCopy();
    void ctrlShiftDragCopiesTheRegionAsAPicture();
    void regionPictureIsAtMost8000PixelsASide();

private:
    // Shows the fixture at 50 % (both pages in view) and waits for page 0's characters.
    void show(ReaderWindow& reader);
    // The view-space rectangle of line `line` of page `page` (waits for the page's characters).
    QRectF lineInView(ReaderWindow& reader, int page, const QString& line);
    void shiftDrag(ReaderWindow& reader, QPointF from, QPointF to);

    // The temporary directory holds the generated PDF for the whole run and is removed when the
    // test object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;
};

// Writes a two-page PDF: page 0 has three lines at x 72 and y 100, 140 and 180 in 14-point type,
// page 1 has one line, so each test can find text it knows.
void TstTextSelection::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("text.pdf"));
    PdfFixtures::PageSpec first;
    first.items = {{kLine1, {72, 100}, 14}, {kLine2, {72, 140}, 14}, {kLine3, {72, 180}, 14}};
    PdfFixtures::PageSpec second;
    second.items = {{kPage2, {72, 100}, 14}};
    QVERIFY(PdfFixtures::writeDocument(m_path, {first, second}));
}

// Auto-scaling is turned off first, or the fixed 50 % scale might not hold. QVERIFY and
// QTRY_VERIFY here only return from this helper, so a failure is reported but the calling test
// runs on.
void TstTextSelection::show(ReaderWindow& reader) {
    auto document = PdfDocument::load(m_engine, m_path).document;
    QVERIFY(document);
    reader.view->setDocument(document);
    reader.view->setAutoScales(false);
    reader.view->setScaleFactor(0.5);
    QVERIFY(QTest::qWaitForWindowActive(&reader.window));
    // Polls until page 0's text layout exists, because characters are extracted in the background
    // after the document is set.
    QTRY_VERIFY(reader.view->textCache()->layout(0));
}

QRectF TstTextSelection::lineInView(ReaderWindow& reader, int page, const QString& line) {
    std::shared_ptr<const PdfTextLayout> layout;
    // QTRY_VERIFY returns from the function it sits in, which must return void, so it is wrapped
    // in a lambda; on timeout layout stays null and the function returns an empty rectangle, which
    // callers check with isEmpty.
    [&] { QTRY_VERIFY((layout = reader.view->textCache()->layout(page))); }();
    if (!layout)
        return {};
    // The search is over the page's extracted text, so a single word such as "brown" can be looked
    // up as well as a whole line.
    const int at = int(layout->text.indexOf(line));
    if (at < 0)
        return {};
    const QList<QRectF> rects = layout->rectsForRange(PdfTextRange{at, int(line.size())});
    // Only text that lies in one rectangle counts; a range split across lines gives an empty
    // result instead of a rectangle that would mislead the caller.
    if (rects.size() != 1)
        return {};
    // Layout rectangles are in page coordinates; converting gives viewport pixels that QTest can
    // press at.
    return reader.view->convertRectFromPage(rects.first(), reader.view->document()->page(page));
}

void TstTextSelection::shiftDrag(ReaderWindow& reader, QPointF from, QPointF to) {
    QWidget* viewport = reader.view->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::ShiftModifier, from.toPoint());
    // A move at the midpoint comes before the final one, so the view sees a drag in progress as a
    // user's pointer would produce it.
    QTest::mouseMove(viewport, ((from + to) / 2).toPoint());
    QTest::mouseMove(viewport, to.toPoint());
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::ShiftModifier, to.toPoint());
}

void TstTextSelection::shiftDragOverALineCopiesExactlyThatLine_data() {
    QTest::addColumn<QString>("line");
    QTest::newRow("latin") << kLine1;
    QTest::newRow("second line") << kLine2;
    QTest::newRow("chinese") << kLine3;
}

void TstTextSelection::shiftDragOverALineCopiesExactlyThatLine() {
    QFETCH(QString, line);
    ReaderWindow reader;
    show(reader);
    const QRectF rect = lineInView(reader, 0, line);
    QVERIFY(!rect.isEmpty());
    // The drag starts 3 px before the line and ends 3 px after it at mid height, so the whole line
    // is covered with a margin on both ends.
    shiftDrag(reader, QPointF(rect.left() - 3, rect.center().y()), QPointF(rect.right() + 3, rect.center().y()));
    QCOMPARE(reader.view->selectedText(), line);
    // A shift drag selects and does not pan, so the view must not be left panning.
    QVERIFY(!reader.view->isPanning());
    // The menu's 复制 (Ctrl+C) reaches the view: the press gave it the focus.
    QTRY_VERIFY(reader.view->hasFocus());
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(reader.pasteboard->text(), line);
    // Besides text(), the UTF-8 plain-text MIME entry must hold the same line, checking the bytes
    // actually written.
    QCOMPARE(QString::fromUtf8(reader.pasteboard->data.value(QStringLiteral("text/plain;charset=utf-8"))), line);
}

void TstTextSelection::dragAcrossLinesKeepsTheLineEnds() {
    ReaderWindow reader;
    show(reader);
    const QRectF first = lineInView(reader, 0, kLine1);
    const QRectF second = lineInView(reader, 0, kLine2);
    // Backwards, from the end of the second line to the start of the first.
    shiftDrag(reader, QPointF(second.right() + 3, second.center().y()), QPointF(first.left() - 3, first.center().y()));
    QCOMPARE(reader.view->selectedText(), kLine1 + QLatin1Char('\n') + kLine2);
    QCOMPARE(reader.view->textSelection().size(), 1);
    // The one selection spans both lines, so it has one rectangle for each line.
    QCOMPARE(reader.view->textSelection().first().rects().size(), 2); // one per line
}

void TstTextSelection::dragOverThePageEdgeExtendsToTheNextPage() {
    ReaderWindow reader;
    show(reader);
    const QRectF third = lineInView(reader, 0, kLine3);
    const QRectF next = lineInView(reader, 1, kPage2);
    QVERIFY(!next.isEmpty());
    // At 50 % both pages are in view; the next page's line must lie fully inside the viewport, or
    // the drag could not reach it without scrolling.
    QVERIFY(reader.view->viewport()->rect().contains(next.toAlignedRect()));
    const QRectF word = lineInView(reader, 1, QStringLiteral("Second"));
    QVERIFY(!third.isEmpty());
    // The drag ends 1 px inside the right edge of "Second", so the selection stops after that word
    // on page 1.
    shiftDrag(reader, QPointF(third.left() - 3, third.center().y()), QPointF(word.right() - 1, word.center().y()));
    // A selection across pages is kept as one selection for each page, and selectedText joins them
    // with a newline.
    QCOMPARE(reader.view->textSelection().size(), 2);
    QCOMPARE(reader.view->selectedText(), kLine3 + QLatin1Char('\n') + QStringLiteral("Second"));
}

void TstTextSelection::doubleClickSelectsAWordTripleClickALine() {
    ReaderWindow reader;
    show(reader);
    const QRectF brown = lineInView(reader, 0, QStringLiteral("brown"));
    QWidget* viewport = reader.view->viewport();
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, brown.center().toPoint());
    QCOMPARE(reader.view->selectedText(), QStringLiteral("brown"));
    // A further click at the same point just after the double click is expected to widen the word
    // to its whole line.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, brown.center().toPoint());
    QCOMPARE(reader.view->selectedText(), kLine1);
}

void TstTextSelection::copyWithoutSelectionCopiesTheSearchHit() {
    ReaderWindow reader;
    show(reader);
    const auto layout = reader.view->textCache()->cached(0);
    // A search-style selection of "lazy" (4 characters) is set as the current selection; it is not
    // a text selection, which the next check confirms.
    const PdfSelection hit = layout->selectionForRange(PdfTextRange{int(layout->text.indexOf(QStringLiteral("lazy"))), 4});
    reader.view->setCurrentSelection(hit, false);
    reader.view->setFocus();
    QVERIFY(!reader.view->hasTextSelection());
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(reader.pasteboard->text(), QStringLiteral("lazy"));
    // A text selection goes first.
    const QRectF first = lineInView(reader, 0, kLine1);
    shiftDrag(reader, QPointF(first.left() - 3, first.center().y()), QPointF(first.right() + 3, first.center().y()));
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(reader.pasteboard->text(), kLine1);
}

void TstTextSelection::copyWithNothingDoesNothing() {
    ReaderWindow reader;
    show(reader);
    reader.view->setFocus();
    // copy() reports false when there is neither a text selection nor a search hit.
    QVERIFY(!reader.view->copy());
    pressKey(Qt::Key_C, Qt::ControlModifier);
    // Zero clears shows the pasteboard was never even emptied, not just left without data.
    QCOMPARE(reader.pasteboard->clears, 0);
    QVERIFY(reader.pasteboard->data.isEmpty());
}

void TstTextSelection::plainClickFocusesKeepsTheHitAndClearsTheSelection() {
    ReaderWindow reader;
    show(reader);
    // The line edit holds the focus first, so the later click proves the focus moves to the
    // drawing.
    auto* field = new QLineEdit(&reader.window);
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    const auto layout = reader.view->textCache()->cached(0);
    const PdfSelection hit = layout->selectionForRange(PdfTextRange{int(layout->text.indexOf(QStringLiteral("fox"))), 3});
    reader.view->setCurrentSelection(hit, false);
    reader.view->selectWordAt(lineInView(reader, 0, QStringLiteral("jumps")).center());
    QCOMPARE(reader.view->selectedText(), QStringLiteral("jumps"));
    // A click away from the text: focus to the drawing, the selection goes, the hit stays.
    QTest::mouseClick(reader.view->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 400));
    QTRY_VERIFY(reader.view->hasFocus());
    QVERIFY(!reader.view->hasTextSelection());
    // The click clears the text selection but keeps the search hit, and Ctrl+C then copies the
    // hit.
    QCOMPARE(reader.view->currentSelection(), hit);
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(reader.pasteboard->text(), QStringLiteral("fox"));
}

void TstTextSelection::ctrlASelectsTheCurrentPage() {
    ReaderWindow reader;
    show(reader);
    reader.view->setFocus();
    pressKey(Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A selects the current page's text, its three lines joined with newlines; QTRY because
    // the shortcut's effect may not be immediate.
    QTRY_COMPARE(reader.view->selectedText(), kLine1 + QLatin1Char('\n') + kLine2 + QLatin1Char('\n') + kLine3);
    // The second page, once it is current (its characters are read on demand).
    reader.view->goToPage(reader.view->document()->page(1));
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QTRY_COMPARE(reader.view->selectedText(), kPage2);
}

void TstTextSelection::escapeClearsTheSelection() {
    ReaderWindow reader;
    show(reader);
    reader.view->selectWordAt(lineInView(reader, 0, QStringLiteral("quick")).center());
    QVERIFY(reader.view->hasTextSelection());
    reader.view->setFocus();
    pressKey(Qt::Key_Escape, Qt::NoModifier);
    QVERIFY(!reader.view->hasTextSelection());
}

void TstTextSelection::plainDragStillPans() {
    ReaderWindow reader;
    show(reader);
    // At 200 % the page is larger than the viewport, so there is room to scroll.
    reader.view->setScaleFactor(2.0);
    const QRectF line = lineInView(reader, 0, kLine1);
    QVERIFY(!line.isEmpty());
    const int before = reader.view->verticalScrollBar()->value();
    QWidget* viewport = reader.view->viewport();
    const QPoint from = line.center().toPoint();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, from + QPoint(0, -20));
    QTest::mouseMove(viewport, from + QPoint(0, -80));
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, from + QPoint(0, -80));
    // Dragging the pointer up 80 px pulls the page up, so the vertical scroll value must grow, and
    // no text is selected.
    QVERIFY(reader.view->verticalScrollBar()->value() > before);
    QVERIFY(!reader.view->hasTextSelection());
}

void TstTextSelection::shiftShowsTheIBeamOverText() {
    ReaderWindow reader;
    show(reader);
    const QRectF line = lineInView(reader, 0, kLine1);
    QWidget* viewport = reader.view->viewport();
    // Mouse-move events are built by hand so each one carries the wanted keyboard modifiers, which
    // decide the cursor shape.
    auto move = [&](QPointF at, Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton, modifiers);
        QApplication::sendEvent(viewport, &event);
    };
    move(line.center(), Qt::NoModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::OpenHandCursor);
    move(line.center(), Qt::ShiftModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    // 200 px below the line is off the text, so even with Shift held the cursor goes back to the
    // open hand.
    move(QPointF(line.center().x(), line.bottom() + 200), Qt::ShiftModifier); // below the text
    QCOMPARE(viewport->cursor().shape(), Qt::OpenHandCursor);
    move(line.center(), Qt::ShiftModifier);
    QCOMPARE(viewport->cursor().shape(), Qt::IBeamCursor);
    reader.view->setFocus();
    // Releasing Shift alone, with no pointer move, must turn the I-beam back into the open hand.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(reader.view, &release);
    QCOMPARE(viewport->cursor().shape(), Qt::OpenHandCursor);
}

void TstTextSelection::selectionFollowsZoomAndRotation() {
    ReaderWindow reader;
    show(reader);
    reader.view->selectWordAt(lineInView(reader, 0, QStringLiteral("brown")).center());
    QCOMPARE(reader.view->selectedText(), QStringLiteral("brown"));
    PdfPage* page = reader.view->document()->page(0);
    // The selection rectangle is kept in page coordinates, so the same rectangle can be converted
    // after zooming and rotating.
    const QRectF inPage = reader.view->textSelection().first().rects().first();
    const QRectF at50 = reader.view->convertRectFromPage(inPage, page);
    reader.view->setScaleFactor(1.0);
    const QRectF at100 = reader.view->convertRectFromPage(inPage, page);
    // Going from 50 % to 100 % must double the word's width on screen, within 1 px for rounding.
    QVERIFY(qAbs(at100.width() - 2 * at50.width()) < 1.0);
    page->setRotation(90);
    // After rotating the page the view's layout is rebuilt, so the conversion below uses the
    // turned page.
    reader.view->layoutDocumentView();
    const QRectF turned = reader.view->convertRectFromPage(inPage, page);
    QVERIFY(turned.height() > turned.width()); // the word now runs down the screen
    // The same text stays selected, and a word picked on the turned page is still a word.
    QCOMPARE(reader.view->selectedText(), QStringLiteral("brown"));
    // Picking a word at the rotated rectangle's centre must map the point back through the
    // rotation to the same word.
    reader.view->selectWordAt(turned.center());
    QCOMPARE(reader.view->selectedText(), QStringLiteral("brown"));
}

void TstTextSelection::textFieldKeepsItsOwnCopy() {
    ReaderWindow reader;
    show(reader);
    reader.view->selectWordAt(lineInView(reader, 0, QStringLiteral("quick")).center());
    auto* field = new QLineEdit(QStringLiteral("typed"), &reader.window);
    field->show();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    // With the field focused, Ctrl+A and Ctrl+C act on the field and not on the drawing behind it.
    pressKey(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(field->selectedText(), QStringLiteral("typed"));
    pressKey(Qt::Key_C, Qt::ControlModifier);
    QVERIFY(reader.pasteboard->data.isEmpty()); // the field copied to the desktop clipboard, not the drawing
    // The drawing keeps its own selection while the field copies.
    QCOMPARE(reader.view->selectedText(), QStringLiteral("quick"));
}

void TstTextSelection::ctrlShiftDragCopiesTheRegionAsAPicture() {
    ReaderWindow reader;
    show(reader);
    // regionCopied carries the size of the picture made, checked against the expected size below.
    QSignalSpy copied(reader.view, &BlueprintPDFView::regionCopied);
    const QRectF line = lineInView(reader, 0, kLine1);
    const QPoint from = (line.topLeft() - QPointF(5, 5)).toPoint();
    const QPoint to = from + QPoint(100, 50);
    const int scroll = reader.view->verticalScrollBar()->value();
    QWidget* viewport = reader.view->viewport();
    const Qt::KeyboardModifiers keys = Qt::ControlModifier | Qt::ShiftModifier;
    QTest::mousePress(viewport, Qt::LeftButton, keys, from);
    QTest::mouseMove(viewport, from + QPoint(50, 25));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, keys, to);
    QTRY_COMPARE(copied.count(), 1);
    const double ratio = reader.view->devicePixelRatioF();
    // The picture is made at twice the screen resolution: a 100 x 50 px drag at a device pixel
    // ratio of 1 gives 200 x 100 pixels.
    const QSize expected = (QSizeF(100, 50) * 2 * ratio).toSize();
    QCOMPARE(copied.first().first().toSize(), expected);
    QImage picture;
    QVERIFY(picture.loadFromData(reader.pasteboard->data.value(QStringLiteral("image/png")), "PNG"));
    QCOMPARE(picture.size(), expected);
    // The top-left text is drawn in it: not all paper.
    bool ink = false;
    // The scan stops at the first pixel darker than mid-grey; white paper alone would leave ink
    // false.
    for (int y = 0; y < picture.height() && !ink; ++y)
        for (int x = 0; x < picture.width() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 128;
    QVERIFY(ink);
    // Ctrl+Shift drag copies a region instead of panning, so the scroll position is unchanged and
    // no text is selected.
    QCOMPARE(reader.view->verticalScrollBar()->value(), scroll); // no pan
    QVERIFY(!reader.view->hasTextSelection());
}

void TstTextSelection::regionPictureIsAtMost8000PixelsASide() {
    ReaderWindow reader;
    show(reader);
    reader.view->setScaleFactor(8.0);
    PdfPage* page = reader.view->document()->page(0);
    const QRectF whole = reader.view->convertRectFromPage(page->boundsForBox(PdfDisplayBox::Crop), page);
    // A strip the page's height (6,336 px at 800 %): 12,672 px at twice the screen's resolution.
    const QRectF strip(whole.left(), whole.top(), 500, whole.height());
    QSignalSpy copied(reader.view, &BlueprintPDFView::regionCopied);
    // copyRegion is called directly with the view-space rectangle, without a drag.
    QVERIFY(reader.view->copyRegion(strip));
    // The long timeout allows for rendering a page at this size.
    QTRY_COMPARE_WITH_TIMEOUT(copied.count(), 1, 60000);
    const QSize size = copied.first().first().toSize();
    QCOMPARE(size.height(), 8000);
    // The width must shrink by the same factor as the height, checked to within 1 px of rounding.
    QVERIFY(qAbs(size.width() - qRound(1000.0 * 8000 / (whole.height() * 2))) <= 1);
}

// QTEST_MAIN creates a full QApplication here, which the widgets, windows and focus these tests
// use require.
QTEST_MAIN(TstTextSelection)
#include "tst_text_selection.moc"
