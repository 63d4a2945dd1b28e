#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <functional>

class PDFViewerModel;
class PDFViewerShortcutStore;
class QAbstractButton;

// A one-line label that elides its text at the end instead of growing the
// layout; its minimum width is zero.
class PDFElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The status bar of the reading layout, 28 high: a sign (orange warning while
// the model has an error, otherwise a document), the model's status text on
// one line (elided; while the pointer is over a link, where the link leads), and at the right the gesture hint with the current
// actual-size and presentation shortcuts (only with a document), the version
// text and the help button, which are never cut.
//
// Thread: main thread. The model and store are held weakly.
class PDFStatusBar : public QWidget {
    Q_OBJECT
public:
    PDFStatusBar(PDFViewerModel* model, PDFViewerShortcutStore* shortcuts, QString applicationVersionText,
                 std::function<void()> onShowHelp, QWidget* parent = nullptr);

    void refresh();

    // The symbol shown now: "exclamationmark.triangle.fill" or "doc.text".
    QString symbolName() const { return m_symbolName; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* hintLabel() const { return m_hint; }
    QLabel* versionLabel() const { return m_version; }
    QAbstractButton* helpButton() const { return m_help; }

    static constexpr int kHeight = 28;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<PDFViewerModel> m_model;
    QPointer<PDFViewerShortcutStore> m_shortcuts;
    QString m_symbolName;
    QWidget* m_symbol;
    PDFElidedLabel* m_status;
    QLabel* m_hint;
    QLabel* m_version;
    QAbstractButton* m_help;
};
