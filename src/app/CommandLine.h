#pragma once

#include <QString>
#include <QStringList>

// The few command-line options the program answers itself, decided from the
// raw words before any QApplication exists: `--version` and `--help` need no
// display and are never forwarded to a running viewer. Everything else is a
// document or link to open (OpenRequest).
//
// Pure functions over QtCore; thread-agnostic.
namespace CommandLine {

enum class Action {
    Run,          // start (or hand over to) the viewer
    PrintVersion, // "-v" / "--version": the version on stdout, exit 0
    PrintHelp,    // "-h" / "--help": the usage on stdout, exit 0
};

// The action for the words after the program name. Only words before a "--"
// count as options, so a file literally named "--help" opens with
// `folvix-pdf -- --help`. The first option found wins.
Action decide(const QStringList& words);

// "folvix-pdf {version}\n" (just "folvix-pdf\n" when the version is empty).
QString versionText(const QString& version);

// The usage text (Simplified Chinese), ending in a newline.
QString helpText();

// The words after the program name with a leading "--" dropped once, as
// OpenRequest expects them.
QStringList documentWords(const QStringList& words);

} // namespace CommandLine
