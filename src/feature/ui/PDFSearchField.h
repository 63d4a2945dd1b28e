#pragma once

#include <QPointer>
#include <QWidget>

class PDFViewerModel;
class QLabel;
class QLineEdit;
class QToolButton;

// A small indeterminate spinner (an arc turning while visible).
class PDFSpinner : public QWidget {
    Q_OBJECT
public:
    explicit PDFSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(14, 14); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_timer = 0;
    int m_angle = 0;
};

// The search control of the toolbar: a magnifying glass, the query field bound
// to the model's searchText (Return runs the search; every change of the text,
// typed or set by the model, is reported to the model once), a spinner while a
// search runs, and, while there is a query, the result label with the
// previous/next buttons (disabled while searching or without results).
//
// Thread: main thread. The model is held weakly.
class PDFSearchField : public QWidget {
    Q_OBJECT
public:
    explicit PDFSearchField(PDFViewerModel* model, QWidget* parent = nullptr);

    void refresh();

    QLineEdit* lineEdit() const { return m_lineEdit; }
    PDFSpinner* spinner() const { return m_spinner; }
    QLabel* resultLabel() const { return m_resultLabel; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateStepIcons();

    QPointer<PDFViewerModel> m_model;
    QLineEdit* m_lineEdit;
    PDFSpinner* m_spinner;
    QLabel* m_resultLabel;
    QToolButton* m_previous;
    QToolButton* m_next;
    QWidget* m_glass;
};
