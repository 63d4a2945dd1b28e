/*
 * Provides the benchmark's timing, memory and report helpers. Work is timed with timeMs and
 * reduced with median, and results are recorded as Figure values in a Report. The Report prints
 * them as a table with a verdict against each figure's budget and lists the figures that failed.
 * It also passes its figures and notes between processes as tab-separated lines: write() emits
 * them through encodeFigure and read() parses them through decodeFigure. Resident-memory figures
 * come from the process's /proc status entries.
 */
#include "BenchCommon.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace bench {

double timeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    // nsecsElapsed is divided by 1e6, so a 2,500,000 ns run gives 2.5 ms.
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Sorts its own copy, then takes index size/2: {4, 1, 3, 2} sorts to {1, 2, 3, 4} and gives 3,
    // the upper middle.
    return values.empty() ? -1 : values[values.size() / 2];
}

// Reads a line such as "VmHWM:   204800 kB". simplified() collapses the whitespace, so the second
// field is the kB count, and 204800 / 1024 gives 200 MiB. Gives 0 when the file cannot be opened,
// the key is absent or the line has no value.
static double statusValueMiB(const char* key) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix(key);
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            return parts.size() >= 2 ? parts[1].toDouble() / 1024.0 : 0;
        }
    }
    return 0;
}

double peakRssMiB() {
    return statusValueMiB("VmHWM:");
}
double currentRssMiB() {
    return statusValueMiB("VmRSS:");
}

void Report::add(const Figure& figure) {
    m_figures.append(figure);
}
void Report::note(const QString& text) {
    m_notes.append(text);
}

QString encodeFigure(const Figure& f) {
    return QStringLiteral("figure\t%1\t%2\t%3\t%4\t%5\t%6")
        .arg(f.name)
        .arg(f.ours, 0, 'g', 10)
        .arg(f.unit)
        .arg(f.raw, 0, 'g', 10)
        .arg(f.budget, 0, 'g', 10)
        .arg(f.absolute ? 1 : 0);
}

bool decodeFigure(const QString& line, Figure* figure) {
    const QStringList parts = line.split(QLatin1Char('\t'));
    if (parts.size() != 7 || parts[0] != QLatin1String("figure"))
        return false;
    figure->name = parts[1];
    figure->ours = parts[2].toDouble();
    figure->unit = parts[3];
    figure->raw = parts[4].toDouble();
    figure->budget = parts[5].toDouble();
    figure->absolute = parts[6] == QLatin1String("1");
    return true;
}

void Report::write(QTextStream& out) const {
    for (const Figure& f : m_figures)
        out << encodeFigure(f) << '\n';
    for (const QString& n : m_notes)
        out << "note\t" << n << '\n';
    out.flush();
}

void Report::read(const QString& lines) {
    // Each line is tried as a figure first, then as a note, whose five-character "note\t" prefix
    // is dropped. Blank and other lines are skipped.
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        Figure figure;
        if (decodeFigure(line, &figure))
            add(figure);
        else if (line.startsWith(QLatin1String("note\t")))
            note(line.mid(5));
    }
}

// A missing measurement is reported as a negative or zero value.
static bool measured(const Figure& f) {
    // Ratio figures with a budget also need a raw value, because failures() and print() divide by
    // it.
    return f.ours > 0 && (f.absolute || f.budget <= 0 || f.raw > 0);
}

QStringList Report::failures() const {
    QStringList failed;
    for (const Figure& f : m_figures) {
        // Figures without a budget are informational and never fail.
        if (f.budget <= 0)
            continue;
        if (!measured(f)) {
            failed << f.name + QStringLiteral(" (not measured)");
            continue;
        }
        // With budget 2.0, ours 250 and raw 100 give 2.5, which equals 2.0 × 1.25 and still
        // passes; 251 would fail.
        const double value = f.absolute ? f.ours : f.ours / f.raw;
        if (value > f.budget * kBudgetTolerance)
            failed << f.name;
    }
    return failed;
}

void Report::print(QTextStream& out) const {
    out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
               .arg(QStringLiteral("figure"), -58)
               .arg(QStringLiteral("ours"), 11)
               .arg(QStringLiteral("raw MuPDF"), 11)
               .arg(QStringLiteral("ratio"), 7)
               .arg(QStringLiteral("budget"), 9)
               .arg(QStringLiteral("verdict"));
    for (const Figure& f : m_figures) {
        const QString ours = QStringLiteral("%1 %2").arg(f.ours, 0, 'f', 1).arg(f.unit);
        const QString raw =
            f.raw > 0 ? QStringLiteral("%1 %2").arg(f.raw, 0, 'f', 1).arg(f.unit) : QStringLiteral("-");
        // Without a raw value the ratio is 0 and is shown as "-".
        const double ratio = f.raw > 0 ? f.ours / f.raw : 0;
        const QString ratioText =
            f.raw > 0 ? QStringLiteral("%1x").arg(ratio, 0, 'f', 2) : QStringLiteral("-");
        QString budget = QStringLiteral("-");
        QString verdict;
        if (f.budget > 0) {
            budget = f.absolute ? QStringLiteral("<= %1").arg(f.budget, 0, 'g', 4)
                                : QStringLiteral("<= %1x").arg(f.budget, 0, 'f', 1);
            const double value = f.absolute ? f.ours : ratio;
            if (!measured(f))
                verdict = QStringLiteral("NOT MEASURED");
            else if (value <= f.budget)
                verdict = QStringLiteral("meets");
            else if (value <= f.budget * kBudgetTolerance)
                verdict = QStringLiteral("misses (within 25 %)");
            else
                verdict = QStringLiteral("MISSES");
        }
        out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
                   .arg(f.name, -58)
                   .arg(ours, 11)
                   .arg(raw, 11)
                   .arg(ratioText, 7)
                   .arg(budget, 9)
                   .arg(verdict);
    }
    for (const QString& n : m_notes)
        out << "  note: " << n << '\n';
    out.flush();
}

} // namespace bench
