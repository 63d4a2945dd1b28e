#pragma once

#include "platform/view/TileKey.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>

class PdfView;

// A vertical strip of page thumbnails for a linked PdfView: it shows the same
// document, marks the view's current page and sends the view to a page when
// its thumbnail is clicked. Under each thumbnail stands the page's label
// (DocumentNavigation) or, without labels, its number. Thumbnails are rendered lazily, only for rows in
// or near the visible area, by the linked view's render scheduler (off the
// main thread, after the view's own visible work). The background follows the
// palette's base colour (light/dark).
//
// Rows have one height, so finding the row under a point is O(1) even for
// 20,000 pages. Thread: main thread only.
class PdfThumbnailView : public QAbstractScrollArea {
    Q_OBJECT

public:
    static constexpr int kLabelHeight = 18;
    static constexpr int kSpacing = 10;
    static constexpr int kMaximumCachedThumbnails = 400;

    explicit PdfThumbnailView(QWidget* parent = nullptr);
    ~PdfThumbnailView() override;

    PdfView* pdfView() const { return m_pdfView; }
    void setPdfView(PdfView* view);
    QSize thumbnailSize() const { return m_thumbnailSize; }
    void setThumbnailSize(const QSize& size);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    // The control background colour of `widget`'s palette.
    static QColor controlBackgroundColor(const QWidget* widget);

    int pageCount() const;
    // The page whose row contains `point` (viewport coordinates), or -1.
    int pageAt(const QPoint& point) const;
    // The row of `page` in viewport coordinates.
    QRect rowRect(int page) const;
    bool hasThumbnail(int page) const;
    // The text under page `page`'s thumbnail: its label where the document
    // has page labels, else its 1-based number.
    QString pageText(int page) const;
    int cachedThumbnailCount() const { return int(m_thumbnails.size()); }
    // The thumbnails rendered so far for the current size and settings (page, picture), in page order.
    QList<QPair<int, QImage>> renderedThumbnails() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    int rowHeight() const { return m_thumbnailSize.height() + kLabelHeight + kSpacing; }
    void documentChanged();
    void currentPageChanged();
    void updateScrollRange();
    void scheduleRequests();
    void updateRequests();
    TileKey keyFor(int page, double* deviceScale, QSize* logicalSize) const;
    void thumbnailReady(const TileKey& key, const QImage& image);

    QPointer<PdfView> m_pdfView;
    QList<QMetaObject::Connection> m_connections;
    QSize m_thumbnailSize{112, 148};
    QColor m_backgroundColor;
    QHash<TileKey, QImage> m_thumbnails;
    QHash<TileKey, quint64> m_lastUse;
    quint64 m_tick = 0;
    bool m_requestsScheduled = false;
    int m_currentPage = -1;
};
