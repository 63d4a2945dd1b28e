#pragma once

#include <QColor>
#include <QImage>

// How a comparison tile is drawn from two revisions of a page: the SHOWN page
// (the view's document) and the OTHER page (the same index of the document it
// is compared with), both rendered into the same device pixels.
//
// Overlay colours are chosen to be told apart with the common colour-vision
// deficiencies (the blue and orange of the Okabe–Ito set, never red against
// green): ink only in the shown revision is blue, ink only in the other one
// orange, ink in both a neutral dark grey. "Ink" is how far a pixel is from
// white paper (255 − its darkest channel), so a red or yellow line counts as
// fully as a black one, and anti-aliased edges blend smoothly.
namespace TileComparison {

enum Mode : int {
    None = 0,     // the shown page alone (an ordinary tile)
    Overlay = 1,  // both revisions in one picture
    OtherOnly = 2 // the other revision alone, in its own colours, aligned to the shown page
};

inline QColor shownInk() { return QColor(0x00, 0x72, 0xB2); } // blue
inline QColor otherInk() { return QColor(0xE6, 0x7E, 0x00); } // orange
inline QColor commonInk() { return QColor(0x3C, 0x3C, 0x3C); } // dark grey

// Both images of one size, `shown` Format_RGB32, `other` Format_RGB32 or
// Format_Grayscale8 (its ink drawn in grey: quicker); a null `other` counts
// as blank paper (a page the other file does not have). Returns the overlay picture, or a
// null image when `shown` is null or the sizes differ. Any thread.
QImage composeOverlay(const QImage& shown, const QImage& other);

} // namespace TileComparison
