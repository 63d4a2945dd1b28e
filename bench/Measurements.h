#pragma once

#include "BenchCommon.h"

// One function per group of figures; main() runs them in order. Each adds
// its figures (with the raw MuPDF counterpart where there is one) to the
// report and may print progress to `log`.
namespace bench {

void measureEngine(const BenchFiles& files, Report& report, QTextStream& log);
// The drawing view on screen (offscreen platform): stand-in and sharp paint at
// fit, sharp 800 %, longest main-thread turn while zooming and panning, memory.
void measureView(const BenchFiles& files, Report& report, QTextStream& log);

// Through the facade, its model and main window (UserPaths.cpp):
// opening the 20,000-page file until its first page is drawn sharp;
void measureOpen(const BenchFiles& files, Report& report, QTextStream& log);
// a search of the 6,000-page text file with hits on a few pages;
void measureSearch(const BenchFiles& files, Report& report, QTextStream& log);
// the 20,000 pages scrolled end to end: main-thread turns and memory.
void measureScroll(const BenchFiles& files, Report& report, QTextStream& log);

// Windows and the engine coming and going (Lifecycle.cpp): longest main-thread
// turn opening with a 10 MB recent-files list, closing a window mid-render, quitting.
void measureLifecycle(const BenchFiles& files, Report& report, QTextStream& log);

// The outline of 10,000 entries (OutlineFigures.cpp): read, shown after its
// tab is chosen, longest main-thread turn while reading, showing and filtering.
void measureOutline(const BenchFiles& files, Report& report, QTextStream& log);

// The view cache (ViewCacheFigures.cpp): the key's sampled hash on a 256 MiB
// file, a 1920 × 1200 picture encoded and decoded in each candidate format,
// 200 documents stored, lookups.
void measureViewCache(const BenchFiles& files, Report& report, QTextStream& log);

// Snapping on the dense A0 sheet of 400,000 segments (MeasureFigures.cpp): the
// snap index's build time against a fit render, its memory, query p99.
void measureSnapping(const BenchFiles& files, Report& report, QTextStream& log);

// Two revisions of the dense A0 sheet compared (CompareFigures.cpp): the
// whole comparison against one raw render at the comparison resolution, and
// the peak memory against showing one file.
void measureCompare(const BenchFiles& files, Report& report, QTextStream& log);

// The comparison overlay at 800 % against the sheet alone (CompareOverlayFigures.cpp).
void measureCompareOverlay(const BenchFiles& files, Report& report, QTextStream& log);

} // namespace bench
