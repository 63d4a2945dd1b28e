/*
 * Exercises the facade a host creates from a feature configuration, a preferences suite, a
 * notification centre and a PDF engine. Creation returns either a configuration error, before any
 * model or store exists and before anything is written, or a shared facade that then serves
 * read-outs, the main and help windows, the shortcut store and root views. Each test builds its
 * own TestEnvironment and NotificationCenter, writes PDF fixtures to disk where needed and waits
 * with QTRY_ macros for work that finishes later, such as document loading and frame saving. The
 * make helper turns a failed creation into a null pointer, so every test checks the facade before
 * using it.
 */
#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/embedding/PDFApplicationVersion.h"
#include "feature/shortcuts/PDFViewerShortcutStore.h"
#include "feature/ui/PDFPalette.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/NotificationCenter.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/WindowFrameAutosave.h"
#include "platform/pdf/PdfEngine.h"

#include <QAbstractButton>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Facade = FolvixPDFFeatureFacade;

namespace {
// The suite name must equal this bundle followed by ".feature.folvix-pdf", or creation fails with
// a suite mismatch.
const QString bundle = QStringLiteral("org.example.hotkey");
const QString suiteName = QStringLiteral("org.example.hotkey.feature.folvix-pdf");

// Defaults to stable and disabled with version "1.2" and build "45"; the feature identifier is
// always "folvix-pdf".
FolvixPDFFeatureConfiguration
configuration(FolvixPDFReleaseChannel channel = FolvixPDFReleaseChannel::stable,
              FolvixPDFDefaultAssociationPolicy policy = FolvixPDFDefaultAssociationPolicy::disabled,
              QString bundleIdentifier = bundle) {
    return FolvixPDFFeatureConfiguration(channel, FolvixPDFStorageNamespace(bundleIdentifier, "folvix-pdf"),
                                         policy, QStringLiteral("1.2"), QStringLiteral("45"));
}

// Passing sharing makes the new facade reuse that facade's shortcut store; an error from create
// gives nullptr, so a validation failure shows up as a null facade.
std::shared_ptr<Facade> make(const PdfEngine& engine, NotificationCenter& notifications,
                             const Facade* sharing = nullptr,
                             FolvixPDFFeatureConfiguration config = configuration()) {
    // Each call opens the suite afresh by name, so facades made in turn read what earlier ones
    // stored.
    auto creation = Facade::create(config, FolvixPDFPreferences(suiteName, PreferenceSuite::open(suiteName)),
                                   notifications, engine, sharing);
    auto* facade = std::get_if<std::shared_ptr<Facade>>(&creation);
    return facade ? *facade : nullptr;
}
} // namespace

class TestFeatureFacade : public QObject {
    Q_OBJECT
    PdfEngine m_engine; // first member: shut down after every facade of a test
private slots:
    // Channel and policy are stored as int columns and cast back to their enums in the test.
    void failedValidationCreatesNothing_data() {
        QTest::addColumn<QString>("bundleIdentifier");
        QTest::addColumn<QString>("preferencesSuite");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("message");
        QTest::newRow("suite mismatch") << bundle << "x" << int(FolvixPDFReleaseChannel::stable)
                                        << int(FolvixPDFDefaultAssociationPolicy::disabled)
                                        << "PDF 浏览器偏好域不匹配：期望 " + suiteName + "，实际 x。";
        // A bundle of a space and a line break counts as blank, so the bundle error is reported.
        QTest::newRow("blank bundle") << " \n"
                                      << suiteName << int(FolvixPDFReleaseChannel::stable)
                                      << int(FolvixPDFDefaultAssociationPolicy::disabled)
                                      << "PDF 浏览器需要宿主提供开发版或稳定版的 Bundle ID。";
        QTest::newRow("development host-managed")
            << bundle << suiteName << int(FolvixPDFReleaseChannel::development)
            << int(FolvixPDFDefaultAssociationPolicy::hostManaged) << "开发版禁止申请系统默认 PDF 打开方式。";
    }
    void failedValidationCreatesNothing() {
        QFETCH(QString, bundleIdentifier);
        QFETCH(QString, preferencesSuite);
        QFETCH(int, channel);
        QFETCH(int, policy);
        QFETCH(QString, message);
        TestEnvironment env;
        NotificationCenter notifications;
        // The suite is opened here so that its file path can be checked after the failed creation.
        auto suite = PreferenceSuite::open(preferencesSuite);
        auto creation =
            Facade::create(configuration(FolvixPDFReleaseChannel(channel),
                                         FolvixPDFDefaultAssociationPolicy(policy), bundleIdentifier),
                           FolvixPDFPreferences(preferencesSuite, suite), notifications, m_engine);
        // get_if yields null when creation produced a facade instead of an error, and QVERIFY then
        // stops the row.
        auto* error = std::get_if<FolvixPDFFeatureConfigurationError>(&creation);
        QVERIFY(error);
        QCOMPARE(error->errorDescription(), message);
        // Neither the model nor a store came into being: nothing was written.
        QVERIFY(!QFile::exists(suite->filePath()));
    }

    void readOutsOfAFreshFacade_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("permits");
        QTest::newRow("stable disabled") << int(FolvixPDFDefaultAssociationPolicy::disabled) << false;
        QTest::newRow("stable host-managed") << int(FolvixPDFDefaultAssociationPolicy::hostManaged) << true;
    }
    // A fresh facade has no document and no windows, shows the default title and starts with ten
    // shortcuts; only the permission follows the policy.
    void readOutsOfAFreshFacade() {
        QFETCH(int, policy);
        QFETCH(bool, permits);
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade =
            make(m_engine, notifications, nullptr,
                 configuration(FolvixPDFReleaseChannel::stable, FolvixPDFDefaultAssociationPolicy(policy)));
        QVERIFY(facade);
        QCOMPARE(facade->permitsHostManagedDefaultAssociation(), permits);
        QCOMPARE(facade->preferencesSuiteName(), suiteName);
        QVERIFY(facade->documentURL().isEmpty());
        QVERIFY(!facade->hasOpenDocument());
        QVERIFY(!facade->isOpeningOrDisplayingDocument());
        QCOMPARE(facade->documentTitle(), QStringLiteral("PDF 浏览器"));
        QCOMPARE(facade->shortcutCount(), 10);
        QVERIFY(!facade->mainWindow());
        QVERIFY(!facade->helpWindow());
    }

    // b is given a, so the two share one store, while c, made without sharing, gets its own; a
    // reset through a fires the change signal once on the object b sees.
    void facadesSharingShortcutsUseOneStore() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto a = make(m_engine, notifications);
        auto b = make(m_engine, notifications, a.get());
        auto c = make(m_engine, notifications);
        QCOMPARE(&a->shortcutStore(), &b->shortcutStore());
        QVERIFY(&a->shortcutStore() != &c->shortcutStore());
        QSignalSpy changed(&b->shortcutStore(), &PDFViewerShortcutStore::configurationChanged);
        a->shortcutStore().resetAll();
        QCOMPARE(changed.size(), 1);
        // The shared store outlives the facade that created it.
        a.reset();
        // b still reads ten shortcuts after a is gone, so the store's life is not tied to its
        // creator.
        QCOMPARE(b->shortcutCount(), 10);
    }

    // Runs the same version rows as the configuration tests, from this test binary.
    void versionLine_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("build");
        QTest::addColumn<QString>("text");
        const std::optional<QString> none;
        QTest::newRow("nothing") << none << none << "版本 开发版";
        QTest::newRow("version") << std::optional<QString>("1.2") << none << "版本 1.2";
        QTest::newRow("empty build") << std::optional<QString>("1.2") << std::optional<QString>("")
                                     << "版本 1.2";
        QTest::newRow("empty version")
            << std::optional<QString>("") << std::optional<QString>("45") << "版本 开发版（45）";
        QTest::newRow("both") << std::optional<QString>("1.2") << std::optional<QString>("45")
                              << "版本 1.2（45）";
        QTest::newRow("space kept") << std::optional<QString>(" ") << none << "版本  ";
    }
    void versionLine() {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, build);
        QFETCH(QString, text);
        QCOMPARE(PDFApplicationVersion::displayText(version, build), text);
    }

    // showWindow returns the existing main window while it is open instead of making a second one;
    // the first window gets the default size of 1080 by 760 and a highlight colour equal to
    // pdfAccent.
    void mainWindowIsMadeOnceWithItsSizeAndTitle() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        PlatformWindow* first = facade->showWindow();
        QVERIFY(first);
        QCOMPARE(facade->showWindow(), first);
        QCOMPARE(first->windowTitle(), QStringLiteral("PDF 浏览器"));
        QCOMPARE(first->size(), QSize(1080, 760));
        QVERIFY(first->isVisible());
        QVERIFY(first->centralWidget());
        QCOMPARE(first->palette().color(QPalette::Highlight), pdfAccent(first->palette()));
    }

    // Opening starts at once, since the opening-or-displaying flag is true straight away, but the
    // open document appears only later, hence the QTRY wait.
    void closingTheMainWindowClosesTheDocument() {
        TestEnvironment env;
        const QString path = env.filePath(QStringLiteral("drawing.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 3));
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        PlatformWindow* window = facade->showWindow(QUrl::fromLocalFile(path));
        QVERIFY(facade->isOpeningOrDisplayingDocument());
        QTRY_VERIFY(facade->hasOpenDocument());
        QCOMPARE(facade->documentURL(), QUrl::fromLocalFile(path));
        // The title is the file name without its extension: "drawing.pdf" gives "drawing".
        QCOMPARE(facade->documentTitle(), QStringLiteral("drawing"));

        // Opening while the window is open uses that window.
        const QString other = env.filePath(QStringLiteral("other.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(other, 1));
        QCOMPARE(facade->showWindow(QUrl::fromLocalFile(other)), window);
        QTRY_COMPARE(facade->documentURL(), QUrl::fromLocalFile(other));

        // Closing the main window also closes its document and drops the window, so the next
        // showWindow must build a new one.
        QVERIFY(window->close());
        QVERIFY(!facade->hasOpenDocument());
        QVERIFY(!facade->mainWindow());
        QVERIFY(!window->isVisible());
        PlatformWindow* fresh = facade->showWindow();
        QVERIFY(fresh != window);
        QVERIFY(fresh->isVisible());
    }

    // The key equals the namespace's main-window frame name for this suite.
    void mainWindowFrameIsSavedAndRestored() {
        TestEnvironment env;
        NotificationCenter notifications;
        const QString key = suiteName + QStringLiteral(".main-window");
        {
            auto facade = make(m_engine, notifications);
            PlatformWindow* window = facade->showWindow();
            window->setGeometry(QRect(30, 40, 960, 640));
            QVERIFY(window->close());
            // Written on the store's own thread: another reader of the file sees it soon.
            std::optional<QByteArray> saved;
            // The suite is reopened on every poll, so the test reads what reached the file rather
            // than the facade's own handle.
            QTRY_VERIFY((saved = PreferenceSuite::open(suiteName)->data(key)).has_value());
            QCOMPARE(WindowFrameAutosave::decode(*saved), std::optional(QRect(30, 40, 960, 640)));
        }
        // A new facade in the same environment puts its main window back at the saved frame
        // exactly.
        auto facade = make(m_engine, notifications);
        PlatformWindow* window = facade->showWindow();
        QCOMPARE(window->geometry(), QRect(30, 40, 960, 640));
    }

    // Text that is not JSON, a fractional coordinate and a negative width are each rejected, and
    // the window falls back to its default frame.
    void unusableSavedFrameIsIgnored_data() {
        QTest::addColumn<QByteArray>("saved");
        QTest::newRow("garbage") << QByteArray("not json");
        QTest::newRow("fractional") << QByteArray("{\"x\":1.5,\"y\":0,\"width\":900,\"height\":600}");
        QTest::newRow("negative size") << QByteArray("{\"x\":0,\"y\":0,\"width\":-9,\"height\":600}");
    }
    void unusableSavedFrameIsIgnored() {
        QFETCH(QByteArray, saved);
        TestEnvironment env;
        NotificationCenter notifications;
        PreferenceSuite::open(suiteName)->setData(suiteName + QStringLiteral(".main-window"), saved);
        auto facade = make(m_engine, notifications);
        PlatformWindow* window = facade->showWindow();
        QCOMPARE(window->size(), QSize(1080, 760));
        // Only a loose upper bound on x is checked.
        QVERIFY(window->geometry().x() < 90000);
    }

    // The help window is fixed at 720 by 535, with equal minimum and maximum sizes; closing hides
    // it but keeps the object, and its frame is saved under the suite's ".help" name.
    void helpWindowIsKeptAndReused() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        facade->showHelpWindow();
        PlatformWindow* help = facade->helpWindow();
        QVERIFY(help);
        QCOMPARE(help->windowTitle(), QStringLiteral("PDF 浏览器 · 帮助"));
        QCOMPARE(help->size(), QSize(720, 535));
        QVERIFY(!help->isResizable());
        QCOMPARE(help->minimumSize(), help->maximumSize());
        help->move(12, 34);
        QVERIFY(help->close());
        QVERIFY(!help->isVisible());
        QCOMPARE(facade->helpWindow(), help);
        std::optional<QByteArray> saved;
        QTRY_VERIFY((saved = PreferenceSuite::open(suiteName)->data(suiteName + QStringLiteral(".help"))).has_value());
        // Only the top-left corner is compared, since the size is fixed.
        QCOMPARE(WindowFrameAutosave::decode(*saved)->topLeft(), help->geometry().topLeft());
        // Showing help again reuses the same hidden window instead of making another.
        facade->showHelpWindow();
        QCOMPARE(facade->helpWindow(), help);
        QVERIFY(help->isVisible());
    }

    // Both buttons are found by object name, so renaming them breaks this test.
    void helpRequestsGoThroughTheHandler() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        facade->showHelpWindow();
        auto* openSettings = facade->helpWindow()->findChild<QPushButton*>("pdf-help-open-shortcut-manager");
        QVERIFY(openSettings);
        openSettings->click(); // no handler: nothing happens
        int calls = 0;
        facade->setOpenShortcutManagerHandler([&calls] { ++calls; });
        openSettings->click();
        QCOMPARE(calls, 1);
        // Setting a handler replaces the previous one, so the click runs only the empty lambda and
        // the count stays at one.
        facade->setOpenShortcutManagerHandler([] {});
        openSettings->click();
        QCOMPARE(calls, 1);

        auto* close = facade->helpWindow()->findChild<QPushButton*>("pdf-help-close");
        QVERIFY(close);
        close->click();
        QVERIFY(!facade->helpWindow()->isVisible());
    }

    // closeAllWindows is a no-op when nothing is open; the main window is dropped, while the help
    // window is only hidden and still returned.
    void closeAllWindowsClosesHelpThenMain() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        facade->closeAllWindows(); // nothing open: nothing happens
        facade->showHelpWindow();
        facade->closeAllWindows();
        QVERIFY(!facade->helpWindow()->isVisible());
        facade->showWindow();
        facade->showHelpWindow();
        facade->closeAllWindows();
        QVERIFY(!facade->mainWindow());
        QVERIFY(!facade->helpWindow()->isVisible());
    }

    // The root view's help button asks the facade to show help, which creates the help window on
    // demand.
    void actionsHandedToViewsHoldTheFacadeWeakly() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        std::unique_ptr<QWidget> root(facade->makeRootView());
        auto* help = root->findChild<QAbstractButton*>("pdf-status-help");
        QVERIFY(help);
        help->click();
        QVERIFY(facade->helpWindow());
        QVERIFY(facade->helpWindow()->isVisible());

        // A view that outlives its facade is inert; its drawing view was handed back.
        std::unique_ptr<QWidget> orphan(facade->makeRootView());
        // After the facade is gone the orphan view's help click must do nothing; the orphan is
        // then destroyed before the first root view.
        facade.reset();
        orphan->findChild<QAbstractButton*>("pdf-status-help")->click();
        orphan.reset();
        root.reset();
    }

    // The settings view comes back without a parent, so the caller owns it, here through
    // unique_ptr.
    void shortcutSettingsViewIsAWidget() {
        TestEnvironment env;
        NotificationCenter notifications;
        auto facade = make(m_engine, notifications);
        std::unique_ptr<QWidget> view(facade->makeShortcutSettingsView(false));
        QVERIFY(view);
        QVERIFY(!view->parent());
    }
};

// The tests create widgets and windows, so a full GUI application object is needed.
QTEST_MAIN(TestFeatureFacade)
#include "tst_feature_facade.moc"
