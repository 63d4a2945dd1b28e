#pragma once

#include "feature/help/PDFHelpCardContent.h"
#include "feature/shortcuts/PDFViewerShortcutConfiguration.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QWidget>
#include <utility>

class QLabel;
class QPainter;

// The help card, 720 × 480: four usage steps and the current shortcuts of the
// ten commands in their groups, over a paper, a gradient, a blueprint grid, a
// blurred circle and a smile arc. Everything is painted; invisible labelled
// child elements carry the accessibility (one per text, one per shortcut row).
//
// The card shows a configuration and keeps nothing else: setConfiguration()
// lays it out anew. Colours are resolved from the card's palette at paint time,
// so it follows the appearance; give it a light palette to force the light card.
//
// Thread: main thread.
class PDFViewerShortcutHelpCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 720;
    static constexpr int height = 480;

    explicit PDFViewerShortcutHelpCard(const PDFViewerShortcutConfiguration& configuration,
                                       QWidget* parent = nullptr);
    ~PDFViewerShortcutHelpCard() override;

    void setConfiguration(const PDFViewerShortcutConfiguration& configuration);
    const PDFViewerShortcutConfiguration& configuration() const { return m_configuration; }

    // The columns of groups as laid out (groups without visible rows left out).
    const QList<QList<PDFHelpShortcutSection>>& shortcutColumns() const { return m_columns; }

    // Where each shortcut row sits, column by column, in card coordinates.
    QList<QList<QRectF>> shortcutRowRects() const;

    // Paints the whole card into the 720 × 480 rectangle at the painter's origin.
    void paintCard(QPainter& painter) const;

    // A one-line title in width: the font shrunk to at most 82 % of its size,
    // then the text cut with an ellipsis if it still does not fit.
    static std::pair<QFont, QString> fittedTitle(const QFont& font, const QString& text, qreal width);
    // A key cap's combination in width: the font shrunk as far as 7 pt, then
    // the text cut with an ellipsis if it still does not fit.
    static std::pair<QFont, QString> fittedKeyCap(const QFont& font, const QString& text, qreal width);

    // The frame the smile arc is drawn in (card coordinates): 300 × 40, 230
    // below the card's centre, moved right of the footer's texts where they
    // reach into it (Linux key names are longer), so its stroke never crosses them.
    QRectF smileArcFrame() const;
    static constexpr qreal smileArcLineWidth = 12;
    // Where each footer text sits, in card coordinates.
    QList<QRectF> footerTextRects() const;
    QSize sizeHint() const override { return QSize(width, height); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Element;
    void rebuild();
    void addElement(Element element);
    void rebuildAccessibility();

    PDFViewerShortcutConfiguration m_configuration;
    QList<QList<PDFHelpShortcutSection>> m_columns;
    QList<Element> m_elements;
    // Where the footer begins: its elements come last in the accessible order.
    qreal m_footerTop = 0;
    qreal m_footerTextsRight = 0; // right edge of the fixed footer texts
    qreal m_footerBrandLeft = width; // left edge of the brand at the footer's end
    QList<QLabel*> m_accessibleElements;
};
