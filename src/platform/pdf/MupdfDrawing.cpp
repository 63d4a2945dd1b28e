// Drawing recorded pages into pixels: the engine side of tiles, previews and
// the comparison's grey renders. Plain C-style code on purpose: fz_try/
// fz_catch are setjmp/longjmp, which must not jump over C++ destructors.

#include "platform/pdf/MupdfEngine.h"

#include <math.h>

namespace mupdf_glue {
namespace {

// Draws `list` through `ctm` onto white paper in `samples` (the caller's
// memory, `stride` bytes a row, covering `bbox`) in `colorspace`. `aaBits`
// below 0 keeps the thread's anti-aliasing; otherwise it is set for this
// draw and the thread's own is put back afterwards, so other renders on the
// thread (the view's tiles) keep theirs.
int drawInto(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, fz_colorspace* colorspace,
             int alpha, int stride, unsigned char* samples, fz_cookie* cookie, float minLineWidth, int aaBits) {
    const int graphicsAa = fz_graphics_aa_level(ctx);
    const int textAa = fz_text_aa_level(ctx);
    fz_pixmap* pix = NULL;
    fz_device* dev = NULL;
    int ok = 1;
    fz_var(pix);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        pix = fz_new_pixmap_with_data(ctx, colorspace, bbox.x1 - bbox.x0, bbox.y1 - bbox.y0, NULL, alpha, stride,
                                      samples);
        pix->x = bbox.x0;
        pix->y = bbox.y0;
        fz_clear_pixmap_with_value(ctx, pix, 255);
        // The draw device takes the thread context's settings when it is
        // made; every draw sets them, so one render never inherits another's.
        fz_set_graphics_min_line_width(ctx, minLineWidth > 0 && isfinite(minLineWidth) ? minLineWidth : 0);
        if (aaBits >= 0)
            fz_set_aa_level(ctx, aaBits);
        dev = fz_new_draw_device(ctx, fz_identity, pix);
        fz_run_display_list(ctx, list, dev, ctm, fz_rect_from_irect(bbox), cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_pixmap(ctx, pix);
        if (aaBits >= 0) {
            fz_set_graphics_aa_level(ctx, graphicsAa);
            fz_set_text_aa_level(ctx, textAa);
        }
    }
    fz_catch(ctx) {
        ok = 0;
    }
    if (cookie && cookie->abort)
        ok = 0;
    return ok;
}

} // namespace

int drawList(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, int alpha, int stride,
             unsigned char* samples, fz_cookie* cookie, float minLineWidth) {
    return drawInto(ctx, list, ctm, bbox, fz_device_bgr(ctx), alpha, stride, samples, cookie, minLineWidth, -1);
}

int drawListGray(fz_context* ctx, fz_display_list* list, fz_matrix ctm, fz_irect bbox, int stride,
                 unsigned char* samples, fz_cookie* cookie, float minLineWidth, int aaBits) {
    return drawInto(ctx, list, ctm, bbox, fz_device_gray(ctx), 0, stride, samples, cookie, minLineWidth, aaBits);
}

} // namespace mupdf_glue
