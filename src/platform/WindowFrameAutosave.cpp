#include "platform/WindowFrameAutosave.h"

#include "platform/PreferenceSuite.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QWidget>

namespace {
constexpr int saveDelayMs = 250;
constexpr int maxExtent = 100000;

std::optional<int> integer(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < -maxExtent || number > maxExtent)
        return std::nullopt;
    return int(number);
}

bool liesOnSomeScreen(const QRect& frame) {
    const auto screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return true;
    for (const QScreen* screen : screens) {
        const QRect visible = frame.intersected(screen->availableGeometry());
        // Enough of the window to grab it again.
        if (visible.width() >= 40 && visible.height() >= 20)
            return true;
    }
    return false;
}
} // namespace

WindowFrameAutosave::WindowFrameAutosave(QWidget* window, std::shared_ptr<PreferenceSuite> suite,
                                         QString autosaveName)
    : QObject(window), m_window(window), m_suite(std::move(suite)), m_name(std::move(autosaveName)) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(saveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &WindowFrameAutosave::save);
}

WindowFrameAutosave* WindowFrameAutosave::attach(QWidget* window, std::shared_ptr<PreferenceSuite> suite,
                                                 const QString& autosaveName) {
    auto* autosave = new WindowFrameAutosave(window, std::move(suite), autosaveName);
    autosave->restore();
    window->installEventFilter(autosave);
    return autosave;
}

QByteArray WindowFrameAutosave::encode(const QRect& frame) {
    QJsonObject object;
    object.insert(QStringLiteral("x"), frame.x());
    object.insert(QStringLiteral("y"), frame.y());
    object.insert(QStringLiteral("width"), frame.width());
    object.insert(QStringLiteral("height"), frame.height());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QRect> WindowFrameAutosave::decode(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto x = integer(object, "x");
    const auto y = integer(object, "y");
    const auto width = integer(object, "width");
    const auto height = integer(object, "height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return QRect(*x, *y, *width, *height);
}

void WindowFrameAutosave::restore() {
    if (!m_window || !m_suite)
        return;
    const auto bytes = m_suite->data(m_name);
    if (!bytes)
        return;
    auto frame = decode(*bytes);
    if (!frame)
        return;
    if (m_window->minimumSize() == m_window->maximumSize())
        frame->setSize(m_window->size());
    if (!liesOnSomeScreen(*frame))
        return;
    m_window->setGeometry(*frame);
}

void WindowFrameAutosave::save() {
    m_saveTimer.stop();
    if (!m_window || !m_suite)
        return;
    const QRect frame = m_window->geometry();
    if (frame.isEmpty())
        return;
    const QByteArray bytes = encode(frame);
    if (m_suite->data(m_name) != bytes)
        m_suite->setData(m_name, bytes);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // A drag sends a stream of these; the file is written once it settles.
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            if (m_saveTimer.isActive())
                save();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
