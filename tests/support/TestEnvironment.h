#pragma once

#include "platform/PreferenceSuite.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private temporary folder for one test: XDG_CONFIG_HOME and XDG_DATA_HOME
// point into it while the object lives, so nothing touches the user's files.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // A fresh preference suite backed by a file in this folder.
    std::shared_ptr<PreferenceSuite> openSuite(const QString& suiteName) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};
