/*
 * Lists a comparison session's changed regions in a side pane. rebuild() refills the list from the
 * session, followCurrent() copies the session's current index into the selection, and choosing a
 * row asks the session to go to that region. The m_following flag marks selection changes made by
 * the pane itself, so they are not sent back to the session. copy() puts the session's list text
 * on a pasteboard as plain text.
 */
#include "feature/ui/PDFChangesPane.h"

#include "feature/viewer/PDFComparisonSession.h"
#include "feature/viewer/PDFComparisonTexts.h"
#include "platform/Pasteboard.h"

#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

PDFChangesPane::PDFChangesPane(PDFComparisonSession* session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("pdf-changes"));
    setAccessibleName(PDFComparisonTexts::changesTab());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("pdf-changes-list"));
    m_list->setAccessibleName(QStringLiteral("变化列表"));
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_list, 1);
    m_copy = new QToolButton(this);
    m_copy->setObjectName(QStringLiteral("pdf-changes-copy"));
    m_copy->setText(PDFComparisonTexts::copyList());
    m_copy->setAccessibleName(PDFComparisonTexts::copyList());
    m_copy->setToolButtonStyle(Qt::ToolButtonTextOnly);
    column->addWidget(m_copy, 0, Qt::AlignRight);
    connect(m_copy, &QToolButton::clicked, this, &PDFChangesPane::copy);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Ignored while the pane itself moves the selection; otherwise each programmatic change
        // would be sent back to the session as navigation.
        if (!m_following && m_session && row >= 0)
            m_session->goToRegion(row);
    });
    // With a null session the list stays empty and the copy button stays disabled.
    if (session) {
        connect(session, &PDFComparisonSession::regionsChanged, this, &PDFChangesPane::rebuild);
        connect(session, &PDFComparisonSession::currentIndexChanged, this, &PDFChangesPane::followCurrent);
    }
    rebuild();
}

void PDFChangesPane::setPasteboard(std::shared_ptr<Pasteboard> pasteboard) {
    m_pasteboard = std::move(pasteboard);
}

void PDFChangesPane::rebuild() {
    // clear and addItem change the current row, and the flag keeps those changes from navigating.
    m_following = true;
    m_list->clear();
    const int count = m_session ? int(m_session->regions().size()) : 0;
    for (int k = 0; k < count; ++k)
        m_list->addItem(m_session->regionLine(k));
    m_copy->setEnabled(m_session && m_session->isActive() && count > 0);
    m_following = false;
    // Refilling dropped the current row, so it is restored from the session afterwards.
    followCurrent();
}

void PDFChangesPane::followCurrent() {
    m_following = true;
    const int current = m_session ? m_session->currentIndex() : -1;
    // Row -1 clears the current row, and clearSelection removes any highlight that remains.
    m_list->setCurrentRow(current);
    if (current < 0)
        m_list->clearSelection();
    m_following = false;
}

bool PDFChangesPane::copy() {
    if (!m_session || !m_session->isActive() || m_session->regions().isEmpty())
        return false;
    // A system pasteboard is created on first use unless setPasteboard supplied one.
    if (!m_pasteboard)
        m_pasteboard = std::make_shared<SystemPasteboard>();
    const QString mime = QStringLiteral("text/plain");
    m_pasteboard->clearContents();
    m_pasteboard->declareTypes({mime});
    // Returns the pasteboard's result; the early return above gives false when there is nothing to
    // copy.
    return m_pasteboard->setData(m_session->listText().toUtf8(), mime);
}
