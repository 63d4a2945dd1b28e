#pragma once

#include <QPalette>

// Light and dark appearance on a desktop without a system colour-scheme API
// (Qt 6.4 has no QStyleHints::colorScheme): the appearance is read from the
// palette in force. A palette is dark when its window colour is dark.
//
// Widgets that draw appearance-dependent colours resolve them from their own
// palette at paint time, so a QEvent::PaletteChange / ApplicationPaletteChange
// followed by a repaint is all it takes to follow a switch.
namespace Appearance {

// True when the palette's window colour has a lightness below one half.
bool isDark(const QPalette& palette);

// Fixed light colours close to a standard light desktop theme. Used where the
// light appearance must be forced whatever the system uses (image export).
QPalette lightPalette();

// The dark counterpart, for screenshots and tests of the dark appearance.
QPalette darkPalette();

} // namespace Appearance
