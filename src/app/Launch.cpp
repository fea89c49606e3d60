#include "app/Launch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

#include "app/AppDelegate.h"
#include "core/Config.h"
#include "platform/net/UrlChannel.h"
#include "platform/outside/PaymentClient.h"
#include "platform/screens/Window.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"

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

// The measurement hook described in Launch.h.
void reportFirstFrame(platform::Window* window) {
    const QString mode = qEnvironmentVariable("CITYPORTAL_FIRST_FRAME");
    if (!window || (mode != QLatin1String("print") && mode != QLatin1String("quit")))
        return;
    QObject::connect(window, &platform::Window::firstFramePainted, window, [quit = mode == QLatin1String("quit")] {
        std::printf("first frame: %.1f ms after process start, %.1f ms after load, %.1f ms of CPU\n",
                    msSinceProcessStart(), double(g_sinceLoad.nsecsElapsed()) / 1e6, cpuMs());
        std::fflush(stdout);
        if (quit)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
}

} // namespace

int runPortalApp(QApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("City portal client."));
    parser.addHelpOption();
    const QCommandLineOption configOption(
        QStringLiteral("config"), QStringLiteral("JSON config file (servers and keys)."), QStringLiteral("file"));
    const QCommandLineOption urlOption(QStringLiteral("open-url"),
                                       QStringLiteral("Open the app with this URL (the payment client's return)."),
                                       QStringLiteral("url"));
    const QCommandLineOption pushOption(QStringLiteral("push-payload"),
                                        QStringLiteral("Launch as if by a push notification with this JSON payload."),
                                        QStringLiteral("json"));
    parser.addOptions({configOption, urlOption, pushOption});
    parser.process(app);

    Config& config = Config::instance();
    config.loadFromEnvironment();
    if (parser.isSet(configOption) && !config.load(parser.value(configOption)))
        return 2;

    QUrl incoming;
    if (parser.isSet(urlOption)) {
        incoming = QUrl(parser.value(urlOption), QUrl::StrictMode);
        if (!AppDelegate::isOwnUrl(incoming)) {
            platform::log::line(QStringLiteral("not this app's URL: %1").arg(platform::log::describe(incoming)));
            incoming.clear();
        }
    }

    platform::UrlChannel channel(platform::UrlChannel::defaultName());
    if (incoming.isValid() && channel.sendToRunning(incoming))
        return 0; // the running app took it
    switch (channel.claim()) {
    case platform::UrlChannel::Claim::OtherRunning:
        // One app per user: the running one keeps its socket and its settings file.
        platform::log::line(incoming.isValid() ? QStringLiteral("the running app did not take the URL; not starting")
                                               : QStringLiteral("the app is already running"));
        return incoming.isValid() ? 1 : 0;
    case platform::UrlChannel::Claim::Failed:
        platform::log::line(QStringLiteral("starting without the URL hand-over"));
        break;
    case platform::UrlChannel::Claim::Listening:
        // The payment client program comes back through this channel.
        platform::PaymentClient::shared().setReturnChannel(channel.name());
        break;
    }

    QVariantMap launchOptions;
    if (parser.isSet(pushOption)) {
        const QJsonDocument payload = QJsonDocument::fromJson(parser.value(pushOption).toUtf8());
        if (payload.isObject())
            launchOptions.insert(QStringLiteral("remoteNotification"), payload.object().toVariantMap());
        else
            platform::log::line(QStringLiteral("push payload is not a JSON object; launching without it"));
    }

    platform::KeyboardWatcher::install();
    AppDelegate delegate;
    delegate.applicationDidFinishLaunchingWithOptions(launchOptions);
    reportFirstFrame(delegate.window());

    channel.setUrlHandler([&delegate](const QUrl& url) {
        if (AppDelegate::isOwnUrl(url))
            delegate.applicationOpenURLSourceApplicationAnnotation(url, QString(), QVariant());
    });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate, [&delegate](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            delegate.applicationDidBecomeActive();
    });
    if (incoming.isValid()) {
        QTimer::singleShot(0, &delegate, [&delegate, incoming] {
            delegate.applicationOpenURLSourceApplicationAnnotation(incoming, QString(), QVariant());
        });
    }
    return app.exec();
}
