/*
 * Builds the dialog that asks before an address leaves the viewer: a question label, a read-only
 * box holding the address, and a button box whose accept and reject roles drive QDialog::accept
 * and reject. The address is written exactly as the caller passes it, so any escaping of hidden
 * characters must happen before construction. shownAddress() reads the text back from the box.
 */
#include "feature/viewer/PDFLinkConfirmation.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

PDFLinkConfirmation::PDFLinkConfirmation(const QString& shownAddress, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("pdf-link-confirmation"));
    setWindowTitle(QStringLiteral("打开链接"));
    setAccessibleName(QStringLiteral("打开链接"));

    auto* question = new QLabel(PDFLinkConfirmation::question(), this);
    question->setObjectName(QStringLiteral("pdf-link-confirmation-question"));
    question->setAccessibleName(PDFLinkConfirmation::question());

    // Read-only text that wraps anywhere: an address has no spaces to wrap at,
    // and a long one scrolls instead of widening the dialog past the screen.
    m_address = new QPlainTextEdit(this);
    m_address->setObjectName(QStringLiteral("pdf-link-confirmation-address"));
    m_address->setAccessibleName(QStringLiteral("链接地址"));
    m_address->setReadOnly(true);
    m_address->setPlainText(shownAddress);
    m_address->setWordWrapMode(QTextOption::WrapAnywhere);
    // Written left to right in the order stored, whatever the characters' own direction.
    m_address->setLayoutDirection(Qt::LeftToRight);
    // The default text option replaces the whole option set through setWordWrapMode above, so the
    // wrap mode is set again here next to the forced left-to-right direction.
    m_address->document()->setDefaultTextOption([] {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::WrapAnywhere);
        return option;
    }());
    // A fixed size keeps a long address from growing the dialog; it scrolls inside the box
    // instead.
    m_address->setFixedSize(480, 96);

    auto* buttons = new QDialogButtonBox(this);
    m_open = buttons->addButton(openText(), QDialogButtonBox::AcceptRole);
    m_open->setObjectName(QStringLiteral("pdf-link-confirmation-open"));
    m_open->setAccessibleName(openText());
    // With auto-default off, moving the focus to Open does not make it the default button, so
    // Enter keeps pressing Cancel.
    m_open->setAutoDefault(false);
    m_cancel = buttons->addButton(cancelText(), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("pdf-link-confirmation-cancel"));
    m_cancel->setAccessibleName(cancelText());
    m_cancel->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(question);
    layout->addWidget(m_address);
    layout->addWidget(buttons);
    // Focus starts on Cancel, so neither Enter nor Space opens the link without the reader first
    // moving to Open.
    m_cancel->setFocus();
}

QString PDFLinkConfirmation::shownAddress() const {
    return m_address->toPlainText();
}
