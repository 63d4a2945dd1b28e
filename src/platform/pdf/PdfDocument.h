#pragma once

#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfFile.h"
#include "platform/pdf/PdfLayers.h"
#include "platform/pdf/PdfLinks.h"
#include "platform/pdf/PdfMeasure.h"
#include "platform/pdf/PdfNavigation.h"
#include "platform/pdf/PdfPage.h"
#include "platform/pdf/PdfTypes.h"

#include <QString>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class PdfCookie;
class PdfDocument;
class PdfEngine;
class WorkerThreads;
struct PdfDocumentPrivate;
struct PdfDisplayListPrivate;

// How much of the page table load() reads. Complete: every page's boxes and
// rotation (~10 µs a page: 0.2 s for 20,000 pages). Deferred: for a document of
// kDeferredPageTableMinimum pages or more, only the first page's, and every
// page starts as a copy of it until the rest is read (readPageTable) and
// adopted (adoptPageTable); smaller documents are read whole either way.
enum class PdfPageTable { Complete, Deferred };
inline constexpr int kDeferredPageTableMinimum = 1000;

// A page's boxes and rotation as the file gives them (see PdfPage).
struct PdfPageFileValues {
    QRectF media;
    QRectF crop;
    int rotation = 0;
};

struct PdfLoadResult {
    std::shared_ptr<PdfDocument> document; // null on failure
    PdfLoadError error = PdfLoadError::Unreadable;

    bool ok() const { return document != nullptr; }
};

// An open PDF file. Created by load() on any thread (normally the serial work
// gate), then shared: the UI keeps one for display, a search scan opens its
// own over a duplicate of the shown one's descriptor (duplicateFile()).
//
// File: the document keeps the file it was loaded from open for its whole
// life and reads only through that descriptor, so a rename or delete of the
// path never changes what it shows; a rewrite in place does (the engine reads
// lazily), which fileChangedOnDisk() tells.
//
// Engine: a document belongs to the PdfEngine that loaded it and keeps its
// contexts alive. Whichever thread lets go of it last, the document itself is
// freed on the engine's chores thread (never on the main thread), or on that
// thread once the engine has shut down.
//
// Threads: pageCount(), page(), indexForPage(), filePath(), isEncrypted()
// are cheap and safe everywhere (read once at load). Everything that parses
// (display lists, text) takes the document's own lock, so one document is
// used by one thread at a time; rendering from a finished display list needs
// no lock. Pages live exactly as long as the document.
class PdfDocument : public std::enable_shared_from_this<PdfDocument> {
public:
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Opens `path`. Never throws, never hangs on bad input. Locked = needs
    // a password and the empty one fails (an empty user password opens).
    // A file the engine had to repair into zero pages is Unreadable.
    // Page boxes and rotations are read here without loading the pages, for
    // every page or, with a deferred table, the first (see PdfPageTable).
    // A document of more than `maximumPages` pages is TooManyPages, told
    // from the page tree's own count before anything is set up per page.
    // A file whose cross-reference numbers more objects than its size can
    // hold is Unreadable before the engine builds its table. A page tree
    // the engine's loader cannot walk in bounded time (a node reached twice,
    // more nodes than the file holds) is never loaded: its pages are found
    // one by one, each by a single path down the tree.
    static PdfLoadResult load(const PdfEngine& engine, const QString& path,
                              PdfPageTable table = PdfPageTable::Complete, int maximumPages = kNoPageLimit);
    // The same over a file already open; `path` is only remembered
    // (filePath()). An invalid `file` is Unreadable.
    static PdfLoadResult load(const PdfEngine& engine, PdfFile file, const QString& path,
                              PdfPageTable table = PdfPageTable::Complete, int maximumPages = kNoPageLimit);
    static constexpr int kNoPageLimit = 2147483647;

    // --- the page table; see PdfDocumentPageTable.cpp ------------------------------
    // Whether every page's boxes and rotation are the file's own. False after
    // a deferred load until adoptPageTable() succeeded; pages then carry the
    // first page's values. Display lists, text and links always use the
    // file's boxes. Any thread.
    bool pageTableComplete() const { return m_pageTableComplete.load(std::memory_order_acquire); }
    // Reads every page's boxes and rotation (loading the engine's page tree).
    // Off the UI thread, under the document's lock; 0.2 s for 20,000 pages.
    // Empty when the table is complete already or the page tree is broken
    // (pages are then still found one by one, and keep the first page's size).
    // Until then a flat page tree's pages are found by position in its kids;
    // where the real tree places pages otherwise, what was drawn or read
    // from them is stale: contentRevision() grows, as for a layer change.
    std::vector<PdfPageFileValues> readPageTable();
    // Gives the pages the values readPageTable() read. Main thread. True when
    // any page's boxes or file rotation changed (pages the user has turned keep
    // their rotation); rotationRevision() grows when a rotation changed.
    bool adoptPageTable(const std::vector<PdfPageFileValues>& table);

    const QString& filePath() const { return m_path; }
    // Size, modification time and identity of the file when it was opened.
    const PdfFileStamp& fileStamp() const { return m_file.stamp(); }
    // Whether the open file was rewritten in place since it was opened (a
    // rename or delete of its path does not count). One fstat; any thread.
    bool fileChangedOnDisk() const { return m_file.changedSinceOpened(); }
    // A second descriptor of the open file for a document of its own (a
    // search scan); invalid when the system refuses one. Any thread.
    PdfFile duplicateFile() const { return m_file.duplicate(); }
    int pageCount() const { return int(m_pages.size()); }
    // nullptr when out of range.
    PdfPage* page(int index) const;
    // -1 when the page does not belong to this document.
    int indexForPage(const PdfPage* page) const;
    bool isEncrypted() const { return m_encrypted; }
    // Always false for a loaded document: locked files do not load.
    bool isLocked() const { return false; }
    // Whether the engine had to repair the file's structure to open it.
    bool wasRepaired() const { return m_repaired; }

    // Sum of all pages' rotation revisions: changes whenever any page turns.
    quint64 rotationRevision() const { return m_rotationRevision.load(std::memory_order_acquire); }

    // Records page `pageIndex` for rendering (renderTile). Off the UI thread:
    // this parses the page (a dense A0 sheet takes a few hundred ms). A null
    // list when the index is out of range, on an engine error or when
    // cancelled through `cookie`.
    PdfDisplayList buildDisplayList(int pageIndex, PdfCookie* cookie = nullptr) const;
    // Records page `pageIndex`'s display list now and keeps it for the first
    // buildDisplayList of that page, which waits for it instead of recording
    // the page a second time. For the page a window is about to show: the
    // render threads record it while the window is still being built. One
    // list is kept at most; a later prefetch replaces it. Cancelled through
    // `cookie`, nothing is kept.
    void prefetchDisplayList(int pageIndex, PdfCookie* cookie = nullptr) const;

    // The worker groups of the engine that loaded the document (see
    // PdfEngine): its render threads (shared by every view), its chores
    // thread, its document-state thread (layer changes, link reads) and its
    // print thread. They refuse work once the engine has shut down.
    std::shared_ptr<WorkerThreads> renderWorkers() const;
    std::shared_ptr<WorkerThreads> choreWorkers() const;
    std::shared_ptr<WorkerThreads> documentStateWorkers() const;
    std::shared_ptr<WorkerThreads> printWorkers() const;
    // --- layers (optional content); see PdfDocumentLayers.cpp ---------------------
    // The layer list as it stands now: a copy, cheap, any thread (never waits
    // for the document's lock). Read at load; empty without optional content.
    PdfLayerList layers() const;
    // Shows or hides entry `index` of layers(); in a radio group showing one
    // hides the others. Changes what every page draws and its text: off the UI
    // thread, under the document's lock; contentRevision() grows and the pages'
    // cached text is dropped. False (nothing changed) for a label, a locked
    // entry, an index out of range or an engine error.
    bool setLayerSelected(int index, bool selected);
    // Every layer back as the file's default configuration has it. Off the UI
    // thread, like setLayerSelected(). False when nothing had to change.
    bool resetLayers();
    // Makes `selection` (PdfLayerList::selection() of another document of the
    // same file) this document's layer state, so a copy opened for a search
    // reads what the window shows. Off the UI thread. Entries that are locked,
    // labels or beyond this document's list are skipped.
    void applyLayerSelection(const QList<bool>& selection);
    // Grows with every change of the layer state; what a page draws and its
    // text belong to one revision. Any thread.
    quint64 contentRevision() const { return m_contentRevision.load(std::memory_order_acquire); }

    // --- links; see PdfDocumentLinks.cpp -----------------------------------------
    // The links of page `pageIndex` with their targets resolved, in page space.
    // Off the UI thread: loads the page under the document's lock. Empty for
    // a page without links, out of range or on an engine error.
    QList<PdfLink> links(int pageIndex) const;

    // --- measurement properties; see PdfDocumentMeasures.cpp ---------------------
    // The viewports (/VP) and /UserUnit of page `pageIndex`, in page space.
    // Off the UI thread: reads the page object under the document's lock, in
    // bounded time (PdfPageMeasures' limits). Empty for a page without them,
    // out of range or on an engine error; broken entries are marked, never thrown.
    PdfPageMeasures pageMeasures(int pageIndex) const;

    // --- outline and page labels; see PdfDocumentNavigation.cpp -------------------
    // The outline, read with a bounded walk of the file's /Outlines (each
    // dictionary once, PdfOutline's budgets, a few seconds at most): cycles
    // and shared subtrees end the branch, what fits is kept and the rest
    // said (truncated). Off the UI thread, under the document's lock.
    PdfOutline outline() const;
    // The page labels of /PageLabels (at most PdfPageLabels::kMaximumRanges
    // ranges); empty without them or on an engine error. Off the UI thread,
    // under the document's lock.
    PdfPageLabels pageLabels() const;

    PdfDocumentPrivate* d() const { return m_d.get(); }
    // For the adapter's own files. The file's boxes of page `pageIndex`, with
    // the document's lock (d()->lock) held: the page's own once the table is
    // complete, else read from the file.
    void engineBoxesLocked(int pageIndex, QRectF* media, QRectF* crop) const;
    QRectF engineMediaBoxLocked(int pageIndex) const;

private:
    friend class PdfPage;
    PdfDocument();
    // Reads the layer list into m_d (at load, and after every change).
    void readLayers();
    // After a change of what the pages draw, under the document's lock: a new
    // content revision, no text or list of the old state kept anywhere.
    void contentChangedLocked();
    // Records page `pageIndex` with the document's lock held; null on failure.
    std::shared_ptr<PdfDisplayListPrivate> recordLocked(int pageIndex, PdfCookie* cookie) const;
    // Applies (index, shown) changes to the layer state in order; true when
    // the list's selection changed.
    bool changeLayers(const std::vector<std::pair<int, bool>>& changes);

    QString m_path;
    // Declared before the engine document, so it is closed after it.
    PdfFile m_file;
    std::unique_ptr<PdfDocumentPrivate> m_d;
    // Pages never move (a deque), so their addresses stay valid; their boxes
    // point into m_boxes (the first page's alone while the table is
    // deferred) or, once adopted, into m_adoptedBoxes. Both are kept for the
    // document's life: a thread may still read the boxes it loaded.
    std::deque<PdfPage> m_pages;
    std::vector<PdfPageBoxes> m_boxes;
    std::vector<PdfPageBoxes> m_adoptedBoxes;
    bool m_encrypted = false;
    bool m_repaired = false;
    std::atomic<bool> m_pageTableComplete{true};
    std::atomic<quint64> m_rotationRevision{0};
    std::atomic<quint64> m_contentRevision{0};
};
