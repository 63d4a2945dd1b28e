#pragma once

// Engine plumbing shared by the adapter's .cpp files. Only files in this
// folder include this header (it brings in MuPDF).

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

class WorkerThreads;

namespace mupdf_glue {

// The engine's contexts: one base context (locking callbacks, allocator and
// the resource store shared by all threads) and one clone per thread that
// asked, all freed together when this object goes. Owned through
// PdfEngineCore; never outlives-by-accident what uses it, because every
// document and display list holds the core.
class Contexts {
public:
    explicit Contexts(size_t storeBytes);
    ~Contexts();
    Contexts(const Contexts&) = delete;
    Contexts& operator=(const Contexts&) = delete;

    // The calling thread's context, cloned from the base the first time the
    // thread asks. nullptr only when the engine cannot allocate a context.
    fz_context* current();

private:
    static void lock(void* user, int lock);
    static void unlock(void* user, int lock);

    const std::uint64_t m_serial; // tells a thread's cached clone from another engine's
    // The engine takes the allocation lock around every allocation and also
    // holds it while its store compares keys; comparing a resource
    // dictionary written inline can read (and first allocate) the other
    // document's cross-reference table. With a plain mutex that nested
    // allocation would wait on its own thread for ever, so this one lock is
    // recursive. The other locks are never taken twice by one thread.
    std::recursive_mutex m_allocLock;
    std::mutex m_locks[FZ_LOCK_MAX];
    fz_locks_context m_lockCallbacks{};
    fz_context* m_base = nullptr;
    std::mutex m_clonesMutex;
    std::unordered_map<std::thread::id, fz_context*> m_clones;
};

// Net bytes the engine allocates on the calling thread while `charge` is
// active and counting (see recordPage): the allocator adds every block's
// usable size and subtracts it again when the block is freed or shrunk.
struct AllocationCharge {
    long long bytes = 0;
    int counting = 0;
};
// Makes `charge` the calling thread's charge (nullptr: none); returns the previous one.
AllocationCharge* setThreadCharge(AllocationCharge* charge);

} // namespace mupdf_glue

// What documents and display lists keep of their engine: the contexts and the
// worker groups their memory is handed to when they are dropped.
struct PdfEngineCore {
    std::unique_ptr<mupdf_glue::Contexts> contexts;
    // Frees of documents and lists, the recent-files list writes: never on
    // the main thread. Null (or no longer accepting) after the engine stopped:
    // frees then happen on the caller's thread.
    std::shared_ptr<WorkerThreads> chores;
    std::shared_ptr<WorkerThreads> serial;
    std::shared_ptr<WorkerThreads> render;
    std::shared_ptr<WorkerThreads> documentState;
    std::shared_ptr<WorkerThreads> print;

    fz_context* context() const { return contexts ? contexts->current() : nullptr; }
};

struct PdfCookiePrivate {
    fz_cookie cookie{};
};
