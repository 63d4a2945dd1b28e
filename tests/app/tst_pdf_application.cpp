#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "app/ApplicationUpdater.h"
#include "app/OpenRequest.h"
#include "app/PDFApplication.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {
const QString bundle = QStringLiteral("org.example.hotkey");

// A shell whose dialogs are recorded instead of shown.
struct Shell {
    QList<QUrl> panelAnswer;
    QStringList errors;
    QStringList information;
    int terminations = 0;
    std::unique_ptr<PDFApplication> app;

    explicit Shell(const QString& bundleIdentifier = bundle,
                   std::function<std::shared_ptr<PreferenceSuite>(const QString&)> openPreferences = {}) {
        PDFApplication::Services services;
        services.openPreferences = std::move(openPreferences);
        services.openPanel = [this](QWidget*) { return panelAnswer; };
        services.presentError = [this](QWidget*, const QString& message) { errors.append(message); };
        services.presentInformation = [this](QWidget*, const QString& message) {
            information.append(message);
        };
        services.terminate = [this] { ++terminations; };
        app = std::make_unique<PDFApplication>(bundleIdentifier, QStringLiteral("0.1.0"), services);
        app->applicationWillFinishLaunching();
    }
    PDFApplication* operator->() const { return app.get(); }
    FolvixPDFFeatureFacade& reader(int i) const { return *app->readers().at(size_t(i)).second; }
    PlatformWindow* window(int i) const { return app->readers().at(size_t(i)).first; }
    int count() const { return int(app->readers().size()); }
};

QUrl fileUrl(const QString& path) {
    return QUrl::fromLocalFile(path);
}

QList<OpenRequestItem> words(const QStringList& list) {
    return OpenRequest::parseArguments(list, QStringLiteral("/"));
}
} // namespace

class TestPDFApplication : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnvironment> env;
    QString a, b, c;

private slots:
    void init() {
        env = std::make_unique<TestEnvironment>();
        a = env->filePath(QStringLiteral("a.pdf"));
        b = env->filePath(QStringLiteral("b.pdf"));
        c = env->filePath(QStringLiteral("c.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(a, 2));
        QVERIFY(PdfFixtures::writeTextPages(b, 1));
        QVERIFY(PdfFixtures::writeTextPages(c, 1));
    }
    void cleanup() { env.reset(); }

    void launchWithoutDocumentsShowsOneEmptyReader() {
        Shell shell;
        QCOMPARE(shell->storageNamespace().preferencesSuiteName(), bundle + ".feature.folvix-pdf");
        QVERIFY(shell->updater() && shell->updater()->isStarted());
        shell->applicationOpenUntitledFile();
        QCOMPARE(shell.count(), 1);
        QCOMPARE(shell.window(0)->windowTitle(), QStringLiteral("PDF 浏览器"));
        QVERIFY(shell.window(0)->isVisible());
        QVERIFY(!shell.reader(0).hasOpenDocument());
        QCOMPARE(shell.reader(0).configuration().channel(), FolvixPDFReleaseChannel::stable);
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
        const QStringList expected{
            "PDF 浏览器",    "  检查更新… ",   "  阅读快捷键… Ctrl+,", "  ---", "  退出 PDF 浏览器 Ctrl+Q",
            "文件",          "  打开… Ctrl+O", "  关闭窗口 Ctrl+W",    "  ---", "  打印… Ctrl+P",
            "编辑",          "  复制 Ctrl+C",  "  粘贴 Ctrl+V",        "  全选 Ctrl+A",
            "视图",          "  重新载入 Ctrl+R", "  ---",              "  图层 ",
            "  细线加粗显示 ", "  返回 "};
        QCOMPARE(lines, expected);

        const auto item = [&](const QString& text) -> QAction* {
            for (QAction* menuAction : bar->actions())
                for (QAction* action : menuAction->menu()->actions())
                    if (action->text() == text)
                        return action;
            return nullptr;
        };
        item("退出 PDF 浏览器")->trigger();
        QCOMPARE(shell.terminations, 1);
        item("检查更新…")->trigger();
        QTRY_COMPARE(shell.information, QStringList{"未配置更新源，无法检查更新。"});
        item("阅读快捷键…")->trigger();
        QVERIFY(shell->settingsWindow());
        shell.panelAnswer = {fileUrl(a)};
        item("打开…")->trigger();
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        item("关闭窗口")->trigger();
        QCOMPARE(shell.count(), 0);
    }

    void sameFileTwiceStaysInOneReader() {
        Shell shell;
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        QTRY_VERIFY(shell.reader(0).hasOpenDocument());
        shell->open(words({a}));
        QCOMPARE(shell.count(), 1);
        QVERIFY(!shell.reader(0).model().isOpening()); // no second opening
        shell.panelAnswer = {fileUrl(a)};
        shell->openFile();
        QCOMPARE(shell.count(), 1);
        QVERIFY(!shell.reader(0).model().isOpening());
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
        shell->open(words({a, b})); // a is still opening when b arrives
        QCOMPARE(shell.count(), 2);
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
        QTRY_COMPARE(shell.reader(1).documentURL(), fileUrl(b));
    }

    void threeFilesFromThePanelInOrder() {
        Shell shell;
        shell->present();
        QPointer<PlatformWindow> empty = shell.window(0);
        shell.panelAnswer = {fileUrl(a), fileUrl(b), fileUrl(c)};
        shell->openFile();
        QCOMPARE(shell.count(), 3);
        QCOMPARE(shell.window(0), empty.data());
        QTRY_COMPARE(shell.reader(0).documentURL(), fileUrl(a));
        QTRY_COMPARE(shell.reader(1).documentURL(), fileUrl(b));
        QTRY_COMPARE(shell.reader(2).documentURL(), fileUrl(c));
        shell.panelAnswer = {};
        shell->openFile(); // dismissed: nothing
        QCOMPARE(shell.count(), 3);
    }

    void allReadersShareOneShortcutStore() {
        Shell shell;
        shell->open(words({a, b}));
        QCOMPARE(shell.count(), 2);
        QCOMPARE(&shell.reader(0).shortcutStore(), &shell.reader(1).shortcutStore());
        shell->showSettings();
        QCOMPARE(shell->settingsReader(), &shell.reader(0));
    }

    void settingsLinkWithoutReaders() {
        Shell shell;
        shell->open(words({"zavko-pdf://settings"}));
        QCOMPARE(shell.count(), 0);
        PlatformWindow* settings = shell->settingsWindow();
        QVERIFY(settings);
        QVERIFY(settings->isVisible());
        QCOMPARE(settings->windowTitle(), QStringLiteral("PDF 阅读快捷键"));
        // The hosted view fixes its size at 620 × 720 and the window takes it.
        QCOMPARE(settings->centralWidget()->size(), QSize(620, 720));
        QCOMPARE(settings->width(), 620);
        QVERIFY(!(settings->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(shell->settingsReader());
        QVERIFY(!shell->settingsReader()->mainWindow()); // a reader without a viewer window
        shell->open(words({"zavko-pdf://settings"}));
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
        QVERIFY(first->close());
        QVERIFY(!shell->settingsWindow());
        QVERIFY(!shell->settingsReader());
        shell->showSettings();
        QVERIFY(shell->settingsWindow());
        QVERIFY(shell->settingsWindow() != first.data());
        QTRY_VERIFY(!first); // the closed one is released after its close handling
    }

    void otherLinksChangeNothing() {
        Shell shell;
        shell->present();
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
        shell->applicationWillTerminate();
        QVERIFY(!shell.reader(0).hasOpenDocument());
        QVERIFY(!shell.reader(1).hasOpenDocument());
    }

    void unopenablePreferencesCreateNoReader() {
        Shell shell(bundle, [](const QString&) { return std::shared_ptr<PreferenceSuite>(); });
        shell->open(words({a, "zavko-pdf://settings"}));
        QCOMPARE(shell.count(), 0);
        QVERIFY(!shell->settingsWindow());
        QCOMPARE(shell.errors, QStringList(2, QStringLiteral("未能打开文件，因为您没有查看它的权限。")));
    }

    void invalidConfigurationIsPresented() {
        Shell shell(QStringLiteral("  "));
        shell->present();
        QCOMPARE(shell.count(), 0);
        QCOMPARE(shell.errors,
                 QStringList{QStringLiteral("PDF 浏览器需要宿主提供开发版或稳定版的 Bundle ID。")});
    }
};

QTEST_MAIN(TestPDFApplication)
#include "tst_pdf_application.moc"
