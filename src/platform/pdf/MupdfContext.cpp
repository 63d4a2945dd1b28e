#include "platform/pdf/MupdfContext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>

namespace mupdf_glue {
namespace {

thread_local AllocationCharge* t_charge = nullptr;

// The charge that counts on this thread now, or null (the common case: then
// nothing is measured at all).
AllocationCharge* counting() {
    AllocationCharge* c = t_charge;
    return c && c->counting ? c : nullptr;
}

long long usable(void* block) {
    return block ? (long long)malloc_usable_size(block) : 0;
}

// The engine grows some arrays by a fixed number of entries per call (a text
// span by 36 glyphs), so one text operator with half a million glyphs costs a
// quadratic amount of copying wherever the allocator cannot extend a block in
// place. Growing blocks therefore get at least half again their room, and a
// block that already has the room is kept.
void* engineMalloc(void*, size_t size) {
    void* block = std::malloc(size);
    if (AllocationCharge* c = counting())
        c->bytes += usable(block);
    return block;
}
void* engineRealloc(void*, void* old, size_t size) {
    if (!old || size == 0) {
        AllocationCharge* c = counting();
        const long long before = c ? usable(old) : 0;
        void* block = std::realloc(old, size);
        if (c)
            c->bytes += usable(block) - before;
        return block;
    }
    const size_t room = malloc_usable_size(old);
    if (size <= room && size >= room / 2)
        return old;
    void* block;
    if (size <= room) {
        block = std::realloc(old, size); // a real shrink gives the memory back
    } else {
        const size_t grown = std::max(size, room + room / 2);
        block = std::realloc(old, grown);
        if (!block && grown != size)
            block = std::realloc(old, size);
    }
    if (block) {
        if (AllocationCharge* c = counting())
            c->bytes += usable(block) - (long long)room;
    }
    return block;
}
void engineFree(void*, void* block) {
    if (AllocationCharge* c = counting())
        c->bytes -= usable(block);
    std::free(block);
}

fz_alloc_context g_allocator{nullptr, engineMalloc, engineRealloc, engineFree};

// The engine's own messages are not shown to anyone: failures come back as values.
void silent(void*, const char*) {}

std::atomic<std::uint64_t> g_nextSerial{1};

struct CachedClone {
    std::uint64_t serial = 0;
    fz_context* ctx = nullptr;
};
thread_local CachedClone t_clone;

} // namespace

AllocationCharge* setThreadCharge(AllocationCharge* c) {
    AllocationCharge* previous = t_charge;
    t_charge = c;
    return previous;
}

void Contexts::lock(void* user, int lock) {
    auto* self = static_cast<Contexts*>(user);
    if (lock == FZ_LOCK_ALLOC)
        self->m_allocLock.lock();
    else
        self->m_locks[lock].lock();
}
void Contexts::unlock(void* user, int lock) {
    auto* self = static_cast<Contexts*>(user);
    if (lock == FZ_LOCK_ALLOC)
        self->m_allocLock.unlock();
    else
        self->m_locks[lock].unlock();
}

Contexts::Contexts(size_t storeBytes) : m_serial(g_nextSerial.fetch_add(1)) {
    m_lockCallbacks = fz_locks_context{this, &Contexts::lock, &Contexts::unlock};
    m_base = fz_new_context(&g_allocator, &m_lockCallbacks, storeBytes);
    if (m_base) {
        fz_set_error_callback(m_base, silent, nullptr);
        fz_set_warning_callback(m_base, silent, nullptr);
    }
}

Contexts::~Contexts() {
    // Clones first: they share the base's store and locks.
    for (auto& [thread, ctx] : m_clones)
        fz_drop_context(ctx);
    m_clones.clear();
    fz_drop_context(m_base);
}

fz_context* Contexts::current() {
    if (t_clone.serial == m_serial)
        return t_clone.ctx;
    if (!m_base)
        return nullptr;
    std::lock_guard guard(m_clonesMutex);
    fz_context*& ctx = m_clones[std::this_thread::get_id()];
    if (!ctx) {
        // A thread id is reused only after its thread ended, so a clone is
        // never used by two threads at once.
        ctx = fz_clone_context(m_base);
        if (ctx) {
            fz_set_error_callback(ctx, silent, nullptr);
            fz_set_warning_callback(ctx, silent, nullptr);
        }
    }
    t_clone = CachedClone{m_serial, ctx};
    return ctx;
}

} // namespace mupdf_glue
