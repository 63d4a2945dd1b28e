// Keyboard navigation of PdfView: what a focused PDF view does with the plain
// navigation keys. Keys with Ctrl, Alt or Meta are not ours: they are ignored
// here so they reach the window (menus and the host's shortcuts).

#include "platform/pdf/PdfDocument.h"
#include "platform/view/PdfView.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <cmath>

namespace {
// One arrow press moves this far (logical pixels): the scroll bars' line step.
constexpr double kLineStep = 40.0;
// A screenful keeps this share of the viewport in view, so reading continues
// where the eye left off.
constexpr double kPageOverlap = 0.1;
} // namespace

bool PdfView::scrollByKey(Qt::Orientation orientation, double delta) {
    const QPointF before = m_clipOrigin;
    const QPointF step = orientation == Qt::Vertical ? QPointF(0, delta) : QPointF(delta, 0);
    setClipOrigin(m_clipOrigin + step, true);
    return m_clipOrigin != before;
}

void PdfView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        event->ignore();
        return;
    }
    const bool shift = modifiers & Qt::ShiftModifier;
    if (event->key() == Qt::Key_Escape && !shift && hasTextSelection()) {
        clearTextSelection(); // Esc clears a text selection first, then means what it means to the window
        event->accept();
        return;
    }
    const bool singlePage = m_displayMode == PdfDisplayMode::SinglePage;
    const double screenful = std::max(kLineStep, viewportSize().height() * (1.0 - kPageOverlap));

    // Backward/forward by `delta` along `orientation`; in single-page mode a
    // view that cannot scroll further turns the page instead.
    auto move = [&](Qt::Orientation orientation, double delta) {
        if (scrollByKey(orientation, delta) || !singlePage)
            return;
        if (delta < 0 && canGoToPreviousPage()) {
            goToPreviousPage();
        } else if (delta > 0 && canGoToNextPage()) {
            goToNextPage();
        }
    };

    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift)
            break;
        move(Qt::Vertical, event->key() == Qt::Key_Up ? -kLineStep : kLineStep);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (shift)
            break;
        move(Qt::Horizontal, event->key() == Qt::Key_Left ? -kLineStep : kLineStep);
        event->accept();
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (shift)
            break;
        move(Qt::Vertical, event->key() == Qt::Key_PageUp ? -screenful : screenful);
        event->accept();
        return;
    case Qt::Key_Space:
        move(Qt::Vertical, shift ? -screenful : screenful);
        event->accept();
        return;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (shift || !m_document || m_document->pageCount() == 0)
            break;
        goToPage(m_document->page(event->key() == Qt::Key_Home ? 0 : m_document->pageCount() - 1));
        event->accept();
        return;
    default:
        break;
    }
    event->ignore();
}
