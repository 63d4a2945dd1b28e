#pragma once

#include "BenchCommon.h"

namespace bench {

// Writes the benchmark's inputs into `folder` (skipping files that already
// exist there); false when one cannot be written.
bool generateFiles(const QString& folder, BenchFiles* files, QTextStream& log);

// The dense drawing: one A0 landscape sheet (3370 x 2384 pt) with
// `segments` stroked line segments in polylines of 25, `arcs` stroked circles
// and arcs (Bézier curves, as CAD plots write them) and `labels` text labels,
// every other one with Chinese in a CJK font.
// With `threeEdits`, the same sheet as a revision with three small edits:
// one polyline deleted, one label's text changed, a short note added.
bool writeDenseDrawing(const QString& path, int segments = 300000, int labels = 8000, int arcs = 0,
                       bool threeEdits = false);
// `pages` pages each holding 40 lines of text.
bool writeTextPages(const QString& path, int pages = 6000);

} // namespace bench
