/*
 * Points the XDG config and data folders into subfolders of a temporary directory while the object
 * lives, and puts the earlier values back on destruction.
 */
#include "TestEnvironment.h"

#include <QDir>

TestEnvironment::TestEnvironment()
    : m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldData(qgetenv("XDG_DATA_HOME")) {
    QDir(m_dir.path()).mkpath(QStringLiteral("config"));
    QDir(m_dir.path()).mkpath(QStringLiteral("data"));
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toUtf8());
}

// An unset variable was read as empty and is put back as an empty value, not removed.
TestEnvironment::~TestEnvironment() {
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
}

std::shared_ptr<PreferenceSuite> TestEnvironment::openSuite(const QString& suiteName) const {
    return PreferenceSuite::open(suiteName);
}
