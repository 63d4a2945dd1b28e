// Links in the drawing view: the pointing hand over a link, following a link
// on a click (asking first for an address that leaves the viewer), and going
// back to where the last link was followed from.

#include "feature/viewer/BlueprintPDFView.h"
#include "feature/viewer/PDFLinkAddress.h"
#include "feature/viewer/PDFLinkConfirmation.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfPage.h"

#include <QMouseEvent>
#include <QPointer>

namespace {

// Two links count as the same when both are absent, or both are present with equal rect, kind,
// target page and uri; updateHover relies on this so that linkHovered fires only when the hovered
// link really changes.
bool sameLink(const std::optional<PdfLink>& a, const std::optional<PdfLink>& b) {
    if (a.has_value() != b.has_value())
        return false;
    if (!a)
        return true;
    return a->rect == b->rect && a->kind == b->kind && a->targetPage == b->targetPage && a->uri == b->uri;
}

// What handing an address to the desktop came to.
BlueprintPDFView::LinkOutcome outcomeOfOpening(DesktopLinks::OpenResult result) {
    // NoHandler and NotOpened both fall through to AddressNotOpened; only Opened and NoBrowser get
    // outcomes of their own.
    switch (result) {
    case DesktopLinks::OpenResult::Opened:
        return BlueprintPDFView::LinkOutcome::OpenedAddress;
    case DesktopLinks::OpenResult::NoBrowser:
        return BlueprintPDFView::LinkOutcome::NoBrowser;
    case DesktopLinks::OpenResult::NoHandler:
    case DesktopLinks::OpenResult::NotOpened:
        break;
    }
    return BlueprintPDFView::LinkOutcome::AddressNotOpened;
}

} // namespace

// Called from the constructor, so these defaults are in place before a test replaces them through
// setExternalLinkOpener or setExternalLinkConfirmer.
void BlueprintPDFView::setupLinks() {
    // Without tracking, button-less moves never reach the viewport, and hovering could not show
    // the pointing hand.
    viewport()->setMouseTracking(true);
    m_openExternalLink = [](const QUrl& url) { return DesktopLinks::open(url); };
    m_confirmExternalLink = [this](const QUrl&, const QString& shownAddress, std::function<void(bool)> answer) {
        // A child of the view: it goes with the view, and its answer with it.
        auto* dialog = new PDFLinkConfirmation(shownAddress, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        // The connection's context is the view, so the answer is never called once the view is
        // destroyed, which matches the "never when the question is dropped" rule.
        connect(dialog, &QDialog::finished, this,
                [answer = std::move(answer)](int result) { answer(result == QDialog::Accepted); });
        dialog->open();
    };
    // Links are read lazily (updateHover asks for them), so when they arrive the last pointer
    // position is checked again without waiting for the next move.
    connect(this, &PdfView::linksLoaded, this, [this] {
        if (m_hoverPoint)
            updateHover(*m_hoverPoint);
    });
    // Remembered positions are page indices of the old document, so they are dropped;
    // canGoBackChanged fires only if there was something to drop.
    connect(this, &PdfView::documentChanged, this, [this] {
        clearHover();
        if (!m_backStack.empty()) {
            m_backStack.clear();
            emit canGoBackChanged();
        }
    });
}

bool BlueprintPDFView::handleLinkEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The back-button press is consumed even when there is nothing to go back to, so it never
        // arms a pan.
        if (mouse->button() == Qt::BackButton) {
            goBack();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Hover changes only while no button is held, so a drag keeps the link state it started
        // with; returning false lets the cursor update and panning still run.
        if (mouse->buttons() == Qt::NoButton)
            updateHover(mouse->position());
        return false;
    }
    case QEvent::Leave:
        clearHover();
        return false;
    default:
        return false;
    }
}

void BlueprintPDFView::updateHover(const QPointF& point) {
    m_hoverPoint = point;
    std::optional<PdfLink> link;
    if (const PdfPage* page = pageForPoint(point)) {
        // The return value is ignored here; the call only triggers loading, and the result arrives
        // through linksLoaded.
        links(page->index()); // asks for them when they are not read yet
        link = linkAt(point);
    }
    if (sameLink(link, m_hoveredLink))
        return;
    m_hoveredLink = link;
    updateCursor();
    emit linkHovered(m_hoveredLink);
}

void BlueprintPDFView::clearHover() {
    m_hoverPoint.reset();
    if (!m_hoveredLink)
        return;
    m_hoveredLink.reset();
    updateCursor();
    emit linkHovered(m_hoveredLink);
}

void BlueprintPDFView::clickAt(const QPointF& point) {
    if (!document())
        return;
    const std::optional<PdfLink> link = linkAt(point);
    const PdfPage* page = pageForPoint(point);
    // A link covering more than half of its page is shown on hover but ignored on click.
    if (link && page && followsOnClick(*link, page->index()))
        followLink(*link);
}

bool BlueprintPDFView::followsOnClick(const PdfLink& link, int pageIndex) const {
    const PdfPage* page = document() ? document()->page(pageIndex) : nullptr;
    return page && !PDFLinkAddress::coversMostOfPage(link.rect, page->boundsForBox(PdfDisplayBox::Crop));
}

BlueprintPDFView::LinkOutcome BlueprintPDFView::followLink(const PdfLink& link) {
    LinkOutcome outcome = LinkOutcome::Broken;
    switch (link.kind) {
    case PdfLink::Kind::Page: {
        if (!document() || !document()->page(link.targetPage))
            break;
        const Position from = currentPosition();
        showPosition(link.targetPage, link.targetPoint);
        // With no current page, from.page stays at -1, and the jump still happens without being
        // remembered for goBack.
        if (from.page >= 0) {
            m_backStack.push_back(from);
            // At the cap, pushing the 51st position erases the oldest, so the stack never holds
            // more than 50 entries.
            if (int(m_backStack.size()) > kMaximumBackPositions)
                m_backStack.erase(m_backStack.begin());
            emit canGoBackChanged();
        }
        outcome = LinkOutcome::MovedToPage;
        break;
    }
    case PdfLink::Kind::Web: {
        const std::optional<QUrl> url = PDFLinkAddress::openable(link.uri);
        if (!url) {
            outcome = LinkOutcome::Blocked;
            break;
        }
        // Returns early so that linkFollowed is not emitted; the link is simply not followed.
        if (!m_confirmExternalLink)
            return LinkOutcome::Asked; // no one to ask: nothing leaves the viewer
        // The callback may run after the view is gone, so it checks a weak pointer and captures
        // the link and url by value.
        QPointer<BlueprintPDFView> self(this);
        m_confirmExternalLink(*url, PDFLinkAddress::visible(url->toString()), [self, link, url = *url](bool open) {
            if (!self || !open)
                return;
            const LinkOutcome outcome = self->m_openExternalLink ? outcomeOfOpening(self->m_openExternalLink(url))
                                                                 : LinkOutcome::AddressNotOpened;
            emit self->linkFollowed(link, outcome);
        });
        return LinkOutcome::Asked;
    }
    case PdfLink::Kind::Blocked:
        outcome = LinkOutcome::Blocked;
        break;
    case PdfLink::Kind::Broken:
        outcome = LinkOutcome::Broken;
        break;
    }
    // Page, blocked and broken links report their outcome at once; web links return earlier and
    // report later, if at all.
    emit linkFollowed(link, outcome);
    return outcome;
}

bool BlueprintPDFView::goBack() {
    if (m_backStack.empty())
        return false;
    const Position to = m_backStack.back();
    m_backStack.pop_back();
    showPosition(to.page, to.topLeftInPage);
    emit canGoBackChanged();
    emit wentBack(to.page);
    return true;
}

BlueprintPDFView::Position BlueprintPDFView::currentPosition() const {
    Position position;
    const PdfPage* page = currentPage();
    if (!page)
        return position;
    position.page = page->index();
    // Maps the view's top-left unit square into page space; its corner is the page point now at
    // the viewport's top-left.
    position.topLeftInPage = convertRectToPage(QRectF(0, 0, 1, 1), page).topLeft();
    return position;
}

void BlueprintPDFView::showPosition(int pageIndex, std::optional<QPointF> topLeftInPage) {
    PdfPage* page = document() ? document()->page(pageIndex) : nullptr;
    if (!page)
        return;
    goToPage(page);
    if (!topLeftInPage)
        return;
    const QRectF inView = convertRectFromPage(QRectF(*topLeftInPage, QSizeF(1, 1)), page);
    if (inView.isEmpty())
        return;
    PdfClipView* clip = scrollView()->contentView();
    // Adds the point's offset in the view to the current origin; for example, with bounds starting
    // at y 500 and the point at y 30 in the view, the view scrolls to y 530, which brings the
    // point to the top.
    clip->scrollToPoint(clip->bounds().topLeft() + inView.topLeft());
    scrollView()->reflectScrolledClipView(clip);
}
