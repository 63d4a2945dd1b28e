#include "platform/pdf/PdfCookie.h"

#include "platform/pdf/MupdfContext.h"

PdfCookie::PdfCookie() : m_d(std::make_unique<PdfCookiePrivate>()) {}
PdfCookie::~PdfCookie() = default;

// The engine polls `abort` from the thread doing the work; write and read it
// atomically so cancel() from another thread is well defined.
void PdfCookie::cancel() {
    __atomic_store_n(&m_d->cookie.abort, 1, __ATOMIC_RELAXED);
}

bool PdfCookie::isCancelled() const {
    return __atomic_load_n(&m_d->cookie.abort, __ATOMIC_RELAXED) != 0;
}
