#pragma once

#include <QColor>
#include <QPalette>

// The viewer's three shared colours. Appearance-dependent colours are resolved
// from the palette in force when they are drawn (see platform/Appearance.h), so
// callers pass the palette of the widget that paints; a palette change followed
// by a repaint switches every use at once. Thread: any (pure functions over
// constants created once).

// The brand colour, the same in every appearance: sRGB (0.02, 0.36, 0.73).
QColor pdfBrandFill();

// "PDFReaderAccent": sRGB (0.43, 0.74, 1.0) in a dark appearance, otherwise
// sRGB (0.02, 0.36, 0.73).
QColor pdfAccent(const QPalette& appearance);
QColor pdfAccentForDarkAppearance(bool dark);

// The separator colour of the appearance: the window text colour at 10 %
// (black lines on light windows, white lines on dark ones).
QColor pdfPanelBorder(const QPalette& appearance);

// colour with its alpha multiplied by opacity (0…1).
QColor pdfWithOpacity(QColor colour, qreal opacity);

// The palette with pdfAccent as its highlight and link colour: the tint that
// the viewer and help windows apply to their whole content.
QPalette pdfTintedPalette(const QPalette& appearance);
