#pragma once

#include "feature/embedding/FolvixPDFFeatureConfigurationError.h"

#include <QHashFunctions>
#include <QString>
#include <memory>
#include <optional>

class PreferenceSuite;

// Public description of how a host embeds the viewer feature. All of these are
// plain values (the preferences record holds a shared handle to the store).

// Release channel of the host. Raw values "development" and "stable".
enum class FolvixPDFReleaseChannel { development, stable };

// Whether the host asks to become the system's default PDF application itself
// ("hostManaged", stable channel only) or not at all ("disabled"). The feature
// never changes the default application; the policy only gates what is reported.
enum class FolvixPDFDefaultAssociationPolicy { disabled, hostManaged };

QString rawValue(FolvixPDFReleaseChannel channel);
QString rawValue(FolvixPDFDefaultAssociationPolicy policy);
// Exactly the raw texts above (case-sensitive, untrimmed); nothing otherwise.
std::optional<FolvixPDFReleaseChannel> releaseChannelFromRawValue(const QString& raw);
std::optional<FolvixPDFDefaultAssociationPolicy> defaultAssociationPolicyFromRawValue(const QString& raw);
// Hashing uses the raw text.
size_t qHash(FolvixPDFReleaseChannel channel, size_t seed = 0) noexcept;
size_t qHash(FolvixPDFDefaultAssociationPolicy policy, size_t seed = 0) noexcept;

// Where the feature's state is stored: the bundle identifier of the host build
// that owns the preference suite, and the feature's identifier inside the host.
// Every derived name uses both texts exactly as supplied (no trimming).
class FolvixPDFStorageNamespace {
public:
    FolvixPDFStorageNamespace(QString channelBundleIdentifier, QString featureIdentifier)
        : m_channelBundleIdentifier(std::move(channelBundleIdentifier)),
          m_featureIdentifier(std::move(featureIdentifier)) {}

    const QString& channelBundleIdentifier() const { return m_channelBundleIdentifier; }
    const QString& featureIdentifier() const { return m_featureIdentifier; }

    // "{channelBundleIdentifier}.feature.{featureIdentifier}"
    QString preferencesSuiteName() const;
    // "feature.{featureIdentifier}.recent-documents-v1"
    QString recentDocumentsKey() const;
    // "feature.{featureIdentifier}.reading-positions-v1"
    QString readingPositionsKey() const;
    // "feature.{featureIdentifier}.shortcut-configuration-v1"
    QString shortcutConfigurationKey() const;
    // "feature.{featureIdentifier}.thicken-hairlines-v1": whether thin lines are
    // drawn at least one device pixel wide (JSON true/false; absent = true)
    QString hairlinesKey() const;
    // "feature.{featureIdentifier}.measure-calibrations-v1": the scales the
    // user calibrated, per file (PDFMeasureCalibrations)
    QString measureCalibrationsKey() const;
    // "feature.{featureIdentifier}.cached-first-view-v1": whether an open first
    // shows what a window showed of the file last time (JSON true/false; absent = true)
    QString cachedFirstViewKey() const;
    // "{suite}.main-window"
    QString mainWindowFrameName() const;
    // "{suite}.help"
    QString helpWindowFrameName() const;

    friend bool operator==(const FolvixPDFStorageNamespace&, const FolvixPDFStorageNamespace&) = default;

private:
    QString m_channelBundleIdentifier;
    QString m_featureIdentifier;
};

// The suite name the host opened and the store of that suite. Opens nothing
// itself; the host is responsible for `defaults` being the store of `suiteName`.
// The handle is shared by everything of one facade that reads or writes state.
class FolvixPDFPreferences {
public:
    FolvixPDFPreferences(QString suiteName, std::shared_ptr<PreferenceSuite> defaults)
        : m_suiteName(std::move(suiteName)), m_defaults(std::move(defaults)) {}

    const QString& suiteName() const { return m_suiteName; }
    const std::shared_ptr<PreferenceSuite>& defaults() const { return m_defaults; }

private:
    QString m_suiteName;
    std::shared_ptr<PreferenceSuite> m_defaults;
};

// The host's description of one embedding; read-only after construction.
class FolvixPDFFeatureConfiguration {
public:
    FolvixPDFFeatureConfiguration(FolvixPDFReleaseChannel channel, FolvixPDFStorageNamespace storageNamespace,
                                  FolvixPDFDefaultAssociationPolicy defaultAssociationPolicy,
                                  std::optional<QString> version, std::optional<QString> build)
        : m_channel(channel), m_storageNamespace(std::move(storageNamespace)),
          m_defaultAssociationPolicy(defaultAssociationPolicy), m_version(std::move(version)),
          m_build(std::move(build)) {}

    FolvixPDFReleaseChannel channel() const { return m_channel; }
    const FolvixPDFStorageNamespace& storageNamespace() const { return m_storageNamespace; }
    FolvixPDFDefaultAssociationPolicy defaultAssociationPolicy() const { return m_defaultAssociationPolicy; }
    // The host's version text, shown in the status bar.
    const std::optional<QString>& version() const { return m_version; }
    // The host's build text, shown after the version when present.
    const std::optional<QString>& build() const { return m_build; }

    // True exactly for a stable host whose policy is hostManaged.
    bool permitsHostManagedDefaultAssociation() const;

    friend bool operator==(const FolvixPDFFeatureConfiguration&,
                           const FolvixPDFFeatureConfiguration&) = default;

private:
    FolvixPDFReleaseChannel m_channel;
    FolvixPDFStorageNamespace m_storageNamespace;
    FolvixPDFDefaultAssociationPolicy m_defaultAssociationPolicy;
    std::optional<QString> m_version;
    std::optional<QString> m_build;
};

// Checks a configuration together with the preferences record, in this order,
// stopping at the first failure:
//  1. the bundle identifier, trimmed of Unicode white space and line breaks, is
//     not empty;
//  2. the same for the feature identifier;
//  3. the preferences' suite name equals the suite name derived from the
//     untrimmed identifiers, exactly;
//  4. a development host does not ask for hostManaged default association.
// Trimming only decides emptiness. Reads and writes nothing. Nothing on success.
std::optional<FolvixPDFFeatureConfigurationError>
validateFeatureConfiguration(const FolvixPDFFeatureConfiguration& configuration,
                             const FolvixPDFPreferences& preferences);
