#pragma once

// The viewer's sentences about layers, hairlines and links, exactly as shown.

#include <QString>

namespace PDFDrawingTexts {

// --- the 视图 menu -------------------------------------------------------------
inline QString viewMenu() {
    return QStringLiteral("视图");
}
inline QString layersMenu() {
    return QStringLiteral("图层");
}
inline QString hairlinesItem() {
    return QStringLiteral("细线加粗显示");
}
inline QString backItem() {
    return QStringLiteral("返回");
}
inline QString unnamedLayer() {
    return QStringLiteral("未命名图层");
}
inline QString layersUnreadable() {
    return QStringLiteral("无法读取这个文件的图层");
}
inline QString moreLayersNotListed() {
    return QStringLiteral("图层太多，其余未列出");
}

// --- status texts ----------------------------------------------------------------
inline QString layerShown(const QString& name) {
    return QStringLiteral("已显示图层“%1”").arg(name);
}
inline QString layerHidden(const QString& name) {
    return QStringLiteral("已隐藏图层“%1”").arg(name);
}
inline QString regionCopied(int width, int height) {
    return QStringLiteral("已复制区域图像（%1 × %2）").arg(width).arg(height);
}
inline QString regionRendering(int width, int height) {
    return QStringLiteral("正在渲染区域图像（%1 × %2）…").arg(width).arg(height);
}
inline QString regionNotCopied() {
    return QStringLiteral("无法复制区域图像");
}
inline QString layersReset() {
    return QStringLiteral("图层已恢复为文件的默认设置");
}
inline QString hairlinesOn() {
    return QStringLiteral("细线已加粗显示");
}
inline QString hairlinesOff() {
    return QStringLiteral("细线按原宽度显示");
}

// Hover: what the link under the pointer leads to.
inline QString linkToPage(int number) {
    return QStringLiteral("链接：第 %1 页").arg(number);
}
inline QString linkToAddress(const QString& address) {
    return QStringLiteral("链接：%1").arg(address);
}
inline QString linkNotFollowed(const QString& address) {
    return QStringLiteral("链接：%1（不会打开）").arg(address);
}
inline QString linkLeadsNowhere() {
    return QStringLiteral("链接：目标不存在");
}

// The current page by its label, when the file gives page labels.
inline QString pageLabelStatus(const QString& label, int number) {
    return QStringLiteral("%1（第 %2 页）").arg(label, QString::number(number));
}
// After a click on a link.
inline QString wentToPage(int number) {
    return QStringLiteral("已跳到第 %1 页").arg(number);
}
inline QString openedAddress(const QString& address) {
    return QStringLiteral("已在浏览器中打开 %1").arg(address);
}
inline QString addressNotOpened(const QString& address) {
    return QStringLiteral("无法在浏览器中打开 %1。").arg(address);
}
inline QString linkBlocked() {
    return QStringLiteral("出于安全考虑，不会打开文件、程序或脚本链接。");
}
inline QString linkBroken() {
    return QStringLiteral("这个链接的目标不存在。");
}
inline QString noBrowser() {
    return QStringLiteral("无法打开链接：没有可用的浏览器。");
}
// After 视图 › 返回 (or the mouse's back button): the page shown again.
inline QString wentBack(int number) {
    return QStringLiteral("已返回第 %1 页").arg(number);
}

} // namespace PDFDrawingTexts
