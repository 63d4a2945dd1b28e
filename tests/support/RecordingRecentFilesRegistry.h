#pragma once

#include "platform/RecentFilesRegistry.h"

#include <QList>

// Records the locations reported instead of touching the desktop's list.
class RecordingRecentFilesRegistry final : public RecentFilesRegistry {
public:
    bool noteRecentDocument(const QUrl& location) override {
        m_noted.append(location);
        return true;
    }
    const QList<QUrl>& notedLocations() const { return m_noted; }

private:
    QList<QUrl> m_noted;
};
