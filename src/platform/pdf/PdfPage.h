#pragma once

#include "platform/pdf/PdfSelection.h"
#include "platform/pdf/PdfTextLayout.h"
#include "platform/pdf/PdfTypes.h"

#include <QList>
#include <QRectF>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class PdfCookie;
class PdfDocument;

// A page's boxes in page space (see PdfPage::boundsForBox), owned by its document.
struct PdfPageBoxes {
    QRectF media;
    QRectF crop;
};

// One page of a PdfDocument. Owned by its document (stable address for the
// document's life); never create or delete one yourself.
//
// Threads: index(), boundsForBox(), rotation() and rotationRevision() are
// cheap and safe on any thread. setRotation() belongs to the main thread.
// The boxes and the file's rotation of a page of a large document can still
// be provisional after load (see PdfDocument::pageTableComplete()); they are
// replaced once, on the main thread, when the document's page table is adopted.
// text(), rangeOfString() on uncached text, selectionForRange() and
// selectionsForRanges() parse the page: call them off the UI thread; they
// serialise on the document's lock.
class PdfPage {
public:
    // `boxes` belongs to the document and outlives the page.
    PdfPage(PdfDocument* document, int index, const PdfPageBoxes* boxes, int fileRotation);
    PdfPage(const PdfPage&) = delete;
    PdfPage& operator=(const PdfPage&) = delete;

    PdfDocument* document() const { return m_document; }
    int index() const { return m_index; }

    // The box in page space (see PdfTypes.h), unrotated, already made sane:
    // finite, each side within PdfGeometry::kMinPageSide..kMaxPageSide. The
    // crop box is (0, 0, w, h) and lies inside the media box.
    QRectF boundsForBox(PdfDisplayBox box) const;

    // Clockwise degrees: 0, 90, 180 or 270. Starts as the file's /Rotate.
    int rotation() const { return m_rotation.load(std::memory_order_acquire); }
    // Any multiple of 90 (others are rounded); normalised into 0..359.
    void setRotation(int degrees);
    // The rotation the file itself gives the page.
    int fileRotation() const { return m_fileRotation.load(std::memory_order_acquire); }
    // Increases with every setRotation() that changed the rotation, so a
    // renderer or layout can tell whether what it holds is current.
    quint64 rotationRevision() const { return m_rotationRevision.load(std::memory_order_acquire); }

    // The page's plain text, indexed in UTF-16 code units. Characters in
    // reading order as the engine finds them; lines end with '\n' (one per
    // line, the separators have no geometry). Extracted once and cached.
    // A null QString when extraction failed or was cancelled (not cached
    // then); an empty string for a page without text.
    QString text(PdfCookie* cookie = nullptr) const;
    // text() for a reader that has no use for pages with a great amount of
    // text: a page that draws more than `maxGlyphs` glyphs is not read to its
    // end; the result is then null, `*tooLong` true and `cookie` (if any) left
    // cancelled. A budget of 0 or less reads every page whole.
    QString boundedText(qsizetype maxGlyphs, PdfCookie* cookie, bool* tooLong) const;
    // Whether text() would return at once.
    bool hasCachedText() const;
    // Drops the cached text (the document's layer state changed what the page shows).
    void forgetText();

    // The first occurrence of `query` within `within` of text(), or nothing.
    // Case-insensitive when asked (per-character case folding, so a match
    // has the query's length). An invalid or out-of-range `within` is
    // clipped to the text.
    std::optional<PdfTextRange> rangeOfString(const QString& query, bool caseInsensitive,
                                              PdfTextRange within) const;

    // The selection of `range` of text() with its highlight rectangles. An
    // empty selection when the range is invalid, empty or outside the text,
    // or extraction failed.
    PdfSelection selectionForRange(PdfTextRange range) const;
    // The same for many ranges at once, parsing the page only once. The
    // result has one entry per range, in order (empty where the range is bad).
    QList<PdfSelection> selectionsForRanges(const QList<PdfTextRange>& ranges) const;
    // The page's text with the box of every character (for selecting with the
    // pointer), parsed now: off the UI thread. Nothing when extraction failed,
    // was cancelled or the page draws more than `maxGlyphs` glyphs (0: no
    // limit; `*tooLong` then tells). Not cached here: the caller keeps it.
    std::shared_ptr<const PdfTextLayout> textLayout(qsizetype maxGlyphs, PdfCookie* cookie = nullptr,
                                                    bool* tooLong = nullptr) const;

private:
    friend class PdfDocument;
    // The file's boxes (owned by the document, kept for its life) and rotation
    // from the document's complete page table. True when anything changed.
    // Main thread.
    bool adoptFileValues(const PdfPageBoxes* boxes, int fileRotation);

    PdfDocument* const m_document;
    const int m_index;
    // Swapped at most once (adoptFileValues); readers on any thread see the
    // old or the new boxes whole.
    std::atomic<const PdfPageBoxes*> m_boxes;
    std::atomic<int> m_fileRotation;
    std::atomic<int> m_rotation;
    std::atomic<quint64> m_rotationRevision{0};
    mutable std::mutex m_textMutex;
    mutable QString m_text;
    mutable bool m_textCached = false;
};
