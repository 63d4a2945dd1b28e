/*
 * Reads a PDF's outline and its page-label ranges straight from the file's dictionaries into flat,
 * malloc'ed arrays that the matching free functions release. Both walks mark each object number in
 * a per-file bit set, so cycles and shared subtrees are read at most once. The outline walk keeps
 * an explicit stack of sibling chains, one frame per nesting level, and records each entry's
 * parent index. The label walk recurses through the number tree's /Kids. Entry, depth, node, step
 * and time budgets end either walk early, and an engine error keeps whatever was already read.
 */
#include "platform/pdf/MupdfNavigation.h"

#include <stdlib.h>
#include <string.h>
#include <time.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {
namespace {

const int kMaximumLabelDepth = 32;

// Uses the monotonic clock, so changes to the wall clock cannot stretch or cut the outline's time
// budget.
long long nowMillis(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// A copy of `text` of at most `maxBytes` bytes, cut before a partial UTF-8
// character. NULL for no or empty text (or no memory).
char* copyCut(const char* text, int maxBytes) {
    if (!text || !text[0])
        return NULL;
    size_t n = strlen(text);
    if (maxBytes >= 0 && n > (size_t)maxBytes) {
        n = (size_t)maxBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on the start of a
        // character. For example, with "abcé" and maxBytes 4, byte 4 is the second byte of é, so n
        // drops to 3 and the copy is "abc".
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80)
            --n;
    }
    char* out = (char*)malloc(n + 1);
    if (!out)
        return NULL;
    memcpy(out, text, n);
    out[n] = 0;
    return out;
}

// One bit per object number of the file: dictionaries already walked.
struct Visited {
    unsigned char* bits;
    int size;
};

// 1 when `obj` was seen before (a cycle or a shared subtree), else marks it.
// Direct objects (number 0) cannot be met again through a reference.
int seenBefore(fz_context* ctx, Visited* v, pdf_obj* obj) {
    const int num = pdf_to_num(ctx, obj);
    if (num <= 0)
        return 0;
    if (num >= v->size)
        return 1; // outside the file's table: nothing a walk should follow
    // Object number 10 maps to byte 1 (10 >> 3), bit 4 (10 & 7).
    const unsigned char bit = (unsigned char)(1u << (num & 7));
    if (v->bits[num >> 3] & bit)
        return 1;
    v->bits[num >> 3] |= bit;
    return 0;
}

int newVisited(fz_context* ctx, pdf_document* pdoc, Visited* v) {
    v->size = pdf_xref_len(ctx, pdoc);
    // Keeps at least one bit, so an empty table still gets a buffer. size/8+1 bytes always covers
    // bit size-1.
    if (v->size < 1)
        v->size = 1;
    v->bits = (unsigned char*)calloc((size_t)v->size / 8 + 1, 1);
    return v->bits != NULL;
}

// The entry's destination as the engine's link address. Throws on engine errors.
char* destinationAddress(fz_context* ctx, pdf_document* pdoc, pdf_obj* item) {
    pdf_obj* dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
    if (dest)
        return pdf_parse_link_dest(ctx, pdoc, dest);
    pdf_obj* action = pdf_dict_get(ctx, item, PDF_NAME(A));
    if (action)
        return pdf_parse_link_action(ctx, pdoc, action, -1);
    return NULL;
}

// Fills `e` (title already set) with the entry's destination; an entry whose
// destination cannot be read leads nowhere.
void readTarget(fz_context* ctx, fz_document* doc, pdf_document* pdoc, pdf_obj* item, RawOutlineEntry* e) {
    char* address = NULL;
    fz_var(address);
    // Defaults to no page. Every early return below leaves the entry with a NULL uri, so it leads
    // nowhere.
    e->target.targetPage = -1;
    fz_try(ctx) {
        address = destinationAddress(ctx, pdoc, item);
    }
    fz_catch(ctx) {
        address = NULL;
    }
    if (!address || !address[0]) {
        fz_free(ctx, address);
        return;
    }
    // The address is copied with strdup because freeRawOutline releases it with free(), while the
    // engine's own string is released with fz_free.
    e->target.uri = strdup(address);
    if (fz_is_external_link(ctx, address)) {
        e->target.kind = RawLinkExternal;
    } else {
        e->target.kind = RawLinkInternal;
        resolveOrMarkBroken(ctx, doc, address, &e->target);
    }
    fz_free(ctx, address);
}

// Holds one frame per nesting level: stack[i] always has depth i, so at most maxDepth frames are
// live.
struct Frame {
    pdf_obj* node; // the next sibling to read at this level
    int parent;
    int depth;
};

// The walk itself; throws on engine errors (entries read so far stay).
void walkOutline(fz_context* ctx, fz_document* doc, pdf_document* pdoc, Visited* visited, Frame* stack,
                 int maxEntries, int maxDepth, int maxSteps, int maxMillis, int maxTitleBytes, RawOutline* out) {
    pdf_obj* outlines = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/Outlines");
    if (!pdf_is_dict(ctx, outlines))
        return;
    // Marks the /Outlines dictionary itself, so an entry whose /First or /Next points back to it
    // ends that chain instead of reading the root as an entry.
    seenBefore(ctx, visited, outlines);
    const long long began = nowMillis();
    int top = 0;
    int steps = 0;
    stack[0].node = pdf_dict_get(ctx, outlines, PDF_NAME(First));
    stack[0].parent = -1;
    stack[0].depth = 0;
    while (top >= 0) {
        Frame* f = &stack[top];
        pdf_obj* node = f->node;
        // A missing /Next, something that is not a dictionary, or an object seen before ends this
        // level's chain and resumes the parent's siblings.
        if (!pdf_is_dict(ctx, node) || seenBefore(ctx, visited, node)) {
            --top;
            continue;
        }
        // The clock is read only every 256 steps. The entry budget is checked before count++, so
        // at most maxEntries slots are ever written.
        if (++steps > maxSteps || out->count >= maxEntries ||
            ((steps & 255) == 0 && nowMillis() - began > maxMillis)) {
            out->truncated = 1;
            return;
        }
        const int index = out->count++;
        RawOutlineEntry* e = &out->entries[index];
        memset(e, 0, sizeof *e);
        e->parent = f->parent;
        e->depth = f->depth;
        e->open = pdf_dict_get_int(ctx, node, PDF_NAME(Count)) > 0;
        e->title = copyCut(pdf_dict_get_text_string(ctx, node, PDF_NAME(Title)), maxTitleBytes);
        readTarget(ctx, doc, pdoc, node, e);
        // Advances this frame to the next sibling before any child frame is pushed, so the walk
        // returns to the siblings once the children's level ends. This gives document (preorder)
        // order.
        f->node = pdf_dict_get(ctx, node, PDF_NAME(Next));
        pdf_obj* first = pdf_dict_get(ctx, node, PDF_NAME(First));
        if (first) {
            // A child level at maxDepth is not entered. The entry is kept, but its children are
            // skipped and the outline is flagged truncated.
            if (f->depth + 1 >= maxDepth) {
                out->truncated = 1;
            } else {
                ++top;
                stack[top].node = first;
                stack[top].parent = index;
                stack[top].depth = stack[top - 1].depth + 1;
            }
        }
    }
}

} // namespace

void freeRawOutline(RawOutline* outline) {
    if (!outline)
        return;
    for (int i = 0; i < outline->count; ++i) {
        free(outline->entries[i].title);
        free(outline->entries[i].target.uri);
    }
    free(outline->entries);
    outline->entries = NULL;
    outline->count = 0;
}

int readOutline(fz_context* ctx, fz_document* doc, int maxEntries, int maxDepth, int maxSteps, int maxMillis,
                int maxTitleBytes, RawOutline* out) {
    memset(out, 0, sizeof *out);
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    // A document that is not a PDF, or a zero budget, yields an empty outline and success.
    if (!pdoc || maxEntries < 1 || maxDepth < 1)
        return 1;
    Visited visited;
    memset(&visited, 0, sizeof visited);
    Frame* stack = NULL;
    int ok = 1;
    fz_var(ok);
    fz_var(stack);
    fz_try(ctx) {
        if (!newVisited(ctx, pdoc, &visited))
            fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the outline walk");
        // maxDepth+1 frames are allocated; the push guard keeps top below maxDepth.
        stack = (Frame*)calloc((size_t)maxDepth + 1, sizeof(Frame));
        out->entries = (RawOutlineEntry*)calloc((size_t)maxEntries, sizeof(RawOutlineEntry));
        if (!stack || !out->entries)
            fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the outline");
        walkOutline(ctx, doc, pdoc, &visited, stack, maxEntries, maxDepth, maxSteps, maxMillis, maxTitleBytes, out);
    }
    fz_catch(ctx) {
        // What was read before a broken object stays; nothing read is an error.
        if (out->count == 0)
            ok = 0;
        else
            out->truncated = 1;
    }
    // Runs on both paths: the bit set and the stack are freed, and the entries are freed only on
    // failure.
    free(visited.bits);
    free(stack);
    if (!ok)
        freeRawOutline(out);
    return ok;
}

// --- page labels ---------------------------------------------------------------------

namespace {

void addRange(fz_context* ctx, pdf_obj* key, pdf_obj* value, int maxPrefixBytes, RawLabelRanges* out) {
    if (!pdf_is_int(ctx, key) || !pdf_is_dict(ctx, value))
        return;
    // Callers check count < maxRanges before each call, so this slot is inside the array.
    RawLabelRange* r = &out->ranges[out->count++];
    memset(r, 0, sizeof *r);
    r->firstPage = pdf_to_int(ctx, key);
    pdf_obj* style = pdf_dict_get(ctx, value, PDF_NAME(S));
    const char* name = pdf_is_name(ctx, style) ? pdf_to_name(ctx, style) : "";
    // Keeps the style only for a one-letter name among D, R, r, A and a. Any other name, or no
    // name, gives 0.
    r->style = (name[0] && !name[1] && strchr("DRrAa", name[0])) ? name[0] : 0;
    r->prefix = copyCut(pdf_dict_get_text_string(ctx, value, PDF_NAME(P)), maxPrefixBytes);
    pdf_obj* start = pdf_dict_gets(ctx, value, "St");
    // A missing or non-integer /St starts numbering at 1.
    r->start = pdf_is_int(ctx, start) ? pdf_to_int64(ctx, start) : 1;
}

struct LabelWalk {
    Visited visited;
    int nodes;
    int maxNodes;
    int maxRanges;
    int maxPrefixBytes;
};

void walkLabels(fz_context* ctx, LabelWalk* w, pdf_obj* node, int depth, RawLabelRanges* out) {
    // The depth limit and the visited bits together bound the recursion, even for a tree whose
    // /Kids point back to an ancestor.
    if (depth > kMaximumLabelDepth || !pdf_is_dict(ctx, node) || seenBefore(ctx, &w->visited, node))
        return;
    if (++w->nodes > w->maxNodes)
        return;
    pdf_obj* nums = pdf_dict_get(ctx, node, PDF_NAME(Nums));
    const int n = pdf_array_len(ctx, nums);
    // Reads /Nums as key/value pairs. A trailing unpaired element is ignored, and pairs with a
    // non-integer key or a non-dictionary value are skipped inside addRange.
    for (int i = 0; i + 1 < n && out->count < w->maxRanges; i += 2)
        addRange(ctx, pdf_array_get(ctx, nums, i), pdf_array_get(ctx, nums, i + 1), w->maxPrefixBytes, out);
    pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
    const int k = pdf_array_len(ctx, kids);
    // Stops descending once the range array is full or the node budget is spent.
    for (int i = 0; i < k && out->count < w->maxRanges && w->nodes <= w->maxNodes; ++i)
        walkLabels(ctx, w, pdf_array_get(ctx, kids, i), depth + 1, out);
}

} // namespace

void freeRawLabelRanges(RawLabelRanges* ranges) {
    if (!ranges)
        return;
    for (int i = 0; i < ranges->count; ++i)
        free(ranges->ranges[i].prefix);
    free(ranges->ranges);
    ranges->ranges = NULL;
    ranges->count = 0;
}

int readPageLabelRanges(fz_context* ctx, fz_document* doc, int maxRanges, int maxNodes, int maxPrefixBytes,
                        RawLabelRanges* out) {
    memset(out, 0, sizeof *out);
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc || maxRanges < 1)
        return 1;
    LabelWalk w;
    memset(&w, 0, sizeof w);
    w.maxNodes = maxNodes;
    w.maxRanges = maxRanges;
    w.maxPrefixBytes = maxPrefixBytes;
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/PageLabels");
        // A file without /PageLabels allocates nothing and returns success with zero ranges.
        if (pdf_is_dict(ctx, root)) {
            if (!newVisited(ctx, pdoc, &w.visited))
                fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the page labels");
            out->ranges = (RawLabelRange*)calloc((size_t)maxRanges, sizeof(RawLabelRange));
            if (!out->ranges)
                fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the page labels");
            walkLabels(ctx, &w, root, 0, out);
        }
    }
    fz_catch(ctx) {
        // An error after at least one range was read still counts as success, keeping the ranges
        // read so far.
        ok = out->count > 0;
    }
    free(w.visited.bits);
    if (!ok)
        freeRawLabelRanges(out);
    return ok;
}

} // namespace mupdf_glue
