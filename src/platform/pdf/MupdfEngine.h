#pragma once

// Thin C-style wrappers around the engine calls that can fail. Each one keeps
// its fz_try frame to itself: no C++ object with a destructor lives across
// it, and every error comes back as a return value. Only the adapter's .cpp
// files include this header.

#include "platform/pdf/MupdfContext.h"

namespace mupdf_glue {

// Page geometry as read from the page object, already in page space (points,
// unrotated, y down, origin at the crop box's top-left corner).
struct RawPageInfo {
    fz_rect media;
    fz_rect crop;
    int rotate;
};

enum OpenStatus { OpenOk = 0, OpenUnreadable = 1, OpenLocked = 2 };

struct OpenedDocument {
    fz_document* doc;
    int pageCount;
    int encrypted;
    int repaired;
};

// Opens the PDF read through the descriptor `fd` (borrowed: it must stay open
// as long as the document does; the document reads it with pread only, so
// other descriptors of the same file keep their own positions), checks the
// password state, counts the pages and loads the page tree. On OpenOk the
// caller owns `out->doc` (closeDocument).
int openDocument(fz_context* ctx, int fd, OpenedDocument* out);
// Reads boxes and /Rotate of pages [0, count) into `infos` without loading
// the pages. Returns 0 on failure.
int readPageInfos(fz_context* ctx, fz_document* doc, int count, RawPageInfo* infos);
void closeDocument(fz_context* ctx, fz_document* doc);

// The matrix from the PDF's user space into page space for a crop box given
// in user space.
fz_matrix userToPageSpace(fz_rect userCrop);

// Records page `index` into a new display list whose coordinates are page
// space. nullptr on error or cancellation. `sourceBytes` receives the size
// of the page's content streams (a hint for the list's memory).
fz_display_list* recordPage(fz_context* ctx, fz_document* doc, int index, fz_rect listBounds,
                            fz_cookie* cookie, long long* sourceBytes);
// Extracts the page's structured text in page space. nullptr on error or
// cancellation. With `maxGlyphs` > 0 the extraction also stops (nullptr, and
// `*overBudget` = 1) as soon as the page has drawn more glyphs than that, so
// a page with an absurd amount of text costs bounded memory and time; a
// `cookie` given is then left aborted (the engine's way to stop at once).
fz_stext_page* extractText(fz_context* ctx, fz_document* doc, int index, fz_rect bounds, fz_cookie* cookie,
                           long long maxGlyphs = 0, int* overBudget = NULL);

// Draws `list` through `ctm` into the BGR (alpha = 0) or BGRA (alpha = 1)
// buffer `samples` that covers `bbox` with `stride` bytes per row, on white.
// Returns 0 on error or cancellation.
int drawList(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, int alpha, int stride,
             unsigned char* samples, fz_cookie* cookie);

} // namespace mupdf_glue
