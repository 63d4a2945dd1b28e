#pragma once

// A page's measurement properties as the file gives them: its viewports
// (/VP) and their rectilinear scales (/Measure of subtype /RL), read by
// PdfDocument::pageMeasures(). Plain values, QtCore only, any thread; the
// engine is never reached from here. Turning these into lengths and areas is
// MeasureScale's work.

#include <QPointF>
#include <QRectF>
#include <QString>
#include <limits>
#include <vector>

// One entry of a number-format array (/NF dictionary): how a value in this
// entry's units is written. Defaults are the format's own.
struct PdfNumberFormat {
    enum Style {
        Decimal,  // /F /D: `precision` is a power of ten (100 = two decimals)
        Fraction, // /F /F: `precision` is the denominator (8 = eighths)
        Round,    // /F /R: to the nearest whole unit
        Truncate, // /F /T: whole units, the rest dropped
    };

    QString unit;         // /U, the label ("m", "ft")
    double factor = 1.0;  // /C: the first entry converts from the scale's source units
                          // (page units for /X and /Y, the largest /X unit for /D, its
                          // square for /A); each later one converts the remainder of the
                          // entry before it into its own units (ft then in: 12)
    Style style = Decimal;
    int precision = 100;  // /D; 100 for Decimal and 16 for Fraction when absent
    bool forceDenominator = false; // /FD: no reduced fractions
    QString thousands = QStringLiteral(","); // /RT
    QString decimal = QStringLiteral(".");   // /RD
    QString prefix = QStringLiteral(" ");    // /PS: written before the label
    QString suffix = QStringLiteral(" ");    // /SS: written after the label
    bool unitPrefix = false; // /O /P: the label goes before the value (/O /S, the default: after)

    // The most entries of one array that are read; a longer array is invalid.
    static constexpr int kMaximumEntries = 16;
};

// A rectilinear measure (/Measure with /Subtype /RL).
struct PdfMeasureScale {
    QString ratio; // /R, the scale as the file says it ("1:100", "1 in = 10 ft")
    std::vector<PdfNumberFormat> x;        // /X, required
    std::vector<PdfNumberFormat> y;        // /Y, empty when the scale is the same both ways
    std::vector<PdfNumberFormat> distance; // /D, empty: distances are written in /X's units
    std::vector<PdfNumberFormat> area;     // /A, empty: areas are written in /X's units squared
    double cyx = std::numeric_limits<double>::quiet_NaN(); // /CYX: y units to x units; NaN when absent
    double userUnit = 1.0; // the page's /UserUnit
};

// One viewport of a page (/VP entry).
struct PdfViewport {
    enum class Kind {
        Scaled,      // a usable /RL measure
        Unsupported, // a /Measure of another subtype (/GEO) or none at all: no scale, never misread
        Invalid,     // broken (bad /BBox, /Measure without /X, factors that are not positive numbers…)
    };

    QRectF bounds; // /BBox in page space (see PdfTypes.h: points, unrotated, y down), like link rectangles
    QString name;  // /Name, may be empty
    Kind kind = Kind::Invalid;
    PdfMeasureScale scale; // Kind::Scaled only

    // Text strings read from the file (/Name, /R, /U…) are cut to this many characters.
    static constexpr int kMaximumTextLength = 256;
};

// The measurement properties of one page.
struct PdfPageMeasures {
    // In file order; later ones win where they overlap (see viewportAt).
    std::vector<PdfViewport> viewports;
    // The page's /VP or /UserUnit cannot be used: /VP is not an array, a
    // viewport is Invalid, or /UserUnit is not in (0, 75,000] (then every
    // viewport is Invalid too and userUnit is 1). Measuring falls back to paper
    // units where no usable viewport applies, and the user is told.
    bool invalid = false;
    // More than kMaximumViewports entries: the rest were not read.
    bool truncated = false;
    // The page's /UserUnit: the size of its units in multiples of 1/72 inch.
    double userUnit = 1.0;

    static constexpr int kMaximumViewports = 1000;
    static constexpr double kMaximumUserUnit = 75000.0;

    // The last viewport (of any kind) whose bounds contain `pagePoint` (page
    // space), or nullptr. Points on the boundary are inside.
    const PdfViewport* viewportAt(QPointF pagePoint) const {
        for (auto it = viewports.rbegin(); it != viewports.rend(); ++it) {
            const QRectF& b = it->bounds;
            if (pagePoint.x() >= b.left() && pagePoint.x() <= b.right() && pagePoint.y() >= b.top() &&
                pagePoint.y() <= b.bottom())
                return &*it;
        }
        return nullptr;
    }
};
