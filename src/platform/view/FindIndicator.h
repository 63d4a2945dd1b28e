#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QRectF>

class QPainter;
class QTimer;

// The find indicator of the drawing view: for about a second after a search
// hit is selected with `animate`, a ring around the hit draws the eye to it
// (a hit on a sheet at fit may be a few pixels across), then only the plain
// highlight stays. The ring is at least kMinimumExtent logical pixels across
// at any scale; it starts wider and closes in on the hit, then fades.
//
// The indicator keeps only its clock; the view tells it where the hit is when
// painting. `changed()` asks the owner to repaint, about every 16 ms while
// running and once when it ends.
//
// Thread: main thread only.
class FindIndicator : public QObject {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 1000;
    static constexpr double kMinimumExtent = 32.0; // logical pixels, the ring's outer size at rest
    static constexpr double kPadding = 6.0;        // between the hit and the ring
    static constexpr double kStartGrowth = 24.0;   // extra size on each side when it appears
    static constexpr double kStrokeWidth = 3.0;

    explicit FindIndicator(QObject* parent = nullptr);

    void start();
    void stop();
    bool isActive() const { return m_active; }
    // Elapsed share of the duration, 0…1 (1 when not running).
    double progress() const;

    // Where the ring lies around `hit` (view space) at `progress`.
    static QRectF ringRect(const QRectF& hit, double progress);
    // Ring and glow around `hit` at `progress`, in `accent`.
    static void paint(QPainter& painter, const QRectF& hit, double progress,
                      const QColor& accent = QColor(255, 122, 0));

signals:
    void changed();

private:
    void tick();

    QTimer* m_timer;
    QElapsedTimer m_clock;
    bool m_active = false;
};
