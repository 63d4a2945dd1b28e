/*
 * The measuring feature's fixed wording, as inline functions that each return a QStringLiteral,
 * grouped by where the text appears. Functions that take an argument fill a single %1 placeholder
 * with a value the caller has already formatted.
 */
#pragma once

// The measuring feature's words, exactly as shown: the 测量 menu, the status
// bar, the results panel and the calibration dialog.

#include <QString>

namespace PDFMeasureTexts {

// --- the 测量 menu -------------------------------------------------------------
inline QString menu() { return QStringLiteral("测量"); }
// The three tool items use the same words as the kind texts below, but are separate functions.
inline QString distanceItem() { return QStringLiteral("距离"); }
inline QString polylineItem() { return QStringLiteral("折线长度"); }
inline QString areaItem() { return QStringLiteral("面积"); }
inline QString calibrateItem() { return QStringLiteral("校准比例…"); }
inline QString clearItem() { return QStringLiteral("清除测量"); }

// --- kinds, as listed and copied -------------------------------------------------
inline QString distanceKind() { return QStringLiteral("距离"); }
// Used by PDFMeasurement::kindText for the panel rows and the copied list.
inline QString polylineKind() { return QStringLiteral("折线长度"); }
inline QString areaKind() { return QStringLiteral("面积"); }

// --- snap targets ------------------------------------------------------------------
inline QString snapEndpoint() { return QStringLiteral("端点"); }
inline QString snapIntersection() { return QStringLiteral("交点"); }
inline QString snapMidpoint() { return QStringLiteral("中点"); }
inline QString snapPerpendicular() { return QStringLiteral("垂足"); }
inline QString snapNearest() { return QStringLiteral("最近点"); }

// --- status bar ----------------------------------------------------------------------
inline QString scale(const QString& ratio) { return QStringLiteral("比例 %1").arg(ratio); }
inline QString calibratedScale(const QString& ratio) { return QStringLiteral("比例 %1（校准）").arg(ratio); }
inline QString paperUnits() { return QStringLiteral("未设比例，按纸面尺寸（毫米）测量"); }
inline QString invalidScale() { return QStringLiteral("图纸比例无效，已按纸面尺寸测量"); }
// An empty `name` picks the sentence without a viewport name; otherwise the name is quoted inside
// the sentence.
inline QString unsupportedScale(const QString& name) {
    return name.isEmpty() ? QStringLiteral("此视口的比例（GEO）不受支持，已按纸面尺寸测量")
                          : QStringLiteral("视口“%1”的比例（GEO）不受支持，已按纸面尺寸测量").arg(name);
}
inline QString snapTruncated() { return QStringLiteral("捕捉已限于部分图形"); }
// The status detail uses this, and the panel rows also wrap it in full-width parentheses after an
// area's value.
inline QString perimeter(const QString& value) { return QStringLiteral("周长 %1").arg(value); }
inline QString calibratePrompt() { return QStringLiteral("校准比例：请点选已知长度的两端"); }
inline QString calibrated(const QString& ratio) { return QStringLiteral("已校准比例 %1").arg(ratio); }
inline QString calibrationReset() { return QStringLiteral("已重置校准比例"); }
// PDFMeasuring passes the number of measurements in its list, and only after the pasteboard
// accepted the text.
inline QString copied(int count) { return QStringLiteral("已复制 %1 条测量结果").arg(count); }

// --- accessible names ------------------------------------------------------------------
inline QString valueLabelName() { return QStringLiteral("测量值"); }
inline QString scaleLabelName() { return QStringLiteral("测量比例"); }
inline QString snapLabelName() { return QStringLiteral("捕捉目标"); }

// --- results panel -------------------------------------------------------------------------
inline QString panelTitle() { return QStringLiteral("测量结果"); }
inline QString panelListName() { return QStringLiteral("测量结果列表"); }
inline QString copyButton() { return QStringLiteral("复制"); }
inline QString deleteButton() { return QStringLiteral("删除"); }
inline QString resetCalibrationButton() { return QStringLiteral("重置校准"); }
inline QString emptyPanel() { return QStringLiteral("还没有测量结果"); }
// Takes a one-based number; the panel passes item.page + 1.
inline QString pageNumber(int number) { return QStringLiteral("第 %1 页").arg(number); }

// --- calibration dialog --------------------------------------------------------------------
inline QString dialogTitle() { return QStringLiteral("校准比例"); }
inline QString dialogPrompt() { return QStringLiteral("所选两点之间的实际长度："); }
inline QString lengthLabel() { return QStringLiteral("实际长度"); }
// Separate labels for a length entered as feet plus inches.
inline QString feetLabel() { return QStringLiteral("英尺"); }
inline QString inchesLabel() { return QStringLiteral("英寸"); }
inline QString unitLabel() { return QStringLiteral("单位"); }
inline QString ok() { return QStringLiteral("确定"); }
inline QString cancel() { return QStringLiteral("取消"); }

} // namespace PDFMeasureTexts
