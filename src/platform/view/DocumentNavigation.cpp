/*
 * Holds the shown document's outline and page labels for the view. On each document change it
 * clears both and announces the change only if something was held before. It then has the document
 * state worker read the outline and labels. The reply is applied only while this object exists and
 * the view still shows that same document, and changed() follows.
 */
#include "platform/view/DocumentNavigation.h"

#include "platform/pdf/PdfDocument.h"
#include "platform/view/DocumentStateWorker.h"
#include "platform/view/PdfView.h"

#include <QPointer>

namespace {
struct Navigation {
    std::shared_ptr<const PdfOutline> outline;
    PdfPageLabels labels;
};
} // namespace

DocumentNavigation::DocumentNavigation(PdfView* view)
    : QObject(view), m_view(view), m_outline(std::make_shared<const PdfOutline>()) {
    connect(view, &PdfView::documentChanged, this, &DocumentNavigation::documentChanged);
}

void DocumentNavigation::documentChanged() {
    // Having already read counts too, so a read document that had no outline still announces the
    // reset.
    const bool hadAny = m_read || m_outline->hasOutline() || !m_labels.isEmpty();
    m_outline = std::make_shared<const PdfOutline>();
    m_labels = PdfPageLabels();
    m_read = false;
    if (hadAny)
        emit changed();
    const std::shared_ptr<PdfDocument> document = m_view->document();
    if (!document || !m_view->documentStateWorker())
        return;
    // A reply that arrives after this object is destroyed finds the pointer null and is dropped.
    QPointer<DocumentNavigation> self(this);
    m_view->documentStateWorker()->run<Navigation>(
        *document,
        [document] {
            Navigation n;
            n.outline = std::make_shared<const PdfOutline>(document->outline());
            n.labels = document->pageLabels();
            return n;
        },
        [self, document](Navigation n) {
            // A reply for an earlier document is ignored.
            if (!self || self->m_view->document() != document)
                return;
            self->m_outline = std::move(n.outline);
            self->m_labels = std::move(n.labels);
            self->m_read = true;
            emit self->changed();
        });
}
