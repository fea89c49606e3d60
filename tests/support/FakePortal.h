#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QHttpServerResponder>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

// A scripted portal for tests: an HTTP server on 127.0.0.1 (a free port) that answers each request from
// the replies scripted for its key and records everything it receives.
//
// A request's key is "plugin:<func>" for "/plugin.php", "mobile:<module>" for "/api/mobile/index.php",
// and the path itself ("/api/team.php") for everything else.
class FakePortal : public QAbstractHttpServer {
    Q_OBJECT

public:
    struct Reply {
        int status = 200;
        // "none" sends no Content-Type header at all.
        QByteArray contentType = QByteArrayLiteral("application/json");
        QByteArray body;
        int delayMs = 0;
        // Held back until the test calls release(); the request is recorded at once.
        bool hold = false;
        QList<QPair<QByteArray, QByteArray>> headers;
        // A body in chunked framing, made as it goes (the body above is not sent): streamBytes bytes as
        // fast as the client takes them, or with trickleMs one byte every trickleMs until the client
        // hangs up. Then the connection closes.
        qint64 streamBytes = -1;
        int trickleMs = 0;

        static Reply json(const QJsonObject& object, int status = 200);
        static Reply json(const QJsonArray& array, int status = 200);
        // Raw bytes labelled application/json (for malformed or scalar bodies).
        static Reply json(const QByteArray& raw, int status = 200);
        static Reply text(const QByteArray& body, const QByteArray& contentType = QByteArrayLiteral("text/plain"),
                          int status = 200);
        static Reply never();
        // `bytes` of blanks in chunks, as fast as the client reads them.
        static Reply chunked(qint64 bytes, const QByteArray& contentType = QByteArrayLiteral("application/json"));
        // One blank every `intervalMs`, without end.
        static Reply trickle(int intervalMs, const QByteArray& contentType = QByteArrayLiteral("application/json"));

        Reply& withStatus(int code);
        Reply& withContentType(const QByteArray& type);
        Reply& withDelay(int ms);
        // The reply waits until release(), so a test decides when it arrives (a delay is then ignored).
        Reply& held();
        Reply& withHeader(const QByteArray& name, const QByteArray& value);
    };

    struct Part {
        QString name;
        QString fileName;
        QString contentType;
        QByteArray data;
    };

    struct Recorded {
        QString method;
        QString path;
        QUrlQuery query;
        QMap<QString, QString> headers; // names in lower case
        QByteArray body;
        QString rawForm;                     // the form body exactly as sent (url-encoded requests only)
        QList<QPair<QString, QString>> form; // decoded fields in wire order (multipart: the text parts)
        QMap<QString, QString> formMap;
        QList<Part> parts; // every part of a multipart body
        QString key;
    };

    explicit FakePortal(QObject* parent = nullptr);
    ~FakePortal() override;

    QUrl baseUrl() const;
    quint16 port() const { return m_port; }

    // The key a request for this path and query is scripted and recorded under.
    static QString keyFor(const QString& path, const QUrlQuery& query);

    // Scripts the replies for a key; each request takes the next one and the last one repeats.
    void reply(const QString& key, const Reply& reply);
    void reply(const QString& key, const QList<Reply>& queue);
    void enqueue(const QString& key, const Reply& reply);

    // Serves this picture as image/png at the path. Without it, any path ending in ".png" or ".jpg", and the
    // avatar script, answer a small generated PNG.
    void servePicture(const QString& path, const QImage& image);
    static QByteArray pngBytes(const QImage& image);

    QList<Recorded> requests() const { return m_requests; }
    QList<Recorded> requests(const QString& key) const;
    // The latest request (for the key when given); an empty record when there is none.
    Recorded last(const QString& key = {}) const;
    int count(const QString& key) const;
    // Held requests (never() ones among them) whose client still holds the connection open.
    int openUnanswered() const;
    // Forgets the recorded requests (the scripts stay).
    void clear();
    // Forgets the scripts and the held replies too.
    void reset();

    // Requests whose held reply still waits (for the key when given).
    int heldCount(const QString& key = {}) const;
    // Answers the oldest waiting held request (for the key when given); false when none waits. A client
    // that hung up meanwhile gets nothing.
    bool release(const QString& key = {});

    // Sends a request of its own through the client's network stack and waits until its continuation has
    // run. Continuations run in the order replies complete, so every reply written before has then been
    // handled by its continuation (or dropped with its context). The request is neither scripted nor
    // recorded.
    [[nodiscard]] bool settle();

    // Waits until what the client has been asked to send so far has been answered here: the work queued
    // before the call has run (pictures being encoded for an upload among it), and every request of the
    // client's network stack to this server has its answer or is held here. A request not recorded then
    // was never sent. The network stack is asked, not the order of arrival: it sends to one server over
    // several connections at once, so a later request can arrive first.
    [[nodiscard]] bool flush();

Q_SIGNALS:
    void requestReceived(const QString& key);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Held {
        QString key;
        std::shared_ptr<QHttpServerResponder> responder;
        QPointer<QTcpSocket> socket;
        Reply reply;
    };

    Reply replyFor(const QString& key, const QString& path);

    quint16 m_port = 0;
    QHash<QString, QList<Reply>> m_scripts;
    QHash<QString, QByteArray> m_pictures;
    QByteArray m_defaultPicture;
    QList<Recorded> m_requests;
    QList<Held> m_held;
};
