#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class Pasteboard;
class PDFComparisonSession;
class QListWidget;
class QToolButton;

// The sidebar's "变化" tab (identifier "pdf-changes"): the changed regions of
// the running comparison in list order, one line each (page, where on the
// page, the text change "3600 → 3650" if any). Selecting a line goes there
// (the session's current region follows, and the list follows the session's
// stepping); "复制" puts the list on the pasteboard as plain text.
//
// Thread: main thread. The session is not owned (held weakly); the
// pasteboard is injected (the desktop clipboard unless a test puts its own).
class PDFChangesPane : public QWidget {
    Q_OBJECT
public:
    explicit PDFChangesPane(PDFComparisonSession* session, QWidget* parent = nullptr);

    void setPasteboard(std::shared_ptr<Pasteboard> pasteboard);
    QListWidget* list() const { return m_list; }
    QToolButton* copyButton() const { return m_copy; }

public slots:
    // The list as text on the pasteboard; false when there was nothing to copy.
    bool copy();

private:
    void rebuild();
    void followCurrent();

    QPointer<PDFComparisonSession> m_session;
    std::shared_ptr<Pasteboard> m_pasteboard;
    QListWidget* m_list;
    QToolButton* m_copy;
    bool m_following = false;
};
