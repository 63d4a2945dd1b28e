// folvix-bench: one command that makes its own files and prints every figure
// with its raw-MuPDF ratio and budget.
//
//   folvix-bench [--files DIR]
//
// DIR (default: a folder under the system temp dir that is kept between
// runs) holds the generated PDFs; existing files are reused.

#include "BenchFiles.h"
#include "Measurements.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv) {
    // A GUI application: view figures need widgets (offscreen works).
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Folvix PDF benchmark"));
    parser.addHelpOption();
    QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Folder for the generated PDFs."),
                                   QStringLiteral("DIR"),
                                   QDir::temp().filePath(QStringLiteral("folvix-bench")));
    parser.addOption(filesOption);
    parser.process(app);

    QTextStream out(stdout);
    bench::BenchFiles files;
    if (!bench::generateFiles(parser.value(filesOption), &files, out)) {
        out << "could not generate the benchmark files\n";
        return 1;
    }
    bench::Report report;
    bench::measureEngine(files, report, out);
    bench::measureView(files, report, out);
    out << '\n';
    report.print(out);
    return 0;
}
