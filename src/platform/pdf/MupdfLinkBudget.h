#pragma once

// C-style guard that bounds what the engine copies of a page's links (see
// MupdfEngine.h for the rules). Only the adapter's .cpp files include this
// header; the caller holds the document's lock.

#include "platform/pdf/MupdfContext.h"
#include "platform/pdf/PdfLinks.h"

namespace mupdf_glue {

// The longest link address kept, in bytes of the file's own strings.
inline constexpr int kMaximumLinkAddressBytes = PdfLink::kMaximumAddressBytes;
// What one page's links may cost in all: their strings plus kLinkOverheadBytes each.
inline constexpr int kMaximumPageLinkBytes = PdfLink::kMaximumPageAddressBytes;
// What a link costs beyond its strings (the engine's record of it, an
// internal address written out).
inline constexpr int kLinkOverheadBytes = 128;

// The engine makes a link of every annotation of a page that carries a
// destination or an action, copying its address, each time it loads the page
// (also to draw it): 500 links sharing one 1 MiB address cost 500 MiB per
// load. This runs before the page is loaded and, from the lengths of the
// file's own string objects (nothing copied), keeps a page's /Annots to the
// budgets above: an annotation whose link strings (/URI and the document's
// URI base, target file names, named destinations) are longer than
// kMaximumLinkAddressBytes is left out, and once the page's links have cost
// kMaximumPageLinkBytes the later annotations carrying a link are left out.
// Leaving out means: in memory only, the page's /Annots becomes an array of
// what is kept (annotations without a link all stay); the file is never
// written. A page within budget is not touched. Returns the number of
// annotations left out (0 for most pages). Throws on engine errors (call
// inside fz_try).
int boundPageLinks(fz_context* ctx, pdf_document* doc, pdf_obj* pageobj);

} // namespace mupdf_glue
