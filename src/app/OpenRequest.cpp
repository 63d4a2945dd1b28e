/*
 * Turns command-line words and messages from another process into open requests. parseArgument
 * tries three readings in order: an absolute path, then a link (only when no file of that relative
 * name exists), then a path relative to the working directory. Every accepted path passes
 * fileItem, which bounds and cleans it. encode and decode carry the items as a JSON array of
 * texts; decode checks size and count before it looks at any entry and refuses the whole message
 * on any breach.
 */
#include "app/OpenRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

OpenRequestItem OpenRequestItem::file(const QString& absolutePath) {
    return OpenRequestItem{Kind::File, absolutePath};
}

OpenRequestItem OpenRequestItem::settings() {
    return OpenRequestItem{Kind::Settings, QString()};
}

OpenRequestItem OpenRequestItem::activate() {
    return OpenRequestItem{Kind::Activate, QString()};
}

namespace {

// "scheme:" as RFC 3986 spells it; one-letter schemes are left to paths.
bool looksLikeLink(const QString& word) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]+:"));
    return scheme.match(word).hasMatch();
}

// The scheme and the host are compared as the raw text spells them: URL
// parsers lower-case both, which would let "ZAVKO-PDF://Settings" through.
bool isSettingsLink(const QString& word) {
    if (!word.startsWith(OpenRequest::settingsLink))
        return false;
    if (word.size() == OpenRequest::settingsLink.size())
        return true;
    const QChar next = word.at(OpenRequest::settingsLink.size());
    return next == u'/' || next == u'?' || next == u'#';
}

bool isUsablePath(const QString& path) {
    return !path.isEmpty() && path.size() <= OpenRequest::maxPathLength && !path.contains(QChar(u'\0'));
}

std::optional<OpenRequestItem> fileItem(const QString& absolutePath) {
    if (!isUsablePath(absolutePath) || !QDir::isAbsolutePath(absolutePath))
        return std::nullopt;
    // cleanPath drops "." and ".." parts and a trailing slash: "/tmp/../a.pdf/" becomes "/a.pdf".
    return OpenRequestItem::file(QDir::cleanPath(absolutePath));
}

// file:// URLs that name this machine ("file:///x" or "file://localhost/x").
std::optional<OpenRequestItem> fileItemFromUrl(const QString& word) {
    // In strict mode a malformed URL is reported as invalid rather than corrected, so it yields
    // nothing.
    const QUrl url(word, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return std::nullopt;
    // toLocalFile() would turn the host into a network-share prefix.
    return fileItem(url.path(QUrl::FullyDecoded));
}

} // namespace

namespace OpenRequest {

std::optional<OpenRequestItem> parseArgument(const QString& word, const QString& workingDirectory) {
    if (word.isEmpty() || word.contains(QChar(u'\0')))
        return std::nullopt;
    if (QDir::isAbsolutePath(word))
        return fileItem(word);
    const QString relative = QDir(workingDirectory).absoluteFilePath(word);
    // A relative word that names an existing file wins over its link reading, so a file called
    // "http:x" in the working directory opens as a file.
    if (looksLikeLink(word) && !QFileInfo::exists(relative)) {
        if (isSettingsLink(word))
            return OpenRequestItem::settings();
        if (word.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            return fileItemFromUrl(word);
        // Any other link, such as a web address, yields nothing.
        return std::nullopt;
    }
    // A relative path needs an absolute working directory to resolve against; otherwise the word
    // yields nothing.
    if (!QDir::isAbsolutePath(workingDirectory))
        return std::nullopt;
    return fileItem(relative);
}

QList<OpenRequestItem> parseArguments(const QStringList& words, const QString& workingDirectory) {
    QList<OpenRequestItem> items;
    for (const QString& word : words) {
        if (auto item = parseArgument(word, workingDirectory))
            items.append(*item);
    }
    return items;
}

QList<OpenRequestItem> parseLaunch(const QStringList& words, const QString& workingDirectory) {
    QList<OpenRequestItem> items = parseArguments(words, workingDirectory);
    // Words that were all dropped still count as a launch: ["mailto:x"] becomes a single Activate
    // item, while an empty word list stays empty.
    if (items.isEmpty() && !words.isEmpty())
        items.append(OpenRequestItem::activate());
    return items;
}

QByteArray encode(const QList<OpenRequestItem>& items) {
    QJsonArray array;
    for (const OpenRequestItem& item : items) {
        // The bound counts written entries, so skipped File items with unusable paths do not use
        // up places.
        if (array.size() >= maxItems)
            break;
        if (item.kind == OpenRequestItem::Kind::Settings)
            array.append(settingsLink.toString());
        else if (item.kind == OpenRequestItem::Kind::Activate)
            array.append(activateEntry.toString());
        else if (isUsablePath(item.path) && QDir::isAbsolutePath(item.path))
            array.append(item.path);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<OpenRequestItem>> decode(const QByteArray& message) {
    // Checked before parsing, so an oversized message is never handed to the JSON parser.
    if (message.size() > maxMessageBytes)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    if (array.size() > maxItems)
        return std::nullopt;
    QList<OpenRequestItem> items;
    for (const QJsonValue& value : array) {
        // One non-text entry refuses the whole message, while an unrecognised text entry is only
        // skipped below.
        if (!value.isString())
            return std::nullopt;
        const QString entry = value.toString();
        if (entry == settingsLink) {
            items.append(OpenRequestItem::settings());
        } else if (entry == activateEntry) {
            items.append(OpenRequestItem::activate());
        } else if (entry.startsWith(u'/')) {
            if (auto item = fileItem(entry))
                items.append(*item);
        } else if (entry.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
            if (auto item = fileItemFromUrl(entry))
                items.append(*item);
        }
    }
    return items;
}

} // namespace OpenRequest
