/*
 * Checks the value types that configure the embedded PDF feature: the release-channel and
 * default-association enumerations with their raw-text round trip, the storage namespace's derived
 * suite, key and frame names, field-wise equality, the validator that compares a configuration
 * with a preferences suite, the error texts, the stable-only association rule and the version
 * line. Each data-driven test pairs a _data slot that adds QTest rows with a slot that fetches
 * them by column name, so the column names and types in both halves must match. The local
 * configuration helper always passes nullopt for version and build, so only channel, namespace and
 * policy vary in the validation and permission tests.
 */
#include "TestEnvironment.h"
#include "feature/embedding/FolvixPDFFeatureConfiguration.h"
#include "feature/embedding/PDFApplicationVersion.h"

#include <QFile>
#include <QSet>
#include <QTest>

using Error = FolvixPDFFeatureConfigurationError;
using Channel = FolvixPDFReleaseChannel;
using Policy = FolvixPDFDefaultAssociationPolicy;
using OptionalError = std::optional<FolvixPDFFeatureConfigurationError>;
using OptionalText = std::optional<QString>;

namespace {
// Builds a configuration whose version and build are both nullopt; these two fields take part in
// equality, so rows built here compare equal only to configurations that also leave them unset.
FolvixPDFFeatureConfiguration configuration(Channel channel, const QString& bundle, const QString& feature,
                                            Policy policy) {
    return FolvixPDFFeatureConfiguration(channel, FolvixPDFStorageNamespace(bundle, feature), policy,
                                         std::nullopt, std::nullopt);
}
} // namespace

class TestFeatureConfiguration : public QObject {
    Q_OBJECT
private slots:
    // Raw values are the case names as written; each case must parse back to itself, and the
    // parsers return an optional so that unknown text can yield nothing.
    void enumerationsRoundTripTheirRawValues() {
        QCOMPARE(rawValue(Channel::development), QStringLiteral("development"));
        QCOMPARE(rawValue(Channel::stable), QStringLiteral("stable"));
        QCOMPARE(rawValue(Policy::disabled), QStringLiteral("disabled"));
        QCOMPARE(rawValue(Policy::hostManaged), QStringLiteral("hostManaged"));
        for (auto c : {Channel::development, Channel::stable})
            QCOMPARE(releaseChannelFromRawValue(rawValue(c)), std::optional<Channel>(c));
        for (auto p : {Policy::disabled, Policy::hostManaged})
            QCOMPARE(defaultAssociationPolicyFromRawValue(rawValue(p)), std::optional<Policy>(p));
        // Hashing follows the raw text, so both cases stay apart in a set.
        QCOMPARE(qHash(Channel::stable, 7), qHash(QStringLiteral("stable"), 7));
        // Seed 7 is arbitrary; the point is that the enum hash equals the hash of its raw string
        // under the same seed.
        QCOMPARE(qHash(Policy::hostManaged, 7), qHash(QStringLiteral("hostManaged"), 7));
        // Three inserts with stable twice give two members, which shows equal values hash and
        // compare alike.
        QCOMPARE((QSet<Channel>{Channel::stable, Channel::development, Channel::stable}).size(), 2);
    }

    // Each row is a near miss of a valid raw value: wrong case, leading or trailing white space, a
    // trailing line break, empty text or another word, so parsing must be exact, with no trimming
    // and no case folding.
    void otherRawTextsConstructNothing_data() {
        QTest::addColumn<QString>("raw");
        QTest::newRow("capital S") << "Stable";
        QTest::newRow("leading space") << " stable";
        QTest::newRow("trailing line break") << "development\n";
        QTest::newRow("empty") << "";
        QTest::newRow("lower-case policy") << "hostmanaged";
        QTest::newRow("policy with space") << "disabled ";
        QTest::newRow("other word") << "beta";
    }
    // Every row is fed to both parsers, so a text must be rejected as a channel and as a policy
    // alike.
    void otherRawTextsConstructNothing() {
        QFETCH(QString, raw);
        QCOMPARE(releaseChannelFromRawValue(raw), std::nullopt);
        QCOMPARE(defaultAssociationPolicyFromRawValue(raw), std::nullopt);
    }

    // The suite name is the bundle, then ".feature.", then the feature, joined verbatim: " org.x "
    // with "f\t" gives " org.x .feature.f\t", and an empty feature leaves a trailing dot.
    void derivesSuiteKeysAndFrameNames_data() {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("suite");
        QTest::addColumn<QString>("idPart");
        QTest::newRow("shell") << "B"
                               << "folvix-pdf"
                               << "B.feature.folvix-pdf"
                               << "folvix-pdf";
        QTest::newRow("untrimmed") << " org.x "
                                   << "f\t"
                                   << " org.x .feature.f\t"
                                   << "f\t";
        QTest::newRow("empty feature") << "org.x"
                                       << ""
                                       << "org.x.feature."
                                       << "";
    }
    // The three store keys are built from the feature part alone, never from the bundle, so the
    // same feature yields the same key names under different bundles.
    void derivesSuiteKeysAndFrameNames() {
        QFETCH(QString, bundle);
        QFETCH(QString, feature);
        QFETCH(QString, suite);
        QFETCH(QString, idPart);
        const FolvixPDFStorageNamespace ns(bundle, feature);
        QCOMPARE(ns.preferencesSuiteName(), suite);
        QCOMPARE(ns.recentDocumentsKey(), "feature." + idPart + ".recent-documents-v1");
        QCOMPARE(ns.readingPositionsKey(), "feature." + idPart + ".reading-positions-v1");
        QCOMPARE(ns.shortcutConfigurationKey(), "feature." + idPart + ".shortcut-configuration-v1");
        // The two frame names extend the full suite name, so for bundle "B" and feature
        // "folvix-pdf" the main window uses "B.feature.folvix-pdf.main-window".
        QCOMPARE(ns.mainWindowFrameName(), suite + ".main-window");
        QCOMPARE(ns.helpWindowFrameName(), suite + ".help");
    }

    // Namespaces compare by both texts with case kept ("b" differs from "B"); configurations also
    // compare their optional version and build.
    void namespacesAndConfigurationsCompareByFields() {
        QCOMPARE(FolvixPDFStorageNamespace("a", "b"), FolvixPDFStorageNamespace("a", "b"));
        QVERIFY(FolvixPDFStorageNamespace("a", "b") != FolvixPDFStorageNamespace("a", "B"));
        const FolvixPDFFeatureConfiguration a(Channel::stable, {"a", "b"}, Policy::disabled, QString("1.2"),
                                              std::nullopt);
        QCOMPARE(a, FolvixPDFFeatureConfiguration(Channel::stable, {"a", "b"}, Policy::disabled,
                                                  QString("1.2"), std::nullopt));
        // A build of empty text is not the same as no build at all, so nullopt and "" must stay
        // apart.
        QVERIFY(a != FolvixPDFFeatureConfiguration(Channel::stable, {"a", "b"}, Policy::disabled,
                                                   QString("1.2"), QString("")));
        QCOMPARE(a.version(), OptionalText("1.2"));
        QCOMPARE(a.build(), std::nullopt);
    }

    // The rows pin the order of checks: a blank bundle first, then a blank feature, then a
    // suite-name mismatch, and last a host-managed policy on the development channel; the first
    // failing check decides the single error returned.
    void validatesInItsFixedOrder_data() {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<Policy>("policy");
        QTest::addColumn<QString>("suiteName");
        QTest::addColumn<OptionalError>("expected");
        // An empty optional means the configuration passed every check.
        const auto none = OptionalError();
        const auto emptyBundle = OptionalError(Error::emptyChannelBundleIdentifier());
        const auto emptyFeature = OptionalError(Error::emptyFeatureIdentifier());
        const auto forbidden = OptionalError(Error::defaultAssociationForbiddenInDevelopment());

        QTest::newRow("development, disabled")
            << Channel::development << "org.dev"
            << "folvix-pdf" << Policy::disabled << "org.dev.feature.folvix-pdf" << none;
        QTest::newRow("stable, hostManaged") << Channel::stable << "org.s"
                                             << "f" << Policy::hostManaged << "org.s.feature.f" << none;
        QTest::newRow("development, hostManaged")
            << Channel::development << "org.dev"
            << "f" << Policy::hostManaged << "org.dev.feature.f" << forbidden;
        // Blank means made only of white space, so spaces, tabs and line breaks count as an empty
        // bundle.
        QTest::newRow("bundle of spaces, tabs, line breaks")
            << Channel::stable << " \t\r\n "
            << "f" << Policy::disabled << " \t\r\n .feature.f" << emptyBundle;
        // The suite name "x" would mismatch, yet the blank bundle is reported, since that check
        // runs first; Unicode space and separator characters count as blank too.
        QTest::newRow("bundle of Unicode spaces and separators")
            << Channel::stable << QString::fromUtf16(u"\u3000\u00a0\u2028\u2029\u0085\u000b\u000c\u2003")
            << "f" << Policy::disabled << "x" << emptyBundle;
        // The given suite lacks the trailing ideographic space of the real feature, so it also
        // mismatches, but the blank feature wins because it is checked earlier.
        QTest::newRow("feature of spaces and line breaks")
            << Channel::stable << "org.s"
            << " \n\t\u3000" << Policy::disabled << "org.s.feature. \n\t" << emptyFeature;
        // With both identifiers empty only the bundle error comes back.
        QTest::newRow("both empty") << Channel::development << ""
                                    << "" << Policy::hostManaged << "x" << emptyBundle;
        // The bundle is not trimmed when the suite name is derived, so a leading space must appear
        // in the suite name as well.
        QTest::newRow("leading space kept in the suite name")
            << Channel::stable << " org.s"
            << "f" << Policy::disabled << " org.s.feature.f" << none;
        // The mismatch error carries the derived name as expected and the store's name as actual,
        // in that order.
        QTest::newRow("leading space missing from the suite name")
            << Channel::stable << " org.s"
            << "f" << Policy::disabled << "org.s.feature.f"
            << OptionalError(Error::preferencesSuiteMismatch(" org.s.feature.f", "org.s.feature.f"));
        // Development with hostManaged would be forbidden, but the mismatch is found first and
        // reported instead.
        QTest::newRow("mismatch wins over the policy")
            << Channel::development << "org.dev"
            << "f" << Policy::hostManaged << "org.dev.feature.g"
            << OptionalError(Error::preferencesSuiteMismatch("org.dev.feature.f", "org.dev.feature.g"));
        // Suite names compare case-sensitively.
        QTest::newRow("case differs")
            << Channel::stable << "org.s"
            << "f" << Policy::disabled << "ORG.s.feature.f"
            << OptionalError(Error::preferencesSuiteMismatch("org.s.feature.f", "ORG.s.feature.f"));
        // A zero-width space does not count as white space, so this bundle is not blank and the
        // matching suite name passes.
        QTest::newRow("zero-width space is not white space")
            << Channel::stable << QString::fromUtf16(u"\u200b") << "f" << Policy::disabled
            << QString::fromUtf16(u"\u200b.feature.f") << none;
    }
    void validatesInItsFixedOrder() {
        QFETCH(Channel, channel);
        QFETCH(QString, bundle);
        QFETCH(QString, feature);
        QFETCH(Policy, policy);
        QFETCH(QString, suiteName);
        QFETCH(OptionalError, expected);
        // A null store handle is enough here, because validation needs only the suite name the
        // preferences carry.
        const FolvixPDFPreferences preferences(suiteName, nullptr);
        QCOMPARE(validateFeatureConfiguration(configuration(channel, bundle, feature, policy), preferences),
                 expected);
    }

    // Validation must neither write to the store nor look at which store the preferences hold.
    void validationLeavesTheStoreAlone() {
        TestEnvironment env;
        auto suite = env.openSuite(QStringLiteral("org.s.feature.f"));
        const FolvixPDFPreferences preferences(QStringLiteral("org.s.feature.f"), suite);
        QCOMPARE(validateFeatureConfiguration(configuration(Channel::stable, "org.s", "f", Policy::disabled),
                                              preferences),
                 std::nullopt);
        // The store handle is not compared with the suite name either.
        const FolvixPDFPreferences other(QStringLiteral("org.s.feature.f"),
                                         env.openSuite(QStringLiteral("other")));
        QCOMPARE(validateFeatureConfiguration(configuration(Channel::stable, "org.s", "f", Policy::disabled),
                                              other),
                 std::nullopt);
        // Opening the suite and validating twice still leaves no file on disk, so nothing was
        // written.
        QVERIFY(!QFile::exists(suite->filePath()));
        // defaults() hands back the very store handle the preferences were built with.
        QCOMPARE(preferences.defaults(), suite);
    }

    // Only the mismatch case puts text into its message, as the expected and actual names in that
    // order; the other three cases have fixed messages.
    void errorsDescribeThemselves_data() {
        QTest::addColumn<OptionalError>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("mismatch") << OptionalError(Error::preferencesSuiteMismatch("a.feature.b", "x"))
                                  << "PDF 浏览器偏好域不匹配：期望 a.feature.b，实际 x。";
        // Texts that look like format placeholders come out unchanged in the message.
        QTest::newRow("mismatch with placeholders")
            << OptionalError(Error::preferencesSuiteMismatch("%1", "%2"))
            << "PDF 浏览器偏好域不匹配：期望 %1，实际 %2。";
        QTest::newRow("empty bundle") << OptionalError(Error::emptyChannelBundleIdentifier())
                                      << "PDF 浏览器需要宿主提供开发版或稳定版的 Bundle ID。";
        QTest::newRow("empty feature")
            << OptionalError(Error::emptyFeatureIdentifier()) << "PDF 浏览器需要非空的功能标识。";
        QTest::newRow("forbidden") << OptionalError(Error::defaultAssociationForbiddenInDevelopment())
                                   << "开发版禁止申请系统默认 PDF 打开方式。";
    }
    // Every case fills only the description; the reason, suggestion and help anchor stay nullopt.
    void errorsDescribeThemselves() {
        QFETCH(OptionalError, error);
        QFETCH(QString, message);
        QCOMPARE(error->errorDescription(), message);
        QCOMPARE(error->failureReason(), std::nullopt);
        QCOMPARE(error->recoverySuggestion(), std::nullopt);
        QCOMPARE(error->helpAnchor(), std::nullopt);
    }

    // Errors compare by case and, for a mismatch, by both carried texts; the accessors return the
    // case and the two texts as given.
    void errorsCompareByCaseAndTexts() {
        QCOMPARE(Error::preferencesSuiteMismatch("a", "b"), Error::preferencesSuiteMismatch("a", "b"));
        QVERIFY(Error::preferencesSuiteMismatch("a", "b") != Error::preferencesSuiteMismatch("a", "c"));
        QVERIFY(Error::emptyFeatureIdentifier() != Error::emptyChannelBundleIdentifier());
        QCOMPARE(Error::preferencesSuiteMismatch("e", "a").errorCase(),
                 Error::Case::preferencesSuiteMismatch);
        QCOMPARE(Error::preferencesSuiteMismatch("e", "a").expected(), QStringLiteral("e"));
        QCOMPARE(Error::preferencesSuiteMismatch("e", "a").actual(), QStringLiteral("a"));
    }

    // Of the four channel and policy pairs only stable with hostManaged permits a host-managed
    // default association.
    void permitsHostManagedAssociationOnlyOnStable_data() {
        QTest::addColumn<Channel>("channel");
        QTest::addColumn<Policy>("policy");
        QTest::addColumn<bool>("permits");
        QTest::newRow("stable, hostManaged") << Channel::stable << Policy::hostManaged << true;
        QTest::newRow("stable, disabled") << Channel::stable << Policy::disabled << false;
        QTest::newRow("development, disabled") << Channel::development << Policy::disabled << false;
        QTest::newRow("development, hostManaged") << Channel::development << Policy::hostManaged << false;
    }
    void permitsHostManagedAssociationOnlyOnStable() {
        QFETCH(Channel, channel);
        QFETCH(Policy, policy);
        QFETCH(bool, permits);
        // The bundle "b" and feature "f" play no part; only channel and policy decide the result.
        QCOMPARE(configuration(channel, "b", "f", policy).permitsHostManagedDefaultAssociation(), permits);
    }

    // A missing or empty version shows the development wording in its place; a build is appended
    // in full-width parentheses only when it is present and not empty.
    void versionDisplayText_data() {
        QTest::addColumn<OptionalText>("version");
        QTest::addColumn<OptionalText>("build");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << OptionalText() << OptionalText() << "版本 开发版";
        QTest::newRow("version only") << OptionalText("1.2") << OptionalText() << "版本 1.2";
        QTest::newRow("empty build") << OptionalText("1.2") << OptionalText("") << "版本 1.2";
        QTest::newRow("empty version, build")
            << OptionalText("") << OptionalText("45") << "版本 开发版（45）";
        QTest::newRow("version and build") << OptionalText("1.2") << OptionalText("45") << "版本 1.2（45）";
        // White space is not trimmed: a version of one space gives the prefix, its separating
        // space and that space.
        QTest::newRow("space is kept") << OptionalText(" ") << OptionalText() << "版本  ";
    }
    void versionDisplayText() {
        QFETCH(OptionalText, version);
        QFETCH(OptionalText, build);
        QFETCH(QString, text);
        QCOMPARE(PDFApplicationVersion::displayText(version, build), text);
    }
};

// No widgets are created in these tests, so a GUI-less application object is enough.
QTEST_GUILESS_MAIN(TestFeatureConfiguration)
#include "tst_feature_configuration.moc"
