#include "platform/LaunchTrace.h"

#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

double bootTimeMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1.0e6;
}

// The process's start in CLOCK_BOOTTIME milliseconds: field 22 of
// /proc/self/stat, in clock ticks since boot. Falls back to the first mark.
double processStartMs() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')'); // the command name may hold spaces
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // fields[0] is field 3 (state); starttime is field 22.
        if (fields.size() > 19) {
            bool ok = false;
            const double ticks = fields[19].toDouble(&ok);
            const long perSecond = sysconf(_SC_CLK_TCK);
            if (ok && perSecond > 0)
                return ticks * 1000.0 / double(perSecond);
        }
    }
    return bootTimeMs();
}

struct Trace {
    bool on = qEnvironmentVariableIsSet("FOLVIX_TRACE");
    double origin = on ? processStartMs() : 0.0;
    std::mutex mutex;
};

Trace& trace() {
    static Trace instance;
    return instance;
}

} // namespace

namespace LaunchTrace {

bool enabled() {
    return trace().on;
}

void mark(const char* event, const QString& detail) {
    Trace& t = trace();
    if (!t.on)
        return;
    const double ms = bootTimeMs() - t.origin;
    const long thread = long(syscall(SYS_gettid));
    const QByteArray text = detail.toUtf8();
    std::lock_guard lock(t.mutex);
    std::fprintf(stderr, "folvix-trace %.1f %ld %s %s\n", ms, thread, event, text.constData());
    std::fflush(stderr);
}

} // namespace LaunchTrace
