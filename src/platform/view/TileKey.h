#pragma once

#include <QHashFunctions>
#include <QRect>
#include <cmath>

// Identifies one rendered piece of a page. Value type; any thread.
//
// `scaleKey` is the device scale (view scale × device pixel ratio) in units of
// 2^-20, so scales that differ by less than a millionth share tiles; a
// whole-page preview uses kPreviewScaleKey. `rect` is in the page's device
// pixels at that scale (see PdfGeometry::deviceRect). `dprKey` is the device
// pixel ratio × 100. `contentRevision` is the document's layer state
// (PdfDocument::contentRevision) the tile was asked for, `lineWidthKey` the
// minimum stroke width in hundredths of a device pixel (0: true widths): a
// tile of another revision or width is never the sharp tile, only a stand-in.
// `compareMode` says what a comparison draws (0: the page alone; see
// TileComparison::Mode) and `compareRevision` which comparison and which
// alignment of this page the tile was drawn for: both change the pixels.
struct TileKey {
    static constexpr qint64 kPreviewScaleKey = -1;

    int page = -1;
    qint64 scaleKey = 0;
    int rotation = 0;
    QRect rect;
    int dprKey = 100;
    quint64 contentRevision = 0;
    int lineWidthKey = 0;
    int compareMode = 0;
    quint64 compareRevision = 0;

    static qint64 scaleKeyFor(double deviceScale) { return std::llround(deviceScale * 1048576.0); }
    static int dprKeyFor(double dpr) { return int(std::lround(dpr * 100.0)); }
    static int lineWidthKeyFor(double minimumLineWidth) {
        return std::isfinite(minimumLineWidth) && minimumLineWidth > 0 ? int(std::lround(minimumLineWidth * 100.0))
                                                                       : 0;
    }
    bool isPreview() const { return scaleKey == kPreviewScaleKey; }
    // Drawn from the same content with the same settings (any scale).
    bool sameVariant(const TileKey& other) const {
        return contentRevision == other.contentRevision && lineWidthKey == other.lineWidthKey &&
               compareMode == other.compareMode && compareRevision == other.compareRevision;
    }

    friend bool operator==(const TileKey&, const TileKey&) = default;
};

inline size_t qHash(const TileKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.page, k.scaleKey, k.rotation, k.rect.x(), k.rect.y(), k.rect.width(),
                      k.rect.height(), k.dprKey, k.contentRevision, k.lineWidthKey,
                      k.compareMode, k.compareRevision);
}
