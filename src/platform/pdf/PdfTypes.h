#pragma once

// Small value types shared by the PDF adapter and its callers. Nothing here
// depends on the engine.
//
// Page space (used by every rectangle the adapter hands out): points
// (1/72 inch), UNROTATED, origin at the top-left corner of the page's crop
// box, x to the right, y DOWN. So the crop box is always (0, 0, w, h); the
// media box may start at negative coordinates when it is larger. The page's
// rotation is applied only when mapping page space to the screen (see
// PdfGeometry.h), never to page-space rectangles.

#include <QMetaType>

enum class PdfDisplayBox { Media, Crop };

// Why a file could not be loaded.
enum class PdfLoadError {
    None,
    Unreadable, // missing, not a PDF, corrupt, truncated, empty, or repaired into zero pages
    Locked,     // needs a password and the empty password does not open it
    TooManyPages, // more pages than the caller's maximum (told before any page is set up)
};

// A range of UTF-16 code units in a page's text (QString indices).
struct PdfTextRange {
    int location = -1;
    int length = 0;

    bool isValid() const { return location >= 0 && length >= 0; }
    int end() const { return location + length; }
    friend bool operator==(const PdfTextRange&, const PdfTextRange&) = default;
};

Q_DECLARE_METATYPE(PdfTextRange)
