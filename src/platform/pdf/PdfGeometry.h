#pragma once

// Pure geometry shared by the renderer and the view, so that what is drawn
// and where the view thinks it is agree to the pixel. No engine types.
//
// Device space of a page = the chosen box of the page, rotated clockwise by
// the page's rotation, scaled, with its top-left corner at (0, 0). One point
// at scale 1.0 is one device pixel (the caller folds the device pixel ratio
// into the scale).

#include <QRectF>
#include <QSizeF>
#include <QTransform>

namespace PdfGeometry {

// Largest and smallest accepted page side in points. Larger or smaller boxes
// in a file are clamped so layout never overflows or divides by zero.
inline constexpr double kMaxPageSide = 14400.0; // 200 inches, the PDF format's own limit
inline constexpr double kMinPageSide = 1.0;
// Used when a file gives no usable box at all: US Letter.
inline constexpr double kFallbackWidth = 612.0;
inline constexpr double kFallbackHeight = 792.0;

// Any integer to 0, 90, 180 or 270: rounded to the nearest quarter turn,
// negative values wrap (-90 -> 270).
int normalizedRotation(int degrees);

// True for a box with finite coordinates and a positive area.
bool isUsableBox(const QRectF& box);

// The size of `box` after rotation (width and height swap for 90/270).
QSizeF rotatedSize(const QRectF& box, int rotation);

// Maps page space to device space for the given box, rotation (clockwise,
// any multiple of 90) and scale.
QTransform pageToDevice(const QRectF& box, int rotation, double scale);

// The whole page in device pixels: (0, 0, ceil(w * scale), ceil(h * scale)).
QRect deviceRect(const QRectF& box, int rotation, double scale);

} // namespace PdfGeometry
