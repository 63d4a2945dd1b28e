#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Hostile PDF files made at test time, for checking that the engine adapter
// refuses or survives them. Every case is deterministic (fixed seeds) so a
// failure names a case that can be rebuilt exactly.
namespace CorruptPdfs {

struct Case {
    QString name;
    QByteArray bytes;
};

// `valid` is a well-formed document (compressed streams, embedded font) that
// the mutating families (truncation, bit flips) start from.
QList<Case> truncations(const QByteArray& valid, int offsets = 40);
QList<Case> bitFlips(const QByteArray& valid, int variants = 16);
// A PDF header followed by noise.
QList<Case> noiseAfterHeader();
QList<Case> brokenXref();
QList<Case> recursiveObjects();
QList<Case> hugeObjects();
QList<Case> absurdPageBoxes();
QList<Case> brokenFonts();
QList<Case> brokenImages();
QList<Case> objectStreamLoops();
QList<Case> pageTreeLoops();

// Walks over the object graph that cost time or memory out of all proportion
// to the file (CorruptPdfWalks.cpp): page trees and layer orders that list one
// node again level after level (a DAG: 2^levels paths), radio groups of
// thousands of layers, a cross-reference numbering millions of objects with
// a page tree claiming millions of pages, a page of internal links.
QList<Case> sharedPageTrees();
QList<Case> sharedLayerOrders();
QList<Case> largeRadioGroups();
QList<Case> claimedObjectCounts();
QList<Case> internalLinks();
// The five families above.
QList<Case> unboundedWalks();

// Every family above.
QList<Case> all(const QByteArray& valid);

} // namespace CorruptPdfs
