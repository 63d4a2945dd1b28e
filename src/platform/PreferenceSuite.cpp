#include "platform/PreferenceSuite.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {
// QSettings treats '/' and '\' in keys as group separators; keys of the feature
// are flat, so both are escaped to keep any key round-tripping unchanged.
QString encodeKey(const QString& key) {
    QString out;
    out.reserve(key.size());
    for (QChar c : key) {
        if (c == u'%' || c == u'/' || c == u'\\')
            out += QStringLiteral("%%%1").arg(c.unicode(), 2, 16, QChar(u'0'));
        else
            out += c;
    }
    return out;
}
} // namespace

PreferenceSuite::PreferenceSuite(const QString& suiteName, const QString& filePath)
    : m_suiteName(suiteName), m_filePath(filePath),
      m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat)) {}

PreferenceSuite::~PreferenceSuite() = default;

std::shared_ptr<PreferenceSuite> PreferenceSuite::open(const QString& suiteName) {
    return std::make_shared<PreferenceSuite>(suiteName, filePathForSuite(suiteName));
}

QString PreferenceSuite::filePathForSuite(const QString& suiteName) {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    QString safeName = suiteName;
    safeName.replace(u'/', u'_');
    return base + u'/' + safeName + QStringLiteral(".conf");
}

std::optional<QByteArray> PreferenceSuite::data(const QString& key) const {
    m_settings->sync();
    if (m_settings->status() == QSettings::FormatError)
        return std::nullopt;
    const QVariant value = m_settings->value(encodeKey(key));
    if (!value.isValid() || value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void PreferenceSuite::setData(const QString& key, const QByteArray& value) {
    m_settings->setValue(encodeKey(key), value);
    m_settings->sync();
}

void PreferenceSuite::remove(const QString& key) {
    m_settings->remove(encodeKey(key));
    m_settings->sync();
}

void PreferenceSuite::sync() { m_settings->sync(); }
