#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include "SamplePortal.h"

int main(int argc, char* argv[]) {
    // Pictures are drawn with QPainter, which needs a GUI application (offscreen is enough).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sample-portal"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sample portal: answers every request of the client."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                  QStringLiteral("port"), QStringLiteral("8780"));
    QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Folder of sample data."),
                                  QStringLiteral("dir"), QStringLiteral(SAMPLE_PORTAL_DATA_DIR));
    QCommandLineOption portFileOption(QStringLiteral("port-file"),
                                      QStringLiteral("Write the port taken into this file once listening."),
                                      QStringLiteral("file"));
    parser.addOptions({portOption, dataOption, portFileOption});
    parser.process(app);

    SamplePortal portal(parser.value(dataOption));
    // start reports the port it bound, with 0 meaning failure. A non-number in --port reads as 0
    // and so asks for a free port, and values above 65535 wrap in the cast.
    const quint16 port = portal.start(static_cast<quint16>(parser.value(portOption).toUInt()));
    if (port == 0) {
        qCritical("sample portal: cannot listen on 127.0.0.1:%s", qPrintable(parser.value(portOption)));
        return 1;
    }
    if (parser.isSet(portFileOption)) {
        // The file is written only after listening succeeded, so its reader always gets an open
        // port; a file that cannot be opened is skipped without a message.
        QFile file(parser.value(portFileOption));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            QTextStream(&file) << port << '\n';
    }
    qInfo("sample portal: listening on http://127.0.0.1:%u", port);
    return app.exec();
}
