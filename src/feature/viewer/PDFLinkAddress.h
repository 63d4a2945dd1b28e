#pragma once

#include <QRectF>
#include <QString>
#include <QUrl>
#include <optional>

// What the viewer makes of a link's address before anything leaves it. Pure
// functions; any thread.
namespace PDFLinkAddress {

// `text` with every character a reader cannot see, or that changes how the
// characters around it are ordered, written out as "[U+XXXX]": controls
// (C0, DEL, C1), format characters (the bidirectional embeddings, overrides
// and isolates such as U+202E, the marks U+200E/U+200F/U+061C, zero-width
// characters, the byte-order mark, the soft hyphen), line and paragraph
// separators, lone surrogates and unassigned code points. So an address
// reads in the order its characters are stored, and two addresses that look
// alike are told apart.
QString visible(const QString& text);

// The address `uri` (as a link of the file gives it) as the desktop would be
// handed it, or nothing when it must not leave the viewer: only http, https
// and mailto addresses qualify. A mailto address keeps its recipients and
// only its to, cc, subject and body fields (in their order); every other
// field (attach, bcc, in-reply-to and the like) is dropped, so a file cannot
// make the mail client attach a file or copy someone in unseen.
std::optional<QUrl> openable(const QString& uri);

// Whether a link rectangle covers more than half of the page rectangle (both
// in page space). Such a link is not something a reader aims at: the viewer
// shows it on hover but never follows it on a click.
bool coversMostOfPage(const QRectF& link, const QRectF& page);

} // namespace PDFLinkAddress
