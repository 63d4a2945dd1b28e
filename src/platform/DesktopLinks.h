#pragma once

#include <QUrl>

// Handing a web or mail address to the desktop, with an answer that says
// whether it can have worked.
//
// QDesktopServices::openUrl() on X11 answers true as soon as it has started
// xdg-open, whatever xdg-open then finds: with no browser installed a link
// would be reported as opened. So before anything is started, the desktop's
// handlers for the address's scheme are looked up (the freedesktop MIME
// associations through GIO, the same lists xdg-open reads); for web addresses
// also $BROWSER and Debian's x-www-browser alternative, which xdg-open falls
// back to. Only when one exists is the address handed over.
//
// Thread: main thread (QDesktopServices). Nothing here blocks on the handler:
// the lookup reads the desktop's application lists (GIO caches them).
namespace DesktopLinks {

enum class OpenResult {
    Opened,        // a handler exists and the desktop took the address
    NoBrowser,     // a web address (http, https) and no browser to take it
    NoHandler,     // another scheme (mailto) and nothing registered for it
    NotOpened,     // a handler exists but the desktop refused the address
};

// Whether the desktop has something that opens addresses of `scheme`
// ("http", "https", "mailto"; case-insensitive).
bool hasHandlerFor(const QString& scheme);

// Looks the handler up, then hands `url` to QDesktopServices.
OpenResult open(const QUrl& url);

} // namespace DesktopLinks
