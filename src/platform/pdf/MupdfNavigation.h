#pragma once

// C-style readers of a document's outline and page-label ranges, walking the
// file's own dictionaries (the engine's fz_load_outline follows /Next and
// /First as far as the file says, so a cycle never ends). Like MupdfEngine.h:
// every fz_try frame stays inside, errors come back as values. Only the
// adapter's .cpp files include this header; the caller holds the document's
// lock.

#include "platform/pdf/MupdfLinks.h"

namespace mupdf_glue {

struct RawOutlineEntry {
    char* title; // UTF-8, malloc'ed; NULL when the file gives none
    int parent;  // index of the parent entry, -1 at the first level
    int depth;
    int open;
    RawLink target; // rect unused; uri NULL when the entry has no destination
};

struct RawOutline {
    RawOutlineEntry* entries; // malloc'ed, `count` of them (freeRawOutline)
    int count;
    int truncated; // a budget (entries, depth, steps or time) ended the walk
};

// Walks /Root/Outlines in document order: every dictionary is visited once
// (by object number), at most `maxEntries` entries, nesting at most
// `maxDepth`, at most `maxSteps` dictionaries looked at and `maxMillis` of
// time. Titles are cut to `maxTitleBytes` (at a character boundary).
// Destinations (/Dest, or a /A action) are resolved like a page's links.
// Returns 0 on an engine error before anything was read.
int readOutline(fz_context* ctx, fz_document* doc, int maxEntries, int maxDepth, int maxSteps, int maxMillis,
                int maxTitleBytes, RawOutline* out);
void freeRawOutline(RawOutline* outline);

struct RawLabelRange {
    int firstPage;
    int style;    // 'D', 'R', 'r', 'A', 'a' or 0
    char* prefix; // UTF-8, malloc'ed; NULL when none
    long long start;
};

struct RawLabelRanges {
    RawLabelRange* ranges; // malloc'ed, `count` of them (freeRawLabelRanges)
    int count;
};

// Reads the ranges of /Root/PageLabels (a number tree) in the order the tree
// lists them: every node once (by object number), at most `maxRanges` ranges
// and `maxNodes` nodes, nesting at most 32. Prefixes are cut to
// `maxPrefixBytes`. Returns 0 on an engine error before anything was read.
int readPageLabelRanges(fz_context* ctx, fz_document* doc, int maxRanges, int maxNodes, int maxPrefixBytes,
                        RawLabelRanges* out);
void freeRawLabelRanges(RawLabelRanges* ranges);

} // namespace mupdf_glue
