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
    int flat;      // 1: one checkbox per layer (the file gives no usable order)
    int hasLayers; // the file has optional content
};

// Reads the layer list, at most `maxEntries` entries. Returns 0 on an engine
// error (then *out is empty).
int readLayers(fz_context* ctx, fz_document* doc, int maxEntries, RawLayerList* out);
void freeRawLayers(RawLayerList* list);

// Shows or hides the engine's layer `layer`. Showing a member of a radio
// group hides the group's other members. Returns 0 on an engine error.
int setLayerShown(fz_context* ctx, fz_document* doc, int layer, int shown);

} // namespace mupdf_glue
