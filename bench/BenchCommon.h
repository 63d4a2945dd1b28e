#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

// Shared pieces of the benchmark: the files it measures, the screen it
// pretends to have, timing and the report.
namespace bench {

// The viewport every "on screen" figure uses, in device pixels.
inline constexpr int kViewportWidth = 1600;
inline constexpr int kViewportHeight = 1000;
// Tile edge the engine figures render with (the view's tiles are 256-512).
inline constexpr int kTileSize = 512;
// Render threads of the engine figures (the view's pool on this machine).
inline constexpr int kRenderThreads = 2;

// The generated inputs (absolute paths).
struct BenchFiles {
    QString denseA0;   // one A0 sheet, >= 300,000 strokes, >= 8,000 labels incl. Chinese
    QString heavyA0;   // one A0 sheet as a dense CAD plot: 900,000 strokes, 60,000 arcs, 8,000 labels
    QString manyPages; // 20,000 pages
    QString textPages; // 6,000 pages of text
    QString manyTextPages; // 20,000 pages of text, for what a user sees of a page set
    QString denseA0Edited; // denseA0 with three small edits (a revision to compare with)
};

// Wall-clock milliseconds of `work`.
double timeMs(const std::function<void()>& work);
// The middle value of `values` (the upper one of an even count); -1 when empty.
double median(std::vector<double> values);
// Peak resident memory of this process so far, in MiB (VmHWM).
double peakRssMiB();
// Current resident memory, in MiB (VmRSS).
double currentRssMiB();

// One line of the report. `raw` <= 0 means "no raw counterpart"; `budget`
// is the allowed ratio (or absolute value when `absolute`), <= 0 for none.
struct Figure {
    QString name;
    double ours = 0;
    QString unit = QStringLiteral("ms");
    double raw = 0;
    double budget = 0;
    bool absolute = false;
};

// A figure as one tab-separated line ("figure\t...") and back, so a
// measurement run in a child process can hand its figures to the parent.
QString encodeFigure(const Figure& figure);
bool decodeFigure(const QString& line, Figure* figure);

// How far past its budget a figure may land before the run counts as failed
// (timings on a shared 2-core machine wander by about this much).
inline constexpr double kBudgetTolerance = 1.25;

class Report {
public:
    void add(const Figure& figure);
    void note(const QString& text);
    void print(QTextStream& out) const;
    // Every figure and note as encoded lines (child processes).
    void write(QTextStream& out) const;
    // Takes the figures and notes of write()'s output; other lines are ignored.
    void read(const QString& lines);
    // Names of figures that failed to measure or missed their budget by more
    // than kBudgetTolerance.
    QStringList failures() const;

private:
    QList<Figure> m_figures;
    QStringList m_notes;
};

} // namespace bench
