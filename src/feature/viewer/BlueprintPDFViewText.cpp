// Text in the drawing view: Shift+drag, double- and triple-click select text
// (PdfView keeps the selection), the I-beam while Shift is held over text, and
// the menu's "复制" / "全选" while the view has the keyboard focus.

#include "feature/viewer/BlueprintPDFView.h"
#include "platform/Pasteboard.h"
#include "platform/pdf/PdfPage.h"
#include "platform/view/PageTextCache.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>

// A null pasteboard is allowed. copy() then returns false and a region copy reports an empty size.
void BlueprintPDFView::setPasteboard(std::shared_ptr<Pasteboard> pasteboard) {
    m_pasteboard = std::move(pasteboard);
}

bool BlueprintPDFView::copy() {
    // Text selected in this view wins. Otherwise the string of currentSelection() is used.
    const QString text = hasTextSelection() ? selectedText() : currentSelection().string();
    if (text.isEmpty() || !m_pasteboard)
        return false;
    const QByteArray utf8 = text.toUtf8();
    const QString plain = QStringLiteral("text/plain");
    const QString plainUtf8 = QStringLiteral("text/plain;charset=utf-8");
    // The same UTF-8 bytes go under both the charset-tagged and the plain type. The copy counts as
    // done if either write succeeds.
    m_pasteboard->clearContents();
    m_pasteboard->declareTypes({plainUtf8, plain});
    const bool tagged = m_pasteboard->setData(utf8, plainUtf8);
    const bool untagged = m_pasteboard->setData(utf8, plain);
    return tagged || untagged;
}

void BlueprintPDFView::selectAll() {
    // Selects the current page's text only; without a current page nothing happens.
    if (const PdfPage* page = currentPage())
        selectPageText(page->index());
}

void BlueprintPDFView::updateCursor() {
    // The I-beam (Shift held over text) takes priority over the pointing hand (a link that follows
    // on click). Everything else, including no hover point, gets the open hand.
    Qt::CursorShape shape = Qt::OpenHandCursor;
    if (m_hoverPoint) {
        const PdfPage* page = pageForPoint(*m_hoverPoint);
        if (m_shiftHeld && isTextAt(*m_hoverPoint))
            shape = Qt::IBeamCursor;
        else if (m_hoveredLink && page && followsOnClick(*m_hoveredLink, page->index()))
            shape = Qt::PointingHandCursor;
    }
    // The cursor is set only when its shape changes, so repeated moves do not reset it.
    if (viewport()->cursor().shape() != shape)
        viewport()->setCursor(shape);
}

// Key events always return false, so Shift is tracked without taking keys from other handlers.
// Mouse events return true when they start, extend or finish a selection.
bool BlueprintPDFView::handleTextEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Shift) {
            m_shiftHeld = event->type() == QEvent::KeyPress;
            updateCursor();
        }
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The Shift state is read again from every press and move, so a Shift change whose key
        // event went elsewhere is picked up.
        m_shiftHeld = mouse->modifiers() & Qt::ShiftModifier;
        if (mouse->button() != Qt::LeftButton || mouse->buttons() != Qt::LeftButton || !document())
            return false;
        const QPointF position = mouse->position();
        // Shift without Ctrl starts a text drag. Ctrl+Shift is left to the region copy, which
        // handleRegionEvent handles.
        if (m_shiftHeld && !(mouse->modifiers() & Qt::ControlModifier)) {
            endPan();
            m_textDragging = true;
            // The press first selects from the point to itself; moves then extend from there.
            selectTextBetween(position, position);
            return true;
        }
        // A third press soon after a double-click, near it: the line.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // A third click counts if it lands within the double-click interval and under the drag
        // distance of the last double-click. Example: with 400 ms and 10 px, a press 300 ms later
        // and (4, 3) away (Manhattan 7) selects the line.
        if (m_lastDoubleClickMs >= 0 && now - m_lastDoubleClickMs <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
            (position - m_lastDoubleClickPosition).manhattanLength() < QApplication::startDragDistance()) {
            // Resetting to -1 stops a fourth press from selecting the line again.
            m_lastDoubleClickMs = -1;
            endPan();
            selectLineAt(position);
            // The release that follows a word or line selection is consumed, so it does not act as
            // a plain click.
            m_swallowRelease = true;
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !document())
            return false;
        endPan();
        selectWordAt(mouse->position());
        m_lastDoubleClickMs = QDateTime::currentMSecsSinceEpoch();
        m_lastDoubleClickPosition = mouse->position();
        m_swallowRelease = true;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_shiftHeld = mouse->modifiers() & Qt::ShiftModifier;
        if (!m_textDragging)
            return false;
        // The drag ends with the selection as it stood at the last move.
        if (!(mouse->buttons() & Qt::LeftButton)) {
            m_textDragging = false; // the release went elsewhere
            return false;
        }
        extendTextSelection(mouse->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (m_textDragging) {
            // Extending to the release point keeps a last movement that no move event reported.
            extendTextSelection(mouse->position());
            m_textDragging = false;
            return true;
        }
        if (m_swallowRelease) {
            m_swallowRelease = false;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
