#pragma once

#include <QColor>
#include <QPalette>

// The help card's six colours. The system colours among them follow the
// appearance of the palette they are resolved from (the painting widget's), so
// a card painted under a light palette shows its light colours whatever the
// application uses. The accent-based ones derive from pdfAccent.

QColor pdfHelpPaper(const QPalette& appearance); // window background
QColor pdfHelpInk(const QPalette& appearance);   // primary foreground
QColor pdfHelpMist(const QPalette& appearance);  // pdfAccent at 12 %
QColor pdfHelpGlow(const QPalette& appearance);  // control background
QColor pdfHelpArc(const QPalette& appearance);   // pdfAccent
QColor pdfHelpMuted(const QPalette& appearance); // secondary foreground

// Further system colours the card uses: the text background (the middle of its
// gradient) and the control background (the shortcut badges).
QColor pdfTextBackground(const QPalette& appearance);
QColor pdfControlBackground(const QPalette& appearance);
