/*
 * Drives PDFViewerShortcutHelpPopover, which shows the shortcut help card above a button bar,
 * through a Fixture built on a test settings suite, a NotificationCenter and a
 * PDFViewerShortcutStore. The popover receives two callbacks, counted by the fixture, for opening
 * the shortcut manager and for dismissing. It also receives the copy button's initial title and a
 * Pasteboard. The tests check the geometry and button order, and that copying puts exactly one
 * 1440 by 960 PNG on the clipboard and retitles the copy button. They also check that a refused
 * copy shows the failure title, that a store update reaches the open card and the next copy, and
 * that Escape dismisses the popover.
 */
#include "TestEnvironment.h"
#include "feature/help/PDFViewerShortcutHelpCard.h"
#include "feature/help/PDFViewerShortcutHelpPopover.h"
#include "feature/help/PDFViewerShortcutHelpRenderer.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

namespace {

// Key under which the store keeps its configuration in the test suite.
const QString kStorageKey = QStringLiteral("feature.pdf.shortcut-configuration-v1");

// Accepts the clear and the declaration, refuses the data.
class RefusingPasteboard : public Pasteboard {
public:
    // Set by clearContents, so a test can confirm the popover cleared the pasteboard before its
    // data was refused.
    bool cleared = false;
    void clearContents() override { cleared = true; }
    void declareTypes(const QStringList&) override {}
    bool setData(const QByteArray&, const QString&) override { return false; }
};

QImage decodePng(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Members are built in declaration order: env and center exist before store, and store before
// popover, which is handed *store. Destruction runs in reverse, so the popover goes before the
// store it was given.
struct Fixture {
    TestEnvironment env;
    NotificationCenter center;
    std::unique_ptr<PDFViewerShortcutStore> store;
    int settingsCalls = 0;
    int dismissCalls = 0;
    std::unique_ptr<PDFViewerShortcutHelpPopover> popover;

    // The callbacks capture this, so a Fixture must stay where it was built. Without an argument,
    // copies go to the real clipboard.
    explicit Fixture(std::shared_ptr<Pasteboard> pasteboard = std::make_shared<SystemPasteboard>()) {
        store =
            std::make_unique<PDFViewerShortcutStore>(env.openSuite("org.folvix.test"), kStorageKey, center);
        popover = std::make_unique<PDFViewerShortcutHelpPopover>(
            *store, [this] { ++settingsCalls; }, [this] { ++dismissCalls; }, QStringLiteral("复制帮助图"),
            std::move(pasteboard));
    }
    QPushButton* button(const char* identifier) const {
        // Buttons are looked up by object name among the popover's children.
        return popover->findChild<QPushButton*>(QString::fromLatin1(identifier));
    }
};

} // namespace

class TestHelpWindow : public QObject {
    Q_OBJECT
private slots:
    void layoutAndButtons();
    void copyPutsTheCardOnTheClipboard();
    void refusedCopyShowsFailure();
    void cardFollowsTheStore();
    void escapeCloses();
};

void TestHelpWindow::layoutAndButtons() {
    Fixture f;
    f.popover->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.popover.get()));
    // 720 by 535 is the 480-high card, a one-pixel gap at y 480, and the 54-high bar starting at y
    // 481.
    QCOMPARE(f.popover->size(), QSize(720, 535));
    if (!qEnvironmentVariableIsEmpty("FOLVIX_HELP_WINDOW_PNG"))
        f.popover->grab().save(qEnvironmentVariable("FOLVIX_HELP_WINDOW_PNG"));
    QCOMPARE(f.popover->card()->geometry(), QRect(0, 0, 720, 480));
    const QWidget* bar = f.popover->findChild<QWidget*>("pdf-help-button-bar");
    QVERIFY(bar);
    QCOMPARE(bar->geometry(), QRect(0, 481, 720, 54));

    QPushButton* settings = f.button("pdf-help-open-shortcut-manager");
    QPushButton* copy = f.button("pdf-help-copy-image");
    QPushButton* close = f.button("pdf-help-close");
    QVERIFY(settings && copy && close);
    QCOMPARE(settings->text(), QStringLiteral("前往功能快捷键"));
    QCOMPARE(copy->text(), QStringLiteral("复制帮助图")); // the creator's initial text
    QCOMPARE(close->text(), QStringLiteral("关闭"));
    // Order in the bar: settings, copy, flexible space, close at the trailing edge.
    QVERIFY(settings->x() < copy->x());
    QVERIFY(close->x() > copy->x() + copy->width() + 10);
    // QRect::right() is left + width - 1, so the close button ends 16 pixels before the window's
    // right edge.
    QCOMPARE(close->geometry().right(), 720 - 16 - 1);

    QTest::mouseClick(settings, Qt::LeftButton);
    QCOMPARE(f.settingsCalls, 1);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(f.dismissCalls, 1);
}

void TestHelpWindow::copyPutsTheCardOnTheClipboard() {
    Fixture f;
    // Text goes on the clipboard first, so finding only image/png afterwards shows the copy
    // replaced it.
    QGuiApplication::clipboard()->setText("previous");
    QTest::mouseClick(f.button("pdf-help-copy-image"), Qt::LeftButton);
    // After a successful copy, the feedback string and the button title are the same text.
    QCOMPARE(f.popover->copyFeedback(), QStringLiteral("已复制 ✓"));
    QCOMPARE(f.button("pdf-help-copy-image")->text(), QStringLiteral("已复制 ✓"));
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    QCOMPARE(mime->formats(), QStringList{"image/png"});
    QCOMPARE(decodePng(mime->data("image/png")).size(), QSize(1440, 960));

    // The title stays; hiding and showing the window again keeps it.
    f.popover->show();
    f.popover->hide();
    QCOMPARE(f.button("pdf-help-copy-image")->text(), QStringLiteral("已复制 ✓"));
}

void TestHelpWindow::refusedCopyShowsFailure() {
    auto refusing = std::make_shared<RefusingPasteboard>();
    Fixture f(refusing);
    // copy() is called directly instead of clicking, since the window is never shown in this test.
    f.popover->copy();
    QVERIFY(refusing->cleared);
    // On refusal the button shows the failure text instead of the success feedback.
    QCOMPARE(f.button("pdf-help-copy-image")->text(), QStringLiteral("复制失败"));
}

void TestHelpWindow::cardFollowsTheStore() {
    Fixture f;
    const PDFViewerShortcut changed(PDFViewerShortcutKey("k"), PDFViewerShortcutModifiers(8 | 4));
    // An empty optional is the result expected when the update of previousPage is accepted.
    QVERIFY(!f.store->update(changed, PDFViewerShortcutAction::previousPage).has_value());
    // The open card shows the change at once…
    QCOMPARE(f.popover->card()->shortcutColumns()[0][0].rows[0].shortcut, QStringLiteral("Ctrl+Shift+K"));
    // …and the next copy exports it.
    f.popover->copy();
    QCOMPARE(f.popover->copyFeedback(), QStringLiteral("已复制 ✓"));
    QImage copied = decodePng(QGuiApplication::clipboard()->mimeData()->data("image/png"));
    // The expected image is rendered from the store's current configuration and set to ratio 1,
    // since the decoded PNG has none. Comparing against the defaults afterwards shows the update
    // really changed the export.
    auto expected = PDFViewerShortcutHelpRenderer::image(f.store->configuration());
    QVERIFY(expected);
    expected->setDevicePixelRatio(1);
    QCOMPARE(copied.convertToFormat(QImage::Format_ARGB32), expected->convertToFormat(QImage::Format_ARGB32));
    auto defaults = PDFViewerShortcutHelpRenderer::image(PDFViewerShortcutConfiguration());
    defaults->setDevicePixelRatio(1);
    QVERIFY(copied.convertToFormat(QImage::Format_ARGB32) !=
            defaults->convertToFormat(QImage::Format_ARGB32));
}

void TestHelpWindow::escapeCloses() {
    Fixture f;
    f.popover->show();
    // The window must be active so that the key click below reaches the focused button.
    f.popover->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f.popover.get()));
    // Focus sits on a child button to show that Escape still reaches the popover's dismissal from
    // there.
    f.button("pdf-help-copy-image")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(f.dismissCalls, 1);
}

QTEST_MAIN(TestHelpWindow)
#include "tst_help_window.moc"
