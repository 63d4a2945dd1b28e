#include "platform/pdf/MupdfLinks.h"

#include "platform/pdf/MupdfEngine.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {

void freeRawLinks(RawLink* links, int count) {
    if (!links)
        return;
    for (int i = 0; i < count; ++i)
        free(links[i].uri);
    free(links);
}

// The engine's link-destination resolution looks up the target page's
// object to clamp the destination's point to the page, and MuPDF 1.21's
// lookup from the page map hands out a reference of its own (see
// lookupPageObject) that the resolution keeps: every link with a point kept
// its target page's dictionary, and all it points to, past the document's
// close. The references one resolution keeps on the target's object are
// counted by resolving `uri` once more, and all of them are given back (none
// in an engine version that keeps nothing). Throws on engine errors.
static void giveBackTargetReferences(fz_context* ctx, fz_document* doc, const char* uri, int targetPage) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc || !pdoc->fwd_page_map)
        return; // found by walking the tree: lent
    pdf_obj* target = lookupPageObject(ctx, pdoc, targetPage);
    if (!target)
        return;
    const int before = pdf_obj_refs(ctx, target);
    (void)fz_resolve_link_dest(ctx, doc, uri);
    const int kept = pdf_obj_refs(ctx, target) - before;
    // The document's object cache keeps its own reference (before >= 1).
    for (int i = 0; i < 2 * kept; ++i)
        pdf_drop_obj(ctx, target);
}

// Resolves an internal address ("#page=…", "#nameddest=…") into a page of
// this document and a point in its page space. Throws on engine errors.
static void resolveInternal(fz_context* ctx, fz_document* doc, const char* uri, RawLink* link) {
    link->targetPage = -1;
    link->hasTargetPoint = 0;
    fz_link_dest dest = fz_resolve_link_dest(ctx, doc, uri);
    if (dest.loc.chapter != 0 && dest.loc.page >= 0)
        dest.loc.page = fz_page_number_from_location(ctx, doc, dest.loc);
    const int pages = fz_count_pages(ctx, doc);
    if (dest.loc.page < 0 || dest.loc.page >= pages)
        return;
    giveBackTargetReferences(ctx, doc, uri, dest.loc.page);
    link->targetPage = dest.loc.page;
    const int hasX = isfinite(dest.x);
    const int hasY = isfinite(dest.y);
    if (!hasX && !hasY)
        return;
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc)
        return;
    const fz_matrix toPage = pageObjectDisplayToPageSpace(ctx, lookupPageObject(ctx, pdoc, link->targetPage));
    const fz_point p = fz_transform_point(fz_make_point(hasX ? dest.x : 0, hasY ? dest.y : 0), toPage);
    if (!isfinite(p.x) || !isfinite(p.y))
        return;
    link->targetPoint = fz_make_point(hasX ? p.x : 0, hasY ? p.y : 0);
    link->hasTargetPoint = 1;
}

// resolveInternal, with a destination that cannot be read leading nowhere.
void resolveOrMarkBroken(fz_context* ctx, fz_document* doc, const char* uri, RawLink* link) {
    fz_try(ctx) {
        resolveInternal(ctx, doc, uri, link);
    }
    fz_catch(ctx) {
        link->targetPage = -1;
        link->hasTargetPoint = 0;
    }
}

int loadLinks(fz_context* ctx, fz_document* doc, int index, int maxLinks, RawLink** out, int* count) {
    fz_page* page = NULL;
    fz_link* links = NULL;
    RawLink* raw = NULL;
    int n = 0;
    int ok = 1;
    *out = NULL;
    *count = 0;
    fz_var(page);
    fz_var(links);
    fz_var(raw);
    fz_var(n);
    fz_var(ok);
    fz_try(ctx) {
        page = loadPage(ctx, doc, index);
        links = fz_load_links(ctx, page);
        int total = 0;
        for (fz_link* l = links; l && total < maxLinks; l = l->next)
            ++total;
        raw = (RawLink*)calloc((size_t)(total > 0 ? total : 1), sizeof(RawLink));
        if (!raw)
            fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for links");
        pdf_page* ppage = pdf_page_from_fz_page(ctx, page);
        const fz_matrix toPage = ppage ? pageObjectDisplayToPageSpace(ctx, ppage->obj) : fz_identity;
        for (fz_link* l = links; l && n < total; l = l->next) {
            if (!l->uri || !l->uri[0])
                continue;
            RawLink* link = &raw[n];
            link->rect = fz_transform_rect(l->rect, toPage);
            link->uri = strdup(l->uri);
            if (!link->uri)
                fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for links");
            ++n;
            if (fz_is_external_link(ctx, l->uri)) {
                link->kind = RawLinkExternal;
            } else {
                link->kind = RawLinkInternal;
                resolveOrMarkBroken(ctx, doc, l->uri, link);
            }
        }
    }
    fz_always(ctx) {
        fz_drop_link(ctx, links);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    if (!ok) {
        freeRawLinks(raw, n);
        return 0;
    }
    *out = raw;
    *count = n;
    return 1;
}

} // namespace mupdf_glue
