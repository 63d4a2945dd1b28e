#include "feature/help/PDFHelpBlueprintGrid.h"

QPainterPath PDFHelpBlueprintGrid::path(const QRectF& rect) {
    QPainterPath grid;
    const QRectF r = rect.normalized();
    // Steps are counted, not accumulated, so the last line lands exactly on an
    // edge that is a multiple of the spacing away.
    for (int i = 0;; ++i) {
        const qreal x = r.left() + i * spacing;
        if (x > r.right())
            break;
        grid.moveTo(x, r.top());
        grid.lineTo(x, r.bottom());
    }
    for (int i = 0;; ++i) {
        const qreal y = r.top() + i * spacing;
        if (y > r.bottom())
            break;
        grid.moveTo(r.left(), y);
        grid.lineTo(r.right(), y);
    }
    return grid;
}
