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
// password state and counts the pages (the page tree's own /Count, checked
// against the number of objects) without loading the page tree. On OpenOk the
// caller owns `out->doc` (closeDocument).
int openDocument(fz_context* ctx, int fd, OpenedDocument* out);
// Loads the page tree, which parses every page object (~10 µs a page), so
// that pages are found at once. The tree is walked first within a budget
// (pageTreeState, MupdfWalks.h) and a broken one is never handed to the
// engine's loader. Returns 0 on failure (a broken tree, or one holding fewer
// pages than its /Count: pages are then found by walking the tree);
// `*overBudget` (when given) then tells a tree broken only by a node reached
// twice or by its size from a malformed one. Once loaded it stays until
// closeDocument.
int loadPageTree(fz_context* ctx, fz_document* doc, int* overBudget = NULL);
// For a large document whose root page node lists exactly its /Count kids
// (a flat tree, as many producers write one): takes kid i as page i, without
// parsing the kids, so a page deep in the document is found at once instead
// of by parsing every page object before it. Returns 1 when installed. The
// guess is wrong only when the kids hold page nodes that balance out (an
// empty one and a fuller one); replacePageTreeGuess tells. 0 when the tree is
// not flat, its first or last kid is not a page, or the engine keeps its page
// map another way (a MuPDF other than 1.21).
int guessFlatPageTree(fz_context* ctx, fz_document* doc, int count);
// Loads the real page tree in place of a guess (see loadPageTree). Returns 0
// on failure (no tree: pages are found by walking). `*guessDiffered` is set
// to 1 when any page of the real tree differs from the guess, or when the
// real tree could not be loaded to check it.
int replacePageTreeGuess(fz_context* ctx, fz_document* doc, int* guessDiffered);
// Reads boxes and /Rotate of pages [0, count) into `infos` without loading
// the pages. Returns 0 on failure. Without the page tree loaded every page
// is found by walking the tree: use it for the whole document only after
// loadPageTree.
int readPageInfos(fz_context* ctx, fz_document* doc, int count, RawPageInfo* infos);
// pdf_lookup_page_obj with a lent result whatever the engine's version (MuPDF
// 1.21 returns a reference of its own from its page map, which leaked every
// page object). Throws like it.
pdf_obj* lookupPageObject(fz_context* ctx, pdf_document* pdoc, int index);
// fz_load_page without the reference MuPDF 1.21's page-map lookup leaks (see
// lookupPageObject), and with the page's links kept to their budgets first
// (boundPageLinks), so loading a page never copies more of its link addresses
// than that. Every page load of the adapter goes through here. Throws like it.
fz_page* loadPage(fz_context* ctx, fz_document* doc, int index);
// The same for page `index` alone (found by walking the tree when it is not loaded).
int readPageInfo(fz_context* ctx, fz_document* doc, int index, RawPageInfo* info);
void closeDocument(fz_context* ctx, fz_document* doc);

// The matrix from the PDF's user space into page space for a crop box given
// in user space.
fz_matrix userToPageSpace(fz_rect userCrop);
// The matrix from the engine's display space of a page (its /Rotate applied,
// as link rectangles and destinations come) into our page space. Throws on
// engine errors (call inside fz_try).
fz_matrix pageObjectDisplayToPageSpace(fz_context* ctx, pdf_obj* pageobj);
// The matrix from the PDF's user space of a page object (y up, the media
// box's coordinates) into page space: what a rectangle the file gives in
// user space (a viewport's /BBox) is on our pages. Throws on engine errors.
fz_matrix pageObjectUserToPageSpace(fz_context* ctx, pdf_obj* pageobj);

// Records page `index` into a new display list whose coordinates are page
// space. nullptr on error or cancellation. `listBytes` receives the net bytes
// the recording allocated for the list itself (not the fonts, images and
// objects the interpreter loads on the way, which the store and the document
// hold).
fz_display_list* recordPage(fz_context* ctx, fz_document* doc, int index, fz_rect listBounds,
                            fz_cookie* cookie, long long* listBytes);
// Extracts the page's structured text in page space. nullptr on error or
// cancellation. With `maxGlyphs` > 0 the extraction also stops (nullptr, and
// `*overBudget` = 1) as soon as the page has drawn more glyphs than that, so
// a page with an absurd amount of text costs bounded memory and time; a
// `cookie` given is then left aborted (the engine's way to stop at once).
fz_stext_page* extractText(fz_context* ctx, fz_document* doc, int index, fz_rect bounds, fz_cookie* cookie,
                           long long maxGlyphs = 0, int* overBudget = NULL);

// Draws `list` through `ctm` into the BGR (alpha = 0) or BGRA (alpha = 1)
// buffer `samples` that covers `bbox` with `stride` bytes per row, on white.
// Strokes thinner than `minLineWidth` device pixels are drawn that wide (0:
// as the file gives them). Returns 0 on error or cancellation.
int drawList(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, int alpha, int stride,
             unsigned char* samples, fz_cookie* cookie, float minLineWidth = 0);

// Draws `list` through `ctm` into the 8-bit grey buffer `samples` (one byte
// a pixel, 255 = paper) that covers `bbox` with `stride` bytes per row, on
// white. Strokes thinner than `minLineWidth` device pixels are drawn that
// wide; `aaBits` (0..8) is the anti-aliasing of this draw (0: none, every
// pixel ink or paper, the quickest). Returns 0 on error or cancellation.
int drawListGray(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, int stride,
                 unsigned char* samples, fz_cookie* cookie, float minLineWidth, int aaBits);
// The structured text of a recorded page (coordinates: the list's, page
// space), replayed from `list` instead of interpreting the page again.
// nullptr on error or cancellation.
fz_stext_page* extractTextFromList(fz_context* ctx, fz_display_list* list, fz_rect bounds, fz_cookie* cookie);

} // namespace mupdf_glue
