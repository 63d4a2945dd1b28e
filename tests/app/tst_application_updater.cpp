/*
 * Tests ApplicationUpdater from outside. isNewer is checked over a data table. A missing or
 * non-accepted feed URL must produce a NotConfigured report. A local feed file's contents must map
 * to the expected report kind and text, and an unreadable feed file must report Failed. Each
 * check's outcome is read from a QSignalSpy on checkFinished, whose first argument carries the
 * Report.
 */
#include "app/ApplicationUpdater.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Report = ApplicationUpdater::Report;

class TestApplicationUpdater : public QObject {
    Q_OBJECT
private slots:
    void comparesVersions_data() {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        // The rows fix the comparison rules. Components compare as numbers ("1.10.0" beats "1.9"),
        // and "1.2" is not newer than "1.2.0". A candidate that is not purely numeric, such as
        // "latest" or "2.0-beta", is not reported newer.
        QTest::newRow("patch") << "0.1.1"
                               << "0.1.0" << true;
        QTest::newRow("numeric, not text") << "1.10.0"
                                           << "1.9" << true;
        QTest::newRow("same") << "1.2"
                              << "1.2.0" << false;
        QTest::newRow("older") << "0.9"
                               << "1.0" << false;
        QTest::newRow("not a version") << "latest"
                                       << "1.0" << false;
        QTest::newRow("suffix") << "2.0-beta"
                                << "1.0" << false;
    }
    void comparesVersions() {
        QFETCH(QString, candidate);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(ApplicationUpdater::isNewer(candidate, current), newer);
    }

    void withoutFeedOnlyReportsThatNoneIsConfigured_data() {
        QTest::addColumn<QUrl>("feed");
        QTest::newRow("empty") << QUrl();
        // Plain http and ftp feeds are handled like no feed at all: feed() comes back empty and
        // the check reports NotConfigured.
        QTest::newRow("plain http") << QUrl(QStringLiteral("http://example.com/feed.json"));
        QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://example.com/feed.json"));
    }
    void withoutFeedOnlyReportsThatNoneIsConfigured() {
        QFETCH(QUrl, feed);
        ApplicationUpdater updater(QStringLiteral("0.1.0"), feed);
        updater.start();
        QVERIFY(updater.isStarted());
        QVERIFY(updater.feed().isEmpty());
        // The spy is attached after start() and before the check, so it counts only the signal
        // from this check.
        QSignalSpy finished(&updater, &ApplicationUpdater::checkFinished);
        updater.checkForUpdates();
        // The report arrives asynchronously, so the comparison polls until the signal has been
        // emitted.
        QTRY_COMPARE(finished.size(), 1);
        const auto report = finished.at(0).at(0).value<Report>();
        QCOMPARE(report.kind, Report::Kind::NotConfigured);
        QCOMPARE(report.text(), QStringLiteral("未配置更新源，无法检查更新。"));
    }

    void readsAConfiguredFeedAndOnlyReports_data() {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("newer with page")
            << QByteArray("{\"version\":\"0.2.0\",\"url\":\"https://example.com/releases\"}")
            << int(Report::Kind::UpdateAvailable)
            << QStringLiteral("有新版本 0.2.0 可用，请前往 https://example.com/releases 下载。");
        // A non-https page URL is dropped from the message, while the kind stays UpdateAvailable.
        QTest::newRow("newer, non-https page withheld")
            << QByteArray("{\"version\":\"0.2.0\",\"url\":\"file:///tmp/run.sh\"}")
            << int(Report::Kind::UpdateAvailable) << QStringLiteral("有新版本 0.2.0 可用。");
        QTest::newRow("same version") << QByteArray("{\"version\":\"0.1.0\"}") << int(Report::Kind::UpToDate)
                                      << QStringLiteral("PDF 浏览器已是最新版本。");
        QTest::newRow("garbage") << QByteArray("<html>") << int(Report::Kind::Failed)
                                 << QStringLiteral("无法检查更新，请稍后再试。");
        QTest::newRow("no version") << QByteArray("{\"url\":\"https://x\"}") << int(Report::Kind::Failed)
                                    << QStringLiteral("无法检查更新，请稍后再试。");
        // The padding alone is maxFeedBytes long, so the file exceeds the limit. It must fail even
        // though its version 9.0 would otherwise be newer.
        QTest::newRow("oversized") << QByteArray("{\"version\":\"9.0\",\"pad\":\"") +
                                          QByteArray(ApplicationUpdater::maxFeedBytes, 'x') + "\"}"
                                   << int(Report::Kind::Failed)
                                   << QStringLiteral("无法检查更新，请稍后再试。");
    }
    void readsAConfiguredFeedAndOnlyReports() {
        QFETCH(QByteArray, feed);
        QFETCH(int, kind);
        QFETCH(QString, text);
        // The feed is served as a file URL from a temporary folder, which shows that local file
        // feeds are accepted where http and ftp are not.
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("feed.json")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(feed);
        file.close();
        ApplicationUpdater updater(QStringLiteral("0.1.0"), QUrl::fromLocalFile(file.fileName()));
        updater.start();
        QSignalSpy finished(&updater, &ApplicationUpdater::checkFinished);
        updater.checkForUpdates();
        // The spy ends with exactly one emission, which shows that a second request made while a
        // check runs does not start another check.
        updater.checkForUpdates(); // merged into the running check
        QTRY_COMPARE(finished.size(), 1);
        const auto report = finished.at(0).at(0).value<Report>();
        QCOMPARE(int(report.kind), kind);
        QCOMPARE(report.text(), text);
        QVERIFY(!updater.isChecking());
        // Nothing is fetched besides the feed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("feed.json")});
    }

    void missingFeedFileIsAFailure() {
        // start() is not called here, yet the check still runs and reports its outcome.
        ApplicationUpdater updater(QStringLiteral("0.1.0"),
                                   QUrl::fromLocalFile(QStringLiteral("/nonexistent/f.json")));
        QSignalSpy finished(&updater, &ApplicationUpdater::checkFinished);
        updater.checkForUpdates();
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<Report>().kind, Report::Kind::Failed);
    }
};

QTEST_GUILESS_MAIN(TestApplicationUpdater)
#include "tst_application_updater.moc"
