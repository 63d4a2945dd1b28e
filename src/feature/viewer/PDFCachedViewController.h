#pragma once

#include "platform/CachedView.h"
#include "platform/ViewCacheLaunchLookup.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class BlueprintPDFView;
class PDFViewCache;
class PdfDocument;

// One window's use of the view cache (PDFViewCache): the picture of the
// document being opened, shown by the drawing view until the document is
// installed and then under its missing tiles; and the picture of the shown
// document, taken when it leaves the window.
//
// This departs on purpose from the loading state of an open (the previous
// document or the empty state until the new one is installed): with a cached
// view of the very same file, the window shows that picture meanwhile. An
// open that fails or is superseded takes the picture away again.
//
// Thread: main thread. Owned by its model; `view` answers the model's
// drawing view of the moment (it changes on every close). Without a cache
// (null) every call does nothing.
class PDFCachedViewController : public QObject {
    Q_OBJECT
public:
    PDFCachedViewController(std::shared_ptr<PDFViewCache> cache, std::function<BlueprintPDFView*()> view,
                            QObject* parent = nullptr);
    ~PDFCachedViewController() override;

    // An open of the file at `path` (standardized) began: looks its view up.
    void openStarted(const QString& path);
    // The open failed or was given up: the picture goes.
    void openEnded();
    // The opened document is being installed (already given to the view):
    // the cached view to show it with, when it matches the document (page
    // count, the stored page's box); a mismatch drops the picture at once.
    std::optional<CachedView> documentInstalling(const PdfDocument& document);
    // The document was installed with the cached geometry: the picture stays
    // under the tiles not yet rendered.
    void documentInstalled();
    // The shown document leaves the window (close, quit, another open): its
    // view is taken from the tile cache and stored on the chores thread.
    // Nothing when the picture is not all sharp or the view is not in the
    // reading layout (`reading` false: presentation); the entry is removed then.
    void documentLeaving(bool reading);
    // A new version of the shown file was installed: the entry of the old
    // version is removed, and nothing is stored for this one until it is
    // opened again (its key is not known).
    void documentReloaded();

    // The view's picture was composed, and how long building the entry took
    // on this thread (tests, the benchmark).
    double lastCaptureMilliseconds() const { return m_lastCaptureMs; }

private:
    void lookedUp(quint64 generation, ViewCacheLookupResult result);

    std::shared_ptr<PDFViewCache> m_cache;
    std::function<BlueprintPDFView*()> m_view;
    quint64 m_generation = 0;      // of openStarted()
    quint64 m_shownGeneration = 0; // of the open whose document is shown
    bool m_opening = false;
    std::optional<ViewCacheKey> m_openingKey;
    std::optional<CachedView> m_openingView;
    std::optional<ViewCacheKey> m_shownKey;
    double m_lastCaptureMs = 0;
};
