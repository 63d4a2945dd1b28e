#pragma once

#include <QWidget>

class QHBoxLayout;

// A framed capsule around a row of toolbar controls: horizontal, vertically
// centred, 1 apart, padded 3 on all sides, on a translucent panel with corner
// radius 10, outlined in pdfPanelBorder (0.75) and with a faint shadow (black
// 4.5 %, blur 2, 1 down). The shadow is drawn inside a small outer margin of the
// widget so that nothing outside it is painted.
//
// Thread: main thread. Ownership: the group becomes the Qt parent of its content.
class PDFToolbarGroup : public QWidget {
    Q_OBJECT
public:
    explicit PDFToolbarGroup(const QList<QWidget*>& content = {}, QWidget* parent = nullptr);

    void addContent(QWidget* widget);
    QList<QWidget*> content() const;

    // The rounded panel inside the widget's rectangle (the shadow margin excluded).
    QRectF panelRect() const;

    static constexpr int kShadowMargin = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QHBoxLayout* m_layout;
};
