/*
 * Serves scripted replies by request path to clients on the loopback address, logging every path
 * it sees. handleRequest answers at once from the table that serve() fills, or, for a path marked
 * by hold(), parks a responder and a guarded pointer to its socket until release(path). answer()
 * turns a path with no script into a 404. The destructor releases every held path, so parked
 * clients still get their reply.
 */
#include "ImageServer.h"

#include <QHttpServerRequest>

ImageServer::ImageServer() {
    // Port 0 lets the system pick a free port; url() builds addresses from the port listen()
    // returns.
    m_port = listen(QHostAddress::LocalHost, 0);
}

ImageServer::~ImageServer() {
    // Copied first because release() removes each path from m_held while the loop runs.
    const QStringList held(m_held.cbegin(), m_held.cend());
    for (const QString& path : held) {
        release(path);
    }
}

QUrl ImageServer::url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void ImageServer::serve(const QString& path, const QByteArray& body, const QByteArray& contentType, int status) {
    m_replies.insert(path, Reply{body, contentType, status});
}

void ImageServer::hold(const QString& path) {
    m_held.insert(path);
}

void ImageServer::release(const QString& path) {
    m_held.remove(path);
    // take() empties the path's queue, so a second release answers nobody; parked clients get the
    // script current at release time.
    const QList<Pending> pending = m_pending.take(path);
    for (const Pending& p : pending) {
        // A client that gave up has closed its connection; there is nobody to answer.
        if (p.socket && p.socket->state() == QAbstractSocket::ConnectedState) {
            answer(path, *p.responder);
        }
    }
}

bool ImageServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    const QString path = request.url().path();
    m_requests.append(path);
    if (m_held.contains(path)) {
        m_pending[path].append(
            Pending{std::make_shared<QHttpServerResponder>(makeResponder(request, socket)), QPointer(socket)});
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    answer(path, responder);
    return true;
}

void ImageServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void ImageServer::answer(const QString& path, QHttpServerResponder& responder) const {
    const auto it = m_replies.find(path);
    if (it == m_replies.end()) {
        responder.write(QHttpServerResponder::StatusCode::NotFound);
        return;
    }
    responder.write(it->body, it->contentType, static_cast<QHttpServerResponder::StatusCode>(it->status));
}
