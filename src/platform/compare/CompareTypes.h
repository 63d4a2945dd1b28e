#pragma once

// Value types of comparing two revisions of a document page by page. QtCore
// and QtGui only; plain values, safe on any thread.
//
// Page space everywhere (see platform/pdf/PdfTypes.h): points, unrotated,
// origin at the top-left corner of the crop box, y down. "Shown" is the
// document in the window (the new revision), "other" the one it is compared
// with (the old revision).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <optional>

// Maps the OTHER (old) page's page space onto the SHOWN (new) page's page
// space: new = offset + scale · R(quarterTurns) · old, where R turns by
// quarterTurns × 90° clockwise (as seen on screen, y down) about the origin.
struct CompareAlignment {
    double scale = 1.0;
    QPointF offset;       // points, in the shown page's space
    int quarterTurns = 0; // 0..3, from the difference of the pages' /Rotate
    bool manual = false;  // set by the user from two point pairs

    // Old page space -> new page space.
    QTransform toTransform() const;
    // "已自动对齐（偏移 3.2 mm，比例 1.000）" for an automatic alignment,
    // "已手动对齐（偏移 …，比例 …）" for a manual one; the offset is the
    // length of `offset` in millimetres on paper.
    QString describe() const;
    // The similarity that takes old1 to new1 and old2 to new2 (uniform scale,
    // translation and the rotation by a multiple of 90° nearest to the one the
    // pairs show). Marked manual. Nothing when either pair's points coincide
    // or a value is not finite.
    static std::optional<CompareAlignment> fromPointPairs(QPointF new1, QPointF new2, QPointF old1,
                                                          QPointF old2);

    friend bool operator==(const CompareAlignment&, const CompareAlignment&) = default;
};

// One place where the revisions differ.
struct ChangedRegion {
    int page = -1;   // page index in the shown document
    QRectF rect;     // shown page's space, points
    QString oldText; // words inside the region in each revision, in reading
    QString newText; // order, joined by spaces (empty when none)
    bool textChanged = false;

    friend bool operator==(const ChangedRegion&, const ChangedRegion&) = default;
};

// The outcome for one page index.
struct PageComparison {
    enum class Status {
        Pending,     // not compared yet
        Same,        // compared, no change
        Changed,     // compared, `regions` lists the changes
        OnlyInShown, // the other document has no page of this index (an added page)
        OnlyInOther, // the shown document has no page of this index (a removed page)
        Failed,      // a page could not be read or drawn
    };
    int page = -1;
    Status status = Status::Pending;
    CompareAlignment alignment;
    QList<ChangedRegion> regions; // top to bottom, then left to right
    // Set once compared (Same or Changed): the resolution the page was
    // compared at (CompareSettings::kMillimetresPerPixel, coarser for pages
    // over kMaximumPixels), and the share of both revisions' ink that meets
    // ink of the other once aligned (1.0 = the alignment explains everything;
    // a low value means the alignment is doubtful or the page changed a lot).
    double millimetresPerPixel = 0;
    double inkAgreement = 0;
};

// Resolution and limits of the comparison (see RevisionComparison).
namespace CompareSettings {
// Millimetres on paper per comparison pixel.
inline constexpr double kMillimetresPerPixel = 0.25;
// Largest comparison bitmap; a larger page is compared at a coarser resolution.
inline constexpr qint64 kMaximumPixels = 40ll * 1000 * 1000;
// Changed places closer than this on paper are one region.
inline constexpr double kMergeGapMillimetres = 5.0;
// A drawn shape up to this far on paper from a change (a door, a fixture, a
// symbol) that moved is one region, however far apart its changed ends are.
inline constexpr double kMovedShapeReachMillimetres = 50.0;
inline constexpr double kPointsPerMillimetre = 72.0 / 25.4;
} // namespace CompareSettings
