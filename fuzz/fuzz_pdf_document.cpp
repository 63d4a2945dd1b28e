// The engine adapter on arbitrary bytes: what the viewer does with a file, in
// the order it does it. Loaded whole and with the page table deferred; the
// first pages' boxes, display lists, a small render, text and links; the
// layer list and one toggle; then the deferred table read and adopted and
// the links read again. Any bytes must end in a document or a refusal,
// quickly (./scripts/fuzz runs this target with a time-out per input and an
// RSS limit, see fuzz_pdf_document.options): a walk over the file's graph
// that runs away, or a structure sized by the file's own claim, is a finding.
//
// Seeds (fuzz/corpus/fuzz_pdf_document, written by make-pdf-document-seeds):
// a sound document and one small file of each hostile family.
#include "platform/pdf/PdfCookie.h"
#include "platform/pdf/PdfDisplayList.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfEngine.h"

#include <QCoreApplication>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The viewer's own limit on pages.
constexpr int kMaximumPages = 20000;
// Pages probed per document: the first two and the last.
constexpr int kPagesProbed = 2;

// The input lives in an anonymous in-memory file, opened by path like any PDF.
struct Input {
    int fd = -1;
    QString path;
};

Input& input() {
    static Input in = [] {
        Input i;
        i.fd = memfd_create("fuzz-pdf", 0);
        if (i.fd < 0)
            std::abort();
        i.path = QStringLiteral("/proc/self/fd/%1").arg(i.fd);
        return i;
    }();
    return in;
}

const PdfEngine& engine() {
    static int argc = 1;
    static char name[] = "fuzz_pdf_document";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv); // the engine's completions live here
    (void)app;
    static PdfEngine* e = new PdfEngine(); // kept to the end of the process
    return *e;
}

void probePage(PdfDocument& doc, int index) {
    PdfPage* page = doc.page(index);
    if (!page)
        std::abort();
    (void)page->boundsForBox(PdfDisplayBox::Crop);
    (void)page->boundsForBox(PdfDisplayBox::Media);
    PdfCookie cookie;
    const PdfDisplayList list = doc.buildDisplayList(index, &cookie);
    if (!list.isNull())
        (void)renderTile(list, PdfDisplayBox::Crop, 0.1, page->rotation(), QRect(0, 0, 32, 32), &cookie);
    (void)page->text(&cookie);
    for (const PdfLink& link : doc.links(index)) {
        if (link.kind == PdfLink::Kind::Page && (link.targetPage < 0 || link.targetPage >= doc.pageCount()))
            std::abort();
    }
}

void probe(const PdfEngine& e, PdfPageTable table) {
    const PdfLoadResult loaded = PdfDocument::load(e, input().path, table, kMaximumPages);
    if (!loaded.ok())
        return;
    PdfDocument& doc = *loaded.document;
    if (doc.pageCount() < 0 || doc.pageCount() > kMaximumPages)
        std::abort();
    const int last = doc.pageCount() - 1;
    for (int i = 0; i < std::min(kPagesProbed, doc.pageCount()); ++i)
        probePage(doc, i);
    const PdfLayerList layers = doc.layers();
    for (int i = 0; i < layers.entries.size(); ++i) {
        if (layers.entries[i].isToggleable()) {
            doc.setLayerSelected(i, !layers.entries[i].selected);
            if (doc.pageCount() > 0)
                probePage(doc, 0);
            break;
        }
    }
    if (!doc.pageTableComplete()) {
        const std::vector<PdfPageFileValues> values = doc.readPageTable();
        if (!values.empty() && int(values.size()) != doc.pageCount())
            std::abort();
        doc.adoptPageTable(values);
    }
    if (last >= kPagesProbed)
        probePage(doc, last);
    if (last >= 0)
        (void)doc.links(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const PdfEngine& e = engine();
    Input& in = input();
    if (ftruncate(in.fd, 0) != 0 || pwrite(in.fd, data, size, 0) != ssize_t(size))
        std::abort();
    probe(e, PdfPageTable::Complete);
    probe(e, PdfPageTable::Deferred);
    return 0;
}
