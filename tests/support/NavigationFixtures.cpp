/*
 * Builds the navigation fixture PDFs with RawPdfWriter. addPages makes a page tree and collects
 * its page objects for later references, and each writer then adds outline items, named
 * destinations or a page-label tree before writing a catalog that points at them. Objects that
 * must be referenced before their bodies exist (catalog, page tree, outline root and items) are
 * reserved first and filled with setObject afterwards, so cross-links such as /Parent, /Prev and
 * /Next can be written in any order. Each writer ends with save, which lays out the
 * cross-reference table and reports whether the file was written.
 */
#include "NavigationFixtures.h"

#include "RawPdfWriter.h"

#include <QList>

namespace NavigationFixtures {
namespace {

// Coordinates go out with two decimals, e.g. 300 − 100 gives "200.00".
QByteArray num(double v) {
    return QByteArray::number(v, 'f', 2);
}

// An indirect reference to object n with generation 0, e.g. ref(7) is "7 0 R".
QByteArray ref(int n) {
    return QByteArray::number(n) + " 0 R";
}

// `count` pages under a new page tree; returns the tree's number, fills `pageNumbers`.
int addPages(RawPdfWriter& pdf, int count, QList<int>* pageNumbers) {
    // The tree is reserved before the pages so every page's /Parent can name it; its body needs
    // the full /Kids list, so it is set after the loop.
    const int tree = pdf.reserve();
    QByteArray kids;
    for (int i = 0; i < count; ++i) {
        // Each page draws its one-based number ("P1" for the first) in 48-point Helvetica near the
        // lower left, since PDF user space runs y up.
        const int content = pdf.addStream("BT /F1 48 Tf 150 150 Td (P" + QByteArray::number(i + 1) + ") Tj ET");
        const int page = pdf.addObject("<< /Type /Page /Parent " + ref(tree) + " /MediaBox [0 0 " + num(kPageWidth) +
                                       " " + num(kPageHeight) + "] /Contents " + ref(content) +
                                       " /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                                       "/Helvetica >> >> >> >>");
        pageNumbers->append(page);
        kids += ref(page) + " ";
    }
    pdf.setObject(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    return tree;
}

} // namespace

// Outline items e[0]..e[6] are reserved up front so each can name siblings and children that are
// written later.
bool writeOutlinedSet(const QString& path) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    QList<int> pages;
    const int tree = addPages(pdf, 6, &pages);
    const int outlines = pdf.reserve();
    QList<int> e;
    for (int i = 0; i < 7; ++i)
        e.append(pdf.reserve());
    // item writes outline entry i; prev and next are indices into e, and -1 leaves /Prev or /Next
    // out.
    const auto item = [&](int i, const QByteArray& title, int parent, int prev, int next, const QByteArray& extras) {
        QByteArray body = "<< /Title " + title + " /Parent " + ref(parent);
        if (prev >= 0)
            body += " /Prev " + ref(e[prev]);
        if (next >= 0)
            body += " /Next " + ref(e[next]);
        pdf.setObject(e[i], body + " " + extras + " >>");
    };
    item(0, "(Cover)", outlines, -1, 1, "/Dest [" + ref(pages[0]) + " /Fit]");
    // The destination's y is kPageHeight − kArchitectureTop because the top is stated in page
    // space (y down) while /XYZ takes PDF user space (y up). A positive /Count of 2 marks the
    // entry open with two visible children.
    item(1, "(Architecture)", outlines, 0, 4,
         "/First " + ref(e[2]) + " /Last " + ref(e[3]) + " /Count 2 /Dest [" + ref(pages[2]) + " /XYZ 0 " +
             num(kPageHeight - kArchitectureTop) + " 0]");
    item(2, "(A-101 Plan)", e[1], -1, 3, "/Dest [" + ref(pages[2]) + " /Fit]");
    // A string destination, resolved through the /Dests name tree written below.
    item(3, "(A-102 Sections)", e[1], 2, -1, "/Dest (a102)");
    // "结构 Structure" in UTF-16BE with its byte order mark.
    const QString structure = QStringLiteral("结构 Structure");
    // A hex string that begins with the FEFF byte order mark, after which each UTF-16 code unit
    // follows as four uppercase hex digits; for example, the space becomes 0020.
    QByteArray utf16 = "<FEFF";
    for (const QChar c : structure)
        utf16 += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    utf16 += ">";
    // Its negative /Count marks it closed with one child, and it reaches its page through a GoTo
    // action instead of /Dest.
    item(4, utf16, outlines, 1, 6,
         "/First " + ref(e[5]) + " /Last " + ref(e[5]) + " /Count -1 /A << /S /GoTo /D [" + ref(pages[4]) +
             " /Fit] >>");
    item(5, "(S-202 Foundations)", e[4], -1, -1, "/Dest [" + ref(pages[5]) + " /Fit]");
    // The C++ escapes yield the PDF octal escapes \001 and \007, which put control bytes inside
    // the title; the empty extras give the entry no destination.
    item(6, "(No\\001tes\\007)", outlines, 4, -1, "");
    pdf.setObject(outlines, "<< /Type /Outlines /First " + ref(e[0]) + " /Last " + ref(e[6]) + " /Count 5 >>");

    // A name tree leaf mapping "a102" to page 3, with its top at kSectionsTop in page space
    // converted to PDF y the same way as for Architecture.
    const int dests = pdf.addObject("<< /Names [(a102) [" + ref(pages[3]) + " /XYZ 0 " +
                                    num(kPageHeight - kSectionsTop) + " 0]] >>");
    // Page-label ranges by page index: pages 0–1 are lowercase Roman, page 2 onward is decimal
    // with prefix "A-" starting at 101, and page 4 onward uses "S-" from 201. Page 3 is therefore
    // "A-" plus 101 + 1, giving "A-102".
    const int labels = pdf.addObject(
        "<< /Nums [0 << /S /r >> 2 << /S /D /P (A-) /St 101 >> 4 << /S /D /P (S-) /St 201 >>] >>");
    // /PageMode /UseOutlines asks a viewer to open with the outline panel shown.
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outlines) +
                               " /PageLabels " + ref(labels) + " /Names << /Dests " + ref(dests) +
                               " >> /PageMode /UseOutlines >>");
    return pdf.save(path, catalog);
}

// The document has two plain pages, and every hostile entry with a usable destination points at
// the second page via dest; the switch only decides which objects become the outline root's /First
// and /Last.
bool writeHostileOutline(const QString& path, HostileOutline kind, int count) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    QList<int> pages;
    const int tree = addPages(pdf, 2, &pages);
    const int outlines = pdf.reserve();
    const QByteArray dest = " /Dest [" + ref(pages[1]) + " /Fit]";
    int first = -1;
    int last = -1;
    switch (kind) {
    case HostileOutline::Cycle: {
        const int a = pdf.reserve();
        const int b = pdf.reserve();
        const int child = pdf.reserve();
        // a's child list starts at child, whose /First loops back to a and whose /Next is itself.
        // b's /Next returns to a and its /First is the outline root, so a walk that follows links
        // without tracking visited objects never ends.
        pdf.setObject(a, "<< /Title (A) /Parent " + ref(outlines) + " /Next " + ref(b) + " /First " + ref(child) +
                             " /Count 1" + dest + " >>");
        pdf.setObject(child, "<< /Title (A child) /Parent " + ref(a) + " /First " + ref(a) + " /Next " +
                                 ref(child) + dest + " >>");
        pdf.setObject(b, "<< /Title (B) /Parent " + ref(outlines) + " /Next " + ref(a) + " /First " +
                             ref(outlines) + dest + " >>");
        first = a;
        last = b;
        break;
    }
    case HostileOutline::SharedKids: {
        const int k1 = pdf.reserve();
        const int k2 = pdf.reserve();
        // k1 lists itself as its own first child, and all three parents below start their child
        // lists at the same k1.
        pdf.setObject(k1, "<< /Title (Kid 1) /Next " + ref(k2) + " /First " + ref(k1) + dest + " >>");
        pdf.setObject(k2, "<< /Title (Kid 2) /First " + ref(k1) + dest + " >>");
        const int p1 = pdf.reserve();
        const int p2 = pdf.reserve();
        const int p3 = pdf.reserve();
        pdf.setObject(p1, "<< /Title (Parent 1) /Next " + ref(p2) + " /First " + ref(k1) + " /Count 2" + dest +
                              " >>");
        pdf.setObject(p2, "<< /Title (Parent 2) /Next " + ref(p3) + " /First " + ref(k1) + " /Count 2 >>");
        pdf.setObject(p3, "<< /Title (Parent 3) /First " + ref(k1) + " /Count 2 >>");
        first = p1;
        last = p3;
        break;
    }
    case HostileOutline::Absurd: {
        const int a = pdf.reserve();
        const int b = pdf.reserve();
        const int c = pdf.reserve();
        const int d = pdf.reserve();
        // One title holds 100,000 'W' characters; b below has no /Title at all.
        pdf.setObject(a, "<< /Title (" + QByteArray(100000, 'W') + ") /Next " + ref(b) + dest + " >>");
        pdf.setObject(b, "<< /Next " + ref(c) + dest + " >>");
        // The page is given as the integer 50 rather than an object reference, a page index past
        // the end of the two-page document.
        pdf.setObject(c, "<< /Title (Nowhere) /Next " + ref(d) + " /Dest [50 /Fit] >>");
        pdf.setObject(d, "<< /Title (Far away) /Dest [" + ref(pages[1]) + " /XYZ 1e30 -1e30 0] >>");
        first = a;
        last = d;
        break;
    }
    case HostileOutline::Huge:
    case HostileOutline::Deep: {
        QList<int> items;
        items.reserve(count);
        for (int i = 0; i < count; ++i)
            items.append(pdf.reserve());
        const bool deep = kind == HostileOutline::Deep;
        // Huge chains its entries through /Next; Deep makes each entry the only, open (/Count 1)
        // child of the previous one, so the nesting depth equals count.
        for (int i = 0; i < count; ++i) {
            QByteArray body = "<< /Title (Entry " + QByteArray::number(i) + ")" + dest;
            if (i + 1 < count)
                body += (deep ? " /Count 1 /First " : " /Next ") + ref(items[i + 1]);
            pdf.setObject(items[i], body + " >>");
        }
        first = items.value(0, -1);
        // A Deep outline has a single first-level entry, so /Last is the same as /First.
        last = deep ? first : items.value(count - 1, -1);
        break;
    }
    }
    pdf.setObject(outlines, "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outlines) + " >>");
    return pdf.save(path, catalog);
}

// The pages are plain; only the /PageLabels tree is malformed.
bool writeHostileLabels(const QString& path, int pages, int ranges) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    QList<int> pageNumbers;
    const int tree = addPages(pdf, pages, &pageNumbers);
    static const char* const kStyles[] = {"/S /D", "/S /R", "/S /Q", "/S /a", ""};
    QByteArray nums;
    // Range i starts at page index i with start number i − 5, so the first ranges start at −5, −4
    // and so on; the fifth style is empty, giving a range with no /S. For example, i = 7 yields "7
    // << /S /Q /St 2 /P (X7-) >>".
    for (int i = 0; i < ranges; ++i)
        nums += QByteArray::number(i) + " << " + kStyles[i % 5] + " /St " + QByteArray::number(i - 5) + " /P (X" +
                QByteArray::number(i) + "-) >> ";
    // The tree also lists itself as its own kid.
    const int labels = pdf.reserve();
    // The object is reserved first so that its own /Kids can reference it.
    pdf.setObject(labels, "<< /Nums [" + nums + "] /Kids [" + ref(labels) + "] >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /PageLabels " + ref(labels) + " >>");
    return pdf.save(path, catalog);
}

} // namespace NavigationFixtures
