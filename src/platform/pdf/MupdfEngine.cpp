#include "platform/pdf/MupdfEngine.h"

#include "platform/pdf/MupdfLayers.h"
#include "platform/pdf/MupdfLinkBudget.h"
#include "platform/pdf/MupdfWalks.h"

#include <algorithm>
#include <atomic>
#include <errno.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <tuple>
#include <type_traits>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

// Plain C-style code on purpose: fz_try/fz_catch are setjmp/longjmp, which
// must not jump over C++ destructors.

namespace mupdf_glue {
namespace {

int isUsable(fz_rect r) {
    return isfinite(r.x0) && isfinite(r.y0) && isfinite(r.x1) && isfinite(r.y1) && r.x1 > r.x0 && r.y1 > r.y0;
}

fz_rect normalized(fz_rect r) {
    fz_rect n;
    n.x0 = fminf(r.x0, r.x1);
    n.x1 = fmaxf(r.x0, r.x1);
    n.y0 = fminf(r.y0, r.y1);
    n.y1 = fmaxf(r.y0, r.y1);
    return n;
}

// Boxes in user space, made usable: a missing or broken media box becomes
// US Letter; a crop box is clipped to the media box and falls back to it.
// Throws on engine errors (call inside fz_try).
void userBoxes(fz_context* ctx, pdf_obj* pageobj, fz_rect* media, fz_rect* crop, int* rotate) {
    fz_rect m = normalized(pdf_to_rect(ctx, pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(MediaBox))));
    if (!isUsable(m))
        m = fz_make_rect(0, 0, 612, 792);
    fz_rect c = m;
    pdf_obj* cropObj = pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(CropBox));
    if (pdf_is_array(ctx, cropObj)) {
        fz_rect given = normalized(pdf_to_rect(ctx, cropObj));
        if (isUsable(given)) {
            fz_rect clipped = fz_intersect_rect(given, m);
            if (isUsable(clipped))
                c = clipped;
        }
    }
    *media = m;
    *crop = c;
    *rotate = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, pageobj, PDF_NAME(Rotate)));
}

fz_rect toPageSpace(fz_rect userRect, fz_rect userCrop) {
    return fz_transform_rect(userRect, userToPageSpace(userCrop));
}

// The matrix that takes the engine's own display space of a loaded page
// (rotation by /Rotate included) into our unrotated page space.
fz_matrix displayToPageSpace(fz_context* ctx, fz_page* page) {
    pdf_page* ppage = pdf_page_from_fz_page(ctx, page);
    fz_rect media, crop, unusedMedia;
    int rotate;
    fz_matrix pageCtm;
    userBoxes(ctx, ppage->obj, &media, &crop, &rotate);
    pdf_page_transform(ctx, ppage, &unusedMedia, &pageCtm);
    return fz_concat(fz_invert_matrix(pageCtm), userToPageSpace(crop));
}

} // namespace

fz_matrix userToPageSpace(fz_rect userCrop) {
    // Flip y and put the crop box's top-left corner at the origin.
    return fz_make_matrix(1, 0, 0, -1, -userCrop.x0, userCrop.y1);
}

fz_matrix pageObjectDisplayToPageSpace(fz_context* ctx, pdf_obj* pageobj) {
    fz_rect media, crop, unusedMedia;
    int rotate;
    fz_matrix pageCtm;
    userBoxes(ctx, pageobj, &media, &crop, &rotate);
    pdf_page_obj_transform(ctx, pageobj, &unusedMedia, &pageCtm);
    return fz_concat(fz_invert_matrix(pageCtm), userToPageSpace(crop));
}

fz_matrix pageObjectUserToPageSpace(fz_context* ctx, pdf_obj* pageobj) {
    fz_rect media, crop;
    int rotate;
    userBoxes(ctx, pageobj, &media, &crop, &rotate);
    return userToPageSpace(crop);
}


namespace {

// A stream over a borrowed descriptor that reads with pread at its own
// position, the way the engine's own file stream reads with fread.
struct DescriptorStream {
    int fd;
    int64_t position;
    unsigned char buffer[8192];
};

int nextFromDescriptor(fz_context* ctx, fz_stream* stm, size_t) {
    DescriptorStream* state = (DescriptorStream*)stm->state;
    ssize_t n;
    do {
        n = pread(state->fd, state->buffer, sizeof state->buffer, (off_t)state->position);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error");
    state->position += n;
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    stm->pos = state->position;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// The engine hands over absolute (whence 0) or end-relative (whence 2) offsets.
void seekInDescriptor(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
    DescriptorStream* state = (DescriptorStream*)stm->state;
    int64_t base = 0;
    if (whence == SEEK_END) {
        struct stat info;
        if (fstat(state->fd, &info) != 0)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek");
        base = (int64_t)info.st_size;
    } else if (whence == SEEK_CUR) {
        base = state->position;
    }
    const int64_t target = base + offset;
    if (target < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek");
    state->position = target;
    stm->pos = target;
    stm->rp = state->buffer;
    stm->wp = state->buffer;
}

void dropDescriptorStream(fz_context* ctx, void* state) {
    fz_free(ctx, state); // the descriptor is borrowed
}

// Throws on failure (call inside fz_try).
fz_stream* openDescriptorStream(fz_context* ctx, int fd) {
    DescriptorStream* state = (DescriptorStream*)fz_calloc(ctx, 1, sizeof(DescriptorStream));
    state->fd = fd;
    state->position = 0;
    fz_stream* stm = fz_new_stream(ctx, state, nextFromDescriptor, dropDescriptorStream);
    stm->seek = seekInDescriptor;
    return stm;
}

} // namespace

int openDocument(fz_context* ctx, int fd, OpenedDocument* out) {
    fz_document* doc = NULL;
    pdf_document* pdoc = NULL;
    fz_stream* file = NULL;
    int status = OpenUnreadable;
    out->doc = NULL;
    out->pageCount = 0;
    out->encrypted = 0;
    out->repaired = 0;
    fz_var(doc);
    fz_var(pdoc);
    fz_var(file);
    fz_var(status);
    // The object count first, from the file itself: the engine sizes its
    // cross-reference table by what a cross-reference stream declares.
    struct stat info;
    const long long fileBytes = fstat(fd, &info) == 0 ? (long long)info.st_size : 0;
    const long long objectLimit = maximumObjectsFor(fileBytes);
    if (declaredObjectCount(fd, fileBytes) > objectLimit)
        return OpenUnreadable;
    fz_try(ctx) {
        file = openDescriptorStream(ctx, fd);
        pdoc = pdf_open_document_with_stream(ctx, file); // keeps its own reference
        doc = &pdoc->super;
        out->encrypted = pdoc->crypt != NULL;
        if (fz_needs_password(ctx, doc) && !fz_authenticate_password(ctx, doc, "")) {
            status = OpenLocked;
        } else {
            int count = pdf_count_pages(ctx, pdoc);
            // /Count is the file's own claim. Every page is an object of its
            // own, so more pages than objects is a lie; trusting it would size
            // the page tables (and the adapter's page list) by the lie. The
            // objects themselves are bounded by the file's size (a repaired
            // file numbers what it found, earlier sections may declare more).
            if (count > pdf_xref_len(ctx, pdoc) || pdf_xref_len(ctx, pdoc) > objectLimit)
                count = -1;
            else
                primeLayers(ctx, pdoc); // before anything reads the layers
            out->pageCount = count;
            out->repaired = pdf_was_repaired(ctx, pdoc);
            status = (count < 0 || (count == 0 && out->repaired)) ? OpenUnreadable : OpenOk;
        }
    }
    fz_catch(ctx) {
        status = OpenUnreadable;
    }
    fz_drop_stream(ctx, file);
    if (status != OpenOk) {
        fz_drop_document(ctx, doc);
        return status;
    }
    out->doc = doc;
    return OpenOk;
}

namespace {
// Whether pdf_lookup_page_obj hands out a reference of its own when the page
// tree is loaded (MuPDF 1.21 does, later versions lend one): -1 until probed.
std::atomic<int> g_lookupKeepsReference{-1};
} // namespace

pdf_obj* lookupPageObject(fz_context* ctx, pdf_document* pdoc, int index) {
    pdf_obj* obj = pdf_lookup_page_obj(ctx, pdoc, index);
    if (!obj || !pdoc->fwd_page_map)
        return obj; // found by walking the tree: always lent
    int keeps = g_lookupKeepsReference.load(std::memory_order_relaxed);
    if (keeps < 0) {
        const int before = pdf_obj_refs(ctx, obj);
        pdf_lookup_page_obj(ctx, pdoc, index);
        keeps = pdf_obj_refs(ctx, obj) > before ? 1 : 0;
        if (keeps)
            pdf_drop_obj(ctx, obj); // the probe's own lookup
        g_lookupKeepsReference.store(keeps, std::memory_order_relaxed);
    }
    // The document's object cache still holds the page; an extra reference
    // would keep it (and all it points to) alive after the document is gone.
    if (keeps)
        pdf_drop_obj(ctx, obj);
    return obj;
}

fz_page* loadPage(fz_context* ctx, fz_document* doc, int index) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    // The engine copies every link's address as it loads a page: keep the
    // page's links to their budgets first.
    if (pdoc)
        boundPageLinks(ctx, pdoc, lookupPageObject(ctx, pdoc, index));
    if (!pdoc || !pdoc->fwd_page_map)
        return fz_load_page(ctx, doc, index);
    // The page object is cached by the document; a load takes one reference
    // for the page (none when the page is open already). One more is the
    // engine's lookup keeping a reference of its own, given back here.
    pdf_obj* obj = lookupPageObject(ctx, pdoc, index);
    const int before = obj ? pdf_obj_refs(ctx, obj) : 0;
    fz_page* page = fz_load_page(ctx, doc, index);
    if (obj && pdf_obj_refs(ctx, obj) > before + 1)
        pdf_drop_obj(ctx, obj);
    return page;
}

int readPageInfos(fz_context* ctx, fz_document* doc, int count, RawPageInfo* infos) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) {
        for (int i = 0; i < count; ++i) {
            fz_rect media, crop;
            int rotate = 0;
            pdf_obj* pageobj = lookupPageObject(ctx, pdoc, i);
            userBoxes(ctx, pageobj, &media, &crop, &rotate);
            infos[i].media = toPageSpace(media, crop);
            infos[i].crop = toPageSpace(crop, crop);
            infos[i].rotate = rotate;
        }
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

int readPageInfo(fz_context* ctx, fz_document* doc, int index, RawPageInfo* info) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    int ok = 1;
    fz_var(ok);
    fz_try(ctx) {
        fz_rect media, crop;
        int rotate = 0;
        userBoxes(ctx, lookupPageObject(ctx, pdoc, index), &media, &crop, &rotate);
        info->media = toPageSpace(media, crop);
        info->crop = toPageSpace(crop, crop);
        info->rotate = rotate;
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok;
}

int loadPageTree(fz_context* ctx, fz_document* doc, int* overBudget) {
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (overBudget)
        *overBudget = 0;
    if (!pdoc)
        return 0;
    if (pdoc->fwd_page_map)
        return 1;
    int ok = 1;
    int state = PageTreeSound;
    fz_var(ok);
    fz_var(state);
    fz_try(ctx) {
        // The engine's loader walks every path: a tree whose nodes list one
        // node again on every level takes 2^levels steps (minutes for 30
        // levels of a 3 KB file, with the document's lock held). And its map
        // has /Count entries: a tree with fewer pages leaves the rest unset
        // (MuPDF 1.21 does not check), so a page looked up there would be
        // whatever object number the memory held. Such trees are broken and
        // never handed to it.
        state = pageTreeState(ctx, pdoc, pdf_count_pages(ctx, pdoc));
        if (state != PageTreeSound)
            fz_throw(ctx, FZ_ERROR_GENERIC, "broken page tree");
        pdf_load_page_tree(ctx, pdoc);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    if (!ok && pdoc->fwd_page_map)
        pdf_drop_page_tree(ctx, pdoc); // no half-built maps for later lookups
    if (overBudget)
        *overBudget = state == PageTreeOverBudget;
    return ok;
}

namespace {
// A kid that is a page leaf: /Type /Page, or no /Type and no /Kids.
int isPageLeaf(fz_context* ctx, pdf_obj* kid) {
    pdf_obj* type = pdf_dict_get(ctx, kid, PDF_NAME(Type));
    if (type)
        return pdf_name_eq(ctx, type, PDF_NAME(Page));
    return pdf_is_dict(ctx, kid) && !pdf_dict_get(ctx, kid, PDF_NAME(Kids));
}

int compareRevPageMap(const void* a, const void* b) {
    const int x = static_cast<const pdf_rev_page_map*>(a)->object;
    const int y = static_cast<const pdf_rev_page_map*>(b)->object;
    return (x > y) - (x < y);
}
} // namespace

int guessFlatPageTree(fz_context* ctx, fz_document* doc, int count) {
#if FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21
    // This MuPDF keeps its page map as object numbers: page_map_nesting counts
    // the loads, fwd_page_map[i] is page i's object, rev_page_map is sorted by
    // object. Exactly what pdf_load_page_tree fills in, from the kids' numbers.
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc || pdoc->fwd_page_map || pdoc->page_map_nesting != 0 || count <= 0)
        return 0;
    int installed = 0;
    int* fwd = NULL;
    pdf_rev_page_map* rev = NULL;
    fz_var(installed);
    fz_var(fwd);
    fz_var(rev);
    fz_try(ctx) {
        pdf_obj* root = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/Pages");
        pdf_obj* kids = pdf_dict_get(ctx, root, PDF_NAME(Kids));
        if (pdf_array_len(ctx, kids) == count && isPageLeaf(ctx, pdf_array_get(ctx, kids, 0)) &&
            isPageLeaf(ctx, pdf_array_get(ctx, kids, count - 1))) {
            fwd = static_cast<int*>(fz_malloc_array(ctx, count, int));
            rev = static_cast<pdf_rev_page_map*>(fz_malloc_array(ctx, count, pdf_rev_page_map));
            int usable = 1;
            for (int i = 0; i < count && usable; ++i) {
                pdf_obj* kid = pdf_array_get(ctx, kids, i);
                const int num = pdf_is_indirect(ctx, kid) ? pdf_to_num(ctx, kid) : 0;
                usable = num > 0;
                fwd[i] = num;
                rev[i].page = i;
                rev[i].object = num;
            }
            if (usable) {
                qsort(rev, size_t(count), sizeof *rev, compareRevPageMap);
                pdoc->map_page_count = count;
                pdoc->rev_page_map = rev;
                pdoc->fwd_page_map = fwd;
                pdoc->page_map_nesting = 1;
                fwd = NULL;
                rev = NULL;
                installed = 1;
            }
        }
    }
    fz_always(ctx) {
        fz_free(ctx, fwd);
        fz_free(ctx, rev);
    }
    fz_catch(ctx) {
        installed = 0;
    }
    return installed;
#else
    (void)ctx;
    (void)doc;
    (void)count;
    return 0;
#endif
}

int replacePageTreeGuess(fz_context* ctx, fz_document* doc, int* guessDiffered) {
    *guessDiffered = 1;
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    if (!pdoc || !pdoc->fwd_page_map)
        return loadPageTree(ctx, doc);
    // Outside every fz_try of this frame, so no longjmp passes its destructor.
    const std::vector<int> guess(pdoc->fwd_page_map, pdoc->fwd_page_map + pdoc->map_page_count);
    pdf_drop_page_tree(ctx, pdoc); // the guess is the only load: this frees it
    const int ok = loadPageTree(ctx, doc);
    if (ok && pdoc->fwd_page_map && pdoc->map_page_count == int(guess.size()))
        *guessDiffered = !std::equal(guess.begin(), guess.end(), pdoc->fwd_page_map);
    return ok;
}

void closeDocument(fz_context* ctx, fz_document* doc) {
    if (!doc)
        return;
    pdf_document* pdoc = pdf_document_from_fz_document(ctx, doc);
    fz_try(ctx) {
        if (pdoc && pdoc->fwd_page_map)
            pdf_drop_page_tree(ctx, pdoc);
    }
    fz_catch(ctx) {}
    fz_drop_document(ctx, doc);
}

// Loads page `index` and runs it, in page space, through the device that
// makeDevice builds on `target`. Returns 0 on an engine error or an abort;
// the target is left for the caller to keep or drop.
static int runPage(fz_context* ctx, fz_document* doc, int index, fz_device* (*makeDevice)(fz_context*, void*),
                   void* target, fz_cookie* cookie) {
    fz_page* page = NULL;
    fz_device* dev = NULL;
    int ok = 1;
    fz_var(page);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        page = loadPage(ctx, doc, index);
        fz_matrix m = displayToPageSpace(ctx, page);
        dev = makeDevice(ctx, target);
        fz_run_page(ctx, page, dev, m, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
        fz_drop_page(ctx, page);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    return ok && !(cookie && cookie->abort);
}

// Memory of a display list as it is recorded: every call into the list device
// runs with the thread's allocation charge counting, so what the device
// allocates (its node array, packed paths, stroke states, clip stacks) is
// charged and what it gives back is credited. What the interpreter loads
// between those calls (fonts, images, shadings, parsed objects) is not: the
// engine's store or the document holds and bounds it. Text objects are made by
// the interpreter but kept by the list, so each one the list is handed is
// charged by its size.
struct ListRecording {
    fz_display_list* list;
    fz_device original; // the list device's own callbacks
    AllocationCharge charge;
    const fz_text* lastText;
};

thread_local ListRecording* t_listRecording = NULL;

static long long textBytes(const fz_text* text) {
    if (!text)
        return 0;
    long long bytes = (long long)sizeof(fz_text);
    for (const fz_text_span* span = text->head; span; span = span->next)
        bytes += (long long)sizeof(fz_text_span) + (long long)span->cap * (long long)sizeof(fz_text_item);
    return bytes;
}

template <typename F> struct ListCall;
template <typename R, typename... A> struct ListCall<R (*)(fz_context*, fz_device*, A...)> {
    template <R (*fz_device::*Member)(fz_context*, fz_device*, A...)>
    static R call(fz_context* ctx, fz_device* dev, A... args) {
        ListRecording* rec = t_listRecording;
        if constexpr (sizeof...(A) > 0) {
            using First = std::tuple_element_t<0, std::tuple<A...>>;
            if constexpr (std::is_same_v<First, const fz_text*>) {
                const fz_text* text = std::get<0>(std::forward_as_tuple(args...));
                if (text != rec->lastText) {
                    rec->charge.bytes += textBytes(text);
                    rec->lastText = text;
                }
            }
        }
        // An engine error thrown inside leaves counting on until the next
        // call switches it again; the interpreter gives up the page then.
        rec->charge.counting = 1;
        if constexpr (std::is_void_v<R>) {
            (rec->original.*Member)(ctx, dev, args...);
            rec->charge.counting = 0;
        } else {
            R result = (rec->original.*Member)(ctx, dev, args...);
            rec->charge.counting = 0;
            return result;
        }
    }
};

#define FOLVIX_CHARGE_LIST_CALL(name)                                                                       \
    if (dev->name)                                                                                           \
        dev->name = &ListCall<decltype(dev->name)>::call<&fz_device::name>;

static fz_device* newListDevice(fz_context* ctx, void* target) {
    ListRecording* rec = (ListRecording*)target;
    fz_device* dev = fz_new_list_device(ctx, rec->list);
    rec->original = *dev;
    FOLVIX_CHARGE_LIST_CALL(close_device)
    FOLVIX_CHARGE_LIST_CALL(fill_path)
    FOLVIX_CHARGE_LIST_CALL(stroke_path)
    FOLVIX_CHARGE_LIST_CALL(clip_path)
    FOLVIX_CHARGE_LIST_CALL(clip_stroke_path)
    FOLVIX_CHARGE_LIST_CALL(fill_text)
    FOLVIX_CHARGE_LIST_CALL(stroke_text)
    FOLVIX_CHARGE_LIST_CALL(clip_text)
    FOLVIX_CHARGE_LIST_CALL(clip_stroke_text)
    FOLVIX_CHARGE_LIST_CALL(ignore_text)
    FOLVIX_CHARGE_LIST_CALL(fill_shade)
    FOLVIX_CHARGE_LIST_CALL(fill_image)
    FOLVIX_CHARGE_LIST_CALL(fill_image_mask)
    FOLVIX_CHARGE_LIST_CALL(clip_image_mask)
    FOLVIX_CHARGE_LIST_CALL(pop_clip)
    FOLVIX_CHARGE_LIST_CALL(begin_mask)
    FOLVIX_CHARGE_LIST_CALL(end_mask)
    FOLVIX_CHARGE_LIST_CALL(begin_group)
    FOLVIX_CHARGE_LIST_CALL(end_group)
    FOLVIX_CHARGE_LIST_CALL(begin_tile)
    FOLVIX_CHARGE_LIST_CALL(end_tile)
    FOLVIX_CHARGE_LIST_CALL(render_flags)
    FOLVIX_CHARGE_LIST_CALL(set_default_colorspaces)
    FOLVIX_CHARGE_LIST_CALL(begin_layer)
    FOLVIX_CHARGE_LIST_CALL(end_layer)
    return dev;
}
#undef FOLVIX_CHARGE_LIST_CALL

static fz_device* newTextDevice(fz_context* ctx, void* text) {
    fz_stext_options options;
    memset(&options, 0, sizeof options);
    return fz_new_stext_device(ctx, (fz_stext_page*)text, &options);
}

// The glyph budget of the text extraction running on this thread. The
// structured-text device's text callbacks are wrapped: each counts the glyphs
// it is handed and, past the budget, throws an abort, which the interpreter
// passes straight up (it needs a cookie for that, see extractText), and
// aborts the cookie so the interpreter stops at its next operator.
typedef void (*FillTextFn)(fz_context*, fz_device*, const fz_text*, fz_matrix, fz_colorspace*, const float*,
                           float, fz_color_params);
typedef void (*StrokeTextFn)(fz_context*, fz_device*, const fz_text*, const fz_stroke_state*, fz_matrix,
                             fz_colorspace*, const float*, float, fz_color_params);
typedef void (*ClipTextFn)(fz_context*, fz_device*, const fz_text*, fz_matrix, fz_rect);
typedef void (*ClipStrokeTextFn)(fz_context*, fz_device*, const fz_text*, const fz_stroke_state*, fz_matrix,
                                 fz_rect);
typedef void (*IgnoreTextFn)(fz_context*, fz_device*, const fz_text*, fz_matrix);

struct TextBudget {
    fz_stext_page* page;
    fz_cookie* cookie;
    long long remaining;
    int exceeded;
    FillTextFn fillText;
    StrokeTextFn strokeText;
    ClipTextFn clipText;
    ClipStrokeTextFn clipStrokeText;
    IgnoreTextFn ignoreText;
};

thread_local TextBudget* t_textBudget = NULL;

static void charge(fz_context* ctx, const fz_text* text) {
    TextBudget* budget = t_textBudget;
    long long glyphs = 0;
    for (const fz_text_span* span = text ? text->head : NULL; span; span = span->next)
        glyphs += span->len;
    budget->remaining -= glyphs;
    if (budget->remaining < 0) {
        budget->exceeded = 1;
        // The abort stops the interpreter at its next operator, the throw
        // keeps this text object out of the page.
        budget->cookie->abort = 1;
        fz_throw(ctx, FZ_ERROR_ABORT, "page text over budget");
    }
}

static void budgetFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                           fz_colorspace* colorspace, const float* color, float alpha,
                           fz_color_params params) {
    charge(ctx, text);
    t_textBudget->fillText(ctx, dev, text, ctm, colorspace, color, alpha, params);
}
static void budgetStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                             const fz_stroke_state* stroke, fz_matrix ctm, fz_colorspace* colorspace,
                             const float* color, float alpha, fz_color_params params) {
    charge(ctx, text);
    t_textBudget->strokeText(ctx, dev, text, stroke, ctm, colorspace, color, alpha, params);
}
static void budgetClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                           fz_rect scissor) {
    charge(ctx, text);
    t_textBudget->clipText(ctx, dev, text, ctm, scissor);
}
static void budgetClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text,
                                 const fz_stroke_state* stroke, fz_matrix ctm, fz_rect scissor) {
    charge(ctx, text);
    t_textBudget->clipStrokeText(ctx, dev, text, stroke, ctm, scissor);
}
static void budgetIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
    charge(ctx, text);
    t_textBudget->ignoreText(ctx, dev, text, ctm);
}

// A structured-text device whose text callbacks go through the budget.
static fz_device* newBudgetTextDevice(fz_context* ctx, void* target) {
    TextBudget* budget = (TextBudget*)target;
    fz_device* dev = newTextDevice(ctx, budget->page);
    budget->fillText = dev->fill_text;
    budget->strokeText = dev->stroke_text;
    budget->clipText = dev->clip_text;
    budget->clipStrokeText = dev->clip_stroke_text;
    budget->ignoreText = dev->ignore_text;
    if (dev->fill_text)
        dev->fill_text = budgetFillText;
    if (dev->stroke_text)
        dev->stroke_text = budgetStrokeText;
    if (dev->clip_text)
        dev->clip_text = budgetClipText;
    if (dev->clip_stroke_text)
        dev->clip_stroke_text = budgetClipStrokeText;
    if (dev->ignore_text)
        dev->ignore_text = budgetIgnoreText;
    return dev;
}

fz_display_list* recordPage(fz_context* ctx, fz_document* doc, int index, fz_rect listBounds,
                            fz_cookie* cookie, long long* listBytes) {
    ListRecording rec{};
    memset(&rec.original, 0, sizeof rec.original);
    AllocationCharge* previous = setThreadCharge(&rec.charge);
    fz_var(rec.list);
    rec.charge.counting = 1;
    fz_try(ctx) {
        rec.list = fz_new_display_list(ctx, listBounds);
    }
    fz_catch(ctx) {
        setThreadCharge(previous);
        return NULL;
    }
    rec.charge.counting = 0;
    ListRecording* outer = t_listRecording;
    t_listRecording = &rec;
    const int ok = runPage(ctx, doc, index, newListDevice, &rec, cookie);
    t_listRecording = outer;
    setThreadCharge(previous);
    if (!ok) {
        fz_drop_display_list(ctx, rec.list);
        return NULL;
    }
    if (listBytes)
        *listBytes = rec.charge.bytes;
    return rec.list;
}

fz_stext_page* extractText(fz_context* ctx, fz_document* doc, int index, fz_rect bounds, fz_cookie* cookie,
                           long long maxGlyphs, int* overBudget) {
    fz_stext_page* text = NULL;
    fz_var(text);
    if (overBudget)
        *overBudget = 0;
    fz_try(ctx) {
        text = fz_new_stext_page(ctx, bounds);
    }
    fz_catch(ctx) {
        return NULL;
    }
    int ok;
    if (maxGlyphs > 0) {
        // Without a cookie the interpreter would swallow the budget's abort
        // and carry on with the next operator.
        fz_cookie local;
        memset(&local, 0, sizeof local);
        TextBudget budget;
        memset(&budget, 0, sizeof budget);
        budget.page = text;
        budget.cookie = cookie ? cookie : &local;
        budget.remaining = maxGlyphs;
        t_textBudget = &budget;
        ok = runPage(ctx, doc, index, newBudgetTextDevice, &budget, budget.cookie) && !budget.exceeded;
        t_textBudget = NULL;
        if (overBudget)
            *overBudget = budget.exceeded;
    } else {
        ok = runPage(ctx, doc, index, newTextDevice, text, cookie);
    }
    if (!ok) {
        fz_drop_stext_page(ctx, text);
        return NULL;
    }
    return text;
}

fz_stext_page* extractTextFromList(fz_context* ctx, fz_display_list* list, fz_rect bounds, fz_cookie* cookie) {
    fz_stext_page* text = NULL;
    fz_device* dev = NULL;
    int ok = 1;
    fz_var(text);
    fz_var(dev);
    fz_var(ok);
    fz_try(ctx) {
        text = fz_new_stext_page(ctx, bounds);
        dev = newTextDevice(ctx, text);
        fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, cookie);
        fz_close_device(ctx, dev);
    }
    fz_always(ctx) {
        fz_drop_device(ctx, dev);
    }
    fz_catch(ctx) {
        ok = 0;
    }
    if (cookie && cookie->abort)
        ok = 0;
    if (!ok) {
        fz_drop_stext_page(ctx, text);
        return NULL;
    }
    return text;
}

} // namespace mupdf_glue
