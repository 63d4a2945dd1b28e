#pragma once

#include "platform/pdf/PdfNavigation.h"

#include <QAbstractItemModel>
#include <memory>
#include <vector>

// A document's outline as a tree model for a QTreeView. The entries are
// shared, never copied; the model only keeps, for the entries it shows, each
// one's children and its row (arrays of ints), so building it for 100,000
// entries costs a few milliseconds and the view asks only for the rows it
// draws (uniform rows). With a filter it shows the entries whose title holds
// the filter text (ignoring case) and their ancestors.
//
// Thread: main thread.
class PDFOutlineModel : public QAbstractItemModel {
    Q_OBJECT

public:
    explicit PDFOutlineModel(QObject* parent = nullptr);

    void setOutline(std::shared_ptr<const PdfOutline> outline);
    const PdfOutline& outline() const { return *m_outline; }
    // Narrows the tree to the entries whose title contains `text`, ignoring
    // case (with their ancestors); the empty text shows every entry.
    void setFilterText(const QString& text);
    const QString& filterText() const { return m_filter; }
    // Entries shown that match the filter (all entries without one).
    int matchCount() const { return m_matches; }

    // The entry an index shows (an index into outline().entries), or -1.
    int entryAt(const QModelIndex& index) const;
    // The index of `entry`; invalid when it is not shown (filtered out).
    QModelIndex indexOfEntry(int entry) const;
    // The entry that holds page `page`: of the entries leading into this
    // document, the last in document order whose page is at or before
    // `page`; -1 when none does. O(log n).
    int entryForPage(int page) const;
    // What an entry shows for a missing title.
    static QString untitled();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;

private:
    void rebuild();
    QString titleOf(int entry) const;

    std::shared_ptr<const PdfOutline> m_outline;
    QString m_filter;
    int m_matches = 0;
    // Shown entries' children, as one array: the children of entry e are
    // m_children[m_firstChild[e] .. m_firstChild[e + 1]); those of the root
    // (first-level entries) come from m_rootChildren.
    std::vector<int> m_firstChild;
    std::vector<int> m_children;
    std::vector<int> m_rootChildren;
    // Row of each shown entry under its parent; -1 when not shown.
    std::vector<int> m_row;
    // (page, entry) of the entries leading into the document, sorted by page,
    // then by document order.
    std::vector<std::pair<int, int>> m_byPage;
};
