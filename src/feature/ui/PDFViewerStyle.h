#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QPainter;
class QRectF;

// Named text styles and system colours of the viewer window, resolved from the
// palette in force when they are used (so a palette change followed by a
// refresh or repaint follows light/dark). Sizes are design points (one device-
// independent pixel each). Thread: main thread.

// Caption (11), caption 2 (10), body (13) and title 2 (17) text styles.
QFont pdfCaptionFont(QFont::Weight weight = QFont::Normal);
QFont pdfCaption2Font(QFont::Weight weight = QFont::Normal);
QFont pdfBodyFont(QFont::Weight weight = QFont::Normal);
QFont pdfTitle2Font(QFont::Weight weight = QFont::Normal);
// The monospaced caption 2, used for key names.
QFont pdfMonospacedCaption2Font(QFont::Weight weight = QFont::Normal);

// The primary label colour (window text) and the secondary one (window text at 50 %).
QColor pdfPrimaryText(const QPalette& appearance);
QColor pdfSecondaryText(const QPalette& appearance);
// The warning orange of the status bar.
QColor pdfWarningOrange();
// The window background. (The control background, pdfControlBackground, is
// declared with the help colours in feature/help/PDFHelpPalette.h.)
QColor pdfWindowBackground(const QPalette& appearance);
// The stand-in for the translucent materials: the window colour lifted halfway
// towards the control background (thin) or a quarter of the way (ultra thin).
QColor pdfThinMaterial(const QPalette& appearance);
QColor pdfUltraThinMaterial(const QPalette& appearance);

// Sets the colour text is drawn in by a label-like widget (QPalette::WindowText and Text).
void pdfSetTextColour(QWidget* widget, const QColor& colour);
