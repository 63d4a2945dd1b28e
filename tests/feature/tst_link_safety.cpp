// What a link of a file may make the viewer do: a link covering most of its
// page is never followed by a click, and a web or mail address leaves the
// viewer only after the user read it in a dialog and chose 打开. Real fixture
// files, the real view and dialog on the offscreen platform.

#include "DrawingFixtures.h"
#include "MouseInput.h"
#include "ViewerTestSupport.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFDrawingTexts.h"
#include "feature/viewer/PDFLinkAddress.h"
#include "feature/viewer/PDFLinkConfirmation.h"
#include "platform/pdf/PdfDocument.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using namespace DrawingFixtures;

namespace {

using MouseInput::click;

// Returns the first visible confirmation dialog among the view's children, or nullptr when none is
// shown. It finds the dialog right after a click and also serves as the wait condition for it
// closing. Dialogs that are hidden but still parented to the view are skipped, so one left behind
// does not count as open.
PDFLinkConfirmation* openDialog(BlueprintPDFView& view) {
    for (PDFLinkConfirmation* dialog : view.findChildren<PDFLinkConfirmation*>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// A link rectangle in page coordinates, small enough to be followed by a click. The covering-link
// rows use it as their positive case, and the address test places its link here and clicks at its
// centre.
const QRectF kSmallLink(20, 20, 80, 40);

} // namespace

// Each slot that needs a viewer builds its own model, window and fixture file from the shared
// harness, so no view state carries from one row to the next.
class TstLinkSafety : public QObject {
    Q_OBJECT

private slots:
    void visibleAddress_data();
    void visibleAddress();
    void openableAddress_data();
    void openableAddress();
    void coveringLinksAreNotFollowed_data();
    void coveringLinksAreNotFollowed();
    void addressesAskFirst_data();
    void addressesAskFirst();
    void dialogIsAccessible();

private:
    // Provides fixture paths, fresh models and the alert whose beep count the address test
    // compares before and after the dialog.
    ViewerHarness m_harness;
};

// Each row pairs raw link text with what PDFLinkAddress::visible shows. Direction marks, isolates,
// invisible and control characters are written out as [U+XXXX]; letters of any script stay. For
// example, U+202E would make "gpj.exe" display reversed and hide the real ending.
void TstLinkSafety::visibleAddress_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "https://example.com/a?b=c" << "https://example.com/a?b=c";
    QTest::newRow("right-to-left override") << QString::fromUtf8("https://example.com/\u202Egpj.exe")
                                            << "https://example.com/[U+202E]gpj.exe";
    QTest::newRow("isolates and marks") << QString::fromUtf8("a\u2066b\u2069c\u200Fd\u200Ee\u061Cf")
                                        << "a[U+2066]b[U+2069]c[U+200F]d[U+200E]e[U+061C]f";
    QTest::newRow("zero width and byte-order mark") << QString::fromUtf8("ex\u200Bam\uFEFFple")
                                                    << "ex[U+200B]am[U+FEFF]ple";
    // The literal is split after each hex escape because "\x07b" would read the b as a further hex
    // digit; "\x7F" "c" is split for the same reason.
    QTest::newRow("controls") << QString::fromUtf8("a\x07" "b\x7F" "c\u0085d\ne")
                              << "a[U+0007]b[U+007F]c[U+0085]d[U+000A]e";
    QTest::newRow("line separator") << QString::fromUtf8("a\u2028b") << "a[U+2028]b";
    // A high surrogate with no low half after it is written out rather than passed through.
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + QStringLiteral("x") << "[U+D800]x";
    QTest::newRow("Chinese and Arabic letters stay") << QString::fromUtf8("https://例子.cn/مثال")
                                                     << QString::fromUtf8("https://例子.cn/مثال");
    // A character beyond the basic plane is judged as one code point, not as two surrogates. The
    // emoji U+1F600 stays, and the tag character U+E0041 is written with its full number.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("a\U0001F600b\U000E0041c")
                                             << QString::fromUtf8("a\U0001F600b[U+E0041]c");
}

void TstLinkSafety::visibleAddress() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(PDFLinkAddress::visible(text), shown);
}

// An empty "opened" means openable returns nullopt. In these rows only http, https and mailto
// pass. attach, bcc and in-reply-to fields are dropped whatever their case or percent-encoding
// (att%61ch decodes to attach). The kept fields keep their spelling and order, and a mail address
// left with no fields loses its "?".
void TstLinkSafety::openableAddress_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("opened"); // empty: not opened at all
    QTest::newRow("web") << "https://example.com/drawing" << "https://example.com/drawing";
    QTest::newRow("web with a query") << "http://example.com/a?attach=1" << "http://example.com/a?attach=1";
    QTest::newRow("mail") << "mailto:a@example.com" << "mailto:a@example.com";
    QTest::newRow("mail with an attachment") << "mailto:a@example.com?subject=Hi&attach=/etc/passwd&body=x"
                                             << "mailto:a@example.com?subject=Hi&body=x";
    QTest::newRow("only an attachment") << "mailto:a@example.com?attach=/etc/passwd" << "mailto:a@example.com";
    QTest::newRow("fields in any case, encoded names")
        << "mailto:a@example.com?ATTACH=%2Fetc%2Fpasswd&att%61ch=x&CC=b@example.com&bcc=c@example.com&Body=y"
        << "mailto:a@example.com?CC=b@example.com&Body=y";
    QTest::newRow("to and cc fields") << "mailto:?to=a@example.com&cc=b@example.com&in-reply-to=%3Cx%3E"
                                      << "mailto:?to=a@example.com&cc=b@example.com";
    QTest::newRow("file") << "file:///etc/passwd" << "";
    QTest::newRow("script") << "javascript:alert(1)" << "";
    QTest::newRow("no scheme") << "example.com" << "";
}

void TstLinkSafety::openableAddress() {
    QFETCH(QString, uri);
    QFETCH(QString, opened);
    const std::optional<QUrl> url = PDFLinkAddress::openable(uri);
    if (opened.isEmpty()) {
        QVERIFY(!url);
        return;
    }
    QVERIFY(url);
    // Compared fully encoded, so the expected strings are exactly what a desktop handler would
    // receive.
    QCOMPARE(url->toString(QUrl::FullyEncoded), opened);
}

// A click is a press and release anywhere: a link over most of the page would
// turn any click into following it. Such a link is shown on hover only.
void TstLinkSafety::coveringLinksAreNotFollowed_data() {
    // The cut-off for "covering" lies between 49% and 51% of the page area in these rows. A
    // rectangle reaching past the page counts only its part on the page.
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<bool>("followed");
    QTest::newRow("the whole page") << QRectF(0, 0, kPageWidth, kPageHeight) << false;
    QTest::newRow("beyond the page") << QRectF(-50, -50, kPageWidth + 100, kPageHeight + 100) << false;
    QTest::newRow("just over half") << QRectF(0, 0, kPageWidth * 0.51, kPageHeight) << false;
    QTest::newRow("just under half") << QRectF(0, 0, kPageWidth * 0.49, kPageHeight) << true;
    QTest::newRow("a small one") << kSmallLink << true;
}

void TstLinkSafety::coveringLinksAreNotFollowed() {
    QFETCH(QRectF, rect);
    QFETCH(bool, followed);
    // The fixture link has no address, and the hover text below expects page 2, so following it
    // moves from index 0 to index 1.
    const QString path = m_harness.file(QStringLiteral("cover.pdf"));
    QVERIFY(writeLinkPage(path, {FixtureLink{rect, {}}}));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QWidget* port = view.viewport();
    // Clipping first keeps the hover point on the page for the "beyond the page" row. The centre
    // becomes a viewport point as the top-left of a 1×1 page rectangle.
    const QRectF onPage = rect.intersected(QRectF(0, 0, kPageWidth, kPageHeight));
    const QPointF at = view.convertRectFromPage(QRectF(onPage.center(), QSizeF(1, 1)), view.document()->page(0)).topLeft();

    // Hovering tells where it leads either way.
    MouseInput::send(port, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QTRY_COMPARE(model->linkTargetText(), PDFDrawingTexts::linkToPage(2));
    // A followable link shows the pointing hand; a covering one keeps the open hand of panning.
    QCOMPARE(port->cursor().shape(), followed ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    const QString status = model->statusText();
    click(port, at);
    // A followed click moves to page index 1, reports wentToPage(2) and enables going back.
    // Otherwise the page, status text and history stay as they were.
    QCOMPARE(view.currentPage()->index(), followed ? 1 : 0);
    QCOMPARE(model->statusText(), followed ? PDFDrawingTexts::wentToPage(2) : status);
    QCOMPARE(model->canGoBack(), followed);
}

void TstLinkSafety::addressesAskFirst_data() {
    // The right-to-left override row is written as raw UTF-8 bytes. It is shown written out in the
    // dialog and handed over percent-encoded as %E2%80%AE.
    QTest::addColumn<QByteArray>("uri");     // as the file holds it (UTF-8)
    QTest::addColumn<QString>("answer");     // "open", "cancel" or "escape"
    QTest::addColumn<QString>("shown");      // in the dialog
    QTest::addColumn<QString>("opened");     // handed to the desktop; empty: nothing
    QTest::newRow("web, opened") << QByteArray("https://example.com/drawing") << "open"
                                 << "https://example.com/drawing" << "https://example.com/drawing";
    QTest::newRow("web, cancelled") << QByteArray("https://example.com/drawing") << "cancel"
                                    << "https://example.com/drawing" << "";
    QTest::newRow("web, escape") << QByteArray("https://example.com/drawing") << "escape"
                                 << "https://example.com/drawing" << "";
    QTest::newRow("right-to-left override")
        << QByteArray("https://example.com/\xE2\x80\xAEgpj.exe") << "open" << "https://example.com/[U+202E]gpj.exe"
        << "https://example.com/%E2%80%AEgpj.exe";
    QTest::newRow("mail with an attachment")
        << QByteArray("mailto:a@example.com?attach=/etc/passwd&subject=Plan") << "open"
        << "mailto:a@example.com?subject=Plan" << "mailto:a@example.com?subject=Plan";
}

void TstLinkSafety::addressesAskFirst() {
    QFETCH(QByteArray, uri);
    QFETCH(QString, answer);
    QFETCH(QString, shown);
    QFETCH(QString, opened);
    const QString path = m_harness.file(QStringLiteral("address.pdf"));
    QVERIFY(writeLinkPage(path, {FixtureLink{kSmallLink, uri}}));
    auto model = m_harness.makeModel();
    auto window = ViewerHarness::showView(*model, QSize(800, 600));
    QVERIFY(ViewerHarness::openAndWait(*model, path));
    BlueprintPDFView& view = *model->pdfView();
    QList<QUrl> handedOver;
    view.setExternalLinkOpener([&](const QUrl& url) {
        handedOver.append(url);
        return DesktopLinks::OpenResult::Opened;
    });
    QWidget* port = view.viewport();
    const QPointF at = view.convertRectFromPage(kSmallLink, view.document()->page(0)).center();
    MouseInput::send(port, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    QTRY_VERIFY(view.hoveredLink().has_value());
    // The status bar writes the hidden characters out as the dialog does.
    QVERIFY2(!model->linkTargetText().contains(QChar(0x202E)), qPrintable(model->linkTargetText()));
    const QString status = model->statusText();
    // Baselines taken before the click, so the checks below measure only what the click and the
    // answer changed.
    const int beeps = m_harness.alert->beeps;

    click(port, at);
    // Looked up at once, without waiting: the click must have shown the dialog by the time it
    // returns.
    PDFLinkConfirmation* dialog = openDialog(view);
    QVERIFY(dialog);
    QVERIFY(handedOver.isEmpty()); // nothing leaves before the answer
    QCOMPARE(dialog->shownAddress(), shown);
    if (answer == QLatin1String("open"))
        QTest::mouseClick(dialog->openButton(), Qt::LeftButton);
    else if (answer == QLatin1String("cancel"))
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    else
        QTest::keyClick(dialog, Qt::Key_Escape);
    // Each answer must close the dialog before the outcome is checked.
    QTRY_VERIFY(!openDialog(view));

    // Cancel and Escape hand nothing over and leave the status unchanged. Open hands over exactly
    // one URL, already stripped of its attachment, and sets a new non-empty status.
    if (opened.isEmpty()) {
        QVERIFY(handedOver.isEmpty());
        QCOMPARE(model->statusText(), status);
    } else {
        QCOMPARE(handedOver.size(), 1);
        QCOMPARE(handedOver.first().toString(QUrl::FullyEncoded), opened);
        QCOMPARE(model->statusText().isEmpty(), false);
        QVERIFY(model->statusText() != status);
    }
    // No answer sounds the alert.
    QCOMPARE(m_harness.alert->beeps, beeps);
}

void TstLinkSafety::dialogIsAccessible() {
    // Built directly, without a view, to check names, button texts and keyboard defaults on their
    // own.
    PDFLinkConfirmation dialog(QStringLiteral("https://example.com/"));
    QCOMPARE(dialog.objectName(), QStringLiteral("pdf-link-confirmation"));
    QVERIFY(!dialog.accessibleName().isEmpty());
    QCOMPARE(dialog.openButton()->text(), QStringLiteral("打开"));
    QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
    QVERIFY(dialog.cancelButton()->isDefault());
    // Only buttons, plain text edits and widgets named "pdf-…" are checked. Each must carry the
    // dialog's name prefix and a non-empty accessible name containing Chinese.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (qobject_cast<QPushButton*>(child) || qobject_cast<QPlainTextEdit*>(child) ||
            child->objectName().startsWith(QLatin1String("pdf-"))) {
            QVERIFY2(child->objectName().startsWith(QLatin1String("pdf-link-confirmation")),
                     qPrintable(child->objectName()));
            QVERIFY2(!child->accessibleName().isEmpty(), qPrintable(child->objectName()));
            // Chinese names: at least one character of the CJK block.
            const QString name = child->accessibleName();
            // 0x4E00–0x9FFF is the CJK Unified Ideographs block.
            QVERIFY2(std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; }),
                     qPrintable(name));
        }
    }
    QCOMPARE(dialog.findChild<QWidget*>(QStringLiteral("pdf-link-confirmation-question"))->accessibleName(),
             QStringLiteral("在浏览器中打开此链接？"));
    // Enter, like Esc, keeps the address in the viewer.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Return presses the default button, which is Cancel, so the dialog is rejected and the
    // address is not opened.
    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
}

// Creates the application and runs each slot; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TstLinkSafety)
#include "tst_link_safety.moc"
