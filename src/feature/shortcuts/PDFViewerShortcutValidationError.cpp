/*
 * Turns each validation error kind into the sentence shown and announced to the user.
 */
#include "feature/shortcuts/PDFViewerShortcutValidationError.h"

QString PDFViewerShortcutValidationError::errorDescription() const {
    switch (m_kind) {
    case duplicate:
        // Uses the holding command's name, or an empty name when no action is set.
        return QStringLiteral("这个组合已经用于“%1”。").arg(m_action ? m_action->displayName() : QString());
    case unsupportedKey:
        return QStringLiteral("这个按键暂不支持，请使用字母、数字、常用符号、方向键或 F1–F12。");
    case unsupportedModifier:
        return QStringLiteral("这个修饰键组合暂不支持。");
    case missingPrimaryModifier:
        return QStringLiteral("请至少按住 Ctrl、Alt 或 Super 中的一个，避免影响正常输入。");
    case reserved:
        return QStringLiteral("这个组合已被应用或系统常用功能占用。");
    }
    // Reached only for a value outside the listed kinds, and returns an empty string.
    return QString();
}
