#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One thing the desktop asks the application to open: a local file, or the
// shortcut settings window (the link "zavko-pdf://settings"), or nothing but
// bringing the application to the front (a launch whose words were all links
// the application does not know).
struct OpenRequestItem {
    enum class Kind { File, Settings, Activate };

    Kind kind = Kind::File;
    // Absolute, standardized local path for File (no "." or ".." parts, no
    // trailing slash); empty for Settings.
    QString path;

    static OpenRequestItem file(const QString& absolutePath);
    static OpenRequestItem settings();
    static OpenRequestItem activate();

    friend bool operator==(const OpenRequestItem&, const OpenRequestItem&) = default;
};

// Turning what arrives from the desktop (command-line words, file:// URLs, the
// settings link) into open requests, and their wire form between two
// processes of the same user. Pure functions: no file is touched except that a
// relative word that names an existing file is taken as a path even when it
// looks like a URL.
namespace OpenRequest {

// The one link the shell acts on besides files.
inline constexpr QStringView settingsLink = u"zavko-pdf://settings";

// Bounds of a forwarded message; anything larger is refused as a whole.
inline constexpr qsizetype maxMessageBytes = 64 * 1024;
inline constexpr qsizetype maxItems = 256;
inline constexpr qsizetype maxPathLength = 4096;

// One command-line word. Paths (relative ones resolved against
// workingDirectory) and file:// URLs of this machine become File items; a link
// with the scheme exactly "zavko-pdf" and the host exactly "settings" becomes
// Settings; every other link, and an empty word, yields nothing.
std::optional<OpenRequestItem> parseArgument(const QString& word, const QString& workingDirectory);

// Every word in order; words that yield nothing are dropped.
QList<OpenRequestItem> parseArguments(const QStringList& words, const QString& workingDirectory);

// What a launch asks for: nothing for a launch without words (the desktop's
// "reopen": a reader window is shown or made), the parsed items otherwise, and
// a single Activate item when there were words but none yielded an item (only
// the application is brought to the front).
QList<OpenRequestItem> parseLaunch(const QStringList& words, const QString& workingDirectory);

// Wire text of an Activate item (internal to the hand-over, never a link).
inline constexpr QStringView activateEntry = u"folvix-pdf:activate";

// Wire form: a UTF-8 JSON array of texts, each an absolute path, the settings
// link or activateEntry. At most maxItems items are encoded (later ones are dropped), and items
// whose path exceeds maxPathLength are left out.
QByteArray encode(const QList<OpenRequestItem>& items);

// Reads a message from another process. Refuses (nothing) a message that is
// larger than maxMessageBytes, is not a JSON array of texts or holds more than
// maxItems entries. Inside an accepted message, only absolute local paths,
// file:// URLs of this machine, the exact settings link and activateEntry are
// kept; any other entry is dropped.
std::optional<QList<OpenRequestItem>> decode(const QByteArray& message);

} // namespace OpenRequest
