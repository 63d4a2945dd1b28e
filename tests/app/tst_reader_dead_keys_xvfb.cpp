// A shortcut on a dead key, typed in a text field of a real reader window on a
// real X server (German layout, Alt+´ is zoom in): the command fires, the key
// is consumed whole (no accent waits for the next letter), the focus stays in
// the field and the menu bar does not open on Alt's release, so the next keys
// are typed into the field as they are. Keys go through XTEST (xdotool) and
// Qt's xcb platform with its input method, as a keyboard's do. Run by
// run-under-xvfb.sh on a private Xvfb.

#include "RunProgram.h"
#include "PdfFixtures.h"
#include "TestEnvironment.h"
#include "app/PDFApplication.h"
#include "feature/embedding/FolvixPDFFeatureFacade.h"
#include "feature/viewer/PDFViewerModel.h"
#include "platform/PlatformWindow.h"
#include "platform/pdf/PdfEngine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {


// Counts the presses and releases of Alt that reach the application.
class AltWatch : public QObject {
public:
    int presses = 0, releases = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Alt)
                ++(event->type() == QEvent::KeyPress ? presses : releases);
        }
        return false;
    }
};

} // namespace

class TestReaderDeadKeysXvfb : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnvironment> m_env;
    PdfEngine m_engine; // outlives the application
    std::unique_ptr<PDFApplication> m_app;

    PlatformWindow* window() const { return m_app->readers().at(0).first.data(); }
    PDFViewerModel& model() const { return m_app->readers().at(0).second->model(); }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs Qt's xcb platform on an X server (run by run-under-xvfb.sh)");
        for (const char* tool : {"setxkbmap", "xdotool"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(), tool);
        m_env = std::make_unique<TestEnvironment>();
        const QString path = m_env->filePath(QStringLiteral("five.pdf"));
        QVERIFY(PdfFixtures::writeTextPages(path, 5));
        PDFApplication::Services services;
        services.openPanel = [](QWidget*, const QString&) { return QList<QUrl>(); };
        services.presentError = [](QWidget*, const QString&) {};
        services.presentInformation = [](QWidget*, const QString&) {};
        services.terminate = [] {};
        m_app = std::make_unique<PDFApplication>(m_engine, QStringLiteral("org.example.hotkey"),
                                                 QStringLiteral("0.1.0"), services);
        m_app->applicationWillFinishLaunching();
        m_app->open({OpenRequestItem::file(path)});
        QVERIFY(!m_app->readers().empty());
        QTRY_COMPARE_WITH_TIMEOUT(model().pageCount(), 5, 20000);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        QVERIFY(runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("de")}));
    }

    void cleanupTestCase() {
        runProgram(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        m_app.reset();
    }

    // "at once": the four key events reach Qt in one batch (Alt's press is
    // still queued when the dead key is read); "Alt held": Alt's press has
    // been delivered before the dead key goes down, as a person types it.
    void deadKeyShortcutInATextField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("altHeldFirst");
        QTest::newRow("search field, at once") << "pdf-search-field" << "Needle" << false;
        QTest::newRow("search field, Alt held") << "pdf-search-field" << "Needle" << true;
        QTest::newRow("page field, at once") << "pdf-page-field" << "3" << false;
        QTest::newRow("page field, Alt held") << "pdf-page-field" << "3" << true;
    }
    void deadKeyShortcutInATextField() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, altHeldFirst);
        auto* edit = window()->findChild<QLineEdit*>(field);
        QVERIFY(edit);
        QVERIFY(QTest::qWaitForWindowActive(window(), 10000));
        // Empty, also where the field's text comes from (the search text of
        // the model; the page field shows the page until it is edited).
        model().clearSearch();
        model().setSearchText(QString());
        edit->setFocus(Qt::OtherFocusReason);
        edit->clear();
        QTRY_VERIFY(edit->hasFocus());
        const int zoom = model().zoomPercentage();

        if (altHeldFirst) {
            AltWatch alt;
            qApp->installEventFilter(&alt);
            QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("alt")}));
            QTRY_VERIFY(alt.presses > 0);
            QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("21")})); // ´
            QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("alt")}));
            QTRY_VERIFY(alt.releases > 0);
            qApp->removeEventFilter(&alt);
        } else {
            QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+21")})); // Alt+´
        }
        QTRY_VERIFY2(model().zoomPercentage() > zoom, qPrintable(QString::number(model().zoomPercentage())));

        // The next keys are the field's, without an accent.
        QVERIFY(runProgram(QStringLiteral("xdotool"), {QStringLiteral("type"), typed}));
        QTRY_COMPARE(edit->text(), typed);
        QVERIFY(edit->hasFocus());
        auto* bar = window()->findChild<QMenuBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->activeAction(), nullptr);
        QVERIFY(!bar->hasFocus());
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }
};

QTEST_MAIN(TestReaderDeadKeysXvfb)
#include "tst_reader_dead_keys_xvfb.moc"
