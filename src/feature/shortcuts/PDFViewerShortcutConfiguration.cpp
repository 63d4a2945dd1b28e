/*
 * Keeps the user's shortcut overrides as an immutable value. Lookups fall back to the policy's
 * defaults, and every change returns a modified copy. Stored data goes in through
 * fromJsonData/fromJson and out through toJson/toJsonData. Reading is lenient, and sanitized()
 * turns whatever was read into a configuration with no deletions, no collisions and only overrides
 * the policy accepts.
 */
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

const QString overridesMember = QStringLiteral("overrides");
const QString deletedMember = QStringLiteral("deletedActionIDs");

PDFViewerShortcut defaultShortcut(PDFViewerShortcutAction action) {
    return PDFViewerShortcutPolicy::shortcut(action).shortcut;
}

// The validity checks of sanitising: a supported key, no undefined modifier
// bit, a primary modifier held, and not reserved.
bool isAcceptableOverride(const PDFViewerShortcut& shortcut) {
    // Cast to unsigned so that a negative raw value also exceeds 15 and fails.
    const quint64 modifiers = static_cast<quint64>(shortcut.modifiers().rawValue());
    constexpr quint64 primary = PDFViewerShortcutModifiers::controlBit |
                                PDFViewerShortcutModifiers::optionBit |
                                PDFViewerShortcutModifiers::commandBit;
    // Unlike validationError there is no duplicate check here; sanitized() resolves collisions
    // separately in steps 3 and 4.
    return shortcut.key().isSupported() && modifiers <= 15 && (modifiers & primary) != 0 &&
           !PDFViewerShortcutPolicy::isReserved(shortcut);
}

} // namespace

PDFViewerShortcut PDFViewerShortcutConfiguration::shortcut(PDFViewerShortcutAction action) const {
    const auto it = overrides.constFind(action.rawValue());
    if (it != overrides.constEnd())
        return it.value();
    return defaultShortcut(action);
}

std::optional<PDFViewerShortcut>
PDFViewerShortcutConfiguration::activeShortcut(PDFViewerShortcutAction action) const {
    const PDFViewerShortcut configured = shortcut(action);
    // A deleted command stays inactive whatever its override holds, until setting() or
    // restoringAllDeleted() clears the deletion.
    if (deletedActionIDs.contains(action.rawValue()) || configured.isUnassigned())
        return std::nullopt;
    return configured;
}

PDFViewerShortcutSettingResult PDFViewerShortcutConfiguration::setting(const PDFViewerShortcut& shortcut,
                                                                       PDFViewerShortcutAction action) const {
    if (auto error = PDFViewerShortcutPolicy::validationError(shortcut, action, *this))
        return *error;
    // Validation runs against the unmodified configuration, so a copy is only built for an
    // accepted shortcut; this object is never changed.
    PDFViewerShortcutConfiguration copy = *this;
    const QString id = action.rawValue();
    copy.deletedActionIDs.remove(id);
    // Setting a command back to its default removes the override instead of storing it, which
    // keeps the stored document minimal.
    if (shortcut == defaultShortcut(action))
        copy.overrides.remove(id);
    else
        copy.overrides.insert(id, shortcut);
    return copy;
}

PDFViewerShortcutConfiguration PDFViewerShortcutConfiguration::restoringAllDeleted() const {
    PDFViewerShortcutConfiguration copy = *this;
    // The overrides of deleted commands go too; keeping them would bring back those overrides
    // rather than the defaults.
    for (const QString& id : deletedActionIDs)
        copy.overrides.remove(id);
    copy.deletedActionIDs.clear();
    return copy;
}

PDFViewerShortcutConfiguration PDFViewerShortcutConfiguration::sanitized() const {
    const auto& actions = PDFViewerShortcutAction::allCases();
    // Steps 1–2: only known commands, and only overrides that differ from the
    // default and are either unassigned or valid.
    QMap<QString, PDFViewerShortcut> cleaned;
    // Iterating allCases() rather than the map drops entries under unknown identifiers and fixes
    // the order that decides collisions.
    for (PDFViewerShortcutAction action : actions) {
        const auto it = overrides.constFind(action.rawValue());
        if (it == overrides.constEnd())
            continue;
        const PDFViewerShortcut& o = it.value();
        if (o == defaultShortcut(action))
            continue;
        // Unassigned overrides are kept without validation, since they claim no combination.
        if (o.isUnassigned() || isAcceptableOverride(o))
            cleaned.insert(action.rawValue(), o);
    }
    // Step 3: among overrides the earlier command keeps a contested combination.
    QSet<PDFViewerShortcut> seen;
    for (PDFViewerShortcutAction action : actions) {
        auto it = cleaned.find(action.rawValue());
        if (it == cleaned.end() || it.value().isUnassigned())
            continue;
        // If nextPage and zoomIn both override to Alt+N, nextPage keeps it because it comes
        // earlier in allCases(), and zoomIn becomes unassigned.
        if (seen.contains(it.value()))
            it.value() = PDFViewerShortcut::unassigned();
        else
            seen.insert(it.value());
    }
    // Step 4: an override beats a default; a command whose default was taken
    // is left without shortcut.
    for (PDFViewerShortcutAction action : actions) {
        // Only commands without any entry in cleaned fall back to their default, and only after
        // every override has claimed its combination in seen. If previousPage overrides to Alt+],
        // nextPage's default, then nextPage finds it in seen and is stored as unassigned.
        if (cleaned.contains(action.rawValue()))
            continue;
        const PDFViewerShortcut fallback = defaultShortcut(action);
        if (seen.contains(fallback))
            cleaned.insert(action.rawValue(), PDFViewerShortcut::unassigned());
        else
            seen.insert(fallback);
    }
    // Built fresh, so deletions are not carried over: a formerly deleted command comes back with
    // its override or its default.
    PDFViewerShortcutConfiguration result;
    result.overrides = cleaned;
    return result;
}

QJsonObject PDFViewerShortcutConfiguration::toJson() const {
    QJsonObject overridesObject;
    for (auto it = overrides.constBegin(); it != overrides.constEnd(); ++it)
        overridesObject.insert(it.key(), it.value().toJson());
    QJsonObject document;
    document.insert(overridesMember, overridesObject);
    if (!deletedActionIDs.isEmpty()) {
        QStringList ids = deletedActionIDs.values();
        ids.sort(); // a set has no order; sorting keeps the written bytes stable
        document.insert(deletedMember, QJsonArray::fromStringList(ids));
    }
    return document;
}

QByteArray PDFViewerShortcutConfiguration::toJsonData() const {
    // Compact output. With the sorted deletion list and QJsonObject's sorted keys, equal
    // configurations give equal bytes.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<PDFViewerShortcutConfiguration>
PDFViewerShortcutConfiguration::fromJson(const QJsonValue& json, int* droppedEntries) {
    // Reset first, so a caller sees 0 rather than a stale count when reading fails early.
    if (droppedEntries)
        *droppedEntries = 0;
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject document = json.toObject();
    PDFViewerShortcutConfiguration result;
    int dropped = 0;

    const QJsonValue overridesValue = document.value(overridesMember);
    if (overridesValue.isObject()) {
        const QJsonObject object = overridesValue.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            const auto shortcut = PDFViewerShortcut::fromJson(it.value());
            if (!shortcut) {
                ++dropped; // this command falls back to its default; the others keep theirs
                continue;
            }
            // Keys are not checked against known commands here; sanitized() drops the unknown
            // ones.
            result.overrides.insert(it.key(), *shortcut);
        }
    } else if (!overridesValue.isUndefined() && !overridesValue.isNull()) {
        return std::nullopt;
    }

    const QJsonValue deletedValue = document.value(deletedMember);
    if (deletedValue.isArray()) {
        for (const QJsonValue& id : deletedValue.toArray()) {
            if (!id.isString()) {
                ++dropped;
                continue;
            }
            // Identifiers are stored unchecked; an unknown one is never reached by lookups.
            result.deletedActionIDs.insert(id.toString());
        }
    } else if (!deletedValue.isUndefined() && !deletedValue.isNull()) {
        return std::nullopt;
    }
    // Written only on success, so a document rejected at deletedActionIDs reports 0 even if
    // override entries were dropped before that.
    if (droppedEntries)
        *droppedEntries = dropped;
    return result;
}

std::optional<PDFViewerShortcutConfiguration>
PDFViewerShortcutConfiguration::fromJsonData(const QByteArray& data, int* droppedEntries) {
    if (droppedEntries)
        *droppedEntries = 0;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A top-level array or scalar fails here, before fromJson sees it.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object(), droppedEntries);
}
