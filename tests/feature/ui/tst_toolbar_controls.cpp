/*
 * Checks the toolbar's building blocks on their own: palette helpers, the colour rules and metrics
 * of PDFToolbarButton, the drawing of PDFReaderMark, the layout of PDFToolbarGroup, the symbol
 * icons, and a strip that combines them. Widgets are built directly, without the window rig, and
 * expected colours come from the same pdfWithOpacity, pdfAccent and pdfBrandFill helpers the
 * buttons use, so whole rgba values can be compared exactly. Drawing checks paint into transparent
 * ARGB32 premultiplied images and sample chosen pixels. When an environment variable is set, a
 * test also saves its rendered image to the path it names.
 */
#include "feature/ui/PDFPalette.h"
#include "feature/ui/PDFReaderMark.h"
#include "feature/ui/PDFToolbarButton.h"
#include "feature/ui/PDFToolbarGroup.h"
#include "feature/ui/SymbolIcons.h"
#include "platform/Appearance.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Builds a colour from float components in 0..1, opaque unless an alpha is given.
QColor srgb(float r, float g, float b, float a = 1.0f) {
    return QColor::fromRgbF(r, g, b, a);
}

// Compares the packed 8-bit ARGB values, not QColor's equality, which also weighs the colour spec
// and full-precision components.
bool sameColour(const QColor& a, const QColor& b) {
    return a.rgba() == b.rgba();
}

// Starts from a transparent image and draws without the window background, so alpha only measures
// what the widget itself paints.
QImage grab(QWidget& w) {
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Each test makes its widgets on the stack or under a local parent, so nothing is shared between
// tests.
class TestToolbarControls : public QObject {
    Q_OBJECT
private slots:
    void paletteFollowsAppearance();
    void buttonColourTables_data();
    void buttonColourTables();
    void hoverAndEnabledStates();
    void faceMetricsDependOnLabel();
    void buttonAttributesAndAction();
    void readerMarkStaysSquare_data();
    void readerMarkStaysSquare();
    void readerMarkDrawsItsShapes();
    void groupLaysOutItsContent();
    void everySymbolResolvesToAnIcon();
    void symbolsAreTinted();
    void toolbarStripPaints_data();
    void toolbarStripPaints();
};

void TestToolbarControls::paletteFollowsAppearance() {
    const QPalette light = Appearance::lightPalette();
    const QPalette dark = Appearance::darkPalette();
    QVERIFY(!Appearance::isDark(light));
    QVERIFY(Appearance::isDark(dark));
    // The accent differs between light and dark, while the brand fill ignores the palette and
    // equals the light accent.
    QVERIFY(sameColour(pdfAccent(light), srgb(0.02f, 0.36f, 0.73f)));
    QVERIFY(sameColour(pdfAccent(dark), srgb(0.43f, 0.74f, 1.0f)));
    QVERIFY(sameColour(pdfBrandFill(), srgb(0.02f, 0.36f, 0.73f)));
    // The separator follows the appearance: dark lines on light windows and light lines on dark ones.
    QVERIFY(pdfPanelBorder(light).lightnessF() < 0.5);
    QVERIFY(pdfPanelBorder(dark).lightnessF() > 0.5);

    // A widget resolves the accent from its palette when it paints: a palette switch changes the hover fill.
    PDFToolbarButton button("上一页", QStringLiteral("chevron.left"), std::nullopt, "上一页（Alt+[）",
                            "pdf-previous-page", false, [] {});
    button.setPalette(light);
    // The arguments are prominent false, enabled true and hovered true: a plain hovered button
    // fills with the palette's accent at 10 %.
    QVERIFY(sameColour(button.buttonBackground(false, true, true, button.palette()),
                       pdfWithOpacity(srgb(0.02f, 0.36f, 0.73f), 0.10)));
    button.setPalette(dark);
    QVERIFY(sameColour(button.buttonBackground(false, true, true, button.palette()),
                       pdfWithOpacity(srgb(0.43f, 0.74f, 1.0f), 0.10)));
}

void TestToolbarControls::buttonColourTables_data() {
    QTest::addColumn<bool>("prominent");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("stroke");

    // Expected colours come from the same helpers the button uses, so exact rgba matches are
    // possible.
    const QColor brand = pdfBrandFill();
    const QColor accent = pdfAccent(Appearance::lightPalette());
    const QColor clear = Qt::transparent;
    const QColor whiteStroke = pdfWithOpacity(Qt::white, 0.16);
    // The disabled rows are made for both hover values, since hovering must not change a disabled
    // face: four rows from one loop.
    for (bool hovered : {false, true}) {
        // Disabled prominent: brand fill at half opacity, with the same faint white stroke as when
        // enabled.
        QTest::addRow("prominent disabled hovered=%d", hovered)
            << true << false << hovered << pdfWithOpacity(brand, 0.5) << whiteStroke;
        QTest::addRow("plain disabled hovered=%d", hovered) << false << false << hovered << clear << clear;
    }
    QTest::newRow("prominent enabled") << true << true << false << brand << whiteStroke;
    // Hover changes the prominent fill to 88 % brand and keeps its stroke.
    QTest::newRow("prominent enabled hovered")
        << true << true << true << pdfWithOpacity(brand, 0.88) << whiteStroke;
    QTest::newRow("plain enabled") << false << true << false << clear << clear;
    // Only the plain hovered state has a visible stroke: accent at 18 %, over a 10 % accent fill.
    QTest::newRow("plain enabled hovered")
        << false << true << true << pdfWithOpacity(accent, 0.10) << pdfWithOpacity(accent, 0.18);
}

void TestToolbarControls::buttonColourTables() {
    QFETCH(bool, prominent);
    QFETCH(bool, enabled);
    QFETCH(bool, hovered);
    QFETCH(QColor, background);
    QFETCH(QColor, stroke);
    const QPalette light = Appearance::lightPalette();
    // The static form takes each state and the palette as arguments, so no widget is needed.
    QCOMPARE(PDFToolbarButton::buttonBackground(prominent, enabled, hovered, light).rgba(),
             background.rgba());
    QCOMPARE(PDFToolbarButton::buttonStroke(prominent, enabled, hovered, light).rgba(), stroke.rgba());
}

void TestToolbarControls::hoverAndEnabledStates() {
    QWidget scope;
    scope.setPalette(Appearance::lightPalette());
    auto* plain = new PDFToolbarButton(
        "放大", QStringLiteral("plus.magnifyingglass"), std::nullopt, "放大（Alt+=）", "pdf-zoom-in", false,
        [] {}, &scope);
    auto* prominent = new PDFToolbarButton(
        "投影模式", QStringLiteral("rectangle.on.rectangle"), QStringLiteral("投影"),
        "全屏铺满并隐藏分页（Alt+F）", "pdf-presentation", true, [] {}, &scope);
    plain->move(0, 0);
    prominent->move(60, 0);
    scope.resize(200, 40);
    scope.show();
    QVERIFY(QTest::qWaitForWindowExposed(&scope));

    // The pointer may start over a button on the offscreen platform; start from "not hovered".
    QEvent leave(QEvent::Leave);
    // The Leave event is sent first so the enter check below starts from not hovered.
    QApplication::sendEvent(plain, &leave);
    QVERIFY(!plain->isHovered());
    // Local, scene and global positions are all (5, 5), inside the button.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(plain, &enter);
    QVERIFY(plain->isHovered());
    // With no arguments the button uses its own state and the palette it inherits from scope.
    QCOMPARE(plain->buttonBackground().rgba(), pdfWithOpacity(pdfAccent(scope.palette()), 0.10).rgba());
    QCOMPARE(plain->buttonStroke().rgba(), pdfWithOpacity(pdfAccent(scope.palette()), 0.18).rgba());
    QApplication::sendEvent(plain, &leave);
    QVERIFY(!plain->isHovered());
    // After Leave the plain face is fully transparent again.
    QCOMPARE(plain->buttonBackground().alpha(), 0);

    QApplication::sendEvent(prominent, &enter);
    // A hovered prominent button fills with brand at 88 %.
    QCOMPARE(prominent->buttonBackground().rgba(), pdfWithOpacity(pdfBrandFill(), 0.88).rgba());

    // A disabled scope disables the buttons inside: no hover highlight, dimmed face, clicks ignored.
    int clicks = 0;
    auto* counted = new PDFToolbarButton(
        "缩小", QStringLiteral("minus.magnifyingglass"), std::nullopt, "缩小（Alt+−）", "pdf-zoom-out", false,
        [&clicks] { ++clicks; }, &scope);
    counted->move(140, 0);
    // A child added after its parent is shown stays hidden until it is shown itself.
    counted->show();
    QTest::mouseClick(counted, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // Disabling the parent disables each child, which the next line checks on counted.
    scope.setEnabled(false);
    QVERIFY(!counted->isEnabled());
    QApplication::sendEvent(counted, &enter);
    QCOMPARE(counted->buttonBackground().alpha(), 0);
    QCOMPARE(counted->buttonStroke().alpha(), 0);
    QTest::mouseClick(counted, Qt::LeftButton);
    QCOMPARE(clicks, 1);
    // prominent still had the Enter event from above, yet disabled it shows the 50 % brand fill
    // whatever the hover.
    QCOMPARE(prominent->buttonBackground().rgba(), pdfWithOpacity(pdfBrandFill(), 0.5).rgba());

    // The disabled prominent face is drawn at 38 % of 50 % brand fill.
    const QImage face = grab(*prominent);
    // x = 3 on the middle row lies inside the face and clear of the label; the expected alpha is
    // 0.38 × 0.5 = 0.19, and ±0.03 allows for rounding.
    const QColor centre = face.pixelColor(3, face.height() / 2);
    QVERIFY2(qAbs(centre.alphaF() - 0.38 * 0.5) < 0.03, qPrintable(QString::number(centre.alphaF())));
}

void TestToolbarControls::faceMetricsDependOnLabel() {
    PDFToolbarButton labelled("打开 PDF", QStringLiteral("folder"), QStringLiteral("打开"), "打开 PDF（Ctrl+O）",
                              "pdf-open", false, [] {});
    PDFToolbarButton iconOnly("上一页", QStringLiteral("chevron.left"), std::nullopt, "上一页（Alt+[）",
                              "pdf-previous-page", false, [] {});
    PDFToolbarButton empty("空", std::nullopt, std::nullopt, "", "pdf-empty", false, [] {});
    // A labelled face uses DemiBold and padding 9; an icon-only face uses Medium and padding 7;
    // both are 28 high.
    QCOMPARE(labelled.faceFont().weight(), QFont::DemiBold);
    QCOMPARE(labelled.horizontalPadding(), 9);
    QCOMPARE(iconOnly.faceFont().weight(), QFont::Medium);
    QCOMPARE(iconOnly.horizontalPadding(), 7);
    QCOMPARE(labelled.sizeHint().height(), 28);
    QCOMPARE(iconOnly.sizeHint().height(), 28);
    QVERIFY(labelled.sizeHint().width() > iconOnly.sizeHint().width());
    // With neither symbol nor label the size hint is still 14 wide.
    QCOMPARE(empty.sizeHint().width(), 14);
}

void TestToolbarControls::buttonAttributesAndAction() {
    int runs = 0;
    PDFToolbarButton button("下一页", QStringLiteral("chevron.right"), std::nullopt, "下一页（Alt+]）",
                            "pdf-next-page", false, [&runs] { ++runs; });
    QCOMPARE(button.objectName(), QStringLiteral("pdf-next-page"));
    QCOMPARE(button.accessibleName(), QStringLiteral("下一页"));
    QCOMPARE(button.toolTip(), QStringLiteral("下一页（Alt+]）"));
    // The title serves only as the accessible name; the button's text stays empty.
    QVERIFY(button.text().isEmpty()); // the title is never drawn
    // setHelpText replaces the tool tip at once, which is how shortcut changes reach the toolbar.
    button.setHelpText("下一页（未设置）");
    QCOMPARE(button.toolTip(), QStringLiteral("下一页（未设置）"));
    button.click();
    QCOMPARE(runs, 1);
}

void TestToolbarControls::readerMarkStaysSquare_data() {
    // Each row gives the area, where the square should start and its side.
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<qreal>("side");
    // For 200 by 100 the side is the shorter edge, 100, and the square is centred horizontally: x
    // = (200 − 100) / 2 = 50.
    QTest::newRow("wide") << QSizeF(200, 100) << QPointF(50, 0) << 100.0;
    QTest::newRow("tall") << QSizeF(100, 200) << QPointF(0, 50) << 100.0;
    QTest::newRow("square") << QSizeF(50, 50) << QPointF(0, 0) << 50.0;
}

void TestToolbarControls::readerMarkStaysSquare() {
    QFETCH(QSizeF, area);
    QFETCH(QPointF, origin);
    QFETCH(qreal, side);
    // designTransform maps the 100-unit design square onto the centred square: (0, 0) to origin
    // and (100, 100) to origin plus side.
    const QTransform t = PDFReaderMark::designTransform(area);
    QCOMPARE(t.map(QPointF(0, 0)), origin);
    QCOMPARE(t.map(QPointF(100, 100)), origin + QPointF(side, side));

    // Drawn into the area, the tile covers exactly the centred square.
    QImage image(area.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PDFReaderMark::paint(p, QRectF(QPointF(0, 0), area));
    p.end();
    const QPointF centre = origin + QPointF(side / 2, side / 2);
    // The centre of the square is fully opaque.
    QVERIFY(image.pixelColor(centre.toPoint()).alpha() == 255);
    // Outside pixels are checked only on the axis with a margin: 2 before the start and 1 past the
    // end, which for the wide row are x = 48 and x = 151.
    if (origin.x() > 0) {
        QCOMPARE(image.pixelColor(int(origin.x()) - 2, int(centre.y())).alpha(), 0);
        QCOMPARE(image.pixelColor(int(origin.x() + side) + 1, int(centre.y())).alpha(), 0);
    }
    if (origin.y() > 0) {
        QCOMPARE(image.pixelColor(int(centre.x()), int(origin.y()) - 2).alpha(), 0);
        QCOMPARE(image.pixelColor(int(centre.x()), int(origin.y() + side) + 1).alpha(), 0);
    }

    PDFReaderMark mark;
    QVERIFY(mark.hasHeightForWidth());
    // heightForWidth returns the width, so layouts keep the mark square.
    QCOMPARE(mark.heightForWidth(73), 73);
    // Decoration only: hidden from assistive technology.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&mark);
    QVERIFY(iface);
    QVERIFY(iface->state().invisible);
    QVERIFY(iface->text(QAccessible::Name).isEmpty());
}

void TestToolbarControls::readerMarkDrawsItsShapes() {
    // A 100 by 100 area at the origin makes design units equal pixels, so the sample points below
    // are design coordinates.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    PDFReaderMark::paint(p, QRectF(0, 0, 100, 100));
    p.end();
    // Compares RGB only, with ±2 per channel for antialiasing and rounding.
    auto near = [](const QColor& a, const QColor& b) {
        return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
               qAbs(a.blue() - b.blue()) <= 2;
    };
    QVERIFY(near(image.pixelColor(10, 50), srgb(0.91f, 0.95f, 1.0f)));  // tile
    QVERIFY(near(image.pixelColor(40, 30), srgb(0.02f, 0.40f, 0.86f))); // sheet
    QVERIFY(near(image.pixelColor(68, 36), srgb(0.46f, 0.72f, 1.0f)));  // folded corner
    QVERIFY(near(image.pixelColor(50, 52), Qt::white));                 // first text line
    QVERIFY(near(image.pixelColor(45, 63), Qt::white));                 // second text line
    // Past the end of the shorter second line, the same row shows the sheet colour.
    QVERIFY(near(image.pixelColor(60, 63), srgb(0.02f, 0.40f, 0.86f))); // the second line is shorter
    QCOMPARE(image.pixelColor(1, 1).alpha(), 0);                        // rounded corner
}

void TestToolbarControls::groupLaysOutItsContent() {
    // Buttons are created with no parent and an empty action; the group takes them as its content.
    auto* a = new PDFToolbarButton("缩小", QStringLiteral("minus.magnifyingglass"), std::nullopt, "", "a",
                                   false, {});
    auto* b = new PDFToolbarButton("放大", QStringLiteral("plus.magnifyingglass"), std::nullopt, "", "b",
                                   false, {});
    PDFToolbarGroup group({a, b});
    group.show();
    QVERIFY(QTest::qWaitForWindowExposed(&group));
    QCOMPARE(group.content(), (QList<QWidget*>{a, b}));
    // panelRect is a QRectF, so the gaps below are measured from fractional edges.
    const QRectF panel = group.panelRect();
    // 3 points of padding on all sides and 1 point between the controls.
    QCOMPARE(a->geometry().left() - panel.left(), 3.0);
    QCOMPARE(a->geometry().top() - panel.top(), 3.0);
    // QRect::right() is left + width − 1, so adding 1 gives the outer edge before measuring the
    // 1-point gap.
    QCOMPARE(b->geometry().left() - (a->geometry().right() + 1), 1);
    // The same +1 turns bottom() into the outer edge for the 3-point bottom padding.
    QCOMPARE(panel.bottom() - (b->geometry().bottom() + 1), 3.0);
}

void TestToolbarControls::everySymbolResolvesToAnIcon() {
    const QStringList names = pdfKnownSymbolNames();
    QVERIFY(names.contains("folder"));
    QVERIFY(names.contains("exclamationmark.triangle.fill"));
    for (const QString& name : names) {
        // Every known name must map to a resource that exists.
        const QString path = pdfSymbolResourcePath(name);
        QVERIFY2(QFile::exists(path), qPrintable(name));
        // The size is in logical pixels and 2.0 is the device pixel ratio, so the image is 32 by
        // 32.
        const QImage image = pdfSymbolImage(name, QSize(16, 16), Qt::black, 2.0);
        QVERIFY2(!image.isNull(), qPrintable(name));
        QCOMPARE(image.size(), QSize(32, 32));
    }
    // An unknown name gives an empty path instead of a fallback.
    QVERIFY(pdfSymbolResourcePath("no.such.symbol").isEmpty());
    // The license file is built into the resources along with the icons.
    QVERIFY(QFile::exists(":/icons/LICENSE"));
}

void TestToolbarControls::symbolsAreTinted() {
    const QColor orange(255, 149, 0);
    const QImage image = pdfSymbolImage("exclamationmark.triangle.fill", QSize(24, 24), orange);
    int painted = 0;
    // Each fully opaque pixel must be exactly orange; edge pixels with partial alpha are skipped,
    // since their colour passes through premultiplication.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++painted;
                QCOMPARE(c.rgb(), orange.rgb());
            }
        }
    }
    // Requiring over 20 opaque pixels keeps the loop from passing on a blank image.
    QVERIFY(painted > 20);
    // The filled warning sign: solid triangle with the exclamation mark cut out.
    const QImage big = pdfSymbolImage("exclamationmark.triangle.fill", QSize(48, 48), orange);
    QCOMPARE(big.pixelColor(15, 36).rgba(), orange.rgba()); // inside the triangle, beside the mark
    QCOMPARE(big.pixelColor(24, 20).alpha(), 0);            // the exclamation bar
    QCOMPARE(big.pixelColor(24, 34).alpha(), 0);            // its dot
    // When the variable is set, the 48-pixel sign is saved to the path it holds.
    if (!qEnvironmentVariableIsEmpty("FOLVIX_SYMBOL_PNG"))
        big.save(qEnvironmentVariable("FOLVIX_SYMBOL_PNG"));
}

void TestToolbarControls::toolbarStripPaints_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestToolbarControls::toolbarStripPaints() {
    QFETCH(bool, dark);
    QWidget strip;
    // Auto-fill paints the palette's window colour behind the controls, so the grab shows the
    // strip as it looks in the chosen appearance.
    strip.setPalette(dark ? Appearance::darkPalette() : Appearance::lightPalette());
    strip.setAutoFillBackground(true);
    auto* row = new QHBoxLayout(&strip);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto* open = new PDFToolbarButton("打开 PDF", QStringLiteral("folder"), QStringLiteral("打开"),
                                      "打开 PDF（Ctrl+O）", "pdf-open", false, {});
    auto* previous = new PDFToolbarButton("上一页", QStringLiteral("chevron.left"), std::nullopt, "",
                                          "pdf-previous-page", false, {});
    auto* next = new PDFToolbarButton("下一页", QStringLiteral("chevron.right"), std::nullopt, "",
                                      "pdf-next-page", false, {});
    auto* fit = new PDFToolbarButton("适合页面", QStringLiteral("rectangle.inset.filled"), std::nullopt, "",
                                     "pdf-fit-page", false, {});
    // The actual-size button has a label and no symbol.
    auto* actual = new PDFToolbarButton("100% 实际大小", std::nullopt, QStringLiteral("1:1"), "",
                                        "pdf-actual-size", false, {});
    auto* rotate = new PDFToolbarButton("向左旋转 90°", QStringLiteral("rotate.left"), std::nullopt, "",
                                        "pdf-rotate-left", false, {});
    auto* presentation = new PDFToolbarButton("投影模式", QStringLiteral("rectangle.on.rectangle"),
                                              QStringLiteral("投影"), "", "pdf-presentation", true, {});
    // previous is disabled so the grab also shows a disabled face.
    previous->setEnabled(false);
    row->addWidget(new PDFToolbarGroup({open}));
    row->addWidget(new PDFToolbarGroup({previous, next}));
    row->addWidget(new PDFToolbarGroup({fit, actual}));
    row->addWidget(new PDFToolbarGroup({rotate}));
    row->addWidget(presentation);
    // The stretch keeps the controls at their natural width, packed to the left.
    row->addStretch(1);
    strip.resize(520, 58);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // next is put into hover before the grab so the image shows a hovered face.
    QApplication::sendEvent(next, &enter);
    const QImage image = strip.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("FOLVIX_TOOLBAR_PNG"))
        image.save(qEnvironmentVariable("FOLVIX_TOOLBAR_PNG").arg(dark ? "dark" : "light"));
    // The prominent button shows the brand fill in both appearances.
    const QPoint inside = presentation->geometry().center() + QPoint(0, 9);
    const QColor fill = image.pixelColor(inside);
    // Only blue is compared, with a tolerance of 12, since blue is the brand fill's strongest
    // channel in both appearances.
    QVERIFY2(qAbs(fill.blue() - pdfBrandFill().blue()) < 12, qPrintable(fill.name()));
    // Every control sits inside the 58-point strip.
    for (PDFToolbarButton* w : {open, previous, next, fit, actual, rotate, presentation})
        QVERIFY(w->height() == 28);
}

QTEST_MAIN(TestToolbarControls)
#include "tst_toolbar_controls.moc"
