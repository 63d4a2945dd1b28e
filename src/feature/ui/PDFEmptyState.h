#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <functional>

class QLabel;

// The face of the document area while no document is open: a large document
// symbol, the title "把 PDF 拖到这里" (or "松开即可打开" while a file drag
// hovers over the window), a line about the gestures, and the "选择 PDF"
// button, centred on a dashed drop frame (radius 16, 24 in from the edges)
// that turns accent-coloured while a file drag hovers.
//
// Thread: main thread. It holds no model: choose is the action of the button.
class PDFEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit PDFEmptyState(std::function<void()> choose, QWidget* parent = nullptr);

    void refresh(bool isDropTargeted);
    bool isDropTargeted() const { return m_isDropTargeted; }

    QLabel* titleLabel() const { return m_title; }
    QAbstractButton* chooseButton() const { return m_choose; }
    // The colours the symbol and the frame are drawn in now (transparent frame when idle).
    QColor symbolColour() const;
    QColor frameColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isDropTargeted = false;
    QWidget* m_symbol;
    QLabel* m_title;
    QLabel* m_line;
    QAbstractButton* m_choose;
};
