#pragma once

#include <QString>

// Fixture PDFs for finding one's way through a set: outlines and page
// labels, written object by object with RawPdfWriter. Pages are 400 × 300
// points and draw their index large.
namespace NavigationFixtures {

constexpr double kPageWidth = 400;
constexpr double kPageHeight = 300;

// Six pages labelled "i", "ii", "A-101", "A-102", "S-201", "S-202", and this
// outline (document order, depth by indentation):
//   0 "Cover"                    → page 0 (/Fit)
//   1 "Architecture"  (open)     → page 2, top at page-space y = 100
//   2   "A-101 Plan"             → page 2 (/Fit)
//   3   "A-102 Sections"         → named destination "a102": page 3, y = 150
//   4 "结构 Structure" (closed; UTF-16 title) → page 4 through a GoTo action
//   5   "S-202 Foundations"      → page 5 (/Fit)
//   6 "Notes" (its title holds control characters) → no destination
bool writeOutlinedSet(const QString& path);
constexpr double kArchitectureTop = 100;
constexpr double kSectionsTop = 150;

// One page whose outline is hostile:
enum class HostileOutline {
    Cycle,       // the last first-level entry's /Next is the first; a child's /First is its parent
    SharedKids,  // three first-level entries share one child list (each child also nested in itself)
    Huge,        // `count` first-level entries, each its own object
    Deep,        // `count` entries, each the only child of the one before
    Absurd,      // four entries: a title of 100,000 characters (to page 2), no title (to page 2),
                 // a destination to page 51 of 2, and one to page 2 at (1e30, -1e30)
};
bool writeHostileOutline(const QString& path, HostileOutline kind, int count = 0);

// `pages` pages and a /PageLabels tree of `ranges` ranges whose starts run
// from -5, styles cycling through D, R, Q (unknown), a, none; pages beyond
// the ranges keep the last range.
bool writeHostileLabels(const QString& path, int pages, int ranges);

} // namespace NavigationFixtures
