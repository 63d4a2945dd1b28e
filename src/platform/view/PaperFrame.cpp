/*
 * Builds opaque colours by darkening the background as black at a given alpha would, then lays
 * thin rectangles of them around the paper, so each frame is a handful of opaque fillRect calls.
 */
#include "platform/view/PaperFrame.h"

#include <QPainter>
#include <algorithm>

namespace PaperFrame {

QColor shade(const QColor& background, int alpha) {
    // keep is what black at `alpha` leaves of each channel: alpha 45 keeps 1 − 45/255 ≈ 0.82, so
    // white becomes a light grey; alpha outside 0…255 is clamped.
    const double keep = 1.0 - std::clamp(alpha, 0, 255) / 255.0;
    const QColor rgb = background.toRgb();
    return QColor::fromRgbF(float(rgb.redF() * keep), float(rgb.greenF() * keep), float(rgb.blueF() * keep));
}

void drawShadow(QPainter& p, const QRectF& paper, const QColor& background) {
    const QColor near = shade(background, 45);
    const QColor far = shade(background, 20);
    // The near strips are 2 pixels thick and start 2 pixels in from the corner; the far strips lie
    // 1 pixel beyond them, so the shadow lightens outwards.
    p.fillRect(QRectF(paper.right(), paper.top() + 2, 2, paper.height()), near);
    p.fillRect(QRectF(paper.left() + 2, paper.bottom(), paper.width() - 2, 2), near);
    p.fillRect(QRectF(paper.right() + 2, paper.top() + 3, 1, paper.height()), far);
    p.fillRect(QRectF(paper.left() + 3, paper.bottom() + 2, paper.width() - 1, 1), far);
}

void drawEdge(QPainter& p, const QRectF& paper, const QColor& background, double devicePixelRatio) {
    // One device pixel in logical units: 0.5 at a ratio of 2; ratios below 1 count as 1.
    const double w = 1.0 / std::max(1.0, devicePixelRatio);
    const QColor edge = shade(background, 70);
    p.fillRect(QRectF(paper.left() - w, paper.top() - w, paper.width() + 2 * w, w), edge);
    p.fillRect(QRectF(paper.left() - w, paper.bottom(), paper.width() + 2 * w, w), edge);
    // The side strips span only the paper's height, since the top and bottom strips already cover
    // the corners.
    p.fillRect(QRectF(paper.left() - w, paper.top(), w, paper.height()), edge);
    p.fillRect(QRectF(paper.right(), paper.top(), w, paper.height()), edge);
}

} // namespace PaperFrame
