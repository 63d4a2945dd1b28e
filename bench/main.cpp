// folvix-bench: one command that makes its own files and prints every figure
// with its raw-MuPDF ratio and budget.
//
//   folvix-bench [--files DIR] [--only NAME,...]
//
// DIR (default: a folder under the system temp dir that is kept between
// runs) holds the generated PDFs; existing files are reused. Each group of
// figures runs in a fresh child process (this program with --group NAME), so
// memory figures and caches of one group never leak into another, just as a
// user's session starts from a fresh process. The exit status is non-zero when
// a figure could not be measured or missed its budget by more than 25 %.

#include "BenchFiles.h"
#include "EventLoop.h"
#include "Measurements.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QProcess>
#include <functional>

namespace {

using Group = std::function<void(const bench::BenchFiles&, bench::Report&, QTextStream&)>;

const std::vector<std::pair<QString, Group>>& groups() {
    static const std::vector<std::pair<QString, Group>> all{
        {QStringLiteral("engine"), bench::measureEngine}, {QStringLiteral("drawing"), bench::measureView},
        {QStringLiteral("open"), bench::measureOpen},     {QStringLiteral("search"), bench::measureSearch},
        {QStringLiteral("scroll"), bench::measureScroll}, {QStringLiteral("lifecycle"), bench::measureLifecycle},
        {QStringLiteral("outline"), bench::measureOutline},
        {QStringLiteral("view-cache"), bench::measureViewCache},
        {QStringLiteral("measure"), bench::measureSnapping},
        {QStringLiteral("compare"), bench::measureCompare},
        {QStringLiteral("compare-overlay"), bench::measureCompareOverlay},
    };
    return all;
}

// Runs one group in a child process and takes its figures into `report`.
void runChild(const QString& name, const QString& filesFolder, bench::Report& report, QTextStream& log) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--files"), filesFolder, QStringLiteral("--group"), name});
    if (!child.waitForFinished(15 * 60 * 1000) || child.exitStatus() != QProcess::NormalExit) {
        log << "group " << name << " did not finish\n";
        report.note(QStringLiteral("group %1 did not finish (crash or time-out)").arg(name));
    }
    report.read(QString::fromUtf8(child.readAllStandardOutput()));
}

} // namespace

int main(int argc, char** argv) {
    // A GUI application: view figures need widgets (offscreen works).
    bench::BenchApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Folvix PDF benchmark"));
    parser.addHelpOption();
    QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Folder for the generated PDFs."),
                                   QStringLiteral("DIR"),
                                   QDir::temp().filePath(QStringLiteral("folvix-bench")));
    QCommandLineOption onlyOption(
        QStringLiteral("only"),
        QStringLiteral(
            "Run only these groups (engine, drawing, open, search, scroll, lifecycle, outline, view-cache, measure, "
            "compare, compare-overlay)."),
        QStringLiteral("NAMES"));
    QCommandLineOption groupOption(QStringLiteral("group"),
                                   QStringLiteral("Internal: measure one group here and print its figures."),
                                   QStringLiteral("NAME"));
    QCommandLineOption writeFilesOption(
        QStringLiteral("write-files"),
        QStringLiteral("Only generate the PDFs and print each as NAME=PATH (for the first-view script)."));
    parser.addOption(writeFilesOption);
    parser.addOption(filesOption);
    parser.addOption(onlyOption);
    parser.addOption(groupOption);
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bench::BenchFiles files;
    if (!bench::generateFiles(parser.value(filesOption), &files, err)) {
        err << "could not generate the benchmark files\n";
        return 1;
    }

    if (parser.isSet(writeFilesOption)) {
        out << "dense=" << files.denseA0 << "\nheavy=" << files.heavyA0 << "\npages=" << files.manyTextPages
            << "\ntext=" << files.textPages << '\n';
        return 0;
    }

    if (parser.isSet(groupOption)) {
        // Child: progress to stderr, figures to stdout for the parent.
        for (const auto& [name, measure] : groups()) {
            if (name == parser.value(groupOption)) {
                bench::Report report;
                measure(files, report, err);
                report.write(out);
                return 0;
            }
        }
        err << "unknown group " << parser.value(groupOption) << '\n';
        return 2;
    }

    const QStringList only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    bench::Report report;
    for (const auto& [name, measure] : groups()) {
        if (only.isEmpty() || only.contains(name))
            runChild(name, parser.value(filesOption), report, err);
    }
    out << '\n';
    report.print(out);
    const QStringList failures = report.failures();
    if (!failures.isEmpty()) {
        out << "\nmissed by more than 25 % or not measured:\n";
        for (const QString& f : failures)
            out << "  " << f << '\n';
        return 1;
    }
    return 0;
}
