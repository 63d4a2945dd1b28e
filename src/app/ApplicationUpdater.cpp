/*
 * Checks a release feed when asked and reports what it found. The constructor keeps the feed only
 * if acceptedFeed allows it. checkForUpdates sends at most one GET at a time, limited by a
 * transfer timeout and by a size cap while downloading. finish reads the body and hands it to
 * interpretFeed, which chooses the Report kind. m_reply is set while a check runs, and each
 * request that is sent ends in one checkFinished.
 */
#include "app/ApplicationUpdater.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QVersionNumber>
#include <optional>

namespace {

// Only https URLs with a host, or local files, are kept. Anything else, such as an http URL,
// becomes an empty URL, which checkForUpdates treats as not configured.
QUrl acceptedFeed(const QUrl& feed) {
    if (!feed.isValid())
        return {};
    if (feed.scheme() == QLatin1String("https") && !feed.host().isEmpty())
        return feed;
    if (feed.isLocalFile())
        return feed;
    return {};
}

// The whole trimmed text must be the version. "1.2.0" passes. "1.2.0-beta" stops parsing at index
// 5, not 10, and is rejected. An empty text gives a null number.
std::optional<QVersionNumber> parseVersion(const QString& text) {
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(text.trimmed(), &suffix);
    if (number.isNull() || suffix != text.trimmed().size())
        return std::nullopt;
    return number;
}

} // namespace

// Failed breaks out to the message after the switch, and so does any value the switch does not
// list.
QString ApplicationUpdater::Report::text() const {
    switch (kind) {
    case Kind::NotConfigured:
        return QStringLiteral("未配置更新源，无法检查更新。");
    case Kind::UpToDate:
        return QStringLiteral("PDF 浏览器已是最新版本。");
    case Kind::UpdateAvailable:
        if (releasePage.isEmpty())
            return QStringLiteral("有新版本 %1 可用。").arg(availableVersion);
        return QStringLiteral("有新版本 %1 可用，请前往 %2 下载。")
            .arg(availableVersion, releasePage.toString());
    case Kind::Failed:
        break;
    }
    return QStringLiteral("无法检查更新，请稍后再试。");
}

ApplicationUpdater::ApplicationUpdater(const QString& currentVersion, const QUrl& feed, QObject* parent)
    : QObject(parent), m_currentVersion(currentVersion), m_feed(acceptedFeed(feed)) {}

// Only sets the flag: no request is made here.
void ApplicationUpdater::start() {
    m_started = true;
}

bool ApplicationUpdater::isNewer(const QString& candidate, const QString& current) {
    const auto a = parseVersion(candidate);
    const auto b = parseVersion(current);
    // Compares numerically, part by part: "1.10.0" against "1.9" compares 10 with 9, so it is
    // newer. Equal versions give false.
    return a && b && QVersionNumber::compare(*a, *b) > 0;
}

ApplicationUpdater::Report ApplicationUpdater::interpretFeed(const QByteArray& bytes,
                                                             const QString& currentVersion) {
    Report report;
    report.kind = Report::Kind::Failed;
    // Checked before parsing. Every early return keeps the Failed kind set just above.
    if (bytes.size() > maxFeedBytes)
        return report;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return report;
    const QJsonObject object = document.object();
    const QString version = object.value(QLatin1String("version")).toString();
    // An unparsable current version also ends as Failed, not UpToDate.
    if (!parseVersion(version) || !parseVersion(currentVersion))
        return report;
    // Equal and older feed versions both count as up to date.
    if (!isNewer(version, currentVersion)) {
        report.kind = Report::Kind::UpToDate;
        return report;
    }
    report.kind = Report::Kind::UpdateAvailable;
    report.availableVersion = version.trimmed();
    // Only a web page is passed on, for the user to open themselves.
    const QUrl page(object.value(QLatin1String("url")).toString(), QUrl::StrictMode);
    // A url that is missing, not https, or without a host is dropped. The update is still
    // reported, with an empty releasePage.
    if (page.isValid() && page.scheme() == QLatin1String("https") && !page.host().isEmpty())
        report.releasePage = page;
    return report;
}

void ApplicationUpdater::checkForUpdates() {
    // While a check runs, a second call sends nothing; the running check's single signal answers
    // both calls.
    if (m_reply)
        return;
    if (m_feed.isEmpty()) {
        // Reported on the next turn, like a finished check, so callers see one
        // behaviour whether or not a feed is set.
        QTimer::singleShot(0, this, [this] { emit checkFinished(Report{}); });
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(transferTimeoutMs);
    // This policy refuses redirects from https to http, and at most 5 redirects are followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply* reply = m_network->get(request);
    m_reply = reply;
    // An aborted reply still finishes, with an error, so finish reports Failed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maxFeedBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void ApplicationUpdater::finish(QNetworkReply* reply) {
    // deleteLater because this runs inside the reply's finished signal. m_reply is cleared before
    // the emit, so a slot can start a new check.
    reply->deleteLater();
    m_reply = nullptr;
    Report report;
    report.kind = Report::Kind::Failed;
    if (reply->error() == QNetworkReply::NoError && reply->isOpen())
        report = interpretFeed(reply->read(maxFeedBytes + 1), m_currentVersion);
    emit checkFinished(report);
}
