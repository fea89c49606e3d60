// Start-up time of the real app beside an empty window: starts the cityportal binary offscreen against
// the sample portal, several times, for a first launch (an empty data folder: the welcome slides show) and
// for a returning user (a data folder from an earlier run, the slides finished), and between its runs an
// empty Qt Widgets window of the app's size (bench_empty_window), measured the same way. Each run prints
// its first-frame line (CITYPORTAL_FIRST_FRAME=quit for the app, see src/app/Launch.h; the empty window
// always) and the bench measures from its side too, from QProcess::start to that line. For each kind it
// prints the first frame's ratio to the empty window's, median over median on the launcher's clock.
// Last, in this process, the built-in pictures: every one read and decoded from a cold cache, and the
// welcome slide the first frame shows. Not a test: it prints its figures and exits 0.
//
//   bench_startup [runs [app]]   (7 runs of each kind unless given; app: another build's cityportal to compare)

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPixmapCache>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "core/StoredKeys.h"
#include "platform/services/UserDefaults.h"
#include "platform/views/Images.h"

namespace {

constexpr int kDefaultRuns = 7;
constexpr int kRunTimeoutMs = 30000;
// The app's first frame comes at most this many times as late as the empty window's.
const double kGoalRatio = 1.3;

struct Sample {
    double appMs = 0;      // the app's own figure: since the kernel started it
    double appLoadMs = 0;  // the app's own figure: since the program was loaded
    double appCpuMs = 0;   // the app's own figure: processor time used up to its first frame
    double launcherMs = 0; // from QProcess::start to the line
};

struct Figures {
    QList<double> values;

    double median() const {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype mid = sorted.size() / 2;
        return sorted.isEmpty() ? 0 : sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
    }
    double min() const { return values.isEmpty() ? 0 : *std::min_element(values.begin(), values.end()); }
    double max() const { return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// One start of a program with this data folder, up to its first-frame line; nothing when it gave none.
std::optional<Sample> runProgram(const QString& program, const QStringList& arguments, const QString& dataDir,
                                 const QString& runtimeDir) {
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CITYPORTAL_DATA_DIR"), dataDir);
    env.insert(QStringLiteral("CITYPORTAL_FIRST_FRAME"), QStringLiteral("quit"));
    // The app's one-instance socket lives here, so a running copy of the app does not take the start.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    app.setProcessEnvironment(env);
    app.setStandardErrorFile(QProcess::nullDevice());

    static const QRegularExpression line(QStringLiteral(R"(first frame: (-?[\d.]+) ms after process start, )"
                                                        R"(([\d.]+) ms after load, (-?[\d.]+) ms of CPU)"));
    QElapsedTimer clock;
    clock.start();
    app.start(program, arguments);
    QByteArray out;
    std::optional<Sample> sample;
    while (!sample && app.waitForReadyRead(kRunTimeoutMs)) {
        out += app.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
        if (match.hasMatch())
            sample = Sample{match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toDouble(),
                            clock.nsecsElapsed() / 1e6};
    }
    if (!app.waitForFinished(kRunTimeoutMs)) {
        app.kill();
        app.waitForFinished();
    }
    return sample;
}

std::optional<Sample> runApp(const QString& program, const QString& configPath, const QString& dataDir,
                             const QString& runtimeDir) {
    return runProgram(program, {QStringLiteral("--config"), configPath}, dataDir, runtimeDir);
}

std::optional<Sample> runEmptyWindow(const QString& dataDir, const QString& runtimeDir) {
    return runProgram(QStringLiteral(EMPTY_WINDOW_APP), {}, dataDir, runtimeDir);
}

void print(const char* what, const Figures& figures) {
    std::printf("  %-36s median %7.1f ms   min %7.1f   max %7.1f\n", what, figures.median(), figures.min(),
                figures.max());
}

struct Clocks {
    Figures launcher, app, load, cpu;
    qsizetype count = 0;

    explicit Clocks(const QList<Sample>& samples) {
        count = samples.size();
        for (const Sample& s : samples) {
            launcher.values << s.launcherMs;
            app.values << s.appMs;
            load.values << s.appLoadMs;
            cpu.values << s.appCpuMs;
        }
    }
};

double ratio(const Figures& app, const Figures& empty) {
    return empty.median() > 0 ? app.median() / empty.median() : 0;
}

// The app's runs of one kind and the empty window's runs between them.
void report(const char* title, const char* kind, const QList<Sample>& appSamples, const QList<Sample>& emptySamples,
            int runs) {
    const Clocks app(appSamples);
    const Clocks empty(emptySamples);
    std::printf("%s (%lld of %d app runs and %lld of %d empty-window runs gave a first frame)\n", title,
                qlonglong(app.count), runs, qlonglong(empty.count), runs);
    print("launcher: start to first-frame line", app.launcher);
    print("  empty window", empty.launcher);
    print("app: process start to first frame", app.app);
    print("  empty window", empty.app);
    print("app: program load to first frame", app.load);
    print("  empty window", empty.load);
    print("app: CPU time up to first frame", app.cpu);
    print("  empty window", empty.cpu);
    const double r = ratio(app.launcher, empty.launcher);
    std::printf("  %s: first frame ratio to an empty window %.2f (launcher clock, QProcess::start to the line; "
                "goal %.1f: %s)\n",
                kind, r, kGoalRatio, r > 0 && r <= kGoalRatio ? "reached" : "not reached");
    std::printf("  %s: the same ratio in CPU time %.2f, after program load %.2f\n", kind, ratio(app.cpu, empty.cpu),
                ratio(app.load, empty.load));
}

// Peak resident memory of this process so far, in kB (0 where unknown).
long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The built-in pictures through the platform's loader from a cold cache: the time for the first welcome
// slide and then for all of them, in the process's first round (fonts and the SVG reader start on it, as
// in the app's start) and in later rounds; and how far the first round raised the peak memory.
void measurePictures(int runs) {
    QStringList names = QDir(QStringLiteral(":/images")).entryList(QDir::Files);
    names.removeIf([](const QString& name) { return name.startsWith(QLatin1String("tst_")); });
    const QString slide = QStringLiteral("welcom1.png");
    Figures all, first;
    double firstRoundSlide = 0, firstRoundAll = 0;
    const long peakBefore = peakKb();
    long peakAfterFirstRound = 0;
    qint64 bytes = 0;
    for (int i = 0; i <= runs; ++i) {
        QPixmapCache::clear();
        QElapsedTimer clock;
        clock.start();
        platform::imageNamed(slide);
        const double slideMs = clock.nsecsElapsed() / 1e6;
        QList<QPixmap> held; // all held at once, as the screens hold them
        bytes = 0;
        for (const QString& name : std::as_const(names)) {
            held << platform::imageNamed(name);
            bytes += held.last().toImage().sizeInBytes();
        }
        const double allMs = clock.nsecsElapsed() / 1e6;
        if (i == 0) {
            firstRoundSlide = slideMs;
            firstRoundAll = allMs;
            peakAfterFirstRound = peakKb();
        } else {
            first.values << slideMs;
            all.values << allMs;
        }
    }
    std::printf("Built-in pictures in this process (%lld pictures, %lld kB decoded, cold cache)\n",
                qlonglong(names.size()), qlonglong(bytes / 1024));
    std::printf("  first round: welcome slide %.1f ms, every picture %.1f ms, peak memory +%ld kB\n", firstRoundSlide,
                firstRoundAll, peakAfterFirstRound - peakBefore);
    print("later rounds: first welcome slide", first);
    print("later rounds: every built-in picture", all);
}

// The sample portal on a free loopback port; its base URL, or empty when it did not come up.
QString startPortal(QProcess& portal, const QString& portFile) {
    portal.setStandardOutputFile(QProcess::nullDevice());
    portal.setStandardErrorFile(QProcess::nullDevice());
    portal.start(QStringLiteral(SAMPLE_PORTAL_APP),
                 {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile});
    if (!portal.waitForStarted())
        return {};
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kRunTimeoutMs) {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray port = file.readAll().trimmed();
            if (!port.isEmpty())
                return QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(port);
        }
        if (portal.state() != QProcess::Running)
            return {};
        QThread::msleep(20);
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir work;
    const QString runtimeDir = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtimeDir);
    QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toLocal8Bit());
    QGuiApplication bench(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : kDefaultRuns;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(CITYPORTAL_APP);

    QProcess portal;
    const QString base = startPortal(portal, work.filePath(QStringLiteral("port")));
    if (base.isEmpty()) {
        std::printf("bench_startup: the sample portal did not start; nothing measured\n");
        return 0;
    }

    // Sample keys only, as the demo uses: the sample portal checks none of them.
    const QJsonObject servers{{"forum", base}, {"groupbuy", base}, {"classifieds", base}, {"site", base}};
    const QJsonObject keys{{"appkey", "sampleportalappkey0000000000000"},
                           {"analytics", "benchanalyticskey00000000"},
                           {"map", "BENCHMAPKEY0000000000000"},
                           {"push_app_id", "bench-push-app"},
                           {"push_client_key", "bench-push-client"}};
    const QString configPath = work.filePath(QStringLiteral("config.json"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(QJsonDocument(QJsonObject{{"servers", servers}, {"keys", keys}}).toJson()) < 0) {
        std::printf("bench_startup: cannot write the config; nothing measured\n");
        return 0;
    }
    config.close();

    // The machine's load qualifies the figures: other work stretches every start.
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    const QByteArray load = loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().trimmed() : QByteArray("unknown");
    std::printf("bench_startup: %s, sample portal on %s, %d runs each, load average %s, %d cores\n\n",
                qPrintable(program), qPrintable(base), runs, load.constData(), QThread::idealThreadCount());

    // First launch: a fresh, empty data folder every time. The empty window runs between the app's runs,
    // so both see the same load on the machine.
    QList<Sample> first, firstEmpty;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir data;
        if (const std::optional<Sample> sample = runApp(program, configPath, data.path(), runtimeDir))
            first << *sample;
        if (const std::optional<Sample> sample = runEmptyWindow(data.path(), runtimeDir))
            firstEmpty << *sample;
    }
    report("First launch (empty data folder, welcome slides)", "first launch", first, firstEmpty, runs);

    // A returning user: the data folder of an earlier run, with the welcome slides finished as a tap on
    // the last one leaves them.
    QTemporaryDir returning;
    runApp(program, configPath, returning.path(), runtimeDir);
    qputenv("CITYPORTAL_DATA_DIR", returning.path().toUtf8());
    platform::UserDefaults::standard().setString(storedkeys::kIsShowPpt, QStringLiteral("1"));
    QList<Sample> again, againEmpty;
    for (int i = 0; i < runs; ++i) {
        if (const std::optional<Sample> sample = runEmptyWindow(returning.path(), runtimeDir))
            againEmpty << *sample;
        if (const std::optional<Sample> sample = runApp(program, configPath, returning.path(), runtimeDir))
            again << *sample;
    }
    std::printf("\n");
    report("Returning user (data folder of an earlier run)", "returning user", again, againEmpty, runs);

    std::printf("\n");
    measurePictures(runs);

    portal.terminate();
    if (!portal.waitForFinished(5000))
        portal.kill();
    portal.waitForFinished();
    return 0;
}
