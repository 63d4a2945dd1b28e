/*
 * Tests PDFApplication end to end through Shell, which records panels, messages and termination
 * instead of showing them or quitting. The tests cover how files are routed to new, idle or
 * existing readers, window cascading, the single preference and shortcut store, the settings link
 * and window, the menu bar and its keys in reader, help and presentation windows, and closing and
 * quitting. init writes three fixture PDFs into a fresh TestEnvironment before each test, and
 * cleanup removes it; every test builds its own Shell.
 */
#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "app/ApplicationUpdater.h"
#include "app/OpenRequest.h"
#include "app/PDFApplication.h"
#include "app/QtTranslations.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/WindowFrameAutosave.h"
#include "platform/pdf/PdfEngine.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QTranslator>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {
// The bundle identifier every Shell passes by default; the preference suite name is derived from
// it, as checked in the first test.
const QString bundle = QStringLiteral("org.example.hotkey");

// A shell whose dialogs are recorded instead of shown.
struct Shell {
    PdfEngine engine; // first: shut down after the application
    // Returned by the open panel; an empty list behaves as a dismissed panel.
    QList<QUrl> panelAnswer;
    // One entry per panel opening, holding the start folder the application asked for.
    QStringList panelStartFolders;
    QStringList errors;
    QStringList information;
    // Counts terminate requests, so a test can trigger quit and keep running.
    int terminations = 0;
    std::unique_ptr<PDFApplication> app;

    // Tests pass openPreferences to count how often preferences are opened or to make opening
    // fail.
    explicit Shell(const QString& bundleIdentifier = bundle,
                   std::function<std::shared_ptr<PreferenceSuite>(const QString&)> openPreferences = {}) {
        PDFApplication::Services services;
        services.openPreferences = std::move(openPreferences);
        // The callbacks capture this, so a Shell must stay where it was built while the
        // application is alive.
        services.openPanel = [this](QWidget*, const QString& startFolder) {
            panelStartFolders.append(startFolder);
            return panelAnswer;
        };
        services.presentError = [this](QWidget*, const QString& message) { errors.append(message); };
        services.presentInformation = [this](QWidget*, const QString& message) {
            information.append(message);
        };
        services.terminate = [this] { ++terminations; };
        app = std::make_unique<PDFApplication>(engine, bundleIdentifier, QStringLiteral("0.1.0"), services);
        // Called here so every test starts from an application that has finished launching.
        app->applicationWillFinishLaunching();
    }
    PDFApplication* operator->() const { return app.get(); }
    // Each entry of readers() pairs a window (first) with its facade (second).
    FolvixPDFFeatureFacade& reader(int i) const { return *app->readers().at(size_t(i)).second; }
    PlatformWindow* window(int i) const { return app->readers().at(size_t(i)).first; }
    int count() const { return int(app->readers().size()); }
};

QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// Parses words as command-line arguments, resolving relative paths against "/".
QList<OpenRequestItem> words(const QStringList& list) {
    return OpenRequest::parseArguments(list, QStringLiteral("/"));
}
} // namespace

class TestPDFApplication : public QObject {
    Q_OBJECT
private:
    // Recreated in init, so no test sees another's files.
    std::unique_ptr<TestEnvironment> env;
    QString a, b, c;

private slots:
    void init() {
        env = std::make_unique<TestEnvironment>();
        a = env->filePath(QStringLiteral("a.pdf"));
        b = env->filePath(QStringLiteral("b.pdf"));
        c = env->filePath(QStringLiteral("c.pdf"));
        // a has two pages, b and c one page each.
        QVERIFY(PdfFixtures::writeTextPages(a, 2));
        QVERIFY(PdfFixtures::writeTextPages(b, 1));
        QVERIFY(PdfFixtures::writeTextPages(c, 1));
    }
    void cleanup() { env.reset(); }

    void launchWithoutDocumentsShowsOneEmptyReader() {
        Shell shell;
        QCOMPARE(shell->storageNamespace().preferencesSuiteName(), bundle + ".feature.folvix-pdf");
        QVERIFY(shell->updater() && shell->updater()->isStarted());
        // An untitled launch creates one empty reader, and a reopen request while one exists adds
        // none.
        shell->applicationOpenUntitledFile();
        QCOMPARE(shell.count(), 1);
        QCOMPARE(shell.window(0)->windowTitle(), QStringLiteral("PDF 浏览器"));
        QVERIFY(shell.window(0)->isVisible());
        QVERIFY(!shell.reader(0).hasOpenDocument());
        QCOMPARE(shell.reader(0).configuration().channel(), FolvixPDFReleaseChannel::stable);
        // The version comes from the string given to PDFApplication in Shell; no build is set.
        QCOMPARE(shell.reader(0).configuration().version(), std::optional<QString>("0.1.0"));
        QCOMPARE(shell.reader(0).configuration().build(), std::nullopt);
        shell->applicationShouldHandleReopen();
        QCOMPARE(shell.count(), 1);
    }

    void everyReaderWindowCarriesTheMenu() {
        Shell shell;
        shell->present();
        auto* bar = qobject_cast<QMenuBar*>(shell.window(0)->menuWidget());
        QVERIFY(bar);
        QStringList lines;
        for (QAction* menuAction : bar->actions()) {
            lines << menuAction->text();
            for (QAction* item : menuAction->menu()->actions())
                lines << (item->isSeparator() ? QStringLiteral("  ---")
                                              : "  " + item->text() + " " + item->shortcut().toString());
        }
        // Expected entries: each menu title, then its items indented as text, a space and the
        // shortcut. Items without a key keep the trailing space.
        const QStringList expected{
            "PDF 浏览器",    "  检查更新… ",   "  阅读快捷键… Ctrl+,", "  ---", "  退出 PDF 浏览器 Ctrl+Q",
            "文件",          "  打开… Ctrl+O", "  最近打开 ",           "  关闭窗口 Ctrl+W",    "  ---", "  打印… Ctrl+P",
            "  与另一版本对比… ",
            "编辑",          "  复制 Ctrl+C",  "  粘贴 Ctrl+V",        "  全选 Ctrl+A",
            "  ---",         "  查找下一个 F3", "  查找上一个 Shift+F3",
            "视图",          "  重新载入 Ctrl+R", "  与重新载入前对比 ", "  ---", "  图层 ",
            "  细线加粗显示 ", "  返回 ",         "  打开时先显示上次的画面 ",
            "测量",          "  距离 Ctrl+Shift+D", "  折线长度 ", "  面积 ", "  ---", "  校准比例… ", "  清除测量 "};
        QCOMPARE(lines, expected);

        // Returns the first action in any menu whose text matches exactly, or nullptr if none
        // does.
        const auto item = [&](const QString& text) -> QAction* {
            for (QAction* menuAction : bar->actions())
                for (QAction* action : menuAction->menu()->actions())
                    if (action->text() == text)
                        return action;
            return nullptr;
        };
        item("退出 PDF 浏览器")->trigger();
        QCOMPARE(shell.terminations, 1);
        // Shell configures no update feed, so the check's result arrives through
        // presentInformation with the not-configured text.
        item("检查更新…")->trigger();
        QTRY_COMPARE(shell.information, QStringList{"未配置更新源，无法检查更新。"});
        item("阅读快捷键…")->trigger();
        QVERIFY(shell->settingsWindow());
        // Set before triggering, so the panel returns file a.
        shell.panelAnswer = {fileUrl(a)};
        item("打开…")->trigger();
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        item("关闭窗口")->trigger();
        // Closing the window removes its reader at once, not after an event loop turn.
        QCOMPARE(shell.count(), 0);
    }

    void sameFileTwiceStaysInOneReader() {
        Shell shell;
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        // The reader is not loading again, so the repeated request did not start a second opening.
        QVERIFY(!shell.reader(0).model().isOpening()); // no second opening
        shell.panelAnswer = {fileUrl(a)};
        shell->openFile();
        QCOMPARE(shell.count(), 1);
        QVERIFY(!shell.reader(0).model().isOpening());
    }

    // The same file asked for twice while it is still loading: one window, one
    // opening (documentURL is set only once loading ends).
    void sameFileTwiceWhileItLoads_data() {
        QTest::addColumn<bool>("throughPanel");
        QTest::newRow("desktop") << false;
        QTest::newRow("open panel") << true;
    }
    void sameFileTwiceWhileItLoads() {
        QFETCH(bool, throughPanel);
        Shell shell;
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        QVERIFY(shell.reader(0).model().isOpening());
        // An unchanged generation after the second request proves no new opening was started while
        // a was still loading.
        const qint64 generation = shell.reader(0).model().openGeneration();
        if (throughPanel) {
            shell.panelAnswer = {fileUrl(a)};
            shell->openFile();
        } else {
            shell->open(words({a}));
        }
        QCOMPARE(shell.count(), 1);
        QCOMPARE(shell.reader(0).model().openGeneration(), generation);
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
    }

    // One preference store for the whole application: every reader, the
    // settings window and the updater use the instance opened first.
    void oneStoreServesEveryReader() {
        int opened = 0;
        // Counts every call to open preferences; one call for two readers and the settings window
        // shows they share the first store.
        Shell shell(bundle, [&opened](const QString& suite) {
            ++opened;
            return PreferenceSuite::open(suite);
        });
        shell->open(words({a, b}));
        shell->showSettings();
        QCOMPARE(shell.count(), 2);
        QCOMPARE(opened, 1);
    }

    // The first window of a run takes the saved frame; later ones cascade from
    // the frontmost reader by the title-bar height.
    void newReadersCascadeFromTheFrontmost() {
        const QString suite = bundle + ".feature.folvix-pdf";
        const QRect saved(40, 30, 1000, 700);
        // Written when the temporary store goes.
        PreferenceSuite::open(suite)->setData(suite + ".main-window", WindowFrameAutosave::encode(saved));
        Shell shell;
        shell->open(words({a}));
        QTRY_COMPARE(shell.window(0)->geometry(), saved);
        shell->open(words({b}));
        QCOMPARE(shell.count(), 2);
        // Example: with a 28-pixel title bar, windows start at (40, 30), then (68, 58), then (96,
        // 86), all 1000 × 700.
        const int step = PlatformWindow::titleBarHeight(*shell.window(0));
        QVERIFY(step > 0);
        QCOMPARE(shell.window(1)->geometry().topLeft(), saved.topLeft() + QPoint(step, step));
        QCOMPARE(shell.window(1)->geometry().size(), saved.size());
        shell->open(words({c}));
        QCOMPARE(shell.window(2)->geometry().topLeft(), saved.topLeft() + QPoint(2 * step, 2 * step));
    }

    // The help window carries the menu: Ctrl+W closes it, Ctrl+Q quits.
    void helpWindowHasTheMenu() {
        Shell shell;
        shell->present();
        shell.reader(0).showHelpWindow();
        PlatformWindow* help = shell.reader(0).helpWindow();
        QVERIFY(help);
        QVERIFY(qobject_cast<QMenuBar*>(help->menuWidget()));
        QVERIFY(QTest::qWaitForWindowExposed(help));
        // The window takes its content's size below the menu: the buttons are whole.
        for (const char* name : {"pdf-help-open-shortcut-manager", "pdf-help-copy-image", "pdf-help-close"}) {
            const auto* button = help->findChild<QWidget*>(QLatin1String(name));
            QVERIFY(button);
            const QRect inWindow(button->mapTo(help, QPoint(0, 0)), button->size());
            QVERIFY2(help->rect().contains(inWindow), name);
        }
        QCOMPARE(help->centralWidget()->size(), QSize(720, 535));
        help->activateWindow();
        QTRY_VERIFY(help->isActiveWindow());
        // Ctrl+Q in the help window calls terminate, while Ctrl+W hides only the help window.
        QTest::keyClick(help, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(shell.terminations, 1);
        QTest::keyClick(help, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY(!help->isVisible());
        QCOMPARE(shell.count(), 1); // the reader stays
    }

    // A later launch with only links the application does not know brings it
    // to the front and opens nothing; one without any words still reopens.
    void launchWithOnlyUnknownLinksOnlyActivates() {
        const QList<OpenRequestItem> unknown =
            OpenRequest::parseLaunch({QStringLiteral("zavko-pdf://other"), QStringLiteral("https://x.org/")},
                                     QStringLiteral("/"));
        // Links that are all unknown reduce to a single activate item, which survives an
        // encode/decode round trip; an empty launch yields no items.
        QCOMPARE(unknown, QList<OpenRequestItem>{OpenRequestItem::activate()});
        QCOMPARE(OpenRequest::decode(OpenRequest::encode(unknown)), std::optional(unknown));
        QCOMPARE(OpenRequest::parseLaunch({}, QStringLiteral("/")), QList<OpenRequestItem>{});

        Shell shell;
        shell->showSettings(); // a window, but no reader
        // With no reader, even with the settings window open, activation creates no reader.
        shell->open(unknown);
        QCOMPARE(shell.count(), 0);
        shell->present();
        QCOMPARE(shell.count(), 1);
        shell.window(0)->showMinimized();
        // With a reader present, activation restores the minimized window.
        shell->open(unknown);
        QCOMPARE(shell.count(), 1);
        QTRY_VERIFY(!shell.window(0)->isMinimized());
    }

    // Presenting hides the window's menu bar with the toolbar and brings it
    // back on leaving; the menu's keys keep working meanwhile.
    void presentationHidesTheMenuBarButKeepsItsKeys() {
        Shell shell;
        shell->open(words({a}));
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        PlatformWindow* window = shell.window(0);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        QWidget* bar = window->menuWidget();
        QVERIFY(bar && bar->isVisible());
        shell.reader(0).model().enterPresentationMode(false);
        QTRY_VERIFY(!bar->isVisible());
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(shell.terminations, 1);
        // An empty answer lets Ctrl+O open the panel without loading anything.
        shell.panelAnswer = {};
        QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
        // One panel opening shows the key still reached the open action while the bar was hidden.
        QCOMPARE(shell.panelStartFolders.size(), 1);
        shell.reader(0).model().exitPresentationMode(false);
        QTRY_VERIFY(bar->isVisible());
        shell.reader(0).model().enterPresentationMode(false);
        QTRY_VERIFY(!bar->isVisible());
        // Ctrl+W still closes the reader during presentation.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(shell.count(), 0);
    }

    // The open panel starts in the folder of the document in front; without
    // one it is left to start where it was last used.
    void openPanelStartsInTheShownDocumentsFolder() {
        Shell shell;
        shell->present();
        shell->openFile();
        shell->open(words({a}));
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        shell->openFile();
        // The first panel had no document to start from and got an empty folder; the second got
        // the folder holding a.
        QCOMPARE(shell.panelStartFolders, (QStringList{QString(), env->path()}));
    }

    // Qt's own texts (file dialog, message-box buttons) in Simplified Chinese.
    void qtTextsAreInChinese() {
        // Installs the Qt translations into the running application; they are removed and deleted
        // at the end so they do not stay installed for the tests that follow.
        QVERIFY(QtTranslations::install(*QCoreApplication::instance()));
        const QString lookIn = QCoreApplication::translate("QFileDialog", "Look in:");
        QVERIFY2(lookIn != QLatin1String("Look in:"), qPrintable(lookIn));
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // Mnemonic markers are removed before comparing the button texts.
        QCOMPARE(box.button(QDialogButtonBox::Ok)->text().remove(u'&'), QStringLiteral("确定"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }

    void differentFileGoesToAnIdleReaderOrANewWindow() {
        Shell shell;
        shell->present();
        shell->open(words({a})); // the only reader is empty: a opens there
        QCOMPARE(shell.count(), 1);
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
        shell->open(words({b})); // the only reader shows a: a second window
        QCOMPARE(shell.count(), 2);
        QVERIFY(shell.window(0) != shell.window(1));
        QTRY_COMPARE(shell.reader(1).documentURL(), fileUrl(b));
        QCOMPARE(shell.reader(0).documentURL(), fileUrl(a));
    }

    void busyReaderIsNotReused() {
        Shell shell;
        // a is still opening when b is handled, so b gets a new window instead of the busy reader.
        shell->open(words({a, b})); // a is still opening when b arrives
        QCOMPARE(shell.count(), 2);
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
        QTRY_COMPARE(shell.reader(1).documentURL(), fileUrl(b));
    }

    void threeFilesFromThePanelInOrder() {
        Shell shell;
        shell->present();
        // A QPointer shows that the empty window survives and receives a, the first file.
        QPointer<PlatformWindow> empty = shell.window(0);
        shell.panelAnswer = {fileUrl(a), fileUrl(b), fileUrl(c)};
        shell->openFile();
        QCOMPARE(shell.count(), 3);
        QCOMPARE(shell.window(0), empty.data());
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
        QTRY_COMPARE(shell.reader(1).documentURL(), fileUrl(b));
        QTRY_COMPARE(shell.reader(2).documentURL(), fileUrl(c));
        shell.panelAnswer = {};
        // An empty answer means the panel was dismissed: no reader is added.
        shell->openFile(); // dismissed: nothing
        QCOMPARE(shell.count(), 3);
    }

    void allReadersShareOneShortcutStore() {
        Shell shell;
        shell->open(words({a, b}));
        QCOMPARE(shell.count(), 2);
        QCOMPARE(&shell.reader(0).shortcutStore(), &shell.reader(1).shortcutStore());
        shell->showSettings();
        // The settings window uses the first reader.
        QCOMPARE(shell->settingsReader(), &shell.reader(0));
    }

    void settingsLinkWithoutReaders() {
        Shell shell;
        // With no reader, the settings link builds a settings reader that has no viewer window.
        shell->open(words({"zavko-pdf://settings"}));
        QCOMPARE(shell.count(), 0);
        PlatformWindow* settings = shell->settingsWindow();
        QVERIFY(settings);
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->windowTitle(), QStringLiteral("PDF 阅读快捷键"));
        // The hosted view fixes its size at 620 × 720 and the window takes it.
        QCOMPARE(settings->centralWidget()->size(), QSize(620, 720));
        QCOMPARE(settings->width(), 620);
        // The settings window has no minimize button.
        QVERIFY(!(settings->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(shell->settingsReader());
        QVERIFY(!shell->settingsReader()->mainWindow()); // a reader without a viewer window
        shell->open(words({"zavko-pdf://settings"}));
        // A second settings link reuses the same window.
        QCOMPARE(shell->settingsWindow(), settings);
        // Later readers share the settings reader's store.
        shell->present();
        QCOMPARE(&shell.reader(0).shortcutStore(), &shell->settingsReader()->shortcutStore());
    }

    void settingsLinkWithAReaderUsesIt() {
        Shell shell;
        shell->present();
        shell->open(words({"zavko-pdf://settings"}));
        QCOMPARE(shell->settingsReader(), &shell.reader(0));
        QCOMPARE(shell.count(), 1);
    }

    void closedSettingsWindowIsBuiltAgain() {
        Shell shell;
        shell->showSettings();
        QPointer<PlatformWindow> first = shell->settingsWindow();
        // Closing the settings window releases both the window and its reader.
        QVERIFY(first->close());
        QVERIFY(!shell->settingsWindow());
        QVERIFY(!shell->settingsReader());
        shell->showSettings();
        QVERIFY(shell->settingsWindow());
        QVERIFY(shell->settingsWindow() != first.data());
        // Deletion happens after the close handling, so the test polls until the QPointer is
        // cleared.
        QTRY_VERIFY(!first); // the closed one is released after its close handling
    }

    void otherLinksChangeNothing() {
        Shell shell;
        shell->present();
        // None of these words opens anything. The upper-case scheme is not taken as the settings
        // link, so link matching is case-sensitive here.
        shell->open(words({"zavko-pdf://other", "https://example.com/a.pdf", "ZAVKO-PDF://settings"}));
        QCOMPARE(shell.count(), 1);
        QVERIFY(!shell->settingsWindow());
        QVERIFY(!shell.reader(0).isOpeningOrDisplayingDocument());
    }

    void closingAReaderWindowClosesItsDocument() {
        Shell shell;
        shell->open(words({a}));
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        QPointer<FolvixPDFFeatureFacade> facade = &shell.reader(0);
        QVERIFY(shell.window(0)->close());
        QCOMPARE(shell.count(), 0);
        // The facade still exists right after the close, but its document is already closed.
        QVERIFY(!facade->hasOpenDocument());
        QTRY_VERIFY(!facade); // released after the close handling
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
    }

    void helpWindowSettingsRequestOpensTheSettingsWindow() {
        Shell shell;
        shell->present();
        shell.reader(0).showHelpWindow();
        auto* button =
            shell.reader(0).helpWindow()->findChild<QPushButton*>("pdf-help-open-shortcut-manager");
        QVERIFY(button);
        button->click();
        QVERIFY(shell->settingsWindow());
    }

    void quittingClosesEveryDocument() {
        Shell shell;
        shell->open(words({a, b}));
        QTRY_VERIFY(shell.reader(0).hasOpenDocument() && shell.reader(1).hasOpenDocument());
        // applicationWillTerminate closes every document before it returns, with no event loop
        // turn needed.
        shell->applicationWillTerminate();
        QVERIFY(!shell.reader(0).hasOpenDocument());
        QVERIFY(!shell.reader(1).hasOpenDocument());
    }

    void unopenablePreferencesCreateNoReader() {
        // Preference opening returns null, so neither the file nor the settings link gets a reader
        // or window, and each request presents the same error once.
        Shell shell(bundle, [](const QString&) { return std::shared_ptr<PreferenceSuite>(); });
        shell->open(words({a, "zavko-pdf://settings"}));
        QCOMPARE(shell.count(), 0);
        QVERIFY(!shell->settingsWindow());
        QCOMPARE(shell.errors, QStringList(2, QStringLiteral("未能打开文件，因为您没有查看它的权限。")));
    }

    void invalidConfigurationIsPresented() {
        // A bundle identifier of spaces is rejected: present shows the configuration error and
        // creates no reader.
        Shell shell(QStringLiteral("  "));
        shell->present();
        QCOMPARE(shell.count(), 0);
        QCOMPARE(shell.errors,
                 QStringList{QStringLiteral("PDF 浏览器需要宿主提供开发版或稳定版的 Bundle ID。")});
    }
};

QTEST_MAIN(TestPDFApplication)
#include "tst_pdf_application.moc"
