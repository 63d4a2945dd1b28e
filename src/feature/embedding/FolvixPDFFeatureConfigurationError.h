#pragma once

#include <QString>
#include <optional>

// The one error of an embedding's validation. Its description is the message
// shown to the user; there is no failure reason, recovery suggestion or help
// anchor. Equal when the same case and, for a mismatch, both texts are equal.
class FolvixPDFFeatureConfigurationError {
public:
    enum class Case {
        preferencesSuiteMismatch,
        emptyChannelBundleIdentifier,
        emptyFeatureIdentifier,
        defaultAssociationForbiddenInDevelopment,
    };

    static FolvixPDFFeatureConfigurationError preferencesSuiteMismatch(QString expected, QString actual);
    static FolvixPDFFeatureConfigurationError emptyChannelBundleIdentifier();
    static FolvixPDFFeatureConfigurationError emptyFeatureIdentifier();
    static FolvixPDFFeatureConfigurationError defaultAssociationForbiddenInDevelopment();

    Case errorCase() const { return m_case; }
    // The two texts of a mismatch; empty for the other cases.
    const QString& expected() const { return m_expected; }
    const QString& actual() const { return m_actual; }

    // The user-facing message (never empty).
    QString errorDescription() const;
    std::optional<QString> failureReason() const { return std::nullopt; }
    std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    std::optional<QString> helpAnchor() const { return std::nullopt; }

    friend bool operator==(const FolvixPDFFeatureConfigurationError&,
                           const FolvixPDFFeatureConfigurationError&) = default;

private:
    explicit FolvixPDFFeatureConfigurationError(Case c, QString expected = {}, QString actual = {})
        : m_case(c), m_expected(std::move(expected)), m_actual(std::move(actual)) {}

    Case m_case;
    QString m_expected;
    QString m_actual;
};
