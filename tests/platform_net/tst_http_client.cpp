/*
 * Tests HttpClient end to end against local servers: URL resolution, form encoding, content-type
 * acceptance, JSON decoding, continuation order and thread, caching, default headers, multipart
 * upload, errors, timeouts, redirects, size caps, compression and aborting. Most tests drive
 * FakePortal. RawServer and FastServer cover wire shapes it cannot produce, such as a body ended
 * only by closing the connection, or a body pushed from a thread of its own. Requests go through
 * the startJson and startPlain helpers, which store what a continuation saw in a shared Outcome
 * that the test polls with QTRY macros. BusyWorkers occupies the global thread pool to hold back
 * decoding, and LogCapture collects the client's log lines. Some tests change static client
 * settings and put them back before returning.
 */
#include "platform/net/HttpClient.h"
#include "platform/net/Transfer.h"
#include "platform/services/Device.h"

#include "FakePortal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <memory>

#include <zlib.h>

using platform::CachePolicy;
using platform::Form;
using platform::HttpClient;
using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::MultipartPart;
using platform::RequestHandle;
using namespace std::chrono_literals;

// Lets Form and HttpError::Kind travel inside QVariant, which QTest data columns and QFETCH need.
Q_DECLARE_METATYPE(platform::Form)
Q_DECLARE_METATYPE(platform::HttpError::Kind)

namespace {

// What a continuation saw; shared so a late continuation never writes into a finished test.
struct Outcome {
    // Set by either continuation; tests poll it to know the request has ended.
    bool done = false;
    bool succeeded = false;
    HttpResponse response;
    HttpError error;
    // Starts as undefined so a plain request, or a failure handed no JSON, shows as "undefined"
    // through compact().
    QJsonValue json = QJsonValue(QJsonValue::Undefined);
    // The thread a continuation ran on, compared with the main thread by several tests.
    QThread* thread = nullptr;
};

// Starts a JSON request and returns the slot both continuations write into. Only the success path
// sets succeeded, and both record the current thread.
std::shared_ptr<Outcome> startJson(HttpClient& client, const HttpRequest& request, QObject* context = nullptr) {
    auto out = std::make_shared<Outcome>();
    client.startJson(
        request, context,
        [out](const HttpResponse& response, const QJsonValue& json) {
            out->done = true;
            out->succeeded = true;
            out->response = response;
            out->json = json;
            out->thread = QThread::currentThread();
        },
        [out](const HttpResponse& response, const HttpError& error, const QJsonValue& json) {
            out->done = true;
            out->response = response;
            out->error = error;
            out->json = json;
            out->thread = QThread::currentThread();
        });
    return out;
}

// The same for the plain operation, whose continuations carry no JSON, so json stays undefined.
std::shared_ptr<Outcome> startPlain(HttpClient& client, const HttpRequest& request, QObject* context = nullptr) {
    auto out = std::make_shared<Outcome>();
    client.startPlain(
        request, context,
        [out](const HttpResponse& response) {
            out->done = true;
            out->succeeded = true;
            out->response = response;
            out->thread = QThread::currentThread();
        },
        [out](const HttpResponse& response, const HttpError& error) {
            out->done = true;
            out->response = response;
            out->error = error;
            out->thread = QThread::currentThread();
        });
    return out;
}

// Despite its name, this only fills path and form. The method stays at HttpRequest's default,
// which formOnTheWire sees arrive as POST; tests that want GET set the method afterwards.
HttpRequest post(const QString& path, const Form& form = {}) {
    HttpRequest request;
    request.path = path;
    request.form = form;
    return request;
}

// Reduces a JSON value to bytes that can be compared. An object or array becomes its compact text,
// undefined becomes "undefined", and any other value becomes "scalar", so test tables can hold the
// expected value as a QByteArray.
QByteArray compact(const QJsonValue& json) {
    if (json.isObject())
        return QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact);
    if (json.isArray())
        return QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact);
    return json.isUndefined() ? QByteArrayLiteral("undefined") : QByteArrayLiteral("scalar");
}

// Collects the console lines the client writes while it lives.
class LogCapture {
public:
    // Clears lines left by an earlier capture and installs the handler, keeping the previous
    // handler so the destructor can restore it.
    LogCapture() {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    // Returns a copy, so callers may keep it while more lines arrive.
    static QStringList lines() { return s_lines; }

private:
    // Records every message whatever its type. The storage is static because a Qt message handler
    // is a plain function with no object to reach.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_lines << message; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Answers every request with the same raw bytes, then closes: for replies FakePortal cannot shape
// (a body without Content-Length).
class RawServer : public QTcpServer {
public:
    // Listens on any free local port; url() reads that port back.
    explicit RawServer(QByteArray response)
        : m_response(std::move(response)) {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // Drains every pending connection, since one newConnection signal can stand for
            // several.
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                // Bytes are collected until the blank line ending a request head appears; only
                // then is the canned response written, and only once.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_received += socket->readAll();
                    if (!m_received.contains("\r\n\r\n") || m_answered)
                        return;
                    m_answered = true;
                    socket->write(m_response);
                    // Closing after the write is what ends a reply that carries no Content-Length.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    // Base URL on the chosen port followed by path; tests pass an empty path and let HttpClient
    // resolve their own.
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }

private:
    QByteArray m_response;
    QByteArray m_received;
    bool m_answered = false;
};

// Answers one request from a thread of its own, so the body comes as fast as the client's network
// stack takes it whatever the main thread does: `head`, then `body` (or `blanks` blank bytes in
// chunked framing) pushed into the socket as long as the client reads. Counts what the kernel took.
// With `redirectFirst` the first request is sent on to "/next.php" on the same server.
class FastServer {
public:
    // The thread body takes ownership of head and body. The constructor then blocks on m_listening
    // until serve() has bound its port, so baseUrl() is valid as soon as construction returns.
    FastServer(QByteArray head, QByteArray body, qint64 blanks = 0, bool redirectFirst = false)
        : m_thread(QThread::create([this, head = std::move(head), body = std::move(body), blanks, redirectFirst] {
            serve(head, body, blanks, redirectFirst);
        })) {
        m_thread->start();
        m_listening.acquire();
    }
    // Raising m_quit ends the send loop and the head-reading loop; wait() may still sit out a
    // pending waitFor call up to its limit.
    ~FastServer() {
        m_quit = true;
        m_thread->wait();
    }
    // m_port is written by the server thread and read here, hence atomic.
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port.load())); }
    // Body bytes (and chunk framing) the client's side of the connection has taken so far.
    qint64 taken() const { return m_taken; }
    bool bodyStarted() const { return m_started; }
    // The client took nothing for a while: its buffers are full and it does not read.
    bool stalled() const { return m_stalled; }
    // The server thread ends once its single reply is sent or the client has gone.
    bool done() const { return m_thread->isFinished(); }

private:
    // Runs entirely on the server thread with blocking waitFor calls and no event loop, so a busy
    // main thread cannot slow it down.
    void serve(const QByteArray& head, const QByteArray& body, qint64 blanks, bool redirectFirst) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        m_port = server.serverPort();
        m_listening.release();
        std::unique_ptr<QTcpSocket> socket = nextRequest(server);
        // In redirect mode the first connection gets a 302 to /next.php with Connection: close,
        // and the body goes to the client's second connection.
        if (socket && redirectFirst) {
            socket->write(
                "HTTP/1.1 302 Found\r\nLocation: /next.php\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            // The redirect is flushed before closing, so the client sees it rather than a dropped
            // connection.
            socket->waitForBytesWritten(testwait::limitMs());
            socket->disconnectFromHost();
            socket = nextRequest(server);
        }
        // No request arrived within the wait limit: nothing is sent and the thread ends.
        if (!socket)
            return;
        socket->write(head);
        socket->waitForBytesWritten(testwait::limitMs());
        m_started = true;
        // Static 64 KiB of blanks, used as the payload of every write in blank mode.
        static const QByteArray piece(64 * 1024, ' ');
        qint64 queued = 0;
        // With blanks above zero the payload is that many blanks framed as chunks; otherwise it is
        // body itself. For example, 1 GiB of blanks gives 16384 chunks, each written as the hex
        // size 10000, CRLF, 65536 blanks, CRLF.
        const qint64 total = blanks > 0 ? blanks : body.size();
        while (!m_quit && socket->state() == QAbstractSocket::ConnectedState) {
            // Kept a piece ahead of the kernel, never the whole body at once.
            while (queued < total && socket->bytesToWrite() < piece.size()) {
                const qint64 size = std::min<qint64>(piece.size(), total - queued);
                if (blanks > 0) {
                    socket->write(QByteArray::number(size, 16) + "\r\n");
                    socket->write(piece.constData(), size);
                    socket->write("\r\n");
                } else {
                    socket->write(body.constData() + queued, size);
                }
                queued += size;
                // After the last chunk comes the zero-size chunk that ends a chunked body.
                if (blanks > 0 && queued == total)
                    socket->write("0\r\n\r\n");
            }
            // Payload bytes queued so far, less the bytes still waiting in Qt's write buffer.
            m_taken = queued - socket->bytesToWrite();
            // Everything queued has left Qt's buffer, so the reply is complete.
            if (queued == total && socket->bytesToWrite() == 0)
                break;
            // A client that stopped reading leaves the kernel's buffers full.
            if (!socket->waitForBytesWritten(500))
                m_stalled = socket->state() == QAbstractSocket::ConnectedState;
        }
        // Waits for the client to close its side, then takes a final count.
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(testwait::limitMs());
        m_taken = queued - socket->bytesToWrite();
    }

    // The next connection, once its request's head is in.
    std::unique_ptr<QTcpSocket> nextRequest(QTcpServer& server) {
        // Returns null when no client connects, or the head does not complete, within the wait
        // limit. If m_quit is raised, reading stops early and the socket is returned as it is.
        if (!server.waitForNewConnection(testwait::limitMs()))
            return {};
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray request;
        while (!request.contains("\r\n\r\n") && !m_quit) {
            if (!socket->waitForReadyRead(testwait::limitMs()))
                return {};
            request += socket->readAll();
        }
        return socket;
    }

    std::unique_ptr<QThread> m_thread;
    QSemaphore m_listening;
    // These fields are written by the server thread and polled by the test's thread, hence atomic.
    std::atomic<quint16> m_port{0};
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_stalled{false};
    std::atomic<bool> m_quit{false};
};

// A gzip stream of `blanks` blank bytes, or of `text` when given, made piece by piece.
QByteArray gzipOf(const QByteArray& text, qint64 blanks = 0) {
    // MAX_WBITS + 16 asks zlib for a gzip wrapper instead of a zlib one; best compression with
    // memory level 9 keeps the blank stream small.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
    static const QByteArray piece(1024 * 1024, ' ');
    QByteArray out;
    qint64 left = blanks > 0 ? blanks : text.size();
    // Feeds one input span and drains the output in 64 KiB steps. A full output buffer means
    // deflate may have more to give, so the loop repeats until a step leaves room.
    const auto run = [&](const char* data, qsizetype size, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream.avail_in = uInt(size);
        do {
            char buffer[64 * 1024];
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    // Text mode passes the whole text in one call that also finishes the stream.
    if (blanks <= 0)
        run(text.constData(), text.size(), Z_FINISH);
    // Blank mode feeds 1 MiB pieces, with Z_FINISH only on the last one; 1 GiB of blanks takes
    // 1024 calls.
    while (blanks > 0 && left > 0) {
        const qsizetype size = qsizetype(std::min<qint64>(piece.size(), left));
        left -= size;
        run(piece.constData(), size, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    // Frees zlib's state; the output is already complete.
    deflateEnd(&stream);
    return out;
}

// A JSON array text of about `bytes` bytes.
QByteArray jsonOfSize(qsizetype bytes) {
    // Adds 35-byte string items while room remains for one more plus four bytes, closes the list
    // with an empty string, then pads with spaces after the opening bracket to land exactly on
    // bytes. For bytes = 100, two items reach 71, the empty string makes 73, 26 spaces make 99,
    // and the closing bracket gives 100: an array of three elements.
    QByteArray body = "[";
    const QByteArray item = R"("0123456789abcdef0123456789abcdef",)";
    body.reserve(bytes + item.size());
    while (body.size() + item.size() + 4 < bytes)
        body += item;
    body += "\"\"";
    while (body.size() < bytes - 1)
        body.insert(1, ' ');
    body += ']';
    return body;
}

// Keeps every worker of the global pool busy until released: what is decoded meanwhile is decoded on
// the main thread.
class BusyWorkers {
public:
    // Queues one blocking task for each worker the pool allows and waits until every one has
    // started, so on return no worker is free.
    BusyWorkers() {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_count = pool->maxThreadCount();
        for (int i = 0; i < m_count; ++i)
            pool->start([started = m_started, gate = m_gate] {
                started->release();
                gate->acquire();
            });
        m_started->acquire(m_count);
    }
    ~BusyWorkers() { release(); }
    // Opens the gate for the tasks not yet let go; a second call, or the destructor after one
    // call, lets go of none.
    void release() {
        m_gate->release(m_count - m_released);
        m_released = m_count;
    }

private:
    std::shared_ptr<QSemaphore> m_started = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
    int m_count = 0;
    int m_released = 0;
};

// A port that was free a moment ago and now has no listener, so connecting to it is normally
// refused.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

class TestHttpClient : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resolve_data();
    void resolve();
    void formOnTheWire_data();
    void formOnTheWire();
    void acceptedTypesBelongToTheirRequest();
    void acceptance_data();
    void acceptance();
    void continuationsNeverRunSynchronously();
    void destroyedContextSkipsContinuations_data();
    void destroyedContextSkipsContinuations();
    void continuationsFollowCompletionOrder();
    void smallRepliesNeedNoWorker();
    void abortWhileAnEarlierReplyDecodes();
    void postIsNeverAnsweredFromCache();
    void getCarriesFormInQuery();
    void defaultHeadersOnTheWire();
    void acceptLanguage_data();
    void acceptLanguage();
    void userAgent();
    void multipartPartsArrive();
    void plainOperation_data();
    void plainOperation();
    void refusedConnection_data();
    void refusedConnection();
    void logLinesMaskSecrets();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void redirects_data();
    void redirects();
    void replySizeCap_data();
    void replySizeCap();
    void fastChunkedReplyStaysNearTheCap_data();
    void fastChunkedReplyStaysNearTheCap();
    void compressedReplies_data();
    void compressedReplies();
    void compressedReplyCutByTheNetwork();
    void tricklingReplyMeetsItsDeadline_data();
    void tricklingReplyMeetsItsDeadline();
    void sameServerRedirectLoop();
    void destroyedContextAbortsTheTransfer_data();
    void destroyedContextAbortsTheTransfer();
    void handleAbortsAndFinishes();
};

// Relative paths join the base and keep a base folder such as /bbs whether or not the base ends in
// a slash. An absolute path replaces the base's path, and a full URL replaces the base altogether.
// Escapes already in the query are kept as they are, and raw spaces and non-ASCII text are
// percent-encoded as UTF-8.
void TestHttpClient::resolve_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("plugin path, base without slash")
        << "http://h:1"
        << "plugin.php?id=iphone:user&func=x" << QByteArray("http://h:1/plugin.php?id=iphone:user&func=x");
    QTest::newRow("plugin path, base with slash")
        << "http://h:1/"
        << "plugin.php?id=iphone:user&func=x" << QByteArray("http://h:1/plugin.php?id=iphone:user&func=x");
    QTest::newRow("base with a folder") << "http://h:1/bbs"
                                        << "plugin.php?id=iphone:user&func=login"
                                        << QByteArray("http://h:1/bbs/plugin.php?id=iphone:user&func=login");
    QTest::newRow("absolute path") << "http://h:1"
                                   << "/api/mobile/index.php?module=hotthread&page=2"
                                   << QByteArray("http://h:1/api/mobile/index.php?module=hotthread&page=2");
    QTest::newRow("absolute url replaces base")
        << "http://h:1"
        << "http://other/api/x.php?id=1" << QByteArray("http://other/api/x.php?id=1");
    QTest::newRow("escaped query bytes stay single-escaped")
        << "http://h:1"
        << "plugin.php?id=iphone:user&func=readpid&hash=a%2Fb%26c%3D&q=%E4%B8%AD"
        << QByteArray("http://h:1/plugin.php?id=iphone:user&func=readpid&hash=a%2Fb%26c%3D&q=%E4%B8%AD");
    QTest::newRow("raw space and Chinese are escaped")
        << "http://h:1"
        << "/appapi/info_list.php?catid=a b&t=中"
        << QByteArray("http://h:1/appapi/info_list.php?catid=a%20b&t=%E4%B8%AD");
}

void TestHttpClient::resolve() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QByteArray, expected);
    // toEncoded, so the comparison is on the exact bytes that would be sent, escapes included.
    QCOMPARE(HttpClient(QUrl(base)).resolve(path).toEncoded(), expected);
}

// Names are sorted without case. Only letters, digits and - _ . are kept; everything else is
// percent-encoded, tilde and plus included, with space as %20. Brackets stay in names but are
// escaped in values. Numbers print without needless decimals (3.0 as 3) and bools as 1 and 0. A
// null QVariant or null QString drops its field, while an empty string keeps name=.
void TestHttpClient::formOnTheWire_data() {
    QTest::addColumn<Form>("form");
    QTest::addColumn<QString>("expected");

    QTest::newRow("sorted, space as %20")
        << Form{{"uid", "12"}, {"token", "a b"}, {"appkey", "k"}} << "appkey=k&token=a%20b&uid=12";
    QTest::newRow("order ignores case") << Form{{"Zeta", "1"}, {"alpha", "2"}, {"Beta", "3"}, {"gamma", "4"}}
                                        << "alpha=2&Beta=3&gamma=4&Zeta=1";
    // Names that differ only in case still come out in one fixed order: here A before a, though A
    // was given second.
    QTest::newRow("names equal without case keep a stable order") << Form{{"a", "2"}, {"A", "1"}} << "A=1&a=2";
    QTest::newRow("plus, tilde, space") << Form{{"q", "a+b~c d"}} << "q=a%2Bb%7Ec%20d";
    QTest::newRow("unreserved kept") << Form{{"v", "AZaz09-_."}} << "v=AZaz09-_.";
    QTest::newRow("delimiters escaped") << Form{{"a b", "&=?/#%:"}} << "a%20b=%26%3D%3F%2F%23%25%3A";
    QTest::newRow("UTF-8 Chinese") << Form{{"message", "中文"}} << "message=%E4%B8%AD%E6%96%87";
    QTest::newRow("brackets kept in names only") << Form{{"ids[]", "[1]"}} << "ids[]=%5B1%5D";
    QTest::newRow("numbers and bools") << Form{{"a", 42},  {"b", qint64(-7)}, {"c", 0.5},   {"d", 12345.67},
                                               {"e", 3.0}, {"f", true},       {"g", false}, {"h", 4000000000u}}
                                       << "a=42&b=-7&c=0.5&d=12345.67&e=3&f=1&g=0&h=4000000000";
    QTest::newRow("missing values left out, empty text kept")
        << Form{{"uid", QVariant()}, {"token", QString()}, {"username", ""}, {"appkey", "k"}} << "appkey=k&username=";
    QTest::newRow("empty form") << Form{} << "";
}

void TestHttpClient::formOnTheWire() {
    QFETCH(Form, form);
    QFETCH(QString, expected);

    // The static encoder and the bytes that actually reach the server must agree row by row.
    QCOMPARE(QString::fromLatin1(HttpClient::encodeForm(form)), expected);

    FakePortal server;
    HttpClient client(server.baseUrl());
    auto out = startJson(client, post(QStringLiteral("plugin.php?id=iphone:user&func=login"), form));
    QTRY_VERIFY(out->done);
    const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:login"));
    QCOMPARE(sent.method, QStringLiteral("POST"));
    QCOMPARE(sent.rawForm, expected);
    // A urlencoded POST declares UTF-8 in its content type.
    QCOMPARE(sent.headers.value(QStringLiteral("content-type")),
             QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
}

// Extra accepted types are trimmed and lower-cased, and they apply only to the request that names
// them; the client keeps none of them for later requests.
void TestHttpClient::acceptedTypesBelongToTheirRequest() {
    FakePortal server;
    server.reply(QStringLiteral("/x.php"), FakePortal::Reply::text(R"({"a":1})", "text/css; charset=utf-8"));
    HttpClient client(server.baseUrl());

    // The types that every JSON request accepts without naming them.
    QCOMPARE(HttpClient::jsonContentTypes(),
             (QSet<QString>{QStringLiteral("application/json"), QStringLiteral("text/json"),
                            QStringLiteral("text/javascript")}));

    HttpRequest widened = post(QStringLiteral("x.php"));
    widened.acceptedContentTypes = {QStringLiteral(" Text/CSS ")};
    QCOMPARE(HttpClient::acceptedContentTypes(widened),
             HttpClient::jsonContentTypes() + QSet<QString>{QStringLiteral("text/css")});
    auto accepted = startJson(client, widened);
    QTRY_VERIFY(accepted->done);
    QVERIFY(accepted->succeeded);
    QCOMPARE(compact(accepted->json), QByteArray(R"({"a":1})"));

    // A later request that does not name the type still refuses it.
    auto plain = startJson(client, post(QStringLiteral("x.php")));
    QTRY_VERIFY(plain->done);
    // Same client and same reply, yet refused with ContentType, and the message names the
    // offending type.
    QVERIFY(!plain->succeeded);
    QCOMPARE(plain->error.kind, HttpError::Kind::ContentType);
    QVERIFY(plain->error.message.contains(QStringLiteral("text/css")));
}

// Expected outcome of a JSON request that also accepts text/html and text/plain. kind is read only
// on failure, so success rows carry Network as filler. json is the compact() text of what the
// continuation received.
void TestHttpClient::acceptance_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<HttpError::Kind>("kind");
    QTest::addColumn<QByteArray>("json");

    using K = HttpError::Kind;
    const QByteArray obj = R"({"msg":"好","status":1})";
    QTest::newRow("json object") << 200 << QByteArray("application/json") << obj << true << K::Network << obj;
    QTest::newRow("json array, 201") << 201 << QByteArray("application/json") << QByteArray("[1,2]") << true
                                     << K::Network << QByteArray("[1,2]");
    QTest::newRow("text/html") << 200 << QByteArray("text/html") << obj << true << K::Network << obj;
    QTest::newRow("text/plain") << 200 << QByteArray("text/plain") << obj << true << K::Network << obj;
    QTest::newRow("parameters and case ignored")
        << 200 << QByteArray("Application/JSON; charset=UTF-8") << obj << true << K::Network << obj;
    QTest::newRow("empty array") << 200 << QByteArray("application/json") << QByteArray("[]") << true << K::Network
                                 << QByteArray("[]");
    QTest::newRow("empty object") << 200 << QByteArray("application/json") << QByteArray("{}") << true << K::Network
                                  << QByteArray("{}");
    // An empty body, or one space, succeeds with an undefined value; two spaces already fail as
    // Decoding.
    QTest::newRow("empty body") << 200 << QByteArray("text/html") << QByteArray() << true << K::Network
                                << QByteArray("undefined");
    QTest::newRow("one space") << 200 << QByteArray("text/html") << QByteArray(" ") << true << K::Network
                               << QByteArray("undefined");
    // A type outside the accepted set fails as ContentType, yet the decoded body is still handed
    // over, as it is for a failing status.
    QTest::newRow("image/png") << 200 << QByteArray("image/png") << obj << false << K::ContentType << obj;
    QTest::newRow("no content type") << 200 << QByteArray("none") << obj << false << K::ContentType << obj;
    QTest::newRow("500 with json") << 500 << QByteArray("application/json") << obj << false << K::Status << obj;
    QTest::newRow("404 empty") << 404 << QByteArray("text/html") << QByteArray() << false << K::Status
                               << QByteArray("undefined");
    // Only an object or an array counts as decoded; null, a number or a string fails as Decoding
    // with an undefined value.
    QTest::newRow("null") << 200 << QByteArray("application/json") << QByteArray("null") << false << K::Decoding
                          << QByteArray("undefined");
    QTest::newRow("number") << 200 << QByteArray("application/json") << QByteArray("12") << false << K::Decoding
                            << QByteArray("undefined");
    QTest::newRow("string") << 200 << QByteArray("application/json") << QByteArray(R"("ok")") << false << K::Decoding
                            << QByteArray("undefined");
    QTest::newRow("garbage") << 200 << QByteArray("text/html") << QByteArray("garbage") << false << K::Decoding
                             << QByteArray("undefined");
    QTest::newRow("truncated") << 200 << QByteArray("application/json") << QByteArray(R"({"a":)") << false
                               << K::Decoding << QByteArray("undefined");
    QTest::newRow("two spaces") << 200 << QByteArray("application/json") << QByteArray("  ") << false << K::Decoding
                                << QByteArray("undefined");
}

void TestHttpClient::acceptance() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    QFETCH(HttpError::Kind, kind);
    QFETCH(QByteArray, json);

    FakePortal server;
    server.reply(QStringLiteral("plugin:homepictext"), FakePortal::Reply::text(body, contentType, status));
    HttpClient client(server.baseUrl());
    // What every request of the app accepts besides JSON.
    HttpRequest request = post(QStringLiteral("plugin.php?id=iphone:user&func=homepictext"));
    request.acceptedContentTypes = {QStringLiteral("text/html"), QStringLiteral("text/plain")};
    auto out = startJson(client, request);
    QTRY_VERIFY(out->done);

    // Continuations run on the main thread whatever the outcome.
    QCOMPARE(out->thread, QCoreApplication::instance()->thread());
    QCOMPARE(out->succeeded, succeeds);
    if (!succeeds) {
        QCOMPARE(out->error.kind, kind);
        QVERIFY(!out->error.message.isEmpty());
    }
    QCOMPARE(compact(out->json), json);
    QCOMPARE(out->response.statusCode, status);
    QCOMPARE(out->response.body, body);
    // The response keeps the media type lower-cased and without parameters, or empty when none was
    // sent: Application/JSON; charset=UTF-8 becomes application/json.
    QCOMPARE(out->response.contentType,
             contentType == "none" ? QString() : QString::fromLatin1(contentType.split(';').first()).toLower());
    // The response URL is the resolved request URL.
    QCOMPARE(out->response.url, client.resolve(QStringLiteral("plugin.php?id=iphone:user&func=homepictext")));
}

// Neither continuation has run right after start, not even the refused one; both run later on the
// main thread.
void TestHttpClient::continuationsNeverRunSynchronously() {
    FakePortal server;
    server.reply(QStringLiteral("/a.php"), FakePortal::Reply::json(QJsonObject{{"a", 1}}));
    HttpClient client(server.baseUrl());
    auto ok = startJson(client, post(QStringLiteral("a.php")));
    HttpClient nowhere(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    auto refused = startJson(nowhere, post(QStringLiteral("a.php")));
    QVERIFY(!ok->done);
    QVERIFY(!refused->done);
    QTRY_VERIFY(ok->done && refused->done);
    QCOMPARE(ok->thread, QCoreApplication::instance()->thread());
    QCOMPARE(refused->thread, QCoreApplication::instance()->thread());
}

void TestHttpClient::destroyedContextSkipsContinuations_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("success") << 200;
    QTest::newRow("failure") << 500;
}

// Two identical held requests, one whose context is destroyed and one whose context lives on, plus
// a later held request that marks order.
void TestHttpClient::destroyedContextSkipsContinuations() {
    QFETCH(int, status);
    FakePortal server;
    server.reply(QStringLiteral("/slow.php"), FakePortal::Reply::json(QJsonObject{{"a", 1}}, status).held());
    server.reply(QStringLiteral("/later.php"), FakePortal::Reply::json(QJsonObject{{"b", 2}}).held());
    HttpClient client(server.baseUrl());

    auto context = std::make_unique<QObject>();
    auto kept = std::make_unique<QObject>();
    auto dropped = startJson(client, post(QStringLiteral("slow.php")), context.get());
    auto alive = startJson(client, post(QStringLiteral("slow.php")), kept.get());
    auto later = startJson(client, post(QStringLiteral("later.php")), nullptr);
    // Its context gone, the first request is aborted, whether or not it reached the server.
    context.reset();
    QTRY_COMPARE(server.heldCount(QStringLiteral("/later.php")), 1);

    // Every slow reply that reached the server is answered, until the kept one has had its continuation.
    QTRY_VERIFY((server.release(QStringLiteral("/slow.php")), alive->done));
    QCOMPARE(alive->succeeded, status == 200);
    // The later reply completes after both slow ones, so their continuations have had their turn.
    QVERIFY(server.release(QStringLiteral("/later.php")));
    QTRY_VERIFY(later->done);
    // With its context gone before any reply, the dropped request never ran a continuation, for
    // success and failure alike.
    QVERIFY(!dropped->done);
}

// Continuations must run in the order the network manager finished the replies, even when the
// first reply is large and slow to decode and the small ones behind it decode quickly.
void TestHttpClient::continuationsFollowCompletionOrder() {
    // A large body that takes a while to decode, answered first; then small ones right behind it.
    QJsonArray big;
    for (int i = 0; i < 20000; ++i)
        big.append(QJsonObject{{"tid", i}, {"subject", QStringLiteral("城市论坛第%1帖").arg(i)}});
    FakePortal server;
    server.reply(QStringLiteral("/big.php"), FakePortal::Reply::json(big));
    // Short delays spread the later completions out; the order checked is whatever order the
    // manager reports.
    server.reply(QStringLiteral("/small.php"), FakePortal::Reply::json(QJsonObject{{"s", 1}}).withDelay(20));
    server.reply(QStringLiteral("/plain.php"), FakePortal::Reply::text("7").withDelay(40));
    server.reply(QStringLiteral("/first.php"), FakePortal::Reply::json(QJsonObject{{"f", 1}}).withDelay(5));

    QStringList completed;
    QObject watcher;
    // HttpClient::network() is the shared manager, and its finished signal gives the true
    // completion order. The watcher as context disconnects the lambda when the test ends.
    connect(HttpClient::network(), &QNetworkAccessManager::finished, &watcher,
            [&completed](QNetworkReply* reply) { completed << reply->url().path(); });

    QStringList continued;
    HttpClient client(server.baseUrl());
    // Builds a success continuation that logs its path. fail logs the error text instead, so any
    // failure shows up as a mismatch.
    const auto record = [&continued](const QString& path) {
        return [&continued, path](const HttpResponse&, const QJsonValue&) { continued << path; };
    };
    const auto fail = [&continued](const HttpResponse&, const HttpError& error, const QJsonValue&) {
        continued << error.message;
    };
    client.startJson(post(QStringLiteral("big.php")), nullptr, record(QStringLiteral("/big.php")), fail);
    client.startJson(post(QStringLiteral("small.php")), nullptr, record(QStringLiteral("/small.php")), fail);
    client.startPlain(
        post(QStringLiteral("plain.php")), nullptr, [&continued](const HttpResponse&) { continued << "/plain.php"; },
        [&continued](const HttpResponse&, const HttpError& error) { continued << error.message; });
    client.startJson(post(QStringLiteral("first.php")), nullptr, record(QStringLiteral("/first.php")), fail);

    QTRY_COMPARE(continued.size(), 4);
    // Both lists hold paths, so equality means one continuation per reply, in completion order.
    QCOMPARE(continued, completed);
}

// kMainThreadDecodeBytes is the size up to which a reply is decoded on the main thread; larger
// replies wait for a pool worker. With every worker blocked, a small reply still completes, while
// one just over the bound, and anything completing after it, waits.
void TestHttpClient::smallRepliesNeedNoWorker() {
    // 1 KiB over the bound, so this reply needs a worker.
    const QByteArray large = jsonOfSize(HttpClient::kMainThreadDecodeBytes + 1024);
    FakePortal server;
    server.reply(QStringLiteral("/small.php"), FakePortal::Reply::json(QJsonObject{{"s", 1}}));
    server.reply(QStringLiteral("/large.php"), FakePortal::Reply::json(large));
    server.reply(QStringLiteral("/behind.php"), FakePortal::Reply::json(QJsonObject{{"b", 2}}));
    HttpClient client(server.baseUrl());
    BusyWorkers workers;
    LogCapture capture;

    // With every worker busy, a small reply is still handed back, and its log line follows.
    auto small = startJson(client, post(QStringLiteral("small.php")));
    QTRY_VERIFY(small->done);
    QVERIFY(small->succeeded);
    QCOMPARE(small->thread, QCoreApplication::instance()->thread());
    // Polled rather than checked at once, because the log line may be written after the
    // continuation has run.
    QTRY_VERIFY2(LogCapture::lines().contains(QStringLiteral(R"(return json: {"s":1})")),
                 qPrintable(LogCapture::lines().join(QLatin1Char('\n'))));

    // One past the bound waits for a worker, and a small one completed behind it waits its turn.
    QStringList completed;
    QObject watcher;
    connect(HttpClient::network(), &QNetworkAccessManager::finished, &watcher,
            [&completed](QNetworkReply* reply) { completed << reply->url().path(); });
    auto continued = std::make_shared<QStringList>();
    const auto start = [&client, continued](const QString& path) {
        client.startJson(
            post(path.mid(1)), nullptr,
            [continued, path](const HttpResponse&, const QJsonValue&) { *continued << path; },
            [continued](const HttpResponse&, const HttpError& error, const QJsonValue&) {
                *continued << error.message;
            });
    };
    start(QStringLiteral("/large.php"));
    // Waiting for /large.php to finish on the network before starting /behind.php fixes their
    // completion order.
    QTRY_COMPARE(completed, QStringList{QStringLiteral("/large.php")});
    start(QStringLiteral("/behind.php"));
    QTRY_COMPARE(completed.size(), 2);
    // Both replies are in, yet neither continuation has run: the large one waits for a worker and
    // the small one waits behind it.
    QVERIFY2(continued->isEmpty(), qPrintable(continued->join(QLatin1Char('\n'))));
    workers.release();
    QTRY_COMPARE(continued->size(), 2);
    // Once workers are free, both continuations run, in completion order.
    QCOMPARE(*continued, completed);
}

// A request whose reply has already arrived, but whose continuation is queued behind a reply still
// waiting to decode, runs nothing once aborted; the earlier reply is unaffected.
void TestHttpClient::abortWhileAnEarlierReplyDecodes() {
    FakePortal server;
    server.reply(QStringLiteral("/large.php"),
                 FakePortal::Reply::json(jsonOfSize(HttpClient::kMainThreadDecodeBytes + 1024)));
    server.reply(QStringLiteral("/small.php"), FakePortal::Reply::json(QJsonObject{{"s", 1}}));
    HttpClient client(server.baseUrl());
    // Every worker is blocked, so /large.php cannot be decoded and holds up the queue.
    BusyWorkers workers;

    bool largeArrived = false;
    bool smallArrived = false;
    QObject watcher;
    // Watches the shared manager to learn when each reply has arrived on the network.
    connect(HttpClient::network(), &QNetworkAccessManager::finished, &watcher, [&](QNetworkReply* reply) {
        largeArrived = largeArrived || reply->url().path() == QLatin1String("/large.php");
        smallArrived = smallArrived || reply->url().path() == QLatin1String("/small.php");
    });
    auto large = startJson(client, post(QStringLiteral("large.php")));
    QTRY_VERIFY(largeArrived);
    auto small = std::make_shared<Outcome>();
    const RequestHandle handle = client.startJson(
        post(QStringLiteral("small.php")), nullptr,
        [small](const HttpResponse&, const QJsonValue&) { small->done = true; },
        [small](const HttpResponse&, const HttpError&, const QJsonValue&) { small->done = true; });

    // The small reply is in hand, its turn not yet come: aborted now, nothing of it runs.
    QTRY_VERIFY(smallArrived);
    // isFinished stays false after the network reply has finished; it turns true only once a
    // continuation has run or the request has been aborted.
    QVERIFY(!handle.isFinished());
    handle.abort();
    QVERIFY(handle.isAborted());
    workers.release();
    QTRY_VERIFY(large->done);
    QVERIFY(large->succeeded);
    QVERIFY(!small->done);
}

// A disk cache installed on the shared manager, which takes ownership of it, lets GETs be served
// from cache. POSTs with the same cache policy must still reach the server each time.
void TestHttpClient::postIsNeverAnsweredFromCache() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto* cache = new QNetworkDiskCache;
    cache->setCacheDirectory(dir.path());
    HttpClient::network()->setCache(cache);

    FakePortal server;
    server.reply(QStringLiteral("/cached.php"),
                 FakePortal::Reply::json(QJsonObject{{"n", 1}}).withHeader("Cache-Control", "public, max-age=3600"));
    HttpClient client(server.baseUrl());

    // The cache works: a GET that prefers cached data is answered without the server the second time.
    HttpRequest get = post(QStringLiteral("cached.php?kind=get"));
    get.method = QStringLiteral("GET");
    get.cachePolicy = CachePolicy::ReturnCacheDataElseLoad;
    for (int i = 0; i < 2; ++i) {
        auto out = startJson(client, get);
        QTRY_VERIFY(out->done);
        QVERIFY(out->succeeded);
    }
    // Two GETs, one server hit.
    QCOMPARE(server.count(QStringLiteral("/cached.php")), 1);

    // A different query from the GET, so a cache hit could only come from the POST itself having
    // been stored.
    HttpRequest login = post(QStringLiteral("cached.php?kind=post"), {{"username", "u"}});
    login.cachePolicy = CachePolicy::ReturnCacheDataElseLoad;
    for (int i = 0; i < 2; ++i) {
        auto out = startJson(client, login);
        QTRY_VERIFY(out->done);
        QVERIFY(out->succeeded);
    }
    // One hit from the GETs plus one for each of the two POSTs.
    QCOMPARE(server.count(QStringLiteral("/cached.php")), 3);
    QCOMPARE(server.last().method, QStringLiteral("POST"));

    // The manager is shared with later tests, so the cache is removed again.
    HttpClient::network()->setCache(nullptr);
}

// For GET the form is encoded as for a POST body and appended to the existing query: id and func
// stay first, then A=1 and b=x%20y in sorted order, and the body stays empty.
void TestHttpClient::getCarriesFormInQuery() {
    FakePortal server;
    HttpClient client(server.baseUrl());
    HttpRequest get = post(QStringLiteral("plugin.php?id=iphone:user&func=readtid"), {{"b", "x y"}, {"A", 1}});
    get.method = QStringLiteral("GET");
    auto out = startJson(client, get);
    QTRY_VERIFY(out->done);
    const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:readtid"));
    QCOMPARE(sent.method, QStringLiteral("GET"));
    QCOMPARE(sent.query.query(QUrl::FullyEncoded), QStringLiteral("id=iphone:user&func=readtid&A=1&b=x%20y"));
    QVERIFY(sent.body.isEmpty());
    // Unscripted: 404 with an empty object, which the failure receives.
    QCOMPARE(out->error.kind, HttpError::Kind::Status);
    QCOMPARE(out->response.statusCode, 404);
    QCOMPARE(compact(out->json), QByteArray("{}"));
}

// Accept-Language must start with a language at q=1, followed only by languages at q 0.5 to 0.9,
// and both headers must equal the client's static defaults.
void TestHttpClient::defaultHeadersOnTheWire() {
    FakePortal server;
    HttpClient client(server.baseUrl());
    auto out = startJson(client, post(QStringLiteral("plugin.php?id=iphone:user&func=getnotic")));
    QTRY_VERIFY(out->done);
    const FakePortal::Recorded sent = server.last();
    const QString language = sent.headers.value(QStringLiteral("accept-language"));
    const QString agent = sent.headers.value(QStringLiteral("user-agent"));
    QVERIFY2(
        QRegularExpression(QStringLiteral(R"(^[A-Za-z-]+;q=1(, [A-Za-z-]+;q=0\.[5-9])*$)")).match(language).hasMatch(),
        qPrintable(language));
    QCOMPARE(language.toLatin1(), HttpClient::defaultAcceptLanguage());
    QCOMPARE(agent.toLatin1(), HttpClient::defaultUserAgent());
    QVERIFY(!agent.isEmpty());
}

void TestHttpClient::acceptLanguage_data() {
    QTest::addColumn<QStringList>("languages");
    QTest::addColumn<QByteArray>("expected");
    // Each further language loses 0.1 of q.
    QTest::newRow("two") << QStringList{"zh-CN", "en-US"} << QByteArray("zh-CN;q=1, en-US;q=0.9");
    // Eight languages are given and six sent, because the list ends at q=0.5.
    QTest::newRow("stops after 0.5") << QStringList{"a", "b", "c", "d", "e", "f", "g", "h"}
                                     << QByteArray("a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5");
    // The C locale's name is sent as en.
    QTest::newRow("C locale reads as English") << QStringList{"C"} << QByteArray("en;q=1");
}

void TestHttpClient::acceptLanguage() {
    QFETCH(QStringList, languages);
    QFETCH(QByteArray, expected);
    QCOMPARE(HttpClient::acceptLanguage(languages), expected);
}

// Saves the application name and version and the system version, checks the User-Agent with and
// without them set, and restores them. The system version prints with one decimal (7.0) and the
// scale as 1.00.
void TestHttpClient::userAgent() {
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const double system = platform::Device::systemVersion();

    QCoreApplication::setApplicationName(QString());
    QCoreApplication::setApplicationVersion(QString());
    platform::Device::setSystemVersion(6.1);
    // Unset, the name is the executable's.
    QCOMPARE(HttpClient::defaultUserAgent(), QByteArray("tst_http_client/1.4 (Desktop; iOS 6.1; Scale/1.00)"));

    QCoreApplication::setApplicationName(QStringLiteral("portal"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.0"));
    platform::Device::setSystemVersion(7.0);
    QCOMPARE(HttpClient::defaultUserAgent(), QByteArray("portal/2.0 (Desktop; iOS 7.0; Scale/1.00)"));

    QCoreApplication::setApplicationName(name);
    QCoreApplication::setApplicationVersion(version);
    platform::Device::setSystemVersion(system);

    const QLocale locale;
    // The default locale is restored before the check, so a failure leaves later tests on the
    // usual locale.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    const QByteArray chinese = HttpClient::defaultAcceptLanguage();
    QLocale::setDefault(locale);
    QVERIFY2(chinese.startsWith("zh") && chinese.contains(";q=1"), chinese.constData());
}

// A multipart upload sends the form fields first, sorted without case (Hash, name, uid), then the
// files in the order given: five parts here. File bytes, non-ASCII names and contents arrive
// unchanged.
void TestHttpClient::multipartPartsArrive() {
    FakePortal server;
    server.reply(QStringLiteral("plugin:uploadfile"), FakePortal::Reply::text("123", "text/html"));
    HttpClient client(server.baseUrl());

    // Raw bytes containing CR LF, a line beginning with -- and zero bytes, all of which must
    // arrive untouched inside the part.
    static const char raw[] = "\xFF\xD8\xFF\xE0\x00\x10JFIF\r\n--not-a-boundary\r\n\x00\xFF\xD9";
    // sizeof - 1 drops only the literal's terminating zero. The zero bytes inside are kept,
    // whereas building from the pointer alone would stop at the first of them.
    const QByteArray jpeg(raw, sizeof(raw) - 1);
    HttpRequest request =
        post(QStringLiteral("plugin.php?id=iphone:user&func=uploadfile&fid=2&uid=5&hash=h&type=image&simple=10"),
             {{"uid", "5"}, {"Hash", "a b"}, {"name", "图片"}});
    request.parts = {
        MultipartPart{QStringLiteral("Filedata"), QStringLiteral("image.jpg"), QStringLiteral("image/jpeg"), jpeg},
        MultipartPart{QStringLiteral("note"), QStringLiteral("说明.txt"), QStringLiteral("text/plain"),
                      QByteArray("中文")}};
    auto out = startPlain(client, request);
    QTRY_VERIFY(out->done);
    QVERIFY(out->succeeded);
    QCOMPARE(out->response.body, QByteArray("123"));

    const FakePortal::Recorded sent = server.last(QStringLiteral("plugin:uploadfile"));
    QVERIFY(sent.headers.value(QStringLiteral("content-type"))
                .startsWith(QStringLiteral("multipart/form-data; boundary=")));
    QCOMPARE(sent.parts.size(), 5);
    const QList<QPair<QString, QString>> fields = {{"Hash", "a b"}, {"name", "图片"}, {"uid", "5"}};
    QCOMPARE(sent.form, fields);
    QCOMPARE(sent.parts[3].name, QStringLiteral("Filedata"));
    QCOMPARE(sent.parts[3].fileName, QStringLiteral("image.jpg"));
    QCOMPARE(sent.parts[3].contentType, QStringLiteral("image/jpeg"));
    QCOMPARE(sent.parts[3].data, jpeg);
    QCOMPARE(sent.parts[4].name, QStringLiteral("note"));
    QCOMPARE(sent.parts[4].fileName, QStringLiteral("说明.txt"));
    QCOMPARE(sent.parts[4].contentType, QStringLiteral("text/plain"));
    QCOMPARE(sent.parts[4].data, QByteArray("中文"));
}

// The plain operation ignores type and body: any 2xx succeeds, including an empty 204 and a body
// of null with no type, and only the status can fail it.
void TestHttpClient::plainOperation_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("attachment id as html") << 200 << QByteArray("text/html") << QByteArray("4711") << true;
    QTest::newRow("any type, not JSON") << 200 << QByteArray("none") << QByteArray("null") << true;
    QTest::newRow("empty 204") << 204 << QByteArray("text/plain") << QByteArray() << true;
    QTest::newRow("server error") << 500 << QByteArray("text/plain") << QByteArray("oops") << false;
}

void TestHttpClient::plainOperation() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(bool, succeeds);
    FakePortal server;
    server.reply(QStringLiteral("/up.php"), FakePortal::Reply::text(body, contentType, status));
    HttpClient client(server.baseUrl());
    auto out = startPlain(client, post(QStringLiteral("up.php")));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->thread, QCoreApplication::instance()->thread());
    QCOMPARE(out->succeeded, succeeds);
    QCOMPARE(out->response.statusCode, status);
    QCOMPARE(out->response.body, body);
    if (!succeeds)
        QCOMPARE(out->error.kind, HttpError::Kind::Status);
}

void TestHttpClient::refusedConnection_data() {
    QTest::addColumn<bool>("plain");
    QTest::newRow("json") << false;
    QTest::newRow("plain") << true;
}

// A refused connection fails as Network with status 0 and a message naming the refusal, and the
// JSON slot stays undefined, for both operations.
void TestHttpClient::refusedConnection() {
    QFETCH(bool, plain);
    HttpClient client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(closedPort())));
    const HttpRequest request = post(QStringLiteral("plugin.php?id=iphone:user&func=login"), {{"username", "u"}});
    auto out = plain ? startPlain(client, request) : startJson(client, request);
    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QCOMPARE(out->error.kind, HttpError::Kind::Network);
    QCOMPARE(out->response.statusCode, 0);
    QVERIFY2(out->error.message.contains(QStringLiteral("refused"), Qt::CaseInsensitive),
             qPrintable(out->error.message));
    QVERIFY(out->json.isUndefined());
}

// Log lines must mask secrets in both directions. The password in the posted form, the token in
// the returned JSON and the mtoken of the failing request never appear, while values such as the
// username and uid stay readable.
void TestHttpClient::logLinesMaskSecrets() {
    FakePortal server;
    server.reply(
        QStringLiteral("plugin:login"),
        FakePortal::Reply::json(QJsonObject{{"activities", QJsonObject{{"token", "tok-secret"}, {"uid", "9"}}}}));
    server.reply(QStringLiteral("plugin:user_edit"), FakePortal::Reply::json(QJsonObject{{"msg", "no"}}, 500));
    HttpClient client(server.baseUrl());

    LogCapture capture;
    auto ok = startJson(client, post(QStringLiteral("plugin.php?id=iphone:user&func=login"),
                                     {{"username", "u"}, {"password", "pw-secret"}}));
    QTRY_VERIFY(ok->done);
    auto bad =
        startJson(client, post(QStringLiteral("plugin.php?id=iphone:user&func=user_edit"), {{"mtoken", "mt-secret"}}));
    QTRY_VERIFY(bad->done);

    const QString all = LogCapture::lines().join(QLatin1Char('\n'));
    QVERIFY2(!all.contains(QStringLiteral("secret")), qPrintable(all));
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("dict:{password = ***; username = u}")), qPrintable(all));
    // The preview is written once the continuation and what it posted have run.
    QTRY_VERIFY2(
        LogCapture::lines().contains(QStringLiteral(R"(return json: {"activities":{"token":"***","uid":"9"}})")),
        qPrintable(LogCapture::lines().join(QLatin1Char('\n'))));
    // Failures are logged as "return error: " followed by the same message the continuation
    // received.
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("return error: ") + bad->error.message), qPrintable(all));
}

void TestHttpClient::silentServerTimesOut_data() {
    QTest::addColumn<bool>("plain");
    QTest::newRow("json") << false;
    QTest::newRow("plain") << true;
}

// With the idle timeout cut to 300 ms, a server that records the request but never answers makes
// it fail as Network with a timed out message, on the main thread, for both operations.
void TestHttpClient::silentServerTimesOut() {
    QFETCH(bool, plain);
    // The default is 30 s; the guard puts it back on every exit from the test.
    QCOMPARE(HttpClient::transferTimeout(), std::chrono::milliseconds(30s));
    const auto restore = qScopeGuard([] { HttpClient::setTransferTimeout(30s); });
    HttpClient::setTransferTimeout(300ms);

    FakePortal server;
    server.reply(QStringLiteral("plugin:login"), FakePortal::Reply::never());
    HttpClient client(server.baseUrl());
    const HttpRequest request = post(QStringLiteral("plugin.php?id=iphone:user&func=login"), {{"username", "u"}});
    auto out = plain ? startPlain(client, request) : startJson(client, request);
    QTRY_COMPARE(server.count(QStringLiteral("plugin:login")), 1);

    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QCOMPARE(out->error.kind, HttpError::Kind::Network);
    QVERIFY2(out->error.message.contains(QStringLiteral("timed out")), qPrintable(out->error.message));
    QCOMPARE(out->response.statusCode, 0);
    QCOMPARE(out->thread, QCoreApplication::instance()->thread());
    // The client hung up.
    QTRY_COMPARE(server.openUnanswered(), 0);
}

// Only redirects to the same scheme, host as written and port are followed, relative ones
// included. A 302 to another port, another host name for the same address, https or a file URL all
// fail.
void TestHttpClient::redirects_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("target"); // SELF: this server's address, OTHER: another server's
    QTest::addColumn<bool>("followed");

    QTest::newRow("307 on the same server") << 307 << "SELF/b.php" << true;
    QTest::newRow("308 on the same server") << 308 << "SELF/b.php" << true;
    QTest::newRow("relative location") << 307 << "/b.php" << true;
    QTest::newRow("307 to another port") << 307 << "OTHER/b.php" << false;
    QTest::newRow("302 to another port") << 302 << "OTHER/b.php" << false;
    QTest::newRow("307 to another host name") << 307 << "http://localhost:SELFPORT/b.php" << false;
    QTest::newRow("307 to https") << 307 << "https://127.0.0.1:SELFPORT/b.php" << false;
    QTest::newRow("307 to a file") << 307 << "file:///etc/passwd" << false;
}

void TestHttpClient::redirects() {
    QFETCH(int, status);
    QFETCH(QString, target);
    QFETCH(bool, followed);

    FakePortal server;
    FakePortal other;
    const QJsonObject taken{{"status", 1}};
    server.reply(QStringLiteral("/b.php"), FakePortal::Reply::json(taken));
    other.reply(QStringLiteral("/b.php"), FakePortal::Reply::json(taken));
    // SELFPORT is replaced before SELF because SELF is its prefix; the other order would rewrite
    // SELFPORT as the base URL followed by PORT.
    target.replace(QLatin1String("SELFPORT"), QString::number(server.port()));
    target.replace(QLatin1String("SELF"), server.baseUrl().toString());
    target.replace(QLatin1String("OTHER"), other.baseUrl().toString());
    // /a.php answers with the row's status, its Location header and an empty body.
    server.reply(QStringLiteral("/a.php"),
                 FakePortal::Reply::text("", "text/html", status).withHeader("Location", target.toUtf8()));

    HttpClient client(server.baseUrl());
    // A POST carrying a password, so following a redirect elsewhere would resend it.
    auto out = startJson(client, post(QStringLiteral("a.php"), {{"username", "u"}, {"password", "pw"}}));
    QTRY_VERIFY(out->done);

    // The other server sees nothing in any row.
    QCOMPARE(other.requests().size(), 0);
    if (followed) {
        QVERIFY2(out->succeeded, qPrintable(out->error.message));
        QCOMPARE(out->json.toObject(), taken);
        QCOMPARE(server.count(QStringLiteral("/b.php")), 1);
        return;
    }
    QVERIFY(!out->succeeded);
    // An unfollowed redirect fails as Status, keeping the redirect's status and empty body, with a
    // message that mentions the redirect.
    QCOMPARE(out->error.kind, HttpError::Kind::Status);
    QCOMPARE(out->response.statusCode, status);
    QVERIFY(out->response.body.isEmpty());
    QVERIFY2(out->error.message.contains(QStringLiteral("redirect")), qPrintable(out->error.message));
    // The form went nowhere else, not even to this server under another name or scheme.
    QCOMPARE(server.count(QStringLiteral("/b.php")), 0);
}

// announced picks FakePortal, which sends a Content-Length; otherwise RawServer sends the body
// with no length and ends it by closing.
void TestHttpClient::replySizeCap_data() {
    QTest::addColumn<bool>("announced"); // with Content-Length
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("succeeds");

    constexpr qsizetype cap = HttpClient::kMaxReplyBytes;
    // Exactly the cap still succeeds; one byte over fails when announced.
    QTest::newRow("at the cap") << true << cap << false << true;
    QTest::newRow("above, announced") << true << cap + 1 << false << false;
    QTest::newRow("above, not announced") << false << cap + 4096 << false << false;
    QTest::newRow("far above, announced, plain") << true << 3 * cap << true << false;
    QTest::newRow("far above, not announced, plain") << false << 3 * cap << true << false;
}

void TestHttpClient::replySizeCap() {
    QFETCH(bool, announced);
    QFETCH(qsizetype, size);
    QFETCH(bool, plain);
    QFETCH(bool, succeeds);

    const QByteArray body = jsonOfSize(size);
    QCOMPARE(body.size(), size);
    FakePortal server;
    server.reply(QStringLiteral("/big.php"), FakePortal::Reply::json(body));
    // Both servers are built for every row, and base decides which one the client talks to.
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body);
    const QUrl base = announced ? server.baseUrl() : raw.url(QString());

    HttpClient client(base);
    auto out = plain ? startPlain(client, post(QStringLiteral("big.php")))
                     : startJson(client, post(QStringLiteral("big.php")));
    QTRY_VERIFY(out->done);
    QCOMPARE(out->succeeded, succeeds);
    if (succeeds) {
        // jsonOfSize's array has one element more than it has commas.
        QCOMPARE(out->json.toArray().size(), body.count(',') + 1);
        return;
    }
    // Over the cap the request fails as TooLarge, with neither body nor JSON handed over.
    QCOMPARE(out->error.kind, HttpError::Kind::TooLarge);
    QVERIFY(out->response.body.isEmpty());
    QVERIFY(out->json.isUndefined());
}

void TestHttpClient::fastChunkedReplyStaysNearTheCap_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<bool>("redirected");
    // Every combination of method, framing and operation, giving eight rows.
    for (const char* method : {"POST", "GET"}) {
        for (const bool chunked : {true, false}) {
            for (const bool plain : {false, true}) {
                const QString name =
                    QStringLiteral("%1, %2, %3")
                        .arg(QLatin1String(method), chunked ? QStringLiteral("chunked") : QStringLiteral("length"),
                             plain ? QStringLiteral("plain") : QStringLiteral("json"));
                QTest::newRow(qPrintable(name)) << QString::fromLatin1(method) << chunked << plain << false;
            }
        }
    }
    // A followed redirect starts the request afresh on the network thread.
    QTest::newRow("POST, redirected, chunked, json") << QStringLiteral("POST") << true << false << true;
}

// A reply far larger than the cap comes as fast as the network takes it while the main thread is busy
// (a screen being laid out, a page decoded): the network thread holds no more than its read buffer
// meanwhile, so the server can push no more than the cap and the buffers between, whatever the
// method and framing.
void TestHttpClient::fastChunkedReplyStaysNearTheCap() {
    QFETCH(QString, method);
    QFETCH(bool, chunked);
    QFETCH(bool, plain);
    QFETCH(bool, redirected);
    constexpr qint64 cap = HttpClient::kMaxReplyBytes;
    // 1 GiB, far past the cap, so only the cap can end the transfer.
    constexpr qint64 size = 1024LL * 1024 * 1024;
    const QByteArray head =
        chunked ? QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
                : "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(size) +
                      "\r\nConnection: close\r\n\r\n";
    FastServer server(head, QByteArray(), size, redirected);
    HttpClient client(server.baseUrl());
    HttpRequest request = post(QStringLiteral("big.php"), Form{{"uid", 7}});
    request.method = method;
    // Peak tracking starts from zero for this request.
    platform::transfer::resetPeakHeldBytes();
    auto out = plain ? startPlain(client, request) : startJson(client, request);
    // Waits until the server has started the body, or the request has already ended.
    QTRY_VERIFY(server.bodyStarted() || out->done);
    // Busy until the server has pushed far more than the cap, or the client stopped taking it.
    while (!server.stalled() && !server.done() && server.taken() < 8 * cap)
        QThread::msleep(2);
    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QCOMPARE(out->error.kind, HttpError::Kind::TooLarge);
    QVERIFY(out->response.body.isEmpty());
    // The server thread ends once the client has closed the connection.
    QTRY_VERIFY(server.done());
    // What the client can have taken in: the cap, Qt's bounded buffers and the kernel's socket buffers
    // (which grow to a few megabytes on a fast link); unbounded, it would be hundreds of megabytes.
    QVERIFY2(server.taken() <= 3 * cap, qPrintable(QString::number(server.taken())));
    // What the client held at most: the body read up to the cap and Qt's bounded read buffer beside it.
    const qint64 peak = platform::transfer::peakHeldBytes();
    QVERIFY2(peak <= cap + 16 * platform::transfer::kReadBufferBytes, qPrintable(QString::number(peak)));
}

void TestHttpClient::compressedReplies_data() {
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("outcome");     // -1 success, else the HttpError::Kind
    QTest::addColumn<QByteArray>("text"); // what a success hands over

    const QByteArray small = QByteArrayLiteral(R"({"status":1})");
    const QByteArray deflated = qCompress(small).mid(4); // a zlib stream without Qt's length prefix
    const QByteArray page = jsonOfSize(4096);
    const QByteArray gzipped = gzipOf(page);
    // Far below the cap on the wire, past it once inflated.
    const QByteArray bomb = qCompress(jsonOfSize(HttpClient::kMaxReplyBytes + 1024), 9).mid(4);
    // Under a megabyte on the wire yet far more than Qt's read buffer; a gigabyte inflated.
    const QByteArray gzipBomb = gzipOf({}, 1024LL * 1024 * 1024);
    // Kinds are stored as int to fit the outcome column.
    constexpr int network = int(HttpError::Kind::Network);
    constexpr int tooLarge = int(HttpError::Kind::TooLarge);
    QTest::newRow("deflate, whole") << QByteArray("deflate") << deflated << false << -1 << small;
    QTest::newRow("gzip, whole") << QByteArray("gzip") << gzipped << false << -1 << page;
    QTest::newRow("gzip, whole, plain") << QByteArray("gzip") << gzipped << true << -1 << page;
    // Two gzip members back to back must both inflate, giving the two texts joined.
    QTest::newRow("two gzip members, plain")
        << QByteArray("gzip") << gzipOf(page) + gzipOf(small) << true << -1 << page + small;
    QTest::newRow("gzip that is no gzip")
        << QByteArray("gzip") << QByteArray("this is not gzip at all") << false << network << QByteArray();
    QTest::newRow("gzip that is no gzip, plain")
        << QByteArray("gzip") << QByteArray("this is not gzip at all") << true << network << QByteArray();
    // br was not asked for, so the reply fails as Network.
    QTest::newRow("an encoding not asked for") << QByteArray("br") << small << false << network << QByteArray();
    // A stream that stops before its end is cut short, whatever its Content-Length says.
    QTest::newRow("deflate cut short") << QByteArray("deflate") << deflated.left(deflated.size() / 2) << false
                                       << network << QByteArray();
    QTest::newRow("gzip cut short") << QByteArray("gzip") << gzipped.left(gzipped.size() / 2) << false << network
                                    << QByteArray();
    QTest::newRow("gzip cut short, plain")
        << QByteArray("gzip") << gzipped.left(gzipped.size() / 2) << true << network << QByteArray();
    // chopped(4) removes the last four bytes of the stream, leaving its trailer incomplete.
    QTest::newRow("gzip without its trailer")
        << QByteArray("gzip") << gzipped.chopped(4) << true << network << QByteArray();
    QTest::newRow("inflates past the cap") << QByteArray("deflate") << bomb << false << tooLarge << QByteArray();
    QTest::newRow("inflates past the cap, plain") << QByteArray("deflate") << bomb << true << tooLarge << QByteArray();
    QTest::newRow("gzip bomb") << QByteArray("gzip") << gzipBomb << false << tooLarge << QByteArray();
    QTest::newRow("gzip bomb, plain") << QByteArray("gzip") << gzipBomb << true << tooLarge << QByteArray();
}

// Every error of the transfer is a failure, a body that does not inflate whole among them, and the cap
// counts the inflated bytes as they arrive.
void TestHttpClient::compressedReplies() {
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, body);
    QFETCH(bool, plain);
    QFETCH(int, outcome);
    QFETCH(QByteArray, text);
    // Every compressed body stays under an eighth of the cap, so a TooLarge can come only from
    // counting inflated bytes.
    QVERIFY(body.size() < HttpClient::kMaxReplyBytes / 8);

    FakePortal server;
    server.reply(QStringLiteral("/z.php"), FakePortal::Reply::json(body).withHeader("Content-Encoding", encoding));
    HttpClient client(server.baseUrl());
    LogCapture capture;
    platform::transfer::resetPeakHeldBytes();
    QElapsedTimer clock;
    clock.start();
    auto out =
        plain ? startPlain(client, post(QStringLiteral("z.php"))) : startJson(client, post(QStringLiteral("z.php")));
    QTRY_VERIFY(out->done);
    const QString log = LogCapture::lines().join(QLatin1Char('\n'));
    if (outcome < 0) {
        QVERIFY2(out->succeeded, qPrintable(out->error.message));
        if (plain)
            QCOMPARE(out->response.body, text);
        else
            QCOMPARE(compact(out->json), compact(QJsonDocument::fromJson(text).isObject()
                                                     ? QJsonValue(QJsonDocument::fromJson(text).object())
                                                     : QJsonValue(QJsonDocument::fromJson(text).array())));
        return;
    }
    QVERIFY2(!out->succeeded, qPrintable(log));
    QCOMPARE(int(out->error.kind), outcome);
    QVERIFY(out->response.body.isEmpty());
    // Every failure is also logged as "return error: " with its message.
    QVERIFY2(LogCapture::lines().contains(QStringLiteral("return error: ") + out->error.message), qPrintable(log));
    // Stopped by what arrived, not by the idle timer, and never holding much more than the cap.
    QVERIFY2(clock.elapsed() < HttpClient::transferTimeout().count(), qPrintable(out->error.message));
    const qint64 peak = platform::transfer::peakHeldBytes();
    QVERIFY2(peak <= HttpClient::kMaxReplyBytes + 16 * platform::transfer::kReadBufferBytes,
             qPrintable(QString::number(peak)));
}

// A connection that closes inside a compressed body is reported as the network's failure it is.
void TestHttpClient::compressedReplyCutByTheNetwork() {
    // Content-Length promises the whole gzip stream, but only half is sent before the server
    // closes, so the failure is the cut connection and not a decompression error.
    const QByteArray gzipped = gzipOf(jsonOfSize(4096));
    RawServer raw("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: " +
                  QByteArray::number(gzipped.size()) + "\r\n\r\n" + gzipped.left(gzipped.size() / 2));
    HttpClient client(raw.url(QString()));
    auto out = startJson(client, post(QStringLiteral("z.php")));
    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QCOMPARE(out->error.kind, HttpError::Kind::Network);
    QVERIFY2(!out->error.message.contains(QStringLiteral("decompress")), qPrintable(out->error.message));
}

void TestHttpClient::tricklingReplyMeetsItsDeadline_data() {
    QTest::addColumn<bool>("plain");
    QTest::newRow("json") << false;
    QTest::newRow("plain") << true;
}

// A byte now and then keeps the idle timer from firing; the whole request still has its deadline.
void TestHttpClient::tricklingReplyMeetsItsDeadline() {
    // The default overall deadline is 3 min. Here it is 800 ms against a 10 s idle timeout, so
    // only the deadline can end the trickle.
    QFETCH(bool, plain);
    QCOMPARE(HttpClient::totalTimeout(), std::chrono::milliseconds(3min));
    // Runs on every exit from the test, including a failed check.
    const auto restore = qScopeGuard([] {
        HttpClient::setTotalTimeout(0ms);
        HttpClient::setTransferTimeout(0ms);
    });
    HttpClient::setTotalTimeout(800ms);
    HttpClient::setTransferTimeout(10s);

    FakePortal server;
    server.reply(QStringLiteral("/slow.php"), FakePortal::Reply::trickle(50));
    HttpClient client(server.baseUrl());
    auto out = plain ? startPlain(client, post(QStringLiteral("slow.php")))
                     : startJson(client, post(QStringLiteral("slow.php")));
    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QCOMPARE(out->error.kind, HttpError::Kind::Network);
    QVERIFY2(out->error.message.contains(QStringLiteral("not done within")), qPrintable(out->error.message));
    // The client closed the connection once the deadline passed.
    QTRY_COMPARE(server.openUnanswered(), 0);
}

// A server that redirects to itself is followed as far as allowed and said to loop, not to lead elsewhere.
void TestHttpClient::sameServerRedirectLoop() {
    // /loop.php redirects to itself with 307. The client follows it more than once, then fails
    // with a redirect loop message rather than one about another server, and logs the failure.
    FakePortal server;
    server.reply(QStringLiteral("/loop.php"),
                 FakePortal::Reply::text("", "text/html", 307).withHeader("Location", "/loop.php"));
    HttpClient client(server.baseUrl());
    LogCapture capture;
    auto out = startJson(client, post(QStringLiteral("loop.php"), {{"username", "u"}}));
    QTRY_VERIFY(out->done);
    QVERIFY(!out->succeeded);
    QVERIFY2(out->error.message.contains(QStringLiteral("redirect loop")), qPrintable(out->error.message));
    QVERIFY2(!out->error.message.contains(QStringLiteral("another server")), qPrintable(out->error.message));
    QVERIFY(server.count(QStringLiteral("/loop.php")) > 1);
    QVERIFY(LogCapture::lines().contains(QStringLiteral("return error: ") + out->error.message));
}

void TestHttpClient::destroyedContextAbortsTheTransfer_data() {
    QTest::addColumn<bool>("plain");
    QTest::newRow("json") << false;
    QTest::newRow("plain") << true;
}

// Destroying the context closes the open connection, seen as openUnanswered dropping from 1 to 0.
// The client then serves the next request, and the dropped one never runs a continuation.
void TestHttpClient::destroyedContextAbortsTheTransfer() {
    QFETCH(bool, plain);
    FakePortal server;
    server.reply(QStringLiteral("/hang.php"), FakePortal::Reply::never());
    server.reply(QStringLiteral("/next.php"), FakePortal::Reply::json(QJsonObject{{"n", 1}}));
    HttpClient client(server.baseUrl());

    auto context = std::make_unique<QObject>();
    auto out = plain ? startPlain(client, post(QStringLiteral("hang.php")), context.get())
                     : startJson(client, post(QStringLiteral("hang.php")), context.get());
    QTRY_COMPARE(server.openUnanswered(), 1);
    context.reset();
    QTRY_COMPARE(server.openUnanswered(), 0);

    auto next = startJson(client, post(QStringLiteral("next.php")));
    QTRY_VERIFY(next->done);
    QVERIFY(next->succeeded);
    QVERIFY(!out->done);
}

// A default RequestHandle counts as finished and cannot be aborted. Copies share one request, so
// aborting through a copy aborts the original, marks it finished, closes the connection and skips
// both continuations. A handle whose continuation has run stays unaborted after abort().
void TestHttpClient::handleAbortsAndFinishes() {
    FakePortal server;
    server.reply(QStringLiteral("/hang.php"), FakePortal::Reply::never());
    server.reply(QStringLiteral("/next.php"), FakePortal::Reply::json(QJsonObject{{"n", 1}}));
    HttpClient client(server.baseUrl());

    // An empty handle is finished and aborts nothing.
    RequestHandle empty;
    QVERIFY(empty.isFinished());
    empty.abort();
    QVERIFY(!empty.isAborted());

    // A load a newer one replaced: aborted by its handle, the server sees the connection closed.
    bool ran = false;
    const auto mark = [&ran](const HttpResponse&, const QJsonValue&) { ran = true; };
    const auto markFailure = [&ran](const HttpResponse&, const HttpError&, const QJsonValue&) { ran = true; };
    // The test object is the context, and it lives for the whole test.
    const RequestHandle replaced = client.startJson(post(QStringLiteral("hang.php")), this, mark, markFailure);
    QVERIFY(!replaced.isFinished());
    QTRY_COMPARE(server.openUnanswered(), 1);
    const RequestHandle copy = replaced;
    copy.abort();
    QVERIFY(replaced.isAborted());
    QVERIFY(replaced.isFinished());
    QTRY_COMPARE(server.openUnanswered(), 0);

    auto next = startJson(client, post(QStringLiteral("next.php")));
    QTRY_VERIFY(next->done);
    // By the time a later request completed, the aborted one had still run nothing.
    QVERIFY(!ran);

    // A handle whose continuation ran is finished; abort() changes nothing then.
    bool done = false;
    const RequestHandle finished = client.startJson(
        post(QStringLiteral("next.php")), this, [&done](const HttpResponse&, const QJsonValue&) { done = true; },
        markFailure);
    QTRY_VERIFY(done);
    QVERIFY(finished.isFinished());
    finished.abort();
    QVERIFY(!finished.isAborted());
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
