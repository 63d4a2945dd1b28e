#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <utility>
#include <vector>

// How the drawing view arranges pages. Values are those the viewer model stores
// and compares, so they must not change.
enum class PdfDisplayMode {
    SinglePage = 0,           // one page at a time; next/previous page switch it
    SinglePageContinuous = 1, // every page in one vertical column
};

// Only vertical stacking exists; the type keeps the view's interface complete.
enum class PdfDisplayDirection {
    Vertical = 0,
};

// What the layout needs besides the page sizes.
struct DocumentLayoutOptions {
    PdfDisplayMode mode = PdfDisplayMode::SinglePageContinuous;
    bool displaysPageBreaks = true;
    // Space around every page, in page points: it grows with the scale like the
    // pages, so a page plus its margins is (page + margins) × scale and the
    // scale that fits one into a viewport follows from a single division.
    // Ignored (treated as zero) when displaysPageBreaks is false.
    QMarginsF pageBreakMargins;
    double scale = 1.0;
    // The page shown in single-page mode; clamped into the document.
    int singlePageIndex = 0;
};

// The pure layout of a document: page rectangles and the canvas size in canvas
// coordinates (logical pixels, origin top-left, y down). One point of a page is
// `scale` logical pixels. Pages are centred horizontally in the canvas; in
// continuous mode each page occupies a cell of top margin + page + bottom margin,
// cells stacked top to bottom. Building is O(n); lookups by offset are O(log n).
//
// Thread: any (a plain value). Bad input is clamped, never trusted: page sizes
// that are not finite or not positive become a letter page, sizes beyond
// kMaximumPageExtent are cut to it, the scale is kept within kMinimumScale…
// kMaximumScale and negative or non-finite margins count as zero; margins
// beyond kMaximumMargin points are cut to it.
class DocumentLayout {
public:
    static constexpr double kMinimumScale = 0.01;
    static constexpr double kMaximumScale = 64.0;
    static constexpr double kMaximumPageExtent = 14400.0; // points; the largest page PDF allows
    static constexpr double kMaximumMargin = 1000.0;      // points

    DocumentLayout() = default;
    // pageSizes: page sizes in points after the page's rotation, in document order.
    DocumentLayout(const std::vector<QSizeF>& pageSizes, const DocumentLayoutOptions& options);

    static QSizeF sanitizedPageSize(const QSizeF& size);
    static double sanitizedScale(double scale);
    static QMarginsF sanitizedMargins(const QMarginsF& margins);

    int pageCount() const { return static_cast<int>(m_width.size()); }
    const DocumentLayoutOptions& options() const { return m_options; }
    // The margins actually applied, in logical pixels at the layout's scale
    // (zero without page breaks).
    QMarginsF effectiveMargins() const { return m_margins; }
    double scale() const { return m_scale; }
    QSizeF canvasSize() const { return m_canvas; }

    // Whether the page has a place on the canvas (in single-page mode only one has).
    bool isPageLaidOut(int index) const;
    // The page's rectangle on the canvas; empty for a page that is not laid out.
    QRectF pageRect(int index) const;
    // The page's cell: its rectangle grown by the margins, full canvas width.
    QRectF pageCell(int index) const;
    // The page whose cell contains the vertical canvas offset y, clamped to the
    // first/last laid-out page; -1 for an empty document.
    int pageAtOffset(double y) const;
    // First and last laid-out page whose cell intersects [top, bottom]; (-1, -2)
    // when there is none.
    std::pair<int, int> pagesInRange(double top, double bottom) const;
    // The laid-out index range: all pages in continuous mode, one in single-page mode.
    int firstLaidOutPage() const { return m_first; }
    int lastLaidOutPage() const { return m_last; }

private:
    DocumentLayoutOptions m_options;
    QMarginsF m_margins;
    double m_scale = 1.0;
    QSizeF m_canvas;
    int m_first = 0;
    int m_last = -1;
    // Per page, in logical pixels at the layout's scale.
    std::vector<double> m_width;
    std::vector<double> m_height;
    // Top of each laid-out page's cell; only [m_first, m_last] are meaningful.
    std::vector<double> m_cellTop;
};
