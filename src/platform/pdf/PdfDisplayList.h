#pragma once

#include "platform/pdf/PdfTypes.h"

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <memory>

class PdfCookie;
struct PdfTextLayout;
struct PdfDisplayListPrivate;

// A page's drawing recorded once (PdfDocument::buildDisplayList) and replayed
// for every tile at any scale and rotation. Immutable after creation: copies
// share the same recording, and any number of threads may render from it at
// once without the document's lock. A default-constructed list is null.
class PdfDisplayList {
public:
    PdfDisplayList() = default;
    explicit PdfDisplayList(std::shared_ptr<const PdfDisplayListPrivate> d);

    bool isNull() const { return !m_d; }
    int pageIndex() const;
    // The boxes of the page at recording time, in page space.
    QRectF mediaBox() const;
    QRectF cropBox() const;
    QRectF boundsForBox(PdfDisplayBox box) const;
    // Bytes the recording allocated for itself (net, measured by the engine's
    // allocator while it recorded; fonts and images the engine's store holds
    // are not counted). For cache accounting.
    qint64 byteSize() const;

    const PdfDisplayListPrivate* d() const { return m_d.get(); }

private:
    std::shared_ptr<const PdfDisplayListPrivate> m_d;
};

// Renders the part `tile` (device pixels, see PdfGeometry.h) of the page
// recorded in `list`, drawn with `box`, `rotation` and `scale`, on white
// paper. Any thread; no lock on the document. Returns a QImage of tile.size()
// in Format_RGB32, or a null image when cancelled, when the list is null,
// when the tile is empty or absurdly large (over 64 megapixels), or on an
// engine error.
//
// `minimumLineWidth` (device pixels) draws every stroke at least that wide,
// so hairlines stay visible at any scale; 0 draws the widths the file gives
// (what printing wants).
QImage renderTile(const PdfDisplayList& list, PdfDisplayBox box, double scale, int rotation,
                  const QRect& tile, PdfCookie* cookie = nullptr, double minimumLineWidth = 0.0);

// The whole page at `scale` (a thumbnail or preview): renderTile over the
// page's full device rectangle.
QImage renderPage(const PdfDisplayList& list, PdfDisplayBox box, double scale, int rotation,
                  PdfCookie* cookie = nullptr, double minimumLineWidth = 0.0);

// Grey rendering for comparing pages: the part `tile` (device pixels) of the
// recorded page drawn through `pageToDevice` (page space -> device pixels;
// any affine map, e.g. a revision aligned onto another) into `samples`, one
// byte a pixel (255 = paper, 0 = full ink), `stride` bytes a row, covering
// tile.size(). Strokes are at least `minimumLineWidth` device pixels wide.
// `antialiasBits` (0..8) sets the anti-aliasing: 8 as on screen; 0 draws
// every pixel as ink or paper, several times quicker on a dense sheet.
// Any thread; no lock on the document. False when cancelled, on an engine
// error, for a null list or an empty or absurd (over 64 megapixels) tile.
bool renderGrayInto(const PdfDisplayList& list, const QTransform& pageToDevice, const QRect& tile,
                    uchar* samples, qsizetype stride, PdfCookie* cookie = nullptr,
                    double minimumLineWidth = 0.0, int antialiasBits = 8);
// The same into a new Format_Grayscale8 image of tile.size(); null on failure.
QImage renderGrayTile(const PdfDisplayList& list, const QTransform& pageToDevice, const QRect& tile,
                      PdfCookie* cookie = nullptr, double minimumLineWidth = 0.0, int antialiasBits = 8);

// The page's text with the box of every character (page space), replayed
// from the recording instead of parsing the page again: the same characters
// PdfPage::textLayout() gives. Any thread; no lock on the document. Null
// when cancelled, for a null list or on an engine error.
std::shared_ptr<const PdfTextLayout> textLayoutFromList(const PdfDisplayList& list, PdfCookie* cookie = nullptr);
