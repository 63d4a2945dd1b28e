#pragma once

#include "platform/ViewCacheKey.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QVector>

// What a window showed of one document when the document left it: enough to
// paint the same picture at once when the same file content is opened again,
// before the engine has loaded it. A plain value: copy it to any thread.
//
// Limits (ViewCache refuses to store, and drops on reading, a view outside
// them): 1 <= pageCount <= 20,000; 0 <= page < pageCount; 0.1 <= scale <= 8;
// `rotations` empty or one entry per page, each a multiple of 90 in 0..270;
// sizes positive and at most 32,768 pixels a side; devicePixelRatio in
// (0, 16]; at most 1,000 thumbnails with distinct page indices in range.
struct CachedView {
    ViewCacheKey key;

    int pageCount = 0;
    // The current page (0-based) and its display box size in points: checked
    // against the real document when it arrives; a mismatch drops the picture.
    int page = 0;
    QSizeF pageSize;

    double scale = 1.0;
    bool autoScales = false;
    int displayMode = 0;
    // Clip origin in document space (logical pixels), as PdfView keeps it.
    QPointF scrollOrigin;
    // Extra rotation per page in degrees (0, 90, 180, 270); empty: none. Stored
    // sparsely (only the turned pages), read back as one entry per page.
    QVector<int> rotations;

    QSize windowSize;
    double devicePixelRatio = 1.0;

    // The visible region's composed sharp pixels in device pixels (null when
    // the view was not sharp yet), and where it sits in the viewport, in
    // logical pixels. Read back in Format_RGB32 (an opaque picture) or
    // Format_ARGB32 (one with transparency), with devicePixelRatio set.
    QImage picture;
    QRectF pictureRect;

    // Thumbnails rendered so far: page index -> small image.
    QList<QPair<int, QImage>> thumbnails;
};
