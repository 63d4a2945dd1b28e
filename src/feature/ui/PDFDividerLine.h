#pragma once

#include <QWidget>

// A 1-point separator line in the appearance's separator colour
// (pdfPanelBorder), horizontal or vertical. Repaints on palette changes.
class PDFDividerLine : public QWidget {
    Q_OBJECT
public:
    explicit PDFDividerLine(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
