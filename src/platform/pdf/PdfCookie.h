#pragma once

#include <memory>

struct PdfCookiePrivate;

// Cancellation (and progress) handle for one engine call: building a display
// list, rendering a tile, extracting text. cancel() may be called from any
// thread while the call runs on another; the call then stops early and
// reports failure (a null image, a null display list). A cookie is for one
// call at a time; make a fresh one per request.
class PdfCookie {
public:
    PdfCookie();
    ~PdfCookie();
    PdfCookie(const PdfCookie&) = delete;
    PdfCookie& operator=(const PdfCookie&) = delete;

    void cancel();
    bool isCancelled() const;

    // Engine-internal state; only the adapter looks inside.
    PdfCookiePrivate* d() const { return m_d.get(); }

private:
    std::unique_ptr<PdfCookiePrivate> m_d;
};
