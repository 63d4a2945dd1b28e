#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// The application's update checker. It starts with the application and answers
// the menu's check-for-updates request. It reads a release feed only when one
// is configured (the feed location is a setting, empty by default) and only
// reports what it found: it never downloads, installs or runs anything.
//
// Feed: a JSON object of at most maxFeedBytes, {"version": "1.2.0",
// "url": "https://…", "notes": "…"}; "url" (an https page for the user to
// visit) and "notes" are optional. Accepted feed locations: https:// and
// file:// (a local file, e.g. on a managed machine); anything else counts as
// not configured.
//
// Thread: main thread. Ownership: a plain QObject; the network manager is created
// on first use as its child.
class ApplicationUpdater : public QObject {
    Q_OBJECT
public:
    struct Report {
        enum class Kind { NotConfigured, UpToDate, UpdateAvailable, Failed };
        Kind kind = Kind::NotConfigured;
        QString availableVersion; // UpdateAvailable only
        QUrl releasePage;         // UpdateAvailable only, may be empty
        // The sentence shown to the user.
        QString text() const;
    };

    static constexpr qint64 maxFeedBytes = 64 * 1024;
    static constexpr int transferTimeoutMs = 15000;

    ApplicationUpdater(const QString& currentVersion, const QUrl& feed, QObject* parent = nullptr);

    // Makes the updater ready. No automatic check runs: the feed is read only
    // when the user asks.
    void start();
    bool isStarted() const { return m_started; }

    // The configured feed, or an empty URL when none (or an unsupported one) is set.
    QUrl feed() const { return m_feed; }
    bool isChecking() const { return m_reply != nullptr; }

    // Reads the feed (if configured) and emits checkFinished once. A request
    // made while a check is running is merged into it.
    void checkForUpdates();

    // Compares dotted version texts ("1.10.0" > "1.9"); false when either is
    // not a version.
    static bool isNewer(const QString& candidate, const QString& current);
    // Interprets feed bytes against the current version.
    static Report interpretFeed(const QByteArray& bytes, const QString& currentVersion);

signals:
    void checkFinished(const ApplicationUpdater::Report& report);

private:
    void finish(QNetworkReply* reply);

    QString m_currentVersion;
    QUrl m_feed;
    bool m_started = false;
    QNetworkAccessManager* m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};
