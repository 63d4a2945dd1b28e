#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;

// Symbol names ("folder", "chevron.left", …) mapped to the vendored Lucide SVG
// icons under resources/icons (ISC licence, resources/icons/LICENSE). Icons are
// single-colour line drawings, tinted when painted.
//
// Thread: main thread (QtSvg rendering and the resource system).

// Resource path (":/icons/….svg") of a symbol name; empty when the name is unknown.
QString pdfSymbolResourcePath(const QString& symbolName);

// Every symbol name of the table, for tests.
QStringList pdfKnownSymbolNames();

// Paints the symbol centred in rect (fit, aspect kept), in colour. Unknown names paint nothing.
void pdfPaintSymbol(QPainter& painter, const QString& symbolName, const QRectF& rect, const QColor& colour);

// A tinted image of the symbol, size in device-independent pixels at the given device pixel ratio.
QImage pdfSymbolImage(const QString& symbolName, const QSize& size, const QColor& colour,
                      qreal devicePixelRatio = 1.0);

// A QIcon of the symbol for standard widgets (QPushButton, QAction) in one colour.
QIcon pdfSymbolIcon(const QString& symbolName, const QColor& colour);
