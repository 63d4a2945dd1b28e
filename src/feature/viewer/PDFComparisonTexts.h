/*
 * Fixed user-facing strings for comparing two revisions: menu and bar labels, the counter and
 * progress lines, status sentences about the other file, the manual-alignment prompts, and the
 * lines and heading of the changes list. Each function returns a new QString. Those with
 * parameters fill numbered placeholders with QString::arg and print numbers as given, without any
 * range check.
 */
#pragma once

#include <QString>

// The fixed texts of comparing two revisions, used exactly as written
// (full-width punctuation, ellipsis U+2026, arrow U+2192, middle dot U+00B7).
namespace PDFComparisonTexts {

inline QString compareWithOtherItem() { return QStringLiteral("与另一版本对比…"); }
inline QString compareWithPreviousItem() { return QStringLiteral("与重新载入前对比"); }
inline QString openPanelTitle() { return QStringLiteral("选择要对比的 PDF"); }

inline QString bar() { return QStringLiteral("对比"); }
inline QString overlayMode() { return QStringLiteral("叠加"); }
inline QString shownOnlyMode() { return QStringLiteral("只看当前"); }
inline QString otherOnlyMode() { return QStringLiteral("只看对比"); }
inline QString manualAlignment() { return QStringLiteral("手动对齐…"); }
inline QString previousChange() { return QStringLiteral("上一处变化"); }
inline QString nextChange() { return QStringLiteral("下一处变化"); }
inline QString endComparison() { return QStringLiteral("结束对比"); }
inline QString changesTab() { return QStringLiteral("变化"); }
inline QString copyList() { return QStringLiteral("复制"); }

// Both numbers are printed as passed: counter(3, 12) gives 变化 3 / 12, and a 0 before the first
// step shows as 0.
inline QString counter(int current, int count) {
    return QStringLiteral("变化 %1 / %2").arg(current).arg(count);
}
inline QString progress(int page, int pages) {
    return QStringLiteral("正在对比 第 %1 / %2 页").arg(page).arg(pages);
}
inline QString noChanges() { return QStringLiteral("没有变化"); }
inline QString finished(int count) { return QStringLiteral("对比完成：%1 处变化").arg(count); }
inline QString pagesOnlyInOne(int added, int removed) {
    return QStringLiteral("（新增 %1 页，删除 %2 页）").arg(added).arg(removed);
}
inline QString ended() { return QStringLiteral("已结束对比"); }
// {shown} and {other} are file titles (names without extension).
inline QString files(const QString& shown, const QString& other) {
    // The two-argument arg fills %1 and %2 in one pass, so a title that itself contains a
    // placeholder such as %2 is not substituted again.
    return QStringLiteral("当前：%1　对比：%2").arg(shown, other);
}
inline QString previousVersionName(const QString& name) { return QStringLiteral("%1（重新载入前）").arg(name); }
inline QString legendShown() { return QStringLiteral("只在当前"); }
inline QString legendOther() { return QStringLiteral("只在对比"); }
inline QString legendBoth() { return QStringLiteral("两者相同"); }
inline QString otherFileChanged(const QString& name) {
    return QStringLiteral("对比文件 %1 已在磁盘上更改，继续显示打开时的版本。").arg(name);
}
inline QString otherFileDeleted(const QString& name) {
    return QStringLiteral("对比文件 %1 已从磁盘上删除或移走，继续显示打开时的版本。").arg(name);
}
// A version read through a file that was then rewritten in place (same file,
// new bytes) can no longer be drawn as it was.
inline QString otherFileRewritten(const QString& name) {
    return QStringLiteral("对比文件 %1 已在磁盘上被改写，已结束对比。").arg(name);
}
inline QString previousVersionRewritten() {
    return QStringLiteral("重新载入前的版本已在磁盘上被改写，无法对比。");
}
// Steps 0 and 1 ask for points on the shown version, and step 2 asks for the first point on the
// other. Every other value, including 3 and any negative or larger number, gets the last prompt.
inline QString manualAlignmentStep(int step) {
    switch (step) {
    case 0: return QStringLiteral("手动对齐：在当前版本上点第一个点");
    case 1: return QStringLiteral("手动对齐：在当前版本上点第二个点");
    case 2: return QStringLiteral("手动对齐：在对比版本上点同一个第一个点");
    default: return QStringLiteral("手动对齐：在对比版本上点同一个第二个点");
    }
}
inline QString manualAlignmentFailed() { return QStringLiteral("两个点太近，无法对齐。"); }
// One region of the list: "第 3 页 · 右下 · 3600 → 3650".
inline QString regionLine(int pageNumber, const QString& area, const QString& oldText, const QString& newText,
                          bool textChanged) {
    // regionLine(3, area, "3600", "3650", true) gives the example above. With textChanged false
    // only the page and area remain, and an empty side of the change is written as （无）.
    QString line = QStringLiteral("第 %1 页 · %2").arg(pageNumber).arg(area);
    if (textChanged)
        line += QStringLiteral(" · %1 → %2").arg(oldText.isEmpty() ? QStringLiteral("（无）") : oldText,
                                                 newText.isEmpty() ? QStringLiteral("（无）") : newText);
    return line;
}
// The first arg fills both titles, which leaves %3 as the lowest placeholder for the count.
inline QString listHeading(const QString& shown, const QString& other, int count) {
    return QStringLiteral("%1 与 %2 的变化（%3 处）").arg(shown, other).arg(count);
}

} // namespace PDFComparisonTexts
