/*
 * Times MuPDF called directly, as baselines for the engine figures. Each public function creates a
 * fresh context with error and warning output silenced, runs one helper guarded by fz_try, then
 * drops the document and the context and returns milliseconds or -1. The guarded helpers keep only
 * plain pointers and ints, declared with fz_var, so their values are still valid after MuPDF's
 * longjmp-based error handling. timedOnDocument holds the common open, time and drop steps, and
 * restarts its timer after opening when the opening is not to be counted.
 */
#include "RawMupdf.h"

#include <QElapsedTimer>
#include <QFile>
#include <functional>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

// fz_try code stays in functions without C++ objects that need destructors.
namespace {

// Swallows MuPDF's error and warning messages so the benchmark output stays readable.
void silent(void*, const char*) {}

fz_context* newContext() {
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx) {
        fz_set_error_callback(ctx, silent, nullptr);
        fz_set_warning_callback(ctx, silent, nullptr);
        // Document handlers must be registered before fz_open_document can recognize a file type.
        fz_register_document_handlers(ctx);
    }
    return ctx;
}

fz_document* openDoc(fz_context* ctx, const char* path) {
    // Volatile so the value is still reliable after a longjmp out of fz_try.
    fz_document* volatile doc = nullptr;
    fz_try(ctx) {
        doc = fz_open_document(ctx, path);
    }
    fz_catch(ctx) {
        doc = nullptr;
    }
    return doc;
}

// Whole pipeline of the first figure; returns 0 on failure.
int openSizesRender(fz_context* ctx, const char* path, int vw, int vh, float fixedScale) {
    fz_document* doc = nullptr;
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    int ok = 1;
    fz_var(doc);
    fz_var(page);
    fz_var(pix);
    fz_var(ok);
    fz_try(ctx) {
        doc = fz_open_document(ctx, path);
        pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
        int n = pdf_count_pages(ctx, pdoc);
        // Loads the page tree so the page lookups below do not walk the tree each time.
        pdf_load_page_tree(ctx, pdoc);
        double total = 0;
        for (int i = 0; i < n; ++i) {
            fz_rect box;
            fz_matrix ctm;
            // Each page's box is turned into its displayed size by its own transform, including
            // rotation, without loading the page.
            pdf_page_obj_transform(ctx, pdf_lookup_page_obj(ctx, pdoc, i), &box, &ctm);
            box = fz_transform_rect(box, ctm);
            total += box.x1 - box.x0;
        }
        pdf_drop_page_tree(ctx, pdoc);
        (void)total;
        page = fz_load_page(ctx, doc, 0);
        fz_rect bounds = fz_bound_page(ctx, page);
        // Fit scale for a 612 × 792 page in a 1,000 × 800 viewport: min(1.634, 1.010) = 1.010.
        float scale =
            fixedScale > 0 ? fixedScale : fminf(vw / (bounds.x1 - bounds.x0), vh / (bounds.y1 - bounds.y0));
        pix = fz_new_pixmap_from_page(ctx, page, fz_scale(scale, scale), fz_device_rgb(ctx), 0);
    }
    // Runs on success and on failure alike; MuPDF's drop functions accept null, so a partly
    // finished pipeline is freed correctly.
    fz_always(ctx) {
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

int renderRegionRaw(fz_context* ctx, fz_document* doc, float scale, fz_irect region) {
    fz_page* page = nullptr;
    fz_pixmap* pix = nullptr;
    fz_device* dev = nullptr;
    int ok = 1;
    fz_var(page);
    fz_var(pix);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        page = fz_load_page(ctx, doc, 0);
        // The pixmap covers only `region`, in device pixels, so only that part of the page is
        // rasterized.
        pix = fz_new_pixmap_with_bbox(ctx, fz_device_rgb(ctx), region, nullptr, 0);
        // Cleared to white first, because the draw device paints over whatever the pixmap holds.
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // The device takes the identity transform, because the scale is passed to fz_run_page.
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_page(ctx, page, dev, fz_scale(scale, scale), nullptr);
        // The device is closed before it is dropped, which finishes its drawing.
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

int extractTextRaw(fz_context* ctx, fz_document* doc, int wanted, long long* characters) {
    fz_stext_page* text = nullptr;
    int pages = wanted;
    fz_var(pages);
    int ok = 1;
    fz_var(text);
    fz_var(ok);
    fz_try(ctx) {
        int n = fz_count_pages(ctx, doc);
        // Asking for more pages than the file has reads them all.
        if (pages > n)
            pages = n;
        for (int i = 0; i < pages; ++i) {
            text = fz_new_stext_page_from_page_number(ctx, doc, i, nullptr);
            // Only text blocks are counted; image and other blocks have no characters.
            for (fz_stext_block* b = text->first_block; b; b = b->next)
                if (b->type == FZ_STEXT_BLOCK_TEXT)
                    for (fz_stext_line* l = b->u.t.first_line; l; l = l->next)
                        for (fz_stext_char* c = l->first_char; c; c = c->next)
                            ++*characters;
            fz_drop_stext_page(ctx, text);
            // Cleared after each drop, so the catch block never frees a page twice.
            text = nullptr;
        }
    }
    fz_catch(ctx) {
        // Frees the text page that was being built when extraction failed.
        fz_drop_stext_page(ctx, text);
        ok = 0;
    }
    return ok;
}

} // namespace

namespace rawmupdf {

double openSizesAndFitRender(const QString& path, QSize viewport, double scale) {
    fz_context* ctx = newContext();
    if (!ctx)
        return -1;
    const QByteArray p = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    // The timer covers the whole pipeline: open, page sizes and render.
    const int ok = openSizesRender(ctx, p.constData(), viewport.width(), viewport.height(), float(scale));
    const double ms = timer.nsecsElapsed() / 1e6;
    fz_drop_context(ctx);
    return ok ? ms : -1;
}

namespace {

// Milliseconds `work` takes on `path`, opened in a fresh context (the opening
// counted too when `countOpening`); -1 when the file or the work fails.
double timedOnDocument(const QString& path, bool countOpening,
                       const std::function<int(fz_context*, fz_document*)>& work) {
    fz_context* ctx = newContext();
    if (!ctx)
        return -1;
    const QByteArray p = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    fz_document* doc = openDoc(ctx, p.constData());
    double ms = -1;
    if (doc) {
        // Restarting the timer leaves the opening out of the figure.
        if (!countOpening)
            timer.start();
        const int ok = work(ctx, doc);
        // A failed work function makes the whole call return -1.
        ms = ok ? timer.nsecsElapsed() / 1e6 : -1;
        fz_drop_document(ctx, doc);
    }
    fz_drop_context(ctx);
    return ms;
}

} // namespace

double renderRegion(const QString& path, double scale, QRect region) {
    // The exclusive right edge is left + width, not QRect::right(): left 0 and width 100 give x1 =
    // 100.
    const fz_irect r{region.left(), region.top(), region.left() + region.width(), region.top() + region.height()};
    return timedOnDocument(path, false, [&](fz_context* ctx, fz_document* doc) {
        return renderRegionRaw(ctx, doc, float(scale), r);
    });
}

double extractText(const QString& path, int pages, long long* characters) {
    *characters = 0;
    return timedOnDocument(path, false, [&](fz_context* ctx, fz_document* doc) {
        return extractTextRaw(ctx, doc, pages, characters);
    });
}

double openAndExtractText(const QString& path, int pages, long long* characters) {
    *characters = 0;
    return timedOnDocument(path, true, [&](fz_context* ctx, fz_document* doc) {
        return extractTextRaw(ctx, doc, pages, characters);
    });
}

} // namespace rawmupdf
