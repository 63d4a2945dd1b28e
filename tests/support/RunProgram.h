#pragma once

#include <QDebug>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs `program` with `arguments` and waits (30 s at most); true when it
// exited normally with status 0, else its error output is logged.
inline bool runProgram(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}
