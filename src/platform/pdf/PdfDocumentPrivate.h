#pragma once

// Internal state of PdfDocument; only the adapter's .cpp files include this.

#include "platform/pdf/MupdfContext.h"
#include "platform/pdf/MupdfEngine.h"
#include "platform/pdf/PdfLayers.h"
#include "platform/pdf/PdfTextLayout.h"

#include <memory>
#include <mutex>
#include <vector>

struct PdfDocumentPrivate {
    // The engine the document was loaded by; its contexts outlive the document.
    std::shared_ptr<PdfEngineCore> core;
    fz_document* doc = nullptr;
    // Serialises every use of `doc` (the engine allows one thread per document at a time).
    std::mutex lock;
    // The text layout of the most recently parsed page, so several selections
    // on one page (search hits) parse it once. Guarded by `lock`.
    std::shared_ptr<const PdfTextLayout> lastLayout;
    // A display list recorded ahead of its first use (prefetchDisplayList),
    // handed to the first buildDisplayList of its page. Guarded by
    // `prefetchLock` (taken without `lock`, so a finished list is handed over
    // while the document is busy elsewhere) and stored while `lock` is still
    // held by its recording; dropped when the layer state changes.
    std::mutex prefetchLock;
    std::shared_ptr<struct PdfDisplayListPrivate> prefetched;
    // Pages are found by position in a flat page tree's kids until the page
    // table is read (guessFlatPageTree). Guarded by `lock`.
    bool pageTreeGuessed = false;

    // The layer list as last read, and as the file's default configuration
    // gives it. Written under `lock`, read under `layersMutex` alone (so the
    // UI thread never waits for a page being parsed).
    mutable std::mutex layersMutex;
    PdfLayerList layers;
    PdfLayerList defaultLayers;
    // The engine's index of each entry's layer (-1 for labels), parallel to `layers`.
    std::vector<int> layerIndices;

    ~PdfDocumentPrivate();
};

struct PdfDisplayListPrivate {
    std::shared_ptr<PdfEngineCore> core;
    fz_display_list* list = nullptr;
    int pageIndex = -1;
    fz_rect media{};
    fz_rect crop{};
    qint64 bytes = 0;

    ~PdfDisplayListPrivate();
};

// Crop box: (0, 0, w, h) with each side clamped into the accepted range.
// Media box: clamped the same way and made to contain the crop box.
void saneBoxes(const mupdf_glue::RawPageInfo& raw, QRectF* media, QRectF* crop);

// Walks the engine's structured text in reading order. With `withBoxes`
// false only the text is filled (cheaper, for plain text extraction).
PdfTextLayout makeTextLayout(fz_stext_page* page, int pageIndex, bool withBoxes);
