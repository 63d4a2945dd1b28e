#pragma once

// C-style wrappers for the engine's optional content (layers). Like
// MupdfEngine.h: every fz_try frame stays inside, errors come back as values.
// Only the adapter's .cpp files include this header. The caller holds the
// document's lock around every call.
//
// The list is read from the default configuration's /Order here rather than
// through the engine's "layer config UI", which in this engine version ignores
// /Locked and does not keep radio groups exclusive; the visibility itself is
// the engine's (one state per layer, which every page run obeys).

#include "platform/pdf/MupdfContext.h"

namespace mupdf_glue {

enum RawLayerKind { RawLayerLabel = 0, RawLayerCheckbox = 1, RawLayerRadio = 2 };

struct RawLayer {
    char* text; // UTF-8, malloc'ed (freeRawLayers); NULL when the file gives none
    int depth;
    int kind;
    int selected;
    int locked;
    int layer; // the engine's index of the layer (pdf_count_layers); -1 for a label
};

struct RawLayerList {
    RawLayer* entries; // malloc'ed, `count` of them
    int count;
    int total;     // entries the file has (may exceed count)
    int flat;         // 1: one checkbox per layer (the file gives no usable order)
    int orderIgnored; // 1: the order was over budget (items, or objects failing to load)
    int hasLayers;    // the file has optional content
};

// Has the engine read the document's layer description (which it does once,
// at its first need), for a document no one else uses yet: the engine's own
// reading walks the configuration's /Order once per path (a 1.5 KB order of 7
// levels of 10 references each took 7.4 s; 12 levels would take days) and
// matches /ON and /OFF layer by layer, so they are set aside while it reads
// and put back, and /ON and /OFF are applied here by object number. The
// engine's own layer list (its "layer config UI") is then empty; this
// adapter never uses it (see readLayers). Returns 0 on an engine error.
int primeLayers(fz_context* ctx, pdf_document* pdoc);

// Reads the layer list, at most `maxEntries` entries. The order is walked with
// a visited set (an array listed twice is listed where it is met first) and
// a budget of items proportional to the file's objects and of objects that
// fail to load (each failed load parses its whole object stream again); an
// order over budget is ignored and the layers are listed flat, as far as the
// same budget of failed loads allows. Radio groups and locked layers
// are sorted object numbers, read once per call. Returns 0 on an engine
// error (then *out is empty).
int readLayers(fz_context* ctx, fz_document* doc, int maxEntries, RawLayerList* out);
void freeRawLayers(RawLayerList* list);

// Shows or hides the engine's layer `layer`. Showing a member of a radio
// group hides the group's other members (each group read once, members found
// by bisection). Returns 0 on an engine error.
int setLayerShown(fz_context* ctx, fz_document* doc, int layer, int shown);

} // namespace mupdf_glue
