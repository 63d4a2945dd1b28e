#include "platform/compare/CompareTypes.h"

#include <QLineF>
#include <cmath>

QTransform CompareAlignment::toTransform() const {
    QTransform t;
    t.translate(offset.x(), offset.y());
    t.scale(scale, scale);
    t.rotate(90.0 * (((quarterTurns % 4) + 4) % 4));
    return t;
}

QString CompareAlignment::describe() const {
    const double mm = std::hypot(offset.x(), offset.y()) / CompareSettings::kPointsPerMillimetre;
    const QString format = manual ? QStringLiteral("已手动对齐（偏移 %1 mm，比例 %2）")
                                  : QStringLiteral("已自动对齐（偏移 %1 mm，比例 %2）");
    return format.arg(mm, 0, 'f', 1).arg(scale, 0, 'f', 3);
}

std::optional<CompareAlignment> CompareAlignment::fromPointPairs(QPointF new1, QPointF new2, QPointF old1,
                                                                 QPointF old2) {
    for (const QPointF& p : {new1, new2, old1, old2})
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return std::nullopt;
    const QPointF dn = new2 - new1;
    const QPointF dold = old2 - old1;
    const double ln = std::hypot(dn.x(), dn.y());
    const double lo = std::hypot(dold.x(), dold.y());
    if (!(ln > 1e-6) || !(lo > 1e-6))
        return std::nullopt;
    // The angle from the old direction to the new one, clockwise on screen
    // (y down), rounded to the nearest quarter turn.
    const double angle = std::atan2(dn.y(), dn.x()) - std::atan2(dold.y(), dold.x());
    int turns = int(std::lround(angle / (M_PI / 2)));
    turns = ((turns % 4) + 4) % 4;
    CompareAlignment a;
    a.scale = ln / lo;
    a.quarterTurns = turns;
    a.manual = true;
    // Translation that takes the midpoint of the old pair onto the midpoint
    // of the new pair (the least-squares fit once rotation and scale are fixed).
    QTransform rs;
    rs.scale(a.scale, a.scale);
    rs.rotate(90.0 * turns);
    const QPointF oldMid = (old1 + old2) / 2, newMid = (new1 + new2) / 2;
    a.offset = newMid - rs.map(oldMid);
    return a;
}
