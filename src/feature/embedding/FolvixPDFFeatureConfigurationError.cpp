/*
 * Builds the configuration errors, one factory per case, and turns each into the message shown to
 * the user. The constructor is private, so these factories are the only way to make an error, and
 * only the mismatch factory fills the expected and actual texts.
 */
#include "feature/embedding/FolvixPDFFeatureConfigurationError.h"

FolvixPDFFeatureConfigurationError
FolvixPDFFeatureConfigurationError::preferencesSuiteMismatch(QString expected, QString actual) {
    return FolvixPDFFeatureConfigurationError(Case::preferencesSuiteMismatch, std::move(expected),
                                              std::move(actual));
}

FolvixPDFFeatureConfigurationError FolvixPDFFeatureConfigurationError::emptyChannelBundleIdentifier() {
    return FolvixPDFFeatureConfigurationError(Case::emptyChannelBundleIdentifier);
}

FolvixPDFFeatureConfigurationError FolvixPDFFeatureConfigurationError::emptyFeatureIdentifier() {
    return FolvixPDFFeatureConfigurationError(Case::emptyFeatureIdentifier);
}

FolvixPDFFeatureConfigurationError
FolvixPDFFeatureConfigurationError::defaultAssociationForbiddenInDevelopment() {
    return FolvixPDFFeatureConfigurationError(Case::defaultAssociationForbiddenInDevelopment);
}

// The texts are fixed literals except for the mismatch, which embeds both suite names as given.
QString FolvixPDFFeatureConfigurationError::errorDescription() const {
    switch (m_case) {
    case Case::preferencesSuiteMismatch:
        // Concatenated, not arg(): the texts may contain "%1" themselves.
        return QStringLiteral("PDF 浏览器偏好域不匹配：期望 ") + m_expected + QStringLiteral("，实际 ") +
               m_actual + QStringLiteral("。");
    case Case::emptyChannelBundleIdentifier:
        return QStringLiteral("PDF 浏览器需要宿主提供开发版或稳定版的 Bundle ID。");
    case Case::emptyFeatureIdentifier:
        return QStringLiteral("PDF 浏览器需要非空的功能标识。");
    case Case::defaultAssociationForbiddenInDevelopment:
        return QStringLiteral("开发版禁止申请系统默认 PDF 打开方式。");
    }
    // Reached only for a case value outside the enum, so the description is never empty.
    return QStringLiteral("PDF 浏览器配置无效。");
}
