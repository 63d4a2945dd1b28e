#include "TestEnvironment.h"
#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"
#include "platform/WindowFrameAutosave.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QtTest>
#include <memory>

// Window frames come back on screen: a maximized window keeps its normal frame
// and state, a full-screen one never stores the screen, and a stored frame
// that no longer fits (another screen, another scale, a damaged value) is
// moved and shrunk onto the screen it lands on.
class TstWindowFrames : public QObject {
    Q_OBJECT

private slots:
    void storedFramesComeBackOnScreen_data();
    void storedFramesComeBackOnScreen();
    void maximizedAndFullScreenStoreTheNormalFrame();
    void minimumSizeNeverExceedsTheScreen();
    void aDefaultFrameLargerThanTheScreenIsShrunk();
    void fitIntoKeepsTheFrameInside_data();
    void fitIntoKeepsTheFrameInside();

private:
    static constexpr auto kName = "frames.main-window";
};

static QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

static std::unique_ptr<PlatformWindow> makeWindow() {
    auto window = std::make_unique<PlatformWindow>();
    window->setCentralWidget(new QWidget);
    window->resize(500, 300);
    return window;
}

void TstWindowFrames::storedFramesComeBackOnScreen_data() {
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QRect>("expected"); // empty: the window's own frame is kept
    QTest::addColumn<bool>("maximized");
    const QRect screen = available();
    const int title = PlatformWindow::titleBarHeight(*makeWindow());
    const QRect room = screen.adjusted(0, title, 0, 0);
    QTest::newRow("normal, on screen") << QByteArray(R"({"x":30,"y":40,"width":600,"height":400})")
                                       << QRect(30, 40, 600, 400) << false;
    QTest::newRow("maximized") << QByteArray(R"({"x":30,"y":40,"width":600,"height":400,"maximized":true})")
                               << QRect(30, 40, 600, 400) << true;
    QTest::newRow("maximized: not a boolean")
        << QByteArray(R"({"x":30,"y":40,"width":600,"height":400,"maximized":"yes"})") << QRect(30, 40, 600, 400)
        << false;
    // A maximized size stored as a normal frame, or a frame from a scale of 2:
    // larger than the screen, it is shrunk to the screen's available area.
    QTest::newRow("larger than the screen")
        << QByteArray(R"({"x":0,"y":0,"width":3040,"height":1920})") << room << false;
    QTest::newRow("bottom off screen") << QByteArray(R"({"x":20,"y":1000,"width":600,"height":400})")
                                       << QRect(20, room.bottom() + 1 - 400, 600, 400) << false;
    QTest::newRow("screen removed, right")
        << QByteArray(R"({"x":5000,"y":100,"width":600,"height":400})")
        << QRect(room.right() + 1 - 600, 100, 600, 400) << false;
    QTest::newRow("negative") << QByteArray(R"({"x":-3000,"y":-2000,"width":600,"height":400})")
                              << QRect(room.left(), room.top(), 600, 400) << false;
    QTest::newRow("absurd") << QByteArray(R"({"x":-99999,"y":99999,"width":99999,"height":99999})") << room
                            << false;
    QTest::newRow("beyond any extent") << QByteArray(R"({"x":1e12,"y":0,"width":600,"height":400})") << QRect()
                                       << false;
    QTest::newRow("zero size") << QByteArray(R"({"x":0,"y":0,"width":0,"height":400})") << QRect() << false;
}

void TstWindowFrames::storedFramesComeBackOnScreen() {
    QFETCH(QByteArray, stored);
    QFETCH(QRect, expected);
    QFETCH(bool, maximized);
    TestEnvironment env;
    auto suite = env.openSuite(QStringLiteral("frames"));
    suite->setData(QString::fromLatin1(kName), stored);
    auto window = makeWindow();
    const QRect before = window->geometry();
    WindowFrameAutosave::attach(window.get(), suite, QString::fromLatin1(kName));
    QCOMPARE(window->geometry(), expected.isEmpty() ? before : expected);
    QVERIFY(available().contains(window->geometry()) || expected.isEmpty());
    QCOMPARE(window->windowState().testFlag(Qt::WindowMaximized), maximized);
}

void TstWindowFrames::maximizedAndFullScreenStoreTheNormalFrame() {
    TestEnvironment env;
    auto suite = env.openSuite(QStringLiteral("frames"));
    auto window = makeWindow();
    auto* autosave = WindowFrameAutosave::attach(window.get(), suite, QString::fromLatin1(kName));
    window->setGeometry(40, 50, 500, 300);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    autosave->save();
    const auto normal = WindowFrameAutosave::Frame{window->geometry(), false};
    QCOMPARE(WindowFrameAutosave::decodeFrame(*suite->data(QString::fromLatin1(kName))), std::optional(normal));

    window->showMaximized();
    QTRY_VERIFY(window->geometry() != normal.geometry);
    autosave->save();
    QCOMPARE(WindowFrameAutosave::decodeFrame(*suite->data(QString::fromLatin1(kName))),
             std::optional(WindowFrameAutosave::Frame{normal.geometry, true}));

    // Presentation: the full-screen frame is never stored, the frame before it stays.
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    QTRY_VERIFY(window->isFullScreen());
    autosave->save();
    QCOMPARE(WindowFrameAutosave::decodeFrame(*suite->data(QString::fromLatin1(kName))),
             std::optional(WindowFrameAutosave::Frame{normal.geometry, true}));

    // And a window closed while maximized opens again maximized over the normal frame.
    auto next = makeWindow();
    WindowFrameAutosave::attach(next.get(), suite, QString::fromLatin1(kName));
    QCOMPARE(next->geometry(), normal.geometry);
    QVERIFY(next->windowState().testFlag(Qt::WindowMaximized));
}

// A content minimum larger than the screen (a layout made for a larger screen,
// or a scale factor of 2) is lowered so the window fits; it comes back whole
// when the screen can hold it.
void TstWindowFrames::minimumSizeNeverExceedsTheScreen() {
    PlatformWindow window;
    auto* content = new QWidget;
    const QSize wanted = available().size() + QSize(300, 200);
    content->setMinimumSize(wanted);
    window.setCentralWidget(content);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.minimumSizeHint().width() <= available().width());
    QVERIFY(window.minimumSizeHint().height() <= available().height());
    QVERIFY(content->minimumWidth() < wanted.width());

    PlatformWindow small;
    auto* modest = new QWidget;
    modest->setMinimumSize(200, 100);
    small.setCentralWidget(modest);
    small.show();
    QVERIFY(QTest::qWaitForWindowExposed(&small));
    QCOMPARE(modest->minimumSize(), QSize(200, 100));
}

// A first window at its default size on a smaller screen (or at a scale of 2)
// opens whole on the screen.
void TstWindowFrames::aDefaultFrameLargerThanTheScreenIsShrunk() {
    PlatformWindow window;
    window.setCentralWidget(new QWidget);
    window.resize(available().size() * 2);
    window.centreOnScreen();
    const int title = PlatformWindow::titleBarHeight(window);
    QVERIFY(available().contains(window.geometry().adjusted(0, -title, 0, 0)));
    QCOMPARE(window.width(), available().width());
}

void TstWindowFrames::fitIntoKeepsTheFrameInside_data() {
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("expected");
    const QRect screen(0, 0, 1600, 1000);
    QTest::newRow("inside") << QRect(100, 100, 800, 600) << QRect(100, 100, 800, 600);
    QTest::newRow("under the title bar") << QRect(100, 0, 800, 600) << QRect(100, 30, 800, 600);
    QTest::newRow("maximized size") << QRect(0, 0, 1600, 981) << QRect(0, 30, 1600, 970);
    QTest::newRow("scale 2") << QRect(40, 20, 3040, 1920) << QRect(0, 30, 1600, 970);
    QTest::newRow("second screen gone") << QRect(1700, 200, 800, 600) << QRect(800, 200, 800, 600);
}

void TstWindowFrames::fitIntoKeepsTheFrameInside() {
    QFETCH(QRect, frame);
    QFETCH(QRect, expected);
    QCOMPARE(PlatformWindow::fitInto(frame, QRect(0, 0, 1600, 1000), 30), expected);
}

QTEST_MAIN(TstWindowFrames)
#include "tst_window_frames.moc"
