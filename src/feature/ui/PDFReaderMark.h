#pragma once

#include <QRectF>
#include <QTransform>
#include <QWidget>

class QPainter;

// The brand mark: a document sheet with a folded corner and two text lines on a
// light rounded tile, drawn from fixed path data in a 100 × 100 design space and
// kept square (centred in whatever space the widget gets). Decorative: it takes
// no focus and exposes no accessible text.
//
// Thread: main thread for the widget; paint() is usable on any QPainter.
class PDFReaderMark : public QWidget {
    Q_OBJECT
public:
    explicit PDFReaderMark(QWidget* parent = nullptr);

    // Maps the 100 × 100 design space onto the largest centred square of size.
    static QTransform designTransform(const QSizeF& size);
    // Draws the mark into the largest square centred in rect.
    static void paint(QPainter& painter, const QRectF& rect);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }
    QSize sizeHint() const override { return QSize(50, 50); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
