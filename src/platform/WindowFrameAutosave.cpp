/*
 * Keeps a top-level widget's frame as compact JSON in a PreferenceSuite under an autosave name.
 * attach applies the stored frame first and then watches the window. Move, resize and state
 * changes restart a 250 ms single-shot timer that calls save, and close or hide flush a pending
 * save at once. m_normalFrame holds the last non-maximized geometry, so a maximized window stores
 * the frame it returns to plus a maximized flag. The object is the window's child and is deleted
 * with it.
 */
#include "platform/WindowFrameAutosave.h"

#include "platform/PlatformWindow.h"
#include "platform/PreferenceSuite.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <algorithm>
#include <QWidget>

namespace {
constexpr int saveDelayMs = 250;
constexpr int maxExtent = 100000;

// Accepts only a JSON number with a whole value within ±100000. A string, 12.5 or 200000 each give
// nullopt.
std::optional<int> integer(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < -maxExtent || number > maxExtent)
        return std::nullopt;
    return int(number);
}

// The screen a saved frame lands on: the one it overlaps most, else the
// primary one (its screen is gone, or it lies beyond every screen).
const QScreen* screenFor(const QRect& frame) {
    const QScreen* best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect common = frame.intersected(screen->availableGeometry());
        const qint64 area = qint64(common.width()) * common.height();
        // Only a strictly larger overlap replaces the best, so on equal areas the first listed
        // screen wins.
        if (!common.isEmpty() && area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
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
    // The filter is installed after restore. Moves while the window is hidden never start the
    // timer, because eventFilter checks visibility.
    window->installEventFilter(autosave);
    return autosave;
}

QByteArray WindowFrameAutosave::encode(const Frame& frame) {
    QJsonObject object;
    object.insert(QStringLiteral("x"), frame.geometry.x());
    object.insert(QStringLiteral("y"), frame.geometry.y());
    object.insert(QStringLiteral("width"), frame.geometry.width());
    object.insert(QStringLiteral("height"), frame.geometry.height());
    // The key is written only when true; decodeFrame reads its absence as a normal window.
    if (frame.maximized)
        object.insert(QStringLiteral("maximized"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QRect> WindowFrameAutosave::decode(const QByteArray& bytes) {
    const auto frame = decodeFrame(bytes);
    if (!frame)
        return std::nullopt;
    return frame->geometry;
}

std::optional<WindowFrameAutosave::Frame> WindowFrameAutosave::decodeFrame(const QByteArray& bytes) {
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto x = integer(object, "x");
    const auto y = integer(object, "y");
    const auto width = integer(object, "width");
    const auto height = integer(object, "height");
    // Width and height must be positive, but x and y may be negative, as on a screen left of or
    // above another.
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    // Anything but true (absent, false, a string) is a normal window.
    const bool maximized = object.value(QStringLiteral("maximized")).toBool(false);
    return Frame{QRect(*x, *y, *width, *height), maximized};
}

void WindowFrameAutosave::restore() {
    if (!m_window || !m_suite)
        return;
    // This gives save a fallback frame even when nothing is stored or the stored bytes fail to
    // decode.
    m_normalFrame = m_window->geometry();
    const auto bytes = m_suite->data(m_name);
    if (!bytes)
        return;
    auto frame = decodeFrame(*bytes);
    if (!frame)
        return;
    QRect geometry = frame->geometry;
    // A fixed-size window (minimum equals maximum) keeps its own size and takes only the saved
    // position. The check below also keeps it from being maximized.
    if (m_window->minimumSize() == m_window->maximumSize())
        geometry.setSize(m_window->size());
    if (const QScreen* screen = screenFor(geometry)) {
        geometry = PlatformWindow::fitInto(geometry, screen->availableGeometry(), PlatformWindow::titleBarHeight(*m_window));
    }
    m_window->setGeometry(geometry);
    // The geometry is read back so m_normalFrame holds what the window actually took, which its
    // size limits may have changed.
    m_normalFrame = m_window->geometry();
    if (frame->maximized && m_window->minimumSize() != m_window->maximumSize())
        m_window->setWindowState(m_window->windowState() | Qt::WindowMaximized);
}

void WindowFrameAutosave::save() {
    // Stopping first means a flush from Close or Hide is not repeated when the timer would have
    // fired.
    m_saveTimer.stop();
    if (!m_window || !m_suite)
        return;
    const Qt::WindowStates state = m_window->windowState();
    // A full-screen frame is the screen, a minimized one nothing to return to:
    // the frame saved before stays.
    if (state & (Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const bool maximized = state & Qt::WindowMaximized;
    // While maximized the geometry is the maximized one, so the earlier normal frame is kept and
    // saved with maximized true.
    if (!maximized && !m_window->geometry().isEmpty())
        m_normalFrame = m_window->geometry();
    if (m_normalFrame.isEmpty())
        return;
    const QByteArray bytes = encode(Frame{m_normalFrame, maximized});
    // A window that ends where it started causes no write.
    if (m_suite->data(m_name) != bytes)
        m_suite->setData(m_name, bytes);
}

bool WindowFrameAutosave::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // A drag sends a stream of these; the file is written once it settles.
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            // Only a pending change is flushed; otherwise the stored frame is already current.
            if (m_saveTimer.isActive())
                save();
            break;
        default:
            break;
        }
    }
    // Events are never consumed, so the window handles them as usual.
    return QObject::eventFilter(watched, event);
}
