#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The small dialog that asks before a web or mail address leaves the viewer:
// "在浏览器中打开此链接？", the address as it will be handed to the desktop
// (with hidden and reordering characters written out, PDFLinkAddress::visible),
// and the buttons "打开" and "取消". 取消 is the default button and has the
// focus, so Enter and Esc both keep the address in the viewer; only 打开
// accepts. Every control carries an accessible name and a "pdf-…" identifier.
//
// Thread: main thread only.
class PDFLinkConfirmation : public QDialog {
    Q_OBJECT

public:
    // `shownAddress` is written as given (plain text, wrapped anywhere, scrolled when long).
    explicit PDFLinkConfirmation(const QString& shownAddress, QWidget* parent = nullptr);

    static QString question() { return QStringLiteral("在浏览器中打开此链接？"); }
    static QString openText() { return QStringLiteral("打开"); }
    static QString cancelText() { return QStringLiteral("取消"); }

    QString shownAddress() const;
    QPushButton* openButton() const { return m_open; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    QPlainTextEdit* m_address = nullptr;
    QPushButton* m_open = nullptr;
    QPushButton* m_cancel = nullptr;
};
