#include "platform/pdf/MupdfLayers.h"

#include <stdlib.h>
#include <string.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {
namespace {

// Deeper nesting than this in a layer order is not listed: no drawing
// program nests its layer groups anywhere near as deep.
const int kMaximumOrderDepth = 32;

pdf_obj* ocProperties(fz_context* ctx, pdf_document* pdoc) {
    return pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/OCProperties");
}

struct Walk {
    pdf_document* pdoc;
    RawLayerList* out;
    int max;
    int* numbers; // object number of each layer of /OCGs, by the engine's index
    int layers;
    pdf_obj* locked;
    pdf_obj* radioGroups;
};

int layerIndex(fz_context* ctx, const Walk* w, pdf_obj* obj) {
    const int num = pdf_to_num(ctx, obj);
    if (num <= 0)
        return -1;
    for (int i = 0; i < w->layers; ++i) {
        if (w->numbers[i] == num)
            return i;
    }
    return -1;
}

int contains(fz_context* ctx, pdf_obj* array, pdf_obj* obj) {
    const int n = pdf_array_len(ctx, array);
    for (int i = 0; i < n; ++i) {
        if (!pdf_objcmp_resolve(ctx, pdf_array_get(ctx, array, i), obj))
            return 1;
    }
    return 0;
}

int isRadio(fz_context* ctx, const Walk* w, pdf_obj* obj) {
    const int n = pdf_array_len(ctx, w->radioGroups);
    for (int i = 0; i < n; ++i) {
        if (contains(ctx, pdf_array_get(ctx, w->radioGroups, i), obj))
            return 1;
    }
    return 0;
}

char* copyText(const char* text) {
    return text && text[0] ? strdup(text) : NULL;
}

// Adds one entry (or only counts it once the list is full). Throws on engine errors.
void add(fz_context* ctx, Walk* w, const char* text, int depth, int kind, int layer, pdf_obj* obj) {
    RawLayerList* out = w->out;
    ++out->total;
    if (out->count >= w->max)
        return;
    RawLayer* e = &out->entries[out->count++];
    e->text = copyText(text);
    e->depth = depth;
    e->kind = kind;
    e->layer = layer;
    if (layer >= 0) {
        e->selected = pdf_layer_is_enabled(ctx, w->pdoc, layer) != 0;
        e->locked = contains(ctx, w->locked, obj);
    }
}

void walkOrder(fz_context* ctx, Walk* w, pdf_obj* order, int depth);

// A nested array: its leading text names the group at `depth`, the rest sits
// one level deeper. Arrays met again on the way down (a cycle) are skipped.
void walkGroup(fz_context* ctx, Walk* w, pdf_obj* group, int depth) {
    if (depth > kMaximumOrderDepth || pdf_mark_obj(ctx, group))
        return;
    fz_try(ctx) {
        walkOrder(ctx, w, group, depth);
    }
    fz_always(ctx) {
        pdf_unmark_obj(ctx, group);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

void walkOrder(fz_context* ctx, Walk* w, pdf_obj* order, int depth) {
    const int n = pdf_array_len(ctx, order);
    for (int i = 0; i < n; ++i) {
        pdf_obj* item = pdf_array_get(ctx, order, i);
        if (pdf_is_array(ctx, item)) {
            walkGroup(ctx, w, item, depth + 1);
        } else if (pdf_is_string(ctx, item)) {
            // A group's label stands at the level of the group's parent.
            add(ctx, w, pdf_to_text_string(ctx, item), depth > 0 && i == 0 ? depth - 1 : depth, RawLayerLabel, -1,
                NULL);
        } else if (pdf_is_dict(ctx, item)) {
            const int layer = layerIndex(ctx, w, item);
            if (layer < 0)
                continue; // not one of the document's layers
            add(ctx, w, pdf_dict_get_text_string(ctx, item, PDF_NAME(Name)), depth,
                isRadio(ctx, w, item) ? RawLayerRadio : RawLayerCheckbox, layer, item);
        }
    }
}

} // namespace

void freeRawLayers(RawLayerList* list) {
    if (!list)
        return;
    for (int i = 0; i < list->count; ++i)
        free(list->entries[i].text);
    free(list->entries);
    list->entries = NULL;
    list->count = 0;
}

int readLayers(fz_context* ctx, fz_document* doc, int maxEntries, RawLayerList* out) {
    memset(out, 0, sizeof *out);
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc)
        return 1;
    Walk w;
    memset(&w, 0, sizeof w);
    int ok = 1;
    fz_var(ok);
    fz_var(w.numbers);
    fz_try(ctx) {
        const int layers = pdf_count_layers(ctx, pdoc);
        out->hasLayers = layers > 0;
        if (layers > 0) {
            pdf_obj* props = ocProperties(ctx, pdoc);
            pdf_obj* ocgs = pdf_dict_get(ctx, props, PDF_NAME(OCGs));
            w.pdoc = pdoc;
            w.out = out;
            w.max = maxEntries;
            w.layers = layers;
            w.locked = pdf_dict_getp(ctx, props, "D/Locked");
            w.radioGroups = pdf_dict_getp(ctx, props, "D/RBGroups");
            w.numbers = (int*)calloc((size_t)layers, sizeof(int));
            out->entries = (RawLayer*)calloc((size_t)(maxEntries > 0 ? maxEntries : 1), sizeof(RawLayer));
            if (!w.numbers || !out->entries)
                fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the layer list");
            for (int i = 0; i < layers; ++i)
                w.numbers[i] = pdf_to_num(ctx, pdf_array_get(ctx, ocgs, i));
            pdf_obj* order = pdf_dict_getp(ctx, props, "D/Order");
            if (pdf_is_array(ctx, order))
                walkGroup(ctx, &w, order, 0);
            if (out->total == 0) {
                // No usable order: every layer once, flat, as /OCGs gives them.
                out->flat = 1;
                for (int i = 0; i < layers; ++i) {
                    pdf_obj* obj = pdf_array_get(ctx, ocgs, i);
                    add(ctx, &w, pdf_layer_name(ctx, pdoc, i), 0,
                        isRadio(ctx, &w, obj) ? RawLayerRadio : RawLayerCheckbox, i, obj);
                }
            }
        }
    }
    fz_always(ctx) {
        free(w.numbers);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    if (!ok)
        freeRawLayers(out);
    return ok;
}

int setLayerShown(fz_context* ctx, fz_document* doc, int layer, int shown) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc)
        return 0;
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) {
        const int layers = pdf_count_layers(ctx, pdoc);
        if (layer >= 0 && layer < layers) {
            if (shown) {
                pdf_obj* props = ocProperties(ctx, pdoc);
                pdf_obj* ocgs = pdf_dict_get(ctx, props, PDF_NAME(OCGs));
                pdf_obj* groups = pdf_dict_getp(ctx, props, "D/RBGroups");
                pdf_obj* obj = pdf_array_get(ctx, ocgs, layer);
                const int n = pdf_array_len(ctx, groups);
                for (int g = 0; g < n; ++g) {
                    pdf_obj* group = pdf_array_get(ctx, groups, g);
                    if (!contains(ctx, group, obj))
                        continue;
                    for (int i = 0; i < layers; ++i) {
                        pdf_obj* other = pdf_array_get(ctx, ocgs, i);
                        if (i != layer && contains(ctx, group, other))
                            pdf_enable_layer(ctx, pdoc, i, 0);
                    }
                }
            }
            pdf_enable_layer(ctx, pdoc, layer, shown);
        }
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

} // namespace mupdf_glue
