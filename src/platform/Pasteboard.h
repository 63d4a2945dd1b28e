#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QClipboard;
class QMimeData;

// The general pasteboard, as a seam: clear, declare the types about to be
// written, then set the data of each type. Tests inject their own; the
// application uses SystemPasteboard.
//
// Thread: main thread.
class Pasteboard {
public:
    virtual ~Pasteboard();
    // Empties the pasteboard.
    virtual void clearContents() = 0;
    // Announces the types whose data follows; forgets previously declared ones.
    virtual void declareTypes(const QStringList& mimeTypes) = 0;
    // Sets the data of a declared type; false when the pasteboard refused it.
    virtual bool setData(const QByteArray& data, const QString& mimeType) = 0;
};

// The desktop clipboard (QClipboard, QMimeData). setData publishes the
// declared types and reports whether the clipboard now offers the data.
class SystemPasteboard : public Pasteboard {
public:
    // clipboard: defaults to QGuiApplication::clipboard().
    explicit SystemPasteboard(QClipboard* clipboard = nullptr);
    void clearContents() override;
    void declareTypes(const QStringList& mimeTypes) override;
    bool setData(const QByteArray& data, const QString& mimeType) override;

private:
    QClipboard* m_clipboard;
    QStringList m_declared;
};
