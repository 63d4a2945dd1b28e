// The layers (optional content) of a PdfDocument: reading the list of the
// default configuration and changing which layers are shown.

#include "platform/pdf/MupdfLayers.h"
#include "platform/pdf/PdfDocument.h"
#include "platform/pdf/PdfDocumentPrivate.h"

using namespace mupdf_glue;

namespace {

// Reads the list under the document's lock (held by the caller).
bool readList(fz_context* ctx, fz_document* doc, PdfLayerList* list, std::vector<int>* indices) {
    RawLayerList raw;
    if (!readLayers(ctx, doc, PdfLayerList::kMaximumEntries, &raw))
        return false;
    PdfLayerList out;
    out.hasOptionalContent = raw.hasLayers != 0;
    // The list is marked truncated when the engine reports more layers than it returned, e.g.
    // total 12 with count 10.
    out.truncated = raw.total > raw.count;
    out.orderIgnored = raw.orderIgnored != 0;
    out.entries.reserve(raw.count);
    // The indices are cleared so they stay parallel to out.entries: entry i's engine layer index
    // is indices[i].
    indices->clear();
    for (int i = 0; i < raw.count; ++i) {
        const RawLayer& r = raw.entries[i];
        PdfLayer layer;
        layer.text = r.text ? QString::fromUtf8(r.text) : QString();
        layer.depth = r.depth;
        // Any kind other than a label or a radio button becomes a Checkbox.
        layer.kind = r.kind == RawLayerLabel   ? PdfLayer::Kind::Label
                     : r.kind == RawLayerRadio ? PdfLayer::Kind::Radio
                                               : PdfLayer::Kind::Checkbox;
        layer.selected = r.selected != 0;
        layer.locked = r.locked != 0;
        out.entries.append(layer);
        indices->push_back(r.layer);
    }
    freeRawLayers(&raw);
    *list = std::move(out);
    return true;
}

} // namespace

void PdfDocument::readLayers() {
    fz_context* ctx = m_d->core->context();
    if (!ctx)
        return;
    PdfLayerList list;
    std::vector<int> indices;
    {
        std::lock_guard guard(m_d->lock);
        if (!readList(ctx, m_d->doc, &list, &indices)) {
            // A broken layer description: the pages still draw as the engine
            // sees fit; the list only says that the file has layers.
            list = PdfLayerList();
            list.hasOptionalContent = true;
        }
    }
    // The results are stored under layersMutex only after `lock` is released, so layers() callers
    // wait for this copy and not for the engine read.
    std::lock_guard guard(m_d->layersMutex);
    m_d->layers = list;
    // defaultLayers takes the state read here, and resetLayers later steers the current list back
    // towards its selection.
    m_d->defaultLayers = list;
    m_d->layerIndices = indices;
}

PdfLayerList PdfDocument::layers() const {
    std::lock_guard guard(m_d->layersMutex);
    return m_d->layers;
}

// Callers hold `lock`, which guards lastLayout. prefetchLock is taken inside it, so the order is
// `lock` first, then prefetchLock.
void PdfDocument::contentChangedLocked() {
    m_d->lastLayout.reset();
    {
        std::lock_guard guard(m_d->prefetchLock);
        m_d->prefetched.reset();
    }
    m_contentRevision.fetch_add(1, std::memory_order_acq_rel);
    for (PdfPage& page : m_pages)
        page.forgetText();
}

namespace {

// The changes that turn `from` into `wanted`: hiding first, then showing, so
// a radio group never passes through two shown members.
std::vector<std::pair<int, bool>> changesTowards(const PdfLayerList& from, const QList<bool>& wanted) {
    std::vector<std::pair<int, bool>> changes;
    // A shorter `wanted` leaves the tail untouched: with 5 entries and 3 wanted values, only
    // entries 0 to 2 are considered.
    const qsizetype n = std::min(from.entries.size(), wanted.size());
    for (int pass = 0; pass < 2; ++pass) {
        const bool show = pass == 1;
        for (qsizetype i = 0; i < n; ++i) {
            const PdfLayer& layer = from.entries[i];
            // For example, if A is selected and B is not, and wanted is {false, true}, pass 0 adds
            // (0,false) and pass 1 adds (1,true). Entries already as wanted add nothing.
            if (layer.isToggleable() && wanted[i] == show && layer.selected != show)
                changes.emplace_back(int(i), show);
        }
    }
    return changes;
}

} // namespace

bool PdfDocument::changeLayers(const std::vector<std::pair<int, bool>>& changes) {
    fz_context* ctx = m_d->core->context();
    // An empty change set returns false without touching the engine.
    if (!ctx || changes.empty())
        return false;
    std::vector<int> indices;
    PdfLayerList before;
    {
        // The copies are taken and layersMutex is released before `lock` is taken, which keeps the
        // order `lock` then layersMutex used below.
        std::lock_guard guard(m_d->layersMutex);
        indices = m_d->layerIndices;
        before = m_d->layers;
    }
    PdfLayerList after;
    std::vector<int> afterIndices;
    {
        std::lock_guard guard(m_d->lock);
        for (const auto& [entry, selected] : changes) {
            // Entries out of range or with index -1 (labels) are skipped.
            if (entry >= 0 && size_t(entry) < indices.size() && indices[size_t(entry)] >= 0)
                setLayerShown(ctx, m_d->doc, indices[size_t(entry)], selected ? 1 : 0);
        }
        // The list is read back instead of being derived from `changes`, so the stored state is
        // whatever the engine now reports. If that read fails, the earlier list stays.
        if (!readList(ctx, m_d->doc, &after, &afterIndices)) {
            after = before;
            afterIndices = indices;
        }
        // Whatever the engine did, pages parsed from here on may differ.
        contentChangedLocked();
        std::lock_guard listGuard(m_d->layersMutex);
        m_d->layers = after;
        m_d->layerIndices = afterIndices;
    }
    // The result is true only if the selection differs. A request the engine ignored returns
    // false, even though the content was already marked changed.
    return after.selection() != before.selection();
}

bool PdfDocument::setLayerSelected(int index, bool selected) {
    {
        std::lock_guard guard(m_d->layersMutex);
        // An out-of-range index, an entry that cannot be toggled, or an entry already in the
        // wanted state returns false without any engine call.
        if (index < 0 || index >= m_d->layers.entries.size() ||
            !m_d->layers.entries[index].isToggleable() || m_d->layers.entries[index].selected == selected)
            return false;
    }
    return changeLayers({{index, selected}});
}

bool PdfDocument::resetLayers() {
    PdfLayerList current;
    QList<bool> defaults;
    {
        std::lock_guard guard(m_d->layersMutex);
        current = m_d->layers;
        // The defaults are matched to the current entries by position; changesTowards uses the
        // shorter length.
        defaults = m_d->defaultLayers.selection();
    }
    return changeLayers(changesTowards(current, defaults));
}

void PdfDocument::applyLayerSelection(const QList<bool>& selection) {
    changeLayers(changesTowards(layers(), selection));
}
