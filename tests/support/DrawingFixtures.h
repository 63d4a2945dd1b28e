#pragma once

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

// Fixture PDFs for drawings (layers, hairlines, links), written object by
// object with RawPdfWriter. Every page is 400 × 300 points unless said.
namespace DrawingFixtures {

constexpr double kPageWidth = 400;
constexpr double kPageHeight = 300;

// One page with optional content, listed in its default configuration's
// /Order as:
//   0 "Walls"   checkbox, shown, locked      — a black square in wallsRect()
//   1 "标注"    checkbox, shown              — a black square in notesRect() and the word NOTEWORD
//   2 "Options" label
//   3 "Plan A"  radio (depth 1), shown       — a black square in planARect()
//   4 "Plan B"  radio (depth 1), hidden      — a black square in planBRect() and the word PLANBWORD
// Plan A and Plan B form one radio group.
bool writeLayeredDrawing(const QString& path);
// Page-space rectangles (points, y down) of the squares above.
QRectF wallsRect();
QRectF notesRect();
QRectF planARect();
QRectF planBRect();

// Two layers ("Red", "Blue", both shown) with no /Order: listed flat.
bool writeLayersWithoutOrder(const QString& path);
// A default configuration whose /Order contains itself.
bool writeLayerOrderCycle(const QString& path);
// `count` layers, every third without a name; the page draws in each.
bool writeManyLayers(const QString& path, int count);

// One A4 landscape page (842 × 595) with a single horizontal stroke 0.1 pt
// wide across the middle (page-space y = hairlineY()).
bool writeHairline(const QString& path);
constexpr double kHairlineY = 297.5;

// Three pages. Page 1 carries the links below (page-space rectangles from
// linkRect(i)); pages 2 and 3 draw their page number large.
//   0: explicit destination: page 3, top at page-space y = 150
//   1: named destination "sheet2": page 2, top at page-space y = 0
//   2: web address https://example.com/drawing
//   3: launch action (run.sh)
//   4: JavaScript action
//   5: named destination that does not exist
//   6: destination to page 51 of 3
//   7: a rectangle of ±1e30 (absurd) leading to page 2
// Page 2 has one link back to page 1 covering all of it but a 40-point margin.
bool writeLinkedDrawing(const QString& path);
QRectF linkRect(int index);

// One link of writeLinkPage(): a page-space rectangle on page 1 and either a
// web address (the bytes as the file's /URI string holds them) or, when
// `uri` is empty, a destination to page 2.
struct FixtureLink {
    QRectF rect;
    QByteArray uri;
};
// Two pages; page 1 carries `links`, page 2 draws "SHEET 2".
bool writeLinkPage(const QString& path, const QList<FixtureLink>& links);

// A page with `count` small link annotations (a grid, in file order), each
// a web address of exactly `addressBytes` bytes ("https://example.com/"
// followed by digits of its index and "a"s). With `shared` every link refers
// to one string object (the file then holds the address once); without, each
// has its own. With `pages` > 1 every page carries such links.
bool writeLongAddressLinks(const QString& path, int count, int addressBytes, bool shared, int pages = 1);

} // namespace DrawingFixtures
