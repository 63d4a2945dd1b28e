#include "platform/pdf/PdfGeometry.h"

#include <cmath>

namespace PdfGeometry {

int normalizedRotation(int degrees) {
    int r = degrees % 360;
    if (r < 0)
        r += 360;
    r = ((r + 45) / 90) * 90;
    return r >= 360 ? 0 : r;
}

bool isUsableBox(const QRectF& box) {
    return std::isfinite(box.x()) && std::isfinite(box.y()) && std::isfinite(box.width()) &&
           std::isfinite(box.height()) && box.width() > 0 && box.height() > 0;
}

QSizeF rotatedSize(const QRectF& box, int rotation) {
    const int r = normalizedRotation(rotation);
    return (r == 90 || r == 270) ? QSizeF(box.height(), box.width()) : box.size();
}

QTransform pageToDevice(const QRectF& box, int rotation, double scale) {
    const double w = box.width();
    const double h = box.height();
    // Move the box's top-left corner to the origin, turn clockwise (y is
    // down, so a positive angle turns clockwise on screen), move the turned
    // box back into the positive quadrant, then scale.
    QTransform t;
    t.scale(scale, scale);
    switch (normalizedRotation(rotation)) {
    case 90:
        t.translate(h, 0);
        break;
    case 180:
        t.translate(w, h);
        break;
    case 270:
        t.translate(0, w);
        break;
    default:
        break;
    }
    t.rotate(normalizedRotation(rotation));
    t.translate(-box.x(), -box.y());
    return t;
}

QRect deviceRect(const QRectF& box, int rotation, double scale) {
    const QSizeF s = rotatedSize(box, rotation) * scale;
    return QRect(0, 0, int(std::ceil(s.width() - 1e-6)), int(std::ceil(s.height() - 1e-6)));
}

} // namespace PdfGeometry
