#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "PaymentApp.h"
#include "platform/net/UrlChannel.h"

int main(int argc, char* argv[]) {
    // Writing the keys needs no window (and no display).
    bool windowless = false;
    for (int i = 1; i < argc; ++i)
        windowless = windowless || QByteArray(argv[i]).startsWith("--write-app-config");
    std::unique_ptr<QCoreApplication> qapp(windowless ? new QCoreApplication(argc, argv)
                                                      : new QApplication(argc, argv));
    QCoreApplication::setApplicationName(QStringLiteral("payment-client"));
    // The program ends once it has answered the app, not when its sheet hides.
    if (!windowless)
        QGuiApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in payment client: pays an order handed over by the city portal app and returns."));
    parser.addHelpOption();
    const QCommandLineOption configOption(
        QStringLiteral("write-app-config"),
        QStringLiteral("Register a partner with a fresh key pair and put the keys the app needs into this JSON "
                       "config file."),
        QStringLiteral("file"));
    const QCommandLineOption partnerOption(QStringLiteral("partner"), QStringLiteral("Partner id to register."),
                                           QStringLiteral("id"), QStringLiteral("2088000000000001"));
    parser.addOptions({configOption, partnerOption});
    parser.addPositionalArgument(QStringLiteral("address"), QStringLiteral("The app's hand-off address."));
    parser.process(*qapp);

    PaymentApp app;
    if (parser.isSet(configOption)) {
        // Puts the payment keys, this program and its key file into the app's config file.
        const QString configFile = parser.value(configOption);
        const QString partner = parser.value(partnerOption);
        QString error;
        if (!app.writeAppConfig(configFile, partner, QCoreApplication::applicationFilePath(), &error)) {
            qCritical("payment client: cannot write %s: %s", qPrintable(configFile), qPrintable(error));
            return 1;
        }
        QTextStream(stdout) << "payment client: payment keys for partner " << partner << " written to " << configFile
                            << " (keys kept in " << app.stateFile() << ")\n";
        return 0;
    }

    const QStringList addresses = parser.positionalArguments();
    if (addresses.size() != 1 || !app.open(QUrl(addresses.constFirst(), QUrl::StrictMode))) {
        qCritical("payment client: give one hand-off address");
        return 2;
    }
    // The answer goes to the running app, as the phone would open its return address.
    app.setReturnToApp([](const QUrl& url) {
        // The app says where it listens; else its usual channel.
        const QString name = qEnvironmentVariable(platform::PaymentClient::kReturnChannelVariable);
        const platform::UrlChannel channel(name.isEmpty() ? platform::UrlChannel::defaultName() : name);
        if (!channel.sendToRunning(url))
            QTextStream(stdout) << "payment client: the app is not running; open it with --open-url '"
                                << url.toEncoded() << "'\n";
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    });
    return qapp->exec();
}
