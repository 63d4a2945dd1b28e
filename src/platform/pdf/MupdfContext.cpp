#include "platform/pdf/MupdfContext.h"

#include <mutex>

namespace mupdf_glue {
namespace {

std::mutex g_locks[FZ_LOCK_MAX];

void lockEngine(void*, int lock) {
    g_locks[lock].lock();
}
void unlockEngine(void*, int lock) {
    g_locks[lock].unlock();
}

// The engine's own messages are not shown to anyone: failures come back as values.
void silent(void*, const char*) {}

// Resource store shared by all threads (fonts, images, decoded streams). It
// shares the viewer's memory budget with the view's tile cache and display
// lists (see TileCache.h); a dense drawing's fonts and images fit well within it.
constexpr size_t kStoreBytes = 64u << 20;

fz_context* baseContext() {
    static fz_context* base = [] {
        static fz_locks_context locks{nullptr, lockEngine, unlockEngine};
        fz_context* ctx = fz_new_context(nullptr, &locks, kStoreBytes);
        if (ctx) {
            fz_set_error_callback(ctx, silent, nullptr);
            fz_set_warning_callback(ctx, silent, nullptr);
        }
        return ctx;
    }();
    return base;
}

// Owns one thread's clone; dropped at thread exit.
struct ThreadContext {
    fz_context* ctx = nullptr;
    ThreadContext() {
        if (fz_context* base = baseContext()) {
            ctx = fz_clone_context(base);
            if (ctx) {
                fz_set_error_callback(ctx, silent, nullptr);
                fz_set_warning_callback(ctx, silent, nullptr);
            }
        }
    }
    ~ThreadContext() { fz_drop_context(ctx); }
};

} // namespace

fz_context* threadContext() {
    thread_local ThreadContext local;
    return local.ctx;
}

} // namespace mupdf_glue
