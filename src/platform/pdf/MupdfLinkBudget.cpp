#include "platform/pdf/MupdfLinkBudget.h"

#include <string.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {

namespace {

// Bytes of a string or name object as the file holds it (nothing copied).
long long lengthOf(fz_context* ctx, pdf_obj* obj) {
    if (pdf_is_string(ctx, obj))
        return (long long)pdf_to_str_len(ctx, obj);
    if (pdf_is_name(ctx, obj))
        return (long long)strlen(pdf_to_name(ctx, obj));
    return 0;
}

// A link's target file (/F): a string, or a dictionary naming the file several ways.
long long fileSpecLength(fz_context* ctx, pdf_obj* spec) {
    if (!pdf_is_dict(ctx, spec))
        return lengthOf(ctx, spec);
    long long longest = 0;
    pdf_obj* names[] = {PDF_NAME(UF), PDF_NAME(F), PDF_NAME(Unix), PDF_NAME(DOS), PDF_NAME(Mac)};
    for (pdf_obj* name : names) {
        const long long n = lengthOf(ctx, pdf_dict_get(ctx, spec, name));
        if (n > longest)
            longest = n;
    }
    return longest;
}

// What the engine's link of annotation `annot` would cost, or -1 when the
// annotation carries no link. Looks where the engine looks: /Dest, else /A,
// else the mouse-up or mouse-down action of /AA.
long long linkCost(fz_context* ctx, pdf_document* doc, pdf_obj* annot) {
    pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest));
    pdf_obj* action = dest ? NULL : pdf_dict_get(ctx, annot, PDF_NAME(A));
    if (!dest && !action)
        action = pdf_dict_geta(ctx, pdf_dict_get(ctx, annot, PDF_NAME(AA)), PDF_NAME(U), PDF_NAME(D));
    if (!dest && !action)
        return -1;
    long long bytes = 0;
    if (dest) {
        bytes = lengthOf(ctx, dest);
    } else {
        pdf_obj* uri = pdf_dict_get(ctx, action, PDF_NAME(URI));
        bytes += lengthOf(ctx, uri);
        if (uri)
            bytes += lengthOf(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/URI/Base"));
        bytes += fileSpecLength(ctx, pdf_dict_get(ctx, action, PDF_NAME(F)));
        bytes += lengthOf(ctx, pdf_dict_get(ctx, action, PDF_NAME(D)));
        bytes += lengthOf(ctx, pdf_dict_get(ctx, action, PDF_NAME(N)));
    }
    return bytes;
}

// Whether annotation `annot` keeps its place, given what the page's links
// have cost so far (`spent`, updated for a kept link).
int keeps(fz_context* ctx, pdf_document* doc, pdf_obj* annot, long long* spent) {
    const long long cost = linkCost(ctx, doc, annot);
    if (cost < 0)
        return 1;
    if (cost > kMaximumLinkAddressBytes)
        return 0;
    if (*spent + cost + kLinkOverheadBytes > kMaximumPageLinkBytes)
        return 0;
    *spent += cost + kLinkOverheadBytes;
    return 1;
}

} // namespace

int boundPageLinks(fz_context* ctx, pdf_document* doc, pdf_obj* pageobj) {
    pdf_obj* annots = pdf_dict_get(ctx, pageobj, PDF_NAME(Annots));
    const int n = pdf_array_len(ctx, annots);
    long long spent = 0;
    int dropped = 0;
    for (int i = 0; i < n; ++i)
        dropped += !keeps(ctx, doc, pdf_array_get(ctx, annots, i), &spent);
    if (dropped == 0)
        return 0;
    // The same decisions again, into the array the page keeps from now on.
    pdf_obj* kept = pdf_new_array(ctx, doc, n - dropped);
    fz_try(ctx) {
        spent = 0;
        for (int i = 0; i < n; ++i) {
            pdf_obj* annot = pdf_array_get(ctx, annots, i);
            if (keeps(ctx, doc, annot, &spent))
                pdf_array_push(ctx, kept, annot);
        }
        pdf_dict_put(ctx, pageobj, PDF_NAME(Annots), kept);
    }
    fz_always(ctx) {
        pdf_drop_obj(ctx, kept);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return dropped;
}

} // namespace mupdf_glue
