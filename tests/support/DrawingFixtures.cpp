/*
 * Builds the drawing fixture PDFs object by object with RawPdfWriter. Each writer reserves the
 * catalog and page tree numbers first, then adds content streams, layers, annotations and pages
 * that refer to them, then fills the reserved objects and saves with the catalog as root. Small
 * helpers turn page-space rectangles and text positions (y down, kPageHeight tall) into content
 * operators in user space (y up), so the rectangle accessors the tests compare against are the
 * values the content draws. Layers and links go in as plain dictionary text, so any name used in a
 * content stream must match a key written into the page's resources.
 */
#include "DrawingFixtures.h"

#include "RawPdfWriter.h"

namespace DrawingFixtures {
namespace {

// Three fixed decimals, so the same input always gives the same bytes: 150 becomes "150.000".
QByteArray num(double v) {
    return QByteArray::number(v, 'f', 3);
}

QByteArray ref(int n) {
    return QByteArray::number(n) + " 0 R";
}

// A filled square for a page-space rectangle.
QByteArray square(const QRectF& r) {
    // re takes the lower-left corner in user space, so y is flipped against kPageHeight.
    // wallsRect() (20, 20, 80 × 60) has bottom 80 and is written "0 g 20.000 220.000 80.000 60.000
    // re f".
    return "0 g " + num(r.left()) + " " + num(kPageHeight - r.bottom()) + " " + num(r.width()) + " " +
           num(r.height()) + " re f\n";
}

// The baseline lands yFromTop below the top edge. `text` goes inside the literal string unescaped,
// so it must hold no parentheses or backslashes.
QByteArray word(const QByteArray& text, double x, double yFromTop) {
    return "BT /F1 14 Tf " + num(x) + " " + num(kPageHeight - yFromTop) + " Td (" + text + ") Tj ET\n";
}

// `name` is already PDF syntax (a literal or hex string) and is placed as is.
QByteArray ocg(const QByteArray& name) {
    return "<< /Type /OCG /Name " + name + " >>";
}

// A page of `content` with font F1 and the optional content properties given.
int addPage(RawPdfWriter& pdf, int pages, const QByteArray& content, const QByteArray& properties,
            const QByteArray& extras = {}, double width = kPageWidth, double height = kPageHeight) {
    // The stream is added first so its number exists for /Contents. The page always names F1 as
    // Helvetica so word() text renders, and `extras` lands after /Resources inside the page
    // dictionary.
    const int stream = pdf.addStream(content);
    return pdf.addObject("<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + num(width) + " " +
                         num(height) + "] /Contents " + ref(stream) +
                         " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                         "/Properties << " +
                         properties + " >> >> " + extras + " >>");
}

} // namespace

QRectF wallsRect() {
    return QRectF(20, 20, 80, 60);
}
QRectF notesRect() {
    return QRectF(150, 20, 80, 60);
}
QRectF planARect() {
    return QRectF(20, 180, 80, 60);
}
QRectF planBRect() {
    return QRectF(280, 180, 80, 60);
}

bool writeLayeredDrawing(const QString& path) {
    RawPdfWriter pdf;
    // Reserving the catalog and tree up front lets the page name its parent before the tree's
    // dictionary, which needs the page's number, is written.
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int walls = pdf.addObject(ocg("(Walls)"));
    const int notes = pdf.addObject(ocg("<FEFF6807 6CE8>")); // 标注, UTF-16BE
    const int planA = pdf.addObject(ocg("(Plan A)"));
    const int planB = pdf.addObject(ocg("(Plan B)"));
    // Each BDC tag (walls, notes, a, b) must match a key in the /Properties text passed below, or
    // the marked content belongs to no layer.
    const QByteArray content = "/OC /walls BDC " + square(wallsRect()) + "EMC\n" + "/OC /notes BDC " +
                               square(notesRect()) + word("NOTEWORD", 150, 110) + "EMC\n" + "/OC /a BDC " +
                               square(planARect()) + "EMC\n" + "/OC /b BDC " + square(planBRect()) +
                               word("PLANBWORD", 280, 270) + "EMC\n";
    const int page = addPage(pdf, pages, content,
                             "/walls " + ref(walls) + " /notes " + ref(notes) + " /a " + ref(planA) + " /b " +
                                 ref(planB));
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    const QByteArray all = ref(walls) + " " + ref(notes) + " " + ref(planA) + " " + ref(planB);
    // /Order nests [(Options) A B], so a string heads a labelled sub-list. /ON and /OFF set the
    // default visibility, /Locked pins Walls, and /RBGroups makes Plan A and Plan B exclusive.
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /OCProperties << /OCGs [" + all +
                               "] /D << /Order [" + ref(walls) + " " + ref(notes) + " [(Options) " + ref(planA) +
                               " " + ref(planB) + "]] /ON [" + ref(walls) + " " + ref(notes) + " " + ref(planA) +
                               "] /OFF [" + ref(planB) + "] /Locked [" + ref(walls) + "] /RBGroups [[" +
                               ref(planA) + " " + ref(planB) + "]] >> >> >>");
    return pdf.save(path, catalog);
}

bool writeLayersWithoutOrder(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int red = pdf.addObject(ocg("(Red)"));
    const int blue = pdf.addObject(ocg("(Blue)"));
    const QByteArray content =
        "/OC /r BDC " + square(wallsRect()) + "EMC\n/OC /b BDC " + square(notesRect()) + "EMC\n";
    const int page = addPage(pdf, pages, content, "/r " + ref(red) + " /b " + ref(blue));
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    // The default configuration has /ON but no /Order.
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /OCProperties << /OCGs [" + ref(red) +
                               " " + ref(blue) + "] /D << /ON [" + ref(red) + " " + ref(blue) + "] >> >> >>");
    return pdf.save(path, catalog);
}

bool writeLayerOrderCycle(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int one = pdf.addObject(ocg("(One)"));
    // Both arrays are reserved before either is written, because each must name the other's object
    // number.
    const int order = pdf.reserve();
    const int inner = pdf.reserve();
    // order → [One inner], inner → [(Group) order]: each contains the other.
    pdf.setObject(order, "[" + ref(one) + " " + ref(inner) + "]");
    pdf.setObject(inner, "[(Group) " + ref(order) + " " + ref(inner) + "]");
    const int page = addPage(pdf, pages, "/OC /o BDC " + square(wallsRect()) + "EMC\n", "/o " + ref(one));
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /OCProperties << /OCGs [" + ref(one) +
                               "] /D << /Order " + ref(order) + " /ON [" + ref(one) + "] >> >> >>");
    return pdf.save(path, catalog);
}

bool writeManyLayers(const QString& path, int count) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    QByteArray all;
    QByteArray properties;
    QByteArray content;
    for (int i = 0; i < count; ++i) {
        // Every third layer (i % 3 == 2, so 2, 5, 8…) gets an OCG with no /Name.
        const int layer = pdf.addObject(i % 3 == 2 ? QByteArray("<< /Type /OCG >>")
                                                   : ocg("(Layer " + QByteArray::number(i) + ")"));
        all += ref(layer) + " ";
        properties += "/L" + QByteArray::number(i) + " " + ref(layer) + " ";
        // Each layer fills a 2 × 2 square at (i % 380, (i / 380) % 280). Layer 381 lands at (1,
        // 1), and layers 106400 apart share a spot.
        content += "/OC /L" + QByteArray::number(i) + " BDC 0 g " + num(i % 380) + " " + num((i / 380) % 280) +
                   " 2 2 re f EMC\n";
    }
    const int page = addPage(pdf, pages, content, properties);
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /OCProperties << /OCGs [" + all +
                               "] /D << /Order [" + all + "] >> >> >>");
    return pdf.save(path, catalog);
}

bool writeHairline(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    // This page is 595 tall, so y is flipped against 595 rather than kPageHeight. 595 − 297.5 puts
    // the stroke 297.5 from either edge, from x 40 to 802.
    const QByteArray content =
        "0 G 0.1 w 40 " + num(595 - kHairlineY) + " m 802 " + num(595 - kHairlineY) + " l S\n";
    const int page = addPage(pdf, pages, content, {}, {}, 842, 595);
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.save(path, catalog);
}

QRectF linkRect(int index) {
    // Index 7 is the absurd rectangle. The others form columns of four rows, so index 5 sits at
    // (220, 80), 120 × 40.
    if (index == 7)
        return QRectF(-1e30, -1e30, 2e30, 2e30);
    return QRectF(20 + (index / 4) * 200, 20 + (index % 4) * 60, 120, 40);
}

bool writeLinkedDrawing(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    // The three pages are reserved before the annotations, because link destinations must name
    // their numbers.
    const int page1 = pdf.reserve();
    const int page2 = pdf.reserve();
    const int page3 = pdf.reserve();
    const auto rect = [](int i) {
        const QRectF r = linkRect(i);
        // linkRect(7) reaches ±1e30, so its file rectangle is written directly instead of being
        // flipped through kPageHeight.
        if (i == 7)
            return QByteArray("[-1e30 -1e30 1e30 1e30]");
        return "[" + num(r.left()) + " " + num(kPageHeight - r.bottom()) + " " + num(r.right()) + " " +
               num(kPageHeight - r.top()) + "]";
    };
    // targets[i] pairs with linkRect(i). An /XYZ top is in user space, so kPageHeight − 150 puts
    // page 3's top at page-space y 150. Entry 6 holds a bare number instead of a page reference,
    // and the JavaScript string escapes its parentheses.
    const QByteArray targets[8] = {
        "/Dest [" + ref(page3) + " /XYZ 0 " + num(kPageHeight - 150) + " 0]",
        "/Dest (sheet2)",
        "/A << /S /URI /URI (https://example.com/drawing) >>",
        "/A << /S /Launch /F (run.sh) >>",
        "/A << /S /JavaScript /JS (app.alert\\(1\\)) >>",
        "/Dest (nosuch)",
        "/Dest [50 /Fit]",
        "/Dest [" + ref(page2) + " /Fit]",
    };
    QByteArray annots;
    for (int i = 0; i < 8; ++i)
        annots += ref(pdf.addObject("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect " + rect(i) + " " +
                                    targets[i] + " >>")) +
                  " ";
    const int back = pdf.addObject("<< /Type /Annot /Subtype /Link /Rect [40 40 360 260] /Dest [" + ref(page1) +
                                   " /XYZ 0 " + num(kPageHeight) + " 0] >>");
    // Unlike addPage, this fills an already reserved number and writes no /Properties, since these
    // pages use no layers.
    const auto pageObject = [&](int number, const QByteArray& content, const QByteArray& extras) {
        const int stream = pdf.addStream(content);
        pdf.setObject(number, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + num(kPageWidth) +
                                  " " + num(kPageHeight) + "] /Contents " + ref(stream) +
                                  " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                                  "/Helvetica >> >> >> " +
                                  extras + " >>");
    };
    pageObject(page1, word("LINKS", 300, 280), "/Annots [" + annots + "]");
    pageObject(page2, word("SHEET 2", 150, 150), "/Annots [" + ref(back) + "]");
    pageObject(page3, word("SHEET 3", 150, 150), {});
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page1) + " " + ref(page2) + " " + ref(page3) +
                             "] /Count 3 >>");
    // A name-tree leaf whose /Names array pairs (sheet2) with the top of page 2. (nosuch) is
    // absent from it.
    const int dests = pdf.addObject("<< /Names [(sheet2) [" + ref(page2) + " /XYZ 0 " + num(kPageHeight) +
                                    " 0]] >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " /Names << /Dests " + ref(dests) +
                               " >> >>");
    return pdf.save(path, catalog);
}

namespace {

// A PDF literal string of `bytes` (backslash and parentheses escaped).
QByteArray literal(const QByteArray& bytes) {
    // Only backslash and parentheses are escaped: a(b) becomes (a\(b\)). Every other byte,
    // non-ASCII included, passes through unchanged.
    QByteArray out = "(";
    for (char c : bytes) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out + ")";
}

// The same y flip as square(), written as a [left bottom right top] user-space rectangle for
// /Rect.
QByteArray pdfRect(const QRectF& r) {
    return "[" + num(r.left()) + " " + num(kPageHeight - r.bottom()) + " " + num(r.right()) + " " +
           num(kPageHeight - r.top()) + "]";
}

} // namespace

bool writeLinkPage(const QString& path, const QList<FixtureLink>& links) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    // page1 is reserved so its annotations can be built first. Page 2 is added whole because it
    // needs only the tree's number, and /Kids still lists page 1 first.
    const int page1 = pdf.reserve();
    const int page2 = addPage(pdf, pages, word("SHEET 2", 150, 150), {});
    QByteArray annots;
    for (const FixtureLink& link : links) {
        // An empty uri becomes a /Fit destination to page 2. Anything else becomes a /URI action
        // holding the bytes as escaped by literal().
        const QByteArray target =
            link.uri.isEmpty() ? "/Dest [" + ref(page2) + " /Fit]" : "/A << /S /URI /URI " + literal(link.uri) + " >>";
        annots += ref(pdf.addObject("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect " + pdfRect(link.rect) +
                                    " " + target + " >>")) +
                  " ";
    }
    const int stream = pdf.addStream(word("LINKS", 300, 280));
    pdf.setObject(page1, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 " + num(kPageWidth) + " " +
                             num(kPageHeight) + "] /Contents " + ref(stream) +
                             " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                             ">> /Annots [" +
                             annots + "] >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page1) + " " + ref(page2) + "] /Count 2 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.save(path, catalog);
}

bool writeLongAddressLinks(const QString& path, int count, int addressBytes, bool shared, int pages) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const auto address = [addressBytes](int index) {
        // The address is padded with 'a' up to addressBytes, and left() cuts anything longer.
        // Index 3 at 25 bytes gets four 'a's after its 21-byte address, while an addressBytes
        // under 20 cuts into the fixed prefix.
        QByteArray uri = "https://example.com/" + QByteArray::number(index);
        if (uri.size() < addressBytes)
            uri += QByteArray(addressBytes - uri.size(), 'a');
        return uri.left(addressBytes);
    };
    // When shared, address(0) is stored once as an indirect string and every /URI refers to it.
    // Otherwise the number stays 0 and is never referenced.
    const int sharedString = shared ? pdf.addObject(literal(address(0))) : 0;
    const int tree = pdf.reserve();
    QByteArray kids;
    for (int p = 0; p < pages; ++p) {
        QByteArray annots;
        for (int i = 0; i < count; ++i) {
            // A 40-column grid of 8-point squares on a 9-point pitch that wraps every 30 rows, so
            // links whose indexes differ by 1200 share a rectangle.
            const QRectF rect(10 + (i % 40) * 9, 10 + (i / 40 % 30) * 9, 8, 8);
            const QByteArray uri = shared ? ref(sharedString) : literal(address(i));
            annots += ref(pdf.addObject("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect " + pdfRect(rect) +
                                        " /A << /S /URI /URI " + uri + " >> >>")) +
                      " ";
        }
        // Each page gets its own annotation objects, so the file holds count × pages link
        // dictionaries.
        kids += ref(addPage(pdf, tree, word("LONG", 300, 280), {}, "/Annots [" + annots + "]")) + " ";
    }
    // With pages 0, the tree gets empty /Kids and /Count 0.
    pdf.setObject(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " >>");
    return pdf.save(path, catalog);
}

} // namespace DrawingFixtures
