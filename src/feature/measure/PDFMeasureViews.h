#pragma once

class PDFMeasuring;
class PDFViewerRootView;

// Puts the measuring's views into a viewer window's root view: the
// "测量结果" tab after the sidebar's other tabs and the measuring status
// (PDFMeasureStatus) in the status bar, after the status text.
// Thread: main thread; the views hold the measuring weakly.
namespace PDFMeasureViews {

void attach(PDFViewerRootView& root, PDFMeasuring* measuring);

} // namespace PDFMeasureViews
