/*
 * A loopback HTTP server that tests script: each request is recorded with its lower-cased headers,
 * form fields and multipart parts, given a key, and answered from that key's queue of scripted
 * replies, else from a served picture, a default picture for image-like paths, or an empty JSON
 * 404. A reply can be written at once, after a delay, held until release(), or streamed raw in
 * chunks over the socket. A held reply keeps its responder and a guarded socket pointer, so
 * release() and openUnanswered() can tell whether the client is still connected. settle() and
 * flush() spin the event loop until the client side has caught up with the server.
 */
#include "FakePortal.h"

#include "Multipart.h"

#include <QBuffer>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/net/HttpClient.h"

namespace {

// Answered by the server itself for settle(), never scripted or recorded.
const QString kSettlePath = QStringLiteral("/fakeportal-settle");

QString decodeFormText(QByteArray text) {
    // A form body may write a space as "+", as a browser does; our client never does.
    text.replace('+', ' ');
    // '+' is turned into a space before percent decoding, so an encoded '%2B' still comes out as a
    // literal '+'.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

// Empty pieces are kept, so 'a=1&&b' yields three fields, the middle one with empty name and
// value; only the first '=' splits, so 'a=b=c' gives 'a' and 'b=c'.
QList<QPair<QString, QString>> decodeForm(const QByteArray& body) {
    QList<QPair<QString, QString>> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray& pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        if (eq < 0)
            fields.append({decodeFormText(pair), QString()});
        else
            fields.append({decodeFormText(pair.left(eq)), decodeFormText(pair.mid(eq + 1))});
    }
    return fields;
}

QList<FakePortal::Part> decodeMultipart(const QByteArray& body, const QByteArray& contentType) {
    QList<FakePortal::Part> parts;
    // The boundary is read from the request's content type and passed to the part decoder.
    for (const multipart::Part& part : multipart::decode(body, multipart::headerParameter(contentType, "boundary")))
        parts.append({part.name, part.fileName, part.contentType, part.data});
    return parts;
}

// Headers go one by one (the responder's list form is fixed at compile time); a missing Content-Type is allowed.
void writeReply(QHttpServerResponder& responder, const FakePortal::Reply& reply) {
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    // The content type 'none' leaves the header out entirely.
    if (reply.contentType != "none")
        responder.writeHeader("Content-Type", reply.contentType);
    for (const auto& [name, value] : reply.headers)
        responder.writeHeader(name, value);
    // Content-Length is the body's size, 0 for an empty body, so the client knows where the reply
    // ends.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeBody(reply.body);
}

constexpr qint64 kStreamChunk = 256 * 1024;

// A streamed reply, written raw: the responder only knows bodies of a known length.
void writeStream(QTcpSocket* socket, const FakePortal::Reply& reply) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
    if (reply.contentType != "none")
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Chunked encoding needs no length up front, and Connection: close ends the exchange with the
    // socket.
    head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    socket->write(head);
    // Trickle mode writes a one-space chunk every interval and no final chunk, so the body keeps
    // growing while the socket lives; the timer is the socket's child and goes with it.
    if (reply.trickleMs > 0) {
        auto* timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write("1\r\n \r\n"); });
        timer->start(reply.trickleMs);
        return;
    }
    // One shared buffer of spaces serves as every chunk's payload.
    static const QByteArray blanks(kStreamChunk, ' ');
    // The bytes left sit behind a shared pointer so every call of the copied pump lambda sees the
    // same count.
    auto left = std::make_shared<qint64>(reply.streamBytes);
    const auto pump = [socket, left] {
        // Kept ahead of the client by a few chunks, never the whole body at once.
        while (*left > 0 && socket->bytesToWrite() < 4 * kStreamChunk) {
            const qint64 size = std::min(kStreamChunk, *left);
            // Each chunk is its size in hex, CRLF, the payload and CRLF; a full 262144-byte chunk
            // is announced as '40000'.
            socket->write(QByteArray::number(size, 16) + "\r\n");
            socket->write(blanks.constData(), size);
            socket->write("\r\n");
            *left -= size;
            if (*left == 0) {
                // The zero-length chunk ends the body, and disconnectFromHost closes the socket
                // once pending bytes are written.
                socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
            }
        }
    };
    // Each time bytes drain the pump tops the queue up again; the direct call primes it.
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

} // namespace

// ---- Reply ------------------------------------------------------------------------------------------

FakePortal::Reply FakePortal::Reply::json(const QJsonObject& object, int status) {
    // Only status and body are set; the other fields keep the values a Reply starts with.
    return json(QJsonDocument(object).toJson(QJsonDocument::Compact), status);
}

FakePortal::Reply FakePortal::Reply::json(const QJsonArray& array, int status) {
    return json(QJsonDocument(array).toJson(QJsonDocument::Compact), status);
}

FakePortal::Reply FakePortal::Reply::json(const QByteArray& raw, int status) {
    Reply r;
    r.status = status;
    r.body = raw;
    return r;
}

FakePortal::Reply FakePortal::Reply::text(const QByteArray& body, const QByteArray& contentType, int status) {
    Reply r;
    r.status = status;
    r.contentType = contentType;
    r.body = body;
    return r;
}

// A held reply is parked by handleRequest and written only if release() picks it while its client
// is connected.
FakePortal::Reply FakePortal::Reply::never() {
    Reply r;
    r.hold = true;
    return r;
}

// A non-negative streamBytes makes handleRequest stream the reply instead of writing it whole.
FakePortal::Reply FakePortal::Reply::chunked(qint64 bytes, const QByteArray& contentType) {
    Reply r;
    r.contentType = contentType;
    r.streamBytes = bytes;
    return r;
}

FakePortal::Reply FakePortal::Reply::trickle(int intervalMs, const QByteArray& contentType) {
    Reply r;
    r.contentType = contentType;
    r.trickleMs = intervalMs;
    return r;
}

// The with... builders and held() return the reply itself, so calls chain, as in text(...).held().
FakePortal::Reply& FakePortal::Reply::withStatus(int code) {
    status = code;
    return *this;
}

FakePortal::Reply& FakePortal::Reply::withContentType(const QByteArray& type) {
    contentType = type;
    return *this;
}

FakePortal::Reply& FakePortal::Reply::withDelay(int ms) {
    delayMs = ms;
    return *this;
}

FakePortal::Reply& FakePortal::Reply::held() {
    hold = true;
    return *this;
}

FakePortal::Reply& FakePortal::Reply::withHeader(const QByteArray& name, const QByteArray& value) {
    headers.append({name, value});
    return *this;
}

// ---- FakePortal -------------------------------------------------------------------------------------

FakePortal::FakePortal(QObject* parent)
    : QAbstractHttpServer(parent) {
    // Port 0 lets the system choose; listen returns the port taken, and 0 would mean nothing is
    // listening.
    m_port = listen(QHostAddress::LocalHost, 0);
    Q_ASSERT(m_port != 0);
    // An 8 by 8 solid picture is encoded once and served for image-like paths that have no picture
    // of their own.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(0x33, 0x99, 0xcc));
    m_defaultPicture = pngBytes(picture);
}

FakePortal::~FakePortal() {
    // Dropping the held entries lets go of their responders before the server itself goes away.
    m_held.clear();
}

QUrl FakePortal::baseUrl() const {
    // No trailing slash: tests resolve absolute paths such as '/page.html' against it.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

// Two endpoints carry many actions through one path, so they are keyed by the action:
// '/plugin.php?func=readpid' becomes 'plugin:readpid' and a module on the mobile endpoint becomes
// 'mobile:' plus its name; every other request is keyed by its path alone, query ignored.
QString FakePortal::keyFor(const QString& path, const QUrlQuery& query) {
    if (path == QLatin1String("/plugin.php") && query.hasQueryItem(QStringLiteral("func")))
        return QStringLiteral("plugin:") + query.queryItemValue(QStringLiteral("func"), QUrl::FullyDecoded);
    if (path == QLatin1String("/api/mobile/index.php") && query.hasQueryItem(QStringLiteral("module")))
        return QStringLiteral("mobile:") + query.queryItemValue(QStringLiteral("module"), QUrl::FullyDecoded);
    return path;
}

void FakePortal::reply(const QString& key, const Reply& reply) {
    // Replaces any queue for the key with this one reply, which then answers every request with
    // that key.
    m_scripts.insert(key, {reply});
}

void FakePortal::reply(const QString& key, const QList<Reply>& queue) {
    m_scripts.insert(key, queue);
}

void FakePortal::enqueue(const QString& key, const Reply& reply) {
    m_scripts[key].append(reply);
}

void FakePortal::servePicture(const QString& path, const QImage& image) {
    // Stored as PNG bytes under the exact path, matched only when no script exists for the
    // request's key.
    m_pictures.insert(path, pngBytes(image));
}

QByteArray FakePortal::pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Records whose key equals key exactly, in arrival order.
QList<FakePortal::Recorded> FakePortal::requests(const QString& key) const {
    QList<Recorded> out;
    for (const Recorded& r : m_requests) {
        if (r.key == key)
            out.append(r);
    }
    return out;
}

FakePortal::Recorded FakePortal::last(const QString& key) const {
    // Searches newest first; an empty key matches any record, and with no match a default Recorded
    // comes back.
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        if (key.isEmpty() || it->key == key)
            return *it;
    }
    return {};
}

int FakePortal::count(const QString& key) const {
    return int(requests(key).size());
}

// Held replies whose client is still connected; a deleted socket reads as null through QPointer
// and is not counted.
int FakePortal::openUnanswered() const {
    int open = 0;
    for (const Held& held : m_held) {
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

// Only the record of requests is dropped; scripts, pictures and held replies stay.
void FakePortal::clear() {
    m_requests.clear();
}

void FakePortal::reset() {
    m_requests.clear();
    m_scripts.clear();
    m_pictures.clear();
    // A reply an earlier test held (and perhaps never released) must not be the one the next test releases.
    m_held.clear();
}

// An empty key counts every held reply.
int FakePortal::heldCount(const QString& key) const {
    return int(std::count_if(m_held.cbegin(), m_held.cend(),
                             [&key](const Held& held) { return key.isEmpty() || held.key == key; }));
}

// Releases the oldest held reply for the key, or the oldest of any key when key is empty; it is
// removed even if its client has hung up, in which case nothing is written and true is still
// returned.
bool FakePortal::release(const QString& key) {
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (!key.isEmpty() && it->key != key)
            continue;
        // Copied out before the erase, which invalidates the iterator.
        const Held held = *it;
        m_held.erase(it);
        if (held.socket && held.socket->state() == QAbstractSocket::ConnectedState)
            writeReply(*held.responder, held.reply);
        return true;
    }
    return false;
}

bool FakePortal::settle() {
    // The flag is shared so both callbacks and the wait's predicate see the same value.
    auto done = std::make_shared<bool>(false);
    platform::HttpRequest probe;
    probe.method = QStringLiteral("GET");
    probe.path = kSettlePath;
    // The probe goes through the same client stack the code under test uses, and handleRequest
    // answers its path before recording, so it leaves no trace in requests().
    platform::HttpClient(baseUrl()).startJson(
        probe, this, [done](const platform::HttpResponse&, const QJsonValue&) { *done = true; },
        [done](const platform::HttpResponse&, const platform::HttpError&, const QJsonValue&) { *done = true; });
    return testwait::until([done] { return *done; });
}

bool FakePortal::flush() {
    // Queued work has to run first, or requests it would send are not yet in flight to be counted.
    if (!testwait::queuedWorkRun())
        return false;
    // The stack's replies are its children until they are deleted after finishing.
    QNetworkAccessManager* network = platform::HttpClient::network();
    return testwait::until([this, network] {
        int unanswered = 0;
        for (const QNetworkReply* reply : network->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly)) {
            // Only replies still running against this portal's port are counted.
            if (reply->isRunning() && reply->url().port() == m_port)
                ++unanswered;
        }
        // Settled when every running request to this portal is one whose reply is held on a
        // connected socket, since those are not answered until released.
        return unanswered <= openUnanswered();
    });
}

// Choice goes: the key's scripted queue, then a picture served at the exact path, then the default
// picture for paths ending in .png or .jpg in any case or the avatar endpoint, else an empty JSON
// 404.
FakePortal::Reply FakePortal::replyFor(const QString& key, const QString& path) {
    auto script = m_scripts.find(key);
    if (script != m_scripts.end() && !script->isEmpty())
        return script->size() > 1 ? script->takeFirst() : script->constFirst();
    if (m_pictures.contains(path))
        return Reply::text(m_pictures.value(path), "image/png");
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".png")) || lower.endsWith(QLatin1String(".jpg")) ||
        path == QLatin1String("/uc_server/avatar.php"))
        return Reply::text(m_defaultPicture, "image/png");
    return Reply::json(QJsonObject{}, 404);
}

bool FakePortal::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) {
    // The settle probe is answered before any recording or script lookup.
    if (request.url().path() == kSettlePath) {
        QHttpServerResponder responder = makeResponder(request, socket);
        writeReply(responder, Reply::json(QJsonObject{}));
        return true;
    }
    Recorded recorded;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    // The method's name comes from the enum key and is upper-cased to match strings such as "GET".
    recorded.method = QString::fromLatin1(methods.valueToKey(int(request.method()))).toUpper();
    recorded.path = request.url().path();
    recorded.query = request.query();
    // Names are lower-cased and repeats joined with ', ', so 'Accept: a' and 'accept: b' record as
    // 'a, b' under 'accept'.
    for (const auto& [name, value] : request.headers()) {
        const QString lower = QString::fromLatin1(name).toLower();
        const QString text = QString::fromUtf8(value);
        recorded.headers.insert(lower, recorded.headers.contains(lower)
                                           ? recorded.headers.value(lower) + QStringLiteral(", ") + text
                                           : text);
    }
    recorded.body = request.body();
    const QByteArray contentType = recorded.headers.value(QStringLiteral("content-type")).toUtf8();
    // The media type is the part before ';', trimmed and lower-cased, so 'Multipart/Form-Data;
    // boundary=x' still matches.
    const QByteArray mediaType = contentType.split(';').constFirst().trimmed().toLower();
    if (mediaType == "application/x-www-form-urlencoded") {
        recorded.rawForm = QString::fromUtf8(recorded.body);
        recorded.form = decodeForm(recorded.body);
    } else if (mediaType == "multipart/form-data") {
        recorded.parts = decodeMultipart(recorded.body, contentType);
        // Parts with a file name stay only in parts; the others also count as form fields.
        for (const Part& part : std::as_const(recorded.parts)) {
            if (part.fileName.isEmpty())
                recorded.form.append({part.name, QString::fromUtf8(part.data)});
        }
    }
    for (const auto& [name, value] : std::as_const(recorded.form))
        recorded.formMap.insert(name, value);
    // Recorded before a reply is chosen, so a request answered with 404 or held still counts.
    recorded.key = keyFor(recorded.path, recorded.query);
    m_requests.append(recorded);

    const Reply reply = replyFor(recorded.key, recorded.path);
    // Streamed and trickled replies bypass the responder and are written raw to the socket.
    if (reply.streamBytes >= 0 || reply.trickleMs > 0) {
        writeStream(socket, reply);
        Q_EMIT requestReceived(recorded.key);
        return true;
    }
    // The responder is shared so a held entry or the delay timer can write through it after this
    // call returns.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (reply.hold) {
        // QPointer turns null if the socket is deleted, which release() and openUnanswered()
        // check.
        m_held.append({recorded.key, responder, QPointer<QTcpSocket>(socket), reply});
    } else if (reply.delayMs <= 0) {
        writeReply(*responder, reply);
    } else {
        // The client may hang up while the reply waits; then nothing is written.
        QPointer<QTcpSocket> target(socket);
        // The timer is the portal's, and the lambda holds its own copies of responder and reply,
        // so the reply is written even though this call has long returned.
        QTimer::singleShot(reply.delayMs, this, [responder, target, reply]() {
            if (target && target->state() == QAbstractSocket::ConnectedState)
                writeReply(*responder, reply);
        });
    }
    // Emitted once the reply has been chosen and written, parked or scheduled.
    Q_EMIT requestReceived(recorded.key);
    return true;
}

// Answers with an empty JSON 404 without recording the request.
void FakePortal::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) {
    QHttpServerResponder responder = makeResponder(request, socket);
    writeReply(responder, Reply::json(QJsonObject{}, 404));
}
