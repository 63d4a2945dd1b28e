/*
 * Test double for the announcer that stores each message and its priority in two parallel lists,
 * which tests read back.
 */
#pragma once

#include "platform/AccessibilityAnnouncer.h"

#include <QStringList>

// Keeps every announcement instead of speaking it.
class RecordingAccessibilityAnnouncer final : public AccessibilityAnnouncer {
public:
    void announce(const QString& message, int priority) override {
        m_messages.append(message);
        m_priorities.append(priority);
    }
    const QStringList& messages() const { return m_messages; }
    const QList<int>& priorities() const { return m_priorities; }
    // Empties both lists together, so an index into messages() still matches the same index in
    // priorities().
    void clear() {
        m_messages.clear();
        m_priorities.clear();
    }

private:
    QStringList m_messages;
    QList<int> m_priorities;
};
