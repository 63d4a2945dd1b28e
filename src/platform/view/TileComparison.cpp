/*
 * Builds a comparison overlay pixel by pixel from two renderings of the same size. Each pixel's
 * ink is split into the part both revisions share and the parts only one of them has. Each part
 * then takes its own colour's share away from white paper. The other image may be RGB32, 8-bit
 * grey or null; a null image counts as zero ink everywhere.
 */
#include "platform/view/TileComparison.h"

#include <algorithm>

namespace TileComparison {

namespace {
inline int inkOf(QRgb c) {
    // Ink is the darkest channel's distance from white. White gives 0, pure red (255, 0, 0) gives
    // 255, and grey 200 gives 55.
    return 255 - std::min({qRed(c), qGreen(c), qBlue(c)});
}
} // namespace

QImage composeOverlay(const QImage& shown, const QImage& other) {
    if (shown.isNull() || shown.format() != QImage::Format_RGB32)
        return {};
    const bool grey = other.format() == QImage::Format_Grayscale8;
    // A null other image skips the size and format checks; it is treated as blank paper below.
    if (!other.isNull() && (other.size() != shown.size() || (other.format() != QImage::Format_RGB32 && !grey)))
        return {};
    QImage out(shown.size(), QImage::Format_RGB32);
    if (out.isNull())
        return {};
    // What each ink takes away from white paper, per channel.
    const QColor colours[3] = {commonInk(), shownInk(), otherInk()};
    int away[3][3];
    for (int k = 0; k < 3; ++k) {
        away[k][0] = 255 - colours[k].red();
        away[k][1] = 255 - colours[k].green();
        away[k][2] = 255 - colours[k].blue();
    }
    const int w = shown.width();
    for (int y = 0; y < shown.height(); ++y) {
        const auto* s = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        const auto* o = other.isNull() || grey ? nullptr : reinterpret_cast<const QRgb*>(other.constScanLine(y));
        const uchar* g = grey ? other.constScanLine(y) : nullptr;
        auto* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = inkOf(s[x]);
            // For a grey image the ink is 255 minus the grey value. With no other image the ink is
            // 0, so any shown ink is drawn as shown-only.
            const int b = o ? inkOf(o[x]) : g ? 255 - g[x] : 0;
            if ((a | b) == 0) { // paper in both: most of a drawing
                d[x] = 0xffffffffu;
                continue;
            }
            // Example: with a = 200 and b = 120, both = 120, onlyShown = 80 and onlyOther = 0. The
            // pixel blends the common grey at weight 120 with blue at weight 80.
            const int both = std::min(a, b);
            const int onlyShown = a - both;
            const int onlyOther = b - both;
            int ch[3];
            for (int c = 0; c < 3; ++c) {
                // The weights add up to max(a, b), so a full ink of 255 in one part alone takes
                // exactly that colour's away value and reproduces the ink colour.
                const int taken = (both * away[0][c] + onlyShown * away[1][c] + onlyOther * away[2][c]) / 255;
                ch[c] = std::clamp(255 - taken, 0, 255);
            }
            d[x] = qRgb(ch[0], ch[1], ch[2]);
        }
    }
    return out;
}

} // namespace TileComparison
