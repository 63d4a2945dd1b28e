/*
 * Builds the status-bar version line: a missing or empty version becomes the development label,
 * and a non-empty build is appended in full-width parentheses.
 */
#include "feature/embedding/PDFApplicationVersion.h"

QString PDFApplicationVersion::displayText(const std::optional<QString>& version,
                                           const std::optional<QString>& build) {
    const QString v = version && !version->isEmpty() ? *version : QStringLiteral("开发版");
    if (build && !build->isEmpty())
        return QStringLiteral("版本 ") + v + QStringLiteral("（") + *build + QStringLiteral("）");
    return QStringLiteral("版本 ") + v;
}
