#pragma once

#include "platform/view/SnapIndex.h"

#include <QObject>
#include <functional>
#include <list>
#include <map>
#include <memory>

class PdfCookie;
class PdfDisplayList;
class PdfDocument;

// The snap indexes of a few pages of the shown document. A page's index is
// built on the document's render workers (display list → segments → grid),
// never on this thread; until it is ready index() answers nullptr and
// indexReady(page) follows once it is.
//
// Keys and staleness: an index belongs to one document and its content
// revision (a layer change re-collects). Every worker result is checked when
// it arrives (this object still alive, the same document and generation, the
// same content revision) and dropped otherwise. A new document cancels every
// build in flight and forgets every index.
//
// Bounds: at most kMaximumIndexes indexes and kMaximumBytes bytes, least
// recently used out first; each page's segments are collected within
// kPageBudgetBytes (an index over its budget says truncated(page)).
//
// Thread: main thread.
class SnapIndexCache : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaximumIndexes = 4;
    static constexpr qint64 kMaximumBytes = qint64(128) << 20;
    // Bytes of segments collected per page before the rest is ignored (~1.3
    // million segments; the index adds its grid, within 64 MiB together for
    // the 400,000 segments of a dense A0 sheet).
    static constexpr qint64 kPageBudgetBytes = qint64(48) << 20;
    // Builds running at once; a request beyond them cancels the oldest.
    static constexpr int kMaximumBuilds = 2;

    // Where a build gets the page's display list (on a worker thread). The
    // default records it from the document (PdfDocument::buildDisplayList);
    // a view can hand in its own display-list cache's instead.
    using ListSource = std::function<PdfDisplayList(const std::shared_ptr<PdfDocument>&, int page, PdfCookie*)>;

    explicit SnapIndexCache(QObject* parent = nullptr);
    ~SnapIndexCache() override;

    void setListSource(ListSource source);

    // The page's index when built for this document at its current content
    // revision; otherwise starts building it (unless it is building) and
    // returns nullptr. A different document than last time forgets everything.
    // Use the pointer at once: it stays valid until the next call of index(),
    // clear() or setDocument() or until the event loop runs again (a build
    // that finishes may evict it).
    const SnapIndex* index(std::shared_ptr<PdfDocument> document, int page);
    // Whether the page's index (built) left part of the drawing out.
    bool truncated(int page) const;
    // Forgets every index and cancels every build (another document, or none).
    void setDocument(std::shared_ptr<PdfDocument> document);
    void clear();

    int count() const { return int(m_entries.size()); }
    qint64 byteSize() const { return m_bytes; }

signals:
    void indexReady(int page);

private:
    struct Entry {
        std::shared_ptr<const SnapIndex> index;
        quint64 revision = 0;
    };
    struct Build {
        std::shared_ptr<PdfCookie> cookie;
        quint64 revision = 0;
        quint64 order = 0;
    };
    void start(int page);
    void store(int page, quint64 revision, std::shared_ptr<const SnapIndex> index);
    void touch(int page);

    ListSource m_listSource;
    std::shared_ptr<PdfDocument> m_document;
    quint64 m_generation = 0;
    quint64 m_order = 0;
    std::map<int, Entry> m_entries;
    std::list<int> m_lru; // least recently used first
    std::map<int, Build> m_builds;
    std::map<int, quint64> m_failed; // page → the content revision it could not be read at
    qint64 m_bytes = 0;
};
