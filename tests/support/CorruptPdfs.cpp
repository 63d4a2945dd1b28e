/*
 * Builds the catalogue of malformed PDF files that the document-loading code is run against, each
 * case being a label and the file's bytes. Every public function returns one family of cases: cuts
 * and random byte changes of a valid file, noise, broken cross-references, self-referring objects,
 * oversized values, absurd page boxes, broken fonts and images, and loops in object streams and
 * page trees. Most files are written through RawPdfWriter by way of onePage, withFont and
 * withImage. xrefStreamFile and objectStream write cross-reference streams and object streams by
 * hand, so that their fields can be set to any value. all() joins these families with
 * unboundedWalks. Every random value comes from a generator with a fixed seed, so each case holds
 * the same bytes on every run.
 */
#include "CorruptPdfs.h"

#include "RawPdfWriter.h"

#include <QRandomGenerator>
#include <functional>
#include <map>

namespace CorruptPdfs {

namespace {

using Extras = std::function<QByteArray(RawPdfWriter&)>;

using RawPdfSyntax::deflate;
using RawPdfSyntax::num;
using RawPdfSyntax::ref;

// One 200 x 200 pt page drawing `content`. `extras` may add objects and
// returns text for the page dictionary (resources, boxes, ...).
QByteArray onePage(const QByteArray& content, const Extras& extras = {},
                   const QByteArray& mediaBox = "[0 0 200 200]") {
    // The catalog and the page tree are reserved before anything else. Objects written later can
    // then refer to them, and setObject fills them in last.
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int pages = pdf.reserve();
    const int stream = pdf.addStream(content);
    // extras runs after the content stream is added, so any objects it creates are numbered after
    // the stream. The text it returns goes inside the page dictionary. An empty std::function adds
    // nothing.
    const QByteArray more = extras ? extras(pdf) : QByteArray();
    // An empty mediaBox leaves /MediaBox out. The text from extras follows the page's own
    // /Contents, so extras that also write /Contents give the page dictionary two /Contents keys.
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(pages) +
                                   (mediaBox.isEmpty() ? "" : " /MediaBox " + mediaBox) + " /Contents " +
                                   ref(stream) + " " + more + " >>");
    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
    return pdf.finish(catalog);
}

// A given seed always gives the same bytes. Each byte is drawn from 0 to 255.
QByteArray noise(quint32 seed, int bytes) {
    QRandomGenerator random(seed);
    QByteArray out(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        out[i] = char(random.bounded(256));
    return out;
}

// A file whose cross-reference is a stream (/Type /XRef, /W [1 4 2]). Objects
// in `plain` are written at top level; `packed` maps an object number to
// (object stream number, index). Object 1 is the catalog.
QByteArray xrefStreamFile(const std::map<int, QByteArray>& plain,
                          const std::map<int, std::pair<int, int>>& packed,
                          const QByteArray& trailerExtras = {}) {
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Only objects written at top level get an offset here. These become type 1 rows of the table.
    std::map<int, qint64> offsets;
    for (const auto& [n, body] : plain) {
        offsets[n] = out.size();
        out += num(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    // size becomes one past the highest object number in either map, and is at least 1 so that
    // object 0 has a row.
    int size = 1;
    for (const auto& [n, body] : plain)
        size = std::max(size, n + 1);
    for (const auto& [n, where] : packed)
        size = std::max(size, n + 1);
    // The cross-reference stream takes the first number after all the others, and size grows to
    // cover it. For example, plain {1} and packed {2, 3, 10} give the stream number 11 and a /Size
    // of 12.
    const int xrefNumber = size++;
    offsets[xrefNumber] = out.size();
    QByteArray table;
    // Writes one 7-byte row to match /W [1 4 2]: a type byte, four bytes of field 2 with the high
    // byte first, then two bytes of field 3 with the high byte first. For example, put(1, 0x1234,
    // 0) gives 01 00 00 12 34 00 00.
    const auto put = [&table](int type, quint32 f2, quint16 f3) {
        table += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            table += char((f2 >> shift) & 0xff);
        table += char(f3 >> 8);
        table += char(f3 & 0xff);
    };
    for (int n = 0; n < size; ++n) {
        // Offsets are checked before packed entries, so a number that is in both maps gets a plain
        // type 1 row.
        if (auto it = offsets.find(n); it != offsets.end())
            put(1, quint32(it->second), 0);
        else if (auto p = packed.find(n); p != packed.end())
            put(2, quint32(p->second.first), quint16(p->second.second));
        else
            put(0, 0, n == 0 ? 0xffff : 0);
    }
    // The table is stored uncompressed and has no /Filter, so /Length is 7 × size. trailerExtras
    // is placed inside the dictionary, which lets a caller add keys such as /Index or /Prev. /Root
    // is always object 1.
    out += num(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + num(size) +
           " /W [1 4 2] /Root 1 0 R /Length " + num(table.size()) + " " + trailerExtras + " >>\nstream\n" +
           table + "\nendstream\nendobj\n";
    // startxref gives the byte offset of the cross-reference stream object itself.
    out += "startxref\n" + num(offsets[xrefNumber]) + "\n%%EOF\n";
    return out;
}

// An object stream holding `objects` (number, body) with header and /First
// computed; `extras` goes into its dictionary.
QByteArray objectStream(const QList<std::pair<int, QByteArray>>& objects, const QByteArray& extras = {}) {
    // The header holds one pair per object: its number, then its offset counted from the start of
    // the bodies, and the bodies begin at /First. For {2, "<<A>>"}, {3, "<<B>>"} the header is "2
    // 0 3 6 " and /First is 8.
    QByteArray header, bodies;
    for (const auto& [n, body] : objects) {
        header += num(n) + " " + num(bodies.size()) + " ";
        bodies += body + " ";
    }
    // The data is not compressed, so /Length is simply the length of the header plus the bodies.
    const QByteArray data = header + bodies;
    return "<< /Type /ObjStm /N " + num(objects.size()) + " /First " + num(header.size()) + " /Length " +
           num(data.size()) + " " + extras + " >>\nstream\n" + data + "\nendstream";
}

// Selects font /F1, which only pages built by withFont or brokenFonts define. Other pages show
// this text without any font resource.
const QByteArray kText = "BT /F1 12 Tf 10 100 Td (Hello corrupt) Tj ET\n";
// Scales the unit square to 100 × 100 at (10, 10) and paints /Im1 into it, so the image's pixels
// get decoded.
const QByteArray kImage = "q 100 0 0 100 10 10 cm /Im1 Do Q\n";

// fontDictionary may contain the placeholder @FILE@. If fontFile is given, it adds its objects
// first and its text replaces the placeholder. Without fontFile, the placeholder stays in the
// text.
QByteArray withFont(const QByteArray& fontDictionary,
                    const std::function<QByteArray(RawPdfWriter&)>& fontFile = {}) {
    return onePage(kText, [&](RawPdfWriter& pdf) {
        QByteArray dict = fontDictionary;
        if (fontFile)
            dict.replace("@FILE@", fontFile(pdf));
        return "/Resources << /Font << /F1 " + ref(pdf.addObject(dict)) + " >> >>";
    });
}

// The image is named /Im1 to match kImage. dictionary supplies the size, colour space and filter.
QByteArray withImage(const QByteArray& data, const QByteArray& dictionary) {
    return onePage(kImage, [&](RawPdfWriter& pdf) {
        return "/Resources << /XObject << /Im1 " +
               ref(pdf.addStream(data, "/Type /XObject /Subtype /Image " + dictionary)) + " >> >>";
    });
}

} // namespace

// Gives prefixes of a valid file. For a 1000-byte file with offsets 4, the cuts are 0, 1, 5, 8, 9,
// 15, 20, 40, 100, then 250, 500, 750, then 999, 998, 994, 993, 980, 970, 940, 800.
QList<Case> truncations(const QByteArray& valid, int offsets) {
    QList<Case> out;
    QList<qint64> cuts{0, 1, 5, 8, 9, 15, 20, 40, 100};
    for (int i = 1; i < offsets; ++i)
        cuts.append(valid.size() * i / offsets);
    for (qint64 back : {1, 2, 6, 7, 20, 30, 60, 200})
        cuts.append(valid.size() - back);
    for (qint64 cut : cuts)
        if (cut >= 0 && cut < valid.size())
            out.append({QStringLiteral("truncated at %1").arg(cut), valid.left(cut)});
    return out;
}

// Each variant has its own fixed seed, 1000 + v, so variant v is the same on every run.
QList<Case> bitFlips(const QByteArray& valid, int variants) {
    QList<Case> out;
    for (int v = 0; v < variants; ++v) {
        QRandomGenerator random(quint32(1000 + v));
        QByteArray bytes = valid;
        // Few flips keep the structure mostly intact, so deep code gets reached.
        const int flips = 1 + v * 3;
        for (int i = 0; i < flips; ++i)
            bytes[random.bounded(int(bytes.size()))] = char(random.bounded(256));
        out.append({QStringLiteral("bit flips seed %1").arg(1000 + v), bytes});
    }
    return out;
}

// Eight noise cases, two seeds for each of four sizes, then four token soups.
QList<Case> noiseAfterHeader() {
    QList<Case> out;
    const int sizes[] = {1, 64, 1024, 65536};
    quint32 seed = 1;
    for (int size : sizes)
        for (int k = 0; k < 2; ++k, ++seed)
            out.append({QStringLiteral("noise %1 bytes seed %2").arg(size).arg(seed),
                        "%PDF-1.7\n" + noise(seed, size)});
    // Noise that looks like PDF tokens: the repair scanner has to wade through it.
    QRandomGenerator random(77);
    // Fragments of PDF syntax. They are mixed in at random, so a scan for objects finds many
    // starts, ends and references that do not fit together.
    const QList<QByteArray> tokens{"obj",   "endobj",   "1 0 R",     "<<",        ">>",       "[",
                                   "]",     "stream\n", "endstream", "/Type",     "/Page",    "/Pages",
                                   "/Kids", "trailer",  "xref",      "startxref", "%%EOF",    "9 0 obj",
                                   "(",     ")",        "<",         ">",         "/Length 5"};
    // All four soups draw from one generator seeded 77, so each soup continues the sequence and
    // differs from the others.
    for (int k = 0; k < 4; ++k) {
        QByteArray bytes = "%PDF-1.4\n";
        for (int i = 0; i < 4000; ++i)
            bytes += tokens[random.bounded(int(tokens.size()))] + (random.bounded(3) ? " " : "\n");
        out.append({QStringLiteral("token soup %1").arg(k), bytes});
    }
    return out;
}

QList<Case> brokenXref() {
    QList<Case> out;
    // The base file is one page showing kText with a standard Type1 font. The edits below search
    // its bytes for the text of a classic cross-reference table and trailer.
    const QByteArray good = onePage(kText, [](RawPdfWriter& pdf) {
        return "/Resources << /Font << /F1 " +
               ref(pdf.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")) + " >> >>";
    });
    // The last table is used, because that is the one startxref points to.
    const qsizetype xrefAt = good.lastIndexOf("xref\n0 ");
    const qsizetype startxrefAt = good.lastIndexOf("startxref\n");
    // Keeps everything before the startxref keyword, then writes a new value and %%EOF.
    const auto replaceStartxref = [&](const QByteArray& value) {
        return good.left(startxrefAt) + "startxref\n" + value + "\n%%EOF\n";
    };
    out.append({"startxref beyond end", replaceStartxref("99999999")});
    out.append({"startxref negative", replaceStartxref("-5")});
    out.append({"startxref huge", replaceStartxref("999999999999999999999999")});
    // 20 is an offset that falls inside the first object's text, so it does not point to a
    // cross-reference.
    out.append({"startxref into an object", replaceStartxref("20")});
    out.append({"startxref garbage", replaceStartxref("abc")});
    // Cuts the file before the table, which removes the table, the trailer and startxref. A reader
    // has to find the objects by scanning.
    out.append({"no xref no trailer", good.left(xrefAt)});
    {
        QByteArray bytes = good;
        // Every offset zero.
        qsizetype at = xrefAt;
        // A table entry is a 10-digit offset, a space, a 5-digit generation, a space and "n". Each
        // match of " 00000 n " is therefore preceded by the offset's ten digits. Adding 9 moves
        // past the match, and the loop ends when indexOf returns -1. Free "f" entries are not
        // changed.
        while ((at = bytes.indexOf(" 00000 n ", at)) > 0) {
            bytes.replace(at - 10, 10, "0000000000");
            at += 9;
        }
        out.append({"all offsets zero", bytes});
    }
    {
        QByteArray bytes = good;
        qsizetype at = xrefAt;
        while ((at = bytes.indexOf(" 00000 n ", at)) > 0) {
            // Ten nines is far beyond the length of any file built here.
            bytes.replace(at - 10, 10, "9999999999");
            at += 9;
        }
        out.append({"all offsets beyond end", bytes});
    }
    {
        QByteArray bytes = good;
        // Only the seven bytes "xref\n0 " are replaced, so the nine nines land in front of the
        // original count. A count of 5 then reads 9999999995.
        bytes.replace(xrefAt, 7, "xref\n0 999999999");
        out.append({"subsection count huge", bytes});
    }
    {
        QByteArray bytes = good;
        // Every "/Size " gets the huge value. The old value is kept under the name /OldSize, so
        // the syntax stays valid.
        bytes.replace("/Size ", "/Size 2147483647 /OldSize ");
        out.append({"trailer size huge", bytes});
    }
    {
        QByteArray bytes = good;
        // /Prev points at the table's own offset, so following the chain of previous tables
        // returns to the same table.
        bytes.replace("trailer\n<<", "trailer\n<< /Prev " + num(xrefAt) + " ");
        out.append({"trailer prev loops to itself", bytes});
    }
    {
        QByteArray bytes = good;
        bytes.replace("/Root 1 0 R", "/Root 99 0 R");
        out.append({"root missing", bytes});
    }
    {
        QByteArray bytes = good;
        bytes.replace("/Root 1 0 R", "/Root 3 0 R"); // the content stream
        out.append({"root is a stream", bytes});
    }
    {
        QByteArray bytes = good;
        // Unknown /V and /R revisions, and /O and /U strings of one byte each.
        bytes.replace("trailer\n<<",
                      "trailer\n<< /Encrypt << /Filter /Standard /V 99 /R 99 /O <00> /U <00> /P -1 >> ");
        out.append({"absurd encryption dictionary", bytes});
    }
    // Cross-reference stream with absurd field widths.
    out.append({"xref stream absurd widths", xrefStreamFile({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                             {2, "<< /Type /Pages /Kids [] /Count 0 >>"}},
                                                            {}, "/Index [0 999999999]")
                                                 .replace("/W [1 4 2]", "/W [9 9999 2]")});
    return out;
}

QList<Case> recursiveObjects() {
    QList<Case> out;
    {
        RawPdfWriter pdf;
        const int catalog = pdf.reserve();
        const int pages = pdf.reserve();
        // The page tree's root is nothing but an indirect reference to itself.
        pdf.setObject(pages, ref(pages));
        pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
        out.append({"pages object refers to itself", pdf.finish(catalog)});
    }
    // With empty content, the page's real /Contents is joined by a second /Contents that names an
    // object whose value is a reference to itself.
    out.append({"contents refers to itself", onePage("", [](RawPdfWriter& pdf) {
                    const int self = pdf.reserve();
                    pdf.setObject(self, ref(self));
                    return "/Contents " + ref(self);
                })});
    // An array of contents that lists itself twice, so expanding it never reaches a stream.
    out.append({"contents array of itself", onePage("", [](RawPdfWriter& pdf) {
                    const int self = pdf.reserve();
                    pdf.setObject(self, "[" + ref(self) + " " + ref(self) + "]");
                    return "/Contents " + ref(self);
                })});
    // Every lookup lands on the same dictionary again: /XObject points to it, /Im1 inside it
    // points to it, and the same holds for /Font and /F1.
    out.append({"resources refer to themselves", onePage(kImage + kText, [](RawPdfWriter& pdf) {
                    const int self = pdf.reserve();
                    pdf.setObject(self, "<< /XObject " + ref(self) + " /Font " + ref(self) + " /Im1 " +
                                            ref(self) + " /F1 " + ref(self) + " >>");
                    return "/Resources " + ref(self);
                })});
    // The form's resources name the form itself as /X1, and its content draws /X1.
    out.append({"form draws itself", onePage("/X1 Do\n", [](RawPdfWriter& pdf) {
                    const int form = pdf.reserve();
                    pdf.setStream(
                        form, "0 0 m 10 10 l S /X1 Do\n",
                        "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X1 " +
                            ref(form) + " >> >>");
                    return "/Resources << /XObject << /X1 " + ref(form) + " >> >>";
                })});
    out.append(
        {"two forms draw each other", onePage("/A Do\n", [](RawPdfWriter& pdf) {
             // Neither form draws itself, but each draws the other twice. Following k levels of
             // drawing means 2^k draws, for example 1,024 at depth 10.
             const int a = pdf.reserve();
             const int b = pdf.reserve();
             const int resources = pdf.addObject("<< /XObject << /A " + ref(a) + " /B " + ref(b) + " >> >>");
             pdf.setStream(a, "/B Do /B Do\n",
                           "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + ref(resources));
             pdf.setStream(b, "/A Do /A Do\n",
                           "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources " + ref(resources));
             return "/Resources " + ref(resources);
         })});
    out.append(
        {"pattern paints itself", onePage("/Pattern cs /P1 scn 0 0 200 200 re f\n", [](RawPdfWriter& pdf) {
             // The pattern's tile fills a rectangle with /P1, and /P1 is this same pattern,
             // through resources that are shared with the page.
             const int pattern = pdf.reserve();
             const int resources = pdf.reserve();
             pdf.setObject(resources, "<< /Pattern << /P1 " + ref(pattern) + " >> >>");
             pdf.setStream(pattern, "/Pattern cs /P1 scn 0 0 10 10 re f\n",
                           "/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
                           "/XStep 10 /YStep 10 /Resources " +
                               ref(resources));
             return "/Resources " + ref(resources);
         })});
    out.append(
        {"soft mask group draws its owner",
         onePage("/GS1 gs 0 0 100 100 re f /X1 Do\n", [](RawPdfWriter& pdf) {
             // The graphics state's soft mask is the form X1. The form sets that same state and
             // draws X1, so painting the mask needs the mask.
             const int form = pdf.reserve();
             const int resources = pdf.reserve();
             const int gs =
                 pdf.addObject("<< /Type /ExtGState /SMask << /S /Luminosity /G " + ref(form) + " >> >>");
             pdf.setObject(resources, "<< /ExtGState << /GS1 " + ref(gs) + " >> /XObject << /X1 " +
                                          ref(form) + " >> >>");
             pdf.setStream(form, "/GS1 gs 0 0 50 50 re f /X1 Do\n",
                           "/Type /XObject /Subtype /Form /Group << /S /Transparency >> /BBox [0 0 100 100] "
                           "/Resources " +
                               ref(resources));
             return "/Resources " + ref(resources);
         })});
    out.append({"deeply nested arrays", onePage(kText, [](RawPdfWriter&) {
                    // 200,000 opening brackets, then as many closing ones, inside the page
                    // dictionary.
                    return "/Deep " + QByteArray(200000, '[') + QByteArray(200000, ']');
                })});
    out.append({"deeply nested dictionaries", onePage(kText, [](RawPdfWriter&) {
                    QByteArray deep;
                    // 50,000 dictionaries nested around the number 1, each under the key /A.
                    for (int i = 0; i < 50000; ++i)
                        deep += "<</A ";
                    deep += "1";
                    for (int i = 0; i < 50000; ++i)
                        deep += ">>";
                    return "/Deep " + deep;
                })});
    out.append({"unbalanced nesting",
                onePage(kText, [](RawPdfWriter&) { return "/Deep " + QByteArray(100000, '[') + "<< /A"; })});
    out.append({"graphics state pushed deeply",
                onePage(QByteArray(30000 * 2, ' ').replace("  ", "q ") + "0 0 m 10 10 l S\n")});
    out.append(
        {"graphics state popped too often", onePage(QByteArray(20000, 'Q').replace("Q", "Q ") + kText)});
    // 150,000 spaces make 50,000 "BT " with only one ET.
    out.append({"text objects nested", onePage(QByteArray(50000 * 3, ' ').replace("   ", "BT ") + "ET\n")});
    out.append(
        {"marked content nested", onePage(QByteArray(60000, ' ').replace("      ", "/X BMC") + "EMC\n")});
    return out;
}

QList<Case> hugeObjects() {
    QList<Case> out;
    {
        QByteArray bytes = onePage(kText);
        // Finds the first /Length in the file. The space after its value marks where the value
        // ends, and each variant below edits its own fresh copy.
        const qsizetype at = bytes.indexOf("/Length ");
        const qsizetype end = bytes.indexOf(' ', at + 8);
        out.append({"stream length huge", QByteArray(bytes).replace(at, end - at, "/Length 999999999999")});
        out.append({"stream length negative", QByteArray(bytes).replace(at, end - at, "/Length -40")});
        out.append({"stream length not a number", QByteArray(bytes).replace(at, end - at, "/Length /Big")});
        out.append(
            {"stream length refers to nothing", QByteArray(bytes).replace(at, end - at, "/Length 88 0 R")});
    }
    out.append({"many drawing operators", [] {
                    QByteArray content;
                    // 40,000 lines of about 15 to 20 bytes each fit into the reserved space.
                    content.reserve(3'000'000);
                    for (int i = 0; i < 40000; ++i)
                        content += num(i % 200) + " 0 m 0 " + num(i % 200) + " l S\n";
                    return onePage(content);
                }()});
    const int glyphs = 500'000;
    // A 500,000-byte string literal. The hex form below uses 1,000,000 digits for the same number
    // of bytes.
    out.append({"huge string literal", onePage("BT /F1 12 Tf (" + QByteArray(glyphs, 'A') + ") Tj ET\n")});
    out.append({"huge hex string", onePage("BT /F1 12 Tf <" + QByteArray(2 * glyphs, 'a') + "> Tj ET\n")});
    // One number token of a million digits.
    out.append({"huge number token", onePage(QByteArray(1'000'000, '9') + " 0 m 10 10 l S\n")});
    out.append({"huge name token", onePage("/" + QByteArray(1'000'000, 'N') + " gs\n")});
    out.append({"flate bomb", onePage("", [](RawPdfWriter& pdf) {
                    // 32,000,000 spaces compress to a small stream, and decoding expands it back
                    // to 32 MB.
                    const int bomb =
                        pdf.addStream(deflate(QByteArray(32'000'000, ' ')), "/Filter /FlateDecode");
                    return "/Contents " + ref(bomb);
                })});
    out.append({"filter chain long", onePage("", [](RawPdfWriter& pdf) {
                    QByteArray filters;
                    // 10,000 FlateDecode filters applied to 7 bytes that are not flate data.
                    for (int i = 0; i < 10000; ++i)
                        filters += "/FlateDecode ";
                    return "/Contents " + ref(pdf.addStream("garbage", "/Filter [" + filters + "]"));
                })});
    out.append({"page count huge", [] {
                    QByteArray bytes = onePage(kText);
                    // The page tree still lists only one kid, but claims 2,147,483,647 pages.
                    return bytes.replace("/Count 1", "/Count 2147483647");
                }()});
    out.append({"page count negative", [] {
                    QByteArray bytes = onePage(kText);
                    return bytes.replace("/Count 1", "/Count -7");
                }()});
    // A line width of 1e30 with dashes of 1e-30, then a scale of 1e38, which is close to the
    // largest single-precision float.
    out.append({"line width and dash absurd", onePage("1e30 w [1e-30 1e-30] 0 d 0 0 m 200 200 l S\n"
                                                      "1e38 0 0 1e38 0 0 cm 0 0 m 1 1 l S\n")});
    out.append({"clip paths nested", onePage([] {
                    QByteArray content;
                    // 20,000 nested saves, each adding a clip rectangle that is never restored.
                    // The widths cycle from 200 down to 51.
                    for (int i = 0; i < 20000; ++i)
                        content += "q 0 0 " + num(200 - i % 150) + " 200 re W n\n";
                    return content + "0 0 200 200 re f\n";
                }())});
    return out;
}

QList<Case> absurdPageBoxes() {
    QList<Case> out;
    // Sixteen malformed boxes, covering wrong values, wrong types, wrong counts and references.
    const QList<std::pair<const char*, QByteArray>> boxes{
        {"zero", "[0 0 0 0]"},
        {"negative", "[0 0 -500 -500]"},
        {"inverted", "[500 500 0 0]"},
        {"gigantic", "[0 0 1e30 1e30]"},
        {"gigantic negative", "[-1e30 -1e30 1e30 1e30]"},
        {"overflowing literal", "[0 0 9" + QByteArray(400, '9') + " 200]"},
        {"nan-like tokens", "[0 0 nan inf]"},
        {"infinity exponent", "[0 0 1e309 1e309]"},
        {"tiny", "[0 0 1e-30 1e-30]"},
        {"names instead of numbers", "[/a /b /c /d]"},
        {"too few numbers", "[0 0]"},
        {"too many numbers", "[0 0 200 200 300 300 400]"},
        {"not an array", "42"},
        {"empty array", "[]"},
        {"reference to nothing", "77 0 R"},
        {"int limits", "[-2147483648 -2147483648 2147483647 2147483647]"},
    };
    // Each box is used once as the media box and once as an extra crop box, which gives 32 cases.
    for (const auto& [label, box] : boxes) {
        out.append({QStringLiteral("media box %1").arg(QLatin1String(label)), onePage(kText, {}, box)});
        out.append({QStringLiteral("crop box %1").arg(QLatin1String(label)),
                    onePage(kText, [box = box](RawPdfWriter&) { return "/CropBox " + box; })});
    }
    // An empty mediaBox makes onePage leave /MediaBox out altogether.
    out.append({"media box missing", onePage(kText, {}, {})});
    out.append({"crop box outside media box",
                onePage(kText, [](RawPdfWriter&) { return QByteArray("/CropBox [5000 5000 6000 6000]"); })});
    // Angles that are not multiples of 90, the int limits, an overflowing float and a name.
    for (QByteArray rotate : QList<QByteArray>{"45", "-2147483648", "2147483647", "1e40", "/Ninety"})
        out.append({"rotate " + QString::fromLatin1(rotate),
                    onePage(kText, [rotate](RawPdfWriter&) { return "/Rotate " + rotate; })});
    for (QByteArray unit : QList<QByteArray>{"0", "-1", "1e30", "1e-30"})
        out.append({"user unit " + QString::fromLatin1(unit),
                    onePage(kText, [unit](RawPdfWriter&) { return "/UserUnit " + unit; })});
    // The crop box resolves to itself, and the empty last argument also drops the media box.
    out.append({"box is a self reference", onePage(kText,
                                                   [](RawPdfWriter& pdf) {
                                                       const int self = pdf.reserve();
                                                       pdf.setObject(self, ref(self));
                                                       return "/CropBox " + ref(self);
                                                   },
                                                   {})});
    return out;
}

QList<Case> brokenFonts() {
    QList<Case> out;
    // Returns a fontFile callback that adds a 3000-byte noise stream, so every font program built
    // with it has the same bytes (seed 5). extras goes into the stream's dictionary.
    const auto garbageFile = [](const QByteArray& key, const QByteArray& extras = {}) {
        return [key, extras](RawPdfWriter& pdf) {
            return key + " " + ref(pdf.addStream(noise(5, 3000), extras));
        };
    };
    // An inline font descriptor with plausible metrics. @FILE@ becomes the font program key
    // followed by a reference to the noise stream.
    const QByteArray descriptorHead = "/FontDescriptor << /Type /FontDescriptor /FontName /Broken /Flags 32 "
                                      "/FontBBox [0 0 1000 1000] /ItalicAngle 0 /Ascent 800 /Descent -200 "
                                      "/CapHeight 700 /StemV 80 @FILE@ >>";
    out.append({"truetype program garbage",
                withFont("<< /Type /Font /Subtype /TrueType /BaseFont /Broken " + descriptorHead + " >>",
                         garbageFile("/FontFile2"))});
    // /Length1 and /Length2 claim 2000 bytes in two parts, but the stream holds 3000 bytes of
    // noise.
    out.append({"type1 program garbage",
                withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Broken " + descriptorHead + " >>",
                         garbageFile("/FontFile", "/Length1 1000 /Length2 1000 /Length3 0"))});
    out.append({"opentype program garbage",
                withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Broken " + descriptorHead + " >>",
                         garbageFile("/FontFile3", "/Subtype /OpenType"))});
    out.append({"cff program garbage",
                withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Broken " + descriptorHead + " >>",
                         garbageFile("/FontFile3", "/Subtype /Type1C"))});
    out.append({"truetype header then garbage",
                withFont("<< /Type /Font /Subtype /TrueType /BaseFont /Broken " + descriptorHead + " >>",
                         [](RawPdfWriter& pdf) {
                             // Twelve fixed header bytes, followed by 2000 noise bytes (seed 9).
                             QByteArray ttf("\x00\x01\x00\x00\x00\x7f\x00\x00\x00\x00\x00\x00", 12);
                             return "/FontFile2 " + ref(pdf.addStream(ttf + noise(9, 2000)));
                         })});
    // /FirstChar and /LastChar at the int limits, with a /Widths array of three entries holding
    // huge numbers and a name.
    out.append({"widths absurd",
                withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar -2147483648 "
                         "/LastChar 2147483647 /Widths [1e30 -1e30 /x] >>")});
    out.append(
        {"encoding differences garbage",
         withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [-5 /a "
                  "99999999 /b (x) 3 0 R] /BaseEncoding /Nope >> >>")});
    out.append(
        {"to-unicode cmap garbage", withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica @FILE@ >>",
                                             garbageFile("/ToUnicode"))});
    out.append(
        {"to-unicode cmap huge range",
         withFont("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica @FILE@ >>", [](RawPdfWriter& pdf) {
             // The code space covers every four-byte code, and the first range maps all 2^32
             // codes. The single bfchar has a destination of 4000 hex digits.
             return "/ToUnicode " +
                    ref(pdf.addStream("/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                      "1 begincodespacerange <00000000> <FFFFFFFF> endcodespacerange\n"
                                      "2 beginbfrange <00000000> <FFFFFFFF> <0000>\n"
                                      "<00> <FF> [<0041> <0042>] endbfrange\n"
                                      "1 beginbfchar <41> <" +
                                      QByteArray(4000, 'D') +
                                      "> endbfchar\n"
                                      "endcmap CMapName currentdict /CMap defineresource pop end end\n"));
         })});
    out.append({"cmap uses itself",
                withFont("<< /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding @FILE@ "
                         "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Broken "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                         "/W [0 [1e30] 1 99999999 5] >>] >>",
                         [](RawPdfWriter& pdf) {
                             const int self = pdf.reserve();
                             pdf.setStream(self,
                                           "begincmap 1 begincodespacerange <00> <FF> "
                                           "endcodespacerange endcmap\n",
                                           "/Type /CMap /CMapName /Loop /UseCMap " + ref(self));
                             return ref(self);
                         })});
    out.append({"type0 without descendants", withFont("<< /Type /Font /Subtype /Type0 /BaseFont /Broken "
                                                      "/Encoding /Identity-H /DescendantFonts [] >>")});
    out.append(
        {"type0 unknown cmap name",
         withFont("<< /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding /No-Such-CMap "
                  "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Broken >>] >>")});
    out.append({"type3 glyph draws with itself", onePage(kText, [](RawPdfWriter& pdf) {
                    const int font = pdf.reserve();
                    // The glyph procedure shows text in F1, and F1 is this same Type3 font. All
                    // 256 codes map to /g, so showing any character runs the glyph again.
                    const int glyph = pdf.addStream("100 0 d0 BT /F1 12 Tf (H) Tj ET 0 0 m 50 50 l S\n",
                                                    "/Resources << /Font << /F1 " + ref(font) + " >> >>");
                    pdf.setObject(
                        font, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 100 100] /FontMatrix [0.01 0 0 "
                              "0.01 0 0] /CharProcs << /g " +
                                  ref(glyph) + " >> /Encoding << /Differences [0 " +
                                  QByteArray(256 * 3, ' ').replace("   ", "/g ") +
                                  "] >> /FirstChar 0 /LastChar 255 /Widths [] /Resources << /Font << /F1 " +
                                  ref(font) + " >> >> >>");
                    return "/Resources << /Font << /F1 " + ref(font) + " >> >>";
                })});
    out.append(
        {"type3 font matrix singular", onePage(kText, [](RawPdfWriter& pdf) {
             const int glyph = pdf.addStream("100 0 d0 0 0 m 50 50 l S\n");
             // An all-zero font matrix and box, with a glyph width of 1e39.
             return "/Resources << /Font << /F1 << /Type /Font /Subtype /Type3 /FontBBox [0 0 0 0] "
                    "/FontMatrix "
                    "[0 0 0 0 0 0] /CharProcs << /g " +
                    ref(glyph) +
                    " >> /Encoding << /Differences [0 /g] >> /FirstChar 0 /LastChar 0 /Widths [1e39] >> "
                    ">> >>";
         })});
    // The font object is a string, not a dictionary.
    out.append({"font is not a dictionary", withFont("(just a string)")});
    return out;
}

QList<Case> brokenImages() {
    QList<Case> out;
    // 64 × 64 pixels × 3 components × 8 bits means 12,288 bytes of samples are expected.
    const QByteArray rgb = "/Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    // Each noise source below has its own seed, from 11 to 33, except the five bits-per-component
    // cases, which share seed 24.
    out.append({"jpeg garbage", withImage(noise(11, 4000), rgb + "/Filter /DCTDecode")});
    out.append(
        {"jpeg header then garbage",
         withImage(QByteArray("\xFF\xD8\xFF\xC0\x00\x11\x08\xFF\xFF\xFF\xFF\x03", 12) + noise(12, 3000),
                   rgb + "/Filter /DCTDecode")});
    out.append({"jpeg 2000 garbage", withImage(noise(13, 4000), rgb + "/Filter /JPXDecode")});
    out.append({"jpeg 2000 signature then garbage",
                withImage(QByteArray("\x00\x00\x00\x0CjP  \r\n\x87\n", 12) + noise(14, 3000),
                          rgb + "/Filter /JPXDecode")});
    out.append({"jbig2 garbage",
                withImage(noise(15, 4000), "/Width 64 /Height 64 /ImageMask true /BitsPerComponent 1 "
                                           "/Filter /JBIG2Decode")});
    out.append(
        {"ccitt garbage", withImage(noise(16, 4000), "/Width 64 /Height 64 /ColorSpace /DeviceGray "
                                                     "/BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                                     "/DecodeParms << /K -1 /Columns 64 /Rows 64 >>")});
    out.append({"flate garbage", withImage(noise(17, 4000), rgb + "/Filter /FlateDecode")});
    out.append({"lzw garbage", withImage(noise(18, 4000), rgb + "/Filter /LZWDecode")});
    out.append({"run length garbage", withImage(noise(19, 4000), rgb + "/Filter /RunLengthDecode")});
    out.append({"predictor absurd",
                withImage(deflate(noise(20, 100)),
                          rgb + "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors 9999 "
                                "/BitsPerComponent 99 /Columns -5 >>")});
    // Three bytes where 12,288 are expected, with no filter.
    out.append({"data far too short", withImage("abc", rgb)});
    out.append(
        {"dimensions gigantic", withImage(noise(21, 1000), "/Width 2000000000 /Height 2000000000 /ColorSpace "
                                                           "/DeviceRGB /BitsPerComponent 8")});
    out.append(
        {"dimensions overflow product", withImage(noise(22, 1000), "/Width 65536 /Height 65537 /ColorSpace "
                                                                   "/DeviceCMYK /BitsPerComponent 16")});
    out.append({"dimensions zero and negative",
                withImage(noise(23, 100), "/Width 0 /Height -7 /ColorSpace /DeviceRGB /BitsPerComponent 8")});
    for (QByteArray bpc : QList<QByteArray>{"0", "3", "7", "64", "-8"})
        out.append({"bits per component " + QString::fromLatin1(bpc),
                    withImage(noise(24, 20000),
                              "/Width 64 /Height 64 /ColorSpace /DeviceRGB /BitsPerComponent " + bpc)});
    out.append(
        {"indexed lookup short",
         withImage(noise(25, 4096),
                   "/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 255 <00>]")});
    out.append({"indexed hival absurd",
                withImage(noise(26, 4096),
                          "/Width 64 /Height 64 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB "
                          "2147483647 (abc)]")});
    out.append(
        {"colour space refers to itself", onePage(kImage, [](RawPdfWriter& pdf) {
             const int cs = pdf.reserve();
             // The base of the indexed colour space is the colour space itself.
             pdf.setObject(cs, "[/Indexed " + ref(cs) + " 1 <000000FFFFFF>]");
             return "/Resources << /XObject << /Im1 " +
                    ref(pdf.addStream(noise(27, 4096), "/Type /XObject /Subtype /Image /Width 64 /Height 64 "
                                                       "/BitsPerComponent 8 /ColorSpace " +
                                                           ref(cs))) +
                    " >> >>";
         })});
    out.append({"icc profile garbage", onePage(kImage, [](RawPdfWriter& pdf) {
                    // The ICC profile is 2000 noise bytes, with a component count of 3 that
                    // matches the image.
                    const int icc = pdf.addStream(noise(28, 2000), "/N 3");
                    return "/Resources << /XObject << /Im1 " +
                           ref(pdf.addStream(
                               noise(29, 64 * 64 * 3),
                               "/Type /XObject /Subtype /Image /Width 64 /Height 64 /BitsPerComponent 8 "
                               "/ColorSpace [/ICCBased " +
                                   ref(icc) + "]")) +
                           " >> >>";
                })});
    out.append({"soft mask is the image itself", onePage(kImage, [](RawPdfWriter& pdf) {
                    const int image = pdf.reserve();
                    // The image's /SMask is the image itself.
                    pdf.setStream(image, noise(30, 64 * 64 * 3),
                                  "/Type /XObject /Subtype /Image " +
                                      QByteArray("/Width 64 /Height 64 /ColorSpace "
                                                 "/DeviceRGB /BitsPerComponent 8 /SMask ") +
                                      ref(image));
                    return "/Resources << /XObject << /Im1 " + ref(image) + " >> >>";
                })});
    out.append({"decode array wrong", withImage(noise(31, 64 * 64 * 3), rgb + "/Decode [1e30 -1e30 /x]")});
    out.append(
        {"inline image garbage", onePage("q 100 0 0 100 0 0 cm BI /W 64 /H 64 /CS /RGB /BPC 8 /F /DCT ID " +
                                         noise(32, 3000) + " EI Q\n")});
    out.append({"inline image never ends",
                onePage("q 100 0 0 100 0 0 cm BI /W 4000 /H 4000 /CS /G /BPC 8 ID " + noise(33, 5000))});
    out.append({"shading absurd", onePage("/Sh1 sh\n", [](RawPdfWriter&) {
                    // A free-form triangle mesh with no vertex data, a /Decode array of two
                    // numbers and a /Function that names object 99.
                    return QByteArray(
                        "/Resources << /Shading << /Sh1 << /ShadingType 4 /ColorSpace /DeviceRGB "
                        "/BitsPerCoordinate 32 /BitsPerComponent 16 /BitsPerFlag 8 /Decode [0 1] "
                        "/Function 99 0 R >> >> >>");
                })});
    return out;
}

QList<Case> objectStreamLoops() {
    QList<Case> out;
    // The catalog names object 2 as the page tree, and the page tree names object 3 as the page.
    // Most cases below place 2 and 3 in object stream 10.
    const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const QByteArray pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>";
    // The object stream (10) claims to hold itself.
    out.append({"object stream holds itself",
                xrefStreamFile({{1, catalog}}, {{2, {10, 0}}, {3, {10, 1}}, {10, {10, 2}}})});
    // Objects 2 and 3 live in 10, which lives in 11, which lives in 10.
    out.append({"object streams hold each other",
                xrefStreamFile({{1, catalog}}, {{2, {10, 0}}, {3, {10, 1}}, {10, {11, 0}}, {11, {10, 2}}})});
    out.append({"object stream extends itself",
                xrefStreamFile({{1, catalog}, {10, objectStream({{2, pages}, {3, page}}, "/Extends 10 0 R")}},
                               {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"object stream count huge",
                xrefStreamFile({{1, catalog},
                                {10, objectStream({{2, pages}, {3, page}}).replace("/N 2", "/N 2147483647")}},
                               {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"object stream first beyond end",
                xrefStreamFile(
                    {{1, catalog},
                     {10, objectStream({{2, pages}, {3, page}}).replace("/First ", "/First 99999 /Old ")}},
                    {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"object stream index out of range",
                xrefStreamFile({{1, catalog}, {10, objectStream({{2, pages}, {3, page}})}},
                               {{2, {10, 0}}, {3, {10, 999}}})});
    out.append({"object stream entry names another number",
                xrefStreamFile({{1, catalog}, {10, objectStream({{3, pages}, {2, page}})}},
                               {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"object stream header garbage",
                xrefStreamFile({{1, catalog},
                                {10, "<< /Type /ObjStm /N 2 /First 10 /Length 40 >>\nstream\n" +
                                         noise(40, 40) + "\nendstream"}},
                               {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"object stream is not a stream",
                xrefStreamFile({{1, catalog}, {10, "<< /Type /ObjStm /N 2 /First 0 >>"}},
                               {{2, {10, 0}}, {3, {10, 1}}})});
    out.append({"xref stream prev loops", [&] {
                    QByteArray bytes = xrefStreamFile({{1, catalog}, {2, pages}, {3, page}}, {});
                    // Adding 10 skips the text "startxref\n". The offset's digits run up to the
                    // next newline.
                    const qsizetype at = bytes.lastIndexOf("startxref\n") + 10;
                    const QByteArray offset = bytes.mid(at, bytes.indexOf('\n', at) - at);
                    // The cross-reference stream's /Prev is its own offset, so reading earlier
                    // sections returns to it.
                    return bytes.replace("/Type /XRef", "/Type /XRef /Prev " + offset);
                }()});
    return out;
}

QList<Case> pageTreeLoops() {
    QList<Case> out;
    // Reserves the catalog and the root of the page tree, lets build write the tree, and then
    // writes the catalog last.
    const auto tree = [](const std::function<void(RawPdfWriter&, int pages, int catalog)>& build) {
        RawPdfWriter pdf;
        const int catalog = pdf.reserve();
        const int pages = pdf.reserve();
        build(pdf, pages, catalog);
        pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
        return pdf.finish(catalog);
    };
    // Leaves have a media box but no contents, so only the tree walk is tested.
    const QByteArray leafTail = " /MediaBox [0 0 200 200] >>";
    out.append({"kids hold their parent", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + leafTail);
                    // The root lists itself among its own kids.
                    pdf.setObject(pages,
                                  "<< /Type /Pages /Kids [" + ref(leaf) + " " + ref(pages) + "] /Count 2 >>");
                })});
    out.append({"two nodes hold each other", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int inner = pdf.reserve();
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(inner) + leafTail);
                    // The inner node lists the root as a kid, so the root and the inner node hold
                    // each other. Both claim 5 pages while there is one leaf.
                    pdf.setObject(inner, "<< /Type /Pages /Parent " + ref(pages) + " /Kids [" + ref(leaf) +
                                             " " + ref(pages) + "] /Count 5 >>");
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(inner) + "] /Count 5 >>");
                })});
    out.append({"kids hold the catalog", tree([&](RawPdfWriter& pdf, int pages, int catalog) {
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + leafTail);
                    // The catalog is listed as a page-tree kid.
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(leaf) + " " + ref(catalog) +
                                             "] /Count 2 >>");
                })});
    out.append({"same page many times", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + leafTail);
                    QByteArray kids;
                    // One leaf listed 1000 times, with /Count matching the list.
                    for (int i = 0; i < 1000; ++i)
                        kids += ref(leaf) + " ";
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + kids + "] /Count 1000 >>");
                })});
    out.append({"parent chain loops for inherited box", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int a = pdf.reserve();
                    // a and b name each other as parent, and the leaf under a has no media box.
                    // Looking up an inherited box therefore climbs the loop. Neither a nor b is
                    // listed by the root.
                    const int b =
                        pdf.addObject("<< /Type /Pages /Parent " + ref(a) + " /Kids [] /Count 0 >>");
                    pdf.setObject(a, "<< /Type /Pages /Parent " + ref(b) + " /Kids [] /Count 0 >>");
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(a) + " >>");
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(leaf) + "] /Count 1 >>");
                })});
    out.append({"page is its own parent", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int leaf = pdf.reserve();
                    // The leaf is its own parent and has no media box to find.
                    pdf.setObject(leaf, "<< /Type /Page /Parent " + ref(leaf) + " >>");
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(leaf) + "] /Count 1 >>");
                })});
    out.append({"deep page tree", tree([&](RawPdfWriter& pdf, int pages, int) {
                    int child = pdf.reserve();
                    int parent = pages;
                    // 5000 Pages nodes, each with one kid, lead down to a single leaf.
                    const int depth = 5000;
                    for (int i = 0; i < depth; ++i) {
                        const int next = pdf.reserve();
                        pdf.setObject(child, "<< /Type /Pages /Parent " + ref(parent) + " /Kids [" +
                                                 ref(next) + "] /Count 1 >>");
                        parent = child;
                        child = next;
                    }
                    pdf.setObject(child, "<< /Type /Page /Parent " + ref(parent) + leafTail);
                    // The root's one kid is object pages + 1, the number following the root's own.
                    // The chain's first node was the first object reserved after the root.
                    pdf.setObject(pages, "<< /Type /Pages /Kids [" + ref(pages + 1) + "] /Count 1 >>");
                })});
    out.append({"kids not an array", tree([&](RawPdfWriter& pdf, int pages, int) {
                    // /Kids is a number, while /Count claims 3 pages.
                    pdf.setObject(pages, "<< /Type /Pages /Kids 42 /Count 3 >>");
                })});
    out.append({"kids of wrong types", tree([&](RawPdfWriter& pdf, int pages, int) {
                    const int leaf = pdf.addObject("<< /Type /Page /Parent " + ref(pages) + leafTail);
                    // Kids of every wrong type: a number, a string, a name, null and an array,
                    // then one real leaf and a reference to object 999.
                    pdf.setObject(pages, "<< /Type /Pages /Kids [1 (x) /N null [] " + ref(leaf) +
                                             " 999 0 R] /Count 7 >>");
                })});
    return out;
}

QList<Case> all(const QByteArray& valid) {
    QList<Case> out;
    // truncations and bitFlips are called with only the file, so their other counts come from
    // default arguments in their declarations. The order of the families fixes the order of the
    // cases.
    for (const QList<Case>& family : {truncations(valid), bitFlips(valid), noiseAfterHeader(), brokenXref(),
                                      recursiveObjects(), hugeObjects(), absurdPageBoxes(), brokenFonts(),
                                      brokenImages(), objectStreamLoops(), pageTreeLoops(), unboundedWalks()})
        out += family;
    return out;
}

} // namespace CorruptPdfs
