#include "platform/net/UrlChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

#include "platform/services/Log.h"

namespace platform {

namespace {
constexpr qint64 kMaxUrlBytes = 64 * 1024;
}

UrlChannel::UrlChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name)) {}

UrlChannel::~UrlChannel() = default;

QString UrlChannel::defaultName() {
    const QString user = qEnvironmentVariable("USER", QStringLiteral("user"));
    return QStringLiteral("cityportal-%1").arg(user);
}

bool UrlChannel::sendToRunning(const QUrl& url, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(url.toEncoded() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool UrlChannel::listen(std::function<void(const QUrl&)> onUrl) {
    m_onUrl = std::move(onUrl);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A stale socket file of a crashed instance: nobody answered sendToRunning, so take it over.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name)) {
            log::line(QStringLiteral("url channel: cannot listen: %1").arg(m_server->errorString()));
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > kMaxUrlBytes) {
                    socket->abort();
                    return;
                }
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
                    if (url.isValid() && m_onUrl)
                        m_onUrl(url);
                }
            });
        }
    });
    return true;
}

} // namespace platform
