/*
 * Checks the PDF viewer's help card and its drawing helpers through Qt Test: the blueprint grid
 * and smile arc paths, the shortcut rows built from a shortcut configuration, the fixed step and
 * footer texts, the accessibility tree, the layout bounds, the appearance-driven palette and how
 * long row titles are fitted. Data-driven slots pair a `_data` table with a test that fetches each
 * row. The card tests build a `PDFViewerShortcutHelpCard` from a configuration and read its
 * columns, row rectangles, child labels or accessible interface. The helpers in the anonymous
 * namespace read grid paths back as line positions, list section titles and build configurations
 * that delete actions.
 */
#include "feature/help/PDFHelpBlueprintGrid.h"
#include "feature/help/PDFHelpCanonicalSmileArc.h"
#include "feature/help/PDFHelpCardContent.h"
#include "feature/help/PDFHelpPalette.h"
#include "feature/help/PDFViewerShortcutHelpCard.h"
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFTypography.h"
#include "platform/Appearance.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QPainterPathStroker>
#include <QtTest>

namespace {

using A = PDFViewerShortcutAction;

// The x positions of the vertical lines of a path made of move/line pairs.
QList<qreal> verticalLines(const QPainterPath& path) {
    QList<qreal> xs;
    // Steps two elements at a time, so it relies on every line being its own move/line pair; the
    // `i + 1` bound skips a trailing unpaired element.
    for (int i = 0; i + 1 < path.elementCount(); i += 2) {
        const auto a = path.elementAt(i);
        const auto b = path.elementAt(i + 1);
        if (a.isMoveTo() && b.isLineTo() && a.x == b.x)
            xs << a.x;
    }
    return xs;
}

// The y positions of the horizontal lines; a pair must also differ in x, so a zero-length segment,
// which would match both tests, is counted only as vertical.
QList<qreal> horizontalLines(const QPainterPath& path) {
    QList<qreal> ys;
    for (int i = 0; i + 1 < path.elementCount(); i += 2) {
        const auto a = path.elementAt(i);
        const auto b = path.elementAt(i + 1);
        if (a.isMoveTo() && b.isLineTo() && a.y == b.y && a.x != b.x)
            ys << a.y;
    }
    return ys;
}

// `value` yields an empty list for a column index that does not exist, so asking for a missing
// column gives no titles instead of failing.
QStringList titles(const QList<QList<PDFHelpShortcutSection>>& columns, int column) {
    QStringList list;
    for (const auto& section : columns.value(column))
        list << section.title;
    return list;
}

// Only `deletedActionIDs` is filled; every other setting keeps its default, so a test changes
// nothing but which actions are removed.
PDFViewerShortcutConfiguration deleting(const QStringList& ids) {
    PDFViewerShortcutConfiguration configuration;
    for (const QString& id : ids)
        configuration.deletedActionIDs.insert(id);
    return configuration;
}

} // namespace

// Each private slot is one Qt Test case; QTEST_MAIN runs them in declaration order against a fresh
// card where needed.
class TestHelpCard : public QObject {
    Q_OBJECT
private slots:
    void gridLines_data();
    void gridLines();
    void gridEveryLineIsItsOwnSubpath();
    void smileArc_data();
    void smileArc();
    void defaultConfigurationShowsEveryRow();
    void deletedActionsLeaveTheCard_data();
    void deletedActionsLeaveTheCard();
    void unassignedShortcutKeepsItsRow();
    void fixedTextsOfStepsAndFooter();
    void accessibilityLabels();
    void accessibleChildrenReadInCardOrder();
    void rowsStayInsideTheCard();
    void helpPaletteFollowsAppearance();
    void longTitleShrinksThenIsCut();
};

void TestHelpCard::gridLines_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QList<qreal>>("xs");
    QTest::addColumn<QList<qreal>>("ys");
    // Lines fall every 24 units from the rect's top-left: x 10, 34, 58 and the next one, 82, is
    // past the right edge 60; y 0 and 24, since 48 is past the bottom 30.
    QTest::newRow("10…60") << QRectF(10, 0, 50, 30) << QList<qreal>{10, 34, 58} << QList<qreal>{0, 24};
    // The right edge is 58, so the last vertical line lands exactly on it and is kept; bottom 53
    // likewise takes y 53.
    QTest::newRow("10…58 ends on the edge")
        << QRectF(10, 5, 48, 48) << QList<qreal>{10, 34, 58} << QList<qreal>{5, 29, 53};
    QList<qreal> cardXs, cardYs;
    for (int i = 0; i <= 30; ++i)
        cardXs << i * 24.0;
    for (int i = 0; i <= 20; ++i)
        cardYs << i * 24.0;
    // A 720 × 480 card holds 720 / 24 + 1 = 31 vertical and 480 / 24 + 1 = 21 horizontal lines,
    // both edges included.
    QTest::newRow("card 720 × 480") << QRectF(0, 0, 720, 480) << cardXs << cardYs;
}

void TestHelpCard::gridLines() {
    QFETCH(QRectF, rect);
    QFETCH(QList<qreal>, xs);
    QFETCH(QList<qreal>, ys);
    const QPainterPath grid = PDFHelpBlueprintGrid::path(rect);
    QCOMPARE(verticalLines(grid), xs);
    QCOMPARE(horizontalLines(grid), ys);
    // Vertical lines span the full height, horizontal ones the full width.
    QCOMPARE(grid.elementAt(0).y, rect.top());
    QCOMPARE(grid.elementAt(1).y, rect.bottom());
    // Vertical lines come first in the path, so element `2 * xs.size()` is the start of the first
    // horizontal line.
    QCOMPARE(grid.elementAt(2 * xs.size()).x, rect.left());
    QCOMPARE(grid.elementAt(2 * xs.size() + 1).x, rect.right());
}

void TestHelpCard::gridEveryLineIsItsOwnSubpath() {
    const QPainterPath grid = PDFHelpBlueprintGrid::path(QRectF(0, 0, 720, 480));
    // 31 vertical plus 21 horizontal lines, two elements each, give 104 elements.
    QCOMPARE(grid.elementCount(), 2 * (31 + 21));
    for (int i = 0; i < grid.elementCount(); i += 2) {
        QVERIFY(grid.elementAt(i).isMoveTo());
        QVERIFY(grid.elementAt(i + 1).isLineTo());
    }
}

void TestHelpCard::smileArc_data() {
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QRectF>("designBox");
    // Scale is 128 / 128 = 1, so the box is 17 high and centred on y 64: top 64 − 8.5 = 55.5.
    QTest::newRow("128 square") << QRectF(0, 0, 128, 128) << QRectF(0, 55.5, 128, 17);
    // Scale 300 / 128 = 2.34375 gives height 17 × 2.34375 = 39.84375, which fits in 40; centring
    // on y 20 puts the top at 20 − 19.921875 = 0.078125.
    QTest::newRow("card frame 300 × 40") << QRectF(0, 0, 300, 40) << QRectF(0, 0.078125, 300, 39.84375);
    // Width 64 halves the design, height 8.5, centred on y 10 + 150 = 160, so the box is scaled by
    // width and not stretched to the tall rect.
    QTest::newRow("tall narrow") << QRectF(10, 10, 64, 300) << QRectF(10, 160 - 4.25, 64, 8.5);
}

void TestHelpCard::smileArc() {
    QFETCH(QRectF, rect);
    QFETCH(QRectF, designBox);
    const QPainterPath arc = PDFHelpCanonicalSmileArc::path(rect);
    QCOMPARE(arc.elementCount(), 4); // move, then one cubic (two control points and the end point)
    QVERIFY(arc.elementAt(0).isMoveTo());
    QCOMPARE(arc.elementAt(1).type, QPainterPath::CurveToElement);
    // The 128 × 17 design box, scaled and centred: the end points at its top
    // corners, both control points on its bottom edge.
    const QRectF box = arc.controlPointRect();
    QCOMPARE(box, designBox);
    QCOMPARE(QPointF(arc.elementAt(0)), designBox.topLeft());
    QCOMPARE(QPointF(arc.elementAt(3)), designBox.topRight());
    QCOMPARE(arc.elementAt(1).y, designBox.bottom());
    QCOMPARE(arc.elementAt(2).y, designBox.bottom());
    // One design unit in scene units; the control points sit 34 and 94 units from the box's left.
    const qreal u = designBox.width() / 128;
    QCOMPARE(arc.elementAt(1).x, designBox.left() + 34 * u);
    QCOMPARE(arc.elementAt(2).x, designBox.left() + 94 * u);
    QCOMPARE(box.center(), rect.center());
    // It sags: the middle of the curve lies below its end points.
    QVERIFY(arc.pointAtPercent(0.5).y() > designBox.top());
}

void TestHelpCard::defaultConfigurationShowsEveryRow() {
    const PDFViewerShortcutConfiguration configuration;
    PDFViewerShortcutHelpCard card(configuration);
    const auto& columns = card.shortcutColumns();
    // Two columns of two sections each; the flattened rows below follow column, then section, then
    // row order.
    QCOMPARE(columns.size(), 2);
    QCOMPARE(titles(columns, 0), (QStringList{"翻页", "缩放"}));
    QCOMPARE(titles(columns, 1), (QStringList{"方向", "投影"}));
    const QList<PDFHelpShortcutRow> expected = {
        {"上一页", "Alt+["},        {"下一页", "Alt+]"},          {"缩小", "Alt+−"},     {"放大", "Alt+="},
        {"100% 实际大小", "Alt+↑"}, {"适合页面", "Alt+↓"},        {"向左旋转", "Alt+←"}, {"向右旋转", "Alt+→"},
        {"恢复原始方向", "Alt+0"},  {"进入 / 退出投影", "Alt+F"},
    };
    QList<PDFHelpShortcutRow> shown;
    for (const auto& column : columns)
        for (const auto& section : column)
            shown << section.rows;
    QCOMPARE(shown, expected);
    const auto rects = card.shortcutRowRects();
    // `shortcutRowRects` keeps one list per column, and their total matches the ten rows.
    QCOMPARE(rects[0].size() + rects[1].size(), 10);
}

void TestHelpCard::deletedActionsLeaveTheCard_data() {
    QTest::addColumn<QStringList>("deleted");
    QTest::addColumn<QStringList>("firstColumn");
    QTest::addColumn<QStringList>("secondColumn");
    QTest::addColumn<int>("rows");
    QTest::newRow("one zoom command")
        << QStringList{"zoomIn"} << QStringList{"翻页", "缩放"} << QStringList{"方向", "投影"} << 9;
    QTest::newRow("presentation group")
        << QStringList{"togglePresentation"} << QStringList{"翻页", "缩放"} << QStringList{"方向"} << 9;
    QTest::newRow("all zoom commands") << QStringList{"zoomOut", "zoomIn", "actualSize", "fitPage"}
                                       << QStringList{"翻页"} << QStringList{"方向", "投影"} << 6;
    QTest::newRow("whole second column")
        << QStringList{"rotateLeft", "rotateRight", "resetRotation", "togglePresentation"}
        << QStringList{"翻页", "缩放"} << QStringList{} << 6;
    QTest::newRow("unknown identifier ignored")
        << QStringList{"nonsense"} << QStringList{"翻页", "缩放"} << QStringList{"方向", "投影"} << 10;
}

void TestHelpCard::deletedActionsLeaveTheCard() {
    QFETCH(QStringList, deleted);
    QFETCH(QStringList, firstColumn);
    QFETCH(QStringList, secondColumn);
    QFETCH(int, rows);
    PDFViewerShortcutHelpCard card(deleting(deleted));
    const auto& columns = card.shortcutColumns();
    QCOMPARE(columns.size(), 2); // an emptied column stays
    QCOMPARE(titles(columns, 0), firstColumn);
    QCOMPARE(titles(columns, 1), secondColumn);
    int count = 0;
    for (const auto& column : columns) {
        for (const auto& section : column) {
            count += section.rows.size();
            for (const auto& row : section.rows) {
                for (const QString& id : deleted) {
                    // `fromRawValue` gives nothing for an unknown id, so the "nonsense" row adds
                    // no check.
                    if (const auto action = A::fromRawValue(id))
                        QVERIFY(row.title != action->displayName());
                }
            }
        }
    }
    QCOMPARE(count, rows);
    // Every row is one `QLabel` named "pdf-help-shortcut-row", so the label count must equal the
    // counted rows.
    QCOMPARE(card.findChildren<QLabel*>("pdf-help-shortcut-row").size(), rows);
}

void TestHelpCard::unassignedShortcutKeepsItsRow() {
    PDFViewerShortcutConfiguration configuration;
    // Overrides are keyed by action id; an unassigned shortcut keeps the row and shows a
    // placeholder in place of keys.
    configuration.overrides.insert("previousPage", PDFViewerShortcut::unassigned());
    configuration.overrides.insert(
        "fitPage", PDFViewerShortcut(PDFViewerShortcutKey("g"), PDFViewerShortcutModifiers(8 | 4)));
    PDFViewerShortcutHelpCard card(configuration);
    const auto rows = card.shortcutColumns()[0][0].rows;
    QCOMPARE(rows[0], (PDFHelpShortcutRow{"上一页", "未设置"}));
    // `fitPage` is the fourth row of the first column's second section.
    QCOMPARE(card.shortcutColumns()[0][1].rows[3], (PDFHelpShortcutRow{"适合页面", "Ctrl+Shift+G"}));

    // A new configuration lays the card out anew.
    card.setConfiguration(PDFViewerShortcutConfiguration());
    QCOMPARE(card.shortcutColumns()[0][0].rows[0], (PDFHelpShortcutRow{"上一页", "Alt+["}));
}

void TestHelpCard::fixedTextsOfStepsAndFooter() {
    const QList<PDFHelpStep> steps = {
        {"01", "打开", "拖入 PDF，或按 Ctrl+O"},
        {"02", "缩放", "滚轮直接缩放图纸"},
        {"03", "平移", "按住图纸，顺手拖动"},
        {"04", "投影", "铺满屏幕，Esc 退出"},
    };
    QCOMPARE(pdfHelpSteps(), steps);
    QCOMPARE(pdfHelpFooterShortcuts(), (QStringList{"Ctrl+O 打开", "Ctrl+F 搜索", "Ctrl+Shift+W 关闭"}));

    // Whatever the configuration, the footer's texts are on the card.
    PDFViewerShortcutConfiguration configuration;
    configuration.overrides.insert(
        "togglePresentation", PDFViewerShortcut(PDFViewerShortcutKey("o"), PDFViewerShortcutModifiers(2)));
    PDFViewerShortcutHelpCard card(configuration);
    QStringList names;
    // Accessible names of every label are collected, so footer texts count whether they are labels
    // or part of a row.
    for (const QLabel* label : card.findChildren<QLabel*>())
        names << label->accessibleName();
    for (const QString& text : pdfHelpFooterShortcuts())
        QVERIFY2(names.contains(text), qPrintable(text));

    // The smile arc's stroke stays clear of the footer's texts (Linux key
    // names reach further right than the arc's place under the centre).
    QPainterPathStroker stroker;
    // The stroke is widened with the card's own line width and round caps, matching how the arc is
    // drawn, so the overlap test covers the painted ink.
    stroker.setWidth(PDFViewerShortcutHelpCard::smileArcLineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    const QPainterPath stroke = stroker.createStroke(PDFHelpCanonicalSmileArc::path(card.smileArcFrame()));
    const QList<QRectF> footer = card.footerTextRects();
    // Three footer texts, the two separators between them and one brand make 6 = 2 × 3 rectangles.
    QCOMPARE(footer.size(), 2 * pdfHelpFooterShortcuts().size()); // texts, separators and the brand
    for (const QRectF& text : footer)
        QVERIFY2(!stroke.intersects(text), qPrintable(QStringLiteral("%1,%2 %3×%4").arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())));
    // The arc frame, with 20 units trimmed off its bottom, must lie inside the card; its lowest 20
    // may reach past the card's bottom.
    QVERIFY(QRectF(0, 0, PDFViewerShortcutHelpCard::width, PDFViewerShortcutHelpCard::height)
                .contains(card.smileArcFrame().adjusted(0, 0, 0, -20)));
}

void TestHelpCard::accessibilityLabels() {
    PDFViewerShortcutHelpCard card{PDFViewerShortcutConfiguration()};
    card.show();
    // The card is shown and exposed first so its accessible interface is queried on a live window.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QCOMPARE(card.accessibleName(), QStringLiteral("PDF 浏览器帮助与当前快捷键"));
    QStringList rowLabels;
    for (const QLabel* label : card.findChildren<QLabel*>("pdf-help-shortcut-row"))
        rowLabels << label->accessibleName();
    QVERIFY(rowLabels.contains(QStringLiteral("上一页，Alt+[")));
    QVERIFY(rowLabels.contains(QStringLiteral("进入 / 退出投影，Alt+F")));
    // A row's label joins title and shortcut with a full-width comma, the same form for an
    // unassigned placeholder.
    QCOMPARE(PDFHelpShortcutRow({"缩小", "未设置"}).accessibilityLabel(), QStringLiteral("缩小，未设置"));

    // The card is one container whose children are reachable by assistive technology.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&card);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("PDF 浏览器帮助与当前快捷键"));
    QStringList childNames;
    for (int i = 0; i < iface->childCount(); ++i)
        childNames << iface->child(i)->text(QAccessible::Name);
    QVERIFY(childNames.contains(QStringLiteral("大图纸，顺手看。")));
    QVERIFY(childNames.contains(QStringLiteral("下一页，Alt+]")));
    // A row's own texts are not separate elements.
    QVERIFY(!childNames.contains(QStringLiteral("下一页")));
}

// A screen reader walks the card's children in order: the header, the four
// steps, the shortcut rows, and only then the fixed keys of the footer.
void TestHelpCard::accessibleChildrenReadInCardOrder() {
    PDFViewerShortcutHelpCard card{PDFViewerShortcutConfiguration()};
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&card);
    QVERIFY(iface);
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    const QStringList footer = pdfHelpFooterShortcuts();
    const int firstFooter = names.indexOf(footer.first());
    QVERIFY2(firstFooter > 0, qPrintable(names.join(QLatin1Char('|'))));
    // The header's text is the second child, index 1.
    QCOMPARE(names.indexOf(QStringLiteral("大图纸，顺手看。")), 1);
    // Each step's detail must come after the steps heading and after the previous step, and before
    // the first footer key.
    int previous = names.indexOf(QStringLiteral("4 步上手"));
    QVERIFY(previous > 0);
    for (const PDFHelpStep& step : pdfHelpSteps()) {
        const int at = names.indexOf(step.detail);
        QVERIFY2(at > previous && at < firstFooter, qPrintable(step.detail));
        previous = at;
    }
    // The presentation toggle is the last default row; its label is matched by prefix so any
    // shortcut text passes.
    int lastRow = -1;
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].startsWith(QStringLiteral("进入 / 退出投影，")))
            lastRow = i;
    }
    QVERIFY(lastRow > previous && lastRow < firstFooter);
    // Footer keys keep their `pdfHelpFooterShortcuts` order among the children.
    for (int i = 1; i < footer.size(); ++i)
        QVERIFY(names.indexOf(footer[i]) > names.indexOf(footer[i - 1]));
    QCOMPARE(names.last(), QStringLiteral("PDF 浏览器")); // the footer's brand closes it
}

void TestHelpCard::rowsStayInsideTheCard() {
    PDFViewerShortcutHelpCard card{PDFViewerShortcutConfiguration()};
    // The content area leaves 28 on the left and right, 25 at the top and 480 − 43 − 25 = 18 at
    // the bottom, so rows must end by x 692 and y 462.
    const QRectF content(28, 25, 720 - 56, 480 - 43);
    for (const auto& column : card.shortcutRowRects()) {
        for (const QRectF& row : column) {
            QVERIFY2(content.contains(row), qPrintable(QStringLiteral("%1,%2 %3×%4")
                                                           .arg(row.x())
                                                           .arg(row.y())
                                                           .arg(row.width())
                                                           .arg(row.height())));
            QCOMPARE(row.height(), 31.0);
        }
    }
    for (const QLabel* label : card.findChildren<QLabel*>())
        QVERIFY2(card.rect().contains(label->geometry()), qPrintable(label->accessibleName()));
}

void TestHelpCard::helpPaletteFollowsAppearance() {
    const QPalette light = Appearance::lightPalette();
    const QPalette dark = Appearance::darkPalette();
    // Paper and ink swap between light and dark: paper lightness above 0.5 in light and below it
    // in dark, ink the reverse.
    QVERIFY(pdfHelpPaper(light).lightnessF() > 0.5);
    QVERIFY(pdfHelpPaper(dark).lightnessF() < 0.5);
    QVERIFY(pdfHelpInk(light).lightnessF() < 0.5);
    QVERIFY(pdfHelpInk(dark).lightnessF() > 0.5);
    QVERIFY(pdfHelpGlow(light) != pdfHelpGlow(dark));
    QVERIFY(pdfHelpMuted(light) != pdfHelpMuted(dark));
    QCOMPARE(pdfHelpArc(dark).rgba(), pdfAccent(dark).rgba());
    // In light appearance the mist is the accent at 12 % opacity, compared as exact RGBA values.
    QCOMPARE(pdfHelpMist(light).rgba(), pdfWithOpacity(pdfAccent(light), 0.12).rgba());
}

void TestHelpCard::longTitleShrinksThenIsCut() {
    const QFont font = pdfSystemFont(10.5, QFont::Medium);
    const QString title = QStringLiteral("进入 / 退出投影");
    const qreal natural = QFontMetricsF(font).horizontalAdvance(title);

    // One unit of room more than the natural width leaves font and text unchanged.
    auto [same, sameText] = PDFViewerShortcutHelpCard::fittedTitle(font, title, natural + 1);
    QCOMPARE(same.pointSizeF(), font.pointSizeF());
    QCOMPARE(sameText, title);

    // Slightly too wide: shrinks, stays whole.
    auto [smaller, smallerText] = PDFViewerShortcutHelpCard::fittedTitle(font, title, natural * 0.9);
    QVERIFY(smaller.pointSizeF() < font.pointSizeF());
    // The shrink never goes below 82 % of the original point size; the 1e-9 absorbs floating-point
    // rounding.
    QVERIFY(smaller.pointSizeF() >= font.pointSizeF() * 0.82 - 1e-9);
    QCOMPARE(smallerText, title);

    // Far too wide: shrinks to 82 % and is cut with an ellipsis, still on one line.
    auto [smallest, cut] = PDFViewerShortcutHelpCard::fittedTitle(font, title, natural * 0.5);
    QCOMPARE(smallest.pointSizeF(), font.pointSizeF() * 0.82);
    // U+2026 is the single-character horizontal ellipsis.
    QVERIFY(cut.endsWith(QChar(0x2026)));
    QVERIFY(QFontMetricsF(smallest).horizontalAdvance(cut) <= natural * 0.5);
}

// QTEST_MAIN creates the application object that the widget and accessibility tests need and runs
// every slot; the included moc file supplies Q_OBJECT's meta-object for this class.
QTEST_MAIN(TestHelpCard)
#include "tst_help_card.moc"
