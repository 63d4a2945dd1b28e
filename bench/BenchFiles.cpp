/*
 * Generates the benchmark's input PDFs with RawPdfWriter: a dense single-sheet drawing, optionally
 * as an edited revision, and multi-page text files. Each writer reserves the catalog and page-tree
 * object numbers first, adds fonts, content streams and pages, then fills the reserved objects and
 * saves. The drawing's content comes from a fixed-seed generator, so repeated runs and the two
 * revisions share every coordinate except the three edits. generateFiles names all six files in a
 * folder and writes only those that do not exist yet, logging the time and size of each.
 */
#include "BenchFiles.h"

#include "PdfFixtures.h"
#include "RawPdfWriter.h"

#include <QDir>
#include <QFileInfo>

namespace bench {
namespace {

// A small deterministic generator, so every run draws the same sheet.
struct Lcg {
    quint32 state = 20260101u;
    // Unsigned arithmetic wraps modulo 2^32, so the sequence depends only on the seed.
    quint32 next() { return state = state * 1664525u + 1013904223u; }
    // The top 24 bits of the state divided by 2^24 give a fraction in [0, 1). A shifted value of
    // 2^23 yields the midpoint of lo and hi, and hi itself is never reached.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 8) / double(1u << 24); }
};

// Fixed two decimals keep the content stream compact and deterministic, e.g. 3330 becomes
// "3330.00".
QByteArray num(double v) {
    return QByteArray::number(v, 'f', 2);
}

// Each UTF-16 unit becomes four hex digits in a PDF hex string, matching the two-byte codes of the
// UCS-2 encoding the CJK font uses; a space becomes 0020.
QByteArray utf16Hex(const QString& text) {
    QByteArray hex;
    for (QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
    return '<' + hex + '>';
}

const QStringList kChineseWords{QStringLiteral("结构柱"), QStringLiteral("剪力墙"), QStringLiteral("楼梯间"),
                                QStringLiteral("消防栓"), QStringLiteral("给水管"), QStringLiteral("排风口"),
                                QStringLiteral("配电箱"), QStringLiteral("防火门"), QStringLiteral("标高"),
                                QStringLiteral("轴线"),   QStringLiteral("详图"),   QStringLiteral("说明")};

} // namespace

bool writeDenseDrawing(const QString& path, int segments, int labels, int arcs, bool threeEdits) {
    const double width = 3370, height = 2384;
    RawPdfWriter pdf;
    // Reserved first so the page can name its parent; both are filled in once the page's own
    // number is known.
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int latin = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // A CJK font the way many Chinese CAD exports name it: not embedded,
    // Adobe-GB1 with UCS-2 codes; the engine substitutes its own CJK font.
    const int cjk = pdf.addObject("<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding "
                                  "/UniGB-UCS2-H /DescendantFonts [ << /Type "
                                  "/Font /Subtype /CIDFontType0 /BaseFont /STSong-Light /CIDSystemInfo << "
                                  "/Registry (Adobe) /Ordering (GB1) "
                                  "/Supplement 2 >> /FontDescriptor << /Type /FontDescriptor /FontName "
                                  "/STSong-Light /Flags 6 /FontBBox [-25 "
                                  "-254 1000 880] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 880 "
                                  "/StemV 93 >> /DW 1000 >> ] >>");

    Lcg random;
    QByteArray content;
    // A rough per-item byte estimate, to avoid repeated regrowth of a content stream that runs to
    // many megabytes.
    content.reserve(qsizetype(segments) * 16 + qsizetype(labels) * 80 + qsizetype(arcs) * 200);
    // Title block frame and grid.
    content += "0 0 0 RG 2 w 20 20 " + num(width - 40) + ' ' + num(height - 40) + " re S\n0.6 w\n";
    constexpr int kPerPolyline = 25;
    const QByteArray colours[] = {"0 0 0 RG", "0.8 0 0 RG", "0 0 0.7 RG", "0 0.5 0 RG", "0.5 0.5 0.5 RG"};
    int drawn = 0;
    int polyline = 0;
    while (drawn < segments) {
        // Colour and line width change every 200 polylines: polyline 600 is group 3, giving the
        // fourth colour and width 0.2 + 0.2 × 3 = 0.8.
        if (polyline % 200 == 0) {
            content += colours[(polyline / 200) % 5] + ' ' + num(0.2 + 0.2 * ((polyline / 200) % 4)) + " w\n";
        }
        double x = random.uniform(40, width - 40), y = random.uniform(40, height - 40);
        // The edited revision leaves one polyline out (the random sequence
        // runs on as before, so everything else stays where it was).
        const bool deleted = threeEdits && polyline == 5000;
        // The deleted polyline is written into a throwaway buffer rather than skipped. It still
        // draws its random numbers, so every later item lands where it does in the unedited sheet.
        QByteArray skipped;
        QByteArray& target = deleted ? skipped : content;
        target += num(x) + ' ' + num(y) + " m";
        // The last polyline takes only what remains, so exactly `segments` segments are drawn:
        // 300,010 gives a last polyline of 10.
        const int n = std::min(kPerPolyline, segments - drawn);
        for (int i = 0; i < n; ++i) {
            // Mostly orthogonal short runs, like walls, pipes and hatching.
            const double step = random.uniform(2, 40);
            // Each step moves along one axis only, clamped to stay 30 pt inside the sheet edge.
            switch (random.next() % 4) {
            case 0:
                x = std::min(width - 30, x + step);
                break;
            case 1:
                x = std::max(30.0, x - step);
                break;
            case 2:
                y = std::min(height - 30, y + step);
                break;
            default:
                y = std::max(30.0, y - step);
                break;
            }
            target += ' ' + num(x) + ' ' + num(y) + " l";
        }
        target += " S\n";
        drawn += n;
        ++polyline;
    }
    // Circles and quarter arcs: columns, bolts, door swings. A quarter circle
    // of radius r about (cx, cy) is one Bézier curve with handles k·r long.
    constexpr double k = 0.5523;
    for (int i = 0; i < arcs; ++i) {
        if (i % 500 == 0)
            content += colours[(i / 500) % 5] + ' ' + num(0.2 + 0.2 * ((i / 500) % 3)) + " w\n";
        const double cx = random.uniform(60, width - 60), cy = random.uniform(60, height - 60);
        const double r = random.uniform(1.5, 25);
        // One arc in three is a single quarter; the rest are full circles of four quarters.
        const int quarters = random.next() % 3 == 0 ? 1 : 4;
        // Curves start at the rightmost point and run anticlockwise. Each row of points holds the
        // two handles and the end point of one quarter.
        content += num(cx + r) + ' ' + num(cy) + " m";
        const double points[4][6] = {{cx + r, cy + k * r, cx + k * r, cy + r, cx, cy + r},
                                     {cx - k * r, cy + r, cx - r, cy + k * r, cx - r, cy},
                                     {cx - r, cy - k * r, cx - k * r, cy - r, cx, cy - r},
                                     {cx + k * r, cy - r, cx + r, cy - k * r, cx + r, cy}};
        for (int q = 0; q < quarters; ++q) {
            for (double v : points[q])
                content += ' ' + num(v);
            content += " c";
        }
        // Only full circles are closed with h before stroking.
        content += quarters == 4 ? " h S\n" : " S\n";
    }
    content += "0 0 0 rg\n";
    for (int i = 0; i < labels; ++i) {
        // x stops 120 pt short of the right edge, leaving room for the label text.
        const double x = random.uniform(40, width - 120), y = random.uniform(40, height - 40);
        const double size = 4 + (random.next() % 5);
        // In the revision only label 4000 changes its prefix. The random draws are unchanged, so
        // its position and number stay the same.
        content += "BT /F1 " + num(size) + " Tf " + num(x) + ' ' + num(y) + " Td (" +
                   (threeEdits && i == 4000 ? "B-" : "A-") +
                   QByteArray::number(i % 997) + '.' + QByteArray::number(random.next() % 100) + ") Tj";
        // Even-numbered labels add a Chinese word in the F2 CJK font after a space, cycling
        // through the list by index.
        if (i % 2 == 0)
            content += " /F2 " + num(size) + " Tf " +
                       utf16Hex(' ' + kChineseWords[i % kChineseWords.size()]) + " Tj";
        content += " ET\n";
    }
    // The third edit: a note near the bottom right that exists only in the revision.
    if (threeEdits)
        content += "BT /F1 9 Tf 2900 120 Td (REV D: GRID C MOVED) Tj ET\n";
    const int stream = pdf.addStream(content);
    const int page = pdf.addObject(
        "<< /Type /Page /Parent " + QByteArray::number(pagesNode) + " 0 R /MediaBox [0 0 " + num(width) +
        ' ' + num(height) + "] /Contents " + QByteArray::number(stream) + " 0 R /Resources << /Font << /F1 " +
        QByteArray::number(latin) + " 0 R /F2 " + QByteArray::number(cjk) + " 0 R >> >> >>");
    pdf.setObject(pagesNode, "<< /Type /Pages /Kids [" + QByteArray::number(page) + " 0 R] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

bool writeTextPages(const QString& path, int pages) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    QByteArray kids;
    kids.reserve(pages * 10);
    // Each page gets its own content stream of 40 lines, each moved down by the 12 pt leading
    // through the ' operator. The page's object number is appended to the Kids list.
    for (int p = 0; p < pages; ++p) {
        QByteArray content = "BT /F1 10 Tf 50 800 Td 12 TL\n";
        for (int line = 0; line < 40; ++line)
            content += "(Sheet " + QByteArray::number(p + 1) + " line " + QByteArray::number(line + 1) +
                       ": general notes, dimensions in millimetres, see detail) '\n";
        content += "ET\n";
        const int stream = pdf.addStream(content);
        kids += QByteArray::number(pdf.addObject(
                    "<< /Type /Page /Parent " + QByteArray::number(pagesNode) +
                    " 0 R /MediaBox [0 0 595 842] /Contents " + QByteArray::number(stream) +
                    " 0 R /Resources << /Font << /F1 " + QByteArray::number(font) + " 0 R >> >> >>")) +
                " 0 R ";
    }
    pdf.setObject(pagesNode,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

bool generateFiles(const QString& folder, BenchFiles* files, QTextStream& log) {
    QDir().mkpath(folder);
    files->denseA0 = QDir(folder).filePath(QStringLiteral("dense-a0.pdf"));
    files->manyPages = QDir(folder).filePath(QStringLiteral("pages-20000.pdf"));
    files->textPages = QDir(folder).filePath(QStringLiteral("text-6000.pdf"));
    files->heavyA0 = QDir(folder).filePath(QStringLiteral("heavy-a0.pdf"));
    files->manyTextPages = QDir(folder).filePath(QStringLiteral("text-20000.pdf"));
    files->denseA0Edited = QDir(folder).filePath(QStringLiteral("dense-a0-three-edits.pdf"));
    // An existing file counts as done without being read or rewritten. Otherwise the writer is
    // timed and the result is logged with the file size in MiB.
    const auto make = [&](const QString& path, const std::function<bool()>& write) {
        if (QFileInfo::exists(path))
            return true;
        log << "generating " << path << " ... ";
        log.flush();
        bool ok = false;
        const double ms = timeMs([&] { ok = write(); });
        log << (ok ? QStringLiteral("%1 ms, %2 MiB")
                         .arg(ms, 0, 'f', 0)
                         .arg(QFileInfo(path).size() / 1048576.0, 0, 'f', 1)
                   : QStringLiteral("FAILED"))
            << '\n';
        log.flush();
        return ok;
    };
    // && stops at the first file that fails, leaving later files unwritten, though every path in
    // `files` is already set.
    return make(files->denseA0, [&] { return writeDenseDrawing(files->denseA0); }) &&
           make(files->manyPages, [&] { return PdfFixtures::writeManyPages(files->manyPages, 20000); }) &&
           make(files->textPages, [&] { return writeTextPages(files->textPages); }) &&
           make(files->heavyA0, [&] { return writeDenseDrawing(files->heavyA0, 900000, 8000, 60000); }) &&
           make(files->manyTextPages, [&] { return writeTextPages(files->manyTextPages, 20000); }) &&
           make(files->denseA0Edited,
                [&] { return writeDenseDrawing(files->denseA0Edited, 300000, 8000, 0, true); });
}

} // namespace bench
