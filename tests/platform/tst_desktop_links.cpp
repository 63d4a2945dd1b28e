// Handing addresses to the desktop: whether a handler exists is found out
// before anything is started, from the desktop's own application lists (here
// temporary XDG folders holding one fake browser for http only, with the
// MIME cache a package's installation writes), $BROWSER and
// the x-www-browser alternative. A desktop with no browser answers NoBrowser,
// never "opened".

#include "platform/DesktopLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

} // namespace

class TestDesktopLinks : public QObject {
    Q_OBJECT
private slots:
    // Before GIO reads any application list: an XDG world of our own.
    void initTestCase() {
        QVERIFY(m_root.isValid());
        const QString root = m_root.path();
        for (const char* folder : {"data/applications", "empty", "config", "bin", "other-bin"})
            QVERIFY(QDir().mkpath(root + u'/' + QLatin1String(folder)));
        QVERIFY(writeFile(root + QStringLiteral("/bin/fake-browser"), "#!/bin/sh\nexit 0\n", true));
        QVERIFY(writeFile(root + QStringLiteral("/other-bin/x-www-browser"), "#!/bin/sh\nexit 0\n", true));
        QVERIFY(writeFile(root + QStringLiteral("/data/applications/fake-browser.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Fake Browser\n"
                          "Exec=fake-browser %u\nMimeType=x-scheme-handler/http;\n"));
        // What update-desktop-database writes when a browser is installed.
        QVERIFY(writeFile(root + QStringLiteral("/data/applications/mimeinfo.cache"),
                          "[MIME Cache]\nx-scheme-handler/http=fake-browser.desktop;\n"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + QStringLiteral("/data")));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + QStringLiteral("/empty")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + QStringLiteral("/config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + QStringLiteral("/empty")));
        qputenv("PATH", QFile::encodeName(root + QStringLiteral("/bin")));
        qunsetenv("BROWSER");
    }

    void handlersComeFromTheDesktop_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("browserVariable");
        QTest::addColumn<bool>("alternativeOnPath");
        QTest::addColumn<bool>("handled");
        QTest::newRow("http: the registered browser") << "http" << QByteArray() << false << true;
        QTest::newRow("HTTP in capitals") << "HTTP" << QByteArray() << false << true;
        QTest::newRow("https: nothing registered") << "https" << QByteArray() << false << false;
        QTest::newRow("https: $BROWSER") << "https" << QByteArray("fake-browser") << false << true;
        QTest::newRow("https: x-www-browser") << "https" << QByteArray() << true << true;
        QTest::newRow("mailto: nothing registered") << "mailto" << QByteArray() << false << false;
        QTest::newRow("mailto: a browser is no mail program")
            << "mailto" << QByteArray("fake-browser") << true << false;
        QTest::newRow("no scheme") << "" << QByteArray() << false << false;
    }
    void handlersComeFromTheDesktop() {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, browserVariable);
        QFETCH(bool, alternativeOnPath);
        QFETCH(bool, handled);
        if (!browserVariable.isEmpty())
            qputenv("BROWSER", browserVariable);
        QString path = m_root.path() + QStringLiteral("/bin");
        if (alternativeOnPath)
            path += u':' + m_root.path() + QStringLiteral("/other-bin");
        qputenv("PATH", QFile::encodeName(path));
        QCOMPARE(DesktopLinks::hasHandlerFor(scheme), handled);
        qunsetenv("BROWSER");
        qputenv("PATH", QFile::encodeName(m_root.path() + QStringLiteral("/bin")));
    }

    // Nothing is started when nothing can take the address, and the answer
    // says which kind of program is missing.
    void withoutAHandlerNothingIsOpened_data() {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<DesktopLinks::OpenResult>("result");
        QTest::newRow("a web address, no browser")
            << QUrl(QStringLiteral("https://example.com/drawing")) << DesktopLinks::OpenResult::NoBrowser;
        QTest::newRow("a mail address, no mail program")
            << QUrl(QStringLiteral("mailto:office@example.com")) << DesktopLinks::OpenResult::NoHandler;
    }
    void withoutAHandlerNothingIsOpened() {
        QFETCH(QUrl, url);
        QFETCH(DesktopLinks::OpenResult, result);
        QCOMPARE(DesktopLinks::open(url), result);
    }

private:
    QTemporaryDir m_root;
};

QTEST_MAIN(TestDesktopLinks)
#include "tst_desktop_links.moc"
