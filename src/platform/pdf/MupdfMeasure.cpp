/*
 * Reads a page's measurement data into fixed-size plain structures. openPageMeasures looks up the
 * page object, its user-to-page matrix, /UserUnit and /VP. readViewport then reads one /VP entry
 * at a time from that lent array: it turns its /BBox into page space and reads a rectilinear
 * /Measure into four number-format arrays. Both public functions wipe their output first and catch
 * engine errors, so a failure shows as ok = 0 or broken = 1 instead of a throw. openPageMeasures
 * must run first, because readViewport uses the array and matrix it stores.
 */
#include "platform/pdf/MupdfMeasure.h"

#include "platform/pdf/MupdfEngine.h"

#include <math.h>
#include <string.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {
namespace {

// Copies UTF-8 `src` into `dst` (capacity `cap`), cut at a character boundary.
void copyText(char* dst, int cap, const char* src) {
    dst[0] = 0;
    if (!src)
        return;
    size_t n = strlen(src);
    // Example: cap 4 and bytes a b C3 A9 21 (length 5) give n = 3; byte A9 is a continuation, so n
    // becomes 2 and only "ab" is copied.
    if (n >= (size_t)cap) {
        n = (size_t)cap - 1;
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80)
            --n; // never end inside a multi-byte character
    }
    memcpy(dst, src, n);
    dst[n] = 0;
}

// A text string entry of `dict`: 1 when present as a string (copied), 0 otherwise.
int readText(fz_context* ctx, pdf_obj* dict, const char* key, char* dst, int cap) {
    // A present entry of another type also returns 0 with `dst` empty, so callers cannot tell it
    // from an absent one.
    pdf_obj* obj = pdf_dict_gets(ctx, dict, key);
    dst[0] = 0;
    if (!pdf_is_string(ctx, obj))
        return 0;
    copyText(dst, cap, pdf_to_text_string(ctx, obj));
    return 1;
}

// A missing or unknown /F name falls back to RawDecimal, and /O counts only when it is the name
// /P.
void readFormat(fz_context* ctx, pdf_obj* dict, RawNumberFormat* f) {
    pdf_obj* c = pdf_dict_gets(ctx, dict, "C");
    f->hasFactor = pdf_is_number(ctx, c);
    f->factor = f->hasFactor ? (double)pdf_to_real(ctx, c) : 0.0;
    readText(ctx, dict, "U", f->unit, kRawShortText);
    pdf_obj* style = pdf_dict_gets(ctx, dict, "F");
    f->style = RawDecimal;
    if (pdf_name_eq(ctx, style, PDF_NAME(F)))
        f->style = RawFraction;
    else if (pdf_name_eq(ctx, style, PDF_NAME(R)))
        f->style = RawRound;
    else if (pdf_name_eq(ctx, style, PDF_NAME(T)))
        f->style = RawTruncate;
    pdf_obj* d = pdf_dict_gets(ctx, dict, "D");
    f->hasPrecision = pdf_is_number(ctx, d);
    if (f->hasPrecision) {
        const double p = (double)pdf_to_real(ctx, d);
        // Non-finite values or values outside 1..1e9 become -1 while hasPrecision stays 1; 100.7
        // truncates to 100, and 0.5 gives -1.
        f->precision = isfinite(p) && p >= 1.0 && p <= 1.0e9 ? (int)p : -1;
    }
    f->forceDenominator = pdf_to_bool(ctx, pdf_dict_gets(ctx, dict, "FD"));
    f->hasThousands = readText(ctx, dict, "RT", f->thousands, kRawShortText);
    f->hasDecimal = readText(ctx, dict, "RD", f->decimal, kRawShortText);
    f->hasPrefix = readText(ctx, dict, "PS", f->prefix, kRawShortText);
    f->hasSuffix = readText(ctx, dict, "SS", f->suffix, kRawShortText);
    f->unitPrefix = pdf_name_eq(ctx, pdf_dict_gets(ctx, dict, "O"), PDF_NAME(P));
}

void readFormatArray(fz_context* ctx, pdf_obj* measure, const char* key, RawFormatArray* out) {
    pdf_obj* array = pdf_dict_gets(ctx, measure, key);
    // `present` is true for any non-null value, so a wrong-typed key reads as present but not
    // valid.
    out->present = array != NULL && !pdf_is_null(ctx, array);
    out->valid = 0;
    out->count = 0;
    if (!out->present || !pdf_is_array(ctx, array))
        return;
    const int n = pdf_array_len(ctx, array);
    // An empty array, or one with more than kRawMaximumEntries entries, is left unread and
    // invalid.
    if (n < 1 || n > kRawMaximumEntries)
        return;
    for (int i = 0; i < n; ++i) {
        pdf_obj* entry = pdf_array_get(ctx, array, i);
        // One non-dictionary entry makes the whole array invalid with count 0, even though earlier
        // entries were already written.
        if (!pdf_is_dict(ctx, entry))
            return;
        readFormat(ctx, entry, &out->entries[i]);
    }
    out->count = n;
    out->valid = 1;
}

// Every early return leaves `measure` at RawMeasureNone, the zero that readViewport's memset put
// there.
void readViewportThrowing(fz_context* ctx, const RawPageMeasures* page, int i, RawViewport* out) {
    pdf_obj* vp = pdf_array_get(ctx, page->viewports, i);
    if (!pdf_is_dict(ctx, vp)) {
        out->broken = 1;
        return;
    }
    pdf_obj* box = pdf_dict_get(ctx, vp, PDF_NAME(BBox));
    if (!pdf_is_array(ctx, box) || pdf_array_len(ctx, box) != 4) {
        out->broken = 1;
        return;
    }
    float v[4];
    for (int k = 0; k < 4; ++k) {
        pdf_obj* n = pdf_array_get(ctx, box, k);
        if (!pdf_is_number(ctx, n)) {
            out->broken = 1;
            return;
        }
        v[k] = pdf_to_real(ctx, n);
    }
    // A rectangle's corners may come in either order.
    fz_rect user = fz_make_rect(fminf(v[0], v[2]), fminf(v[1], v[3]), fmaxf(v[0], v[2]), fmaxf(v[1], v[3]));
    out->bbox = fz_transform_rect(user, page->userToPage);
    readText(ctx, vp, "Name", out->name, kRawLongText);

    pdf_obj* measure = pdf_dict_gets(ctx, vp, "Measure");
    if (!pdf_is_dict(ctx, measure)) {
        out->measure = RawMeasureNone;
        // A /Measure that is neither a dictionary nor null marks the viewport broken, but its bbox
        // and name stay read.
        out->broken = measure != NULL && !pdf_is_null(ctx, measure);
        return;
    }
    pdf_obj* subtype = pdf_dict_get(ctx, measure, PDF_NAME(Subtype));
    // /RL is the default subtype.
    if (subtype && !pdf_is_null(ctx, subtype) && !pdf_name_eq(ctx, subtype, PDF_NAME(RL))) {
        out->measure = RawMeasureOther;
        return;
    }
    out->measure = RawMeasureRectilinear;
    readText(ctx, measure, "R", out->ratio, kRawLongText);
    readFormatArray(ctx, measure, "X", &out->x);
    readFormatArray(ctx, measure, "Y", &out->y);
    readFormatArray(ctx, measure, "D", &out->d);
    readFormatArray(ctx, measure, "A", &out->a);
    pdf_obj* cyx = pdf_dict_gets(ctx, measure, "CYX");
    out->hasCyx = pdf_is_number(ctx, cyx);
    out->cyx = out->hasCyx ? (double)pdf_to_real(ctx, cyx) : 0.0;
    out->cyxBroken = cyx != NULL && !pdf_is_null(ctx, cyx) && !out->hasCyx;
}

} // namespace

void openPageMeasures(fz_context* ctx, fz_document* doc, int index, RawPageMeasures* out) {
    // After the wipe, state is RawViewportsAbsent and ok is 0, which is what a non-PDF document or
    // a missing page returns.
    memset(out, 0, sizeof *out);
    out->userUnit = 1.0;
    out->userToPage = fz_identity;
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc)
        return;
    fz_try(ctx) {
        pdf_obj* pageobj = lookupPageObject(ctx, pdoc, index);
        if (pageobj) {
            out->userToPage = pageObjectUserToPageSpace(ctx, pageobj);
            pdf_obj* unit = pdf_dict_get(ctx, pageobj, PDF_NAME(UserUnit));
            out->hasUserUnit = pdf_is_number(ctx, unit);
            out->userUnitBroken = unit != NULL && !pdf_is_null(ctx, unit) && !out->hasUserUnit;
            // userUnit stays 1.0 unless /UserUnit is a number; its range is not checked here.
            if (out->hasUserUnit)
                out->userUnit = (double)pdf_to_real(ctx, unit);
            pdf_obj* vp = pdf_dict_gets(ctx, pageobj, "VP");
            if (pdf_is_array(ctx, vp)) {
                out->state = RawViewportsArray;
                out->viewports = vp;
                // count is the full length of /VP, and limiting how many entries are read is left
                // to the caller.
                out->count = pdf_array_len(ctx, vp);
            } else if (vp && !pdf_is_null(ctx, vp)) {
                out->state = RawViewportsBroken;
            }
            out->ok = 1;
        }
    }
    fz_catch(ctx) {
        // The viewport fields are reset so that readViewport is never handed an array from a page
        // that failed partway.
        out->ok = 0;
        out->state = RawViewportsAbsent;
        out->viewports = NULL;
        out->count = 0;
    }
}

int readViewport(fz_context* ctx, const RawPageMeasures* page, int i, RawViewport* out) {
    memset(out, 0, sizeof *out);
    int ok = 1;
    // fz_var keeps `ok` valid across the jump into fz_catch.
    fz_var(ok);
    fz_try(ctx) {
        readViewportThrowing(ctx, page, i, out);
    }
    fz_catch(ctx) {
        ok = 0;
        // Fields read before the error may remain in `out`, but broken tells the caller not to
        // rely on them.
        out->broken = 1;
    }
    return ok;
}

} // namespace mupdf_glue
