// Painting and render scheduling of PdfView: what is on screen is drawn from
// the tile cache (sharp tiles, else the best stand-in); what is missing is
// asked of the render scheduler, most urgent first.

#include "platform/LaunchTrace.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfGeometry.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/FindIndicator.h"
#include "platform/view/PaperFrame.h"
#include "platform/view/PdfView.h"
#include "platform/view/PdfViewStandIn.h"
#include "platform/view/RenderScheduler.h"
#include "platform/view/TileCache.h"
#include "platform/view/TileComparison.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kTileSize = 512;           // device pixels
constexpr double kPreviewExtent = 384.0; // longest side of a page preview, device pixels
// Pages whose device size is above this many tiles also get a whole-page
// preview (a stand-in while panning far); smaller pages are quicker to show
// sharp tile by tile than through a preview of their whole content first.
constexpr double kPreviewWorthTiles = 16.0;
constexpr int kMaximumStandInTiles = 256;

struct PageGeometry {
    int page = -1;
    int rotation = 0;
    double deviceScale = 1.0;
    QPoint deviceOrigin; // of the page, in viewport device pixels
    QSize deviceSize;
    QRectF paper; // logical viewport coordinates
};

double previewScaleFor(const QRectF& box) {
    const double longest = std::max(box.width(), box.height());
    return longest > 0 ? std::min(1.0, kPreviewExtent / longest) : 1.0;
}

QList<QRect> tilesCovering(const QRect& area, const QSize& pageSize) {
    QList<QRect> tiles;
    const QRect clipped = area.intersected(QRect(QPoint(0, 0), pageSize));
    if (clipped.isEmpty())
        return tiles;
    for (int row = clipped.top() / kTileSize; row <= clipped.bottom() / kTileSize; ++row) {
        for (int col = clipped.left() / kTileSize; col <= clipped.right() / kTileSize; ++col) {
            const QRect tile(col * kTileSize, row * kTileSize, kTileSize, kTileSize);
            tiles.append(tile.intersected(QRect(QPoint(0, 0), pageSize)));
        }
    }
    return tiles;
}

} // namespace

// Geometry of page `index` as it is painted now (device-pixel aligned).
static PageGeometry pageGeometry(const DocumentLayout& layout, const PdfPage* page, const QRectF& box,
                                 int index, double scale, const QPointF& clipOrigin, double dpr) {
    PageGeometry g;
    g.page = index;
    g.rotation = page ? page->rotation() : 0;
    g.deviceScale = scale * dpr;
    const QRectF inView = layout.pageRect(index).translated(-clipOrigin);
    g.deviceOrigin = QPoint(int(std::lround(inView.x() * dpr)), int(std::lround(inView.y() * dpr)));
    g.deviceSize = PdfGeometry::deviceRect(box, g.rotation, g.deviceScale).size();
    g.paper = QRectF(QPointF(g.deviceOrigin) / dpr, QSizeF(g.deviceSize) / dpr);
    return g;
}

void PdfView::tileOrFailureArrived() {
    if (m_painting)
        m_arrivedWhilePainting = true; // the paint that took it draws it
    else
        viewport()->update();
}

void PdfView::paintEvent(QPaintEvent* event) {
    // Tiles the render threads have finished since the last turn of the event
    // loop are drawn now, not one paint later (the first paint of a window
    // comes after its build, by when the first screen is often rendered).
    m_painting = true;
    m_arrivedWhilePainting = false;
    m_scheduler->deliverFinished(RenderScheduler::ViewClient);
    m_painting = false;
    if (m_arrivedWhilePainting && !(QRegion(viewport()->rect()) - event->region()).isEmpty())
        viewport()->update(); // some of it may lie outside what this paint covers
    // Work wanted since the last turn (a resize, a zoom) goes to the render
    // threads before this paint, so they draw while the stand-ins are painted.
    if (m_renderTimer->isActive()) {
        m_renderTimer->stop();
        updateRenderRequests();
        dropTilesOfFarPages();
    }
    if (m_document && m_document->rotationRevision() != m_layoutRotationRevision)
        relayout(true);
    QPainter p(viewport());
    p.fillRect(event->rect(), m_backgroundColor);
    m_lastSharpTiles = 0;
    m_lastPaintSharp = false;
    m_lastPaintHadContent = false;
    if (m_standIn && !m_standInBound) {
        // A picture of the document being opened: all there is to show until it is.
        m_standIn->fitViewport(viewportSize());
        m_standIn->paint(p);
        m_lastPaintHadContent = true;
        if (LaunchTrace::enabled())
            LaunchTrace::mark("paint", QStringLiteral("sharp 0 content 1 tiles 0 stand-in 1"));
        return;
    }
    if (!m_document || m_layout.pageCount() == 0) {
        m_tileCache->setVisible({});
        return;
    }
    const double dpr = viewport()->devicePixelRatioF();
    const QSizeF port = viewportSize();
    const QRect portDevice(0, 0, int(std::ceil(port.width() * dpr)), int(std::ceil(port.height() * dpr)));
    const auto [first, last] = m_layout.pagesInRange(m_clipOrigin.y(), m_clipOrigin.y() + port.height());
    const int dprKey = TileKey::dprKeyFor(dpr);
    const qint64 scaleKey = TileKey::scaleKeyFor(m_scale * dpr);
    const quint64 revision = m_contentRevision;
    const int lineKey = TileKey::lineWidthKeyFor(m_minimumLineWidth);

    QSet<TileKey> visible;
    QSize firstPageDevice; // for the launch trace
    bool allSharp = true;
    bool hadContent = false;
    for (int i = first; i <= last && i >= 0; ++i) {
        const PdfPage* page = m_document->page(i);
        const PageGeometry g = pageGeometry(m_layout, page, m_pageBoxes[i], i, m_scale, m_clipOrigin, dpr);
        if (!g.paper.intersects(QRectF(QPointF(0, 0), port)))
            continue;
        if (firstPageDevice.isEmpty())
            firstPageDevice = g.deviceSize;
        p.save();
        PaperFrame::drawShadow(p, g.paper, m_backgroundColor);
        const QRectF paperOnScreen = g.paper.intersected(QRectF(event->rect()));
        if (m_scheduler->hasFailed(i))
            p.fillRect(paperOnScreen, Qt::white);
        if (!m_scheduler->hasFailed(i)) {
            p.setClipRect(g.paper.intersected(QRectF(event->rect())));
            const QList<QRect> tiles = tilesCovering(portDevice.translated(-g.deviceOrigin), g.deviceSize);
            bool missing = false;
            for (const QRect& tile : tiles) {
                if (!m_tileCache->contains(withComparison(TileKey{i, scaleKey, g.rotation, tile, dprKey, revision, lineKey})))
                    missing = true;
            }
            if (missing) {
                allSharp = false;
                p.fillRect(paperOnScreen, Qt::white);
                // Stand-ins are drawn without filtering: they are on screen for
                // a moment, and filtering a viewport of scaled images would
                // stall the main thread.
                const QList<TileKey> keys = m_tileCache->keysForPage(i);
                // The page's preview, else one drawn for another layer state or
                // line width.
                const TileKey previewKey =
                    withComparison(TileKey{i, TileKey::kPreviewScaleKey, g.rotation, QRect(), 0, revision, lineKey});
                const QImage* preview = m_tileCache->find(previewKey);
                for (qsizetype k = 0; !preview && k < keys.size(); ++k) {
                    if (keys[k].isPreview() && keys[k].rotation == g.rotation)
                        preview = m_tileCache->find(keys[k]);
                }
                if (preview) {
                    p.drawImage(g.paper, *preview);
                    hadContent = true;
                }
                // Tiles of the other scale nearest to the current one, or of
                // this scale drawn for another layer state or line width (the
                // nearest stand-in there is: same scale, distance 0).
                const TileKey* nearest = nullptr;
                double nearestDistance = 0;
                for (const TileKey& k : keys) {
                    if (k.isPreview() || k.rotation != g.rotation || k.dprKey != dprKey ||
                        (k.scaleKey == scaleKey && k.sameVariant(previewKey)))
                        continue;
                    const double distance = std::abs(std::log(double(k.scaleKey) / double(scaleKey)));
                    if (!nearest || distance < nearestDistance) {
                        nearest = &k;
                        nearestDistance = distance;
                    }
                }
                QList<TileKey> others;
                for (const TileKey& k : keys) {
                    if (nearest && !k.isPreview() && k.scaleKey == nearest->scaleKey && k.sameVariant(*nearest) &&
                        k.rotation == g.rotation && k.dprKey == dprKey)
                        others.append(k);
                }
                int drawn = 0;
                for (const TileKey& k : others) {
                    const double factor = g.deviceScale / (double(k.scaleKey) / 1048576.0);
                    const QRectF target((QPointF(g.deviceOrigin) + QPointF(k.rect.topLeft()) * factor) / dpr,
                                        QSizeF(k.rect.size()) * factor / dpr);
                    if (!target.intersects(QRectF(event->rect())))
                        continue;
                    if (const QImage* image = m_tileCache->find(k)) {
                        p.drawImage(target, *image);
                        hadContent = true;
                        if (++drawn >= kMaximumStandInTiles)
                            break;
                    }
                }
                // What the window showed when the document was last left: as sharp
                // as the tiles that replace it, where it reaches.
                if (m_standIn && m_standInBound) {
                    m_standIn->paintUnder(p, m_scale, m_clipOrigin);
                    hadContent = true;
                }
            }
            for (const QRect& tile : tiles) {
                const TileKey key = withComparison(TileKey{i, scaleKey, g.rotation, tile, dprKey, revision, lineKey});
                visible.insert(key);
                if (const QImage* image = m_tileCache->find(key)) {
                    p.drawImage(QRectF((QPointF(g.deviceOrigin) + QPointF(tile.topLeft())) / dpr,
                                       QSizeF(tile.size()) / dpr),
                                *image);
                    ++m_lastSharpTiles;
                    hadContent = true;
                }
            }
        } else {
            hadContent = true; // drawn as empty paper, which is all it will ever be
        }
        p.setClipping(false);
        PaperFrame::drawEdge(p, g.paper, m_backgroundColor, dpr);
        if (!m_selection.isEmpty() && m_selection.pageIndex() == i && page) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 196, 0, 110));
            for (const QRectF& r : m_selection.rects())
                p.drawRect(convertRectFromPage(r, page));
        }
        if (page && !m_textSelection.isEmpty()) {
            // The search highlight's family: the accent, translucent.
            QColor accent = palette().color(QPalette::Active, QPalette::Highlight);
            accent.setAlpha(96);
            p.setPen(Qt::NoPen);
            p.setBrush(accent);
            for (const PdfSelection& selection : m_textSelection) {
                if (selection.pageIndex() != i)
                    continue;
                for (const QRectF& r : selection.rects())
                    p.drawRect(convertRectFromPage(r, page));
            }
        }
        paintComparisonMarks(p, i, page);
        p.restore();
    }
    if (m_findIndicator->isActive()) {
        const QRectF hit = selectionRectInView();
        if (!hit.isNull())
            FindIndicator::paint(p, hit, m_findIndicator->progress());
    }
    if (m_overlayPainter) {
        p.save();
        m_overlayPainter(p, event->region());
        p.restore();
    }
    if (LaunchTrace::enabled())
        LaunchTrace::mark("paint", QStringLiteral("sharp %1 content %2 tiles %3 first-page %4x%5")
                                       .arg(allSharp)
                                       .arg(hadContent)
                                       .arg(m_lastSharpTiles)
                                       .arg(firstPageDevice.width())
                                       .arg(firstPageDevice.height()));
    m_tileCache->setVisible(std::move(visible));
    m_lastPaintSharp = allSharp;
    m_lastPaintHadContent = hadContent;
    if (allSharp && m_standIn && m_standInBound) {
        // Every visible tile is sharp: the picture has done its part. Told on
        // the next turn, not from inside the paint.
        m_standIn.reset();
        m_standInBound = false;
        QTimer::singleShot(0, this, [this] {
            if (!m_standIn)
                emit standInPictureChanged();
        });
    }
    if (!allSharp)
        scheduleRenderUpdate();
    else if (!m_pageTableRequested)
        QTimer::singleShot(0, this, &PdfView::requestPageTable); // what is shown is sharp now
}

void PdfView::updateRenderRequests() {
    if (!m_document || m_layout.pageCount() == 0) {
        m_scheduler->setWanted(RenderScheduler::ViewClient, {});
        return;
    }
    const double dpr = viewport()->devicePixelRatioF();
    const QSizeF port = viewportSize();
    const QRect portDevice(0, 0, int(std::ceil(port.width() * dpr)), int(std::ceil(port.height() * dpr)));
    // One viewport of prefetch above and below, half a viewport to the sides.
    const QRect prefetchDevice = portDevice.adjusted(-portDevice.width() / 2, -portDevice.height(),
                                                     portDevice.width() / 2, portDevice.height());
    const int dprKey = TileKey::dprKeyFor(dpr);
    const qint64 scaleKey = TileKey::scaleKeyFor(m_scale * dpr);
    const quint64 revision = m_contentRevision;
    const int lineKey = TileKey::lineWidthKeyFor(m_minimumLineWidth);
    const auto [first, last] = m_layout.pagesInRange(m_clipOrigin.y(), m_clipOrigin.y() + port.height());
    const auto [prefetchFirst, prefetchLast] =
        m_layout.pagesInRange(m_clipOrigin.y() - port.height(), m_clipOrigin.y() + 2 * port.height());

    QList<RenderRequest> requests;
    auto want = [&](const TileKey& plain, double deviceScale, int priority) {
        const TileKey key = withComparison(plain);
        if (m_tileCache->contains(key) || m_scheduler->hasFailed(key.page))
            return;
        RenderRequest request{key, deviceScale, m_displayBox, priority, m_minimumLineWidth,
                              comparisonTransform(key.page)};
        // An overlay tile over a tile of the page already drawn draws only the other revision.
        if (key.compareMode == TileComparison::Overlay) {
            if (const QImage* own = m_tileCache->find(plain))
                request.shownTile = *own;
        }
        requests.append(request);
    };
    auto wantPreview = [&](int i, int priority) {
        if (i < 0 || i >= m_layout.pageCount() || !m_layout.isPageLaidOut(i))
            return;
        const PdfPage* page = m_document->page(i);
        const int rotation = page ? page->rotation() : 0;
        want(TileKey{i, TileKey::kPreviewScaleKey, rotation, QRect(), 0, revision, lineKey},
             previewScaleFor(m_pageBoxes[i]), priority);
    };
    const QPointF centre(portDevice.width() / 2.0, portDevice.height() / 2.0);
    for (int i = prefetchFirst; i <= prefetchLast && i >= 0; ++i) {
        const PdfPage* page = m_document->page(i);
        const PageGeometry g = pageGeometry(m_layout, page, m_pageBoxes[i], i, m_scale, m_clipOrigin, dpr);
        const bool isVisible = i >= first && i <= last;
        const double pageTiles =
            double(g.deviceSize.width()) * g.deviceSize.height() / (double(kTileSize) * kTileSize);
        const bool previewWorthIt = pageTiles > kPreviewWorthTiles;
        if (isVisible && previewWorthIt)
            wantPreview(i, 25);
        QList<QRect> visibleTiles = tilesCovering(portDevice.translated(-g.deviceOrigin), g.deviceSize);
        std::sort(visibleTiles.begin(), visibleTiles.end(), [&](const QRect& a, const QRect& b) {
            const QPointF da = QPointF(a.center() + g.deviceOrigin) - centre;
            const QPointF db = QPointF(b.center() + g.deviceOrigin) - centre;
            return QPointF::dotProduct(da, da) < QPointF::dotProduct(db, db);
        });
        int rank = 0;
        for (const QRect& tile : visibleTiles)
            want(TileKey{i, scaleKey, g.rotation, tile, dprKey, revision, lineKey}, g.deviceScale, 10 + std::min(rank++, 9));
        for (const QRect& tile : tilesCovering(prefetchDevice.translated(-g.deviceOrigin), g.deviceSize)) {
            if (!visibleTiles.contains(tile))
                want(TileKey{i, scaleKey, g.rotation, tile, dprKey, revision, lineKey}, g.deviceScale, 30);
        }
        if (!isVisible && previewWorthIt)
            wantPreview(i, 40);
    }
    const int lastNear = std::min(last + 2, m_layout.pageCount() - 1);
    for (int i = std::max(0, first - 2); i <= lastNear && first >= 0; ++i) {
        if ((i < prefetchFirst || i > prefetchLast) && m_layout.isPageLaidOut(i)) {
            const PdfPage* page = m_document->page(i);
            const PageGeometry g =
                pageGeometry(m_layout, page, m_pageBoxes[i], i, m_scale, m_clipOrigin, dpr);
            if (double(g.deviceSize.width()) * g.deviceSize.height() >
                kPreviewWorthTiles * kTileSize * kTileSize)
                wantPreview(i, 50);
        }
    }
    requestLinks(first, last);
    m_scheduler->setNearPages(RenderScheduler::ViewClient, std::max(0, prefetchFirst), prefetchLast);
    m_scheduler->setWanted(RenderScheduler::ViewClient, requests);
}

void PdfView::setOverlayPainter(OverlayPainter painter) {
    m_overlayPainter = std::move(painter);
    viewport()->update();
}

QImage PdfView::sharpViewportPicture(QRectF* canvasRect) const {
    if (!m_document || m_layout.pageCount() == 0 || (m_standIn && !m_standInBound))
        return {};
    const double dpr = viewport()->devicePixelRatioF();
    const QSizeF port = viewportSize();
    const QRect portDevice(0, 0, int(std::ceil(port.width() * dpr)), int(std::ceil(port.height() * dpr)));
    if (portDevice.isEmpty())
        return {};
    const auto [first, last] = m_layout.pagesInRange(m_clipOrigin.y(), m_clipOrigin.y() + port.height());
    const int dprKey = TileKey::dprKeyFor(dpr);
    const qint64 scaleKey = TileKey::scaleKeyFor(m_scale * dpr);
    const int lineKey = TileKey::lineWidthKeyFor(m_minimumLineWidth);
    // Every tile first: a picture with a hole is not taken.
    struct Piece {
        QRectF target;
        const QImage* image;
    };
    QList<std::pair<PageGeometry, QList<Piece>>> pages;
    for (int i = first; i <= last && i >= 0; ++i) {
        const PdfPage* page = m_document->page(i);
        const PageGeometry g = pageGeometry(m_layout, page, m_pageBoxes[i], i, m_scale, m_clipOrigin, dpr);
        if (!g.paper.intersects(QRectF(QPointF(0, 0), port)))
            continue;
        if (m_scheduler->hasFailed(i))
            return {};
        QList<Piece> pieces;
        for (const QRect& tile : tilesCovering(portDevice.translated(-g.deviceOrigin), g.deviceSize)) {
            // peek(): taking a picture does not count as using the tile.
            const QImage* image =
                m_tileCache->peek(TileKey{i, scaleKey, g.rotation, tile, dprKey, m_contentRevision, lineKey});
            if (!image)
                return {};
            pieces.append({QRectF((QPointF(g.deviceOrigin) + QPointF(tile.topLeft())) / dpr, QSizeF(tile.size()) / dpr),
                           image});
        }
        pages.append({g, pieces});
    }
    if (pages.isEmpty())
        return {};
    QImage picture(portDevice.size(), QImage::Format_RGB32);
    picture.setDevicePixelRatio(dpr);
    QPainter p(&picture);
    p.fillRect(QRectF(QPointF(0, 0), port), m_backgroundColor);
    for (const auto& [g, pieces] : pages) {
        PaperFrame::drawShadow(p, g.paper, m_backgroundColor);
        p.save();
        p.setClipRect(g.paper);
        for (const Piece& piece : pieces)
            p.drawImage(piece.target, *piece.image);
        p.restore();
        PaperFrame::drawEdge(p, g.paper, m_backgroundColor, dpr);
    }
    p.end();
    if (canvasRect)
        *canvasRect = QRectF(m_clipOrigin, port);
    return picture;
}
