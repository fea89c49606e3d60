#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHttpServerResponder>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

// A loopback picture server for the image loader tests: answers scripted bodies by path, can hold a
// path's answers back until released, and records every request path.
class ImageServer : public QAbstractHttpServer {
public:
    ImageServer();
    ~ImageServer() override;

    QUrl url(const QString& path) const;

    void serve(const QString& path, const QByteArray& body, const QByteArray& contentType = "image/png",
               int status = 200);
    // Requests for `path` wait until release(path).
    void hold(const QString& path);
    void release(const QString& path);

    int requestCount(const QString& path) const { return int(m_requests.count(path)); }
    int totalRequests() const { return int(m_requests.size()); }

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply {
        QByteArray body;
        QByteArray contentType;
        int status = 200;
    };
    struct Pending {
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
    };
    void answer(const QString& path, QHttpServerResponder& responder) const;

    quint16 m_port = 0;
    QHash<QString, Reply> m_replies;
    QSet<QString> m_held;
    QHash<QString, QList<Pending>> m_pending;
    QStringList m_requests;
};
