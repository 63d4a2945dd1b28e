/*
 * Builds every fixed status and failure sentence the viewer model shows, each as a new QString
 * from a literal. Functions that take an argument fill the literal's numbered placeholders through
 * QString::arg, so caller text such as a file name, title, query or count is placed into the
 * sentence. The rest return their literal unchanged. The figures in the limit messages (256 MB,
 * 20,000 pages, 1,024 bytes) are part of the literal, and nothing here computes them.
 */
#pragma once

#include <QString>

// The fixed status and failure sentences of the viewer model. Each is used
// exactly as written (full-width punctuation, typographic quotes U+201C/U+201D,
// ellipsis U+2026, middle dot U+00B7).
namespace PDFViewerTexts {

inline QString idle() {
    return QStringLiteral("拖入 PDF，或者点“打开”。");
}
inline QString opening(const QString& name) {
    // The single-argument arg() replaces the lowest-numbered placeholder once, so a name that
    // itself contains "%1" is inserted as it stands.
    return QStringLiteral("正在打开 %1…").arg(name);
}
inline QString opened(const QString& title) {
    return QStringLiteral("已打开 %1").arg(title);
}
inline QString defaultTitle() {
    return QStringLiteral("PDF 浏览器");
}
inline QString openPanelTitle() {
    return QStringLiteral("打开 PDF");
}

// Opening failures.
inline QString onlyPDF() {
    return QStringLiteral("只能打开 PDF 文件。");
}
inline QString fileMissing() {
    return QStringLiteral("文件已经移动或删除。");
}
inline QString openCancelled() {
    return QStringLiteral("已取消打开。");
}
inline QString fileInfoUnreadable() {
    return QStringLiteral("无法读取 PDF 文件信息。");
}
inline QString notRegularFile() {
    return QStringLiteral("这不是可读取的普通 PDF 文件。");
}
inline QString tooLarge() {
    return QStringLiteral("PDF 超过 256 MB 安全上限。");
}
inline QString unreadable() {
    return QStringLiteral("这个 PDF 无法读取，可能已损坏。");
}
inline QString locked() {
    return QStringLiteral("这个 PDF 受密码保护，当前版本暂不支持解锁。");
}
inline QString noPages() {
    return QStringLiteral("这个 PDF 没有可显示的页面。");
}
inline QString tooManyPages() {
    return QStringLiteral("PDF 超过 20,000 页安全上限。");
}

// Zoom, fit and rotation.
inline QString actualSize() {
    return QStringLiteral("已恢复 100% 实际大小");
}
inline QString fitted() {
    return QStringLiteral("已适合页面");
}
inline QString fitFailed() {
    return QStringLiteral("当前页面暂时无法完整适配");
}
inline QString rotatedLeft() {
    return QStringLiteral("当前页已向左旋转 90°");
}
inline QString rotatedRight() {
    return QStringLiteral("当前页已向右旋转 90°");
}
inline QString rotationRestored() {
    return QStringLiteral("当前页已恢复默认方向");
}
inline QString rotationAlreadyDefault() {
    return QStringLiteral("当前页已是默认方向");
}

// Search.
inline QString searching(const QString& q) {
    return QStringLiteral("正在搜索“%1”…").arg(q);
}
// The count is turned into text first because the multi-argument arg() overload takes only
// strings, so 12 becomes "12" before both values are placed in one pass.
inline QString collecting(const QString& q, qsizetype n) {
    // One-pass arg(): a query containing "%1" must not be substituted again.
    return QStringLiteral("正在整理“%1” · %2 处").arg(q, QString::number(n));
}
inline QString found(qsizetype n) {
    // arg(qsizetype) writes the number in plain decimal with no digit grouping, so 1234 gives
    // "1234", unlike the grouped "20,000" written into tooManyPages().
    return QStringLiteral("找到 %1 处").arg(n);
}
inline QString notFound(const QString& q) {
    return QStringLiteral("没有找到“%1”").arg(q);
}
inline QString scanLimitSuffix() {
    // It has no placeholder and is returned alone, so whatever it is joined to is up to the
    // caller.
    return QStringLiteral("（已到安全扫描上限）");
}
inline QString queryTooLong() {
    return QStringLiteral("搜索词过长，请缩短到 1,024 字节以内。");
}
inline QString pressReturnToSearch(const QString& q) {
    return QStringLiteral("按回车搜索“%1”").arg(q);
}
inline QString searchCleared() {
    return QStringLiteral("搜索已清除");
}

// Presentation.
inline QString presenting() {
    return QStringLiteral("投影模式");
}
inline QString presentationEnded() {
    return QStringLiteral("已退出投影模式");
}

// Live reload. {name} is the document's title, as in opened().
inline QString reloaded(const QString& name) {
    // Like the other reload messages, it takes the title the caller passes and puts it in place of
    // %1.
    return QStringLiteral("已重新载入 %1").arg(name);
}
inline QString fileChangedOnDisk(const QString& name) {
    return QStringLiteral("%1 已在磁盘上更改，等待写入完成…").arg(name);
}
inline QString reloadIncomplete(const QString& name) {
    return QStringLiteral("%1 还没有写完整或已损坏，继续显示之前的内容。").arg(name);
}
inline QString reloadFailed(const QString& name, const QString& reason) {
    // One-pass arg(): a name containing "%1" must not be substituted again.
    return QStringLiteral("无法重新载入 %1：%2").arg(name, reason);
}
inline QString fileDeleted(const QString& name) {
    return QStringLiteral("%1 已从磁盘上删除或移走，继续显示打开时的内容。").arg(name);
}
inline QString searchFileChanged(const QString& q) {
    // The query is placed once into its typographic quotes, as in searching() and notFound().
    return QStringLiteral("文件已在磁盘上更改，无法搜索“%1”").arg(q);
}

} // namespace PDFViewerTexts
