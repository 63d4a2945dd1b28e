/*
 * Wires up the outline sidebar. The filter field feeds the model's filter, and clicks or Return in
 * the tree follow the entry's link in the view. The view's navigation and page signals refresh the
 * model and the current entry. navigationChanged swaps the outline and resets the filter;
 * applyFilter and openMarkedEntries decide which branches open. markCurrentPage tracks the page
 * without overriding an entry chosen on it, and updateNote shows the truncation and no-match
 * notes.
 */
#include "feature/ui/PDFOutlinePane.h"

#include "feature/ui/PDFOutlineModel.h"
#include "feature/viewer/BlueprintPDFView.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/view/DocumentNavigation.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PDFOutlineTree::PDFOutlineTree(QWidget* parent) : QTreeView(parent) {}

void PDFOutlineTree::keyPressEvent(QKeyEvent* event) {
    // This applies only when there is a current entry; otherwise the key goes to the tree's own
    // handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
        emit entryActivated(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

PDFOutlinePane::PDFOutlinePane(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pdf-outline"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("pdf-outline-filter"));
    m_filter->setPlaceholderText(QStringLiteral("筛选目录"));
    m_filter->setAccessibleName(QStringLiteral("筛选目录"));
    m_filter->setClearButtonEnabled(true);

    m_model = new PDFOutlineModel(this);
    m_tree = new PDFOutlineTree;
    m_tree->setObjectName(QStringLiteral("pdf-outline-tree"));
    m_tree->setAccessibleName(QStringLiteral("目录"));
    m_tree->setHeaderHidden(true);
    // One row height: the view lays out only what it shows, for any size.
    m_tree->setUniformRowHeights(true);
    m_tree->setTextElideMode(Qt::ElideRight);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setFocusPolicy(Qt::StrongFocus);
    m_tree->setModel(m_model);
    m_tree->header()->setStretchLastSection(true);

    m_note = new QLabel;
    m_note->setObjectName(QStringLiteral("pdf-outline-note"));
    m_note->setWordWrap(true);
    m_note->setForegroundRole(QPalette::PlaceholderText);
    m_note->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(m_filter);
    layout->addWidget(m_tree, 1);
    layout->addWidget(m_note);
    setTabOrder(m_filter, m_tree);

    connect(m_filter, &QLineEdit::textChanged, this, &PDFOutlinePane::applyFilter);
    connect(m_tree, &QTreeView::clicked, this, &PDFOutlinePane::activate);
    connect(m_tree, &PDFOutlineTree::entryActivated, this, &PDFOutlinePane::activate);
}

bool PDFOutlinePane::hasOutline() const {
    return m_model->outline().hasOutline();
}

void PDFOutlinePane::setPdfView(BlueprintPDFView* view) {
    if (view == m_view)
        return;
    // Drops the previous view's connections, so its signals no longer reach this pane.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_view = view;
    if (view) {
        m_connections << connect(view->navigation(), &DocumentNavigation::changed, this,
                                 &PDFOutlinePane::navigationChanged);
        m_connections << connect(view, &PdfView::pageChanged, this, &PDFOutlinePane::markCurrentPage);
    }
    // Also runs with a null view, which empties the model.
    navigationChanged();
}

void PDFOutlinePane::navigationChanged() {
    // Remembers the old state, so outlineChanged is skipped only when neither the old nor the new
    // document has an outline.
    const bool had = hasOutline();
    m_model->setOutline(m_view ? m_view->navigation()->outline() : nullptr);
    // setOutline keeps the old filter text, so the new outline is filtered by it until the field
    // is cleared; with no filter text, the file's open marks are applied here instead.
    if (!m_filter->text().isEmpty())
        m_filter->clear(); // a new document starts unfiltered (applyFilter runs)
    else
        openMarkedEntries();
    markCurrentPage();
    updateNote();
    if (had || hasOutline())
        emit outlineChanged();
}

void PDFOutlinePane::applyFilter(const QString& text) {
    m_model->setFilterText(text);
    // The reset collapsed everything, so without a filter the file's open marks are restored. With
    // up to kMaximumFilterExpansion matches every shown branch opens; with more, only the first
    // level shows.
    if (text.isEmpty())
        openMarkedEntries();
    else if (m_model->matchCount() <= kMaximumFilterExpansion)
        m_tree->expandAll();
    markCurrentPage();
    updateNote();
}

void PDFOutlinePane::openMarkedEntries() {
    const QList<PdfOutlineEntry>& entries = m_model->outline().entries;
    int opened = 0;
    // Only entries that are actually expanded count, so marked entries that are hidden or have no
    // shown children do not use up the limit.
    for (qsizetype i = 0; i < entries.size() && opened < kMaximumOpenedEntries; ++i) {
        if (!entries.at(i).open)
            continue;
        const QModelIndex index = m_model->indexOfEntry(int(i));
        if (index.isValid() && m_model->hasChildren(index)) {
            m_tree->setExpanded(index, true);
            ++opened;
        }
    }
}

void PDFOutlinePane::markCurrentPage() {
    // Without a view or a document there is no page to match, so the tree's current entry is left
    // as it is.
    if (!m_view || !m_view->document())
        return;
    const PdfPage* page = m_view->currentPage();
    const int pageIndex = page ? m_view->document()->indexForPage(page) : -1;
    const int entry = pageIndex < 0 ? -1 : m_model->entryForPage(pageIndex);
    const QModelIndex index = m_model->indexOfEntry(entry);
    // Nothing to do when the page has no entry, when the entry is filtered out, or when it is
    // already current.
    if (!index.isValid() || index == m_tree->currentIndex())
        return;
    // An entry chosen on the same page (several entries may lead there) stays.
    const int current = m_model->entryAt(m_tree->currentIndex());
    // Compares the current entry's own target page, so of several entries leading to one page, the
    // one the user chose stays instead of the last one that entryForPage returns.
    if (current >= 0) {
        const PdfLink& target = m_model->outline().entries.at(current).target;
        if (target.kind == PdfLink::Kind::Page && target.targetPage == pageIndex)
            return;
    }
    // Opens the entry's branch and shows it; selecting does not follow it.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        m_tree->setExpanded(up, true);
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
}

void PDFOutlinePane::activate(const QModelIndex& index) {
    const int entry = m_model->entryAt(index);
    // Without a view the activation does nothing; entryAt gives -1 for invalid indexes.
    if (!m_view || entry < 0)
        return;
    m_view->followLink(m_model->outline().entries.at(entry).target);
}

void PDFOutlinePane::updateNote() {
    QString text;
    // Both notes can show together: the no-match sentence comes first, followed by the truncation
    // sentence.
    if (m_model->outline().truncated)
        text = QStringLiteral("目录太大或有误，只列出了前 %1 项").arg(m_model->outline().entries.size());
    if (!m_filter->text().isEmpty() && m_model->matchCount() == 0)
        text = text.isEmpty() ? QStringLiteral("没有匹配的条目") : QStringLiteral("没有匹配的条目。") + text;
    m_note->setText(text);
    // The accessible name mirrors the text, so assistive tools read the same note.
    m_note->setAccessibleName(text);
    m_note->setVisible(!text.isEmpty());
}
