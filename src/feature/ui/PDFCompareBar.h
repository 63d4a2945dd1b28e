#pragma once

#include <QPointer>
#include <functional>
#include <QWidget>

class PDFComparisonSession;
class QAbstractButton;
class QLabel;
class QToolButton;

// The bar above the drawing while two revisions are compared (accessibility
// name "对比", identifier "pdf-compare-bar"): both files' names, the modes
// "叠加" / "只看当前" / "只看对比", the legend of the overlay's colours, the
// alignment of the current page ("没有变化" beside it when the page has no
// change), "手动对齐…", the counter "变化 {i} / {n}"
// (its accessible name is the same text), "上一处变化" / "下一处变化" and
// "结束对比" (also Esc while the bar is shown). Hidden while nothing is compared.
//
// Declarative: refresh() derives every text and state from the session.
// `onManualAlignment` starts picking the two point pairs (the drawing's
// business); `onEnd` ends the comparison (the model's, so a file still being
// prepared is dropped too).
//
// Thread: main thread. The session is not owned (held weakly).
class PDFCompareBar : public QWidget {
    Q_OBJECT
public:
    PDFCompareBar(PDFComparisonSession* session, std::function<void()> onEnd,
                  std::function<void()> onManualAlignment, QWidget* parent = nullptr);

    void refresh();
    // Text the bar shows while manual alignment asks for a point (empty: none).
    void setPrompt(const QString& prompt);

    QLabel* filesLabel() const { return m_files; }
    QLabel* counterLabel() const { return m_counter; }
    QLabel* alignmentLabel() const { return m_alignment; }
    // "没有变化" while the current page has none.
    QLabel* pageStateLabel() const { return m_pageState; }
    QToolButton* overlayButton() const { return m_overlay; }
    QToolButton* shownOnlyButton() const { return m_shownOnly; }
    QToolButton* otherOnlyButton() const { return m_otherOnly; }
    QToolButton* manualAlignmentButton() const { return m_manual; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* endButton() const { return m_end; }

private:
    QPointer<PDFComparisonSession> m_session;
    QLabel* m_files;
    QToolButton* m_overlay;
    QToolButton* m_shownOnly;
    QToolButton* m_otherOnly;
    QLabel* m_alignment;
    QLabel* m_pageState;
    QLabel* m_prompt;
    QToolButton* m_manual;
    QLabel* m_counter;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_end;
};
