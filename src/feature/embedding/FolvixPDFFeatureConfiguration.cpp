/*
 * Maps the two embedding enums to and from fixed raw texts, hashes them by that text, derives
 * every preference suite name, key and window frame name from a storage namespace, and validates a
 * configuration against the preferences the host opened. The namespace getters only concatenate
 * the two identifiers: bundle "a.b" with feature "pdf" gives suite "a.b.feature.pdf", main window
 * frame "a.b.feature.pdf.main-window" and keys like "feature.pdf.recent-documents-v1". Validation
 * runs its checks in a fixed order and returns the first error, or nothing.
 */
#include "feature/embedding/FolvixPDFFeatureConfiguration.h"

#include <QHash>

QString rawValue(FolvixPDFReleaseChannel channel) {
    switch (channel) {
    case FolvixPDFReleaseChannel::development:
        return QStringLiteral("development");
    case FolvixPDFReleaseChannel::stable:
        return QStringLiteral("stable");
    }
    // Reached only for a value outside the enumerators; the result is then an empty text, which no
    // parser below accepts.
    return {};
}

QString rawValue(FolvixPDFDefaultAssociationPolicy policy) {
    switch (policy) {
    case FolvixPDFDefaultAssociationPolicy::disabled:
        return QStringLiteral("disabled");
    case FolvixPDFDefaultAssociationPolicy::hostManaged:
        return QStringLiteral("hostManaged");
    }
    return {};
}

std::optional<FolvixPDFReleaseChannel> releaseChannelFromRawValue(const QString& raw) {
    // Parsing compares against rawValue itself, so the two directions cannot drift apart; any
    // other text, including one differing only in case or spaces, gives nullopt.
    for (auto channel : {FolvixPDFReleaseChannel::development, FolvixPDFReleaseChannel::stable}) {
        if (raw == rawValue(channel))
            return channel;
    }
    return std::nullopt;
}

std::optional<FolvixPDFDefaultAssociationPolicy> defaultAssociationPolicyFromRawValue(const QString& raw) {
    for (auto policy :
         {FolvixPDFDefaultAssociationPolicy::disabled, FolvixPDFDefaultAssociationPolicy::hostManaged}) {
        if (raw == rawValue(policy))
            return policy;
    }
    return std::nullopt;
}

size_t qHash(FolvixPDFReleaseChannel channel, size_t seed) noexcept {
    // Hashing the raw text makes an enum's hash equal to that of its raw string under the same
    // seed.
    return qHash(rawValue(channel), seed);
}

size_t qHash(FolvixPDFDefaultAssociationPolicy policy, size_t seed) noexcept {
    return qHash(rawValue(policy), seed);
}

QString FolvixPDFStorageNamespace::preferencesSuiteName() const {
    // Both texts are used untrimmed; validation compares the preferences' suite name against
    // exactly this result.
    return m_channelBundleIdentifier + QStringLiteral(".feature.") + m_featureIdentifier;
}

QString FolvixPDFStorageNamespace::recentDocumentsKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".recent-documents-v1");
}

QString FolvixPDFStorageNamespace::readingPositionsKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".reading-positions-v1");
}

QString FolvixPDFStorageNamespace::shortcutConfigurationKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".shortcut-configuration-v1");
}

QString FolvixPDFStorageNamespace::hairlinesKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".thicken-hairlines-v1");
}

QString FolvixPDFStorageNamespace::measureCalibrationsKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".measure-calibrations-v1");
}

QString FolvixPDFStorageNamespace::cachedFirstViewKey() const {
    return QStringLiteral("feature.") + m_featureIdentifier + QStringLiteral(".cached-first-view-v1");
}

QString FolvixPDFStorageNamespace::mainWindowFrameName() const {
    // The frame names extend the suite name, so two hosts or features with different suites never
    // share a saved window frame.
    return preferencesSuiteName() + QStringLiteral(".main-window");
}

QString FolvixPDFStorageNamespace::helpWindowFrameName() const {
    return preferencesSuiteName() + QStringLiteral(".help");
}

bool FolvixPDFFeatureConfiguration::permitsHostManagedDefaultAssociation() const {
    // Both conditions are needed: a development host never gets permission, whatever its policy.
    return m_channel == FolvixPDFReleaseChannel::stable &&
           m_defaultAssociationPolicy == FolvixPDFDefaultAssociationPolicy::hostManaged;
}

namespace {
// Empty once white space and line breaks (every Unicode separator, tab, the
// ASCII line breaks and U+0085) are trimmed from both ends.
bool isBlank(const QString& text) {
    // QChar::isSpace tests each UTF-16 unit on its own, so the empty string, having no units,
    // counts as blank.
    for (QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}
} // namespace

std::optional<FolvixPDFFeatureConfigurationError>
validateFeatureConfiguration(const FolvixPDFFeatureConfiguration& configuration,
                             const FolvixPDFPreferences& preferences) {
    const FolvixPDFStorageNamespace& storage = configuration.storageNamespace();
    // The blank checks come first because the suite name below is built from these identifiers; a
    // blank one would otherwise be reported as a mismatch.
    if (isBlank(storage.channelBundleIdentifier()))
        return FolvixPDFFeatureConfigurationError::emptyChannelBundleIdentifier();
    if (isBlank(storage.featureIdentifier()))
        return FolvixPDFFeatureConfigurationError::emptyFeatureIdentifier();
    const QString expected = storage.preferencesSuiteName();
    if (preferences.suiteName() != expected)
        return FolvixPDFFeatureConfigurationError::preferencesSuiteMismatch(expected,
                                                                            preferences.suiteName());
    // Only development combined with hostManaged fails here; stable with either policy, and
    // development with disabled, pass.
    if (configuration.channel() == FolvixPDFReleaseChannel::development &&
        configuration.defaultAssociationPolicy() == FolvixPDFDefaultAssociationPolicy::hostManaged)
        return FolvixPDFFeatureConfigurationError::defaultAssociationForbiddenInDevelopment();
    return std::nullopt;
}
