#pragma once

#include "feature/memory/ReadingPositionLedger.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class PdfEngine;
class PreferenceSuite;

// The reading positions of one process: one decoded ReadingPositionLedger
// mirroring the stored value under the reading-positions key, shared by every
// viewer model of the application (injected; the host owns it), so opening a
// document or turning a page never decodes the stored ledger again because
// another window wrote it.
//
// Decoding runs on the engine's serial gate, never on the main thread: once
// when the book is created and again when refresh() finds the stored bytes
// changed by someone else (another process). The gate runs jobs and delivers
// their completions in submission order, so an open that calls refresh()
// before submitting its preparation finds the ledger decoded when its result
// is installed. Until a decode has arrived, lookups answer from the last
// ledger decoded (empty at first).
//
// The stored format is unchanged. Bound: when a stored ledger holds more than
// kMaximumEntries entries, the decode drops, in this order, entries at the
// first page (they say nothing: a document without an entry opens there too),
// entries whose file no longer exists, and then entries from the end of the
// path order until the bound holds; the next write stores the smaller ledger.
// A ledger grows past the bound only by the documents opened in one run.
//
// A stored value that could not be read in full (not a ledger, or entries that
// are not integers) is copied once under "{key}.unreadable-backup" before the
// first write replaces it.
//
// Thread: main thread, except the callables of pageIndexOnGate(), which run on
// the gate. Ownership: shared (std::shared_ptr) by the host and every model;
// the engine must outlive it.
class PDFReadingPositions {
public:
    static constexpr int kMaximumEntries = 5000;

    // Starts decoding the stored ledger on the gate. `defaults` may be null
    // (nothing is stored then).
    PDFReadingPositions(std::shared_ptr<PreferenceSuite> defaults, QString key, const PdfEngine& engine);
    ~PDFReadingPositions();
    PDFReadingPositions(const PDFReadingPositions&) = delete;
    PDFReadingPositions& operator=(const PDFReadingPositions&) = delete;

    QString key() const { return m_key; }

    // Schedules a decode on the gate when the stored bytes are not those of
    // the ledger held (or being decoded). Cheap otherwise (one store read).
    void refresh();
    // The page stored for the standardized path, from the ledger held; never decodes.
    std::optional<qint64> pageIndex(const QString& path) const;
    // A callable for a job submitted to the gate after this call: it gives
    // the page stored for `path` as the ledger will be when the job runs (the
    // decodes submitted before it have finished by then), 0 when none.
    std::function<qint64()> pageIndexOnGate(const QString& path) const;
    // Sets the entry of the standardized path (never below 0) and stores the
    // whole ledger behind (the store writes on its own thread). Nothing is
    // written when the stored ledger already holds exactly that entry. When
    // another process changed the stored ledger since it was decoded, it is
    // decoded here first so that its entries are kept (the one case that
    // decodes on the calling thread).
    void record(const QString& path, qint64 pageIndex);

    // Decodes held so far, for tests and diagnostics: how many decodes ran
    // (on the gate or, for another process's write, in record()).
    int decodeCount() const { return m_decodeCount; }
    const ReadingPositionLedger& ledger() const { return m_ledger; }

    // What a decode gives (public for the gate job): the ledger, bounded, and
    // whether the stored value could not be read in full.
    struct Decoded {
        ReadingPositionLedger ledger;
        bool unreadable = false;
    };
    static Decoded decode(const QByteArray& bytes);
    // Drops entries as described above until at most `bound` remain; the
    // existence of files is asked through `exists`.
    static void prune(ReadingPositionLedger& ledger, int bound,
                      const std::function<bool(const QString& path)>& exists);

private:
    struct Slot;
    std::optional<QByteArray> stored() const;
    bool holds(const std::optional<QByteArray>& bytes) const;
    void adopt(const std::optional<QByteArray>& bytes, Decoded decoded);

    std::shared_ptr<PreferenceSuite> m_defaults;
    QString m_key;
    const PdfEngine& m_engine;
    // Latest decode result, shared with the gate's jobs (guarded inside).
    std::shared_ptr<Slot> m_slot;
    std::shared_ptr<bool> m_alive; // completions check it: the book may go first

    ReadingPositionLedger m_ledger;
    // The stored value m_ledger mirrors (the same buffer the store returns).
    std::optional<QByteArray> m_bytes;
    bool m_loaded = false;
    // Bytes submitted to the gate and not adopted yet.
    std::optional<std::optional<QByteArray>> m_pending;
    std::optional<QByteArray> m_unreadable;
    int m_decodeCount = 0;
};
