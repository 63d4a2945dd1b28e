#pragma once

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>

// PDF files made at test time. Text pages go through QPdfWriter with the
// "DejaVu Sans" font, Chinese falling back to Noto Sans CJK (embedded,
// extractable); page
// rotation, encryption and page multiplication go through the `qpdf` tool;
// very large or plain files are written directly. Every function returns
// false when the file could not be made (a test should QVERIFY it).
namespace PdfFixtures {

inline constexpr QSizeF kLetter{612, 792};
inline constexpr QSizeF kA4{595, 842};
inline constexpr QSizeF kA0Landscape{3370, 2384};

// One line of text. `baseline` is the start of its baseline in points from
// the page's top-left corner (y down).
struct TextItem {
    QString text;
    QPointF baseline{72, 72};
    double pointSize = 12;
};

struct PageSpec {
    QSizeF size = kLetter; // points
    QList<TextItem> items;
};

// The font every text fixture uses.
QString fixtureFontFamily();

// A document with the given pages (QPdfWriter).
bool writeDocument(const QString& path, const QList<PageSpec>& pages);
// `count` pages of `size`; page i carries textForPage(i) on one line at
// (72, 72) in 12 pt, or "Page {i + 1}" when no function is given.
bool writeTextPages(const QString& path, int count, QSizeF size = kLetter,
                    const std::function<QString(int)>& textForPage = {});

// `count` identical pages written directly (fast: 20,000 pages in well under
// a second), in one flat page tree; each page shows "Page" in Helvetica.
// `rotate` is written as every page's /Rotate when not 0.
bool writeManyPages(const QString& path, int count, QSizeF size = kA4, int rotate = 0);
// The same with each page's size and /Rotate (0: none) given by `shape`.
struct PageShape {
    QSizeF size = kA4;
    int rotate = 0;
};
bool writeManyPages(const QString& path, int count, const std::function<PageShape(int)>& shape);
// `count` (> 702) pages in one flat list of the root's kids, page i 300 + i
// points wide (so what a view or display list drew tells which page it was).
// With `cancellingNodes` the kids also hold an empty page node before page 500
// and a node of its own for pages 700 and 701: the root still lists `count`
// kids, but pages 500–701 are not the kid at their position.
bool writeFlatPageTree(const QString& path, int count, bool cancellingNodes);

// The path of the qpdf tool, or empty when it is missing.
QString qpdfProgram();
// Runs qpdf with `arguments`; true when it succeeded (warnings allowed).
bool runQpdf(const QStringList& arguments);
// Adds `degrees` (a multiple of 90) to the /Rotate of `pages` (qpdf page
// range syntax, "1-z" = all) and writes the result to `output`.
bool rotatePages(const QString& input, const QString& output, int degrees,
                 const QString& pages = QStringLiteral("1-z"));
// AES-256 encryption. An empty user password gives a file that opens
// without asking.
bool encrypt(const QString& input, const QString& output, const QString& userPassword,
             const QString& ownerPassword = QStringLiteral("owner-secret"));
// A valid PDF without any page.
bool writeZeroPages(const QString& path);

// Appends a comment after the end of the file, and a repeat of the file's
// "startxref" pointer, until it is exactly `bytes` long; the file still opens
// without repair. False when the file is already larger.
bool padToSize(const QString& path, qint64 bytes);
// `bytes` bytes of deterministic noise that is not a PDF.
bool writeGarbage(const QString& path, qint64 bytes = 4096);
// The first `keepBytes` bytes of `input`.
bool writeTruncated(const QString& input, const QString& output, qint64 keepBytes);
// A zero-byte file.
bool writeEmpty(const QString& path);

} // namespace PdfFixtures
