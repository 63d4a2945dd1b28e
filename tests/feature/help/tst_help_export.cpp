/*
 * Tests the help-card export path, where PDFViewerShortcutHelpRenderer turns a shortcut
 * configuration into a PNG and writes it through a Pasteboard. The Pasteboard is either the
 * clipboard-backed SystemPasteboard or RecordingPasteboard, which logs each call. The checks cover
 * the image's size and pixel ratio, that the export stays light while the application palette is
 * dark, and that an override changes only that shortcut's row. They also cover the clear, declare,
 * set order and the false result when the data is refused. Decoded PNGs are compared against
 * freshly rendered images whose pixel ratio is reset to 1.
 */
#include "feature/help/PDFViewerShortcutHelpCard.h"
#include "feature/help/PDFViewerShortcutHelpRenderer.h"
#include "platform/Appearance.h"
#include "platform/Pasteboard.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QtTest>

namespace {

// Records what the renderer does to the pasteboard; may refuse the data.
class RecordingPasteboard : public Pasteboard {
public:
    // When true, setData still logs the call but stores nothing and returns false.
    bool refuse = false;
    // Calls in the order they arrived, compared against "clear", "declare", "set".
    QStringList calls;
    QStringList declared;
    QByteArray data;
    QString type;
    // Dropping data and type here means a later refused set cannot leave an earlier image in
    // place, which the refusal test relies on.
    void clearContents() override {
        calls << "clear";
        data.clear();
        type.clear();
    }
    void declareTypes(const QStringList& types) override {
        calls << "declare";
        declared = types;
    }
    bool setData(const QByteArray& bytes, const QString& mimeType) override {
        calls << "set";
        if (refuse)
            return false;
        data = bytes;
        type = mimeType;
        return true;
    }
};

// Decodes PNG bytes by reading them from an in-memory buffer; bytes that do not decode give a null
// image.
QImage decodePng(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

// Mean colour of a region of the exported image (pixel coordinates).
QColor meanColour(const QImage& image, const QRect& region) {
    // Channels are summed in 64-bit before dividing. QRect bounds are inclusive, so QRect(4, 4, 8,
    // 8) averages the 64 pixels from (4, 4) to (11, 11). Alpha is ignored.
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    }
    return QColor(int(r / n), int(g / n), int(b / n));
}

} // namespace

class TestHelpExport : public QObject {
    Q_OBJECT
private slots:
    void imageIsTheLightCardAtScaleTwo();
    void darkAppearanceStillExportsTheLightCard();
    void copyPutsOnePngOnTheClipboard();
    void changedShortcutAppearsInTheNextExport();
    void refusedSetReportsFailureAfterClearing();
    void systemPasteboardReportsWhatItOffers();
};

void TestHelpExport::imageIsTheLightCardAtScaleTwo() {
    // The default configuration gives 1440 by 960 pixels at ratio 2, which is a 720 by 480 logical
    // card.
    const auto image = PDFViewerShortcutHelpRenderer::image(PDFViewerShortcutConfiguration());
    QVERIFY(image.has_value());
    QCOMPARE(image->size(), QSize(1440, 960));
    QCOMPARE(image->devicePixelRatio(), 2.0);
    // Light paper in the top-left corner, away from the grid lines.
    const QColor paper = meanColour(*image, QRect(4, 4, 8, 8));
    QVERIFY2(paper.lightnessF() > 0.8, qPrintable(paper.name()));
    // Setting the environment variable saves the image for inspection; the test result does not
    // depend on it.
    if (!qEnvironmentVariableIsEmpty("FOLVIX_HELP_PNG"))
        image->save(qEnvironmentVariable("FOLVIX_HELP_PNG"));
}

void TestHelpExport::darkAppearanceStillExportsTheLightCard() {
    // The palette is saved so that the dark palette set next can be undone at the end.
    const QPalette previous = QApplication::palette();
    QApplication::setPalette(Appearance::darkPalette());
    QVERIFY(Appearance::isDark(QApplication::palette()));

    // On screen the card follows the dark appearance…
    PDFViewerShortcutHelpCard card{PDFViewerShortcutConfiguration()};
    // The on-screen card is rendered at ratio 1, so its corner sample is the 4-by-4 block at (2,
    // 2) rather than the 8-by-8 block taken from the 2x export.
    QImage onScreen(card.size(), QImage::Format_ARGB32_Premultiplied);
    card.render(&onScreen);
    if (!qEnvironmentVariableIsEmpty("FOLVIX_HELP_DARK_PNG"))
        onScreen.save(qEnvironmentVariable("FOLVIX_HELP_DARK_PNG"));
    QVERIFY(meanColour(onScreen, QRect(2, 2, 4, 4)).lightnessF() < 0.4);

    // …while the export is the light card.
    RecordingPasteboard pasteboard;
    // The export is made while the dark palette is still active.
    QVERIFY(PDFViewerShortcutHelpRenderer::copyToPasteboard(PDFViewerShortcutConfiguration(), pasteboard));
    const QImage exported = decodePng(pasteboard.data);
    QVERIFY(meanColour(exported, QRect(4, 4, 8, 8)).lightnessF() > 0.8);
    QApplication::setPalette(previous);
}

void TestHelpExport::copyPutsOnePngOnTheClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Text is placed on the clipboard first, so the later checks (only image/png, no text) show
    // that the copy replaced it.
    clipboard->setText("before");
    SystemPasteboard pasteboard(clipboard);
    QVERIFY(PDFViewerShortcutHelpRenderer::copyToPasteboard(PDFViewerShortcutConfiguration(), pasteboard));
    const QMimeData* mime = clipboard->mimeData();
    QVERIFY(mime);
    QCOMPARE(mime->formats(), QStringList{"image/png"});
    const QImage image = decodePng(mime->data("image/png"));
    QCOMPARE(image.size(), QSize(1440, 960));
    QVERIFY(!mime->hasText());
}

void TestHelpExport::changedShortcutAppearsInTheNextExport() {
    RecordingPasteboard pasteboard;
    QVERIFY(PDFViewerShortcutHelpRenderer::copyToPasteboard(PDFViewerShortcutConfiguration(), pasteboard));
    const QImage before = decodePng(pasteboard.data);

    PDFViewerShortcutConfiguration changed;
    // Only previousPage is overridden; all other shortcuts keep their defaults.
    changed.overrides.insert("previousPage",
                             PDFViewerShortcut(PDFViewerShortcutKey("k"), PDFViewerShortcutModifiers(8 | 4)));
    QVERIFY(PDFViewerShortcutHelpRenderer::copyToPasteboard(changed, pasteboard));
    const QImage after = decodePng(pasteboard.data);

    // The new combination is drawn where the previous-page badge sits, and nowhere else changes.
    PDFViewerShortcutHelpCard card(changed);
    // Takes the first row of the first column, in logical units. Doubling each side gives pixels
    // in the 2x export, and int() drops any fraction.
    const QRectF row = card.shortcutRowRects()[0][0];
    const QRect rowPixels(int(row.left() * 2), int(row.top() * 2), int(row.width() * 2),
                          int(row.height() * 2));
    QVERIFY(before.copy(rowPixels) != after.copy(rowPixels));
    QImage outside = after;
    QImage outsideBefore = before;
    // Blacking out the row in both images and then comparing them shows that no pixel outside the
    // row differs.
    QPainter(&outside).fillRect(rowPixels, Qt::black);
    QPainter(&outsideBefore).fillRect(rowPixels, Qt::black);
    QCOMPARE(outside, outsideBefore);

    // Rendering the changed card again gives exactly that image.
    auto expected = PDFViewerShortcutHelpRenderer::image(changed);
    QVERIFY(expected);
    expected->setDevicePixelRatio(1); // PNG carries no pixel ratio
    // Both sides are converted to ARGB32 so the comparison does not depend on the format each
    // image arrives in.
    QCOMPARE(expected->convertToFormat(QImage::Format_ARGB32), after.convertToFormat(QImage::Format_ARGB32));
}

void TestHelpExport::refusedSetReportsFailureAfterClearing() {
    RecordingPasteboard pasteboard;
    pasteboard.refuse = true;
    QVERIFY(!PDFViewerShortcutHelpRenderer::copyToPasteboard(PDFViewerShortcutConfiguration(), pasteboard));
    // The PNG existed before the pasteboard was touched, in the order clear, declare, set.
    QCOMPARE(pasteboard.calls, (QStringList{"clear", "declare", "set"}));
    QCOMPARE(pasteboard.declared, QStringList{"image/png"});
    // Data is empty because clearContents ran first and the refused set stored nothing.
    QVERIFY(pasteboard.data.isEmpty());
}

void TestHelpExport::systemPasteboardReportsWhatItOffers() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    SystemPasteboard pasteboard(clipboard);
    pasteboard.clearContents();
    // Data of a type that was not declared is refused.
    QVERIFY(!pasteboard.setData("x", "image/png"));
    pasteboard.declareTypes({"image/png"});
    // Once the type is declared, the four bytes are stored and come back unchanged from the
    // clipboard's mime data, although they are not a complete image.
    QVERIFY(pasteboard.setData("\x89PNG", "image/png"));
    QCOMPARE(clipboard->mimeData()->data("image/png"), QByteArray("\x89PNG"));
}

QTEST_MAIN(TestHelpExport)
#include "tst_help_export.moc"
