/*
 * Maps the help card's colour roles onto the given palette's Active-group colours and onto
 * pdfAccent, so the card's colours do not change when its window loses focus.
 */
#include "feature/help/PDFHelpPalette.h"

#include "feature/ui/PDFPalette.h"

QColor pdfHelpPaper(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::Window);
}

QColor pdfHelpInk(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::WindowText);
}

QColor pdfHelpMist(const QPalette& appearance) {
    // The tint under the card's capsule, step badges and vertical rule; the shortcut rows use it
    // faded further.
    return pdfWithOpacity(pdfAccent(appearance), 0.12);
}

QColor pdfHelpGlow(const QPalette& appearance) {
    return pdfControlBackground(appearance);
}

QColor pdfHelpArc(const QPalette& appearance) {
    return pdfAccent(appearance);
}

QColor pdfHelpMuted(const QPalette& appearance) {
    // The secondary label colour: the primary foreground at about half strength.
    return pdfWithOpacity(pdfHelpInk(appearance), 0.58);
}

QColor pdfTextBackground(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::Base);
}

QColor pdfControlBackground(const QPalette& appearance) {
    return appearance.color(QPalette::Active, QPalette::Base);
}
