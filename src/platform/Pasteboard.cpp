/*
 * Wraps QClipboard behind the Pasteboard seam. declareTypes only records the allowed types.
 * setData rebuilds the whole mime payload on each call, carrying over the other declared types
 * already offered, then reads the clipboard back. clearContents also forgets the declared types,
 * so declareTypes must come again before setData succeeds.
 */
#include "platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

Pasteboard::~Pasteboard() = default;

SystemPasteboard::SystemPasteboard(QClipboard* clipboard)
    : m_clipboard(clipboard ? clipboard : QGuiApplication::clipboard()) {}

void SystemPasteboard::clearContents() {
    m_declared.clear();
    if (m_clipboard)
        m_clipboard->clear(QClipboard::Clipboard);
}

void SystemPasteboard::declareTypes(const QStringList& mimeTypes) {
    m_declared = mimeTypes;
}

bool SystemPasteboard::setData(const QByteArray& data, const QString& mimeType) {
    // An undeclared type, or no clipboard at all, is refused before anything is published.
    if (!m_clipboard || !m_declared.contains(mimeType))
        return false;
    // Data of the other declared types already on the clipboard is carried over.
    auto* mime = new QMimeData;
    if (const QMimeData* current = m_clipboard->mimeData(QClipboard::Clipboard)) {
        for (const QString& type : m_declared) {
            if (type != mimeType && current->hasFormat(type))
                mime->setData(type, current->data(type));
        }
    }
    mime->setData(mimeType, data);
    m_clipboard->setMimeData(mime, QClipboard::Clipboard); // the clipboard takes ownership
    const QMimeData* offered = m_clipboard->mimeData(QClipboard::Clipboard);
    // True only when the clipboard now offers exactly these bytes under mimeType.
    return offered && offered->hasFormat(mimeType) && offered->data(mimeType) == data;
}
