/*
 * Lays the help card out once, as a flat list of positioned elements, and then paints that list,
 * so painting never has to measure again. rebuild turns the configuration into shortcut sections
 * and records each text, fill, badge, symbol and accessible row with its rect, font and colour
 * role. It also notes the footer's top and edges, and rebuildAccessibility then creates one
 * transparent label for each labelled element. paintCard draws the background layers, grid, glow
 * and smile, then the elements in list order, resolving each colour role against the current
 * palette.
 */
#include "feature/help/PDFViewerShortcutHelpCard.h"

#include "feature/help/PDFHelpBlueprintGrid.h"
#include "feature/help/PDFHelpCanonicalSmileArc.h"
#include "feature/help/PDFHelpPalette.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFReaderMark.h"
#include "feature/ui/PDFTypography.h"
#include "feature/ui/SymbolIcons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace {

// How paintCard draws an element. RowAccessible draws nothing: it only carries a row's rect, label
// and column for the accessibility labels and for shortcutRowRects.
enum class Kind { Text, Mark, Symbol, Fill, Badge, RowAccessible };
// Colour roles are stored instead of colours and resolved at paint time, so a palette change needs
// only a repaint. RowMist is the mist faded further, to 54 %.
enum class Colour { Ink, Muted, Accent, Mist, RowMist, ControlBackground };

// Content insets of the card.
constexpr qreal kInsetLeft = 28, kInsetRight = 28, kInsetTop = 25, kInsetBottom = 18;
// Width of the usage column. The vertical rule sits 20 points past it, and the shortcut area
// starts 21 points past the rule.
constexpr qreal kUsageWidth = 224;
constexpr qreal kRowHeight = 31;
// The smallest scale fittedTitle applies, and the share of a row title's width that the key-cap
// badge always leaves free.
constexpr qreal kMinTitleScale = 0.82;
// Floor for the key-cap font size; once it is reached, fittedKeyCap elides the text instead of
// shrinking it further.
constexpr qreal kMinKeyCapPointSize = 7;

QColor resolve(Colour colour, const QPalette& palette) {
    switch (colour) {
    case Colour::Ink:
        return pdfHelpInk(palette);
    case Colour::Muted:
        return pdfHelpMuted(palette);
    case Colour::Accent:
        return pdfAccent(palette);
    case Colour::Mist:
        return pdfHelpMist(palette);
    case Colour::RowMist:
        return pdfWithOpacity(pdfHelpMist(palette), 0.54);
    case Colour::ControlBackground:
        return pdfControlBackground(palette);
    }
    // Reached only for a value outside the enumerators; it keeps every path returning a colour.
    return pdfHelpInk(palette);
}

qreal lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return std::ceil(metrics.ascent() + metrics.descent());
}

qreal textWidth(const QFont& font, const QString& text) {
    return QFontMetricsF(font).horizontalAdvance(text);
}

} // namespace

// One laid-out item. Its rect is in widget coordinates, and which of its fields matter depends on
// kind.
struct PDFViewerShortcutHelpCard::Element {
    Kind kind = Kind::Text;
    QRectF rect;
    QString text;
    QFont font;
    Colour colour = Colour::Ink;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal radius = 0;         // Fill / Badge: corner radius
    bool shrinkToFit = false; // Text: may shrink to 82 % before it is cut
    QString accessibleLabel;  // non-empty: an accessible element with this label
    int column = -1;          // RowAccessible: the column of the row
};

PDFViewerShortcutHelpCard::PDFViewerShortcutHelpCard(const PDFViewerShortcutConfiguration& configuration,
                                                     QWidget* parent)
    : QWidget(parent), m_configuration(configuration) {
    // The size is fixed because the whole layout is computed in absolute coordinates from width
    // and height.
    setFixedSize(width, height);
    setAccessibleName(QStringLiteral("PDF 浏览器帮助与当前快捷键"));
    setObjectName(QStringLiteral("pdf-help-card"));
    // Builds the elements and labels straight away, so the card can paint and expose its labels
    // before any configuration change.
    rebuild();
}

PDFViewerShortcutHelpCard::~PDFViewerShortcutHelpCard() = default;

// Copies the configuration, rebuilds the layout and labels, and then schedules a repaint.
void PDFViewerShortcutHelpCard::setConfiguration(const PDFViewerShortcutConfiguration& configuration) {
    m_configuration = configuration;
    rebuild();
    update();
}

void PDFViewerShortcutHelpCard::addElement(Element element) {
    m_elements << std::move(element);
}

// Recomputes m_columns, every element and the accessibility labels from scratch. m_footerTop,
// m_footerTextsRight and m_footerBrandLeft are set along the way for smileArcFrame,
// footerTextRects and the reading order.
void PDFViewerShortcutHelpCard::rebuild() {
    m_columns = pdfHelpShortcutSections(m_configuration);
    m_elements.clear();
    // Returns a reference into m_elements so that addText can set its extra fields. The reference
    // is valid only until the next append.
    auto addShape = [this](Kind kind, const QRectF& rect, const QString& text = {}, const QFont& font = {},
                           Colour colour = Colour::Ink, Qt::Alignment alignment = {},
                           qreal radius = 0) -> Element& {
        Element e;
        e.kind = kind;
        e.rect = rect;
        e.text = text;
        e.font = font;
        e.colour = colour;
        e.alignment = alignment;
        e.radius = radius;
        addElement(std::move(e));
        return m_elements.last();
    };
    auto addText = [&addShape](const QRectF& rect, const QString& text, const QFont& font, Colour colour,
                               Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, qreal radius = 0,
                               bool shrinkToFit = false, const QString& accessibleLabel = {}) {
        Element& e = addShape(Kind::Text, rect, text, font, colour, alignment, radius);
        e.shrinkToFit = shrinkToFit;
        e.accessibleLabel = accessibleLabel;
    };

    // The card less its insets: 56 points narrower and 43 points shorter than the card.
    const QRectF content(kInsetLeft, kInsetTop, width - kInsetLeft - kInsetRight,
                         height - kInsetTop - kInsetBottom);

    // Header: mark, title stack, flexible space, trailing stack; centred vertically, spacing 13.
    const QFont brandFont = pdfSystemFont(14, QFont::DemiBold);
    const QFont sloganFont = pdfSerifFont(28, QFont::Bold);
    const QFont localFont = pdfSystemFont(11, QFont::Medium);
    const QFont hintFont = pdfSystemFont(11, QFont::DemiBold);
    const QString brand = QStringLiteral("PDF 浏览器");
    const QString slogan = QStringLiteral("大图纸，顺手看。");
    const QString local = QStringLiteral("本地阅读");
    const QString hint = QStringLiteral("窗口底部点「帮助」");

    const qreal titleStackHeight = lineHeight(brandFont) + 2 + lineHeight(sloganFont);
    const qreal capsuleHeight = 25;
    const qreal trailingHeight = lineHeight(localFont) + 6 + capsuleHeight;
    // The header is as tall as its tallest part, and never less than the 50-point mark. Every
    // header part is centred on headerMid.
    const qreal headerHeight = std::max({50.0, titleStackHeight, trailingHeight});
    const qreal headerMid = content.top() + headerHeight / 2;

    addShape(Kind::Mark, QRectF(content.left(), headerMid - 25, 50, 50));
    {
        const qreal x = content.left() + 50 + 13;
        qreal y = headerMid - titleStackHeight / 2;
        addText(QRectF(x, y, textWidth(brandFont, brand) + 1, lineHeight(brandFont)), brand, brandFont,
                Colour::Accent, Qt::AlignLeft | Qt::AlignVCenter, 0, false, brand);
        y += lineHeight(brandFont) + 2;
        addText(QRectF(x, y, textWidth(sloganFont, slogan) + 1, lineHeight(sloganFont)), slogan, sloganFont,
                Colour::Ink, Qt::AlignLeft | Qt::AlignVCenter, 0, false, slogan);
    }
    {
        const qreal symbolSide = 12, labelSpacing = 4;
        // Capsule width: 10 points of padding on each side, the 12-point symbol, 4 points of
        // spacing and the hint's measured width.
        const qreal capsuleWidth = 10 + symbolSide + labelSpacing + textWidth(hintFont, hint) + 10;
        qreal y = headerMid - trailingHeight / 2;
        const qreal localWidth = textWidth(localFont, local) + 1;
        addText(QRectF(content.right() - localWidth, y, localWidth, lineHeight(localFont)), local, localFont,
                Colour::Muted, Qt::AlignRight | Qt::AlignVCenter, 0, false, local);
        y += lineHeight(localFont) + 6;
        // The capsule sits under the local label, right-aligned to the content edge. A radius of
        // half its height makes both ends round.
        const QRectF capsule(content.right() - capsuleWidth, y, capsuleWidth, capsuleHeight);
        addShape(Kind::Fill, capsule, {}, {}, Colour::Mist, {}, capsuleHeight / 2);
        addShape(Kind::Symbol,
                 QRectF(capsule.left() + 10, capsule.center().y() - symbolSide / 2, symbolSide, symbolSide),
                 QStringLiteral("questionmark.circle"), {}, Colour::Accent);
        const qreal textX = capsule.left() + 10 + symbolSide + labelSpacing;
        addText(QRectF(textX, capsule.top(), capsule.right() - 10 - textX + 1, capsuleHeight), hint, hintFont,
                Colour::Accent, Qt::AlignLeft | Qt::AlignVCenter, 0, false, hint);
    }

    // Footer: fixed texts, spacing 9, then the brand at the trailing edge; 12 points above it.
    const QFont footerFont = pdfSystemFont(10.5, QFont::Medium);
    const QFont footerBrandFont = pdfSystemFont(10.5, QFont::DemiBold);
    const qreal footerHeight = std::max(lineHeight(footerFont), lineHeight(footerBrandFont));
    // The footer is anchored to the content's bottom. m_footerTop later splits the reading order
    // and selects footerTextRects.
    const qreal footerTop = content.bottom() - footerHeight;
    m_footerTop = footerTop;
    {
        qreal x = content.left();
        const QStringList fixed = pdfHelpFooterShortcuts();
        QStringList items;
        // Interleaves separators, so the three fixed texts become five items.
        for (int i = 0; i < fixed.size(); ++i) {
            if (i > 0)
                items << QStringLiteral("·");
            items << fixed[i];
        }
        for (const QString& item : items) {
            const qreal w = textWidth(footerFont, item) + 1;
            // Separators get no accessible label, so they are painted but not read.
            addText(QRectF(x, footerTop, w, footerHeight), item, footerFont, Colour::Muted,
                    Qt::AlignLeft | Qt::AlignVCenter, 0, false,
                    item == QStringLiteral("·") ? QString() : item);
            // Ends as the right edge of the last footer item, which is the smile arc's left limit.
            m_footerTextsRight = x + w;
            x += w + 9;
        }
        const qreal w = textWidth(footerBrandFont, brand) + 1;
        // The brand's left edge is the smile arc's right limit.
        m_footerBrandLeft = content.right() - w;
        addText(QRectF(content.right() - w, footerTop, w, footerHeight), brand, footerBrandFont,
                Colour::Accent, Qt::AlignRight | Qt::AlignVCenter, 0, false, brand);
    }

    // Main row: 20 points below the header, down to 12 points above the footer, content at the top.
    const qreal rowTop = content.top() + headerHeight + 20;
    // rowBottom sets only the rule's height; both columns are stacked downwards from rowTop.
    const qreal rowBottom = footerTop - 12;
    const QFont sectionFont = pdfSystemFont(13, QFont::Bold);

    // Usage column.
    {
        const qreal x = content.left();
        qreal y = rowTop;
        const QString heading = QStringLiteral("4 步上手");
        addText(QRectF(x, y, kUsageWidth, lineHeight(sectionFont)), heading, sectionFont, Colour::Accent,
                Qt::AlignLeft | Qt::AlignVCenter, 0, false, heading);
        y += lineHeight(sectionFont) + 12;
        const QFont numberFont = pdfMonospacedFont(10, QFont::Bold);
        const QFont stepTitleFont = pdfSystemFont(12, QFont::DemiBold);
        const QFont stepDetailFont = pdfSystemFont(10.5);
        for (const PDFHelpStep& step : pdfHelpSteps()) {
            const qreal textHeight = lineHeight(stepTitleFont) + 1 + lineHeight(stepDetailFont);
            // Each step is at least as tall as its 31-point badge. The badge and the two-line text
            // block are each centred vertically within that height.
            const qreal stepHeight = std::max(31.0, textHeight);
            const QRectF badge(x, y + (stepHeight - 31) / 2, 31, 31);
            addShape(Kind::Fill, badge, {}, {}, Colour::Mist, {}, 9);
            addText(badge, step.number, numberFont, Colour::Accent, Qt::AlignCenter, 0, false, step.number);
            const qreal textX = x + 31 + 10;
            // Title and detail fill the width up to the usage column's right edge. Because they
            // are shrinkToFit, a long line shrinks to 82 % and is then cut.
            const qreal textW = x + kUsageWidth - textX;
            qreal ty = y + (stepHeight - textHeight) / 2;
            addText(QRectF(textX, ty, textW, lineHeight(stepTitleFont)), step.title, stepTitleFont,
                    Colour::Ink, Qt::AlignLeft | Qt::AlignVCenter, 0, true, step.title);
            ty += lineHeight(stepTitleFont) + 1;
            addText(QRectF(textX, ty, textW, lineHeight(stepDetailFont)), step.detail, stepDetailFont,
                    Colour::Muted, Qt::AlignLeft | Qt::AlignVCenter, 0, true, step.detail);
            y += stepHeight + 12;
        }
    }

    // The vertical rule, as tall as the row.
    const qreal ruleX = content.left() + kUsageWidth + 20;
    // The rule is 1 point wide and uses the mist colour.
    addShape(Kind::Fill, QRectF(ruleX, rowTop, 1, rowBottom - rowTop), {}, {}, Colour::Mist);

    // Shortcut area.
    {
        const qreal areaLeft = ruleX + 1 + 20;
        const qreal areaWidth = content.right() - areaLeft;
        qreal y = rowTop;
        const QString heading = QStringLiteral("当前快捷键");
        const QString note = QStringLiteral("都可以自定义");
        const QFont noteFont = pdfSystemFont(10, QFont::Medium);
        const qreal headingHeight = std::max(lineHeight(sectionFont), lineHeight(noteFont));
        addText(QRectF(areaLeft, y, textWidth(sectionFont, heading) + 1, headingHeight), heading, sectionFont,
                Colour::Accent, Qt::AlignLeft | Qt::AlignVCenter, 0, false, heading);
        const qreal noteWidth = textWidth(noteFont, note) + 1;
        addText(QRectF(content.right() - noteWidth, y, noteWidth, headingHeight), note, noteFont,
                Colour::Muted, Qt::AlignRight | Qt::AlignVCenter, 0, false, note);
        y += headingHeight + 11;

        const int columnCount = static_cast<int>(m_columns.size());
        // Two columns share the width, with a 10-point gap: an area 400 points wide gives columns
        // of 195. The zero case avoids a division by zero.
        const qreal columnWidth =
            columnCount > 0 ? (areaWidth - 10 * (columnCount - 1)) / columnCount : areaWidth;
        const QFont groupFont = pdfSystemFont(9.5, QFont::Bold);
        const QFont rowTitleFont = pdfSystemFont(10.5, QFont::Medium);
        const QFont shortcutFont = pdfMonospacedFont(11, QFont::Bold);
        for (int c = 0; c < columnCount; ++c) {
            const qreal x = areaLeft + c * (columnWidth + 10);
            qreal gy = y;
            for (const PDFHelpShortcutSection& section : m_columns[c]) {
                addText(QRectF(x, gy, columnWidth, lineHeight(groupFont)), section.title, groupFont,
                        Colour::Muted, Qt::AlignLeft | Qt::AlignVCenter, 0, false, section.title);
                gy += lineHeight(groupFont) + 4;
                for (const PDFHelpShortcutRow& row : section.rows) {
                    const QRectF rowRect(x, gy, columnWidth, kRowHeight);
                    addShape(Kind::Fill, rowRect, {}, {}, Colour::RowMist, {}, 10);
                    // Key combinations are written out ("Ctrl+Alt+Shift+F12"): a long one
                    // takes the row's width down to the title at its smallest, then its
                    // own type shrinks, so it never runs over the row.
                    const qreal minimumTitle = textWidth(rowTitleFont, row.title) * kMinTitleScale;
                    // The constants add up to 35: 9 points of row inset on each side, plus 7 + 3 +
                    // 7 between the title and the badge. For example, a column 200 wide and a
                    // title 60 wide (49.2 at 82 %) leave a badge of up to 115.8, never less than
                    // 43.
                    const qreal widestBadge = std::max(43.0, columnWidth - 9 - 7 - 3 - 7 - minimumTitle - 9);
                    const auto [capFont, capText] =
                        fittedKeyCap(shortcutFont, row.shortcut, widestBadge - 16);
                    const qreal badgeWidth = std::max(43.0, textWidth(capFont, capText) + 16);
                    // The height comes from the unshrunk font, so every badge in a column is the
                    // same height, with a minimum of 23.
                    const qreal badgeHeight = std::max(23.0, lineHeight(shortcutFont));
                    const QRectF badge(rowRect.right() - 9 - badgeWidth,
                                       rowRect.center().y() - badgeHeight / 2, badgeWidth, badgeHeight);
                    addShape(Kind::Badge, badge, {}, {}, Colour::ControlBackground, {}, 7);
                    addText(badge, capText, capFont, Colour::Accent, Qt::AlignCenter);
                    const qreal titleLeft = rowRect.left() + 9;
                    // The title ends 17 points before the badge. At paint time fittedTitle shrinks
                    // or cuts it to that width.
                    const qreal titleRight = badge.left() - 7 - 3 - 7;
                    addText(QRectF(titleLeft, rowRect.top(), titleRight - titleLeft, kRowHeight), row.title,
                            rowTitleFont, Colour::Ink, Qt::AlignLeft | Qt::AlignVCenter, 0, true);
                    // The badge and title texts carry no labels; this invisible element reads the
                    // row as one label and records its column for shortcutRowRects.
                    Element accessible;
                    accessible.kind = Kind::RowAccessible;
                    accessible.rect = rowRect;
                    accessible.accessibleLabel = row.accessibilityLabel();
                    accessible.column = c;
                    addElement(accessible);
                    gy += kRowHeight + 4;
                }
                // After a group's last row, the 4-point row gap is widened to a 10-point gap
                // before the next group.
                gy += 10 - 4;
            }
        }
    }
    // Labels are built from the finished element list, so this must come after every element has
    // been added.
    rebuildAccessibility();
}

void PDFViewerShortcutHelpCard::rebuildAccessibility() {
    // The old labels are children of the card; deleting them removes them before the new set is
    // created.
    qDeleteAll(m_accessibleElements);
    m_accessibleElements.clear();
    // Assistive technology reads children in creation order: the card's
    // reading order is header, steps and shortcuts, then the footer, whatever
    // order the layout placed them in.
    QList<const Element*> ordered;
    // Two passes: first every element above m_footerTop in list order, then the footer elements.
    // This puts the footer last in creation order.
    for (bool footer : {false, true}) {
        for (const Element& element : m_elements) {
            if ((element.rect.top() >= m_footerTop) == footer)
                ordered << &element;
        }
    }
    for (const Element* e : ordered) {
        const Element& element = *e;
        if (element.accessibleLabel.isEmpty())
            continue;
        // An empty, transparent label: a static-text element for assistive
        // technology that draws nothing and lets the mouse through.
        auto* label = new QLabel(this);
        label->setAccessibleName(element.accessibleLabel);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Rounds the fractional rect outwards, so the label covers the whole element.
        label->setGeometry(element.rect.toAlignedRect());
        // Row labels get their own object name, so they can be told apart from the other labels.
        if (element.kind == Kind::RowAccessible)
            label->setObjectName(QStringLiteral("pdf-help-shortcut-row"));
        label->show();
        m_accessibleElements << label;
    }
}

// The row rects grouped by column index, in layout order. A column with no visible rows gives an
// empty list.
QList<QList<QRectF>> PDFViewerShortcutHelpCard::shortcutRowRects() const {
    QList<QList<QRectF>> rects(m_columns.size());
    for (const Element& element : m_elements) {
        if (element.kind == Kind::RowAccessible)
            rects[element.column] << element.rect;
    }
    return rects;
}

QRectF PDFViewerShortcutHelpCard::smileArcFrame() const {
    // Starts 300 × 40, centred horizontally, with its centre 230 below the card's centre (its top
    // is 210 below).
    QRectF frame(width / 2.0 - 150, height / 2.0 + 230 - 20, 300, 40);
    // The stroke reaches half its width beyond the path; keep the footer's spacing clear of it.
    const qreal clearance = smileArcLineWidth / 2 + 9;
    const qreal left = m_footerTextsRight + clearance;
    if (frame.left() < left) {
        frame.moveLeft(left);
        // Narrower (and so flatter) rather than over the brand at the end.
        const qreal right = std::min<qreal>(m_footerBrandLeft - clearance, width);
        if (frame.right() > right)
            frame.setRight(std::max(frame.left() + 40, right));
    }
    return frame;
}

// Every text element at or below m_footerTop, separators and brand included, in layout order.
QList<QRectF> PDFViewerShortcutHelpCard::footerTextRects() const {
    QList<QRectF> rects;
    for (const Element& element : m_elements) {
        if (element.kind == Kind::Text && element.rect.top() >= m_footerTop)
            rects << element.rect;
    }
    return rects;
}

// Paints fixed layers, each over the previous one. save and restore leave the caller's painter
// state unchanged, and the clip cuts the grid and the glow circle at the card's edge.
void PDFViewerShortcutHelpCard::paintCard(QPainter& p) const {
    const QPalette& pal = palette();
    const QRectF card(0, 0, width, height);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(card);

    // 1–2. Paper and the diagonal gradient.
    p.fillRect(card, pdfHelpPaper(pal));
    // A diagonal wash from the top-left corner to the bottom-right corner, laid over the solid
    // paper.
    QLinearGradient gradient(card.topLeft(), card.bottomRight());
    gradient.setColorAt(0.0, pdfHelpPaper(pal));
    gradient.setColorAt(0.5, pdfTextBackground(pal));
    gradient.setColorAt(1.0, pdfHelpGlow(pal));
    p.fillRect(card, gradient);

    // 3. Blueprint grid.
    p.strokePath(PDFHelpBlueprintGrid::path(card), QPen(pdfWithOpacity(pdfAccent(pal), 0.055), 0.7));

    // 4. The glow circle, 260 across, centred 310 right of and 205 above the card's centre, blurred by 2.
    {
        const QPointF centre = card.center() + QPointF(310, -205);
        const qreal radius = 130, blur = 2;
        const QColor fill = pdfWithOpacity(pdfAccent(pal), 0.07);
        QRadialGradient soft(centre, radius + blur);
        soft.setColorAt(0.0, fill);
        // The fill stays solid up to 128 points from the centre, a stop of 128 / 132 ≈ 0.97, and
        // then fades to transparent at 132. This gives the 2-point blur on each side of the 130
        // radius.
        soft.setColorAt((radius - blur) / (radius + blur), fill);
        soft.setColorAt(1.0, pdfWithOpacity(fill, 0.0));
        p.setPen(Qt::NoPen);
        p.setBrush(soft);
        p.drawEllipse(centre, radius + blur, radius + blur);
        p.setBrush(Qt::NoBrush);
    }

    // 5. The smile arc in a 300 × 40 frame, 230 below the centre.
    {
        const QRectF frame = smileArcFrame().translated(card.topLeft());
        // Round caps, so the arc's two ends are rounded.
        QPen pen(pdfWithOpacity(pdfHelpArc(pal), 0.28), smileArcLineWidth, Qt::SolidLine, Qt::RoundCap);
        p.strokePath(PDFHelpCanonicalSmileArc::path(frame), pen);
    }

    // 6. Content.
    for (const Element& e : m_elements) {
        // List order is paint order. Fills and badges are added before their texts, so the texts
        // land on top.
        switch (e.kind) {
        case Kind::Mark:
            PDFReaderMark::paint(p, e.rect);
            break;
        case Kind::Symbol:
            pdfPaintSymbol(p, e.text, e.rect, resolve(e.colour, pal));
            break;
        case Kind::Fill: {
            QPainterPath shape;
            shape.addRoundedRect(e.rect, e.radius, e.radius);
            p.fillPath(shape, resolve(e.colour, pal));
            break;
        }
        case Kind::Badge: {
            QPainterPath shape;
            shape.addRoundedRect(e.rect, e.radius, e.radius);
            p.fillPath(shape, resolve(e.colour, pal));
            p.strokePath(shape, QPen(pdfWithOpacity(pdfAccent(pal), 0.16), 0.7));
            break;
        }
        case Kind::Text: {
            // shrinkToFit texts are fitted here, against their rect's width.
            auto [font, text] = e.shrinkToFit ? fittedTitle(e.font, e.text, e.rect.width())
                                              : std::pair<QFont, QString>(e.font, e.text);
            p.setFont(font);
            p.setPen(resolve(e.colour, pal));
            // TextSingleLine keeps any text on one line, whatever it contains.
            p.drawText(e.rect, static_cast<int>(e.alignment | Qt::TextSingleLine), text);
            break;
        }
        case Kind::RowAccessible:
            break;
        }
    }
    p.restore();
}

// Returns the text unchanged when it fits. Otherwise it scales the font by width / natural, but
// not below 82 %: a 12-point title 100 wide in 90 becomes 10.8 points. At 50 wide the scale stays
// at 0.82 (9.84 points) and the text is cut at the right.
std::pair<QFont, QString> PDFViewerShortcutHelpCard::fittedTitle(const QFont& font, const QString& text,
                                                                 qreal width) {
    const qreal natural = textWidth(font, text);
    if (natural <= width)
        return {font, text};
    QFont shrunk = font;
    shrunk.setPointSizeF(font.pointSizeF() * std::max(kMinTitleScale, width / natural));
    return {shrunk, QFontMetricsF(shrunk).elidedText(text, Qt::ElideRight, width)};
}

// Scales the font by width / natural, but never below 7 points. It cuts the text only if it is
// still too wide: an 11-point cap 120 wide in 60 would go to 5.5 points, is held at 7, and is then
// cut.
std::pair<QFont, QString> PDFViewerShortcutHelpCard::fittedKeyCap(const QFont& font, const QString& text,
                                                                  qreal width) {
    const qreal natural = textWidth(font, text);
    if (natural <= width)
        return {font, text};
    QFont shrunk = font;
    shrunk.setPointSizeF(std::max(kMinKeyCapPointSize, font.pointSizeF() * width / natural));
    if (textWidth(shrunk, text) <= width)
        return {shrunk, text};
    return {shrunk, QFontMetricsF(shrunk).elidedText(text, Qt::ElideRight, width)};
}

void PDFViewerShortcutHelpCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCard(p);
}

// A palette change needs only a repaint, because colours are resolved while painting. A font
// change rebuilds the layout, because all text measuring happens in rebuild.
void PDFViewerShortcutHelpCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        rebuild();
    QWidget::changeEvent(event);
}
