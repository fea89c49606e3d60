#include "app/Launch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTimer>

#include "app/AppDelegate.h"
#include "app/FirstFrameLine.h"
#include "core/Config.h"
#include "platform/net/UrlChannel.h"
#include "platform/outside/PaymentClient.h"
#include "platform/screens/Window.h"
#include "platform/services/Log.h"
#include "platform/services/NotificationCenter.h"
#include "platform/services/PrivateFiles.h"
#include "platform/views/Labels.h"

namespace {

// The measurement hook described in Launch.h.
void reportFirstFrame(platform::Window* window) {
    const QString mode = qEnvironmentVariable("CITYPORTAL_FIRST_FRAME");
    if (!window || (mode != QLatin1String("print") && mode != QLatin1String("quit")))
        return;
    QObject::connect(window, &platform::Window::firstFramePainted, window, [quit = mode == QLatin1String("quit")] {
        firstframe::printLine();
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
    // Every file and the hand-over socket are named from the data folder: one absolute name for the run.
    platform::anchorDataLocation();
    // The font database is read from the system's font configuration once per process, which takes a
    // while; a worker does it (and finds the fallback fonts for Chinese text) while the launch builds the
    // window, whose first text would otherwise wait for it.
    platform::startFontWarmUp();
    // However the launch ends (a second start only hands over its URL), the warm-up is done first.
    const auto warmUpDone = qScopeGuard([] { platform::waitForFontWarmUp(); });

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
