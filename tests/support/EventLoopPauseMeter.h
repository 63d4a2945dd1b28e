#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <time.h>

// Measures how long the thread's event loop goes between two turns while it
// runs: a 5 ms timer notes the wall-clock gap and the CPU time the thread
// itself spent in it. On a machine whose cores are shared with many other
// processes a wall-clock gap also holds time the thread waited for a core;
// the CPU time is the thread's own work only. A wait that uses no CPU (a lock,
// a join) shows in the wall-clock gap alone, so tests bound both.
class EventLoopPauseMeter {
public:
    EventLoopPauseMeter() {
        m_tick.setInterval(5);
        QObject::connect(&m_tick, &QTimer::timeout, [this] { note(); });
    }
    void start() {
        m_clock.start();
        m_lastWall = 0;
        m_lastCpu = cpuMs();
        m_tick.start();
    }
    void stop() { m_tick.stop(); }

    // Longest gap between two turns, wall clock (ms).
    qint64 longestWall() const { return m_longestWall; }
    // Longest CPU time the thread spent between two turns (ms).
    double longestCpu() const { return m_longestCpu; }

private:
    static double cpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
    }
    void note() {
        const qint64 wall = m_clock.elapsed();
        const double cpu = cpuMs();
        m_longestWall = std::max(m_longestWall, wall - m_lastWall);
        m_longestCpu = std::max(m_longestCpu, cpu - m_lastCpu);
        m_lastWall = wall;
        m_lastCpu = cpu;
    }

    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastWall = 0;
    double m_lastCpu = 0;
    qint64 m_longestWall = 0;
    double m_longestCpu = 0;
};
