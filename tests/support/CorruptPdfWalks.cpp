// The hostile families aimed at walks over a file's object graph: page
// trees, layer orders and radio groups that name one node again and again,
// cross-references that number absurdly many objects, pages full of internal
// links. Each file is a few kilobytes and costs the engine's own routines
// minutes or gigabytes when walked without a visited set or a budget.

#include "CorruptPdfs.h"

#include "RawPdfWriter.h"

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace CorruptPdfs {

namespace {

using RawPdfSyntax::deflate;
using RawPdfSyntax::num;
using RawPdfSyntax::ref;

const QByteArray kLeafTail = " /MediaBox [0 0 200 200] /Contents @C@ >>";
const QByteArray kContent = "0 0 1 RG 20 20 160 160 re S\n";

// A page dictionary body under `parent` drawing kContent (stream `content`).
QByteArray leaf(int parent, int content) {
    QByteArray tail = kLeafTail;
    tail.replace("@C@", ref(content));
    return "<< /Type /Page /Parent " + ref(parent) + tail;
}

// A chain of `levels` Pages nodes, each listing the next one `width` times
// (a DAG: no loop, 2^levels paths for width 2); the last is empty. Returns
// the first node's number.
int sharedChain(RawPdfWriter& pdf, int parent, int levels, int width) {
    const int first = pdf.reserve();
    int node = first;
    int up = parent;
    for (int i = 0; i < levels; ++i) {
        const bool last = i == levels - 1;
        const int next = last ? 0 : pdf.reserve();
        QByteArray kids;
        for (int k = 0; !last && k < width; ++k)
            kids += ref(next) + " ";
        pdf.setObject(node, "<< /Type /Pages /Parent " + ref(up) + " /Kids [" + kids + "] /Count 0 >>");
        up = node;
        node = next;
    }
    return first;
}

// `pages` real pages, then a shared chain, under one root whose /Count is `pages`.
// `padding` empty objects let a large /Count pass the count-versus-objects check.
QByteArray pagesThenSharedChain(int pages, int levels, int padding = 0) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    const int content = pdf.addStream(kContent);
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += ref(pdf.addObject(leaf(root, content))) + " ";
    kids += ref(sharedChain(pdf, root, levels, 2));
    for (int i = 0; i < padding; ++i)
        pdf.addObject("null");
    pdf.setObject(root, "<< /Type /Pages /Kids [" + kids + "] /Count " + num(pages) + " >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + " >>");
    return pdf.finish(catalog);
}

// A one-page document with `layers` layers; the page draws a square in the
// first layer. `properties` gets the layers' numbers and returns the rest of
// /OCProperties' /D dictionary (order, radio groups, states).
QByteArray layered(int layers, const std::function<QByteArray(RawPdfWriter&, const QList<int>&)>& properties) {
    RawPdfWriter pdf;
    const int catalog = pdf.reserve();
    const int root = pdf.reserve();
    QList<int> ocgs;
    QByteArray list;
    for (int i = 0; i < layers; ++i) {
        ocgs.append(pdf.addObject("<< /Type /OCG /Name (L" + num(i) + ") >>"));
        list += ref(ocgs.last()) + " ";
    }
    const int content = pdf.addStream("/OC /L0 BDC 0 0 1 RG 20 20 160 160 re S EMC\n");
    const int page = pdf.addObject("<< /Type /Page /Parent " + ref(root) +
                                   " /MediaBox [0 0 200 200] /Contents " + ref(content) +
                                   " /Resources << /Properties << /L0 " + ref(ocgs.first()) + " >> >> >>");
    const QByteArray d = properties(pdf, ocgs);
    pdf.setObject(root, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + " /OCProperties << /OCGs [" + list +
                               "] /D << " + d + " >> >> >>");
    return pdf.finish(catalog);
}

// `levels` arrays, each listing the next `width` times; the last lists the
// first layer. Returns the first array's number.
int sharedOrder(RawPdfWriter& pdf, int levels, int width, int layer) {
    const int first = pdf.reserve();
    int node = first;
    for (int i = 0; i < levels; ++i) {
        const bool last = i == levels - 1;
        const int next = last ? 0 : pdf.reserve();
        QByteArray items = "(Group " + num(i) + ") ";
        for (int k = 0; k < width; ++k)
            items += (last ? ref(layer) : ref(next)) + " ";
        pdf.setObject(node, "[" + items + "]");
        node = next;
    }
    return first;
}

// A file whose objects numbered in `packed` sit in compressed object streams
// of 100 objects each, the others written plainly, with a compressed
// cross-reference stream. The object streams before the one numbered
// `damaged` (0-based; 0 for none) have 32 bytes in the middle of their
// compressed data overwritten, so their objects fail to load.
QByteArray packedFile(const std::map<int, QByteArray>& objects, const std::set<int>& packed, int catalog,
                      int damaged) {
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::map<int, qint64> offsets;
    int next = 1;
    for (const auto& [n, body] : objects) {
        next = std::max(next, n + 1);
        if (packed.count(n))
            continue;
        offsets[n] = out.size();
        out += num(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    std::map<int, std::pair<int, int>> where; // object -> (stream, index)
    const std::vector<int> members(packed.begin(), packed.end());
    for (size_t start = 0, stream = 0; start < members.size(); start += 100, ++stream) {
        QByteArray header, bodies;
        const size_t end = std::min(members.size(), start + 100);
        for (size_t i = start; i < end; ++i) {
            header += num(members[i]) + " " + num(bodies.size()) + " ";
            bodies += objects.at(members[i]) + " ";
            where[members[i]] = {next, int(i - start)};
        }
        QByteArray data = deflate(header + bodies);
        if (int(stream) < damaged)
            data.replace(data.size() / 2, 32, QByteArray(32, '\x5a'));
        offsets[next] = out.size();
        out += num(next) + " 0 obj\n<< /Type /ObjStm /N " + num(qint64(end - start)) + " /First " +
               num(header.size()) + " /Filter /FlateDecode /Length " + num(data.size()) + " >>\nstream\n" + data +
               "\nendstream\nendobj\n";
        ++next;
    }
    const int xref = next;
    offsets[xref] = out.size();
    QByteArray rows;
    const auto put = [&rows](int type, quint32 f2, quint16 f3) {
        rows += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            rows += char((f2 >> shift) & 0xff);
        rows += char(f3 >> 8);
        rows += char(f3 & 0xff);
    };
    for (int n = 0; n <= xref; ++n) {
        if (auto w = where.find(n); w != where.end())
            put(2, quint32(w->second.first), quint16(w->second.second));
        else if (auto o = offsets.find(n); o != offsets.end())
            put(1, quint32(o->second), 0);
        else
            put(0, 0, 0xffff);
    }
    const QByteArray data = deflate(rows);
    out += num(xref) + " 0 obj\n<< /Type /XRef /Size " + num(xref + 1) + " /W [1 4 2] /Root " + ref(catalog) +
           " /Filter /FlateDecode /Length " + num(data.size()) + " >>\nstream\n" + data +
           "\nendstream\nendobj\nstartxref\n" + num(offsets[xref]) + "\n%%EOF\n";
    return out;
}

// `layers` layers in one radio group, all listed in the order and all off,
// packed in object streams (the shape of a drawing program's export); the
// first `damaged` streams (of the layers) damaged.
QByteArray packedRadioGroup(int layers, int damaged) {
    std::map<int, QByteArray> objects;
    std::set<int> packed;
    const int catalog = 1;
    const int root = 2;
    const int page = 3;
    const int content = 4;
    QByteArray members;
    for (int i = 0; i < layers; ++i) {
        objects[10 + i] = "<< /Type /OCG /Name (L" + num(i) + ") >>";
        packed.insert(10 + i);
        members += ref(10 + i) + " ";
    }
    const int lists = 10 + layers;
    for (int i = 0; i < 3; ++i) {
        objects[lists + i] = "[" + members + "]";
        packed.insert(lists + i);
    }
    const QByteArray drawing = "/OC /L0 BDC 0 0 1 RG 20 20 160 160 re S EMC\n";
    objects[content] = "<< /Length " + num(drawing.size()) + " >>\nstream\n" + drawing + "\nendstream";
    objects[page] = "<< /Type /Page /Parent " + ref(root) + " /MediaBox [0 0 200 200] /Contents " + ref(content) +
                    " /Resources << /Properties << /L0 " + ref(10) + " >> >> >>";
    objects[root] = "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>";
    objects[catalog] = "<< /Type /Catalog /Pages " + ref(root) + " /OCProperties << /OCGs " + ref(lists) +
                       " /D << /Order " + ref(lists) + " /RBGroups [" + ref(lists + 1) + "] /OFF " +
                       ref(lists + 2) + " >> >> >>";
    return packedFile(objects, packed, catalog, damaged);
}

} // namespace

QList<Case> sharedPageTrees() {
    QList<Case> out;
    // 2^30 paths through 30 nodes after one real page.
    out.append({"page tree shares its nodes 30 levels deep", pagesThenSharedChain(1, 30)});
    // Nothing but empty nodes: the engine's loader finds no page to stop at.
    out.append({"page tree of shared empty nodes", [] {
                    RawPdfWriter pdf;
                    const int catalog = pdf.reserve();
                    const int root = pdf.reserve();
                    const int chain = sharedChain(pdf, root, 30, 2);
                    pdf.setObject(root, "<< /Type /Pages /Kids [" + ref(chain) + " " + ref(chain) + "] /Count 1 >>");
                    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + " >>");
                    return pdf.finish(catalog);
                }()});
    // Large enough for the page table to be read after the document is shown.
    out.append({"large page tree shares its nodes", pagesThenSharedChain(1000, 30)});
    out.append({"page tree lists one node ten times on 8 levels", [] {
                    RawPdfWriter pdf;
                    const int catalog = pdf.reserve();
                    const int root = pdf.reserve();
                    const int content = pdf.addStream(kContent);
                    const int page = pdf.addObject(leaf(root, content));
                    const int chain = sharedChain(pdf, root, 8, 10);
                    pdf.setObject(root, "<< /Type /Pages /Kids [" + ref(page) + " " + ref(chain) + "] /Count 1 >>");
                    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + " >>");
                    return pdf.finish(catalog);
                }()});
    return out;
}

QList<Case> sharedLayerOrders() {
    QList<Case> out;
    out.append({"layer order shares its arrays 12 levels of 10", layered(1, [](RawPdfWriter& pdf, const QList<int>& l) {
                    return "/Order [" + ref(sharedOrder(pdf, 12, 10, l.first())) + "]";
                })});
    out.append({"layer order loops through a shared array", layered(2, [](RawPdfWriter& pdf, const QList<int>& l) {
                    const int a = pdf.reserve();
                    const int b = pdf.reserve();
                    pdf.setObject(a, "[(A) " + ref(l[0]) + " " + ref(b) + " " + ref(b) + "]");
                    pdf.setObject(b, "[(B) " + ref(l[1]) + " " + ref(a) + " " + ref(b) + "]");
                    return "/Order [" + ref(a) + " " + ref(b) + "] /OFF [" + ref(l[1]) + "]";
                })});
    // More items than the file's objects can honestly hold: the order is ignored.
    out.append({"layer order of 20,000 items", layered(3, [](RawPdfWriter&, const QList<int>& l) {
                    QByteArray items;
                    items.reserve(20000 * 8);
                    for (int i = 0; i < 20000; ++i)
                        items += ref(l[i % 3]) + " ";
                    return "/Order [" + items + "]";
                })});
    return out;
}

QList<Case> largeRadioGroups() {
    QList<Case> out;
    out.append({"radio group of 5,000 layers", layered(5000, [](RawPdfWriter&, const QList<int>& l) {
                    QByteArray members;
                    for (int n : l)
                        members += ref(n) + " ";
                    return "/Order [" + members + "] /RBGroups [[" + members + "]] /OFF [" + members + "]";
                })});
    // Damaged object streams: their layers fail to load, and every engine
    // step that resolves one of them parses its stream again.
    out.append({"radio group of 5,000 layers in damaged object streams", packedRadioGroup(5000, 45)});
    out.append({"one radio group listed 2,000 times", layered(500, [](RawPdfWriter& pdf, const QList<int>& l) {
                    QByteArray members;
                    for (int n : l)
                        members += ref(n) + " ";
                    const int group = pdf.addObject("[" + members + "]");
                    QByteArray groups;
                    for (int i = 0; i < 2000; ++i)
                        groups += ref(group) + " ";
                    return "/Order [" + members + "] /RBGroups [" + groups + "]";
                })});
    return out;
}

QList<Case> claimedObjectCounts() {
    QList<Case> out;
    // A compressed cross-reference stream of 8,388,607 entries (all but four
    // free) in 57 KB, and a page tree claiming 8,000,000 pages.
    out.append({"cross-reference stream numbers 8,388,607 objects", [] {
                    QByteArray file = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
                    QList<qint64> offsets{0};
                    const QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>",
                                                   "<< /Type /Pages /Kids [3 0 R] /Count 8000000 >>",
                                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"};
                    for (int i = 0; i < bodies.size(); ++i) {
                        offsets.append(file.size());
                        file += num(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
                    }
                    const qint64 xrefOffset = file.size();
                    offsets.append(xrefOffset);
                    const int size = 8388607;
                    QByteArray rows(qsizetype(size) * 7, '\0');
                    for (int n = 0; n < offsets.size(); ++n) {
                        char* row = rows.data() + n * 7;
                        row[0] = char(n == 0 ? 0 : 1);
                        for (int b = 0; b < 4; ++b)
                            row[1 + b] = char((quint64(offsets[n]) >> (24 - 8 * b)) & 0xff);
                        row[5] = char(n == 0 ? 0xff : 0);
                        row[6] = char(n == 0 ? 0xff : 0);
                    }
                    const QByteArray data = deflate(rows);
                    file += "4 0 obj\n<< /Type /XRef /Size " + num(size) +
                            " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /Length " + num(data.size()) +
                            " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + num(xrefOffset) +
                            "\n%%EOF\n";
                    return file;
                }()});
    return out;
}

QList<Case> internalLinks() {
    QList<Case> out;
    out.append({"page with 50 links to points of 50 other pages", [] {
                    RawPdfWriter pdf;
                    const int catalog = pdf.reserve();
                    const int root = pdf.reserve();
                    const int first = pdf.reserve();
                    const int content = pdf.addStream(kContent);
                    QByteArray kids = ref(first) + " ";
                    QByteArray annots;
                    for (int i = 0; i < 50; ++i) {
                        const int target = pdf.addObject(leaf(root, content));
                        kids += ref(target) + " ";
                        annots += ref(pdf.addObject("<< /Type /Annot /Subtype /Link /Rect [" + num(i * 3) +
                                                    " 10 " + num(i * 3 + 2) + " 20] /Dest [" + ref(target) +
                                                    " /XYZ 10 " + num(100 + i) + " 0] >>")) +
                                  " ";
                    }
                    QByteArray page = leaf(root, content);
                    page.chop(2);
                    pdf.setObject(first, page + " /Annots [" + annots + "] >>");
                    pdf.setObject(root, "<< /Type /Pages /Kids [" + kids + "] /Count 51 >>");
                    pdf.setObject(catalog, "<< /Type /Catalog /Pages " + ref(root) + " >>");
                    return pdf.finish(catalog);
                }()});
    return out;
}

QList<Case> unboundedWalks() {
    QList<Case> out;
    for (const QList<Case>& family :
         {sharedPageTrees(), sharedLayerOrders(), largeRadioGroups(), claimedObjectCounts(), internalLinks()})
        out += family;
    return out;
}

} // namespace CorruptPdfs
