#pragma once

#include "platform/pdf/PdfNavigation.h"

#include <QObject>
#include <memory>

class PdfDocument;
class PdfView;

// The outline and page labels of the document a PdfView shows, read on the
// view's document-state worker whenever the view's document changes, so the
// sidebar, the thumbnails and the page field find them at hand. Until they
// arrive (and for a view without a document) both are empty and isRead() is
// false. Results for a document the view no longer shows are dropped.
//
// Thread: main thread. Owned by the view (a child QObject).
class DocumentNavigation : public QObject {
    Q_OBJECT

public:
    explicit DocumentNavigation(PdfView* view);

    bool isRead() const { return m_read; }
    // Shared, so models built over it copy nothing.
    std::shared_ptr<const PdfOutline> outline() const { return m_outline; }
    const PdfPageLabels& pageLabels() const { return m_labels; }

signals:
    // The outline and labels were read, or dropped with the document.
    void changed();

private:
    void documentChanged();

    PdfView* m_view;
    std::shared_ptr<const PdfOutline> m_outline;
    PdfPageLabels m_labels;
    bool m_read = false;
};
