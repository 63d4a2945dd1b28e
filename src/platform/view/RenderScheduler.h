#pragma once

#include "platform/pdf/PdfTypes.h"
#include "platform/view/TileKey.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTransform>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class PdfCookie;
class PdfDisplayList;
class PdfDocument;
class WorkerThreads;
struct RenderShared;

// One piece of rendering a client wants: a tile of a page (or the whole page
// when key.isPreview() or key.rect is empty), at `deviceScale` device pixels
// per point. Lower `priority` runs sooner.
// `minimumLineWidth` (device pixels, 0 = true widths) is the one the key's
// lineWidthKey stands for.
// A key with a compareMode (TileComparison::Mode) also draws the same page
// index of the comparison document (setComparisonDocument), its page space
// mapped into this page's by `otherToShown`; key.compareRevision stands for
// that transform and the comparison. `shownTile`, when not null, is the shown
// page's own tile for the same pixels, already drawn (the view had it), so
// only the other revision is drawn.
struct RenderRequest {
    TileKey key;
    double deviceScale = 1.0;
    PdfDisplayBox box = PdfDisplayBox::Crop;
    int priority = 0;
    double minimumLineWidth = 0.0;
    QTransform otherToShown = QTransform();
    QImage shownTile = QImage();
};

// Renders pages of one document on the render threads of the document's engine
// (PdfEngine::renderWork(), shared by every view; never the main thread,
// never the serial work gate). Clients (the drawing view, its thumbnail view)
// each state the complete set of work they currently want; anything no longer
// wanted is dropped from the queue or cancelled through its cookie while
// running. Results come back to the main thread through a queued invocation
// guarded by QPointer and are delivered only if the document is still the
// same (generation check).
//
// Never waits: destroying the scheduler (or replacing its document) cancels
// its work and hands whatever still runs to the engine's threads, which drop
// the results and free the display lists and the document there (or, when
// the engine shuts down, in its ordered shutdown). A render stuck in a long
// image decode therefore never holds up the main thread.
//
// Thread: the object lives on the main thread; its methods are main-thread only.
class RenderScheduler : public QObject {
    Q_OBJECT

public:
    enum Client { ViewClient = 0, ThumbnailClient = 1, ClientCount = 2 };

    explicit RenderScheduler(QObject* parent = nullptr);
    ~RenderScheduler() override;

    // Forgets all work and results of the previous document.
    void setDocument(std::shared_ptr<PdfDocument> document);
    // The document's content changed (its layer state): a new render
    // generation. Queued and running work is dropped, results still on their
    // way are discarded, and every display list is recorded again.
    void contentChanged();
    // The document the shown one is compared with (null: none). Its display
    // lists are kept beside the shown document's, within the same bounds
    // (DisplayListCache), near the same pages. Work for the previous one is
    // dropped.
    void setComparisonDocument(std::shared_ptr<PdfDocument> other);
    std::shared_ptr<PdfDocument> comparisonDocument() const { return m_other; }
    std::shared_ptr<PdfDocument> document() const { return m_document; }
    quint64 generation() const { return m_generation; }

    // Replaces everything `client` wants. Work already queued or running that is
    // still wanted keeps going; the rest is dropped or cancelled.
    void setWanted(Client client, const QList<RenderRequest>& requests);
    // Pages (inclusive) whose display lists the client wants kept near at hand.
    void setNearPages(Client client, int first, int last);

    // Hands over, now, the results (of `only`, or of every client) that the
    // render threads have finished but the event loop has not delivered yet:
    // tileReady and pageFailed are emitted from inside this call. A paint
    // calls it so it draws what is already rendered instead of waiting for
    // the next turn of the event loop.
    void deliverFinished(std::optional<Client> only = std::nullopt);

    bool isPending(Client client, const TileKey& key) const { return m_inFlight[client].contains(key); }
    int pendingCount(Client client) const { return int(m_inFlight[client].size()); }
    // Pages that could not be parsed or drawn (drawn as empty paper).
    bool hasFailed(int page) const { return m_failedPages.contains(page); }
    // Display lists held for the current document, and their bytes (see DisplayListCache).
    int displayListCount() const;
    qint64 displayListBytes() const;
    // Display lists for other work on the render threads (the snap index of
    // SnapIndexCache::setListSource): the page's list from this scheduler's
    // cache, so a page is recorded once for its tiles and its geometry. For a
    // document other than the one shown, or one whose content changed since
    // the lists were made, the list is recorded afresh. The function may be
    // called from any thread and outlives the scheduler safely (it then
    // always records afresh).
    using DisplayListSource =
        std::function<PdfDisplayList(const std::shared_ptr<PdfDocument>&, int page, PdfCookie* cookie)>;
    DisplayListSource displayListSource() const;

signals:
    void tileReady(RenderScheduler::Client client, const TileKey& key, const QImage& image);
    void pageFailed(int page);

private:
    friend struct RenderShared;
    struct Result;
    void deliver(const Result& result);
    void startWorkers();
    void cancelInFlight();

    std::shared_ptr<PdfDocument> m_document;
    quint64 m_generation = 0;
    std::shared_ptr<PdfDocument> m_other;
    quint64 m_otherGeneration = 0;
    std::shared_ptr<RenderShared> m_shared;
    std::array<QHash<TileKey, std::shared_ptr<PdfCookie>>, ClientCount> m_inFlight;
    QSet<int> m_failedPages;
    std::shared_ptr<WorkerThreads> m_workers; // the document's engine's render threads
};
