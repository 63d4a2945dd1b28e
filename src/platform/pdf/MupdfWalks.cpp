#include "platform/pdf/MupdfWalks.h"

#include <errno.h>
#include <string.h>
#include <unistd.h>

// Plain C-style code on purpose (see MupdfEngine.cpp).

namespace mupdf_glue {

long long maximumObjectsFor(long long fileBytes) {
    // Four bytes an object, and room for the small files (a tiny file may
    // keep a generous table of free entries).
    const long long honest = fileBytes / 4 + 65536;
    return honest < kMaximumObjects ? honest : kMaximumObjects;
}

namespace {

long long readAt(int fd, char* buffer, long long bytes, long long offset) {
    long long done = 0;
    while (done < bytes) {
        const ssize_t n = pread(fd, buffer + done, size_t(bytes - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// The last occurrence of `word` in [0, size), or -1.
long long lastIndexOf(const char* text, long long size, const char* word) {
    const long long w = (long long)strlen(word);
    for (long long i = size - w; i >= 0; --i) {
        if (memcmp(text + i, word, size_t(w)) == 0)
            return i;
    }
    return -1;
}

// The first occurrence of `word` in [0, size), or -1.
long long indexOf(const char* text, long long size, const char* word) {
    const long long w = (long long)strlen(word);
    for (long long i = 0; i + w <= size; ++i) {
        if (memcmp(text + i, word, size_t(w)) == 0)
            return i;
    }
    return -1;
}

int isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// The non-negative integer after position `at` (after white space), or -1.
long long integerAt(const char* text, long long size, long long at) {
    while (at < size && isSpace(text[at]))
        ++at;
    long long value = -1;
    while (at < size && text[at] >= '0' && text[at] <= '9') {
        value = (value < 0 ? 0 : value) * 10 + (text[at] - '0');
        if (value > (1LL << 40))
            return 1LL << 40;
        ++at;
    }
    return value;
}

// The integer value of key `key` ("/Size") in the dictionary text [0, size).
long long keyValue(const char* text, long long size, const char* key) {
    const long long k = (long long)strlen(key);
    for (long long i = 0; i + k < size; ++i) {
        if (memcmp(text + i, key, size_t(k)) != 0)
            continue;
        const char next = text[i + k];
        if (isSpace(next) || (next >= '0' && next <= '9'))
            return integerAt(text, size, i + k);
    }
    return -1;
}

} // namespace

long long declaredObjectCount(int fd, long long fileBytes) {
    const long long kTail = 1024;
    const int kSections = 17;
    constexpr int kSection = 4096;
    char buffer[kSection + 1];
    if (fileBytes <= 0)
        return 0;
    const long long tailBytes = fileBytes < kTail ? fileBytes : kTail;
    const long long tailRead = readAt(fd, buffer, tailBytes, fileBytes - tailBytes);
    const long long at = lastIndexOf(buffer, tailRead, "startxref");
    if (at < 0)
        return 0; // the engine repairs: it numbers the objects it finds
    long long offset = integerAt(buffer, tailRead, at + 9);
    long long declared = 0;
    for (int section = 0; section < kSections && offset >= 0 && offset < fileBytes; ++section) {
        const long long n = readAt(fd, buffer, kSection, offset);
        long long i = 0;
        while (i < n && isSpace(buffer[i]))
            ++i;
        if (n - i >= 4 && memcmp(buffer + i, "xref", 4) == 0)
            break; // a classic table
        // "N G obj << ... >> stream": the dictionary ends before "stream".
        long long end = indexOf(buffer, n, "stream");
        if (end < 0)
            end = n;
        const long long size = keyValue(buffer, end, "/Size");
        if (size > declared)
            declared = size;
        const long long previous = keyValue(buffer, end, "/Prev");
        if (previous < 0 || previous == offset)
            break;
        offset = previous;
    }
    return declared;
}

void objectSetInit(fz_context* ctx, ObjectSet* set, int objects) {
    set->objects = objects > 0 ? objects : 0;
    set->bits = static_cast<unsigned char*>(fz_calloc(ctx, size_t(set->objects) / 8 + 1, 1));
}

void objectSetFree(fz_context* ctx, ObjectSet* set) {
    fz_free(ctx, set->bits);
    set->bits = NULL;
}

int objectSetAdd(ObjectSet* set, int num) {
    if (num <= 0 || num >= set->objects)
        return 0;
    const unsigned char bit = (unsigned char)(1u << (num % 8));
    unsigned char* byte = &set->bits[num / 8];
    const int present = (*byte & bit) != 0;
    *byte |= bit;
    return present;
}

int pageTreeState(fz_context* ctx, pdf_document* pdoc, int count) {
    const int objects = pdf_xref_len(ctx, pdoc);
    // Every node is an object of its own, or a dictionary written inside
    // its parent's kids, which then takes up a page's worth of the file.
    const long long budget = (long long)objects + 2LL * (count > 0 ? count : 0) + 64;
    ObjectSet seen;
    seen.bits = NULL;
    seen.objects = 0;
    int capacity = 64;
    int size = 0;
    long long visited = 0;
    int leaves = 0;
    int sound = PageTreeSound;
    pdf_obj** nodes = NULL;
    fz_var(seen.bits);
    fz_var(capacity);
    fz_var(size);
    fz_var(visited);
    fz_var(leaves);
    fz_var(sound);
    fz_var(nodes);
    fz_try(ctx) {
        objectSetInit(ctx, &seen, objects);
        nodes = static_cast<pdf_obj**>(fz_malloc_array(ctx, capacity, pdf_obj*));
        nodes[size++] = pdf_dict_getp(ctx, pdf_trailer(ctx, pdoc), "Root/Pages");
        while (size > 0 && sound == PageTreeSound) {
            pdf_obj* node = nodes[--size];
            if (++visited > budget) {
                sound = PageTreeOverBudget; // more nodes than the file holds pages and objects
                break;
            }
            if (pdf_is_indirect(ctx, node) && objectSetAdd(&seen, pdf_to_num(ctx, node))) {
                sound = PageTreeOverBudget; // reached twice: a loop, or a node shared by two parents
                break;
            }
            pdf_obj* type = pdf_dict_get(ctx, node, PDF_NAME(Type));
            if (pdf_name_eq(ctx, type, PDF_NAME(Pages))) {
                pdf_obj* kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                const int n = pdf_array_len(ctx, kids);
                if ((long long)size + n > budget) {
                    sound = PageTreeOverBudget;
                    break;
                }
                if (n > capacity - size) {
                    capacity = size + n + 64;
                    nodes = static_cast<pdf_obj**>(fz_realloc_array(ctx, nodes, capacity, pdf_obj*));
                }
                for (int i = n - 1; i >= 0; --i)
                    nodes[size++] = pdf_array_get(ctx, kids, i);
            } else if (pdf_name_eq(ctx, type, PDF_NAME(Page))) {
                if (++leaves > count)
                    sound = PageTreeMalformed; // the engine's loader stops there too
            } else {
                sound = PageTreeMalformed; // the engine's loader gives up on such a node too
            }
        }
        if (sound == PageTreeSound && leaves != count)
            sound = PageTreeMalformed; // fewer pages than counted: the rest of the map would be unset
    }
    fz_always(ctx) {
        fz_free(ctx, nodes);
        objectSetFree(ctx, &seen);
    }
    fz_catch(ctx) {
        fz_rethrow(ctx);
    }
    return sound;
}

} // namespace mupdf_glue
