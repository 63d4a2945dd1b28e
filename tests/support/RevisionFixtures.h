#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Two revisions of a drawing sheet, written at test time: a plan on an A0
// landscape sheet (frame, title block, walls, labels) and the edits a
// reviewer looks for. Every sheet can be "plotted" shifted and scaled onto a
// page of another size, the way a re-export with another origin or paper
// size comes out.
namespace RevisionFixtures {

inline constexpr QSizeF kA0Landscape{3370, 2384};
inline constexpr QSizeF kA1Landscape{2384, 1684};

struct Sheet {
    // The edits (false: the first revision).
    bool doorMoved = false;        // a doorWidth × 40 pt door outline moved 10 pt right
    double doorWidth = 20;         // points
    // The door drawn with its left edge on a wall line, and moved 10 pt along
    // the wall instead of right.
    bool doorAgainstWall = false;
    bool lineDeleted = false;      // a 400 pt wall line removed
    bool dimensionChanged = false; // the dimension text "3600" reads "3650"
    bool noteAdded = false;        // the note "NOTE: FIRE DOOR" added
    // The dimension drawn invisible (text render mode 3, as an OCR layer or
    // a hidden attribute is): its text changes without any ink changing.
    bool dimensionInvisible = false;
    // The plot: the A0 drawing scaled by `scale` and moved by `shift`
    // (page space, points: x right, y down) onto a page of `pageSize`.
    QSizeF pageSize = kA0Landscape;
    double scale = 1.0;
    QPointF shift;
    // 90: the plot is a portrait page (sides of `pageSize` swapped) with
    // /Rotate 90, its content turned so that it shows the same landscape sheet.
    int rotate = 0;
};

// Writes one page of `sheet` (or `pages` copies of it); false when the file
// cannot be written.
bool writeSheet(const QString& path, const Sheet& sheet, int pages = 1);

// Where the edits lie in the page space of an unshifted, unscaled A0 sheet,
// covering both revisions.
QRectF doorArea(double doorWidth = 20, bool againstWall = false);
QRectF deletedLineArea();
QRectF dimensionArea();
QRectF noteArea();

} // namespace RevisionFixtures
