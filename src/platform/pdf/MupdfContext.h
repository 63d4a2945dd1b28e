#pragma once

// Engine plumbing shared by the adapter's .cpp files. Only files in this
// folder include this header (it brings in MuPDF).

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

namespace mupdf_glue {

// The calling thread's MuPDF context: cloned from one base context (which
// carries the locking callbacks and the shared resource store) the first
// time a thread asks, dropped when the thread ends. nullptr only when the
// engine cannot allocate a context at all.
fz_context* threadContext();

} // namespace mupdf_glue

struct PdfCookiePrivate {
    fz_cookie cookie{};
};
