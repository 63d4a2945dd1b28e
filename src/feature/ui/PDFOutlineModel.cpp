/*
 * Presents a flat, shared list of outline entries, each naming its parent by index, as a Qt tree.
 * rebuild turns the current filter into per-entry arrays of shown children and row numbers, and
 * index, parent and rowCount only read those arrays; an index's internal id is its entry number.
 * setOutline also builds the page-sorted table that entryForPage searches. Both setters wrap
 * rebuild in a model reset, so views drop every earlier index.
 */
#include "feature/ui/PDFOutlineModel.h"

#include <algorithm>

PDFOutlineModel::PDFOutlineModel(QObject* parent)
    : QAbstractItemModel(parent), m_outline(std::make_shared<const PdfOutline>()) {}

QString PDFOutlineModel::untitled() {
    return QStringLiteral("（无标题）");
}

void PDFOutlineModel::setOutline(std::shared_ptr<const PdfOutline> outline) {
    beginResetModel();
    // A null outline becomes an empty one, so m_outline can be dereferenced without checks.
    m_outline = outline ? std::move(outline) : std::make_shared<const PdfOutline>();
    m_byPage.clear();
    const QList<PdfOutlineEntry>& entries = m_outline->entries;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const PdfLink& target = entries.at(i).target;
        // Only page links with a real page take part in page lookup; entries with other targets
        // are left out.
        if (target.kind == PdfLink::Kind::Page && target.targetPage >= 0)
            m_byPage.emplace_back(target.targetPage, int(i));
    }
    std::stable_sort(m_byPage.begin(), m_byPage.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    rebuild();
    endResetModel();
}

void PDFOutlineModel::setFilterText(const QString& text) {
    if (text == m_filter)
        return;
    beginResetModel();
    m_filter = text;
    rebuild();
    endResetModel();
}

QString PDFOutlineModel::titleOf(int entry) const {
    const QString& title = m_outline->entries.at(entry).title;
    return title.isEmpty() ? untitled() : title;
}

void PDFOutlineModel::rebuild() {
    const QList<PdfOutlineEntry>& entries = m_outline->entries;
    const int n = int(entries.size());
    // Uses char rather than bool to avoid the packed vector<bool>; without a filter, every entry
    // starts shown.
    std::vector<char> shown(size_t(n), m_filter.isEmpty() ? 1 : 0);
    m_matches = m_filter.isEmpty() ? n : 0;
    if (!m_filter.isEmpty()) {
        // Children come after their parent: one pass backwards carries a
        // match up to every ancestor.
        for (int i = n - 1; i >= 0; --i) {
            if (titleOf(i).contains(m_filter, Qt::CaseInsensitive)) {
                shown[size_t(i)] = 1;
                ++m_matches;
            }
            const int parent = entries.at(i).parent;
            // parent < i skips parents that do not come earlier; such an entry is treated as
            // first-level below, and its parent is not marked.
            if (shown[size_t(i)] && parent >= 0 && parent < i)
                shown[size_t(parent)] = 1;
        }
    }
    // Three passes build a compact child list: count the shown children of each parent, take
    // running sums into m_firstChild, then fill the slots in document order. For entries 1 and 2
    // under 0 and entry 3 under 1, m_firstChild is 0,2,3,3,3, so 0's children sit in slots 0–1 and
    // 1's child in slot 2.
    std::vector<int> childCount(size_t(n), 0);
    m_rootChildren.clear();
    for (int i = 0; i < n; ++i) {
        if (!shown[size_t(i)])
            continue;
        const int parent = entries.at(i).parent;
        if (parent >= 0 && parent < i)
            ++childCount[size_t(parent)];
    }
    m_firstChild.assign(size_t(n) + 1, 0);
    for (int i = 0; i < n; ++i)
        m_firstChild[size_t(i) + 1] = m_firstChild[size_t(i)] + childCount[size_t(i)];
    m_children.assign(size_t(m_firstChild[size_t(n)]), -1);
    m_row.assign(size_t(n), -1);
    std::vector<int> filled(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        if (!shown[size_t(i)])
            continue;
        const int parent = entries.at(i).parent;
        if (parent >= 0 && parent < i) {
            // filled counts the children already placed under this parent, which is also the new
            // child's row.
            const int row = filled[size_t(parent)]++;
            m_children[size_t(m_firstChild[size_t(parent)] + row)] = i;
            m_row[size_t(i)] = row;
        } else {
            m_row[size_t(i)] = int(m_rootChildren.size());
            m_rootChildren.push_back(i);
        }
    }
}

int PDFOutlineModel::entryAt(const QModelIndex& index) const {
    // Indexes from another model are refused, so a foreign internal id is never read as an entry.
    if (!index.isValid() || index.model() != this)
        return -1;
    return int(index.internalId());
}

QModelIndex PDFOutlineModel::indexOfEntry(int entry) const {
    // Entries that are filtered out have a row of -1 and yield an invalid index; -1 itself fails
    // the first check.
    if (entry < 0 || entry >= int(m_row.size()) || m_row[size_t(entry)] < 0)
        return {};
    return createIndex(m_row[size_t(entry)], 0, quintptr(entry));
}

int PDFOutlineModel::entryForPage(int page) const {
    // upper_bound finds the first pair whose page is past page. With pages 1, 4, 4, 9 and page 5
    // it stops at 9, so the answer is the later entry on page 4. A page before every entry stops
    // at the start.
    auto it = std::upper_bound(m_byPage.begin(), m_byPage.end(), page,
                               [](int p, const std::pair<int, int>& e) { return p < e.first; });
    if (it == m_byPage.begin())
        return -1;
    // Equal pages keep document order (stable sort): the one just before is the last of its page.
    return std::prev(it)->second;
}

QModelIndex PDFOutlineModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        if (row >= int(m_rootChildren.size()))
            return {};
        // The internal id carries the entry number; rows come from the same arrays that fill
        // m_row, so the two agree.
        return createIndex(row, 0, quintptr(m_rootChildren[size_t(row)]));
    }
    const int p = entryAt(parent);
    if (p < 0 || p >= int(m_row.size()))
        return {};
    const int first = m_firstChild[size_t(p)];
    if (row >= m_firstChild[size_t(p) + 1] - first)
        return {};
    return createIndex(row, 0, quintptr(m_children[size_t(first + row)]));
}

QModelIndex PDFOutlineModel::parent(const QModelIndex& child) const {
    const int e = entryAt(child);
    if (e < 0)
        return {};
    const int p = m_outline->entries.at(e).parent;
    // Applies the same rule as rebuild: a parent that does not come before the entry makes the
    // entry first-level, so parent() and index() stay consistent.
    if (p < 0 || p >= e)
        return {};
    return indexOfEntry(p);
}

int PDFOutlineModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(m_rootChildren.size());
    // Only column 0 has children.
    if (parent.column() != 0)
        return 0;
    const int p = entryAt(parent);
    if (p < 0 || p >= int(m_row.size()))
        return 0;
    return m_firstChild[size_t(p) + 1] - m_firstChild[size_t(p)];
}

int PDFOutlineModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool PDFOutlineModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant PDFOutlineModel::data(const QModelIndex& index, int role) const {
    const int e = entryAt(index);
    if (e < 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return titleOf(e);
    case Qt::ToolTipRole:
        // The tooltip is cut to 200 characters, so a very long title gives a bounded popup.
        return titleOf(e).left(200);
    default:
        return {};
    }
}
