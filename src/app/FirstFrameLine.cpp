#include "app/FirstFrameLine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <cstdio>

#ifdef Q_OS_LINUX
#include <ctime>
#include <unistd.h>
#endif

namespace {

// Started while the program loads, before main() runs.
const QElapsedTimer g_sinceLoad = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
}();

// Milliseconds since the kernel started this process, to its clock tick; negative where unknown.
double msSinceProcessStart() {
#ifdef Q_OS_LINUX
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces; the start time is
    // the 22nd field, the 20th after the name.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    timespec now{};
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (fields.size() < 20 || ticksPerSecond <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double startMs = fields.at(19).toDouble() * 1000.0 / double(ticksPerSecond);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - startMs;
#else
    return -1;
#endif
}

// The processor time all threads of the process have used so far; negative where unknown.
double cpuMs() {
#ifdef Q_OS_LINUX
    timespec used{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used) == 0)
        return double(used.tv_sec) * 1000.0 + double(used.tv_nsec) / 1e6;
#endif
    return -1;
}

} // namespace

namespace firstframe {

void printLine() {
    std::printf("first frame: %.1f ms after process start, %.1f ms after load, %.1f ms of CPU\n", msSinceProcessStart(),
                double(g_sinceLoad.nsecsElapsed()) / 1e6, cpuMs());
    std::fflush(stdout);
}

} // namespace firstframe
