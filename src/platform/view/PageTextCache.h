#pragma once

#include "platform/pdf/PdfTextLayout.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <list>
#include <memory>

class DocumentStateWorker;
class PdfDocument;

// The character geometry of a shown document's pages (PdfTextLayout), for
// selecting text with the pointer: each page is parsed once, on the document
// state worker (never this thread), and kept for the document within a byte
// budget, least recently used first out. A page drawing more than
// kMaximumGlyphs glyphs is not read (it stays without selectable text).
//
// Staleness: a result is kept only while the same document is set and its
// content revision (layer state) is the one it was read at; otherwise it is
// dropped and the page read again.
//
// Thread: main thread; the parse runs on the worker.
class PageTextCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kMaximumBytes = qint64(64) << 20;
    static constexpr qsizetype kMaximumGlyphs = 1'000'000;

    // `worker` runs the parses; it must outlive this object (a sibling child
    // of the same view).
    PageTextCache(DocumentStateWorker* worker, QObject* parent = nullptr);

    // Forgets every page (and results still on their way) and takes `document`.
    void setDocument(std::shared_ptr<PdfDocument> document);
    // Forgets every page of the document (its text changed).
    void clear();

    // The page's layout when read; otherwise asks for it (loaded(page) follows)
    // and returns nullptr. Also nullptr for a page without a layout (too much
    // text, or the engine failed): loaded(page) still follows, once.
    std::shared_ptr<const PdfTextLayout> layout(int page);
    // The layout when read, without asking for it.
    std::shared_ptr<const PdfTextLayout> cached(int page) const;
    // Whether the page was read and has no layout.
    bool isUnavailable(int page) const { return m_unavailable.contains(page); }
    qint64 bytes() const { return m_bytes; }
    int pageCount() const { return int(m_layouts.size()); }

signals:
    void loaded(int page);

private:
    void store(int page, std::shared_ptr<const PdfTextLayout> layout);

    DocumentStateWorker* m_worker;
    std::shared_ptr<PdfDocument> m_document;
    quint64 m_generation = 0; // advances with every setDocument/clear
    QHash<int, std::shared_ptr<const PdfTextLayout>> m_layouts;
    std::list<int> m_order; // least recently used first
    QSet<int> m_pending;
    QSet<int> m_unavailable;
    qint64 m_bytes = 0;
};
