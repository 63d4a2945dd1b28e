#pragma once

// What the user changed about the shortcuts of the ten commands, and its
// stored JSON document. A plain value; QtCore only.

#include "feature/shortcuts/PDFViewerShortcut.h"
#include "feature/shortcuts/PDFViewerShortcutPolicy.h"
#include "feature/shortcuts/PDFViewerShortcutValidationError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <variant>

class PDFViewerShortcutConfiguration;
using PDFViewerShortcutSettingResult =
    std::variant<PDFViewerShortcutConfiguration, PDFViewerShortcutValidationError>;

// The user's changes: per-command overrides and, in data of earlier releases,
// commands whose shortcut was deleted. Every change yields a new value.
class PDFViewerShortcutConfiguration {
public:
    // Keyed by action identifier. unassigned() means "no shortcut"; entries
    // under texts that name no action may come from stored data and are never
    // reached by lookups.
    QMap<QString, PDFViewerShortcut> overrides;
    QSet<QString> deletedActionIDs;

    bool isEmpty() const { return overrides.isEmpty() && deletedActionIDs.isEmpty(); }

    // The configured shortcut, ignoring deletion (may be unassigned()).
    PDFViewerShortcut shortcut(PDFViewerShortcutAction action) const;
    // The shortcut in force: nothing for a deleted command or an unassigned one.
    std::optional<PDFViewerShortcut> activeShortcut(PDFViewerShortcutAction action) const;

    // A copy where action has shortcut (no override when it equals the default,
    // the action no longer deleted), or the reason it may not take it.
    PDFViewerShortcutSettingResult setting(const PDFViewerShortcut& shortcut,
                                           PDFViewerShortcutAction action) const;
    // A copy with every deleted command back on its default and no deletions.
    PDFViewerShortcutConfiguration restoringAllDeleted() const;
    // A valid copy of a configuration read from storage: unknown, default,
    // invalid and reserved overrides dropped, collisions resolved (earlier
    // command wins among overrides, an override beats a default), no deletions.
    PDFViewerShortcutConfiguration sanitized() const;

    // The stored document: {"overrides": {...}} always, plus
    // "deletedActionIDs": [...] only when there are deletions.
    QJsonObject toJson() const;
    QByteArray toJsonData() const;
    // Nothing when the document is unreadable as a whole: not a JSON object,
    // "overrides" not an object (null reads as none), "deletedActionIDs" not
    // an array (null reads as none). Inside readable members one bad entry
    // costs only itself: an override that is not a valid shortcut object
    // ("modifiers": 8.5, no "key") and a deleted identifier that is not a
    // string are left out, counted in *droppedEntries, and every other entry
    // is kept. Unknown top-level members are ignored.
    static std::optional<PDFViewerShortcutConfiguration> fromJson(const QJsonValue& json,
                                                                  int* droppedEntries = nullptr);
    static std::optional<PDFViewerShortcutConfiguration> fromJsonData(const QByteArray& data,
                                                                      int* droppedEntries = nullptr);

    bool operator==(const PDFViewerShortcutConfiguration&) const = default;
};

Q_DECLARE_METATYPE(PDFViewerShortcutConfiguration)
