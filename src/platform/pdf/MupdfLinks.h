#pragma once

// C-style wrapper that reads a page's links (see MupdfEngine.h for the rules).
// Only the adapter's .cpp files include this header; the caller holds the
// document's lock.

#include "platform/pdf/MupdfContext.h"

namespace mupdf_glue {

enum RawLinkKind { RawLinkInternal = 0, RawLinkExternal = 1 };

struct RawLink {
    fz_rect rect; // page space
    char* uri;    // malloc'ed; the address as the file gives it
    int kind;
    int targetPage;     // RawLinkInternal: -1 when the destination leads nowhere
    int hasTargetPoint; // RawLinkInternal
    fz_point targetPoint; // page space of the target page
};

// Reads at most `maxLinks` links of page `index`. Returns 0 on an engine
// error; on success *out is a malloc'ed array of *count links (freeRawLinks).
int loadLinks(fz_context* ctx, fz_document* doc, int index, int maxLinks, RawLink** out, int* count);
void freeRawLinks(RawLink* links, int count);

// Resolves an internal address ("#page=…", "#nameddest=…") into
// link->targetPage (-1 when it leads nowhere) and, when the destination
// gives one, link->targetPoint in the target page's page space. Never throws.
void resolveOrMarkBroken(fz_context* ctx, fz_document* doc, const char* uri, RawLink* link);

} // namespace mupdf_glue
