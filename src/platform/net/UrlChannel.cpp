/*
 * Lets one instance per user own a local socket and take URLs from later starts. claim() takes a
 * lock file, probes the socket path, removes a socket only when nobody answered, then listens with
 * owner-only access. Each accepted connection has its peer's user id checked, and its
 * newline-ended lines are parsed as strict URLs and passed to deliver(). deliver() hands a URL to
 * the handler, or queues it until setUrlHandler() gives one. sendToRunning() is the other end: it
 * checks the server's user id, then writes one encoded URL and a newline.
 */
#include "platform/net/UrlChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/services/Log.h"
#include "platform/services/PrivateFiles.h"

#include <utility>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {
// The most unread bytes one connection may hold; a client that sends more, say 70 KiB with no
// newline, is aborted on the readyRead that sees it.
constexpr qint64 kMaxUrlBytes = 64 * 1024;
// URLs kept while no handler is set; once this many wait, later ones are dropped and the earlier
// ones kept.
constexpr qsizetype kMaxPendingUrls = 16;
// How long claim() waits for another start to give up the lock before it fails.
constexpr int kClaimLockWaitMs = 2000;

// What a connection attempt on an existing socket path tells about it.
enum class Probe {
    Answered, // an instance accepted the connection, or is there but busy
    Nobody,   // no socket file, or one that refuses connections: left by an instance that is gone
    Unknown,  // anything else (no access, not a socket we can use): leave it alone
};

// The probe connection is aborted at once, so it never writes anything. A timeout counts as
// Answered because a busy server may not accept in time, and calling it stale would delete a live
// socket.
Probe probe(const QString& name, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(timeoutMs)) {
        socket.abort();
        return Probe::Answered;
    }
    // Only "not found" and "refused" mark the path as stale; any other error leaves the file
    // alone.
    switch (socket.error()) {
    case QLocalSocket::ServerNotFoundError:
    case QLocalSocket::ConnectionRefusedError:
        return Probe::Nobody;
    case QLocalSocket::SocketTimeoutError:
        return Probe::Answered;
    default:
        log::line(QStringLiteral("url channel: cannot check %1: %2").arg(name, socket.errorString()));
        return Probe::Unknown;
    }
}

// A runtime folder is used only when it is ours and closed to others, as the XDG rules require.
bool isPrivateFolderOfOurs(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    constexpr QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // The effective user id must own the folder and no group or other bit may be set: mode 0700
    // passes, 0750 fails.
    return info.isDir() && info.ownerId() == uint(::geteuid()) && !(info.permissions() & others);
}
} // namespace

// An absolute path is used as given; a bare name is joined to socketFolder().
UrlChannel::UrlChannel(QString name, QObject* parent)
    : QObject(parent)
    , m_name(QDir::isAbsolutePath(name) ? std::move(name) : QDir(socketFolder()).filePath(name)) {}

UrlChannel::~UrlChannel() = default;

QString UrlChannel::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolderOfOurs(runtime))
        return runtime;
    // An unset or empty variable falls back without a log line; only a set but unsuitable folder
    // is logged.
    if (!runtime.isEmpty())
        log::line(
            QStringLiteral("url channel: %1 is not a private folder of this user; using the data folder").arg(runtime));
    return dataLocation();
}

QString UrlChannel::defaultName() {
    return QDir(socketFolder()).filePath(QStringLiteral("cityportal.socket"));
}

// A negative descriptor (not connected) gives nullopt without a system call. A credential struct
// that comes back short also gives nullopt.
std::optional<uint> UrlChannel::peerUid(qintptr socketDescriptor) {
    if (socketDescriptor < 0)
        return std::nullopt;
    const int fd = int(socketDescriptor);
#if defined(SO_PEERCRED)
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return uint(credentials.uid);
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return std::nullopt;
    return uint(uid);
#endif
}

// An unknown user id is refused, so a peer that cannot be checked never gets through.
bool UrlChannel::acceptsPeer(std::optional<uint> uid) {
    return uid.has_value() && *uid == uint(::geteuid());
}

// The server's user id is checked before anything is written, so the URL never reaches a socket
// owned by someone else.
bool UrlChannel::sendToRunning(const QUrl& url, int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The payment return is for this user's app only.
    if (!acceptsPeer(peerUid(socket.socketDescriptor()))) {
        log::line(QStringLiteral("url channel: %1 belongs to another user; URL not handed over").arg(m_name));
        socket.abort();
        return false;
    }
    // The newline ends the URL, as the server reads whole lines only.
    socket.write(url.toEncoded() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    // True once the bytes are written, even when the wait for the disconnect runs out.
    return true;
}

UrlChannel::Claim UrlChannel::claim(int probeTimeoutMs) {
    // An instance that already listens returns before touching the lock or the path.
    if (isListening())
        return Claim::Listening;
    // One start at a time checks and takes the socket, so two starts at once cannot both take it.
    QLockFile lock(m_name + QStringLiteral(".lock"));
    if (!lock.tryLock(kClaimLockWaitMs)) {
        log::line(QStringLiteral("url channel: cannot lock %1").arg(lock.fileName()));
        return Claim::Failed;
    }
    // The lock file is limited to its owner, like the socket.
    QFile::setPermissions(lock.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    switch (probe(m_name, probeTimeoutMs)) {
    case Probe::Answered:
        return Claim::OtherRunning;
    case Probe::Unknown:
        return Claim::Failed;
    case Probe::Nobody:
        break;
    }
    // Listening replaces whatever is at the path, so a socket is only ever replaced after nobody answered.
    if (QFileInfo::exists(m_name) || QFileInfo(m_name).isSymLink()) {
        log::line(QStringLiteral("url channel: removing the stale socket %1").arg(m_name));
        QLocalServer::removeServer(m_name);
    }
    auto* server = new QLocalServer(this);
    // The socket file is made accessible to its owner only.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // On failure the server is deleted and m_server stays null, so a later claim() tries again.
    if (!server->listen(m_name)) {
        log::line(QStringLiteral("url channel: cannot listen on %1: %2").arg(m_name, server->errorString()));
        delete server;
        return Claim::Failed;
    }
    m_server = server;
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // Every pending connection is taken on each signal, not just one.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            if (!acceptsPeer(peerUid(socket->socketDescriptor()))) {
                log::line(QStringLiteral("url channel: dropped a connection from another user"));
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Checked before any line is read, so a connection over the cap is aborted even
                // when its buffer holds complete lines, and none of them is delivered.
                if (socket->bytesAvailable() > kMaxUrlBytes) {
                    socket->abort();
                    return;
                }
                // A partial line waits in the socket for more data. Lines that do not parse as
                // valid URLs are skipped silently.
                while (socket->canReadLine()) {
                    const QByteArray line = socket->readLine().trimmed();
                    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
                    if (url.isValid())
                        deliver(url);
                }
            });
        }
    });
    return Claim::Listening;
}

// An empty function clears the handler, so later URLs queue again.
void UrlChannel::setUrlHandler(std::function<void(const QUrl&)> onUrl) {
    m_onUrl = std::move(onUrl);
    if (!m_onUrl)
        return;
    // The queue is emptied before the handler runs, so each waiting URL is delivered once, in
    // arrival order.
    const QList<QUrl> pending = std::exchange(m_pending, {});
    for (const QUrl& url : pending)
        m_onUrl(url);
}

bool UrlChannel::listen(std::function<void(const QUrl&)> onUrl) {
    setUrlHandler(std::move(onUrl));
    // True also when this instance was already listening.
    return claim() == Claim::Listening;
}

bool UrlChannel::isListening() const {
    return m_server && m_server->isListening();
}

// Without a handler, URLs past the queue's cap are lost.
void UrlChannel::deliver(const QUrl& url) {
    if (m_onUrl)
        m_onUrl(url);
    else if (m_pending.size() < kMaxPendingUrls)
        m_pending.append(url);
}

} // namespace platform
