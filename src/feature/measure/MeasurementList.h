#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

// One finished measurement: its points in the page space of one page
// (points, unrotated, y down, as the engine adapter gives them) and the value
// its scale gave when it was taken. The value is never recomputed from
// screen positions: zoom, scroll and rotation only change where it is drawn.
struct PDFMeasurement {
    enum class Kind { Distance, Polyline, Area };
    Kind kind = Kind::Distance;
    int page = -1;           // zero-based
    QList<QPointF> points;   // page space; an area's polygon is closed implicitly
    double value = 0;        // in `unit`
    QString valueText;       // as the scale formats it, unit included ("8.41 m", "12'-6\"")
    QString unit;            // "m", "m²", "ft"…
    QString perimeterText;   // areas only: the closed outline's length, formatted
    QString scaleText;       // the scale it was taken at ("比例 1:100")
    // Taken before its page's scale data was read: valued in paper units
    // until it is, then valued again at the page's scale.
    bool scalePending = false;

    // "距离", "折线长度" or "面积".
    static QString kindText(Kind kind);
    // The value as the scale formats it without its unit ("8.41"), or the
    // whole formatted text when the unit is not its plain suffix (ft-in).
    QString numberText() const;
    friend bool operator==(const PDFMeasurement&, const PDFMeasurement&) = default;
};

// The measurements of one viewer window, in the order they were taken.
// Plain list with a change signal; the window's views (overlay, results
// panel, status) follow changed().
//
// Thread: main thread. QtCore only.
class MeasurementList : public QObject {
    Q_OBJECT
public:
    explicit MeasurementList(QObject* parent = nullptr);

    const QList<PDFMeasurement>& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    const PDFMeasurement& at(int index) const { return m_items.at(index); }

    // Appends; returns its index.
    int add(PDFMeasurement measurement);
    // Out-of-range indices are ignored.
    void removeAt(int index);
    void replace(int index, PDFMeasurement measurement);
    void clear();
    // Drops the measurements of pages at or after `pageCount` (a new version
    // of the file with fewer pages).
    void keepPagesBelow(int pageCount);

    // The list as text, one measurement a line, fields separated by tabs:
    // kind, value (number as formatted), unit, page number (one-based); lines
    // end with "\n". Empty without measurements.
    QString copyText() const;

signals:
    void changed();

private:
    QList<PDFMeasurement> m_items;
};
