#pragma once

#include <QPointer>
#include <QTreeView>
#include <QWidget>

class BlueprintPDFView;
class PDFOutlineModel;
class QLabel;
class QLineEdit;

// The outline tree: Return or Enter on an entry activates it like a click.
class PDFOutlineTree : public QTreeView {
    Q_OBJECT
public:
    explicit PDFOutlineTree(QWidget* parent = nullptr);

signals:
    void entryActivated(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// The 目录 tab of the sidebar: a filter field ("筛选目录") over the outline of
// the document the drawing view shows, as a tree. The first level shows,
// deeper entries are collapsed unless the file marks them open. Activating
// an entry (click, Return) follows it as a link in the drawing view, so
// 视图 › 返回 comes back. As the view's current page changes, the entry that
// holds it is made current and its branch opened. A note under the tree
// says when the outline was too large to read whole.
//
// Thread: main thread. The view is not owned.
class PDFOutlinePane : public QWidget {
    Q_OBJECT

public:
    explicit PDFOutlinePane(QWidget* parent = nullptr);

    void setPdfView(BlueprintPDFView* view);
    // The document shown has an outline (read; entries to list).
    bool hasOutline() const;

    QLineEdit* filterField() const { return m_filter; }
    PDFOutlineTree* tree() const { return m_tree; }
    PDFOutlineModel* model() const { return m_model; }
    QLabel* note() const { return m_note; }

    // Entries the file marks open are opened up to this many (document order).
    static constexpr int kMaximumOpenedEntries = 5000;
    // With a filter every shown branch opens while this few entries match.
    static constexpr int kMaximumFilterExpansion = 2000;

signals:
    // hasOutline() may have changed.
    void outlineChanged();

private:
    void navigationChanged();
    void applyFilter(const QString& text);
    void openMarkedEntries();
    void markCurrentPage();
    void activate(const QModelIndex& index);
    void updateNote();

    QPointer<BlueprintPDFView> m_view;
    QList<QMetaObject::Connection> m_connections;
    QLineEdit* m_filter;
    PDFOutlineTree* m_tree;
    PDFOutlineModel* m_model;
    QLabel* m_note;
};
