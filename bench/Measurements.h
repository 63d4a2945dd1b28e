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

} // namespace bench
