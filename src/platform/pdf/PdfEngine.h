#pragma once

#include <chrono>
#include <functional>
#include <memory>

class QObject;
class WorkerThreads;
struct PdfEngineCore;

// The one owner of the PDF engine and of every background worker: MuPDF's
// contexts (base and per-thread clones, with the shared resource store), the
// serial gate's thread (document preparation, text scans), the render
// threads every drawing view shares, the document-state thread (layer
// changes and link reads of shown documents, in the order given), the print
// thread (print runs, one at a time, at a lower CPU priority), and the chores
// thread that frees engine memory off the main thread (and writes the
// desktop's recent-files list for a model given no writer of its own; the
// application writes it on a thread of its own, so a stuck engine thread at
// quit cannot hold it back). No other thread touches the engine.
//
// No lock is held across work that is not bounded. The serial gate, the
// document-state thread and a document's own lock (which the render threads
// share) each run one job at a time, so a job that ran as long as a file
// asked would stall every window. Every walk over a file's graph (page tree,
// layer order, radio groups, link destinations) therefore has a visited set
// of object numbers and a node budget proportional to what the file can
// hold (its /Count, its objects); a file over budget is broken and falls back
// (pages found one by one, layers listed flat) instead of running on. The
// engine's own unbounded walks are never called on such a file (see
// MupdfWalks.h, MupdfLayers.h), and counts the file claims (objects, pages)
// are checked before anything is allocated for them.
//
// The application creates one before its first window and shuts it down
// after its last (tests, the benchmark and fuzz targets create their own);
// documents are loaded through it (PdfDocument::load) and carry it from then
// on, so views and scans reach the workers through the document they show.
//
// Thread: construct, shutdown() and destroy on the main thread (the thread
// that runs the event loop completions are delivered to).
//
// Shutdown, in this order (each step named by the threads it stops):
//   1. stop accepting work: the serial gate, the render, document-state and
//      print threads refuse new jobs and deliveries;
//   2. cancel: running jobs are cancelled (cancellation token, engine cookie;
//      a print run ends its printer's run and removes a partial file);
//   3. drop undelivered results: jobs not started and results not yet handed
//      to the main thread are destroyed on the worker threads themselves;
//   4. join those threads, then let the chores thread finish its queue
//      (frees, recent-list writes) and join it, all within `bound`;
//   5. free the contexts (when no document or list is still held elsewhere,
//      else when the last of them goes).
// When a thread is stuck in an engine call past `bound` (MuPDF decodes an
// image without looking at its cookie), it is detached and keeps what it
// holds: nothing it may touch is freed, and the process can exit.
class PdfEngine {
public:
    // The join bound at quit.
    static constexpr std::chrono::milliseconds kQuitJoinBound{1000};
    // Render threads (this machine class has two cores).
    static constexpr int kRenderThreads = 2;
    // Resource store shared by all threads (fonts, images, decoded streams). It
    // shares the viewer's memory budget with the view's tile cache and display
    // lists (see TileCache.h).
    static constexpr size_t kStoreBytes = 64u << 20;

    PdfEngine();
    // shutdown() with a generous bound when it has not run.
    ~PdfEngine();
    PdfEngine(const PdfEngine&) = delete;
    PdfEngine& operator=(const PdfEngine&) = delete;

    // False when MuPDF could not allocate its base context (nothing loads then).
    bool isValid() const { return m_valid; }
    bool isRunning() const { return !m_stopped; }

    // The ordered shutdown above. True when every thread ended within
    // `bound`. Only the first call does anything; later ones return its result.
    bool shutdown(std::chrono::milliseconds bound = kQuitJoinBound);

    // The worker groups (valid until shutdown; afterwards they refuse work).
    WorkerThreads& serialWork() const;
    WorkerThreads& renderWork() const;
    WorkerThreads& documentStateWork() const;
    WorkerThreads& printWork() const;
    WorkerThreads& chores() const;
    std::shared_ptr<WorkerThreads> choresShared() const;

    // Test seams that make timing-dependent tests deterministic; each hook
    // runs on a worker thread and may block:
    // - heldSerialResult: after a serial job's work, before its result is
    //   handed to the main thread (hold a prepared document there);
    // - beforeRender: before a render job draws (block a render);
    // - beforeDocumentState: before a document-state job (a layer change, a
    //   link read) does its work;
    // - beforePrintSheet: before a print run draws a sheet.
    struct TestHooks {
        std::function<void()> heldSerialResult = {};
        std::function<void()> beforeRender = {};
        std::function<void()> beforeDocumentState = {};
        std::function<void()> beforePrintSheet = {};
    };
    void setTestHooks(TestHooks hooks);

    // For the adapter: what documents and display lists keep of the engine.
    const std::shared_ptr<PdfEngineCore>& core() const { return m_core; }

private:
    std::shared_ptr<PdfEngineCore> m_core; // released by shutdown()
    // The groups stay reachable after shutdown (they refuse work then).
    std::shared_ptr<WorkerThreads> m_chores;
    std::shared_ptr<WorkerThreads> m_serial;
    std::shared_ptr<WorkerThreads> m_render;
    std::shared_ptr<WorkerThreads> m_documentState;
    std::shared_ptr<WorkerThreads> m_print;
    std::unique_ptr<QObject> m_receiver; // main-thread end of the workers' deliveries
    bool m_valid = false;
    bool m_stopped = false;
    bool m_clean = true;
};
