#pragma once

#include <QRect>
#include <QString>

// MuPDF called directly, the plain way a simple viewer would: the baselines
// every engine figure is divided by. Single-threaded, no display lists, no
// caches kept between calls. Each returns milliseconds, or < 0 on failure.
namespace rawmupdf {

// Open the file, read every page's size (page tree + page-object boxes, the
// fast way), load page 0 and render it whole fitted into the viewport (or at
// `scale` when that is > 0).
double openSizesAndFitRender(const QString& path, QSize viewport, double scale = 0);
// The part `region` (device pixels) of page 0 at `scale`: load the page and
// draw it straight into a pixmap. The file is opened outside the timing.
double renderRegion(const QString& path, double scale, QRect region);
// Structured text of the first `pages` pages (load, extract, walk every
// character). The file is opened outside the timing. `characters` receives
// the number of characters seen.
double extractText(const QString& path, int pages, long long* characters);
// The same with opening the file inside the timing (what a search scan that
// opens its own copy of the file does).
double openAndExtractText(const QString& path, int pages, long long* characters);

} // namespace rawmupdf
