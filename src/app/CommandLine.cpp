/*
 * Pure helpers for the raw argument words. decide scans the words in order and stops at the first
 * "--". documentWords removes the first "--" wherever it stands.
 */
#include "app/CommandLine.h"

namespace CommandLine {

Action decide(const QStringList& words) {
    // The first option met wins: ["-h", "-v"] gives PrintHelp, while ["--", "-v"] gives Run.
    for (const QString& word : words) {
        if (word == u"--")
            break;
        if (word == u"--version" || word == u"-v")
            return Action::PrintVersion;
        if (word == u"--help" || word == u"-h")
            return Action::PrintHelp;
    }
    return Action::Run;
}

QString versionText(const QString& version) {
    return version.isEmpty() ? QStringLiteral("folvix-pdf\n") : QStringLiteral("folvix-pdf %1\n").arg(version);
}

QString helpText() {
    return QStringLiteral("用法：folvix-pdf [选项] [文件.pdf …]\n"
                          "\n"
                          "查看并打印大幅面 PDF 图纸。\n"
                          "\n"
                          "参数：\n"
                          "  文件.pdf …     要打开的 PDF 文件（路径或 file:// 地址）；\n"
                          "                 zavko-pdf://settings 打开阅读快捷键设置。\n"
                          "\n"
                          "选项：\n"
                          "  -h, --help     显示此帮助并退出。\n"
                          "  -v, --version  显示版本并退出。\n"
                          "  --             其后的参数都作为文件处理。\n"
                          "\n"
                          "PDF 浏览器已在运行时，文件和链接交给正在运行的程序打开。\n");
}

QStringList documentWords(const QStringList& words) {
    QStringList result = words;
    // Only one "--" is dropped: ["a.pdf", "--", "--"] becomes ["a.pdf", "--"], so the second stays
    // as a document word.
    const qsizetype separator = result.indexOf(QStringLiteral("--"));
    if (separator >= 0)
        result.removeAt(separator);
    return result;
}

} // namespace CommandLine
