#pragma once

#include "platform/AccessibilityAnnouncer.h"

#include <QString>

// Spoken feedback of the shortcut screens.
namespace PDFViewerAccessibilityAnnouncer {

// Asks the screen reader to speak message at medium priority; an empty
// message posts nothing.
inline void announce(AccessibilityAnnouncer& announcer, const QString& message) {
    if (message.isEmpty())
        return;
    announcer.announce(message, AccessibilityAnnouncer::mediumPriority);
}

} // namespace PDFViewerAccessibilityAnnouncer
