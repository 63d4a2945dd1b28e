#include "platform/pdf/MupdfContext.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>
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

// The engine grows some arrays by a fixed number of entries per call (a text
// span by 36 glyphs), so one text operator with half a million glyphs costs a
// quadratic amount of copying wherever the allocator cannot extend a block in
// place. Growing blocks therefore get at least half again their room, and a
// block that already has the room is kept.
void* engineMalloc(void*, size_t size) {
    return std::malloc(size);
}
void* engineRealloc(void*, void* old, size_t size) {
    if (!old || size == 0)
        return std::realloc(old, size);
    const size_t room = malloc_usable_size(old);
    if (size <= room && size >= room / 2)
        return old;
    if (size <= room)
        return std::realloc(old, size); // a real shrink gives the memory back
    const size_t grown = std::max(size, room + room / 2);
    void* block = std::realloc(old, grown);
    return block || grown == size ? block : std::realloc(old, size);
}
void engineFree(void*, void* block) {
    std::free(block);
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
        static fz_alloc_context allocator{nullptr, engineMalloc, engineRealloc, engineFree};
        fz_context* ctx = fz_new_context(&allocator, &locks, kStoreBytes);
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
