/*
 * Animates from a wall clock instead of counting timer ticks: start() restarts the clock and a
 * frame timer whose ticks only ask for a repaint, and progress() derives the elapsed share, so a
 * late or skipped tick never slows the ring down. Painting is static and keeps no state: the view
 * passes the hit and the current progress, ringRect() turns progress into the ring's size, and
 * paint() turns it into opacity.
 */
#include "platform/view/FindIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kFrameMs = 16;
constexpr double kCloseInShare = 0.3; // of the duration: the ring closes in on the hit
constexpr double kFadeShare = 0.3;    // of the duration, at the end: the ring fades
} // namespace

FindIndicator::FindIndicator(QObject* parent) : QObject(parent), m_timer(new QTimer(this)) {
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, &FindIndicator::tick);
}

void FindIndicator::start() {
    m_active = true;
    m_clock.start();
    m_timer->start();
    emit changed();
}

void FindIndicator::stop() {
    if (!m_active)
        return;
    m_active = false;
    m_timer->stop();
    emit changed();
}

double FindIndicator::progress() const {
    if (!m_active)
        return 1.0;
    // At 250 ms this gives 0.25; past 1000 ms it clamps to 1, so the ring paints as finished even
    // before tick() stops the timer.
    return std::clamp(double(m_clock.elapsed()) / kDurationMs, 0.0, 1.0);
}

void FindIndicator::tick() {
    // Stopping here still emits changed(), so the owner repaints once more at progress 1, where
    // paint() draws nothing.
    if (m_clock.elapsed() >= kDurationMs)
        stop();
    else
        emit changed();
}

QRectF FindIndicator::ringRect(const QRectF& hit, double progress) {
    QRectF ring = hit.normalized().adjusted(-kPadding, -kPadding, kPadding, kPadding);
    const QPointF centre = ring.center();
    // A hit 4 pixels wide is padded to 16, then widened to 32 around the same centre, so a tiny
    // hit still gets a visible ring.
    ring.setWidth(std::max(ring.width(), kMinimumExtent));
    ring.setHeight(std::max(ring.height(), kMinimumExtent));
    ring.moveCenter(centre);
    // closing falls from 1 at progress 0 to 0 at progress 0.3, and squaring eases it: progress
    // 0.15 gives 0.5, so 24 × 0.25 = 6 extra pixels per side.
    const double closing = std::clamp(1.0 - progress / kCloseInShare, 0.0, 1.0);
    const double grow = kStartGrowth * closing * closing;
    return ring.adjusted(-grow, -grow, grow, grow);
}

void FindIndicator::paint(QPainter& painter, const QRectF& hit, double progress, const QColor& accent) {
    const QRectF ring = ringRect(hit, progress);
    // fade stays 1 until the last 30%: progress 0.85 gives 0.15 / 0.3 = 0.5, and progress 1 gives
    // 0, which returns early.
    const double fade = std::clamp((1.0 - progress) / kFadeShare, 0.0, 1.0);
    if (fade <= 0.0)
        return;
    const double radius = std::min(ring.width(), ring.height()) / 2.0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A soft glow outside the ring, then the ring itself; the inside stays
    // clear so the hit and its highlight show through.
    for (int i = 3; i >= 1; --i) {
        QColor glow = accent;
        glow.setAlphaF(0.12 * fade);
        painter.setPen(QPen(glow, kStrokeWidth + 3.0 * i));
        painter.drawRoundedRect(ring, radius, radius);
    }
    QColor stroke = accent;
    stroke.setAlphaF(fade);
    painter.setPen(QPen(stroke, kStrokeWidth));
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}
