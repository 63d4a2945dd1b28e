#pragma once

#include <QFont>

// Fonts at design sizes given in points, where one point is one device-
// independent pixel (the unit of every size in the viewer's layout). Qt point
// sizes are 1/72 inch at the screen's logical DPI, so a design point is
// 72 / logical-DPI Qt points. Images that fonts are drawn into must carry the
// same logical DPI (pdfLogicalDpi()) for text to keep its design size.
// Chinese text falls back to Noto Sans/Serif CJK SC.

// The logical DPI fonts are sized against (the primary screen's, else 96).
qreal pdfLogicalDpi();

// The system sans font at size and weight.
QFont pdfSystemFont(qreal size, QFont::Weight weight = QFont::Normal);
// The serif design of the system font.
QFont pdfSerifFont(qreal size, QFont::Weight weight = QFont::Normal);
// The monospaced design of the system font.
QFont pdfMonospacedFont(qreal size, QFont::Weight weight = QFont::Normal);
