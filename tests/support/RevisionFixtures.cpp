#include "RevisionFixtures.h"

#include "RawPdfWriter.h"

namespace RevisionFixtures {
namespace {

using RawPdfSyntax::ref;

QByteArray n(double v) {
    return QByteArray::number(v, 'f', 3);
}

constexpr double kHeight = 2384; // the A0 drawing's height in PDF user space (y up)

// Page-space rectangles of the drawing (y down) from user-space values (y up).
QRectF userRect(double x, double y, double w, double h) {
    return QRectF(x, kHeight - y - h, w, h);
}

QByteArray text(double x, double y, double size, const QByteArray& s) {
    return "BT /F1 " + n(size) + " Tf " + n(x) + ' ' + n(y) + " Td (" + s + ") Tj ET\n";
}

QByteArray drawing(const Sheet& sheet) {
    QByteArray c;
    c += "0 0 0 RG 0 0 0 rg 2 w 40 40 3290 2304 re S\n";
    c += "1 w 2700 40 630 200 re S 2700 140 m 3330 140 l S\n";
    c += text(2720, 180, 24, "FLOOR PLAN LEVEL 2");
    c += text(2720, 80, 16, "SHEET A-101 REV C");
    // Walls: a few long lines and a room grid.
    c += "0.7 w\n";
    for (int i = 0; i < 6; ++i) {
        const double x = 300 + i * 450;
        c += n(x) + " 300 m " + n(x) + " 2100 l S\n";
    }
    for (int j = 0; j < 4; ++j) {
        const double y = 300 + j * 600;
        c += "300 " + n(y) + " m 2550 " + n(y) + " l S\n";
    }
    // A hatched stair and some labels that stay.
    for (int k = 0; k < 20; ++k)
        c += n(2600 + k * 10) + " 1500 m " + n(2600 + k * 10) + " 1700 l S\n";
    c += text(420, 2000, 14, "ROOM 201");
    c += text(870, 2000, 14, "ROOM 202");
    c += text(1320, 2000, 14, "CORRIDOR");
    c += text(2620, 1730, 12, "STAIR 2");
    // The edits.
    c += "0.5 w\n";
    if (sheet.doorAgainstWall) // along the wall line x = 1200, moved along it
        c += "1200 " + n(sheet.doorMoved ? 1210 : 1200) + " " + n(sheet.doorWidth) + " 40 re S\n";
    else
        c += n(sheet.doorMoved ? 1010 : 1000) + " 1200 " + n(sheet.doorWidth) + " 40 re S\n";
    if (!sheet.lineDeleted)
        c += "2000 600 m 2400 600 l S\n";
    c += "1500 1780 m 1560 1780 l S\n"; // the dimension line itself stays
    const QByteArray dimension = text(1505, 1790, 12, sheet.dimensionChanged ? "3650" : "3600");
    c += sheet.dimensionInvisible ? "q 3 Tr " + dimension + "Q\n" : dimension;
    if (sheet.noteAdded)
        c += text(600, 480, 10, "NOTE: FIRE DOOR");
    return c;
}

} // namespace

bool writeSheet(const QString& path, const Sheet& sheet, int pages) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Page space (y down) shift -> user space (y up): the drawing's top-left
    // corner lands at `shift` from the page's top-left corner.
    const double tx = sheet.shift.x();
    const double ty = sheet.pageSize.height() - sheet.shift.y() - sheet.scale * kHeight;
    const QByteArray scale = QByteArray::number(sheet.scale, 'f', 8);
    const bool turned = sheet.rotate == 90;
    // A portrait page turned by /Rotate 90 shows its user space turned a
    // quarter clockwise: the landscape plot is turned a quarter back.
    const QSizeF box = turned ? sheet.pageSize.transposed() : sheet.pageSize;
    const QByteArray turn = turned ? "0 1 -1 0 " + n(box.width()) + " 0 cm " : QByteArray();
    const QByteArray content =
        "q " + turn + scale + " 0 0 " + scale + ' ' + n(tx) + ' ' + n(ty) + " cm\n" + drawing(sheet) + "Q\n";
    const int stream = pdf.addStream(content);
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += ref(pdf.addObject("<< /Type /Page /Parent " + ref(pagesNode) + " /MediaBox [0 0 " +
                                  n(box.width()) + ' ' + n(box.height()) + "] /Contents " + ref(stream) +
                                  (turned ? " /Rotate 90" : "") + " /Resources << /Font << /F1 " + ref(font) +
                                  " >> >> >>")) +
                ' ';
    pdf.setObject(pagesNode,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pagesNode) + " >>");
    return pdf.save(path, catalog);
}

QRectF doorArea(double doorWidth, bool againstWall) {
    return againstWall ? userRect(1200, 1200, doorWidth, 50) : userRect(1000, 1200, doorWidth + 10, 40);
}
QRectF deletedLineArea() {
    return userRect(2000, 600, 400, 0).adjusted(0, -1, 0, 1);
}
QRectF dimensionArea() {
    return userRect(1505, 1787, 30, 12);
}
QRectF noteArea() {
    return userRect(600, 477, 90, 11);
}

} // namespace RevisionFixtures
