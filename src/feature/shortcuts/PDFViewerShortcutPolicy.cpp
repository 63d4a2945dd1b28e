#include "feature/shortcuts/PDFViewerShortcutPolicy.h"

#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

namespace {

struct ReservedRow {
    qint64 modifiers;
    QList<QString> keys;
};

const QList<ReservedRow>& reservedTable() {
    static const QList<ReservedRow> table = [] {
        const QString space = QStringLiteral(" ");
        const QString tab = QStringLiteral("\t");
        const QString up = QString(QChar(PDFViewerShortcutKey::upArrowCharacter));
        const QString down = QString(QChar(PDFViewerShortcutKey::downArrowCharacter));
        const QString left = QString(QChar(PDFViewerShortcutKey::leftArrowCharacter));
        const QString right = QString(QChar(PDFViewerShortcutKey::rightArrowCharacter));
        auto keys = [](const char* ascii) {
            QList<QString> list;
            for (const char* c = ascii; *c; ++c)
                list.append(QString(QChar(*c)));
            return list;
        };
        QList<ReservedRow> rows;
        rows.append({1, {space, up, down, left, right}});
        rows.append({8, keys("acfhmoqvwxz,`") + QList<QString>{space, tab}});
        rows.append({9, keys("fq")});
        rows.append({10, keys("dh")});
        rows.append({12, keys("/345`wz")});

        // The application's own menu keys beyond the ones above: reload
        // (Ctrl+R) and print (Ctrl+P). Menu keys win over the viewer's
        // shortcuts, so they can be neither recorded nor kept from stored data.
        rows.append({8, keys("rp")});
        // The 测量 menu's distance tool: Ctrl+Shift+D.
        rows.append({12, keys("d")});
        // Stepping through search hits: F3 / Shift+F3 and Ctrl+G / Ctrl+Shift+G.
        const QString f3 = QString(QChar(PDFViewerShortcutKey::f1Character + 2));
        rows.append({0, {f3}});
        rows.append({4, {f3}});
        rows.append({8, keys("g")});
        rows.append({12, keys("g")});
        return rows;
    }();
    return table;
}

// The Linux desktop's own combinations (window switching and closing, the
// window menu, the session and terminal keys, workspace switching, the screen
// lock), kept apart from the table above so that one reads as designed. Same
// rule: the exact modifier raw value selects the row.
const QList<ReservedRow>& desktopReservedTable() {
    static const QList<ReservedRow> table = [] {
        using M = PDFViewerShortcutModifiers;
        const QString tab = QStringLiteral("\t");
        const QString f4 = QString(QChar(PDFViewerShortcutKey::f1Character + 3));
        const QString left = QString(QChar(PDFViewerShortcutKey::leftArrowCharacter));
        const QString right = QString(QChar(PDFViewerShortcutKey::rightArrowCharacter));
        // U+007F is the key shown "Delete" (Backspace on PC keyboards): Ctrl+Alt
        // with it is also the X server's kill key.
        const QString deleteKey = QStringLiteral("\x7f");
        QList<ReservedRow> rows;
        rows.append({M::optionBit, {tab, f4, QStringLiteral(" ")}}); // Alt+Tab, Alt+F4, Alt+Space
        rows.append({M::optionBit | M::shiftBit, {tab}});            // Alt+Shift+Tab
        rows.append(
            {M::commandBit | M::optionBit, {deleteKey, QStringLiteral("t"), left, right}}); // Ctrl+Alt+…
        rows.append({M::controlBit, {QStringLiteral("l")}});                                // Super+L
        return rows;
    }();
    return table;
}

// Print (screenshots) is the desktop's with any modifiers.
bool isDesktopKeyUnderAnyModifiers(const PDFViewerShortcut& shortcut) {
    return shortcut.key().rawValue() == QString(QChar(PDFViewerShortcutKey::printScreenCharacter));
}

// Several rows may share a modifier value; any of them reserves.
bool isInTable(const QList<ReservedRow>& table, const PDFViewerShortcut& shortcut) {
    for (const ReservedRow& row : table) {
        if (row.modifiers == shortcut.modifiers().rawValue() && row.keys.contains(shortcut.key().rawValue()))
            return true;
    }
    return false;
}

} // namespace

const QList<PDFViewerShortcutSpec>& PDFViewerShortcutPolicy::ordered() {
    static const QList<PDFViewerShortcutSpec> table = [] {
        using A = PDFViewerShortcutAction;
        using K = PDFViewerShortcutKey;
        const auto option = PDFViewerShortcutModifiers::option();
        return QList<PDFViewerShortcutSpec>{
            {A::previousPage, {K::leftBracket(), option}},
            {A::nextPage, {K::rightBracket(), option}},
            {A::zoomOut, {K::minus(), option}},
            {A::zoomIn, {K::equal(), option}},
            {A::actualSize, {K::upArrow(), option}},
            {A::fitPage, {K::downArrow(), option}},
            {A::rotateLeft, {K::leftArrow(), option}},
            {A::rotateRight, {K::rightArrow(), option}},
            {A::resetRotation, {K::zero(), option}},
            {A::togglePresentation, {K::letterF(), option}},
        };
    }();
    return table;
}

PDFViewerShortcutSpec PDFViewerShortcutPolicy::shortcut(PDFViewerShortcutAction action) {
    for (const PDFViewerShortcutSpec& spec : ordered()) {
        if (spec.action == action)
            return spec;
    }
    Q_UNREACHABLE(); // every action has a row
    return ordered().first();
}

bool PDFViewerShortcutPolicy::isReserved(const PDFViewerShortcut& shortcut) {
    return isInTable(reservedTable(), shortcut) || isInTable(desktopReservedTable(), shortcut) ||
           isDesktopKeyUnderAnyModifiers(shortcut);
}

std::optional<PDFViewerShortcutValidationError>
PDFViewerShortcutPolicy::validationError(const PDFViewerShortcut& shortcut, PDFViewerShortcutAction action,
                                         const PDFViewerShortcutConfiguration& configuration) {
    if (!shortcut.key().isSupported())
        return PDFViewerShortcutValidationError::unsupportedKey;
    // Read as unsigned, so a negative raw value counts as "above 15" too.
    if (static_cast<quint64>(shortcut.modifiers().rawValue()) > 15)
        return PDFViewerShortcutValidationError::unsupportedModifier;
    constexpr qint64 primary = PDFViewerShortcutModifiers::controlBit |
                               PDFViewerShortcutModifiers::optionBit | PDFViewerShortcutModifiers::commandBit;
    if ((shortcut.modifiers().rawValue() & primary) == 0)
        return PDFViewerShortcutValidationError::missingPrimaryModifier;
    if (isReserved(shortcut))
        return PDFViewerShortcutValidationError::reserved;
    for (PDFViewerShortcutAction other : PDFViewerShortcutAction::allCases()) {
        if (other == action)
            continue;
        const QString id = other.rawValue();
        const PDFViewerShortcut effective =
            configuration.overrides.value(id, PDFViewerShortcutPolicy::shortcut(other).shortcut);
        if (configuration.deletedActionIDs.contains(id) || effective.isUnassigned())
            continue;
        if (effective == shortcut)
            return PDFViewerShortcutValidationError::duplicateOf(other);
    }
    return std::nullopt;
}
