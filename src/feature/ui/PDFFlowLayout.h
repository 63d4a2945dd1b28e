#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right and starts a new line when the next item
// would not fit the width, so a bar of many controls stays whole in a narrow
// window (or at a large scale factor) by growing in height instead of
// clipping its texts. Items keep their size hints; the layout reports its
// height for a width (hasHeightForWidth), which the enclosing box layout
// honours. Owns its items. Main thread.
class PDFFlowLayout : public QLayout {
public:
    explicit PDFFlowLayout(QWidget* parent = nullptr, int spacing = 6);
    ~PDFFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Places the items in `rect` (only measures with `apply` false) and
    // returns the height used.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
