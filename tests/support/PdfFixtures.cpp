/*
 * Creates PDF test files in three ways. writeDocument paints text pages through QPainter on
 * QPdfWriter, with writeTextPages as a wrapper around it. writeManyPages, writeFlatPageTree and
 * writeZeroPages assemble objects directly with RawPdfWriter, while rotatePages and encrypt hand
 * existing files to the qpdf command-line tool through runQpdf. padToSize, writeGarbage,
 * writeTruncated and writeEmpty produce oversized, non-PDF, cut-off and empty files at the byte
 * level, and each function returns false as soon as a step fails.
 */
#include "PdfFixtures.h"

#include "RawPdfWriter.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace PdfFixtures {

// DejaVu Sans for Latin and digits (Qt writes a complete ToUnicode map for it,
// unlike for the CJK font's digits); Chinese falls back to Noto Sans CJK.
QString fixtureFontFamily() {
    return QStringLiteral("DejaVu Sans");
}

namespace {

// Builds a zero-margin layout in points. For example, 3370 × 2384 is wider than it is tall, so the
// page size becomes 2384 × 3370 with Landscape orientation; ExactMatch keeps the size from being
// snapped to a nearby standard size.
QPageLayout layoutFor(QSizeF size) {
    // QPageSize keeps sizes portrait; landscape sheets are a portrait size
    // turned by the layout's orientation.
    const bool landscape = size.width() > size.height();
    const QSizeF portrait = landscape ? size.transposed() : size;
    return QPageLayout(QPageSize(portrait, QPageSize::Point, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Point);
}

} // namespace

bool writeDocument(const QString& path, const QList<PageSpec>& pages) {
    // An empty list yields no file because there is no first page to lay out.
    if (pages.isEmpty())
        return false;
    QPdfWriter writer(path);
    writer.setResolution(72); // one painter unit = one point
    writer.setCreator(QStringLiteral("folvix tests"));
    // The first page's layout is set before painter.begin, which starts the first page.
    if (!writer.setPageLayout(layoutFor(pages.first().size)))
        return false;
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // The next page's layout is set before newPage so that the new page takes that size.
            writer.setPageLayout(layoutFor(pages[i].size));
            if (!writer.newPage())
                return false;
        }
        for (const TextItem& item : pages[i].items) {
            // The font is built per item because each item has its own point size.
            QFont font(fixtureFontFamily());
            font.setPointSizeF(item.pointSize);
            painter.setFont(font);
            painter.drawText(item.baseline, item.text);
        }
    }
    // end finishes writing the file, and its result is the function's result.
    return painter.end();
}

bool writeTextPages(const QString& path, int count, QSizeF size,
                    const std::function<QString(int)>& textForPage) {
    QList<PageSpec> pages;
    for (int i = 0; i < count; ++i) {
        PageSpec page;
        page.size = size;
        // The default text, used when textForPage is empty, is one-based: i = 0 gives "Page 1".
        page.items.append(TextItem{textForPage ? textForPage(i) : QStringLiteral("Page %1").arg(i + 1)});
        pages.append(page);
    }
    return writeDocument(path, pages);
}

bool writeManyPages(const QString& path, int count, QSizeF size, int rotate) {
    // Every page gets the same size and rotation; capturing by reference holds because the shape
    // function is only called inside the overload during this call.
    return writeManyPages(path, count, [&](int) { return PageShape{size, rotate}; });
}

bool writeManyPages(const QString& path, int count, const std::function<PageShape(int)>& shape) {
    if (count < 0)
        return false;
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pagesNode = pdf.reserve();
    // Every page shares one font and one content stream, so the file grows only by the page
    // objects.
    const int font = pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int content = pdf.addStream("BT /F1 24 Tf 72 72 Td (Page) Tj ET\n0 0 1 RG 36 36 100 50 re S\n");
    const QByteArray rest = " /Contents " + QByteArray::number(content) + " 0 R /Resources << /Font << /F1 " +
                            QByteArray::number(font) + " 0 R >> >>";
    QByteArray kids;
    // A rough estimate of about ten bytes per "N 0 R " entry.
    kids.reserve(count * 10);
    for (int i = 0; i < count; ++i) {
        // shape is called once per page, in page order.
        const PageShape page = shape(i);
        const QByteArray body = "<< /Type /Page /Parent " + QByteArray::number(pagesNode) + " 0 R /MediaBox [0 0 " +
                                QByteArray::number(page.size.width()) + " " +
                                QByteArray::number(page.size.height()) + "]" + rest +
                                (page.rotate ? " /Rotate " + QByteArray::number(page.rotate) : QByteArray()) +
                                " >>";
        kids += QByteArray::number(pdf.addObject(body)) + " 0 R ";
    }
    pdf.setObject(pagesNode,
                  "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesNode) + " 0 R >>");
    return pdf.save(path, catalog);
}

bool writeFlatPageTree(const QString& path, int count, bool cancellingNodes) {
    // Pages 700 and 701 are special-cased below, so counts up to 702 are refused.
    if (count <= 702)
        return false;
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    // The pair node is reserved even without cancellingNodes; in that case it is filled but never
    // listed among the root's kids.
    const int pair = pdf.reserve(); // pages 700 and 701 with cancellingNodes
    const int content = pdf.addStream("0 0 1 RG 36 36 100 50 re S\n");
    const auto ref = [](int number) { return QByteArray::number(number) + " 0 R "; };
    QList<int> pages;
    for (int i = 0; i < count; ++i) {
        // With cancellingNodes, pages 700 and 701 name the pair node as /Parent, and all other
        // pages name the root.
        const int parent = cancellingNodes && (i == 700 || i == 701) ? pair : root;
        pages.append(pdf.addObject("<< /Type /Page /Parent " + ref(parent) + "/MediaBox [0 0 " +
                                   QByteArray::number(300 + i) + " 842] /Contents " + ref(content) + ">>"));
    }
    QByteArray kids;
    for (int i = 0; i < count; ++i) {
        // The empty node goes in before page 500, shifting pages 500–699 one kid to the right.
        // Replacing pages 700 and 701 with the single pair node shifts later pages back, so pages
        // from 702 on are again at their own position and the kid count stays at count.
        if (cancellingNodes && i == 500)
            kids += ref(pdf.addObject("<< /Type /Pages /Parent " + ref(root) + "/Kids [] /Count 0 >>"));
        if (cancellingNodes && i == 701)
            continue;
        kids += ref(cancellingNodes && i == 700 ? pair : pages[i]);
    }
    pdf.setObject(pair, "<< /Type /Pages /Parent " + ref(root) + "/Kids [" + ref(pages[700]) + ref(pages[701]) +
                            "] /Count 2 >>");
    // /Count counts pages rather than kids, so it is count in both modes.
    pdf.setObject(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + ">>");
    return pdf.save(path, catalog);
}

QString qpdfProgram() {
    // Empty when qpdf is not found on the executable search path.
    return QStandardPaths::findExecutable(QStringLiteral("qpdf"));
}

bool runQpdf(const QStringList& arguments) {
    const QString program = qpdfProgram();
    if (program.isEmpty())
        return false;
    QProcess process;
    // ForwardedErrorChannel sends qpdf's stderr to the test's own stderr, while its stdout stays
    // with the process object.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // Gives up after two minutes, and a qpdf that has not finished by then counts as a failure.
    if (!process.waitForFinished(120000))
        return false;
    // Exit code 3 means "succeeded with warnings".
    return process.exitStatus() == QProcess::NormalExit &&
           (process.exitCode() == 0 || process.exitCode() == 3);
}

bool rotatePages(const QString& input, const QString& output, int degrees, const QString& pages) {
    // Positive angles get an explicit "+" and negative ones already carry "-": 90 gives
    // "--rotate=+90:1-z", and −90 gives "--rotate=-90:1-z".
    const QString sign = degrees >= 0 ? QStringLiteral("+") : QString();
    return runQpdf({QStringLiteral("--rotate=%1%2:%3").arg(sign).arg(degrees).arg(pages), input, output});
}

bool encrypt(const QString& input, const QString& output, const QString& userPassword,
             const QString& ownerPassword) {
    // qpdf takes the user password, the owner password and the key length in bits after --encrypt;
    // "--" ends the encryption options before the input and output paths.
    return runQpdf({QStringLiteral("--encrypt"), userPassword, ownerPassword, QStringLiteral("256"),
                    QStringLiteral("--"), input, output});
}

bool writeZeroPages(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    // An empty page tree with /Count 0, referenced from the catalog.
    const int pages = pdf.addObject("<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pages) + " 0 R >>");
    return pdf.save(path, catalog);
}

bool padToSize(const QString& path, qint64 bytes) {
    QFile file(path);
    // ReadWrite keeps the existing contents, since bytes are only appended after the current end.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const qint64 size = file.size();
    qint64 missing = bytes - size;
    if (missing < 0)
        return false;
    if (missing == 0)
        return true;
    // Readers look for "startxref" near the end of the file: after a large
    // padding, repeat the file's own pointer to its cross-reference table so
    // the padded file still opens without repair.
    file.seek(std::max<qint64>(0, size - 1024));
    const QByteArray tail = file.read(1024);
    const qsizetype at = tail.lastIndexOf("startxref");
    QByteArray trailer = "\n";
    if (at >= 0) {
        // The offset is the first token after the 9-character "startxref"; for example,
        // "…startxref\n1234\n%%EOF" gives "1234".
        const QByteArray offset = tail.mid(at + 9).simplified().split(' ').value(0);
        const QByteArray repeated = "\nstartxref\n" + offset + "\n%%EOF\n";
        // The repeat is used only if it fits with at least one byte left for the "%"; otherwise
        // the trailer is a single newline.
        if (repeated.size() + 1 <= missing)
            trailer = repeated;
    }
    file.seek(size);
    // A comment ("%" then spaces) that readers skip, then the trailer.
    missing -= trailer.size();
    if (missing > 0) {
        file.write("%");
        --missing;
        // Spaces are written in blocks of at most 1 MiB, so large paddings need no buffer of their
        // full size.
        const QByteArray block(1 << 20, ' ');
        while (missing > 0) {
            const qint64 n = std::min<qint64>(block.size(), missing);
            file.write(block.constData(), n);
            missing -= n;
        }
    }
    file.write(trailer);
    // Succeeds only when the file ends exactly at bytes.
    return file.flush() && file.size() == bytes;
}

bool writeGarbage(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The fixed seed makes the noise identical on every run.
    QRandomGenerator random(12345);
    // The whole file is built in memory before it is written.
    QByteArray data(bytes, '\0');
    for (qint64 i = 0; i < bytes; ++i)
        data[i] = char(random.bounded(256));
    return file.write(data) == bytes;
}

bool writeTruncated(const QString& input, const QString& output, qint64 keepBytes) {
    QFile in(input);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // read stops at the end of the file, so a keepBytes larger than the input copies the whole
    // input.
    const QByteArray data = in.read(keepBytes);
    QFile out(output);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(data) == data.size();
}

bool writeEmpty(const QString& path) {
    QFile file(path);
    // Opening with Truncate creates the file or cuts it to zero bytes; the QFile destructor closes
    // it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace PdfFixtures
