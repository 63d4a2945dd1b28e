#include "BenchCommon.h"

#include <QElapsedTimer>
#include <QFile>

namespace bench {

double timeMs(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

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
        const double ratio = f.raw > 0 ? f.ours / f.raw : 0;
        const QString ratioText =
            f.raw > 0 ? QStringLiteral("%1x").arg(ratio, 0, 'f', 2) : QStringLiteral("-");
        QString budget = QStringLiteral("-");
        QString verdict;
        if (f.budget > 0) {
            if (f.absolute) {
                budget = QStringLiteral("<= %1").arg(f.budget, 0, 'g', 4);
                verdict = f.ours <= f.budget ? QStringLiteral("meets") : QStringLiteral("MISSES");
            } else {
                budget = QStringLiteral("<= %1x").arg(f.budget, 0, 'f', 1);
                verdict = f.raw > 0 && ratio <= f.budget ? QStringLiteral("meets") : QStringLiteral("MISSES");
            }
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
