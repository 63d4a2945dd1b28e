#include "platform/pdf/MupdfLayers.h"

#include "platform/pdf/MupdfWalks.h"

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

// Objects of the order or of the layer array that fail to load, per read:
// the engine parses an object's whole stream again at every failed load
// (never remembering the failure), so a damaged stream of many layers made
// each read of the list cost seconds. Past this many the rest is not listed.
const int kMaximumFailedLoads = 64;

// Items of a layer order, radio groups or locked list looked at per object
// of the file (with room for small files): every array of them is walked at
// most once, so an honest file stays far below it.
long long walkBudget(int objects) {
    return 4LL * (objects > 0 ? objects : 0) + 4096;
}

// Sorted object numbers, searched by bisection: the layers' own numbers
// (with their engine index), the radio groups' members, the locked layers.
struct LayerNumber {
    int num;
    int layer;
};

int compareLayerNumbers(const void* a, const void* b) {
    const LayerNumber* x = static_cast<const LayerNumber*>(a);
    const LayerNumber* y = static_cast<const LayerNumber*>(b);
    if (x->num != y->num)
        return (x->num > y->num) - (x->num < y->num);
    return (x->layer > y->layer) - (x->layer < y->layer);
}

int compareInts(const void* a, const void* b) {
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

struct NumberList {
    int* nums;
    int count;
    int capacity;
};

// Throws on allocation failure.
void pushNumber(fz_context* ctx, NumberList* list, int num) {
    if (list->count == list->capacity) {
        list->capacity = list->capacity ? 2 * list->capacity : 64;
        list->nums = static_cast<int*>(fz_realloc_array(ctx, list->nums, list->capacity, int));
    }
    list->nums[list->count++] = num;
}

void sortNumbers(NumberList* list) {
    if (list->count > 1)
        qsort(list->nums, size_t(list->count), sizeof(int), compareInts);
}

int hasNumber(const NumberList* list, int num) {
    return num > 0 && list->count > 0 &&
           bsearch(&num, list->nums, size_t(list->count), sizeof(int), compareInts) != NULL;
}

// The engine's index of every layer of /OCGs by its object number, sorted.
// Throws on engine errors; the caller frees `*out` with fz_free.
LayerNumber* layerNumbers(fz_context* ctx, pdf_document* pdoc, int layers) {
    pdf_obj* ocgs = pdf_dict_get(ctx, ocProperties(ctx, pdoc), PDF_NAME(OCGs));
    LayerNumber* numbers = static_cast<LayerNumber*>(fz_malloc_array(ctx, layers > 0 ? layers : 1, LayerNumber));
    for (int i = 0; i < layers; ++i) {
        numbers[i].num = pdf_to_num(ctx, pdf_array_get(ctx, ocgs, i));
        numbers[i].layer = i;
    }
    if (layers > 1)
        qsort(numbers, size_t(layers), sizeof(LayerNumber), compareLayerNumbers);
    return numbers;
}

// The first layer (lowest engine index) with object number `num`, or -1.
int findLayer(const LayerNumber* numbers, int layers, int num) {
    if (num <= 0)
        return -1;
    int low = 0;
    int high = layers;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (numbers[mid].num < num)
            low = mid + 1;
        else
            high = mid;
    }
    return low < layers && numbers[low].num == num ? numbers[low].layer : -1;
}

// The object numbers of every member of every radio group, each group
// walked once (a group listed again is skipped), within `budget` items.
// Throws on engine errors.
void radioMembers(fz_context* ctx, pdf_obj* groups, int objects, NumberList* out) {
    ObjectSet seen;
    seen.bits = NULL;
    seen.objects = 0;
    fz_var(seen.bits);
    fz_try(ctx) {
        objectSetInit(ctx, &seen, objects);
        long long remaining = walkBudget(objects);
        const int n = pdf_array_len(ctx, groups);
        for (int g = 0; g < n && remaining > 0; ++g) {
            pdf_obj* group = pdf_array_get(ctx, groups, g);
            if (pdf_is_indirect(ctx, group) && objectSetAdd(&seen, pdf_to_num(ctx, group)))
                continue;
            const int m = pdf_array_len(ctx, group);
            for (int i = 0; i < m && remaining > 0; ++i, --remaining)
                pushNumber(ctx, out, pdf_to_num(ctx, pdf_array_get(ctx, group, i)));
        }
        sortNumbers(out);
    }
    fz_always(ctx) {
        objectSetFree(ctx, &seen);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
}

struct Walk {
    pdf_document* pdoc;
    RawLayerList* out;
    int max;
    LayerNumber* numbers; // sorted (numbers of /OCGs with the engine's index)
    int layers;
    NumberList locked;
    NumberList radio;
    ObjectSet seen;      // arrays of the order already walked
    long long remaining; // items of the order still to look at
    int failedLoads;     // objects that failed to load (kMaximumFailedLoads)
    int overBudget;
};

int layerIndex(fz_context* ctx, const Walk* w, pdf_obj* obj) {
    return findLayer(w->numbers, w->layers, pdf_to_num(ctx, obj));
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
        e->locked = hasNumber(&w->locked, pdf_to_num(ctx, obj));
    }
}

int kindOf(fz_context* ctx, const Walk* w, pdf_obj* obj) {
    return hasNumber(&w->radio, pdf_to_num(ctx, obj)) ? RawLayerRadio : RawLayerCheckbox;
}

void walkOrder(fz_context* ctx, Walk* w, pdf_obj* order, int depth);

// `item` loaded (resolved); NULL when it fails to load, which is counted and
// past kMaximumFailedLoads puts the walk over budget. Throws on engine errors.
pdf_obj* loadOrCount(fz_context* ctx, Walk* w, pdf_obj* item) {
    pdf_obj* value = pdf_resolve_indirect(ctx, item);
    if (!value && pdf_is_indirect(ctx, item) && ++w->failedLoads > kMaximumFailedLoads)
        w->overBudget = 1;
    return value;
}

// A nested array: its leading text names the group at `depth`, the rest sits
// one level deeper. An array met again (a loop, or a group listed under two
// parents) is listed only where it was met first, so the walk looks at each
// array of the file once.
void walkGroup(fz_context* ctx, Walk* w, pdf_obj* group, int depth) {
    if (depth > kMaximumOrderDepth || w->overBudget)
        return;
    if (pdf_is_indirect(ctx, group) && objectSetAdd(&w->seen, pdf_to_num(ctx, group)))
        return;
    walkOrder(ctx, w, group, depth);
}

void walkOrder(fz_context* ctx, Walk* w, pdf_obj* order, int depth) {
    const int n = pdf_array_len(ctx, order);
    for (int i = 0; i < n; ++i) {
        if (--w->remaining < 0) {
            w->overBudget = 1;
            return;
        }
        pdf_obj* item = pdf_array_get(ctx, order, i);
        // Loaded once here; everything below looks at the loaded object.
        pdf_obj* value = loadOrCount(ctx, w, item);
        if (w->overBudget)
            return;
        if (pdf_is_array(ctx, value)) {
            walkGroup(ctx, w, item, depth + 1);
            if (w->overBudget)
                return;
        } else if (pdf_is_string(ctx, value)) {
            // A group's label stands at the level of the group's parent.
            add(ctx, w, pdf_to_text_string(ctx, value), depth > 0 && i == 0 ? depth - 1 : depth, RawLayerLabel, -1,
                NULL);
        } else if (pdf_is_dict(ctx, value)) {
            const int layer = layerIndex(ctx, w, item);
            if (layer < 0)
                continue; // not one of the document's layers
            add(ctx, w, pdf_dict_get_text_string(ctx, value, PDF_NAME(Name)), depth, kindOf(ctx, w, item), layer,
                item);
        }
    }
}

void clearEntries(RawLayerList* out) {
    for (int i = 0; i < out->count; ++i) {
        free(out->entries[i].text);
        out->entries[i].text = NULL;
    }
    out->count = 0;
    out->total = 0;
}

// Sets the state of every layer named in `array` (a configuration's /ON or
// /OFF). Throws on engine errors.
void applyStates(fz_context* ctx, pdf_document* pdoc, const LayerNumber* numbers, int layers, pdf_obj* array,
                 int state) {
    const int n = pdf_array_len(ctx, array);
    for (int i = 0; i < n; ++i) {
        const int layer = findLayer(numbers, layers, pdf_to_num(ctx, pdf_array_get(ctx, array, i)));
        if (layer >= 0)
            pdf_enable_layer(ctx, pdoc, layer, state);
    }
}

} // namespace

int primeLayers(fz_context* ctx, pdf_document* pdoc) {
    pdf_obj* config = NULL;
    pdf_obj* order = NULL;
    pdf_obj* on = NULL;
    pdf_obj* off = NULL;
    LayerNumber* numbers = NULL;
    int ok = 1;
    fz_var(config);
    fz_var(order);
    fz_var(on);
    fz_var(off);
    fz_var(numbers);
    fz_var(ok);
    fz_try(ctx) {
        // Everything the engine's reading resolves is resolved first: the
        // first object of a damaged file that fails to load has the file
        // repaired, which reads the catalog again from the file, and edits
        // made before would be lost (the lists then matched one failing load
        // at a time: minutes). A file is repaired at most once.
        pdf_obj* props = ocProperties(ctx, pdoc);
        (void)pdf_array_len(ctx, pdf_dict_get(ctx, props, PDF_NAME(OCGs)));
        (void)pdf_array_len(ctx, pdf_dict_get(ctx, props, PDF_NAME(Configs)));
        for (pdf_obj* c : {pdf_array_get(ctx, pdf_dict_get(ctx, props, PDF_NAME(Configs)), 0),
                           pdf_dict_get(ctx, props, PDF_NAME(D))}) {
            (void)pdf_dict_get(ctx, c, PDF_NAME(BaseState));
            (void)pdf_dict_get(ctx, c, PDF_NAME(Intent));
            (void)pdf_array_len(ctx, pdf_dict_get(ctx, c, PDF_NAME(Order)));
            (void)pdf_array_len(ctx, pdf_dict_get(ctx, c, PDF_NAME(ON)));
            (void)pdf_array_len(ctx, pdf_dict_get(ctx, c, PDF_NAME(OFF)));
        }
        props = ocProperties(ctx, pdoc); // again: a repair replaced the objects
        if (pdf_is_dict(ctx, props)) {
            // The configuration the engine starts from: the first of
            // /Configs, else the default one.
            config = pdf_array_get(ctx, pdf_dict_get(ctx, props, PDF_NAME(Configs)), 0);
            if (!pdf_is_dict(ctx, config))
                config = pdf_dict_get(ctx, props, PDF_NAME(D));
            if (pdf_is_dict(ctx, config)) {
                order = pdf_keep_obj(ctx, pdf_dict_get(ctx, config, PDF_NAME(Order)));
                on = pdf_keep_obj(ctx, pdf_dict_get(ctx, config, PDF_NAME(ON)));
                off = pdf_keep_obj(ctx, pdf_dict_get(ctx, config, PDF_NAME(OFF)));
                if (order)
                    pdf_dict_del(ctx, config, PDF_NAME(Order));
                if (on)
                    pdf_dict_del(ctx, config, PDF_NAME(ON));
                if (off)
                    pdf_dict_del(ctx, config, PDF_NAME(OFF));
            }
        }
        // The engine reads its layer description now, once: the layers and
        // the base state, without the order it would walk per path and
        // without the lists it would match layer by layer.
        const int layers = pdf_count_layers(ctx, pdoc);
        if (order)
            pdf_dict_put(ctx, config, PDF_NAME(Order), order);
        if (on)
            pdf_dict_put(ctx, config, PDF_NAME(ON), on);
        if (off)
            pdf_dict_put(ctx, config, PDF_NAME(OFF), off);
        if (layers > 0 && (on || off)) {
            numbers = layerNumbers(ctx, pdoc, layers);
            applyStates(ctx, pdoc, numbers, layers, on, 1);
            applyStates(ctx, pdoc, numbers, layers, off, 0);
        }
    }
    fz_always(ctx) {
        fz_free(ctx, numbers);
        pdf_drop_obj(ctx, order);
        pdf_drop_obj(ctx, on);
        pdf_drop_obj(ctx, off);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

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
    fz_var(w.locked.nums);
    fz_var(w.radio.nums);
    fz_var(w.seen.bits);
    fz_try(ctx) {
        const int layers = pdf_count_layers(ctx, pdoc);
        out->hasLayers = layers > 0;
        if (layers > 0) {
            const int objects = pdf_xref_len(ctx, pdoc);
            pdf_obj* props = ocProperties(ctx, pdoc);
            pdf_obj* ocgs = pdf_dict_get(ctx, props, PDF_NAME(OCGs));
            w.pdoc = pdoc;
            w.out = out;
            w.max = maxEntries;
            w.layers = layers;
            w.remaining = walkBudget(objects);
            w.numbers = layerNumbers(ctx, pdoc, layers);
            objectSetInit(ctx, &w.seen, objects);
            pdf_obj* locked = pdf_dict_getp(ctx, props, "D/Locked");
            const int lockedCount = pdf_array_len(ctx, locked);
            for (int i = 0; i < lockedCount; ++i)
                pushNumber(ctx, &w.locked, pdf_to_num(ctx, pdf_array_get(ctx, locked, i)));
            sortNumbers(&w.locked);
            radioMembers(ctx, pdf_dict_getp(ctx, props, "D/RBGroups"), objects, &w.radio);
            out->entries = (RawLayer*)calloc((size_t)(maxEntries > 0 ? maxEntries : 1), sizeof(RawLayer));
            if (!out->entries)
                fz_throw(ctx, FZ_ERROR_MEMORY, "no memory for the layer list");
            pdf_obj* order = pdf_dict_getp(ctx, props, "D/Order");
            if (pdf_is_array(ctx, order))
                walkGroup(ctx, &w, order, 0);
            if (w.overBudget) {
                // An order longer than the file can honestly hold, or one whose
                // objects keep failing to load: ignored.
                clearEntries(out);
                out->orderIgnored = 1;
            }
            if (out->total == 0) {
                // No usable order: every layer once, flat, as /OCGs gives them
                // (and no further than the failed loads allow).
                out->flat = 1;
                w.failedLoads = 0;
                w.overBudget = 0;
                for (int i = 0; i < layers && !w.overBudget; ++i) {
                    pdf_obj* obj = pdf_array_get(ctx, ocgs, i);
                    pdf_obj* value = loadOrCount(ctx, &w, obj);
                    add(ctx, &w, pdf_dict_get_text_string(ctx, value, PDF_NAME(Name)), 0, kindOf(ctx, &w, obj), i,
                        obj);
                }
                if (w.overBudget)
                    out->orderIgnored = 1;
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, w.numbers);
        fz_free(ctx, w.locked.nums);
        fz_free(ctx, w.radio.nums);
        objectSetFree(ctx, &w.seen);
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
    LayerNumber* numbers = NULL;
    NumberList members;
    memset(&members, 0, sizeof members);
    ObjectSet seen;
    seen.bits = NULL;
    seen.objects = 0;
    int ok = 1;
    fz_var(ok);
    fz_var(numbers);
    fz_var(members.nums);
    fz_var(seen.bits);
    fz_try(ctx) {
        const int layers = pdf_count_layers(ctx, pdoc);
        if (layer >= 0 && layer < layers) {
            if (shown) {
                // Every other member of each group that holds the layer is
                // hidden: each group is read once, each member found by
                // bisection (a group of 5,000 layers took 3.4 s when every
                // member was compared with every layer).
                pdf_obj* props = ocProperties(ctx, pdoc);
                pdf_obj* groups = pdf_dict_getp(ctx, props, "D/RBGroups");
                const int objects = pdf_xref_len(ctx, pdoc);
                const int num = pdf_to_num(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, props, PDF_NAME(OCGs)), layer));
                numbers = layerNumbers(ctx, pdoc, layers);
                objectSetInit(ctx, &seen, objects);
                long long remaining = walkBudget(objects);
                const int n = pdf_array_len(ctx, groups);
                for (int g = 0; g < n && remaining > 0 && num > 0; ++g) {
                    pdf_obj* group = pdf_array_get(ctx, groups, g);
                    if (pdf_is_indirect(ctx, group) && objectSetAdd(&seen, pdf_to_num(ctx, group)))
                        continue;
                    const int m = pdf_array_len(ctx, group);
                    members.count = 0;
                    int holds = 0;
                    for (int i = 0; i < m && remaining > 0; ++i, --remaining) {
                        const int member = pdf_to_num(ctx, pdf_array_get(ctx, group, i));
                        holds |= member == num;
                        pushNumber(ctx, &members, member);
                    }
                    if (!holds)
                        continue;
                    for (int i = 0; i < members.count; ++i) {
                        const int other = findLayer(numbers, layers, members.nums[i]);
                        if (other >= 0 && other != layer)
                            pdf_enable_layer(ctx, pdoc, other, 0);
                    }
                }
            }
            pdf_enable_layer(ctx, pdoc, layer, shown);
        }
    }
    fz_always(ctx) {
        fz_free(ctx, numbers);
        fz_free(ctx, members.nums);
        objectSetFree(ctx, &seen);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

} // namespace mupdf_glue
