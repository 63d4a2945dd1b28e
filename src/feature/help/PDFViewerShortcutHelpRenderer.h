#pragma once

#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QImage>
#include <optional>

class Pasteboard;

// Turns the help card into a picture: the light card at 720 × 480 points,
// rendered at scale 2 (1,440 × 960 pixels), and puts it on the pasteboard as PNG.
// No state. Thread: main thread, synchronous.
namespace PDFViewerShortcutHelpRenderer {

constexpr qreal scale = 2.0;

// The card for the configuration in its light colours, whatever the
// application's appearance; nothing when rendering fails.
std::optional<QImage> image(const PDFViewerShortcutConfiguration& configuration);

// Renders, encodes as PNG, and only then replaces the pasteboard's contents
// with the single type image/png. False on any failure; a failure before the
// PNG exists leaves the pasteboard untouched.
bool copyToPasteboard(const PDFViewerShortcutConfiguration& configuration, Pasteboard& pasteboard);

} // namespace PDFViewerShortcutHelpRenderer
