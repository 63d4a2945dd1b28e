#pragma once

class PDFMeasuring;
class QMenu;
class QMenuBar;

// The "测量" menu of a reader window's menu bar (identifier "pdf-menu-measure"),
// added after "视图":
// - "距离" (Ctrl+Shift+D), "折线长度", "面积": the measuring tools, checkable
//   (one at a time; choosing the checked one again leaves it);
// - separator, "校准比例…" (checkable while picking its two points),
//   "清除测量".
// Every item is disabled without a document, or without measuring (a window
// that is not a reader). Items hold the measuring weakly.
// Identifiers: "pdf-menu-measure-distance", "-polyline", "-area",
// "-calibrate", "-clear".
//
// Thread: main thread.
namespace MeasureMenu {

QMenu* addTo(QMenuBar* bar, PDFMeasuring* measuring);

} // namespace MeasureMenu
