// PdfView's share of the document's content state: the minimum line width
// the pages are drawn with, the layer state, and the links of the pages.
// Everything that touches the engine runs on the document state worker.

#include "platform/LaunchTrace.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/DocumentStateWorker.h"
#include "platform/view/PageTextCache.h"
#include "platform/view/PdfView.h"
#include "platform/view/RenderScheduler.h"

#include <QPointer>
#include <QTimer>
#include <cmath>

namespace {
// When a large document's page table is read at the latest (see schedulePageTable).
constexpr int kPageTableDelayMs = 1000;
// Pages whose links are kept, and the bytes they may hold in all; beyond
// either the cache starts again (links are read again, off the main thread,
// when needed). One page's links hold at most about 2 MiB (their addresses,
// PdfLink::kMaximumPageAddressBytes, as UTF-16).
constexpr int kMaximumLinkPages = 64;
constexpr qint64 kMaximumLinkBytes = 16 << 20;

qint64 bytesOf(const QList<PdfLink>& links) {
    qint64 bytes = qint64(sizeof(links));
    for (const PdfLink& link : links)
        bytes += qint64(sizeof(PdfLink)) + qint64(link.uri.size()) * qint64(sizeof(QChar));
    return bytes;
}
} // namespace

void PdfView::setMinimumLineWidth(double devicePixels) {
    const double width = std::isfinite(devicePixels) && devicePixels > 0 ? devicePixels : 0.0;
    if (TileKey::lineWidthKeyFor(width) == TileKey::lineWidthKeyFor(m_minimumLineWidth))
        return;
    m_minimumLineWidth = width;
    viewport()->update();
    scheduleRenderUpdate();
    emit renderSettingsChanged();
}

PdfLayerList PdfView::layers() const {
    return m_document ? m_document->layers() : PdfLayerList();
}

void PdfView::resetDocumentState() {
    m_contentRevision = m_document ? m_document->contentRevision() : 0;
    m_links.clear();
    m_linksPending.clear();
    m_textCache->setDocument(m_document);
    clearTextSelection();
}

void PdfView::adoptContentRevision() {
    if (!m_document)
        return;
    const quint64 revision = m_document->contentRevision();
    if (revision != m_contentRevision) {
        m_contentRevision = revision;
        // The layers shown change what text the pages have.
        m_textCache->clear();
        clearTextSelection();
        m_scheduler->contentChanged();
        viewport()->update();
        scheduleRenderUpdate();
        emit renderSettingsChanged();
    }
    emit layersChanged();
}

void PdfView::schedulePageTable() {
    m_pageTableRequested = !m_document || m_document->pageTableComplete();
    if (m_pageTableRequested)
        return;
    const std::weak_ptr<PdfDocument> document = m_document;
    QTimer::singleShot(kPageTableDelayMs, this, [this, document] {
        if (m_document && m_document == document.lock())
            requestPageTable();
    });
}

void PdfView::requestPageTable() {
    if (m_pageTableRequested || !m_document)
        return;
    m_pageTableRequested = true;
    const std::shared_ptr<PdfDocument> document = m_document;
    QPointer<PdfView> self(this);
    m_stateWorker->run<std::vector<PdfPageFileValues>>(
        *document,
        [document] {
            LaunchTrace::mark("page-table-begin");
            std::vector<PdfPageFileValues> table = document->readPageTable();
            LaunchTrace::mark("page-table-end", QString::number(table.size()));
            return table;
        },
        [self, document](std::vector<PdfPageFileValues> table) {
            if (!self || self->m_document != document)
                return;
            if (document->contentRevision() != self->m_contentRevision) {
                // Pages were found in the wrong place until the table was read:
                // links read before it (delivered before this) go, renders
                // start again. Reads queued after it found the right pages.
                self->m_links.clear();
                self->adoptContentRevision();
            }
            if (!document->adoptPageTable(table))
                return;
            self->reloadPageBoxes();
            self->relayout(true);
            self->viewport()->update();
            self->scheduleRenderUpdate();
        });
}

void PdfView::setLayerSelected(int index, bool selected) {
    if (!m_document)
        return;
    const std::shared_ptr<PdfDocument> document = m_document;
    QPointer<PdfView> self(this);
    m_stateWorker->run<bool>(*document, [document, index, selected] { return document->setLayerSelected(index, selected); },
                             [self, document](bool) {
                                 if (self && self->m_document == document)
                                     self->adoptContentRevision();
                             });
}

void PdfView::resetLayers() {
    if (!m_document)
        return;
    const std::shared_ptr<PdfDocument> document = m_document;
    QPointer<PdfView> self(this);
    m_stateWorker->run<bool>(*document, [document] { return document->resetLayers(); },
                             [self, document](bool) {
                                 if (self && self->m_document == document)
                                     self->adoptContentRevision();
                             });
}

const QList<PdfLink>* PdfView::links(int page) {
    if (!m_document || page < 0 || page >= m_document->pageCount())
        return nullptr;
    const auto found = m_links.constFind(page);
    if (found != m_links.constEnd())
        return &found.value();
    requestLinks(page, page);
    return nullptr;
}

std::optional<PdfLink> PdfView::linkAt(const QPointF& point) const {
    const PdfPage* page = pageForPoint(point);
    if (!page)
        return std::nullopt;
    const auto found = m_links.constFind(page->index());
    if (found == m_links.constEnd())
        return std::nullopt;
    const QRectF probe = convertRectToPage(QRectF(point, QSizeF(0, 0)), page);
    const QPointF inPage = probe.topLeft();
    // The last one drawn is on top.
    for (auto it = found->crbegin(); it != found->crend(); ++it) {
        if (it->rect.contains(inPage))
            return *it;
    }
    return std::nullopt;
}

void PdfView::requestLinks(int first, int last) {
    if (!m_document || first < 0)
        return;
    last = std::min(last, m_document->pageCount() - 1);
    for (int page = first; page <= last; ++page) {
        if (m_links.contains(page) || m_linksPending.contains(page))
            continue;
        if (m_links.size() + m_linksPending.size() >= kMaximumLinkPages)
            m_links.clear();
        m_linksPending.insert(page);
        const std::shared_ptr<PdfDocument> document = m_document;
        QPointer<PdfView> self(this);
        m_stateWorker->run<QList<PdfLink>>(*document, [document, page] { return document->links(page); },
                                           [self, document, page](QList<PdfLink> links) {
                                               if (!self || self->m_document != document)
                                                   return;
                                               self->m_linksPending.remove(page);
                                               const qint64 bytes = bytesOf(links);
                                               if (self->m_links.isEmpty()) // forgotten since the last count
                                                   self->m_linkBytes = 0;
                                               if (self->m_linkBytes + bytes > kMaximumLinkBytes) {
                                                   self->m_links.clear();
                                                   self->m_linkBytes = 0;
                                               }
                                               self->m_linkBytes += bytes;
                                               self->m_links.insert(page, std::move(links));
                                               emit self->linksLoaded(page);
                                           });
    }
}
