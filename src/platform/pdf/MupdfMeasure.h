#pragma once

// C-style reading of a page's measurement properties (/VP, /UserUnit) for
// PdfDocument::pageMeasures (see MupdfEngine.h for the rules: every fz_try
// frame stays inside, errors come out as values). Only the adapter's .cpp
// files include this header; the caller holds the document's lock.
//
// Bounded by construction: the structure has a fixed depth (viewport →
// measure → four number-format arrays → entries), the caller reads at most
// PdfPageMeasures::kMaximumViewports viewports and every array is read only
// when it has at most kRawMaximumEntries entries. References are resolved by
// the engine, which stops reference chains that loop.

#include "platform/pdf/MupdfContext.h"

namespace mupdf_glue {

constexpr int kRawMaximumEntries = 16;
constexpr int kRawShortText = 128; // bytes of a label or separator, NUL included
constexpr int kRawLongText = 1024; // bytes of a name or ratio, NUL included

enum RawFormatStyle { RawDecimal = 0, RawFraction = 1, RawRound = 2, RawTruncate = 3 };

struct RawNumberFormat {
    char unit[kRawShortText];
    double factor;
    int hasFactor; // /C is a number
    int style;
    int precision;
    int hasPrecision;
    int forceDenominator;
    char thousands[kRawShortText];
    int hasThousands;
    char decimal[kRawShortText];
    int hasDecimal;
    char prefix[kRawShortText];
    int hasPrefix;
    char suffix[kRawShortText];
    int hasSuffix;
    int unitPrefix;
};

struct RawFormatArray {
    int present; // the key is there
    int valid;   // an array of 1..kRawMaximumEntries dictionaries
    int count;
    RawNumberFormat entries[kRawMaximumEntries];
};

enum RawMeasureKind { RawMeasureNone = 0, RawMeasureRectilinear = 1, RawMeasureOther = 2 };

struct RawViewport {
    int broken; // not a dictionary, no usable /BBox, or an entry of the wrong type
    fz_rect bbox; // page space
    char name[kRawLongText];
    int measure; // RawMeasureKind
    char ratio[kRawLongText];
    RawFormatArray x, y, d, a;
    double cyx;
    int hasCyx;
    int cyxBroken; // present but not a number
};

enum RawViewportsState { RawViewportsAbsent = 0, RawViewportsArray = 1, RawViewportsBroken = 2 };

struct RawPageMeasures {
    int ok;      // 0: the page could not be read (engine error)
    int state;   // RawViewportsState
    int count;   // entries of /VP (all of them; the caller reads its maximum)
    double userUnit;
    int hasUserUnit;
    int userUnitBroken; // present but not a number
    pdf_obj* viewports; // lent; valid while the document is
    fz_matrix userToPage;
};

// Looks up page `index` and its /VP and /UserUnit. Never throws.
void openPageMeasures(fz_context* ctx, fz_document* doc, int index, RawPageMeasures* out);
// Reads entry `i` of the page's /VP into `out` (wiped first). Returns 0 on an
// engine error (then `out` is broken). Never throws.
int readViewport(fz_context* ctx, const RawPageMeasures* page, int i, RawViewport* out);

} // namespace mupdf_glue
