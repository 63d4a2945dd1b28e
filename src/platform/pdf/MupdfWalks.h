#pragma once

// Bounded walks over a file's object graph, for the structures the engine's
// own routines walk without a bound (MuPDF 1.21 trusts the file: a page tree
// or a layer order that lists one node again on every level is walked once
// per path, 2^n times for n levels of a file of a few kilobytes). Each walk
// here has an explicit stack, a visited set of object numbers and a node
// budget proportional to what the file can hold, and answers "broken" instead
// of running long. The same rules as MupdfEngine.h: C-style, every fz_try
// frame stays inside, only the adapter's .cpp files include this header.

#include "platform/pdf/MupdfContext.h"

namespace mupdf_glue {

// The most objects a file of `fileBytes` bytes can honestly number: every
// object in use takes a few bytes of the file (even packed in a compressed
// object stream), so a cross-reference claiming more numbers than that
// describes mostly nothing, and building the engine's table for it would
// cost memory and time for nothing (a 57 KB file whose compressed
// cross-reference stream numbers 8,388,607 objects: 2.8 s and 365 MB in the
// engine alone). At most kMaximumObjects whatever the size.
constexpr long long kMaximumObjects = 4000000;
long long maximumObjectsFor(long long fileBytes);

// Reads the cross-reference sections the file's trailer points at (the last
// one and up to 16 earlier ones along /Prev) straight from the descriptor,
// before the engine builds its table from them, and returns the largest
// object count a cross-reference stream among them declares (/Size), or 0
// when none declares one (a classic table: the engine sizes it by its entries,
// which take 20 bytes of the file each). Never reads more than a few
// kilobytes.
long long declaredObjectCount(int fd, long long fileBytes);

// A set of object numbers [0, objects), one bit each, in the engine's memory.
struct ObjectSet {
    unsigned char* bits;
    int objects;
};
// Throws on allocation failure (call inside fz_try); objectSetFree in fz_always.
void objectSetInit(fz_context* ctx, ObjectSet* set, int objects);
void objectSetFree(fz_context* ctx, ObjectSet* set);
// Adds `num`; returns 1 when it was already in the set. Numbers outside
// [1, objects) are never in it (they name no object of the file).
int objectSetAdd(ObjectSet* set, int num);

// What the page tree under the catalog's /Pages is to the engine's loader
// (pdf_load_page_tree), which walks every path:
// - PageTreeSound: a tree (no node reached twice) of /Pages and /Page
//   dictionaries holding exactly `count` pages, with no more nodes than the
//   file's objects plus twice `count`; the loader walks it in time
//   proportional to the file;
// - PageTreeOverBudget: a node is reached twice (a node listed by two
//   parents, or a loop) or there are more nodes than that: the loader could
//   run for minutes (a node listed twice on each of 30 levels is 2^30 paths);
// - PageTreeMalformed: a node that is neither, or more or fewer pages than
//   `count` (the loader would fail, or leave part of its map unset).
// Either broken state means the tree is never loaded; its pages are then
// found one by one, each by a single path down the tree's counts. Throws on
// engine errors (call inside fz_try).
enum PageTreeState { PageTreeMalformed = 0, PageTreeSound = 1, PageTreeOverBudget = 2 };
int pageTreeState(fz_context* ctx, pdf_document* pdoc, int count);

} // namespace mupdf_glue
